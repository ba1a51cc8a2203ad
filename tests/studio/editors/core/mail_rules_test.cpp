/*
 * Checks how mail settings pass between their stored and their shown form: names of character sets
 * and content types, the wrap column, line ends, and the pane a property id belongs to. Most of it
 * is table rows run through free functions, with no state kept between tests. Two tests reach
 * outside the program, to iconv and to /etc/mime.types, so their result also depends on the
 * machine they run on.
 */
#include "studio/editors/core/mail_rules.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace ed = corvane::editors;

// A round trip need not give back the same spelling: "ISO-8859-1" is found whatever its letter
// case, shown as "ISO 8859-1 (Latin-1)" and stored back as the table's "iso-8859-1". A name
// without a translation, such as "text/enriched", comes back unchanged both ways.
TEST(MailRules, NamesTranslateBothWaysAndUnknownOnesPassThrough) {
    const struct {
        bool characterSet;
        const char* stored;
        const char* display;
        const char* storedBack;
    } cases[] = {
        {true, "us-ascii", "US ASCII", "us-ascii"},
        {true, "ISO-8859-1", "ISO 8859-1 (Latin-1)", "iso-8859-1"},
        {true, "iso-8859-2", "ISO 8859-2", "iso-8859-2"},
        {true, "iso-8859-10", "ISO 8859-10", "iso-8859-10"},
        {true, "utf-8", "utf-8", "utf-8"},
        {true, "Macintosh", "Macintosh", "Macintosh"},
        {true, "", "", ""},
        {false, "text/plain", "Plain Text", "text/plain"},
        {false, "TEXT/HTML", "HTML", "text/html"},
        {false, "text/enriched", "text/enriched", "text/enriched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto& table = c.characterSet ? ed::MailCharacterSets() : ed::MailContentTypes();
        EXPECT_EQ(ed::MailDisplayName(table, c.stored), c.display);
        EXPECT_EQ(ed::MailStoredName(table, c.display), c.storedBack);
    }
    // A display name typed in another letter case is still the table's.
    EXPECT_EQ(ed::MailStoredName(ed::MailCharacterSets(), "iso 8859-5"), "iso-8859-5");
    // Adding a character set to the entries changes this count, and the last place belongs to
    // "Macintosh".
    EXPECT_EQ(ed::MailCharacterSetEntries().size(), 12u);
    EXPECT_EQ(ed::MailCharacterSetEntries().back(), "Macintosh");
}

// The engine hands the stored character set to the converter: glibc must know each name.
TEST(MailRules, EveryStoredCharacterSetOpensInIconv) {
    for (const ed::MailCode& row : ed::MailCharacterSets()) {
        SCOPED_TRACE(row.stored);
        // The stored name is the target and UTF-8 the source. iconv_open returns -1 for a name it
        // does not know, and that value is no descriptor to close.
        iconv_t cd = ::iconv_open(row.stored, "UTF-8");
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
        if (cd != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(cd);
    }
}

TEST(MailRules, EveryStoredContentTypeIsARegisteredMediaType) {
    std::ifstream file("/etc/mime.types");
    // Without the list every row would fail below; stopping here names the one cause.
    ASSERT_TRUE(file.is_open()) << "media-types is not installed";
    std::set<std::string> types;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string type;
        // The first word of a line is the type and the others are file extensions. A blank line
        // yields no word, and '#' starts a comment.
        if (words >> type && type[0] != '#')
            types.insert(type);
    }
    // The set compares letter case, so a stored type must be spelled just as in the list.
    for (const ed::MailCode& row : ed::MailContentTypes())
        EXPECT_EQ(types.count(row.stored), 1u) << row.stored;
}

// The range is 30 to 132 with both ends included, and anything outside it shows as 72. Digits are
// read as decimal, so "072" is 72. The long run of nines gives 999999 instead of overflowing into
// a number that might look valid.
TEST(MailRules, WrapIsReadFromLeadingDigitsAndShownInRange) {
    const struct {
        const char* text;
        unsigned number;
        bool valid;
        unsigned shown;
    } cases[] = {
        {"72", 72, true, 72},
        {"30", 30, true, 30},
        {"132", 132, true, 132},
        {"29", 29, false, 72},
        {"133", 133, false, 72},
        {"10", 10, false, 72},
        {"", 0, false, 72},
        {"abc", 0, false, 72},
        {"80x", 80, true, 80},
        {"072", 72, true, 72},
        {"99999999999", 999999, false, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ed::MailWrapNumber(c.text), c.number);
        EXPECT_EQ(ed::IsMailWrapValid(ed::MailWrapNumber(c.text)), c.valid);
        EXPECT_EQ(ed::MailWrapShown(c.text), c.shown);
    }
    // The question is asked with the display name in any letter case; the stored form "us-ascii"
    // does not match.
    EXPECT_TRUE(ed::MailWrapApplies("us ascii"));
    EXPECT_FALSE(ed::MailWrapApplies("ISO 8859-2"));
    EXPECT_FALSE(ed::MailWrapApplies("us-ascii"));
}

// A lone \r becomes \r\n for editing, and a \r\n already there is not doubled. The way back turns
// \r\n into \r, so the second row returns with its mixed line ends made alike. A lone \n is left
// as it is in both directions.
TEST(MailRules, LineEndsOfHeaderLinesAndBody) {
    const struct {
        const char* stored;
        const char* shown;
        const char* headerBack;
    } cases[] = {
        {"X-A: 1\rX-B: 2", "X-A: 1\r\nX-B: 2", "X-A: 1\rX-B: 2"},
        {"X-A: 1\r\nX-B: 2\r", "X-A: 1\r\nX-B: 2\r\n", "X-A: 1\rX-B: 2\r"},
        {"one\nline", "one\nline", "one\nline"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ed::MailLinesForEdit(c.stored), c.shown);
        EXPECT_EQ(ed::MailHeaderLinesToStore(c.shown), c.headerBack);
    }
}

// The rows sit on the edges of the id ranges. The neighbours 179 and 191 belong to no range and
// fall back to the General pane.
TEST(MailRules, EachPropertyHasItsPane) {
    const struct {
        int id;
        ed::MailPane pane;
    } cases[] = {
        {180, ed::MailPane::kGeneral},     {184, ed::MailPane::kGeneral},
        {185, ed::MailPane::kOptions},     {188, ed::MailPane::kOptions},
        {189, ed::MailPane::kAttachments}, {190, ed::MailPane::kBody},
        {179, ed::MailPane::kGeneral},     {191, ed::MailPane::kGeneral},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed::MailPaneOf(c.id), c.pane) << c.id;
}

}  // namespace
