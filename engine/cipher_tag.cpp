// @CIPHER: enciphers, deciphers or hashes a text with one of the named text ciphers. The ciphers
// belong to the data subsystem, which is built on top of the engine, so it installs them here
// with its start-up call; until then no method is known and the tag answers with its warning.

#include <atomic>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"

namespace {

std::atomic<const TagCipherServices*> installedCiphers{nullptr};

void Warn(TQueryThread* request, const char* text) {
    if (request->GetLoggingLevel() > 0) {
        request->WriteDebugLine(CText(text));
    }
}

}  // namespace

const TagCipherServices* SetTagCipherServices(const TagCipherServices* services) {
    return installedCiphers.exchange(services);
}

bool CipherTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText action;
    ReadExpandedAttribute(tags, request, "ACTION", 1, &action, false);
    const bool hash = EqualsWord(action, "hash");
    int32_t direction = -1;  // 0 encipher, 1 decipher
    if (EqualsWord(action, "encrypt") || EqualsWord(action, "encipher") || hash) {
        direction = 0;
    } else if (EqualsWord(action, "decrypt") || EqualsWord(action, "decipher")) {
        direction = 1;
    }
    CText method("MD5");
    if (!hash) {
        method.Clear();
        ReadExpandedAttribute(tags, request, "TYPE", 2, &method, false);
    }
    CText text;
    ReadExpandedAttribute(tags, request, "STR", 3, &text, true);
    CText key;
    ReadExpandedAttribute(tags, request, "KEY", 0, &key, false);

    const TagCipherServices* ciphers = installedCiphers.load();
    const int32_t index =
        ciphers == nullptr || method.IsEmpty() ? -1 : ciphers->findMethod(method.GetString());
    if (direction < 0) {
        Warn(request, "[Warning] CIPHER: no action specified");
        return true;
    }
    if (index < 0) {
        Warn(request, "[Warning] CIPHER: type not specified or unknown");
        return true;
    }
    if (text.IsEmpty()) {
        return true;
    }
    switch (ciphers->apply(&text, index, direction == 1, TextOrEmpty(key))) {
        case 0:
            output->AssignText(text);
            break;
        case 2:
            Warn(request, "[Warning] CIPHER: specified key not valid for this cipher");
            break;
        case 1:
            Warn(request, "[Warning] CIPHER: requested cipher type or action not possible");
            break;
        default:
            break;
    }
    return true;
}
