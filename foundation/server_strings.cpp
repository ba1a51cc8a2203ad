/*
 * Forwards string lookups to one replaceable source held in an atomic pointer. Both lookups read
 * that pointer, ask the source if there is one, and treat a missing source like a missing entry.
 */
#include "foundation/server_strings.h"

#include <atomic>

#include "foundation/log.h"

namespace {

std::atomic<IServerStringSource*> gSource{nullptr};

}  // namespace

IServerStringSource* SetServerStringSource(IServerStringSource* source) {
    return gSource.exchange(source);
}

IServerStringSource* GetServerStringSource() {
    return gSource.load();
}

bool LookupServerString(short resourceId, short index, const char** out) {
    // Loaded once into a local, so the null test and the call use the same source even if another
    // thread replaces it in between.
    const IServerStringSource* source = gSource.load();
    const char* text = source ? source->FindServerString(resourceId, index) : nullptr;
    if (text) {
        // A null out is allowed and turns the lookup into a test for existence.
        if (out) {
            *out = text;
        }
        return true;
    }
    if (IsLogEnabled()) {
        LogTimestamp();
        LogMessage("RESOURCE", "Failed to get string resource (resID = %d, index = %d)", resourceId,
                   index);
    }
    return false;
}

bool LookupServerText(int32_t fourCC, short id, const char** out) {
    const IServerStringSource* source = gSource.load();
    const char* text = source ? source->FindServerText(fourCC, id) : nullptr;
    if (text) {
        if (out) {
            *out = text;
        }
        return true;
    }
    if (IsLogEnabled()) {
        LogTimestamp();
        LogMessage("RESOURCE", "Failed to get string resource resType = %d, resID = %d", fourCC,
                   id);
    }
    return false;
}
