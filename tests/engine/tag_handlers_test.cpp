/*
 * Puts small recording handlers into the program's handler map, expands short texts through a
 * request and checks which handler got which tag and what became of its output. The handlers leave
 * their observations in the global gSeen, which the fixtures clear before a test and some tests
 * clear again between two expansions. One fixture swaps records in the shared map and restores
 * them afterwards; the other loads the server's vocabulary and checks the records the map then
 * holds. The lookup rules are checked on maps local to a test.
 */
#include "engine/tag_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/query_thread.h"
#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// What the test handlers saw, reset by each test.
struct Seen {
    std::vector<std::string> calls;  // "handler:tag name"
    bool outputWasEmpty = true;
    std::vector<bool> htmlOnEntry;
    std::vector<bool> sqlOnEntry;
    // Kept for comparing addresses and not read through; the values go into displayOnEntry, since
    // a later handler may change the flag.
    std::vector<int32_t*> displayPointers;
    std::vector<int32_t> displayOnEntry;
    std::vector<std::string> fallbackEncodings;  // the default encoding each fallback call got
};
Seen gSeen;

// Records the state on entry, so a handler must call it before it writes output or changes a flag.
// The vectors filled here grow by one per call, so the same index in each of them means the same
// call.
void Note(const char* handler, CText* output, CTagIterator* tags, bool* html, int32_t* display,
          bool* sql) {
    gSeen.calls.push_back(std::string(handler) + ":" + Str(tags->GetTagName()));
    gSeen.outputWasEmpty = gSeen.outputWasEmpty && output->IsEmpty();
    gSeen.htmlOnEntry.push_back(*html);
    gSeen.sqlOnEntry.push_back(*sql);
    gSeen.displayPointers.push_back(display);
    gSeen.displayOnEntry.push_back(*display);
}

// Writes its VALUE attribute.
bool EchoHandler(bool early, CText* output, CTagIterator* tags, bool* html, int32_t* display,
                 bool* sql, TQueryThread*) {
    Note("echo", output, tags, html, display, sql);
    if (early) {
        return false;
    }
    // Asks for VALUE with place 1, so both VALUE=1 and a bare 2 are read, without their quotes.
    tags->GetAttribute("VALUE", 1, output, true);
    return true;
}

// Markup that must reach the text unchanged.
bool RawHandler(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display, bool* sql,
                TQueryThread*) {
    Note("raw", output, tags, html, display, sql);
    output->AssignString("<b>\"");
    *html = false;
    return true;
}

// A single quote that must not be doubled.
bool QuoteHandler(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display, bool* sql,
                  TQueryThread*) {
    Note("quote", output, tags, html, display, sql);
    output->AssignChar('\'');
    *sql = false;
    return true;
}

// Takes its block and writes it in capitals.
bool BlockHandler(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display, bool* sql,
                  TQueryThread*) {
    Note("block", output, tags, html, display, sql);
    // With no matching closer nothing was written to the output, and returning false leaves the
    // tag standing.
    if (!tags->GetBlockContent(output)) {
        return false;
    }
    output->MakeUpper();
    return true;
}

// Ends the response: the text after the tag goes.
bool StopHandler(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display, bool* sql,
                 TQueryThread*) {
    Note("stop", output, tags, html, display, sql);
    // The output stays empty, so the tag itself is replaced by nothing and what stood before it is
    // all that remains.
    tags->TruncateAfterTag();
    return true;
}

// Turns the display flag off for the tags after it.
bool HideHandler(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display, bool* sql,
                 TQueryThread*) {
    Note("hide", output, tags, html, display, sql);
    *display = 0;
    return true;
}

// Writes its tag name in angle brackets and asks for no encoding unless the tag names one.
bool RecordingFallback(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display,
                       bool* sql, TQueryThread*, CText* defaultEncoding) {
    Note("custom", output, tags, html, display, sql);
    gSeen.fallbackEncodings.push_back(Str(*defaultEncoding));
    // The angle brackets reveal whether the output was encoded: they stay under NONE and turn into
    // entities when the tag's own ENCODING=MULTILINE wins.
    output->AssignString("<");
    output->AppendText(tags->GetTagName());
    output->AppendString(">");
    defaultEncoding->AssignString("NONE");
    return true;
}

bool DecliningFallback(bool, CText* output, CTagIterator* tags, bool* html, int32_t* display,
                       bool* sql, TQueryThread*, CText*) {
    Note("custom", output, tags, html, display, sql);
    return false;
}

// Expands the whole text through a real request, with `fallback` serving the names the map has
// no handler for.
std::string Expand(TQueryThread& request, const char* text, bool htmlDefault, bool sqlDefault,
                   CustomTagHandler fallback, int32_t display, bool early = false) {
    // The fallback is program-wide, so the earlier one is held and put back after the expansion;
    // otherwise this one would serve later tests too.
    const CustomTagHandler previous = SetUnmappedTagHandler(fallback);
    CText expanded(text);
    request.ExpandMetaTags(&expanded, {.early = early,
                                       .encodeHtml = htmlDefault,
                                       .encodeSql = sqlDefault,
                                       .displayText = display});
    SetUnmappedTagHandler(previous);
    return Str(expanded);
}

// The test handlers in the program's map while a test runs. The map cannot forget a name: one
// that had no record keeps a record without a handler, which dispatches as no record does.
class TagDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen{};
        Register("@ECHO", EchoHandler);
        Register("@RAW", RawHandler);
        Register("@SQ", QuoteHandler);
        Register("@BLOCK", BlockHandler);
        Register("@STOP", StopHandler);
        Register("@HIDE", HideHandler);
        Register("/@BLOCK", nullptr);
        // The short form reads as @VAR, whose real handler the map holds once any test loaded
        // the vocabulary; here it has none whatever ran before.
        Register("@VAR", nullptr);
    }
    void TearDown() override {
        TagHandlerMap& map = GetTagHandlerMap();
        // Goes backwards so that the oldest record of a name registered twice is inserted last.
        // With A replaced by B and then by C, B goes in first and A after it.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            map.Insert(it->first, it->second);
        }
    }

    void Register(const char* name, TagHandler handler) {
        TagHandlerMap& map = GetTagHandlerMap();
        const CText key(name);
        const TagHandlerRecord* before = map.Lookup(key);
        // Copied by value and before the insert, because the pointer leads to the map's own
        // record.
        saved_.emplace_back(key, before != nullptr ? *before : TagHandlerRecord{key, nullptr});
        map.Insert(name, handler);
    }

    std::string Run(const char* text, bool htmlDefault, bool sqlDefault,
                    CustomTagHandler fallback = nullptr, bool early = false) {
        return Expand(request_, text, htmlDefault, sqlDefault, fallback, 1, early);
    }

    TestServerContext server_;
    TestRequest request_{&server_};

private:
    std::vector<std::pair<CText, TagHandlerRecord>> saved_;
};

TEST_F(TagDispatch, ReplacesEachTagByItsHandlersOutputIgnoringCase) {
    // The short form is a tag too, but its name has no handler and there is no fallback, so @@x
    // comes through unchanged.
    EXPECT_EQ(Run("a<@echo VALUE=1>b<@Echo 2>c@@x", false, false), "a1b2c@@x");
    const std::vector<std::string> calls = {"echo:@echo", "echo:@Echo"};
    EXPECT_EQ(gSeen.calls, calls);
    EXPECT_TRUE(gSeen.outputWasEmpty);
}

// RAW clears its HTML flag, yet ECHO after it finds the flag set again: a handler's change covers
// its own output and nothing later.
TEST_F(TagDispatch, SetsTheEncodeFlagsToTheDefaultsBeforeEachCall) {
    EXPECT_EQ(Run("<@RAW>|<@ECHO VALUE='a<b \"c\"'>", true, false), "<b>\"|a&lt;b &quot;c&quot;");
    EXPECT_EQ(gSeen.htmlOnEntry, (std::vector<bool>{true, true}));
    EXPECT_EQ(gSeen.sqlOnEntry, (std::vector<bool>{false, false}));

    gSeen = Seen{};
    EXPECT_EQ(Run("<@ECHO VALUE=\"say 'hi'\"> <@SQ> <@ECHO VALUE=''>", false, true),
              "say ''hi'' ' ");
    EXPECT_EQ(gSeen.sqlOnEntry, (std::vector<bool>{true, true, true}));
}

// Unlike the encode flags, the display flag is one variable for the whole expansion, so HIDE's 0
// reaches RAW. RAW's text still appears, which shows that dispatch leaves it to the handler to
// honour the flag. The start value 7 shows that the number is passed on as it is.
TEST_F(TagDispatch, SharesTheDisplayFlagOfTheExpansion) {
    EXPECT_EQ(Expand(request_, "<@ECHO VALUE=1><@HIDE><@RAW>", false, false, nullptr, 7), "1<b>\"");
    EXPECT_EQ(gSeen.displayOnEntry, (std::vector<int32_t>{7, 7, 0}));
    ASSERT_EQ(gSeen.displayPointers.size(), 3u);
    EXPECT_EQ(gSeen.displayPointers[0], gSeen.displayPointers[1]);
    EXPECT_EQ(gSeen.displayPointers[1], gSeen.displayPointers[2]);
}

TEST_F(TagDispatch, DoesNotScanInsertedTextAgain) {
    EXPECT_EQ(Run("<@ECHO VALUE='<@ECHO VALUE=z>'>!", false, false), "<@ECHO VALUE=z>!");
    EXPECT_EQ(gSeen.calls.size(), 1u);
}

// In the second text NOPE has no handler and stays, but the walk goes on inside it: the ECHO in A
// becomes x, while @@y in B has no handler and stays.
TEST_F(TagDispatch, ADeclinedTagStaysAndTheTagsInItsAttributesComeNext) {
    EXPECT_EQ(Run("<@ECHO VALUE=<@ECHO VALUE=x>>", false, false, nullptr, true),
              "<@ECHO VALUE=<@ECHO VALUE=x>>");
    gSeen = Seen{};
    EXPECT_EQ(Run("<@NOPE A=<@ECHO VALUE=x> B=@@y>", false, false), "<@NOPE A=x B=@@y>");
    const std::vector<std::string> calls = {"echo:@ECHO"};
    EXPECT_EQ(gSeen.calls, calls);
}

// The inner pair is nested, so the first closer does not end the block. The line break after the
// opener is left out of the content and the one after the outer closer is dropped, which joins x,
// the content and y.
TEST_F(TagDispatch, ABlockHandlerReplacesTheWholeBlock) {
    EXPECT_EQ(Run("x<@BLOCK>\r\nab<@BLOCK>c</@BLOCK>d</@BLOCK>\r\ny", false, false),
              "xAB<@BLOCK>C</@BLOCK>Dy");
}

TEST_F(TagDispatch, AHandlerMayCutTheTextAfterItsTag) {
    EXPECT_EQ(Run("a<@ECHO VALUE=1><@STOP>b<@ECHO VALUE=2>", false, false), "a1");
}

TEST_F(TagDispatch, NamesWithoutAHandlerGoToTheFallback) {
    // The fallback's default encoding stands in for the HTML default; the tag's own wins.
    EXPECT_EQ(Run("<@MINE x> </@BLOCK> <@ECH ENCODING=MULTILINE>", true, false, RecordingFallback),
              "<@MINE> </@BLOCK> &lt;@ECH&gt;");
    EXPECT_EQ(gSeen.fallbackEncodings, (std::vector<std::string>{"", "", ""}))
        << "every call starts without a default encoding";
    EXPECT_EQ(Run("<@MINE x> </@BLOCK>", false, false), "<@MINE x> </@BLOCK>");
}

// The map is addressed by key, but the record carries a name of its own. A record under @KEY named
// @OTHER is found by Lookup and refused by FindTagHandler; a name that differs in case alone is
// accepted.
TEST_F(TagDispatch, TheRecordsNameMustEqualTheTagName) {
    TagHandlerMap map;
    map.Insert(CText("@KEY"), TagHandlerRecord{CText("@OTHER"), EchoHandler});
    EXPECT_NE(map.Lookup(CText("@KEY")), nullptr);
    EXPECT_EQ(FindTagHandler(map, CText("@KEY")), nullptr);
    map.Insert(CText("@KEY"), TagHandlerRecord{CText("@key"), EchoHandler});
    EXPECT_EQ(FindTagHandler(map, CText("@Key")), &EchoHandler);
}

TEST(TagHandlerMap, WalksTheUpperCasedBytes) {
    TagHandlerMap map;
    map.Insert("@CALC", EchoHandler);
    map.Insert("@\xC9T\xC9", RawHandler);
    struct Lookup {
        const char* key;
        TagHandler handler;  // null: no record
    };
    const Lookup kLookups[] = {
        {"@CALC", EchoHandler},     {"@calc", EchoHandler},  {"@Calc", EchoHandler},
        {"@CAL", nullptr},          {"@CALCX", nullptr},     {"", nullptr},
        {"@\xC9T\xC9", RawHandler}, {"@\xE9T\xE9", nullptr},  // only ASCII letters fold
        {"@\xC9t\xC9", RawHandler},
    };
    for (const Lookup& l : kLookups) {
        SCOPED_TRACE(l.key);
        const TagHandlerRecord* record = map.Lookup(CText(l.key));
        if (l.handler == nullptr) {
            EXPECT_EQ(record, nullptr);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->handler, l.handler);
        }
    }

    // A second insert keeps the second handler and name.
    map.Insert("@calc", RawHandler);
    // The new spelling reached the same record, since letter case is folded in the key; the
    // record's name keeps the spelling of the last insert.
    const TagHandlerRecord* record = map.Lookup("@CALC", 5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handler, &RawHandler);
    EXPECT_EQ(Str(record->name), "@calc");

    // The empty key addresses the root.
    map.Insert("", StopHandler);
    ASSERT_NE(map.Lookup("", 0), nullptr);
    EXPECT_EQ(map.Lookup("", 0)->handler, &StopHandler);
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen{};
        ServerVocabulary();
    }
    void TearDown() override { FreeServerVocabulary(); }

    TestServerContext server_;
    TestRequest request_{&server_};
};

TEST_F(Registration, EveryTagNameHasARecordWithItsTableEntry) {
    const TagHandlerMap& map = GetTagHandlerMap();
    for (int32_t id = 0; id < kTagNameCount; ++id) {
        SCOPED_TRACE(id);
        // The id indexes the name list and the handler table alike, so the two must keep the same
        // order; a name moved in one alone fails here.
        const TagHandlerRecord* record = map.Lookup(*gTagNames[id]);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name, *gTagNames[id]);
        EXPECT_EQ(record->handler, TagHandlerTable[id]);
    }
    for (const char* name : {"@PUSH", "@pop"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(map.Lookup(CText(name)), nullptr);
    }
    // Here the record exists and its handler is null, unlike the names below, which have no
    // record; both kinds go to the fallback.
    for (const char* name : {"@XSLT", "@CRYPT", "/@IF", "@ELSE", "/@JAVA", "CDATA"}) {
        SCOPED_TRACE(name);
        const TagHandlerRecord* record = map.Lookup(CText(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->handler, nullptr);
    }
    for (const char* name : {"@PRODUCT", "@CAL", "@VARX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(map.Lookup(CText(name)), nullptr);
    }
    EXPECT_EQ(TagHandlerTable[kTag_COOKIENAMES], &DecliningTagHandler);
    EXPECT_EQ(TagHandlerTable[kTag_EXPIRE], &DecliningTagHandler);
    EXPECT_EQ(TagHandlerTable[kTag_JAVA], &DecliningTagHandler);
}

// A tag whose handler declines does not go on to the fallback, so COOKIENAMES, EXPIRE and JAVA are
// not among the calls. The four that are have a null handler or no record. The text stays
// unencoded under the HTML default because nothing was replaced.
TEST_F(Registration, DecliningTagsStayAndHandlerlessNamesReachTheFallback) {
    const char* text = "<@COOKIENAMES> <@expire x> <@JAVA>x</@JAVA> <@ELSE> <@XSLT a> <@CAL>";
    EXPECT_EQ(Expand(request_, text, true, false, DecliningFallback, 1), text);
    const std::vector<std::string> calls = {"custom:/@JAVA", "custom:@ELSE", "custom:@XSLT",
                                            "custom:@CAL"};
    EXPECT_EQ(gSeen.calls, calls);
}

}  // namespace
