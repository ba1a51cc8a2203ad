/*
 * Checks the two Base64 encoders: one writes into a caller's buffer and breaks lines with CR LF
 * after 76 characters, the other returns a single unbroken line. Known vectors come first, then
 * lengths around the line limit, then pseudo-random bytes compared with Python's base64 module
 * through files in a temporary folder. The buffer encoder is always called through one helper,
 * which also checks the announced size and that nothing is written beyond it.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// EncodeBase64 into a buffer filled with a marker, so that bytes written past the reported
// size (a terminator, say) show.
std::string Encoded(const std::string& bytes) {
    // The size is asked for before encoding and has to be exact, line breaks included, since it is
    // compared with what the encoder reports.
    const size_t size = Base64EncodedSize(bytes.size());
    std::string buffer(size + 4, '#');
    const size_t written = EncodeBase64(bytes.data(), bytes.size(), buffer.data());
    EXPECT_EQ(written, size);
    EXPECT_EQ(buffer.substr(size), "####");
    return buffer.substr(0, written);
}

// These inputs are far shorter than a full line, so both encoders must give the same text.
TEST(Base64, Rfc4648Vectors) {
    const struct {
        const char* bytes;
        const char* encoded;
    } kCases[] = {{"", ""},
                  {"f", "Zg=="},
                  {"fo", "Zm8="},
                  {"foo", "Zm9v"},
                  {"foob", "Zm9vYg=="},
                  {"fooba", "Zm9vYmE="},
                  {"foobar", "Zm9vYmFy"},
                  {"Man", "TWFu"},
                  {"Ma", "TWE="},
                  {"M", "TQ=="}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        const std::string bytes = c.bytes;
        EXPECT_EQ(Encoded(bytes), c.encoded);
        EXPECT_EQ(EncodeBase64Line(bytes.data(), bytes.size()), c.encoded);
    }
}

// A full line is 19 groups of 3 bytes, 57 bytes in 76 characters. 56 bytes make 18 groups (72
// characters) and a padded rest, with no break; 57 fill the line and end with a break; 58 add one
// more group after it.
TEST(Base64, BreaksLinesAfterWholeGroupsOnly) {
    const std::string line(76, 'A');  // 57 zero bytes
    const struct {
        size_t count;
        std::string encoded;
    } kCases[] = {
        {56, std::string(72, 'A') + "AAA="},
        {57, line + "\r\n"},
        {58, line + "\r\nAA=="},
        {59, line + "\r\nAAA="},
        {114, line + "\r\n" + line + "\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.count);
        const std::string zeros(c.count, '\0');
        EXPECT_EQ(Encoded(zeros), c.encoded);
        // The one-line encoder must give the same characters without the breaks, so its expected
        // text is derived by removing CR and LF.
        std::string oneLine = c.encoded;
        oneLine.erase(std::remove(oneLine.begin(), oneLine.end(), '\r'), oneLine.end());
        oneLine.erase(std::remove(oneLine.begin(), oneLine.end(), '\n'), oneLine.end());
        EXPECT_EQ(EncodeBase64Line(zeros.data(), zeros.size()), oneLine);
    }
}

// Python's encodebytes breaks after every 76 characters and after the last line too; ours ends
// with a break only when the last line is a whole one.
TEST(Base64, MatchesPythonOnRandomBytes) {
    ASSERT_TRUE(corvane::test::HavePython()) << "the comparison needs /usr/bin/python3";
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(20261213);
    // Mostly lengths around multiples of 3 and 57, where padding and line breaks change; 1368 is
    // 24 full lines.
    const size_t kLengths[] = {0, 1, 2, 3, 55, 56, 57, 58, 113, 114, 115, 171, 1000, 1368};
    std::vector<std::string> inputs;
    std::string hexLines;
    for (size_t length : kLengths) {
        std::string bytes(length, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        inputs.push_back(bytes);
        static const char kDigits[] = "0123456789abcdef";
        // Read as unsigned so that the shift gives 0 to 15 for bytes above 127 too. Each input
        // becomes one line of hex, and the empty input an empty line, which still yields an output
        // line.
        for (unsigned char b : bytes) {
            hexLines += kDigits[b >> 4];
            hexLines += kDigits[b & 15];
        }
        hexLines += "\n";
    }
    const std::string folder = MakeTempDir("base64");
    ASSERT_TRUE(WriteFile(folder + "/in.txt", hexLines));
    // For each input the script writes one line: the broken form in hex, a blank, then the
    // unbroken form. Hex keeps the CR LF inside the first part from splitting the line.
    const std::string script =
        "import base64, sys\n"
        "out = open(sys.argv[2], 'wb')\n"
        "for line in open(sys.argv[1]):\n"
        "    b = bytes.fromhex(line.strip())\n"
        "    mime = base64.encodebytes(b).replace(b'\\n', b'\\r\\n')\n"
        "    out.write(mime.hex().encode() + b' ' + base64.b64encode(b) + b'\\n')\n";
    ASSERT_TRUE(WriteFile(folder + "/encode.py", script));
    const std::string command = std::string(corvane::test::kPython) + " " + folder + "/encode.py " +
                                folder + "/in.txt " + folder + "/out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string output = ReadFile(folder + "/out.txt");

    size_t from = 0;
    for (const std::string& bytes : inputs) {
        SCOPED_TRACE(bytes.size());
        const size_t end = output.find('\n', from);
        ASSERT_NE(end, std::string::npos);
        const std::string line = output.substr(from, end - from);
        from = end + 1;
        const size_t blank = line.find(' ');
        std::string mime;
        // Turns each pair of hex digits back into a byte. For the empty input the blank is at
        // position 0 and the loop does not run.
        for (size_t i = 0; i + 1 < blank; i += 2) {
            mime += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        }
        // Drops Python's final break when the last line is partial, as with 58 bytes. Multiples of
        // 57 keep it, and length 0 skips this branch, where there would be no two characters to
        // cut.
        if (bytes.size() % 57 != 0) {
            ASSERT_EQ(mime.substr(mime.size() - 2), "\r\n");
            mime.resize(mime.size() - 2);
        }
        EXPECT_EQ(Encoded(bytes), mime);
        EXPECT_EQ(EncodeBase64Line(bytes.data(), bytes.size()), line.substr(blank + 1));
    }
}

}  // namespace
