/*
 * Translates between the stored texts of a file action and the controls that show them.
 * FileOperationOf and FileModeOf convert the mode letter to an operation with its rule and back;
 * ParseReadRange and ComposeReadRange do the same for the read range. Unknown stored values fall
 * to a default when shown, whereas unknown selections compose to 0 or an empty text.
 */
#include "studio/editors/core/file_action_rules.h"

#include <strings.h>

namespace corvane::editors {

bool IsTemporaryFileName(const std::string& stored) {
    return stored == kTemporaryFileName;
}

std::string FileNameToStore(bool temporaryEntryShown, const std::string& shown) {
    return temporaryEntryShown ? std::string(kTemporaryFileName) : shown;
}

FileOperation FileOperationOf(char mode) {
    switch (mode) {
        case 'w':
            return {kFileWrite, kFileOverwrite};
        case 'a':
            return {kFileWrite, kFileAppend};
        case 'e':
            return {kFileWrite, kFileError};
        case 'd':
            return {kFileDelete, -1};
        default:
            return {kFileRead, -1};
    }
}

char FileModeOf(int operation, int rule) {
    switch (operation) {
        case kFileRead:
            return 'r';
        case kFileDelete:
            return 'd';
        case kFileWrite:
            return rule == kFileAppend      ? 'a'
                   : rule == kFileOverwrite ? 'w'
                   : rule == kFileError     ? 'e'
                                            : 0;
        default:
            return 0;
    }
}

bool ParseReadRange(const std::string& text, ReadRangeFields& fields) {
    if (text.empty())
        return false;
    // The leading '%' is taken as read, whatever it is.
    const std::string body = text.substr(1);
    // Without a dot the whole body becomes the head and the tail is empty.
    const size_t dot = body.find('.');
    const std::string head = body.substr(0, dot);
    const std::string tail = dot == std::string::npos ? std::string() : body.substr(dot + 1);
    // Only the head's first character is tested: "%0.$" is the entire file and "%0.100" the first
    // 100 bytes. Each branch sets just its own fields, and the others keep what they held.
    if (!head.empty() && head[0] == '0') {
        if (!tail.empty() && tail[0] == '$') {
            fields.range = kReadEntireFile;
        } else {
            fields.range = kReadFirstBytes;
            fields.first = tail;
        }
    } else if (!head.empty() && head[0] == '$') {
        fields.range = kReadLastBytes;
        // Drops the minus sign, so "%$.-50" gives "50". The empty test is needed because substr(1)
        // throws on an empty string.
        fields.last = tail.empty() ? tail : tail.substr(1);
    } else {
        fields.range = kReadByteRange;
        fields.from = head;
        // "%10.$" shows as from 10 through "EOF", which ComposeReadRange turns back into "$".
        fields.through = !tail.empty() && tail[0] == '$' ? std::string(kEndOfFile) : tail;
    }
    return true;
}

std::string ComposeReadRange(const ReadRangeFields& fields) {
    switch (fields.range) {
        case kReadEntireFile:
            return "%0.$";
        case kReadFirstBytes:
            return "%0." + fields.first;
        case kReadLastBytes:
            return "%$.-" + fields.last;
        case kReadByteRange:
            return "%" + fields.from + "." +
                   (strcasecmp(fields.through.c_str(), kEndOfFile) == 0 ? std::string("$")
                                                                        : fields.through);
        default:
            return std::string();
    }
}

}  // namespace corvane::editors
