// A whole text coloured by several threads, each from the start of a part of it, gives what one
// thread gives: the same class bytes, line records (reach included), coloured length and format
// calls, also where parts begin inside comments, multi-line tags and quoted values, where a
// look-ahead reads past several parts and where whitespace runs over a part's end.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/tag_handlers.h"
#include "engine/vocabulary.h"
#include "studio/texteditor/core/syntax_colorizer.h"
#include "tests/support/source_folder.h"

namespace {

using corvane::test::RepositoryFolder;

// Serves as both the source and the sink of one colorizer. The text and line starts never change
// after construction, so several threads may read them at once.
class Text : public ISyntaxTextSource, public ISyntaxFormatSink {
public:
    // Only CR ends a line. "a\rb" gives the starts 0 and 2, and a text ending in CR has an empty
    // last line.
    explicit Text(std::string text) : text_(std::move(text)) {
        starts_.push_back(0);
        for (size_t k = 0; k < text_.size(); ++k) {
            if (text_[k] == '\r')
                starts_.push_back(static_cast<int32_t>(k) + 1);
        }
    }
    int32_t GetTextLength() const override { return static_cast<int32_t>(text_.size()); }
    // The end is exclusive and no terminator is written, so out needs room for to - from bytes.
    // The range is not checked and must lie within the text.
    void GetTextRange(int32_t from, int32_t to, char* out) const override {
        std::copy(text_.begin() + from, text_.begin() + to, out);
    }
    int32_t LineFromChar(int32_t position) const override {
        return static_cast<int32_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                    starts_.begin()) -
               1;
    }
    int32_t LineIndex(int32_t line) const override { return starts_[static_cast<size_t>(line)]; }
    // Appends without a lock, so calls must arrive one at a time. Their order is kept, because it
    // is part of what is compared.
    void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool force) override {
        calls.emplace_back(from, to, colorClass, force);
    }

    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> calls;

private:
    std::string text_;
    std::vector<int32_t> starts_;
};

// Holds copies, so a result outlives the colorizer and the text it came from.
struct Coloring {
    std::vector<uint8_t> classes;
    std::vector<LineSyntaxInfo> records;
    int32_t coloredLength = 0;
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> calls;
};

Coloring ColorAll(const std::string& text, int32_t threads, int32_t partLength) {
    // Declared before the colorizer, which is given pointers to it, and so destroyed after it.
    Text source(text);
    CSyntaxColorizer colorizer(&GetTagHandlerMap());
    colorizer.LoadKeywords(RepositoryFolder() + "/studio/texteditor/core/html.ini");
    colorizer.SetSource(&source);
    colorizer.SetSink(&source);
    colorizer.SetColoringThreads(threads, partLength);
    // Twice: the second colouring writes over the records and classes of the first.
    colorizer.RecolorAll();
    // Drops the calls of the first colouring, so that those compared come from the second alone.
    source.calls.clear();
    colorizer.RecolorAll();
    Coloring out;
    out.classes = colorizer.GetClasses();
    for (int32_t line = 0; line < colorizer.GetLineStateCount(); ++line)
        out.records.push_back(colorizer.GetLineState(line));
    out.coloredLength = colorizer.GetColoredLength();
    out.calls = source.calls;
    return out;
}

// A failed ASSERT leaves only this function, so callers must check HasFatalFailure before going
// on. Each size is compared before its elements, which keeps the indexing in range.
void ExpectSame(const Coloring& expected, const Coloring& actual, const std::string& what) {
    ASSERT_EQ(actual.classes.size(), expected.classes.size()) << what;
    // The casts make a failure print the class as a number and not as a character.
    for (size_t k = 0; k < expected.classes.size(); ++k)
        ASSERT_EQ(int(actual.classes[k]), int(expected.classes[k])) << what << ": class at " << k;
    ASSERT_EQ(actual.records.size(), expected.records.size()) << what;
    for (size_t line = 0; line < expected.records.size(); ++line) {
        ASSERT_TRUE(actual.records[line] == expected.records[line]) << what << ": line " << line;
        // Compared by itself, so the check does not depend on whether the records' == includes the
        // reach.
        ASSERT_EQ(actual.records[line].nReachBack, expected.records[line].nReachBack)
            << what << ": reach of line " << line;
    }
    EXPECT_EQ(actual.coloredLength, expected.coloredLength) << what;
    ASSERT_EQ(actual.calls.size(), expected.calls.size()) << what;
    for (size_t k = 0; k < expected.calls.size(); ++k)
        ASSERT_TRUE(actual.calls[k] == expected.calls[k]) << what << ": format call " << k;
}

// Markup pieces, many of them open over line ends.
std::string RandomMarkup(std::mt19937& random, size_t length) {
    static const char* const kPieces[] = {
        "<TABLE BORDER=1\r  CELLPADDING=\"2\" NOWRAP>",
        "<TD ALIGN=left>",
        "</TD>",
        "<@VAR NAME='a\r b' ENCODING=URL>",
        "<@IF EXPR=\"<@VAR total> > 0\">",
        "</@IF>",
        "<!-- a comment\r over lines -->",
        "<@COMMENT>\r hidden <@VAR x>\r</@COMMENT>",
        "<@! note\r>",
        "@@name_1 ",
        "@@",
        "\"",
        "'",
        "<",
        ">",
        "=",
        "<@",
        "</@",
        "<A HREF=\"page.htm?a=<@VAR q>\r\">",
        "plain text ",
        "   ",
        "\r",
        "\r\r   \r",
        "word",
        "<TR\r",
        "<@ROWS NAME=q>\r<@COL 1>\r</@ROWS>",
    };
    std::string out;
    // The length is a minimum: the last piece is added whole and may run past it.
    while (out.size() < length) {
        out += kPieces[random() % std::size(kPieces)];
        // Drawn after every piece, so about one in 97 is followed by a NUL. The text's length must
        // therefore come from its size and not from a terminator.
        if (random() % 97 == 0)
            out += std::string(1, '\0');
    }
    return out;
}

class ColoringInPartsTest : public ::testing::Test {
protected:
    // Every colouring of a test runs between these two calls, and the colorizers, local to
    // ColorAll, are gone before the second.
    void SetUp() override { ServerVocabulary(); }
    void TearDown() override { FreeServerVocabulary(); }

    void ExpectLikeOneThread(const std::string& text, const std::string& what) {
        const Coloring one = ColorAll(text, 1, CSyntaxColorizer::kColoringPartLength);
        // The lengths differ so that the cuts fall at different places in the same text. Cutting
        // 2000 characters every 97 gives 21 parts; cutting them every 1500 gives 2, fewer than the
        // 8 threads.
        for (const auto& [threads, partLength] :
             {std::pair{2, 97}, std::pair{3, 300}, std::pair{5, 41}, std::pair{8, 1500}}) {
            ExpectSame(one, ColorAll(text, threads, partLength),
                       what + " in parts of " + std::to_string(partLength) + " on " +
                           std::to_string(threads) + " threads");
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_F(ColoringInPartsTest, RandomMarkupOpenOverLineEnds) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // mt19937 gives the same sequence for a seed on every platform, so the seed in a failure
        // message is enough to rebuild the text. The first draw sets the length, 2000 to 9999, and
        // the later ones choose the pieces.
        std::mt19937 random(seed);
        ExpectLikeOneThread(RandomMarkup(random, 2000 + random() % 8000),
                            "seed " + std::to_string(seed));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ColoringInPartsTest, LookAheadsAndOpenStatesOverManyParts) {
    // Each row is 39 to 41 characters long, 12190 for all 300, so even parts of 1500 cannot hold
    // the rows in fewer than nine.
    const std::string rows = [] {
        std::string out;
        for (int row = 0; row < 300; ++row)
            out += "<TR CLASS=\"r\"><TD>@@v_" + std::to_string(row) + " text</TD></TR>\r";
        return out;
    }();
    // The whitespace case has a run of 5001 blanks and line ends, longer than three parts of 1500.
    // The case without line ends is a single line of 4004 characters, so no line start is found
    // after position 0.
    const std::pair<const char*, std::string> cases[] = {
        // A tag that never closes: its look-ahead reads to the end of the text.
        {"unclosed tag first", "<TD ALIGN=x\r" + rows},
        {"unclosed meta tag first", "<@VAR NAME='x\r" + rows},
        {"comment over every part", "<!-- open\r" + rows + "-->\r" + rows},
        {"meta comment over every part", "<@COMMENT>\r" + rows + "</@COMMENT>" + rows},
        {"quoted value over every part", "<@VAR a=\"" + rows + "\">" + rows},
        {"whitespace over part ends", rows + std::string(3000, ' ') + "\r" +
                                          std::string(2000, '\r') + "<B>x</B>" + rows},
        {"no line ends", std::string(4000, 'x') + "<TD>"},
        {"no last line end", rows + "<TD ALIGN=left"},
        {"all whitespace", std::string(5000, '\r') + std::string(5000, ' ')},
    };
    for (const auto& [what, text] : cases) {
        ExpectLikeOneThread(text, what);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ColoringInPartsTest, DebianHtmlDocumentation) {
    // These files must be installed on the machine: a missing one fails the test and does not skip
    // it.
    const char* const corpus[] = {
        "/usr/share/doc/libjs-underscore/index.html",
        "/usr/share/doc/nodejs/api/net.html",
    };
    for (const char* path : corpus) {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        // Text knows only CR as a line end, so without this an LF file would be one long line.
        // Replacing byte for byte keeps the length.
        for (char& c : text) {
            if (c == '\n')
                c = '\r';
        }
        ExpectLikeOneThread(text, path);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
