#pragma once
// Text files of every encoding and line end the text document tells apart, with the text the
// editor holds for each: the document's tests and the text views' tests open the same files.

#include <string>

#include "studio/shell/text_document.h"

namespace corvane::test {

using corvane::shell::LineEnding;
using corvane::shell::TextFileEncoding;

struct Fixture {
    const char* name;
    std::string bytes;
    TextFileEncoding encoding;
    LineEnding lineEnding;
    std::string text;  // as the editor holds it (UTF-8, LF)
};

inline const Fixture kFixtures[] = {
    {"utf8-crlf.html", "<p>h\xC3\xA9llo \xE2\x86\x92</p>\r\n<p>world</p>\r\n",
     TextFileEncoding::kUtf8, LineEnding::kCrLf,
     "<p>h\xC3\xA9llo \xE2\x86\x92</p>\n<p>world</p>\n"},
    {"utf8-lf.txt", "caf\xC3\xA9\nna\xC3\xAFve", TextFileEncoding::kUtf8, LineEnding::kLf,
     "caf\xC3\xA9\nna\xC3\xAFve"},
    {"cp1252-crlf.html", "caf\xE9\r\n\x80 5\r\n", TextFileEncoding::kWindows1252, LineEnding::kCrLf,
     "caf\xC3\xA9\n\xE2\x82\xAC 5\n"},
    {"cp1252-lf.txt", "\x93quoted\x94\nend\n", TextFileEncoding::kWindows1252, LineEnding::kLf,
     "\xE2\x80\x9Cquoted\xE2\x80\x9D\nend\n"},
    {"mac-cr.txt", "one\rtwo\r", TextFileEncoding::kUtf8, LineEnding::kCr, "one\ntwo\n"},
    {"bom.xml", "\xEF\xBB\xBF<a/>\r\n", TextFileEncoding::kUtf8, LineEnding::kCrLf, "<a/>\n"},
    {"undefined-bytes.txt", "\x81\x8D\x8F\x90\x9D\xFF\n", TextFileEncoding::kWindows1252,
     LineEnding::kLf, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC3\xBF\n"},
    {"empty.txt", "", TextFileEncoding::kUtf8, LineEnding::kCrLf, ""},
    {"blank-lines.txt", "\r\n\r\n", TextFileEncoding::kUtf8, LineEnding::kCrLf, "\n\n"},
    {"nul.txt", std::string("a\0b\xE9\n", 5), TextFileEncoding::kWindows1252, LineEnding::kLf,
     std::string("a\0b\xC3\xA9\n", 6)},
};

}  // namespace corvane::test
