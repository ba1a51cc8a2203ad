// @CIPHER through the real expansion with the ciphers the data subsystem installs, checked against
// RFC 1321's digests and against python3's own computations of the letter ciphers.

#include <gtest/gtest.h>

#include <string>

#include "data/data_access.h"
#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// The ciphers are installed before each test, because the tag looks them up when a page is
// expanded.
class CipherTag : public ::testing::Test {
protected:
    void SetUp() override { InstallDataAccess(); }

    // python3's answer for an expression over s.
    static std::string Python(const std::string& expression, const std::string& s) {
        std::string out;
        // Both the expression and the text stand between single quotes on the command line, so
        // neither may contain one; the Python snippets use double quotes for that reason.
        // sys.stdout.write adds no newline, so the output can be compared as it is.
        const std::string command = std::string(corvane::test::kPython) +
                                    " -c 'import codecs,sys; s=sys.argv[1]; "
                                    "sys.stdout.write(" +
                                    expression + ")' '" + s + "'";
        EXPECT_EQ(corvane::test::RunCommand(command, &out), 0) << command;
        return out;
    }
};

// A letter shift in python3: each letter by the key's next shift, case kept.
const char* const kShift =
    "\"\".join((lambda b: chr((ord(c)-b+k)%26+b))(65 if c.isupper() else 97) "
    "if c.isalpha() else c for c,k in zip(s, KEYS))";

// Puts a Python list of shifts, one per character, in place of KEYS. The list must be at least as
// long as the text, since zip stops at the shorter of the two. With [3]*len(s), z becomes
// (25+3)%26 = 2, which is c.
std::string Shifts(const std::string& keys) {
    std::string expression(kShift);
    expression.replace(expression.find("KEYS"), 4, keys);
    return expression;
}

TEST_F(CipherTag, DigestsAreRfc1321s) {
    const struct {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each text goes through three spellings of the tag: named hash, hash with another type, and
    // decrypt with positional arguments. They must all give the same digest.
    for (const auto& v : vectors) {
        const std::string text = v.text;
        CheckPage({.page = "<@CIPHER hash STR='" + text + "'>", .text = v.digest});
        // The type is ignored when hashing; deciphering a digest digests again.
        CheckPage(
            {.page = "<@CIPHER ACTION=HASH TYPE=BitRoll STR='" + text + "'>", .text = v.digest});
        CheckPage({.page = "<@CIPHER decrypt md5 '" + text + "'>", .text = v.digest});
    }
}

TEST_F(CipherTag, LetterCiphersMatchPython) {
    // Without python3 this test fails instead of being skipped.
    ASSERT_TRUE(corvane::test::HavePython());
    const std::string text = "Hello, World xyz ABC";
    PageHarness page;
    EXPECT_EQ(page.Expand("<@CIPHER encrypt Rot13 '" + text + "'>"),
              Python("codecs.encode(s, \"rot13\")", text));
    EXPECT_EQ(page.Expand("<@CIPHER encipher caesar '" + text + "'>"),
              Python(Shifts("[3]*len(s)"), text));
    // 29 is one full turn of 26 plus 3, so both keys give the same text.
    EXPECT_EQ(page.Expand("<@CIPHER encrypt CAESAR '" + text + "' KEY=29>"),
              page.Expand("<@CIPHER encrypt CAESAR '" + text + "' KEY=3>"));
    // A blank after the number is accepted in a Caesar key.
    EXPECT_EQ(page.Expand("<@CIPHER encrypt Caesar '" + text + "' KEY='11 '>"),
              Python(Shifts("[11]*len(s)"), text));
    // Each pad letter shifts by its place in the alphabet: K is 11, e is 5, y is 25. The index i
    // also advances over the comma and the blanks, so those use up pad letters too.
    EXPECT_EQ(page.Expand("<@CIPHER encrypt OneTimePad '" + text + "' KEY=Key>"),
              Python(Shifts("[(ord(\"Key\"[i%3].lower())-96) for i in range(len(s))]"), text));
    // The inner tag encrypts and the outer one decrypts its result, both with the same key.
    // OneTimePad is the one that cannot do without a key.
    for (const std::string type : {"BitRoll", "Caesar", "OneTimePad", "Rot13"}) {
        SCOPED_TRACE(type);
        const std::string key = type == "OneTimePad" ? " KEY=pad" : "";
        EXPECT_EQ(page.Expand("<@CIPHER decrypt " + type + " STR=<@CIPHER encrypt " + type + " '" +
                              text + "'" + key + ">" + key + ">"),
                  text);
    }
    // There is no Python counterpart for BitRoll here, so this only checks that the text changes;
    // the round trip above covers the rest.
    EXPECT_NE(page.Expand("<@CIPHER encrypt BitRoll abc>"), "abc");
    EXPECT_TRUE(page.Errors().empty());
}

// The action is checked before the type: the first case has both wrong and reports only the
// action. The cases with the key warning cover a malformed key, a key for a cipher that takes
// none, and a missing pad. Enciphering an empty text gives no warning.
TEST_F(CipherTag, FourWarnings) {
    // Raises the logging level so that warnings reach the trace. The last two cases go without it
    // and list no trace, although their tags are just as faulty.
    const auto traced = [](PageHarness& page) { page.SetLoggingLevel(1); };
    const std::string key = "[Warning] CIPHER: specified key not valid for this cipher";
    const PageCase cases[] = {
        {.page = "<@CIPHER scramble Nothing abc>",
         .setup = traced,
         .trace = {"[Warning] CIPHER: no action specified"}},
        {.page = "<@CIPHER TYPE=Caesar STR=abc>",
         .setup = traced,
         .trace = {"[Warning] CIPHER: no action specified"}},
        {.page = "<@CIPHER encrypt Vigenere abc>",
         .setup = traced,
         .trace = {"[Warning] CIPHER: type not specified or unknown"}},
        {.page = "<@CIPHER encrypt '' abc>",
         .setup = traced,
         .trace = {"[Warning] CIPHER: type not specified or unknown"}},
        {.page = "<@CIPHER encrypt Caesar abc KEY=3x>", .setup = traced, .trace = {key}},
        {.page = "<@CIPHER encrypt Rot13 abc KEY=1>", .setup = traced, .trace = {key}},
        {.page = "<@CIPHER encrypt BitRoll abc KEY=1>", .setup = traced, .trace = {key}},
        {.page = "<@CIPHER encrypt OneTimePad abc>", .setup = traced, .trace = {key}},
        {.page = "<@CIPHER encrypt OneTimePad abc KEY=a1>", .setup = traced, .trace = {key}},
        {.page = "<@CIPHER encrypt Caesar ''>", .setup = traced},
        {.page = "<@CIPHER encrypt Caesar abc KEY=3x>"},
        {.page = "<@CIPHER>"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

}  // namespace
