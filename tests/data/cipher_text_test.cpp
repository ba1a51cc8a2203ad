/*
 * Checks the cipher methods directly on bytes, without a page or tag around them. Encode and
 * Decode each build a new text from a byte string, run one method on it and return the status
 * together with the resulting bytes. The results are held against fixed tables, against python3
 * and against the input after a round trip. A call that is refused must leave the text as it was.
 * MD5 is the one method with no way back: decoding digests the input again.
 */
#include "data/cipher_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "storage/disk_file.h"
#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/text_string.h"
#include "text_cases.h"

namespace cipher_text_test {
namespace {

using corvane::test::Environment;
using corvane::test::HavePython;
using corvane::test::Hex;
using corvane::test::kPython;
using corvane::test::Outcome;
using corvane::test::RunChild;
using corvane::test::Str;

// The length is passed explicitly, so NUL bytes in the middle of the input are kept.
CCipherText Cipher(const std::string& bytes) {
    CCipherText text;
    text.AssignBytes(bytes.data(), uint32_t(bytes.size()));
    return text;
}

// What a call returned and what the text held afterwards, kept together because a refused call is
// checked for both.
struct Applied {
    int32_t status;
    std::string text;
};

// The method changes the text in place. It works on a local copy here, so the caller's bytes stay
// available for comparison.
Applied Encode(int32_t method, const std::string& bytes, const char* argument) {
    CCipherText text = Cipher(bytes);
    const int32_t status = text.EncodeWith(method, argument);
    return {status, Str(text)};
}

Applied Decode(int32_t method, const std::string& bytes, const char* argument) {
    CCipherText text = Cipher(bytes);
    const int32_t status = text.DecodeWith(method, argument);
    return {status, Str(text)};
}

// Deterministic bytes of every value, NULs and bytes above 0x7F included.
std::string Bytes(size_t length, uint32_t seed) {
    std::string bytes(length, '\0');
    // Multiplying by a large odd constant drives neighbouring seeds, such as successive lengths,
    // far apart. The arithmetic is unsigned and may wrap.
    uint32_t state = seed * 2654435761u + 1;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after very few
        // steps. With seed 0 the state goes from 1 to 0x41C67EA6, so the first byte is 0x41.
        b = char(state >> 24);
    }
    return bytes;
}

std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(char(b));
    return bytes;
}

// The byte is widened to int before the shift, and the cast drops what moved above bit 7. For 0x41
// and 3 bits: 0x208 | 0x02 = 0x20A, which is cut to 0x0A.
uint8_t RotateLeft(uint8_t byte, int bits) {
    return uint8_t((byte << bits) | (byte >> (8 - bits)));
}

// One python3 run: prints, one line per argument, the hexadecimal bytes the function makes of
// the argument's bytes (given in hexadecimal).
std::vector<std::string> PythonEach(const std::string& preamble, const std::string& function,
                                    const std::vector<std::string>& inputs) {
    // The bytes travel in hexadecimal both ways, since a command-line argument cannot hold a NUL
    // and raw output could contain newlines. The function must return bytes, because hex() is
    // called on its result.
    const std::string script = preamble + "\nimport sys\nf = " + function +
                               "\nfor a in sys.argv[1:]:\n    print(f(bytes.fromhex(a)).hex())\n";
    std::vector<std::string> argv = {kPython, "-c", script};
    // An empty input becomes an empty argument and still produces a line of output, so results and
    // inputs keep the same positions.
    for (const std::string& input : inputs)
        argv.push_back(Hex(input));
    const Outcome outcome = RunChild(argv, Environment::Inherited());
    // ASSERT cannot be used in a function that returns a value. After a failed run the list may be
    // short, which is why callers compare the sizes before indexing.
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
    std::vector<std::string> lines;
    std::istringstream stream(outcome.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// kCipherMethodCount is the first index past the last method, and the two extremes catch a range
// check that overflows or tests only one end. The text must survive with an argument and without
// one.
TEST(CipherMethods, UnknownIndexAnswersOneAndLeavesTheText) {
    for (const int32_t method : {kCipherMethodCount, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Encode(method, "Keep me", nullptr).status, kCipherNoSuchMethod) << method;
        EXPECT_EQ(Encode(method, "Keep me", "1").text, "Keep me") << method;
        EXPECT_EQ(Decode(method, "Keep me", nullptr).status, kCipherNoSuchMethod) << method;
        EXPECT_EQ(Decode(method, "Keep me", "1").text, "Keep me") << method;
    }
}

// Only a whole name matches, apart from case. A failed lookup gives -1, which EncodeWith and
// DecodeWith in turn refuse as kCipherNoSuchMethod.
TEST(CipherMethods, FindByNameIgnoringCase) {
    struct Case {
        const char* name;
        int32_t index;
    };
    const Case kCases[] = {
        {"BitRoll", kCipherBitRoll},
        {"BITROLL", kCipherBitRoll},
        {"caesar", kCipherCaesar},
        {"md5", kCipherMD5},
        {"OneTimePad", kCipherOneTimePad},
        {"onetimepad", kCipherOneTimePad},
        {"rot13", kCipherRot13},
        {"Rot13", kCipherRot13},
        {nullptr, -1},
        {"", -1},
        {"Caesa", -1},    // a prefix of an entry
        {"Caesars", -1},  // an entry is a prefix of it
        {"MD5 ", -1},     // a trailing blank
        {"aaa", -1},      // sorts before every entry
        {"zzz", -1},      // sorts after every entry
        {"Rot14", -1},    // sorts between entries and after the last
        {"One Time Pad", -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FindCipherMethod(c.name), c.index) << (c.name ? c.name : "(null)");
}

// One row of a method's table. CheckCases reads encoded only when the status is kCipherDone, so
// rows for refused arguments leave it empty.
struct MethodCase {
    int32_t method;
    const char* argument;
    std::string text;
    int32_t status;
    std::string encoded;  // the text itself when the status is not done
};

// Every case is encoded, and its result decoded back.
void CheckCases(const std::vector<MethodCase>& cases) {
    for (const MethodCase& c : cases) {
        // The text is shown in hexadecimal because many cases hold NULs or bytes above 0x7F.
        const std::string label = "method " + std::to_string(c.method) + " argument [" +
                                  (c.argument ? c.argument : "(null)") + "] text " + Hex(c.text);
        const Applied encoded = Encode(c.method, c.text, c.argument);
        EXPECT_EQ(encoded.status, c.status) << label;
        // A refused argument must leave the text untouched, so such a row expects its own input
        // back.
        EXPECT_EQ(Hex(encoded.text), Hex(c.status == kCipherDone ? c.encoded : c.text)) << label;
        // Decoding starts from the expected bytes, not from what Encode produced, so a fault in
        // encoding does not also distort the decoding check. A refused row decodes the plain text
        // and must be refused with the same status.
        const Applied decoded =
            Decode(c.method, c.status == kCipherDone ? c.encoded : c.text, c.argument);
        EXPECT_EQ(decoded.status, c.status) << label;
        if (c.status == kCipherDone) {
            EXPECT_EQ(Hex(decoded.text), Hex(c.text)) << label;
        }
    }
}

// Each byte is rotated left by three bits on its own: 0x80 becomes 0x04, and 0xE9 becomes 0x4F.
// The method takes no argument, so even a single blank is refused. Texts with NULs are built with
// a length, as the literal alone would end at the first one.
TEST(CipherMethods, BitRoll) {
    CheckCases({
        {kCipherBitRoll, nullptr, "", kCipherDone, ""},
        {kCipherBitRoll, "", "A", kCipherDone, "\x0A"},  // an empty argument is none
        {kCipherBitRoll, nullptr, "Az", kCipherDone, "\x0A\xD3"},
        {kCipherBitRoll, nullptr, std::string("\x00\x01\x80\xFF\xE9", 5), kCipherDone,
         std::string("\x00\x08\x04\xFF\x4F", 5)},
        {kCipherBitRoll, nullptr, std::string("a\0b", 3), kCipherDone,
         std::string("\x0B\x00\x13", 3)},
        {kCipherBitRoll, "3", "secret", kCipherBadArgument, ""},
        {kCipherBitRoll, " ", "secret", kCipherBadArgument, ""},
    });
}

// The rotation is the one of the run-only chunk files and of the stored logins: a change to any
// of them would leave files of earlier versions unreadable.
TEST(CipherMethods, BitRollIsTheOneRotationOfEveryStoredByte) {
    const std::string bytes = AllByteValues();
    std::string scrambled = bytes;
    TDataFile file;
    // Scramble overwrites its buffer, so it gets a copy and bytes remains the plain input for the
    // two other routes.
    file.Scramble(int32_t(scrambled.size()), scrambled.data());

    EXPECT_EQ(Hex(Encode(kCipherBitRoll, bytes, nullptr).text), Hex(scrambled));
    CText login;
    login.AssignBytes(bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(EncodeStoredCredential(login), kCipherDone);
    EXPECT_EQ(Hex(Str(login)), Hex(scrambled));
    ASSERT_EQ(DecodeStoredCredential(login), kCipherDone);
    EXPECT_EQ(Hex(Str(login)), Hex(bytes));
    // The comparisons above only show that the routes agree; this ties them to a rotation by three
    // for each of the 256 values.
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(uint8_t(scrambled[size_t(b)]), RotateLeft(uint8_t(b), 3)) << b;
}

// The Windows version counted the bytes in 16 bits: texts from 32 KB up came back unchanged or
// cut. Every byte is rolled now, whatever the length.
TEST(CipherMethods, BitRollRollsEveryByteOfLongTexts) {
    // 32767 is the largest signed 16-bit count and 32768 the first beyond it. 65536 becomes 0 when
    // cut to 16 bits, and 100003 lies past both limits.
    for (const size_t length : {size_t(32767), size_t(32768), size_t(65536), size_t(100003)}) {
        const std::string bytes = Bytes(length, uint32_t(length));
        const Applied encoded = Encode(kCipherBitRoll, bytes, nullptr);
        ASSERT_EQ(encoded.status, kCipherDone);
        ASSERT_EQ(encoded.text.size(), length);
        // Mismatches are counted, so a broken rotation gives one failure per length instead of one
        // per byte. The size check before it keeps the index inside the encoded text.
        size_t wrong = 0;
        for (size_t i = 0; i < length; ++i)
            wrong += uint8_t(encoded.text[i]) != RotateLeft(uint8_t(bytes[i]), 3);
        EXPECT_EQ(wrong, 0u) << length;
        EXPECT_EQ(Decode(kCipherBitRoll, encoded.text, nullptr).text, bytes) << length;
    }
}

TEST(CipherMethods, StoredCredentialWorksOnTheTextInPlace) {
    // An inline text cannot grow: the login is rolled where it lies.
    CTextLocal<31> login;
    login.AssignString("sa-p\xE4ss");
    // Taken before the call: the same address afterwards shows that the bytes were changed in
    // their own buffer and not moved to a new one.
    const char* before = login.GetString();
    ASSERT_EQ(EncodeStoredCredential(login), kCipherDone);
    EXPECT_EQ(login.GetString(), before);
    EXPECT_NE(Str(login), "sa-p\xE4ss");
    ASSERT_EQ(DecodeStoredCredential(login), kCipherDone);
    EXPECT_EQ(Str(login), "sa-p\xE4ss");

    CText empty;
    // An empty login is no error and stays empty.
    EXPECT_EQ(EncodeStoredCredential(empty), kCipherDone);
    EXPECT_TRUE(empty.IsEmpty());
}

// The argument is a signed decimal number, reduced to a shift within 26. For -27 that is one step
// back, so b becomes a. Letters wrap inside their own case. A number needs at least one digit, may
// be followed by blanks but not by a tab or other characters, and must fit in 64 bits.
TEST(CipherMethods, Caesar) {
    CheckCases({
        {kCipherCaesar, nullptr, "abc XYZ", kCipherDone, "def ABC"},  // default shift 3
        {kCipherCaesar, "", "abc", kCipherDone, "def"},
        {kCipherCaesar, "1", "Hello, World!", kCipherDone, "Ifmmp, Xpsme!"},
        {kCipherCaesar, "27", "az AZ", kCipherDone, "ba BA"},
        {kCipherCaesar, "-1", "az AZ", kCipherDone, "zy ZY"},
        {kCipherCaesar, "-27", "b", kCipherDone, "a"},
        {kCipherCaesar, "25", "b", kCipherDone, "a"},
        {kCipherCaesar, "26", "Same", kCipherDone, "Same"},
        {kCipherCaesar, "0", "Same", kCipherDone, "Same"},
        {kCipherCaesar, "+2", "a", kCipherDone, "c"},
        {kCipherCaesar, "13  ", "Nop", kCipherDone, "Abc"},             // blanks may follow
        {kCipherCaesar, "9223372036854775807", "a", kCipherDone, "h"},  // 2^63-1 mod 26 = 7
        // Digits, punctuation, NULs and the code page's letters stay.
        {kCipherCaesar, "5", std::string("09 \x00\xE9\xC9[`{@", 10), kCipherDone,
         std::string("09 \x00\xE9\xC9[`{@", 10)},
        {kCipherCaesar, "3a", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "a", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, " ", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "-", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "3\t", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "1.5", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "0x10", "abc", kCipherBadArgument, ""},
        {kCipherCaesar, "99999999999999999999", "abc", kCipherBadArgument, ""},
    });
}

// The shift is fixed, so an argument is refused even when it is 13. Two shifts of 13 make a full
// turn of 26, which is why one operation serves both ways.
TEST(CipherMethods, Rot13) {
    CheckCases({
        {kCipherRot13, nullptr, "Hello, World!", kCipherDone, "Uryyb, Jbeyq!"},
        {kCipherRot13, "", "abcnopz", kCipherDone, "nopabcm"},
        {kCipherRot13, nullptr, "", kCipherDone, ""},
        {kCipherRot13, "13", "abc", kCipherBadArgument, ""},
    });
    // Decoding is encoding again.
    EXPECT_EQ(Decode(kCipherRot13, "Hello", nullptr).text, "Uryyb");
}

// A pad letter shifts by its place in the alphabet, with a as 1 and either case alike, so b turns
// a into c. With pad ab, the Z at index 3 meets b and becomes B, and the z at index 4 meets a and
// becomes a. The literal for that case is split because B and a would otherwise be read as further
// digits of the \xE9 escape. A pad is required, and must consist of ASCII letters only.
TEST(CipherMethods, OneTimePad) {
    CheckCases({
        {kCipherOneTimePad, "b", "abc", kCipherDone, "cde"},
        {kCipherOneTimePad, "A", "xyz", kCipherDone, "yza"},
        {kCipherOneTimePad, "z", "Same", kCipherDone, "Same"},      // z is a full turn
        {kCipherOneTimePad, "aBc", "aaaaa", kCipherDone, "bcdbc"},  // the pad repeats
        // A character that is not a letter stays but uses up its pad letter.
        {kCipherOneTimePad, "ab", "a-a", kCipherDone, "b-b"},
        {kCipherOneTimePad, "ab", std::string("a\0\xE9Zz", 5), kCipherDone,
         std::string("b\0\xE9"
                     "Ba",
                     5)},
        {kCipherOneTimePad, "Key", "", kCipherDone, ""},
        {kCipherOneTimePad, nullptr, "abc", kCipherBadArgument, ""},
        {kCipherOneTimePad, "", "abc", kCipherBadArgument, ""},
        {kCipherOneTimePad, "a1", "abc", kCipherBadArgument, ""},
        {kCipherOneTimePad, "a b", "abc", kCipherBadArgument, ""},
        {kCipherOneTimePad, "caf\xE9", "abc", kCipherBadArgument, ""},
        {kCipherOneTimePad, "[", "abc", kCipherBadArgument, ""},
    });
}

// RFC 1321, appendix A.5.
TEST(CipherMethods, MD5MatchesTheRfcSuiteBothWays) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : kCases) {
        // Unlike the other methods, MD5 accepts an argument it has no use for: null, empty and a
        // word all give the same status and digest.
        for (const char* argument : {static_cast<const char*>(nullptr), "", "ignored"}) {
            EXPECT_EQ(Encode(kCipherMD5, c.text, argument).status, kCipherDone);
            // The result is the digest as 32 lowercase hexadecimal digits, not as 16 raw bytes.
            EXPECT_EQ(Encode(kCipherMD5, c.text, argument).text, c.digest) << c.text;
            EXPECT_EQ(Decode(kCipherMD5, c.text, argument).status, kCipherDone);
            EXPECT_EQ(Decode(kCipherMD5, c.text, argument).text, c.digest) << c.text;
        }
    }
}

TEST(CipherMethods, MD5MatchesPythonsHashlib) {
    if (!HavePython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the check needs hashlib";
    std::vector<std::string> inputs;
    // MD5 works in 64-byte blocks and needs at least 9 bytes of padding. These lengths cross the
    // points where the padding spills into another block, as from 55 to 56 and from 119 to 120.
    for (size_t length = 0; length <= 300; ++length)
        inputs.push_back(Bytes(length, uint32_t(length)));
    inputs.push_back(AllByteValues());
    inputs.push_back(Bytes(40000, 7));
    // PythonEach prints the hexadecimal form of what the function returns, so the digest text is
    // encoded to bytes here and arrives as hexadecimal of hexadecimal. Our side goes through Hex
    // once more to match.
    const std::vector<std::string> digests =
        PythonEach("import hashlib", "lambda b: hashlib.md5(b).hexdigest().encode()", inputs);
    // The loop indexes digests by input, so a missing line must stop the test here.
    ASSERT_EQ(digests.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Applied ours = Encode(kCipherMD5, inputs[i], nullptr);
        EXPECT_EQ(Hex(ours.text), digests[i]) << "input " << i;
    }
}

TEST(CipherMethods, Rot13MatchesPythonsCodecs) {
    if (!HavePython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the check needs codecs";
    std::vector<std::string> inputs = {AllByteValues(), "Why did the chicken cross the road?"};
    // Steps of 23 give 14 lengths from 0 to 299. The offset in the seed gives other bytes than the
    // MD5 test uses for the same lengths.
    for (size_t length = 0; length <= 300; length += 23)
        inputs.push_back(Bytes(length, uint32_t(length) + 1000));
    // Latin-1 maps each byte to the character of the same number, so all 256 values can be decoded
    // and encoded back without loss. Python's rot13 moves only ASCII letters, as ours must.
    const std::vector<std::string> expected = PythonEach(
        "import codecs", "lambda b: codecs.encode(b.decode('latin-1'), 'rot13').encode('latin-1')",
        inputs);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(Hex(Encode(kCipherRot13, inputs[i], nullptr).text), expected[i]) << i;
        // Decoding is compared with the same expected bytes as encoding, since both apply the same
        // shift.
        EXPECT_EQ(Hex(Decode(kCipherRot13, inputs[i], nullptr).text), expected[i]) << i;
    }
}

// MD5 is left out because a digest cannot be turned back. The Caesar arguments -40 and 12 are the
// same shift, as -40 + 52 = 12, reached once through a negative number. The ten-letter pad mixes
// cases and repeats many times in the longer texts.
TEST(CipherMethods, ReversibleMethodsRoundTripAtEveryLength) {
    struct Method {
        int32_t method;
        const char* argument;
    };
    const Method kMethods[] = {
        {kCipherBitRoll, nullptr},
        {kCipherCaesar, nullptr},
        {kCipherCaesar, "-40"},
        {kCipherCaesar, "12"},
        {kCipherRot13, nullptr},
        {kCipherOneTimePad, "q"},
        {kCipherOneTimePad, "LemonZebra"},
    };
    for (const Method& m : kMethods) {
        for (size_t length = 0; length <= 300; ++length) {
            // The seed depends on both length and method, so the methods do not all see the same
            // bytes.
            const std::string bytes = Bytes(length, uint32_t(length) * 31 + uint32_t(m.method));
            CCipherText text = Cipher(bytes);
            // One text object is encoded and then decoded in place, with its length checked in
            // between. The checks are ASSERTs, so the first failure ends the test instead of
            // repeating through up to 2107 combinations.
            ASSERT_EQ(text.EncodeWith(m.method, m.argument), kCipherDone);
            ASSERT_EQ(text.GetCharCount(), length);
            ASSERT_EQ(text.DecodeWith(m.method, m.argument), kCipherDone);
            ASSERT_EQ(Hex(Str(text)), Hex(bytes))
                << "method " << m.method << " argument " << (m.argument ? m.argument : "(null)")
                << " length " << length;
        }
    }
}

}  // namespace
}  // namespace cipher_text_test
