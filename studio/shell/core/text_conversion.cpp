/*
 * Converts text between the string classes, raw buffers and wide characters, rewrites line ends,
 * tag brackets and XML entities in place, and adds small list and digest helpers. Copies made
 * through GetString stop at the first NUL, while the rewriting passes over Str() cover the full
 * length. Those passes build their result apart and assign it to the argument at the end, since
 * they read from that same string meanwhile.
 */
#include "studio/shell/core/text_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"

void CopyStringToText(const CString& from, CText& to) {
    to = from.GetString();
}

void CopyTextToString(const CText& from, CString& to) {
    if (from.IsEmpty() || from.GetString() == nullptr) {
        to.Empty();
        return;
    }
    to = from.GetString();
}

CString ToCString(const CText& text) {
    CString out;
    CopyTextToString(text, out);
    return out;
}

CText ToCText(const CString& text) {
    return CText(text.GetString());
}

void CopyStringToCharBuffer(const CString& from, char* buffer, short size) {
    if (buffer == nullptr || size < 1) {
        return;
    }
    // The size check above keeps size - 1 from going negative and turning huge in the cast. For
    // ten characters and a size of 8, seven are copied and the NUL lands in buffer[7].
    const size_t count =
        std::min(static_cast<size_t>(from.GetLength()), static_cast<size_t>(size - 1));
    std::memcpy(buffer, from.GetString(), count);
    buffer[count] = '\0';
}

void LocalHandleToString(HLOCAL handle, CString& to) {
    to.Empty();
    if (handle == nullptr) {
        return;
    }
    // LocalSize may report more than was asked for at allocation, so the first NUL, where there is
    // one, marks the end of the text. The bytes are copied before the unlock, and the block
    // remains the caller's to free.
    const SIZE_T size = LocalSize(handle);
    const char* bytes = static_cast<const char*>(LocalLock(handle));
    if (bytes == nullptr) {
        return;
    }
    const void* nul = std::memchr(bytes, '\0', size);
    const size_t length = nul != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(nul) - bytes)
                              : static_cast<size_t>(size);
    to = CString(std::string_view(bytes, length));
    LocalUnlock(handle);
}

BOOL ToWideString(const char* text, WCHAR** out) {
    if (out == nullptr) {
        return FALSE;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Each Windows-1252 byte becomes exactly one UTF-16 unit, so the byte length plus a terminator
    // is enough.
    WCHAR* wide = new WCHAR[length + 1];
    for (size_t i = 0; i < length; ++i) {
        wide[i] = Cp1252ToUnicode(static_cast<uint8_t>(text[i]));
    }
    wide[length] = u'\0';
    *out = wide;
    return TRUE;
}

BOOL IsEmptyWideString(const WCHAR* const* text) {
    return text == nullptr || *text == nullptr || **text == u'\0';
}

int ParseInt(const CString& text, int* out) {
    int value = 0;
    // For an empty text sscanf returns EOF, not 0; comparing with 1 turns both into 0. Text after
    // the number is ignored: "12abc" gives 12.
    if (std::sscanf(text.GetString(), "%d", &value) != 1) {
        return 0;
    }
    if (out != nullptr) {
        *out = value;
    }
    return 1;
}

void FormatLong(long value, CString& out) {
    out.Format("%ld", value);
}

namespace {

// Puts `insert` before (or after) every `mark` that does not already have it there.
void CompleteLineEnds(CString& text, char mark, char insert, bool before) {
    const std::string& in = text.Str();
    std::string result;
    result.reserve(in.size() + in.size() / 8);
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Neighbours are looked up in the input, not in the result, so existing pairs stay as they
        // are: "a\n\r\nb" becomes "a\r\n\r\nb", and a second run changes nothing.
        if (c == mark && before && (i == 0 || in[i - 1] != insert)) {
            result += insert;
        }
        result += c;
        if (c == mark && !before && (i + 1 == in.size() || in[i + 1] != insert)) {
            result += insert;
        }
    }
    text = CString(std::string_view(result));
}

}  // namespace

void ConvertLfToCrLf(CString& text) {
    CompleteLineEnds(text, '\n', '\r', true);
}

void ConvertCrToCrLf(CString& text) {
    CompleteLineEnds(text, '\r', '\n', false);
}

void ConvertCrLfToCr(CText& text) {
    if (text.GetLength() <= 1) {
        return;
    }
    text.ReplaceAllExact("\r\n", "\r");
}

void ReplaceSpacesWithUnderscores(CString& text) {
    text.Replace(' ', '_');
}

BOOL StripMetaTagBrackets(CString& text) {
    const int length = text.GetLength();
    // "<>" and "<@>" have nothing inside; "<>" would lose more characters than it has.
    if (length < 3 || text[0] != '<' || text[length - 1] != '>') {
        return FALSE;
    }
    // For "<@DATE>" the length is 7, so four characters from index 2 remain: DATE.
    text = text.Mid(2, length - 3);
    return TRUE;
}

void WrapInMetaTagBrackets(CString& text) {
    CString wrapped("<@");
    wrapped += text;
    wrapped += '>';
    text = wrapped;
}

void EncodeXmlEntities(CString& text) {
    // The entity encoding of the application-file text encoders, byte for byte.
    std::string result;
    // One pass over the input, so the ampersands of inserted entities are not encoded again. Text
    // that is already encoded is: "&lt;" becomes "&amp;lt;", so this must run once per text.
    for (const char c : text.Str()) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '>':
                result += "&gt;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '"':
                result += "&quot;";
                break;
            default:
                result += c;
                break;
        }
    }
    text = CString(std::string_view(result));
}

BOOL StringListContainsNoCase(const CStringList& list, const char* text) {
    const CString wanted(text);
    if (list.Find(wanted) != nullptr) {
        return TRUE;
    }
    POSITION position = list.GetHeadPosition();
    while (position != nullptr) {
        if (list.GetNext(position).CompareNoCase(wanted) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

void DeleteObListContents(CObList& list) {
    // The list must own its elements, and an object listed twice would be deleted twice. Each
    // pointer leaves the list before its object is destroyed.
    while (!list.IsEmpty()) {
        delete list.RemoveHead();
    }
    list.RemoveAll();
}

MD5Context ComputeMd5(const void* bytes, size_t length) {
    MD5Context context{};
    MD5Init(&context);
    MD5Update(&context, bytes, length);
    MD5Final(&context);
    return context;
}
