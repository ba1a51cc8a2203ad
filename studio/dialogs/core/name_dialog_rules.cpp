/*
 * Checks signature text and filters snippet names against fixed character sets, without keeping
 * state; the caller passes in the last accepted name.
 */
#include "studio/dialogs/core/name_dialog_rules.h"

#include <algorithm>
#include <cstring>

namespace corvane::dialogs {

BOOL SignatureLengthConfirmable(int length) {
    return length == 0 || length == kSignatureLength;
}

int FirstInvalidSignatureChar(const CString& text, int length) {
    // Bounding by the text's own length keeps the index valid when length is larger.
    const int checked = std::min(length, text.GetLength());
    for (int i = 0; i < checked; ++i) {
        const char c = text[i];
        // strchr also finds the terminating null of the set, so a null character has to be
        // rejected separately.
        if (c == '\0' || std::strchr(kSignatureCharacters, c) == nullptr)
            return i;
    }
    return -1;
}

BOOL IsRefusedSnippetNameChar(char c) {
    return c != '\0' && std::strchr(kRefusedSnippetNameCharacters, c) != nullptr;
}

SnippetNameEdit FilterSnippetName(const CString& typed, const CString& lastAccepted,
                                  int selectionStart) {
    SnippetNameEdit result;
    const char* begin = typed.GetString();
    const char* end = begin + typed.GetLength();
    if (std::none_of(begin, end, [](char c) { return IsRefusedSnippetNameChar(c) != FALSE; })) {
        result.text = typed;
        return result;
    }
    result.refused = TRUE;
    result.text = lastAccepted;
    const int added = typed.GetLength() - lastAccepted.GetLength();
    // From "abc" to "ab:c" with the selection at 3, one character was added and the caret returns
    // to 2. A change that did not lengthen the text puts it at 0.
    const int caret = added > 0 ? std::max(selectionStart - added, 0) : 0;
    result.caret = std::min(caret, lastAccepted.GetLength());
    return result;
}

}  // namespace corvane::dialogs
