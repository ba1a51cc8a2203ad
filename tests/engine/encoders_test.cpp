/*
 * Checks the text encoders and decoders in two ways: against tables of exact results, and against
 * decoders written by others. Small helpers copy bytes into a CText, let TEncodeDecode rewrite it
 * in place and hand back the bytes, so a case is just input and output. The later tests write
 * their inputs to temporary files and run Python or sqlite3 over them through the shell, comparing
 * results in hexadecimal so that any byte survives the trip. Those tests skip themselves when the
 * tool is not installed.
 */
#include "engine/encoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/text_string.h"

namespace encoders_test {
namespace {

using corvane::test::HavePython;
using corvane::test::kPython;
using corvane::test::MakeTempDir;
using corvane::test::Str;
using corvane::test::WriteFile;

// The length is passed explicitly because a text built from a C string would end at its first NUL
// byte, and several cases contain one.
CText Text(const std::string& bytes) {
    CText text;
    text.AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

std::string Encoded(const std::string& bytes, int32_t kind) {
    CText text = Text(bytes);
    // The encoder works on the text it is given a pointer to, so the temporary can go at once and
    // the result is read from text.
    TEncodeDecode(&text).Encode(kind);
    return Str(text);
}

std::string Decoded(const std::string& bytes, int32_t kind) {
    CText text = Text(bytes);
    TEncodeDecode(&text).Decode(kind);
    return Str(text);
}

std::string Hex(const std::string& bytes) {
    CText hex;
    TEncodeDecode::HexEncode(bytes.data(), static_cast<int32_t>(bytes.size()), &hex);
    return Str(hex);
}

// Every byte value from `first` to 255 once.
std::string ByteRange(int first) {
    std::string bytes;
    // The counter is an int because a byte-sized one would wrap round after 255 and never end the
    // loop.
    for (int b = first; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

TEST(TextEncoders, EncodeEachKind) {
    struct Case {
        int32_t kind;
        std::string text;
        std::string encoded;
    };
    // Expected texts with a NUL are built with their length, as a plain literal would stop there.
    // URL encoding keeps only letters and digits, so even a hyphen becomes %2D. A carriage return
    // followed by a line feed counts as one break, but the reverse order as two. For CDATA, a]]>b
    // is split into the sections "a]" and "]>b", so that neither contains the closing mark. The
    // kinds given as bare numbers leave the text as it is.
    const Case kCases[] = {
        {kEncodeUrl, "a b&c", "a%20b%26c"},
        {kEncodeUrl, "\xE9", "%E9"},
        {kEncodeUrl, "-_.~+Az09", "%2D%5F%2E%7E%2BAz09"},
        {kEncodeUrl, std::string("a\0b", 3), "a%00b"},
        {kEncodeUrlAlternate, "a b&c", "a%20b%26c"},
        {kEncodeCharRefs, "caf\xE9 \x80!", "caf&#233; &#128;!"},
        {kEncodeCharRefs, "plain <ascii> & text", "plain <ascii> & text"},
        {kEncodeHtml, "a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; 'd'&gt;"},
        {kEncodeHtml, "&amp;", "&amp;amp;"},
        // A NUL byte inside the text does not end the encoding early.
        {kEncodeHtml, std::string("a\0<b>", 5), std::string("a\0&lt;b&gt;", 11)},
        {kEncodeLineBreaks, "x\r\ny\rz\n", "x<br>y<br>z<br>"},
        {kEncodeLineBreaks, "\n\r", "<br><br>"},
        {kEncodeJavaScript, "\\\t", "\\\\\\t"},
        {kEncodeJavaScript, "\r\n", "\\n"},
        {kEncodeJavaScript, "a\rb\nc'd\"e", "a\\nb\\nc\\'d\\\"e"},
        {kEncodeSql, "O'Neil", "O''Neil"},
        {kEncodeSql, "''", "''''"},
        {kEncodeSql, std::string("a\0'b'", 5), std::string("a\0''b''", 7)},
        // Plain for most servers; doubled too for one that reads it as an escape.
        {kEncodeSql, "x\\' OR 1=1", "x\\'' OR 1=1"},
        {kEncodeSqlBackslash, "x\\' OR 1=1", "x\\\\'' OR 1=1"},
        {kEncodeSqlBackslash, std::string("\\\0'", 3), std::string("\\\\\0''", 5)},
        {kEncodeCData, "a]]>b", "<![CDATA[a]]]><![CDATA[]>b]]>"},
        {kEncodeCData, "", "<![CDATA[]]>"},
        {3, "a b<'\r\n>", "a b<'\r\n>"},
        {8, "a b<'\r\n>", "a b<'\r\n>"},
        {10, "a b<'\r\n>", "a b<'\r\n>"},
        {-1, "a b<'\r\n>", "a b<'\r\n>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + ": " + c.text);
        EXPECT_EQ(Encoded(c.text, c.kind), c.encoded);
    }
}

TEST(TextEncoders, DecodeUrlsOnly) {
    struct Case {
        int32_t kind;
        std::string text;
        std::string decoded;
    };
    // Both URL kinds read a plus sign as a blank and take hex digits in either case. A percent
    // sign without two hex digits after it is kept and reading goes on at the next character: in
    // %%41 the first percent stays and %41 becomes A. Other kinds do not decode, so their text
    // comes back unchanged.
    const Case kCases[] = {
        {kEncodeUrl, "a+b%2Fc", "a b/c"},
        {kEncodeUrlAlternate, "a+b%2fc", "a b/c"},
        {kEncodeUrl, "100%", "100%"},
        {kEncodeUrl, "%4", "%4"},
        {kEncodeUrl, "%00x", std::string("\0x", 2)},
        // An invalid escape stays as text rather than becoming a NUL byte.
        {kEncodeUrl, "%zz", "%zz"},
        {kEncodeUrl, "a%4zb", "a%4zb"},
        {kEncodeUrl, "%%41", "%A"},
        {kEncodeUrl, "%E9%e9", "\xE9\xE9"},
        {kEncodeCharRefs, "a+b%20", "a+b%20"},
        {kEncodeHtml, "a+b%20", "a+b%20"},
        {kEncodeCData, "a+b%20", "a+b%20"},
        {42, "a+b%20", "a+b%20"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + ": " + c.text);
        EXPECT_EQ(Decoded(c.text, c.kind), c.decoded);
    }
}

TEST(TextEncoders, UrlEncodingRoundTripsEveryByte) {
    const std::string all = ByteRange(0);
    // The round trip works although decoding turns a plus into a blank, because a real plus is
    // encoded as %2B and a blank as %20.
    EXPECT_EQ(Decoded(Encoded(all, kEncodeUrl), kEncodeUrl), all);
}

TEST(TextEncoders, LeaveNullAndFixedTextsAlone) {
    // Without a text every operation has to return without doing anything; reaching the next block
    // is the check.
    TEncodeDecode none(nullptr);
    none.Encode(kEncodeUrl);
    none.Decode(kEncodeUrl);
    none.ReplaceChar('a', "b");

    // A text that cannot grow keeps what it had rather than half an encoding.
    CTextLocal<8> fixed("a b c");
    TEncodeDecode encoder(&fixed);
    // The encoding would be a%20b%20c, nine characters, which is more than the buffer of eight can
    // take.
    encoder.Encode(kEncodeUrl);
    EXPECT_EQ(Str(fixed), "a b c");
    encoder.Encode(kEncodeSql);
    EXPECT_EQ(Str(fixed), "a b c");
    encoder.Decode(kEncodeUrl);
    EXPECT_EQ(Str(fixed), "a b c");

    CText empty;
    TEncodeDecode(&empty).ReplaceChar('a', "b");
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(TextEncoders, ReplaceCharDoesNotRescanItsInsertions) {
    CText text("a-b-");
    TEncodeDecode encoder(&text);
    // The replacement contains the character that is being replaced. Going over the inserted text
    // again would find it each time and never finish.
    encoder.ReplaceChar('-', "--");
    EXPECT_EQ(Str(text), "a--b--");
    // Detaching the encoder leaves the text as it is, and the next replacement has nothing to work
    // on.
    encoder.SetText(nullptr);
    encoder.ReplaceChar('a', "x");
    EXPECT_EQ(Str(text), "a--b--");
}

TEST(HexEncoding, EncodesUpperCaseAndDecodesEitherCase) {
    EXPECT_EQ(Hex(std::string("\x00\xAB", 2)), "00AB");
    // The output starts with a character so that the call has something to clear: a null input
    // empties it, whatever length is given.
    CText out("x");
    TEncodeDecode::HexEncode(nullptr, 3, &out);
    EXPECT_TRUE(out.IsEmpty());
    TEncodeDecode::HexEncode("ab", 0, &out);
    EXPECT_TRUE(out.IsEmpty());

    // The count is the number of whole bytes the text describes and not the number stored: 00AB
    // with room for one byte stores 00 and still reports 2. An odd last digit is dropped, so DeAdB
    // gives two bytes.
    struct Case {
        const char* text;
        uint32_t capacity;
        std::vector<uint8_t> bytes;  // what the buffer holds afterwards (0xEE: untouched)
        uint32_t count;
    };
    const Case kCases[] = {
        {"00AB", 1, {0x00, 0xEE, 0xEE, 0xEE}, 2}, {"00AB", 4, {0x00, 0xAB, 0xEE, 0xEE}, 2},
        {"0aff", 4, {0x0A, 0xFF, 0xEE, 0xEE}, 2}, {"DeAdB", 4, {0xDE, 0xAD, 0xEE, 0xEE}, 2},
        {"", 4, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The buffer is filled with a marker and the count set to 99 beforehand, so that bytes
        // written past the capacity, or a count left unset for the empty text, would show.
        uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        uint32_t count = 99;
        const CText text(c.text);
        TEncodeDecode::HexDecode(&text, buffer, c.capacity, &count);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), c.bytes);
        EXPECT_EQ(count, c.count);
    }
    uint32_t count = 99;
    const CText text("00AB");
    // Without a buffer the count is set to 0 and not to the two bytes that the text describes.
    TEncodeDecode::HexDecode(&text, nullptr, 4, &count);
    EXPECT_EQ(count, 0u);
    uint8_t one = 0;
    // The count pointer may be null when the caller does not need it.
    TEncodeDecode::HexDecode(&text, &one, 1, nullptr);
    EXPECT_EQ(one, 0u);

    const std::string all = ByteRange(0);
    std::vector<uint8_t> back(256);
    const CText allHex(Hex(all).c_str());
    TEncodeDecode::HexDecode(&allHex, back.data(), 256, &count);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(std::string(back.begin(), back.end()), all);
}

TEST(InsertText, InsertsBeforeThePosition) {
    struct Case {
        const char* into;
        const char* text;
        uint32_t position;
        const char* result;
    };
    // Position 0 inserts at the front, and a position equal to the length appends. One past the
    // end, such as 99 in a text of three, appends as well.
    const Case kCases[] = {
        {"abc", "XY", 1, "aXYbc"},  {"abc", "XY", 0, "XYabc"}, {"abc", "XY", 3, "abcXY"},
        {"abc", "XY", 99, "abcXY"}, {"", "XY", 0, "XY"},       {"abc", "", 1, "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.result);
        CText into(c.into);
        InsertText(&into, CText(c.text), c.position);
        EXPECT_EQ(Str(into), c.result);
    }
}

// ---------------------------------------------------------------------------------------------
// Independent decoders: Python's urllib.parse and html, SQLite's own SQL parser.

bool HaveTool(const char* name) {
    // The name goes into the shell command unquoted, so it has to be a plain command name, as the
    // one used here is.
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs the shell command `before` 'path' `after`, the path naming a file that holds `input`;
// its standard output less the final line break.
std::string RunOnFile(const std::string& before, const std::string& input,
                      const std::string& after = "") {
    // The folder is made once for the whole run and the serial number gives each call its own
    // file, so no call overwrites another's input.
    static const std::string dir = MakeTempDir("encoders");
    static int serial = 0;
    const std::string path = dir + "/input" + std::to_string(++serial);
    EXPECT_TRUE(WriteFile(path, input));
    const std::string command = before + " '" + path + "'" + after;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char chunk[4096];
    size_t n = 0;
    // The number of bytes read decides what is appended, so the output may contain NUL bytes.
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    // A script that raises an exception ends with a nonzero status and fails the test here, even
    // if it printed something first.
    EXPECT_EQ(pclose(pipe), 0) << command;
    // All line breaks at the end are removed, not just one, so empty lines that close the output
    // are lost as well.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

std::string LowerHex(const std::string& bytes) {
    // HexEncode writes capitals while Python's hex() writes small letters, and the results are
    // compared as text.
    std::string hex = Hex(bytes);
    for (char& c : hex) {
        c = AsciiToLower(c);
    }
    return hex;
}

// One python3 run over all inputs: `expression` is evaluated for each input's bytes `b` and
// printed on its own line. `preamble` may define helpers.
std::vector<std::string> PythonForEach(const char* preamble, const char* expression,
                                       const std::vector<std::string>& inputs) {
    // In hexadecimal each input fits on one line whatever bytes it holds, line breaks included. An
    // empty input becomes an empty line, which the script still reads as zero bytes.
    std::string lines;
    for (const std::string& input : inputs) {
        lines += LowerHex(input) + "\n";
    }
    // The script is passed to the shell between double quotes. The preamble and the expression
    // must therefore not contain double quotes, dollar signs, backquotes or backslashes.
    const std::string script = std::string("import sys, urllib.parse, html\n") + preamble +
                               "\nfor line in open(sys.argv[1]):\n" +
                               "    b = bytes.fromhex(line.strip())\n" + "    print(" + expression +
                               ")\n";
    const std::string output = RunOnFile(std::string(kPython) + " -c \"" + script + "\"", lines);
    std::vector<std::string> results;
    size_t from = 0;
    // The last line has no line break after it, so the end of the output closes it. A last result
    // that prints as an empty line was already removed with the trailing breaks and would be
    // counted as missing.
    while (from <= output.size() && results.size() < inputs.size()) {
        const size_t end = std::min(output.find('\n', from), output.size());
        results.push_back(output.substr(from, end - from));
        from = end + 1;
    }
    EXPECT_EQ(results.size(), inputs.size());
    // Callers index the results by input, so the list is filled up with empty strings even after
    // the count above has failed.
    results.resize(inputs.size());
    return results;
}

std::vector<std::string> Samples() {
    std::vector<std::string> texts = {"a b&c",
                                      "it's \"quoted\" <tag> & more",
                                      "100% + 50%",
                                      "caf\xE9 na\xEFve \xA0\xFF",
                                      "line\r\nbreak\ttab",
                                      "-_.~!*'();:@&=+$,/?#[]"};
    // NUL is left out because the SQL test passes its text as a command argument, which cannot
    // contain one.
    texts.push_back(ByteRange(1));
    return texts;
}

TEST(IndependentDecoders, PythonUnquotesOurUrlEncoding) {
    if (!HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the URL check needs urllib.parse";
    }
    const std::vector<std::string> texts = Samples();
    std::vector<std::string> encoded;
    for (const std::string& text : texts) {
        encoded.push_back(Encoded(text, kEncodeUrl));
    }
    // Decoding as ASCII raises an error if our encoder left any byte above 127 as it was, so the
    // script also checks that the output is plain ASCII.
    const std::vector<std::string> decoded =
        PythonForEach("", "urllib.parse.unquote_to_bytes(b.decode('ascii')).hex()", encoded);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(decoded[i], LowerHex(texts[i]));
    }
}

TEST(IndependentDecoders, WeDecodePythonsUrlEncoding) {
    if (!HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the URL check needs urllib.parse";
    }
    // quote() writes a blank as %20 and quote_plus() as a plus sign. Neither leaves a blank in its
    // output, so a blank can separate the two on one line, and both forms have to decode to the
    // same text.
    const std::vector<std::string> texts = Samples();
    const std::vector<std::string> quoted = PythonForEach(
        "", "urllib.parse.quote(b, safe='') + ' ' + urllib.parse.quote_plus(b, safe='')", texts);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const size_t blank = quoted[i].find(' ');
        ASSERT_NE(blank, std::string::npos);
        EXPECT_EQ(Decoded(quoted[i].substr(0, blank), kEncodeUrl), texts[i]);
        EXPECT_EQ(Decoded(quoted[i].substr(blank + 1), kEncodeUrl), texts[i]);
    }
}

TEST(IndependentDecoders, PythonUnescapesOurHtmlEncodings) {
    if (!HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the HTML check needs html.unescape";
    }
    // Character references are read as Windows-1252, the studio's code page (as browsers do
    // for &#128; to &#159;); the five bytes that code page leaves undefined stay themselves.
    const char* toCodePage =
        "def cp(u):\n"
        "    return b''.join(c.encode('cp1252') if c.encode('cp1252', 'ignore')\n"
        "                    else c.encode('latin-1') for c in u)";
    std::string high = "plain text ";
    high += ByteRange(128);
    const std::vector<std::string> texts = {"a<b & \"c\" 'd' > &amp; &#60; &lt", "&&&;<<>>\"\"",
                                            "caf\xE9 <\xA0>", high};
    std::vector<std::string> encoded;
    // The last text is left out of this loop and encoded with the other kind below. It holds no
    // ampersand, which character references would leave alone and the unescaping could then
    // misread.
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        encoded.push_back(Encoded(texts[i], kEncodeHtml));
    }
    encoded.push_back(Encoded(high, kEncodeCharRefs));
    const std::vector<std::string> decoded =
        PythonForEach(toCodePage, "cp(html.unescape(b.decode('latin-1'))).hex()", encoded);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(decoded[i], LowerHex(texts[i]));
    }
}

TEST(IndependentDecoders, PythonReadsOurCDataSections) {
    if (!HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the CDATA check needs xml.dom.minidom";
    }
    // The empty text must not come last: its result is an empty line, and the trailing line breaks
    // are stripped from the output. There are no carriage returns either, since an XML parser
    // turns them into line feeds.
    const std::vector<std::string> texts = {"a]]>b", "]]>", "]]]]>>", "x<y>&z", "", "]]"};
    std::vector<std::string> encoded;
    for (const std::string& text : texts) {
        encoded.push_back(Encoded(text, kEncodeCData));
    }
    // The root element r makes the sections a complete document. The data of all its children is
    // joined because a text that contains the closing mark is spread over several sections.
    const std::vector<std::string> read = PythonForEach(
        "import xml.dom.minidom as m",
        "''.join(n.data for n in m.parseString(b'<r>' + b + b'</r>').documentElement.childNodes)"
        ".encode().hex()",
        encoded);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(read[i], LowerHex(texts[i]));
    }
}

TEST(IndependentDecoders, SqliteReadsOurSqlLiteralsBack) {
    if (!HaveTool("sqlite3")) {
        GTEST_SKIP() << "the sqlite3 command is not installed: the SQL check needs its parser";
    }
    std::vector<std::string> texts = Samples();
    // The quote in this text would end the literal early if it were not doubled, and the rest
    // would then run as further statements.
    texts.push_back("x'); DROP TABLE t; --");
    texts.push_back("''''");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // SQLite's hex() returns capitals, as Hex() does, so the two can be compared directly.
        const std::string sql = "SELECT hex('" + Encoded(text, kEncodeSql) + "');\n";
        // The statement goes in as an argument: the line reader of sqlite3 would drop a CR before
        // a line feed.
        EXPECT_EQ(RunOnFile("sqlite3 -batch :memory: \"$(cat", sql, ")\""), Hex(text));
    }
}

}  // namespace
}  // namespace encoders_test
