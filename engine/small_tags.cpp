// Tags of a few steps each: the comment tag, @EXCLUDE (a body run for its effects only), text
// tests and transforms, a temporary file name, and read-outs of the request's last statement,
// affected rows and domain.

#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/builtin_tags.h"
#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "foundation/random_text.h"

namespace {

// The longest temporary file name the tag gives.
constexpr size_t kTempNameLimit = 261;

// STR read, unquoted once more and expanded.
void ReadStr(CTagIterator* tags, TQueryThread* request, CText* out, bool display) {
    // Cleared first, so a call without STR leaves an empty text and not whatever the caller's text
    // held before.
    out->Clear();
    if (tags->GetAttribute("STR", 1, out, true)) {
        out->Unquote();
        request->ExpandMetaTags(out, {.displayText = display ? 1 : 0});
    }
}

// The folder for temporary files: $TMPDIR when it is set, else the system's.
std::string TempFolder() {
    // getenv gives null for an unset variable, so the null test must come before the look at the
    // first character. An empty value counts as unset.
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : P_tmpdir;
    // The caller adds its own slash, so trailing ones go: "/var/tmp//" becomes "/var/tmp". The
    // size test keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Twelve characters from the kernel's random source: a name nobody can foresee, unlike tmpnam's.
bool RandomNamePart(std::string* out) {
    return RandomText(out, 12, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

}  // namespace

// Neither the attributes nor the body are read, so nothing inside the tag is expanded here. It
// also answers on the early call, which most handlers here decline.
bool BangTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    output->Clear();
    return true;
}

// The body is expanded into a local text that is dropped on return, so only what its tags did to
// the request remains.
bool ExcludeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                       bool* sqlEncode, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText body;
    if (!tags->GetBlockContent(&body)) {
        return false;
    }
    // The caller's encoding flags are handed to the body's expansion, so they must be read before
    // the reset further down.
    request->ExpandMetaTags(&body, {.encodeHtml = htmlEncode != nullptr && *htmlEncode,
                                    .encodeSql = sqlEncode != nullptr && *sqlEncode,
                                    .displayText = 1});
    output->Clear();
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    return true;
}

// Only a name is made: no file is created or reserved here, so the caller has to create it.
bool TmpFileNameTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                           TQueryThread*) {
    if (early) {
        return false;
    }
    output->Clear();
    std::string folder = TempFolder();
    std::string part;
    // Without random characters the tag answers with an empty text, still as handled, and does not
    // fall back on a name that could be foreseen.
    if (!RandomNamePart(&part)) {
        return true;
    }
    // A folder too long for the name's limit gives way to the system's own.
    if (folder.size() + part.size() + 5 > kTempNameLimit) {
        // With a 12-character part, a folder of 244 characters is still kept (244 + 12 + 5 = 261),
        // while one of 245 ends up here.
        folder = "/tmp";
    }
    const std::string name = folder + "/tmp" + part;
    output->AssignBytes(name.data(), static_cast<uint32_t>(name.size()));
    return true;
}

// Answers on the early call as well, with the statement as it stands at that moment.
bool SqlTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                   TQueryThread* request) {
    output->AssignText(request->GetLastStatement());
    return true;
}

bool NumAffectedTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    if (early) {
        return false;
    }
    output->AssignNumber(request->GetAffectedRows());
    return true;
}

bool DomainTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    output->AssignText(request->GetDomainText());
    return true;
}

// Answers "1" when only letters remain after trailing spaces are dropped: "abc  " gives 1, while
// "a1" and " abc" give 0.
bool IsAlphaTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    CText text;
    ReadStr(tags, request, &text, false);
    if (text.IsEmpty()) {
        output->AssignString("0");
        return true;
    }
    uint32_t length = text.GetCharCount();
    const char* bytes = text.GetString();
    while (length > 0 && bytes[length - 1] == ' ') {
        --length;
    }
    bool letters = true;
    for (uint32_t i = 0; i < length && letters; ++i) {
        // isalpha is defined only for EOF and unsigned char values; without the cast, a byte above
        // 127 would be negative where char is signed.
        letters = std::isalpha(static_cast<unsigned char>(bytes[i])) != 0;
    }
    output->AssignString(letters ? "1" : "0");
    return true;
}

bool UrlDecodeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    if (early) {
        return false;
    }
    // Expansion comes before decoding, so an encoded "%40" turns into "@" too late for this
    // handler to expand it as a tag.
    ReadStr(tags, request, output, true);
    TEncodeDecode(output).Decode(kEncodeUrl);
    return true;
}

bool PadTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                   TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // STR goes straight into the output, so each early return below answers with the text
    // unpadded.
    ReadExpandedAttribute(tags, request, "STR", 1, output, false);
    CText fill;
    // Only a missing CHAR means a space. A CHAR that is present but empty leaves the fill empty,
    // and the text is then returned as it is.
    if (!ReadExpandedAttribute(tags, request, "CHAR", 2, &fill, false)) {
        fill.AssignString(" ");
    }
    CText count, position;
    ReadExpandedAttribute(tags, request, "NUMCHARS", 0, &count, false);
    ReadExpandedAttribute(tags, request, "POSITION", 0, &position, false);
    const int64_t width = ReadTextInteger(count);
    // Zero and negative widths stop here, which also makes the later casts to unsigned keep their
    // value.
    if (count.IsEmpty() || width <= 0) {
        return true;
    }
    bool atEnd = true;
    // A missing POSITION or "after" pads at the end and "before" at the start, in any letter case;
    // another word leaves the text alone.
    if (!position.IsEmpty() && AsciiCompareNoCase(position.GetString(), "after") != 0) {
        if (AsciiCompareNoCase(position.GetString(), "before") != 0) {
            return true;
        }
        atEnd = false;
    }
    if (static_cast<uint64_t>(width) <= output->GetCharCount() || fill.IsEmpty()) {
        return true;
    }
    // Tested on the 64-bit value, before the narrowing below, so a huge NUMCHARS is reported and
    // not cut to its low 32 bits.
    if (static_cast<uint64_t>(width) > kMaxTagBytes) {
        request->ReportError(-1);
        return true;
    }
    // The width is the total length wanted, not the number of characters added: "abc" with
    // NUMCHARS 5 and CHAR "*" gives "abc**", or "**abc" with "before". Only the first byte of CHAR
    // is used.
    output->Pad(fill.GetString()[0], static_cast<uint32_t>(width), atEnd);
    return true;
}
