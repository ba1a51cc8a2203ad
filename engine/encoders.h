#pragma once
// Text encoders: the encodings a tag's ENCODING attribute selects (URL, character references,
// HTML entities, line breaks, script strings, SQL quotes, CDATA), URL decoding, and the hex
// form of bytes.
//
// A TEncodeDecode is made on the stack over one text, changes it in place and is dropped; it
// keeps no state besides the target. Nothing fails: an unknown kind or a null target leaves
// everything as it was, and so does a text that cannot grow.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/text.h"

// Encoding kinds.
constexpr int32_t kEncodeUrl = 0;
constexpr int32_t kEncodeUrlAlternate = 1;  // the same as kEncodeUrl
constexpr int32_t kEncodeCharRefs = 2;      // bytes above 127 as &#nnn;
constexpr int32_t kEncodeHtml = 4;          // & > < " as entities
constexpr int32_t kEncodeLineBreaks = 5;    // CR LF, CR, LF as <br>
constexpr int32_t kEncodeJavaScript = 6;    // script string escapes
constexpr int32_t kEncodeSql = 7;           // ' doubled
constexpr int32_t kEncodeCData = 9;         // one or more CDATA sections
// ' and \ doubled: inside a literal of a server that reads a backslash as an escape (MariaDB
// without NO_BACKSLASH_ESCAPES, PostgreSQL with standard_conforming_strings off).
constexpr int32_t kEncodeSqlBackslash = 11;

class TEncodeDecode {
public:
    explicit TEncodeDecode(CText* target) : target_(target) {}
    virtual ~TEncodeDecode() = default;

    void SetText(CText* target) { target_ = target; }

    void Encode(int32_t kind);
    // Only the URL kinds decode: %XY becomes the byte XY and + a blank. An escape whose two
    // characters are not both hexadecimal digits stays as text.
    void Decode(int32_t kind);
    // Replaces every `c` of the target by `replacement`; inserted text is not searched again.
    void ReplaceChar(char c, const char* replacement);

    // out receives two upper-case hexadecimal digits per byte (empty for no bytes).
    static void HexEncode(const void* bytes, int32_t count, CText* out);
    // Reads the text as pairs of hexadecimal digits (either case) into out, at most `capacity`
    // bytes; *count (optional) receives the number of pairs in the text, which may exceed the
    // capacity. A last odd character is ignored.
    static void HexDecode(const CText* text, uint8_t* out, uint32_t capacity, uint32_t* count);

private:
    CText* target_;
};

// Appends the bytes to `out` as the inside of an SQL literal between `quote` characters: each
// quote character doubled and, with backslashEscapes, each backslash doubled too, so that
// nothing in them can end the literal.
void AppendSqlLiteralInside(std::string* out, const char* bytes, size_t count, char quote,
                            bool backslashEscapes);

// Appends the bytes to `out` as kEncodeHtml encodes them, without an intermediate text.
void AppendHtmlEncoded(std::string* out, const char* bytes, size_t count);

// Inserts the characters of `text` into `into` before `position` (clipped to the end).
void InsertText(CText* into, const CText& text, uint32_t position);
