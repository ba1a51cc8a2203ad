/*
 * Keeps one reader function for the whole process and passes each profile lookup to it, or answers
 * with the caller's fallback while none is installed.
 */
#include "studio/shell/core/application_profile.h"

#include <utility>

namespace {

ApplicationProfileReader g_reader;

}  // namespace

ApplicationProfileReader SetApplicationProfileReader(ApplicationProfileReader reader) {
    return std::exchange(g_reader, std::move(reader));
}

bool HasApplicationProfile() {
    return static_cast<bool>(g_reader);
}

CString GetApplicationProfileString(const char* section, const char* entry, const char* fallback) {
    if (!g_reader)
        return CString(fallback);
    return g_reader(section, entry, fallback);
}
