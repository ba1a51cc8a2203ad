// The @IF family's block evaluator, driven through the real expansion by a stand-in @IF handler,
// and the bound on nested expansion.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/tag_handlers.h"
#include "engine/tag_iterator.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// What the @IF family's handler does with the evaluator: the block becomes the chosen branch,
// which is already expanded and encoded.
bool IfHandler(bool early, CText* output, CTagIterator* tags, bool* html, int32_t*, bool* sql,
               TQueryThread* request) {
    // Copies everything from the opening tag to the end of the text, because the evaluator has to
    // look ahead for the branches and the closer.
    CText block(tags->GetTagStart());
    uint32_t blockLength = 0;
    if (!request->EvaluateConditional(&block, &blockLength,
                                      {.early = early, .encodeHtml = *html, .encodeSql = *sql})) {
        // Refusing the tag leaves the text as written, which is how "<@IF 1>never closed" comes
        // out unchanged.
        return false;
    }
    // Widens the replaced part from the opening tag to the whole block. Without this the branch
    // would replace just the opener, and the rest of the block would remain in the output. The two
    // flags are cleared afterwards so the branch is not encoded a second time.
    tags->SetTagLength(blockLength);
    output->AssignText(block);
    *html = false;
    *sql = false;
    return true;
}

// A global, because handlers are plain functions and cannot carry state of their own. It is reset
// in SetUp and again for each self-expanding text.
int gSelfCalls = 0;

// Value tags for the conditions and branches, and values that expand to themselves.
bool ValueTags(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*, TQueryThread*,
               CText*) {
    const std::string name = Str(tags->GetTagName());
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@QUOTE") {
        output->AssignString("O'Neil");
        return true;
    }
    // This value and the next two contain their own tag, so expanding the result calls the handler
    // again without end unless the request stops it.
    if (name == "@SELF") {
        ++gSelfCalls;
        output->AssignString("<@SELF ENCODING=METAHTML>");
        return true;
    }
    if (name == "@TWICE") {
        ++gSelfCalls;
        // Two copies per call mean that the number of calls doubles with each level: 2, 4, 8 and
        // so on.
        output->AssignString("<@TWICE ENCODING=METAHTML>-<@TWICE ENCODING=METAHTML>");
        return true;
    }
    if (name == "@SELFIF") {
        ++gSelfCalls;
        // Here the recursion passes through a conditional block, so the bound must also hold when
        // the nesting goes by way of the evaluator.
        output->AssignString("<@IF 1><@SELFIF ENCODING=METAHTML><@ELSE>no</@IF>");
        return true;
    }
    return false;
}

class ConditionalEvaluator : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // The earlier handler is kept so that TearDown can put it back; the handler settings are
        // shared beyond this fixture.
        previousFallback_ = SetUnmappedTagHandler(ValueTags);
        for (const char* name : {"@IF", "@IFEQUAL", "@IFEMPTY"}) {
            TagHandlerMap& map = GetTagHandlerMap();
            const CText key(name);
            const TagHandlerRecord* before = map.Lookup(key);
            // The record is copied before Insert replaces it. A name that had no entry is saved
            // with a null handler, and TearDown then inserts that record instead of removing the
            // name.
            saved_.emplace_back(key, before != nullptr ? *before : TagHandlerRecord{key, nullptr});
            map.Insert(name, IfHandler);
        }
        gSelfCalls = 0;
    }
    void TearDown() override {
        SetUnmappedTagHandler(previousFallback_);
        TagHandlerMap& map = GetTagHandlerMap();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            map.Insert(it->first, it->second);
        }
    }

    // Works on a copy of the text and returns the expanded result. Errors stay in request_ and add
    // up over calls, which lets a test check the count once after its whole table.
    std::string Expand(const std::string& text, bool html = false, bool sql = false) {
        CText value(text.c_str());
        request_.ExpandMetaTags(&value, {.encodeHtml = html, .encodeSql = sql, .displayText = 1});
        return Str(value);
    }

    TestServerContext server_;
    TestRequest request_{&server_};

private:
    CustomTagHandler previousFallback_ = nullptr;
    std::vector<std::pair<CText, TagHandlerRecord>> saved_;
};

// The two encodings default to off, so rows that don't depend on them need only the two texts.
struct Case {
    const char* text;
    const char* expected;
    bool html = false;
    bool sql = false;
};

TEST_F(ConditionalEvaluator, BlockFormChoosesABranch) {
    // One line break right after a branch's opening tag is dropped, and no more: "\n\nno" gives
    // "\nno", and the break before the @ELSE stays. @IFEQUAL ignores case, compares numbers by
    // value, so 2.0 equals 2, and takes * as a wildcard.
    const Case kCases[] = {
        {"<@IF 1>yes</@IF>", "yes"},
        {"a<@IF 0>yes</@IF>b", "ab"},
        {"a<@IF 0>yes<@ELSE>no</@IF>b", "anob"},
        {"<@if '2 > 1'>yes<@else>no<@endif>", "yes"},
        {"<@IF 1>\r\nyes\r\n<@ELSE>\r\nno</@IF>", "yes\r\n"},
        {"<@IF 0>\nyes<@ELSE>\n\nno</@IF>", "\nno"},
        {"<@IF 0>a</@IF><@IF 1>b</@IF><@IF 0>c<@ELSE>d</@IF>", "bd"},
        {"<@IF '<@ECHO VALUE=3> + 1 = 4'>sum<@ELSE>other</@IF>", "sum"},
        {"<@IFEQUAL abc ABC>same<@ELSE>different</@IFEQUAL>", "same"},
        {"<@IFEQUAL 2.0 2>same<@ELSE>different</@IF>", "same"},
        {"<@IFEQUAL ab* abcdef>same<@ELSE>different</@IF>", "same"},
        {"<@IFEQUAL <@ECHO VALUE=x> \"x\">same<@ELSE>different</@IF>", "same"},
        {"<@IFEQUAL x y>same<@ELSE>different</@IF>", "different"},
        {"<@IFEMPTY '<@ECHO VALUE=\"\">'>empty<@ELSE>full</@IF>", "empty"},
        {"<@IFEMPTY <@ECHO VALUE=x>>empty<@ELSE>full</@IF>", "full"},
        {"<@IFEMPTY ''>empty</@IF>", "empty"},
        // An unclosed block stays in the text as written.
        {"<@IF 1>never closed", "<@IF 1>never closed"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Expand(c.text, c.html, c.sql), c.expected) << c.text;
    }
    // An unclosed block is left as text without being reported as an error.
    EXPECT_EQ(request_.GetErrorCount(), 0);
}

TEST_F(ConditionalEvaluator, ElseIfChainsTakeTheFirstLinkThatHolds) {
    // The kinds of link can be mixed. In the @IFEMPTY row, x is not empty, x and y differ, and 3
    // equals 3.0, so the result is c. When no link holds and there is no @ELSE, the block becomes
    // empty.
    const Case kCases[] = {
        {"<@IF 0>a<@ELSEIF 1>b<@ELSEIF 1>c<@ELSE>d</@IF>", "b"},
        {"<@IF 0>a<@ELSEIF 0>b<@ELSEIF 1>c<@ELSE>d</@IF>", "c"},
        {"<@IF 0>a<@ELSEIF 0>b<@ELSE>d</@IF>", "d"},
        {"<@IF 0>a<@ELSEIF 0>b</@IF>", ""},
        {"<@IF 1>a<@ELSEIF 1>b<@ELSE>d</@IF>", "a"},
        {"<@IF 0>a<@ELSEIFEMPTY x>b<@ELSEIFEMPTY ''>c<@ELSE>d</@IF>", "c"},
        {"<@IFEMPTY x>a<@ELSEIFEQUAL x y>b<@ELSEIFEQUAL 3 3.0>c</@IF>", "c"},
        {"<@ifequal 1 2>a<@elseif 1>\r\nb</@ifequal>", "b"},
        {"<@IF 0>a<@ELSEIF 0>b<@ELSEIF 0>c<@ELSEIF 0>d<@ELSEIF 0>e<@ELSEIF 1>f</@IF>!", "f!"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(request_.GetErrorCount(), 0);
}

TEST_F(ConditionalEvaluator, InlineFormGivesTrueOrFalse) {
    // A value that is chosen but not given yields an empty text, as in "<@IF 0 TRUE=yes>". The
    // chosen value is itself expanded, so the @ECHO in FALSE gives n.
    const Case kCases[] = {
        {"[<@IF 1 TRUE=yes FALSE=no>]", "[yes]"},
        {"[<@IF 0 TRUE=yes FALSE=no>]", "[no]"},
        {"[<@IF 0 TRUE=yes>]", "[]"},
        {"[<@IF 1 FALSE=no>]", "[]"},
        {"[<@IF 0 TRUE=yes FALSE='<@ECHO VALUE=n>'>]", "[n]"},
        // The one-tag form inside a block opens no block of its own.
        {"<@IF 1><@IF 0 TRUE=a FALSE=b>c<@ELSE>d</@IF>", "bc"},
        {"<@IF 0><@IF 1 TRUE=a>c<@ELSE>d</@IF>", "d"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
    }
}

TEST_F(ConditionalEvaluator, NestedBlocksPairWithTheirOwnBranches) {
    // In the second row the outer condition is false, so the first inner block is skipped together
    // with its own @ELSE. The next @ELSE is the outer one and gives "c" followed by "d".
    const Case kCases[] = {
        {"<@IF 1><@IF 0>a<@ELSE>b</@IF>c<@ELSE>d</@IF>e", "bce"},
        {"<@IF 0><@IF 1>a<@ELSE>b</@IF><@ELSE>c<@IF 1>d</@IF></@IF>", "cd"},
        {"<@IF 0>a<@ELSEIF 1><@IFEQUAL 1 1>x<@ELSEIF 1>y</@IFEQUAL>z</@IF>", "xz"},
        {"<@IFEMPTY ''><@IFEMPTY x>a<@ELSEIFEMPTY ''>b</@IF><@ENDIF>", "b"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
    }

    // Twenty levels deep, each level's branch holding the next.
    std::string deep;
    // First come twenty openers, each followed by its number, then twenty closers with an unused
    // @ELSE. The result is the numbers 0 to 19 run together, and the error count of 0 shows that
    // this depth is still below the nesting bound.
    for (int i = 0; i < 20; ++i) {
        deep += "<@IF 1>" + std::to_string(i);
    }
    for (int i = 0; i < 20; ++i) {
        deep += "<@ELSE>x</@IF>";
    }
    EXPECT_EQ(Expand(deep), "012345678910111213141516171819");
    EXPECT_EQ(request_.GetErrorCount(), 0);
}

// The branch is expanded with the caller's encodings; the conditions and the one-tag form's
// values are compared and chosen before any encoding.
TEST_F(ConditionalEvaluator, BranchesTakeTheCallersEncodings) {
    // Literal text in a branch is not encoded, only values are: <b> stays while the echoed <i>
    // becomes &lt;i&gt;. In the same way the written quotes stay single, but the one inside O'Neil
    // is doubled for SQL.
    const Case kCases[] = {
        {"<@IF 1><b><@ECHO VALUE='<i>'></b></@IF>", "<b>&lt;i&gt;</b>", true, false},
        {"<@IF 0>x<@ELSEIF 1>'<@QUOTE>'</@IF>", "'O''Neil'", false, true},
        {"<@IF 1>'<@QUOTE>'</@IF>", "'O'Neil'", false, false},
        {"<@IFEQUAL '<@ECHO VALUE=\"a<b\">' 'a<b'>t<@ELSE>f</@IF>", "t", true, false},
        {"<@IFEMPTY '<@ECHO VALUE=\"\" ENCODING=URL>'>t<@ELSE>f</@IF>", "t", true, true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Expand(c.text, c.html, c.sql), c.expected) << c.text;
    }
}

TEST_F(ConditionalEvaluator, AnExpressionThatFailsCountsAsFalse) {
    // The unfinished expression selects the @ELSE branch like an ordinary false, but it also
    // leaves an error behind. The test asks for at least one, without fixing the number.
    EXPECT_EQ(Expand("<@IF '1 +'>yes<@ELSE>no</@IF>"), "no");
    EXPECT_GE(request_.GetErrorCount(), 1);
}

TEST_F(ConditionalEvaluator, LeavesTextItCannotReadUnchanged) {
    // Besides unclosed blocks, this covers texts that don't begin with an opening conditional tag.
    // "text <@IF 1>a</@IF>" holds a complete block but is refused because the block must come
    // first.
    const char* kTexts[] = {
        "<@IF 1>open", "<@IF 1>a<@ELSE>b", "<@ELSE>a</@IF>", "text <@IF 1>a</@IF>", "<@VAR x>", "",
    };
    for (const char* text : kTexts) {
        CText value(text);
        uint32_t length = 77;
        EXPECT_FALSE(request_.EvaluateConditional(&value, &length, {})) << text;
        EXPECT_EQ(Str(value), text);
    }
}

TEST_F(ConditionalEvaluator, HandsBackTheLengthOfTheWholeBlock) {
    // In the first row the parts are 7, 1, 7, 1 and 6 characters long, so the length is 22 and
    // "tail" is left out. The second block ends at its @ENDIF, ignoring the later </@IF>. For the
    // one-tag form the length covers that tag alone.
    const struct {
        const char* text;
        const char* block;
    } kCases[] = {
        {"<@IF 1>a<@ELSE>b</@IF>tail", "<@IF 1>a<@ELSE>b</@IF>"},
        {"<@IF 0>a<@ELSEIF 0>b<@ELSE>c<@ENDIF> tail</@IF>", "<@IF 0>a<@ELSEIF 0>b<@ELSE>c<@ENDIF>"},
        {"<@IF 1 TRUE=a FALSE=b>c</@IF>", "<@IF 1 TRUE=a FALSE=b>"},
    };
    for (const auto& c : kCases) {
        CText value(c.text);
        uint32_t length = 0;
        ASSERT_TRUE(request_.EvaluateConditional(&value, &length, {})) << c.text;
        EXPECT_EQ(length, std::string(c.block).size()) << c.text;
    }
}

// A value whose expansion contains itself ends with one nesting error and an empty text, however
// it grows, and the request expands normally afterwards.
TEST_F(ConditionalEvaluator, SelfExpandingValuesStopAtTheNestingBound) {
    const char* kTexts[] = {
        "a<@SELF ENCODING=METAHTML>b",
        "a<@TWICE ENCODING=METAHTML>b",
        "a<@SELFIF ENCODING=METAHTML>b",
        "<@IF 1>a<@SELF ENCODING=METAHTML></@IF>b",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        // Needed on every pass, because the checks at the end leave the nesting error in place and
        // the next text expects exactly one.
        request_.ClearErrors();
        gSelfCalls = 0;
        // The literal a and b are lost as well: reaching the bound empties the whole text, not
        // just the value that caused it.
        EXPECT_EQ(Expand(text), "");
        ASSERT_EQ(request_.GetErrorCount(), 1);
        EXPECT_EQ(request_.GetErrors().ElementAt(0)->number1, -20);
        // Growth by doubling would make this astronomically large without the unwinding.
        EXPECT_LT(gSelfCalls, 1000);

        // The nesting depth must be back to normal after the failure, or this simple block would
        // fail too. The error count staying at 1 confirms that it added none.
        EXPECT_EQ(Expand("<@IF 1>still<@ELSE>no</@IF> works"), "still works");
        EXPECT_EQ(request_.GetErrorCount(), 1);
    }
}

}  // namespace
