#include "studio/texteditor/core/syntax_colorizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/tag_handlers.h"
#include "engine/vocabulary.h"
#include "tests/studio/texteditor/core/editor_buffer.h"
#include "tests/support/source_folder.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::EditorBuffer;
using corvane::test::RepositoryFolder;
using corvane::test::Visible;

std::string ShippedIni() {
    return RepositoryFolder() + "/studio/texteditor/core/html.ini";
}

// One letter per colour class: comment, HTML tag, meta tag, unrecognised meta tag, attribute
// name, attribute value, text, variable reference.
std::string Letters(const std::vector<uint8_t>& classes) {
    static const char kLetters[] = "chmunvt@";
    std::string out;
    for (const uint8_t c : classes)
        out += kLetters[ColorClassOf(c)];
    return out;
}

class ColorizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerVocabulary();
        ASSERT_TRUE(colorizer_.LoadKeywords(ShippedIni()));
    }
    void TearDown() override { FreeServerVocabulary(); }

    std::string Colors(const std::string& text) {
        std::vector<uint8_t> classes(text.size());
        colorizer_.ClassifyText(text.data(), static_cast<int32_t>(text.size()), classes.data());
        return Letters(classes);
    }

    CSyntaxColorizer colorizer_{&GetTagHandlerMap()};
};

class TempIni {
public:
    TempIni(const std::string& name, const std::string& content)
        : path_(::testing::TempDir() + name) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempIni() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(ColorizerKeywordsTest, KeyNamesOfTheKeywordsSectionElseOfTheFilesOwnSection) {
    const std::string longName(300, 'q');
    std::string many = "[Keywords]\n";
    for (int k = 0; k < 5000; ++k)
        many += "tag" + std::to_string(k) + "=\n";
    struct Case {
        const char* file;
        std::string content;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"kw1.ini",
         "[Keywords]\ntable=1\n  Td =\n;tr=\n[Other]\nspan=\n",
         {"TABLE", "td"},
         {"TR", "SPAN"}},
        {"html.ini", "[html]\r\nblink=\r\n[Keywords]\r\n", {"BLINK"}, {}},
        {"kw3.ini", "[keywords]\n" + longName + "=\n", {longName}, {}},
        {"kw4.ini", many, {"TAG0", "TAG4999"}, {"TAG5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TempIni ini(c.file, c.content);
        CSyntaxColorizer colorizer(nullptr);
        ASSERT_TRUE(colorizer.LoadKeywords(ini.path()));
        for (const auto& name : c.present)
            EXPECT_TRUE(colorizer.IsKeyword(name)) << name;
        for (const auto& name : c.absent)
            EXPECT_FALSE(colorizer.IsKeyword(name)) << name;
    }
    CSyntaxColorizer colorizer(nullptr);
    EXPECT_FALSE(colorizer.LoadKeywords(::testing::TempDir() + "missing.ini"));
    EXPECT_EQ(colorizer.GetKeywordCount(), 0u);
}

TEST_F(ColorizerTest, MarkTokenClassifiesTagNames) {
    struct Case {
        const char* token;
        int32_t kind;
        bool result;
        uint8_t cls;
    } cases[] = {
        {"table", 2, true, kClassHtmlTag},
        {"TaBlE", 2, true, kClassHtmlTag},
        {"tablex", 2, false, 0},
        {"@var", 4, true, kClassMetaTag},
        {"/@if", 4, true, kClassMetaTag},
        {"@VA", 4, true, kClassUnknownMetaTag},
        {"@NOSUCH", 4, true, kClassUnknownMetaTag},
        {"@COMMENT", 4, false, 0},
        {"/@comment", 4, false, 0},
        {"table", 3, false, 0},
        {"", 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        std::string token = c.token;
        token.resize(token.size() + 1);
        const int32_t length = static_cast<int32_t>(token.size()) - 1;
        std::vector<uint8_t> classes(static_cast<size_t>(length) + 2, kClassUnset);
        EXPECT_EQ(colorizer_.MarkToken(token.data(), length, c.kind, 1, classes.data()), c.result);
        EXPECT_EQ(classes[0], kClassUnset);
        EXPECT_EQ(classes[classes.size() - 1], kClassUnset);
        if (c.result) {
            EXPECT_EQ(classes[1], c.cls);
        }
    }
}

TEST(ColorizerCommentsTest, CommentSearchAndDelimiterStripping) {
    struct Find {
        std::string text;
        int32_t start;
        int32_t type;
        int32_t end;  // FindCommentEnd from the start
        bool open;
    } finds[] = {
        {"ab<!-- x -->c", 2, 1, 10, false},
        {"<!-->", 0, 1, 5, false},
        {"x<@comment>a</@COMMENT>", 1, 2, 22, false},
        {"<@! a=\">\" b>", 0, 3, 8, false},
        {"<@!\r<!--", 0, 3, 8, true},
        {std::string("a\0b<!--", 7), 3, 1, 4, true},
        {"<@ x>", -1, 0, 0, false},
    };
    for (const auto& f : finds) {
        SCOPED_TRACE(Visible(f.text));
        int32_t type = 0;
        const int32_t n = static_cast<int32_t>(f.text.size());
        EXPECT_EQ(FindCommentStart(f.text.data(), n, &type), f.start);
        if (f.start < 0)
            continue;
        EXPECT_EQ(type, f.type);
        bool open = false;
        EXPECT_EQ(FindCommentEnd(f.text.data() + f.start, n - f.start, type, &open), f.end);
        EXPECT_EQ(open, f.open);
    }

    struct Strip {
        const char* text;
        bool result;
        const char* after;
    } strips[] = {
        {"<!-- a -->", true, " a "}, {"<@COMMENT>x</@comment>", true, "x"},
        {"<@!note>", true, "note"},  {"<!-- open", false, "<!-- open"},
        {"plain", false, "plain"},   {"<!---->", true, ""},
    };
    for (const auto& s : strips) {
        SCOPED_TRACE(s.text);
        std::string text = s.text;
        EXPECT_EQ(StripCommentDelimiters(text), s.result);
        EXPECT_EQ(text, s.after);
    }
}

TEST(ColorizerClassesTest, ColourClassOfEachClassByte) {
    const std::pair<uint8_t, int32_t> cases[] = {
        {kClassUnset, kColorText},
        {kClassComment, kColorComment},
        {kClassHtmlTag, kColorHtmlTag},
        {kClassMetaTag, kColorMetaTag},
        {kClassUnknownMetaTag, kColorUnknownMetaTag},
        {kClassAttributeName, kColorAttributeName},
        {kClassAttributeValue, kColorAttributeValue},
        {kClassVariable, kColorVariable},
        {0x09, kColorComment},
        {0x18, kColorAttributeName},
        {0x12, kColorAttributeValue},
    };
    for (const auto& [cls, color] : cases)
        EXPECT_EQ(ColorClassOf(cls), color) << int(cls);
}

TEST_F(ColorizerTest, StateMachineColoursTagsAttributesMetaTagsAndVariables) {
    struct Case {
        std::string text;
        std::string colors;
    } cases[] = {
        {"<TABLE BORDER=1>", "hhhhhhnnnnnnnnvh"},
        {"<table border=1>", "hhhhhhnnnnnnnnvh"},
        {"<FOO BAR=1>", "ttttttttttt"},
        {"<TD NOWRAP WIDTH=1>", "hhhvvvvvvvnnnnnnnvh"},
        {"<TD NOWRAP>", "hhhvvvvvvvh"},
        {"a @@user_name,x b", "t@@@vvvvvvvvvvvtt"},
        {"<@VAR x>", "mmmmmvvm"},
        {"<@ZZZ>", "muuuum"},
        {"<@!x>", "ccccc"},
        {"<@\rx", "tttt"},
        {"<A HREF=\"<@VAR x>\">", "hhnnnnnnvmmmmmvvmvh"},
        {"<!-- <TABLE> -->x", "cccccccccccccccct"},
        {"<!-->a", "ccccct"},
        {"<@comment><@VAR x></@COMMENT>y", "ccccccccccccccccccccccccccccct"},
        {"<@! a=\">\" b>", "cccccccctttt"},
        // The look-ahead finds the closing bracket on a later line, or nowhere.
        {"<TABLE\rBORDER=1>", "hhhhhhnnnnnnnnvh"},
        {"<TABLE x", "thhhhhnn"},
        {std::string("a\0<B>", 5), "tthhh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.text));
        EXPECT_EQ(Colors(c.text), c.colors);
    }
}

// Inside names, attribute words and values most characters only take a class; the ones that
// decide something must still be seen one by one wherever they fall: tabs, brackets, quotes,
// comment and variable openers, carriage returns.
TEST_F(ColorizerTest, DecidingCharactersInsideNamesWordsAndValues) {
    const struct {
        std::string text;
        const char* colors;
    } cases[] = {
        {"<TD\tALIGN=x>", "tttttttttttt"},
        {"<TD ALIGN=le\tft WIDTH=\"a<b@c\tz\">", "hhhnnnnnnnvvvvvnnnnnnnvvvvvvvvvh"},
        {"<TD a=<!-- c -->b>", "hhhnnnccccccccccvh"},
        {"<TD a=\"x<!--c-->y\" b>", "hhhnnnvvccccccccvvvvh"},
        {"<@VAR NAME=a\tb ENCODING=\"x>y\" c=@@v$1[2]>",
         "mmmmmnnnnnnvvvnnnnnnnnnnvvvvvnnn@@vvvvvvm"},
        {"<@VAR a='q<x'>t", "mmmmmnnnvvvvvmt"},
        {"<@IF EXPR=\"<@VAR x>\">y</@IF>", "mmmmnnnnnnvmmmmmvvmvmtmmmmmm"},
        {"<A HREF=@@page_1,x>z", "hhnnnnnn@@vvvvvvvvht"},
        {"<@V\tAR x>", "muutvvvvm"},
        {"<IMG SRC=\"a\rb\" ALT=c\rd>", "hhhhnnnnnvvvvvnnnnnvvvh"},
        {"@@name$[1]:x, <@VAR y>", "@@vvvvvvvvvvvmmmmmmvvm"},
        {"<@VAR a=b<!-- c\rd -->e f>", "mmmmmnnnvccccccccccccvvvm"},
        // Comments of every kind one after another on a line, and one over a line end inside
        // a tag.
        {"<!--a--><@!b>c<@COMMENT>d</@COMMENT>e", "ccccccccccccctcccccccccccccccccccccct"},
        {"<TD\r<!-- x\r-->ALIGN=1>", "hhhcccccccccccnnnnnnvh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.text));
        EXPECT_EQ(Colors(c.text), c.colors);
    }
}

// Tag names are looked up a word at a time: every length about the word sizes, in any case, met
// again, ended by the bracket or by attributes, and with the bytes beside the letters a-z that
// upper-casing must leave alone.
TEST_F(ColorizerTest, NamesOfEveryLengthAndCaseKeepTheirClassWhenMetAgain) {
    const std::vector<std::string> keywords = {"x", "abcdefg", "abcdefgh", "abcdefghi",
                                               "abcdefghijklmno", "abcdefghijklmnop",
                                               "abcdefghijklmnopq", "a`{z", "\xE9t\xE9"};
    for (const std::string& name : keywords)
        colorizer_.AddKeyword(name);
    const struct {
        std::string name;
        bool keyword;
    } cases[] = {
        {"x", true},
        {"X", true},
        {"abcdefg", true},
        {"ABCDEFGH", true},
        {"abcdefgz", false},
        {"aBcDeFgHi", true},
        {"abcdefghz", false},
        {"ABCDEFGHIJKLMNO", true},
        {"abcdefghijklmnz", false},
        {"abcdefghijklmnoP", true},
        {"abcdefghijklmnoz", false},
        {"ABCDEFGHIJKLMNOPQ", true},
        {"abcdefghijklmnopz", false},
        {"A`{Z", true},
        {"a`{z", true},
        {"a@[z", false},
        {"\xE9T\xE9", true},
        {"\xC9T\xC9", false},
    };
    // One text, so that a name met again is answered from what was found the first time.
    std::string text;
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            const std::string n(c.name.size(), c.keyword ? 'h' : 't');
            text += "<" + c.name + "><" + c.name + " x=1>\r";
            // The carriage return, not compared, takes the class of the next line's bracket.
            expected += (c.keyword ? "h" + n + "hh" + n + "nnnvh" : "t" + n + "tt" + n + "ttttt") + "?";
        }
    }
    const std::string colors = Colors(text);
    ASSERT_EQ(colors.size(), expected.size());
    for (size_t k = 0, start = 0; k < text.size(); ++k) {
        if (text[k] == '\r') {
            SCOPED_TRACE(Visible(text.substr(start, k - start)));
            EXPECT_EQ(colors.substr(start, k - start), expected.substr(start, k - start));
            start = k + 1;
        }
    }
}

TEST_F(ColorizerTest, NamesAndNestingStayWithinTheirLimits) {
    const std::string longest(CSyntaxColorizer::kMaxNameLength, 'Q');
    colorizer_.AddKeyword(longest);
    colorizer_.AddKeyword(longest + "Q");
    EXPECT_EQ(Colors("<" + longest + ">"), std::string(longest.size() + 2, 'h'));
    EXPECT_EQ(Colors("<" + longest + "Q>"), std::string(longest.size() + 3, 't'));

    // Deeper than the per-level quote table: the depth starts again instead of overrunning it.
    std::string deep;
    for (int k = 0; k < 150; ++k)
        deep += "<@VAR a=\"";
    deep += "\rx";
    EditorBuffer buffer(&GetTagHandlerMap());
    buffer.colorizer.LoadKeywords(ShippedIni());
    buffer.Load(deep);
    ASSERT_EQ(buffer.colorizer.GetLineStateCount(), 2);
    const LineSyntaxInfo& state = buffer.colorizer.GetLineState(1);
    EXPECT_GE(state.nDepth, 0);
    EXPECT_LT(state.nDepth, LineSyntaxInfo::kMaxDepth);
    EXPECT_LE(state.QuoteDepths().size(), size_t(LineSyntaxInfo::kMaxDepth));
}

// The colourer reads its text from the source a block at a time: a comment opener, a meta tag
// or a tag cut by a block's end must colour as in a text read whole.
TEST_F(ColorizerTest, TextReadInBlocksColoursAsTextReadWhole) {
    EditorBuffer buffer(&GetTagHandlerMap());
    buffer.colorizer.LoadKeywords(ShippedIni());
    const std::string tail = "<@COMMENT>a</@COMMENT>b<!--c-->d<@!e>f<@VAR g>h<TD i>j</@IF>k\r";
    for (int32_t offset = 4070; offset < 4100; ++offset) {
        const std::string lead(static_cast<size_t>(offset), 'x');
        // The text whole, cut just after its first opener, and ending in an opener of its own.
        for (const std::string& text :
             {lead + tail + tail, lead + tail.substr(0, 10), lead + "<!--"}) {
            SCOPED_TRACE(Visible(text.substr(static_cast<size_t>(offset))));
            buffer.Load(text);
            const size_t from = static_cast<size_t>(offset) - 8;
            EXPECT_EQ(Letters(buffer.colorizer.GetClasses()).substr(from),
                      Colors(text).substr(from));
        }
    }
    // Longer texts of the pieces that decide something, so that every kind of token is cut by
    // some block's end.
    const char* pieces[] = {"\"", "'", "<@", "@@", "\r", "<!--", "-->", "<@COMMENT>", "</@COMMENT>",
                            "<@!", ">", "<", "=", " ", "x", "TD", "<TD ", "</@", "<@VAR a=\"b\">",
                            "@@name ", "\t", ",", "$", "<A HREF=", "</TD>", "<@IF EXPR='1'>"};
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 20000)
            text += pieces[random() % std::size(pieces)];
        buffer.Load(text);
        const std::string read = Letters(buffer.colorizer.GetClasses());
        const std::string whole = Colors(text);
        const auto differ = std::mismatch(read.begin(), read.end(), whole.begin());
        EXPECT_EQ(differ.first, read.end())
            << "round " << round << ", from " << (differ.first - read.begin()) << ": "
            << Visible(text.substr(static_cast<size_t>(differ.first - read.begin()), 20));
    }
}

TEST_F(ColorizerTest, LineStatesKeepTheExactStateAndAnOpenComment) {
    EditorBuffer buffer(&GetTagHandlerMap());
    buffer.colorizer.LoadKeywords(ShippedIni());
    // Line 1 ends inside a quoted meta value, line 2 between meta attributes: the flag bits of
    // the two are the same, the states are not.
    buffer.Load("<@VAR a=\"\r<@VAR b=\"x\" c\rd>\"> e\r<!-- x\ry --> z\r");
    ASSERT_EQ(buffer.colorizer.GetLineStateCount(), buffer.LineCount());
    EXPECT_EQ(buffer.colorizer.GetLineState(1).nState, 9);
    EXPECT_EQ(buffer.colorizer.GetLineState(2).nState, 7);
    EXPECT_EQ(buffer.colorizer.GetLineState(4).nFlags & 0x01, 0x01);
    EXPECT_EQ(buffer.colorizer.GetLineState(4).nCommentType, 1);
    EXPECT_EQ(buffer.colorizer.GetLineState(5).nFlags & 0x01, 0);

    // Colouring the whole text again leaves one record per line, not one more per line.
    buffer.colorizer.RecolorAll();
    EXPECT_EQ(buffer.colorizer.GetLineStateCount(), buffer.LineCount());
    buffer.Load("");
    EXPECT_EQ(buffer.colorizer.GetLineStateCount(), 1);
    EXPECT_TRUE(buffer.colorizer.GetClasses().empty());
}

TEST_F(ColorizerTest, EditsRecolourWhatTheirColouringRead) {
    EditorBuffer buffer(&GetTagHandlerMap());
    buffer.colorizer.LoadKeywords(ShippedIni());
    struct Case {
        const char* text;
        int32_t from;  // the selection replaced
        int32_t to;
        const char* with;
        int32_t probe;  // a character before the edited line
        int32_t before;
        int32_t after;
    } cases[] = {
        // The look-ahead of line 0 found the bracket on line 2; without it the "<" is text.
        {"<TABLE x\ry\rz>", 12, 13, "", 0, kColorHtmlTag, kColorText},
        {"<TABLE x\ry\rz", 12, 12, ">", 0, kColorText, kColorHtmlTag},
        // The blanks ending line 0 take the class of what starts line 1.
        {"a \r<TABLE>", 3, 3, "x", 1, kColorHtmlTag, kColorText},
        {"a \rx<TABLE>", 3, 4, "", 2, kColorText, kColorHtmlTag},
        // Emptying the last line: the run starting at the text's end reads nothing, and the
        // blanks before it fall back to text.
        {"a \r<TABLE>", 3, 10, "", 1, kColorHtmlTag, kColorText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.text));
        buffer.Load(c.text);
        EXPECT_EQ(buffer.mirror[c.probe], c.before);
        buffer.SetSel(c.from, c.to);
        buffer.history.InsertText(c.with, true);
        EXPECT_EQ(ColorClassOf(buffer.colorizer.GetClassAt(c.probe)), c.after);
        EXPECT_EQ(buffer.mirror[c.probe], c.after);
    }
}

TEST_F(ColorizerTest, TypingInOneLineReformatsOnlyWhatChanged) {
    EditorBuffer buffer(&GetTagHandlerMap());
    buffer.colorizer.LoadKeywords(ShippedIni());
    std::string text;
    for (int k = 0; k < 1000; ++k)
        text += "<TD ALIGN=left>cell " + std::to_string(k) + "</TD>\r";
    buffer.Load(text);
    const int32_t at = buffer.LineIndex(500) + 8;  // inside "ALIGN"
    buffer.SetSel(at, at);
    buffer.formatCalls = 0;
    buffer.history.TypeCharacter('x', true);
    // The typed character; the line's end state is unchanged, so the run stops at line 501.
    EXPECT_EQ(buffer.formatCalls, 1);
    EXPECT_LE(buffer.colorizer.GetColoredLength(), buffer.LineIndex(501) - buffer.LineIndex(500));

    // An opening quote re-colours to the end of the text, where no quote closes it.
    const int32_t value = buffer.LineIndex(10) + 10;
    buffer.SetSel(value, value);
    buffer.history.TypeCharacter('"', true);
    EXPECT_EQ(buffer.colorizer.GetColoredLength(), buffer.GetTextLength() - buffer.LineIndex(10));
}

}  // namespace
