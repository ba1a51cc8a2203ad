// The expansion a loop runs once per pass: bodies expanded into one string through a scan cache,
// plain @COL cells read straight from the array, the HTML encoding written in one pass, and the
// scanner's own name buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/tag_handlers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "support/page_harness.h"
#include "support/text_string.h"

namespace {

using corvane::test::PageHarness;
using corvane::test::Str;

// The length goes along with the bytes, so a NUL inside the text does not cut it short.
CText TextOf(const std::string& bytes) {
    CText text;
    text.AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

// The HTML encoding as four replacements in turn, each over the previous one's result.
std::string StepwiseHtml(std::string text) {
    // The ampersand has to come first: if < were replaced before it, the & of the new &lt; would
    // be encoded again and give &amp;lt;.
    const std::pair<char, const char*> steps[] = {
        {'&', "&amp;"}, {'>', "&gt;"}, {'<', "&lt;"}, {'"', "&quot;"}};
    for (const auto& [c, entity] : steps) {
        std::string out;
        for (const char byte : text) {
            if (byte == c) {
                out += entity;
            } else {
                out += byte;
            }
        }
        text = out;
    }
    return text;
}

TEST(HtmlEncoding, OnePassGivesTheFourReplacementsInTurn) {
    // An entity already in the text is encoded again, so &amp; becomes &amp;amp;. The NUL case
    // needs its length of 5 because std::string would otherwise stop after "a<". The 300 < signs
    // grow to 1200 bytes, so the result is far longer than the input.
    const std::vector<std::string> texts = {
        "plain",
        "a longer text without any of them, well past one word",
        "sixteen bytes ok\"",  // the only one after the whole words
        "<b>&\"",
        "&amp; stays &amp;amp;",
        std::string("a<\0>b", 5),  // a NUL inside does not end the text
        "\"\"\"&&&<<<>>>",
        std::string(300, '<') + "tail",
    };
    for (const std::string& text : texts) {
        CText target = TextOf(text);
        TEncodeDecode(&target).Encode(kEncodeHtml);
        EXPECT_EQ(Str(target), StepwiseHtml(text)) << text;

        std::string appended = "kept|";
        AppendHtmlEncoded(&appended, text.data(), text.size());
        EXPECT_EQ(appended, "kept|" + StepwiseHtml(text)) << text;
    }
}

TEST(HtmlEncoding, TextTooSmallForAllTakesTheReplacementsThatFit) {
    // 14 characters fit: the ampersands' entities do (11), the quote's then does not (16).
    CTextLocal<15> text("&&\"");
    TEncodeDecode(&text).Encode(kEncodeHtml);
    // The step that does not fit leaves its character as it is, and the earlier steps are not
    // undone.
    EXPECT_EQ(Str(text), "&amp;&amp;\"");
}

// A request inside one pass of a loop over a three-row array.
class LoopPass {
public:
    // Fills the rows a and <1>, b and 2, c and &3, then pushes the frame that owns the array.
    // SetElement counts data rows and columns from 1, hence the + 1. The request works with frame_
    // itself, so SetRow takes effect without a new push.
    LoopPass() {
        auto array = std::make_unique<Array>("t", "", nullptr, 3, 2);
        const char* cells[3][2] = {{"a", "<1>"}, {"b", "2"}, {"c", "&3"}};
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 2; ++c) {
                array->SetElement(r + 1, c + 1, cells[r][c],
                                  static_cast<uint32_t>(std::strlen(cells[r][c])));
            }
        }
        frame_.array = std::move(array);
        h_.Request().PushLoop(&frame_);
    }
    // The frame must leave the request's loop stack before the members are destroyed, since frame_
    // goes away before h_.
    ~LoopPass() { h_.Request().PopLoop(); }

    void SetRow(int32_t row) { frame_.iteration = row; }
    TQueryThread& Request() { return h_.Request(); }
    PageHarness& Harness() { return h_; }

    // Expands the body in place and without a cache, which makes its result the yardstick for
    // Cached.
    std::string Fresh(const std::string& body,
                      const TExpandOptions& options = {.encodeHtml = true}) {
        CText text = TextOf(body);
        Request().ExpandMetaTags(&text, options);
        return Str(text);
    }
    // Expands the body by appending to an empty string through the cache. The CText is made anew
    // on each call because expansion may rewrite it, while the caller's cache lives on between
    // calls.
    std::string Cached(const std::string& body, CTagScanCache* cache,
                       const TExpandOptions& options = {.encodeHtml = true}) {
        CText text = TextOf(body);
        std::string out;
        Request().ExpandMetaTagsAppend(&text, options, &out, cache);
        return out;
    }

private:
    PageHarness h_;
    TLoopRecord frame_;
};

TEST(TagScanCache, PassesThroughTheCacheGiveFreshExpansions) {
    const std::vector<std::string> bodies = {
        "<@COL 1>,<@COL 2>\n",
        "@@x|<@VAR NAME='<@COL 1>'>|",         // short form; a tag inside an attribute
        "<@NOSUCHTAG A=<@CURROW>>/<@CURROW>",  // a tag left alone: its attribute is next
        "<@CURROW><@FOR STOP=2>\r\n<@CURROW></@FOR>\r\nend",  // a block tag changes the text
        "<@IF <@CURROW> = 2>two<@ELSE>other</@IF>|",  // the handler moves the scanner itself
        "x <@COL 1",                                  // not closed
    };
    for (const std::string& body : bodies) {
        LoopPass pass;
        pass.Harness().SetVariable("local", "x", "X");
        CTagScanCache cache;
        cache.Bind(TextOf(body));
        // One Bind serves three passes, so later rows run on whatever the cache kept from earlier
        // ones, yet the values must follow the row: the first body gives "a,&lt;1&gt;" in row 1
        // and "b,2" in row 2.
        for (int32_t row = 1; row <= 3; ++row) {
            pass.SetRow(row);
            EXPECT_EQ(pass.Cached(body, &cache), pass.Fresh(body)) << body << " row " << row;
        }
    }
}

TEST(TagScanCache, TextOtherThanTheBoundOneIsScannedAfresh) {
    LoopPass pass;
    pass.SetRow(2);
    CTagScanCache cache;
    cache.Bind(TextOf("<@CURROW>|<@COL 1>"));
    // The bound text and the next one are both 18 bytes long, so length alone cannot decide
    // whether the cached scan fits.
    EXPECT_EQ(pass.Cached("<@CURROW>|<@COL 1>", &cache), "2|b");
    // The same length with other tags in the same places, then a shorter text.
    EXPECT_EQ(pass.Cached("<@COL 1>|<@CURROW>", &cache), "b|2");
    EXPECT_EQ(pass.Cached("<@COL 2>|<@CURROW>", &cache), "2|2");
    EXPECT_EQ(pass.Cached("<@COL 2>", &cache), "2");
    // Going back to the bound text must still work, so the foreign texts must not spoil the cache.
    EXPECT_EQ(pass.Cached("<@CURROW>|<@COL 1>", &cache), "2|b");
}

// A loop body's plain @COL is read straight from the array: whatever the tag, row and options,
// that must give what the handler gives.
TEST(LoopCellReadout, CellsReadDirectlyMatchTheHandler) {
    // The array has two columns, so 0, 3, -1 and the long run of nines all miss it, and the last
    // is too big even for a 64-bit integer.
    const std::vector<std::string> bodies = {
        "<@COL 1>,<@COL 2>\n",
        "<@COL NUM=2>|<@col '1'>|<@COL \"2\">|<@COL 1 OTHER=x>",
        "[<@COL 0>][<@COL 3>][<@COL -1>][<@COL 99999999999999999999>][<@COL  2 >][<@COL x>]",
        "<@COL 2 ENCODING=URL>|<@COL 2 ENCODING=''>|<@COL 1 FORMAT='num:comma-integer'>",
        "<@COL NUM=<@CURROW>>|<@COL>",     // a tag in the number; no number at all
        "<@FOR STOP=2>(<@COL 2>)</@FOR>",  // a counting loop inside the array loop
    };
    const std::pair<const char*, TExpandOptions> options[] = {
        {"html", {.encodeHtml = true}},
        {"plain", {}},
        {"sql", {.encodeHtml = true, .encodeSql = true}},
        {"early", {.early = true, .encodeHtml = true}},
    };
    for (const std::string& body : bodies) {
        for (const auto& [label, option] : options) {
            LoopPass pass;
            CTagScanCache cache;
            cache.Bind(TextOf(body));
            // Rows -1, 0 and 4 lie outside the three data rows, so the direct read has to match
            // the handler's treatment of missing cells too.
            for (int32_t row = -1; row <= 4; ++row) {
                pass.SetRow(row);
                EXPECT_EQ(pass.Cached(body, &cache, option), pass.Fresh(body, option))
                    << body << " " << label << " row " << row;
            }
        }
    }
}

TEST(LoopCellReadout, CellBytesGoOutWhole) {
    LoopPass pass;
    auto array = std::make_unique<Array>("u", "", nullptr, 1, 1);
    const char cell[] = "a\0<b>";
    // sizeof counts the closing NUL, so minus 1 leaves the five bytes a, NUL, <, b and >, where
    // strlen would stop after one.
    array->SetElement(1, 1, cell, sizeof cell - 1);
    TLoopRecord inner;
    inner.array = std::move(array);
    inner.iteration = 1;
    // This frame lies above the one pushed by LoopPass, so @COL reads the one-cell array.
    pass.Request().PushLoop(&inner);
    CTagScanCache cache;
    cache.Bind(TextOf("[<@COL 1>]"));
    const char encoded[] = "[a\0&lt;b&gt;]";
    const char plain[] = "[a\0<b>]";
    EXPECT_EQ(pass.Cached("[<@COL 1>]", &cache), std::string(encoded, sizeof encoded - 1));
    EXPECT_EQ(pass.Fresh("[<@COL 1>]"), std::string(encoded, sizeof encoded - 1));
    EXPECT_EQ(pass.Cached("[<@COL 1>]", &cache, {}), std::string(plain, sizeof plain - 1));
    // The inner frame must be popped before it is destroyed and before LoopPass pops its own.
    pass.Request().PopLoop();
}

bool ProbeTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    output->AssignString("probe");
    return true;
}

// Reports an error and still writes text, so a test can see that the text is dropped when errors
// stop the expansion.
bool ErrorTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    request->ReportError(-10);
    output->AssignString("e");
    return true;
}

TEST(TagScanCache, HandlerRegisteredBetweenPassesIsUsed) {
    LoopPass pass;
    CTagScanCache cache;
    const std::string body = "[<@TESTPROBE>]";
    cache.Bind(TextOf(body));
    // The first pass leaves the unknown tag as it is. The cache must not hold on to that outcome,
    // since the second pass has to find the new handler.
    EXPECT_EQ(pass.Cached(body, &cache), body);
    GetTagHandlerMap().Insert("@TESTPROBE", ProbeTagHandler);
    EXPECT_EQ(pass.Cached(body, &cache), "[probe]");
}

TEST(LoopCellReadout, OtherHandlerForColIsCalled) {
    LoopPass pass;  // first: it registers the built-in handlers
    pass.SetRow(1);
    const TagHandlerRecord* registered = GetTagHandlerMap().Lookup("@COL", 4);
    ASSERT_NE(registered, nullptr);
    // Puts the built-in record back at the end of the test, also when an assertion returns early.
    // It holds a copy, because the Insert below may change the entry that the registered pointer
    // refers to.
    struct Restore {
        TagHandlerRecord record;
        ~Restore() { GetTagHandlerMap().Insert(CText("@COL"), record); }
    } restore{*registered};
    CTagScanCache cache;
    const std::string body = "<@COL 1>";
    cache.Bind(TextOf(body));
    EXPECT_EQ(pass.Cached(body, &cache), "a");
    GetTagHandlerMap().Insert("@COL", ProbeTagHandler);
    // The direct read stands in for the built-in handler only, so once another one is registered
    // for @COL the cell's "a" must no longer appear.
    EXPECT_EQ(pass.Cached(body, &cache), "probe");
}

TEST(LoopCellReadout, StopOnErrorEmptiesThePass) {
    LoopPass pass;
    pass.SetRow(1);
    CTagScanCache cache;
    const std::string body = "x<@COL 1>y";
    cache.Bind(TextOf(body));
    EXPECT_EQ(pass.Cached(body, &cache), "xay");
    pass.Request().SetStopOnError(true);
    pass.Request().ReportError(-10);
    // The error is reported before the pass starts, and the literal x and y vanish along with the
    // cell.
    EXPECT_EQ(pass.Cached(body, &cache), "");
    EXPECT_EQ(pass.Fresh(body), "");
}

TEST(ExpandMetaTagsAppend, AppendsWhatTheTextWouldHold) {
    LoopPass pass;
    pass.SetRow(3);
    std::string out = "before|";
    CText unchanged("no tags");
    pass.Request().ExpandMetaTagsAppend(&unchanged, {}, &out);
    CText expanded("<@COL 2>!");
    pass.Request().ExpandMetaTagsAppend(&expanded, {.encodeHtml = true}, &out);
    EXPECT_EQ(out, "before|no tags&amp;3!");

    // An expansion that stopOnError empties adds nothing and keeps what was there.
    GetTagHandlerMap().Insert("@TESTERROR", ErrorTagHandler);
    pass.Request().SetStopOnError(true);
    // The x and the row number come before the tag that fails, so they must be withheld or taken
    // back from the output string.
    CText failing("x<@CURROW><@TESTERROR>y");
    pass.Request().ExpandMetaTagsAppend(&failing, {}, &out);
    EXPECT_EQ(out, "before|no tags&amp;3!");
}

TEST(TagScannerNames, NamesLongerThanTheInlineRoomReadBack) {
    // The @ and 70 letters make a name of 71 characters. Reading long, short, long checks that a
    // short name shows nothing left over from the long one before it.
    const std::string longName = "@" + std::string(70, 'N');
    CText text = TextOf("<" + longName + " A=1><@X>x<" + longName + ">");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), longName);
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), "@X");
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), longName);
}

TEST(TagScannerNames, AttributeBytesMatchTheCopiedAttribute) {
    CText text("<@T NAME='quoted' N=\"x\" plain 'q'>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    // N is also the first letter of NAME, which comes earlier in the tag, so a match on the prefix
    // alone would return the wrong value.
    const struct {
        const char* name;
        int32_t index;
    } reads[] = {{"NAME", 0}, {"N", 0}, {"", 3}, {"", 4}, {"NAME", 1}, {"MISSING", 0}};
    for (const auto& read : reads) {
        for (const bool unquote : {true, false}) {
            CText copied;
            // GetAttribute is the yardstick: both calls must agree on whether the attribute is
            // found, and only then are the bytes compared.
            const bool found = tags.GetAttribute(read.name, read.index, &copied, unquote);
            const char* bytes = nullptr;
            uint32_t length = 0;
            ASSERT_EQ(
                tags.GetAttributeBytes(read.name, static_cast<uint32_t>(std::strlen(read.name)),
                                       read.index, &bytes, &length, unquote),
                found)
                << read.name;
            if (found) {
                EXPECT_EQ(std::string(bytes, length), Str(copied)) << read.name << read.index;
            }
        }
    }
}

}  // namespace
