// Random edits on real HTML nobody here wrote and on markup with meta tags: after every edit the
// classes kept by incremental re-colouring equal a colouring of the whole text afresh, the
// formats the sink received show the same colour classes, and there is one line record per line;
// undoing everything gives the first text back and redoing everything the last.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/tag_handlers.h"
#include "engine/vocabulary.h"
#include "studio/texteditor/core/syntax_colorizer.h"
#include "tests/studio/texteditor/core/editor_buffer.h"
#include "tests/support/corvane_home.h"
#include "tests/support/source_folder.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::EditorBuffer;
using corvane::test::ReadFile;
using corvane::test::RepositoryFolder;
using corvane::test::Visible;

// Debian's HTML documentation, scripts included (nodejs, libjs-underscore, python3-dev).
const char* const kColoringCorpus[] = {
    "/usr/share/doc/libjs-underscore/index.html",
    "/usr/share/doc/nodejs/api/net.html",
    "/usr/share/doc/python3/python-policy.html",
};

// Packs the hard cases close together: quotes inside quotes, tags and comments running over lines,
// meta tags inside attribute values, and an unterminated value. A small edit can therefore change
// the colouring far beyond the place where it was made.
const char kMarkup[] =
    "<HTML><HEAD><META NAME=\"x\" CONTENT='a \"b\"'>\n"
    "<!-- a comment\n  over <TABLE> lines -->\n"
    "<@COMMENT>hidden <@VAR x>\n</@comment>\n"
    "<@IF EXPR=\"<@VAR a> = '1'\">\n"
    "<TABLE BORDER=1\n  CELLPADDING=\"2\" NOWRAP\n  WIDTH='<@VAR w ENCODING=\"x\">'>\n"
    "<TR><TD ALIGN=left>@@user_name,x <@! note > and @@\n"
    "<@ROWS NAME=q><@COL 1> <@NOSUCH a=b></@ROWS>\n"
    "<A HREF=\"page.htm?a=<@VAR \"q\" ENCODING='<@VAR e>'>\">link</A>\n"
    "</@IF><@VAR a=\"unterminated\n"
    "<P>text</P>\n"
    "</TABLE></BODY></HTML>\n";

// The buffer starts lines at returns only, so "a\r\nb\nc" becomes "a\rb\rc". A return that no line
// feed follows stays as it is.
std::string WithCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
            continue;
        out += text[k] == '\n' ? '\r' : text[k];
    }
    return out;
}

class IncrementalColoringTest : public ::testing::Test {
protected:
    // Each test creates the vocabulary before colouring anything, and TearDown frees it again.
    void SetUp() override {
        ServerVocabulary();
        ASSERT_TRUE(fresh_.LoadKeywords(Ini()));
    }
    void TearDown() override { FreeServerVocabulary(); }

    static std::string Ini() { return RepositoryFolder() + "/studio/texteditor/core/html.ini"; }

    // Where the incremental colouring differs from a fresh one, with the text around it.
    void ExpectLikeFresh(const EditorBuffer& buffer, const std::string& step) {
        const std::string& text = buffer.text;
        std::vector<uint8_t> expected(text.size());
        fresh_.ClassifyText(text.data(), static_cast<int32_t>(text.size()), expected.data());
        // Compares whole class bytes first. The mirror can be checked only against ColorClassOf of
        // them, because the sink receives colour classes and not the full byte.
        const std::vector<uint8_t> actual = buffer.colorizer.GetClasses();
        // Must hold before the loop, which indexes both vectors by the text's length.
        ASSERT_EQ(actual.size(), expected.size()) << step;
        for (size_t k = 0; k < text.size(); ++k) {
            if (actual[k] != expected[k]) {
                // Shows up to 40 characters on either side of the difference; the test keeps clear
                // of going below zero near the start.
                const size_t from = k < 40 ? 0 : k - 40;
                FAIL() << step << ": class " << int(actual[k]) << " instead of " << int(expected[k])
                       << " at " << k << " in [" << Visible(text.substr(from, k - from)) << "|"
                       << Visible(text.substr(k, 40)) << "]";
            }
            if (buffer.mirror[k] != ColorClassOf(expected[k]))
                FAIL() << step << ": the format at " << k << " shows colour " << buffer.mirror[k]
                       << " instead of " << ColorClassOf(expected[k]);
        }
        // Equal classes do not prove that the line records are right: a record too many or too few
        // after a return is inserted or removed would show here.
        ASSERT_EQ(buffer.colorizer.GetLineStateCount(), buffer.LineCount()) << step;
    }

    // Uses the generator's raw numbers with a remainder, not a library distribution, so a seed
    // gives the same edits wherever the test runs and a failing step can be repeated.
    void EditAtRandom(EditorBuffer& buffer, std::mt19937& random, int32_t edits) {
        static const char* const kPieces[] = {
            "\"",
            "'",
            "<@",
            "@@",
            "\r",
            "<!--",
            "-->",
            "<@COMMENT>",
            "</@COMMENT>",
            "<@!",
            ">",
            "<",
            "=",
            " ",
            "x",
            "<@VAR a=\"x\">",
            "\r\n",
            "<TABLE\rBORDER=1>",
            "</@",
            "<TD ",
            "@@name ",
            "'\"",
            "<@IF EXPR='a'>",
        };
        for (int32_t e = 0; e < edits; ++e) {
            const int32_t length = buffer.GetTextLength();
            // length + 1 possible places, so the caret can also stand behind the last character.
            // An empty text takes 0 without drawing a number.
            const int32_t at = length == 0 ? 0 : static_cast<int32_t>(random() % (length + 1));
            const int32_t span = static_cast<int32_t>(random() % 60);
            // Cut off at the end of the text: at 90 of 100 a span of 59 gives 100. A span of 0
            // leaves the selection empty, so deleting and cutting nothing are tried too.
            const int32_t to = std::min(length, at + span);
            const std::string piece = kPieces[random() % std::size(kPieces)];
            std::string step = "edit " + std::to_string(e) + " at " + std::to_string(at);
            switch (random() % 7) {
                case 0:
                    buffer.SetSel(at, at);
                    // Types just the first character of the piece, so "<!--" contributes a single
                    // bracket here.
                    buffer.history.TypeCharacter(piece[0], true);
                    step += " types " + Visible(piece.substr(0, 1));
                    break;
                case 1:
                case 2:
                    // About one insertion in three replaces a selection; the others insert at the
                    // caret.
                    buffer.SetSel(at, random() % 3 == 0 ? to : at);
                    buffer.history.InsertText(piece, true);
                    step += " inserts " + Visible(piece);
                    break;
                case 3:
                    buffer.SetSel(at, at);
                    buffer.history.DeleteForward(true);
                    step += " deletes forward";
                    break;
                case 4:
                    buffer.SetSel(at, at);
                    buffer.history.DeleteBackward(true);
                    step += " deletes backward";
                    break;
                case 5:
                    buffer.SetSel(at, to);
                    buffer.history.DeleteSelection(true);
                    step += " deletes " + std::to_string(to - at);
                    break;
                default: {
                    std::string cut;
                    buffer.SetSel(at, to);
                    buffer.history.CutSelection(true, &cut);
                    step += " cuts " + std::to_string(to - at);
                    break;
                }
            }
            ExpectLikeFresh(buffer, step);
            // A fatal assertion in ExpectLikeFresh returns from that function alone, so the loop
            // has to look for the failure itself and stop at the first bad edit.
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }

    void RunOn(const std::string& original, uint32_t seed, int32_t edits) {
        EditorBuffer buffer(&GetTagHandlerMap());
        // Keywords have to be in place before Load, which colours the whole text at once.
        ASSERT_TRUE(buffer.colorizer.LoadKeywords(Ini()));
        buffer.Load(original);
        ExpectLikeFresh(buffer, "load");
        std::mt19937 random(seed);
        EditAtRandom(buffer, random, edits);
        if (HasFailure())
            return;
        // Kept as the state that redoing everything must reach again.
        const std::string last = buffer.text;

        // ASSERT ends the test if Undo fails while CanUndo still says true; the loop would
        // otherwise never finish.
        while (buffer.history.CanUndo())
            ASSERT_TRUE(buffer.history.Undo());
        // Compared inside EXPECT_TRUE, so a failure does not print two whole documents.
        EXPECT_TRUE(buffer.text == original) << "undoing everything";
        ExpectLikeFresh(buffer, "after undoing everything");
        // Redoing starts from the fully undone text, so this replays the entire history from its
        // first step.
        while (buffer.history.CanRedo())
            ASSERT_TRUE(buffer.history.Redo());
        EXPECT_TRUE(buffer.text == last) << "redoing everything";
        ExpectLikeFresh(buffer, "after redoing everything");
    }

    // Has neither source nor sink: only ClassifyText is used on it, which works on the text passed
    // in.
    CSyntaxColorizer fresh_{&GetTagHandlerMap()};
};

TEST_F(IncrementalColoringTest, MarkupWithMetaTagsMultiLineTagsAndComments) {
    const std::string markup = WithCarriageReturns(kMarkup);
    // Twelve seeds of 120 edits make 1440 edits, each followed by a full comparison.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        RunOn(markup, seed, 120);
        if (HasFailure())
            return;
    }
}

TEST_F(IncrementalColoringTest, DebianHtmlDocumentation) {
    for (const char* path : kColoringCorpus) {
        SCOPED_TRACE(path);
        const std::string text = ReadFile(path);
        // An empty result is taken as a missing page, and the skip leaves the pages after it
        // untested.
        if (text.empty())
            GTEST_SKIP() << path << " is missing (installed by scripts/install-deps.sh)";
        RunOn(WithCarriageReturns(text), 7, 150);
        if (HasFailure())
            return;
    }
}

}  // namespace
