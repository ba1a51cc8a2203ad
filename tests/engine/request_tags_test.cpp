// The request read-outs, @VAR and @GETPARAM, the paging forms, the argument tags and
// @TOKENIZE, @VARNAMES and the application-file tags through the real expansion.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application_registry.h"
#include "engine/connection_pool.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "foundation/log.h"
#include "model/search_action.h"
#include "support/page_harness.h"
#include "support/text_string.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::ErrorList;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::Rows;
using corvane::test::Str;

// Each case pairs a page with the text it must expand to, after an optional setup on the harness.
// The first cases fix the defaults of an untouched request: no current action, start row 1 and a
// row limit of 0. A start row text of "0" also reads as 1, since rows count from one.
TEST(RequestInfoTags, PagesGiveTheirOutputs) {
    const PageCase cases[] = {
        {.page = "[<@CURRENTACTION>]", .text = "[]"},
        {.page = "<@STARTROW>", .text = "1"},
        {.page = "<@STARTROW>",
         .setup = [](PageHarness& h) { h.Request().SetStartRowText(CText("0")); },
         .text = "1"},
        {.page = "<@STARTROW>",
         .setup = [](PageHarness& h) { h.Request().SetStartRowText(CText("21")); },
         .text = "21"},
        {.page = "<@ROWS ARRAY=t><@ABSROW>,</@ROWS>",
         .setup =
             [](PageHarness& h) {
                 // Two rows are enough to show that @ABSROW adds the request's start row to the
                 // loop's own row: with "21" stored, row 1 gives 21 + 1 - 1 = 21 and row 2 gives
                 // 22. The start row shifts the number shown and not the rows walked, so both rows
                 // still appear.
                 h.SetArray("local", "t", {{"a"}, {"b"}});
                 h.Request().SetStartRowText(CText("21"));
             },
         .text = "21,22,"},
        {.page = "[<@MAXROWS>]", .text = "[0]"},
        {.page = "<@LITERAL VALUE='<@UPPER x>'>", .text = "<@UPPER x>"},
        // In a loop's early pass @LITERAL stays; the pass then gives its value unexpanded.
        {.page = "<@FOR START=1 STOP=2><@LITERAL '<@CURROW>'></@FOR>",
         .text = "&lt;@CURROW&gt;&lt;@CURROW&gt;"},
        {.page = "<@CGIPARAM NAME=CLIENT_IP>",
         .setup = [](PageHarness& h) { h.SetCgi(kCgiClientIp, "10.0.0.1"); },
         .text = "10.0.0.1"},
        {.page = "<@CGIPARAM client_ip>",
         .setup = [](PageHarness& h) { h.SetCgi(kCgiClientIp, "10.0.0.1"); },
         .text = "10.0.0.1"},
        {.page = "[<@CGIPARAM NAME=NOSUCH>][<@CGIPARAM>]", .text = "[][]"},
        {.page = "[<@CGIPATH>][<@CGINAME>][<@CGI>]", .text = "[][][]"},
        {.page = "<@RESULTS>|<@PURGERESULTS>|<@RESULTS>",
         .setup = [](PageHarness& h) { h.Request().SetResultsText(CText("so far")); },
         .text = "so far||"},
        {.page = "<@USERREFERENCE> <@USERREFERENCEARGUMENT>",
         .setup = [](PageHarness& h) { h.Request().SetUserReference(CText("ab12")); },
         .text = "ab12 _UserReference=ab12"},
        {.page = "[<@USERREFERENCECOOKIE>]",
         .setup = [](PageHarness& h) { h.Request().SetUserReference(CText("ab12")); },
         .text = "[]"},
        {.page = "<@USERREFERENCECOOKIE>",
         .setup =
             [](PageHarness& h) {
                 // Both calls are needed. The case before this one sets the reference without the
                 // cookie flag and gets an empty text, so the header line depends on the flag as
                 // well as on the value.
                 h.Request().SetUserReference(CText("ab12"));
                 h.Request().SetUserReferenceCookie(true);
             },
         .text = "Set-Cookie: Zelta_UserReference=ab12; path=/\n"},
        // A user reference comes from the client: one that would add header lines or cookie
        // attributes gives no header line at all.
        {.page = "[<@USERREFERENCECOOKIE>]",
         .setup =
             [](PageHarness& h) {
                 // The cookie flag is on here, so the empty output can come from the value alone.
                 // A carriage return and line feed end a header line, and what follows them would
                 // count as a second Set-Cookie header.
                 h.Request().SetUserReference(CText("x\r\nSet-Cookie: admin=1"));
                 h.Request().SetUserReferenceCookie(true);
             },
         .text = "[]"},
        {.page = "[<@USERREFERENCECOOKIE>]",
         .setup =
             [](PageHarness& h) {
                 // In a cookie header a semicolon ends the value and starts an attribute, so this
                 // text would set the cookie's domain. The flag is on again, which leaves the
                 // value as the reason for the empty output.
                 h.Request().SetUserReference(CText("x; domain=evil"));
                 h.Request().SetUserReferenceCookie(true);
             },
         .text = "[]"},
        // Nor does one that is not of the server's form reach a page: the builders' pages
        // write it into links and hidden fields.
        {.page = "[<@USERREFERENCE>][<@USERREFERENCEARGUMENT>]",
         .setup =
             [](PageHarness& h) { h.Request().SetUserReference(CText("\"><script>x</script>")); },
         .text = "[][_UserReference=]"},
        {.page = "[<@USERREFERENCE>][<@USERREFERENCEARGUMENT>]",
         .setup = [](PageHarness& h) { h.Request().SetUserReference(CText("a&_function=delete")); },
         .text = "[][_UserReference=]"},
        {.page = "[<@USERREFERENCE>]",
         .setup =
             [](PageHarness& h) {
                 // Every character here is a plain letter, which the last reference case shows to
                 // be accepted, so the length of 129 alone must cause the empty output. Keep the
                 // text free of other characters, or the case no longer tests the length.
                 h.Request().SetUserReference(CText(std::string(129, 'a').c_str()));
             },
         .text = "[]"},
        {.page = "[<@USERREFERENCE>]",
         .setup = [](PageHarness& h) { h.Request().SetUserReference(CText("a1.B2_c-3")); },
         .text = "[a1.B2_c-3]"},
        {.page = "<@VISITORID>",
         .setup = [](PageHarness& h) { h.SetCgi(kCgiHttpCookie, "a=1; bbb_visitorid=v42; c=3"); },
         .text = "v42"},
        {.page = "[<@VISITORID>]",
         .setup = [](PageHarness& h) { h.SetCgi(kCgiHttpCookie, "a=1; BBB_VisitorIDx=2"); },
         .text = "[]"},
        {.page = "[<@ACTIONRESULT NAME=find NUM=2>][<@ACTIONRESULT find 3>][<@ACTIONRESULT find>]",
         .setup =
             [](PageHarness& h) {
                 // The result of an action lies in a local array named after it with two
                 // underscores in front. NUM counts cells from one: 2 gives "b", 3 lies past the
                 // two cells and gives nothing, and leaving NUM out gives nothing either.
                 h.SetArray("local", "__find", {{"a", "b"}});
             },
         .text = "[b][][]"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// The record is raised straight on the request, so no failing tag is needed to get one. NUMBER1
// gives its code and MESSAGE1 the message text that belongs to -12, while @ERROR without a part
// name gives an empty text and not a whole record.
TEST(RequestInfoTags, ErrorPartsReadTheOldestRecord) {
    PageHarness page;
    page.Request().ReportError(-12);
    EXPECT_EQ(page.Expand("[<@ERROR NUMBER1>][<@ERROR MESSAGE1>][<@ERROR>]"),
              "[-12][Missing or invalid rows loop.][]");
}

// A pooled connection as the pool sees it, standing in for a data source of the data layer.
class PooledPeer : public IPooledConnection {
public:
    // Both pointers are kept as given and the texts are not copied, so they must outlive the peer.
    // The test passes string literals, which last as long as the program.
    PooledPeer(const char* name, const char* kind) : name_(name), kind_(kind) {}
    bool IsCheckedOut() const override { return false; }
    // Both arguments are dropped, so a peer cannot become busy: IsCheckedOut goes on answering
    // false and GetQueryThread null whatever the pool tells it.
    void SetInUse(bool, TQueryThread*) override {}
    bool IsPooled() const override { return pooled_; }
    // This flag is the one piece of state a peer changes after it is built; the other answers are
    // constants or the two texts from the constructor.
    void SetPooled(bool pooled) override { pooled_ = pooled; }
    TQueryThread* GetQueryThread() const override { return nullptr; }
    void ClearQueryThread() override {}
    int16_t CloseConnection(uint32_t) override { return 0; }
    bool IsEnabled() override { return true; }
    bool IsConnected() override { return true; }
    // Both results are written whole, so nothing the caller's texts held before can show through.
    // The host is emptied, as a peer has no machine to name.
    void GetStoredNames(CText* name, CText* host) const override {
        name->AssignString(name_);
        host->Clear();
    }
    // The kind is what the TYPE filter has to go by, since a peer gives "ODBC" or "JDBC" out
    // through no other method.
    void GetKindName(CText* out) override { out->AssignString(kind_); }
    // The display name is the same text as the stored name, so the DNS case below passes whichever
    // of the two the filter reads.
    void GetDisplayName(CText* out) override { out->AssignString(name_); }
    void GetLogin(CText& userName, CText& password) override {
        userName.AssignString("scott");
        password.Clear();
    }
    uint32_t GetErrorCount() const override { return 0; }
    uint32_t GetOpenedTick() const override { return 0; }
    uint32_t GetLastUseTick() const override { return 0; }
    void GetLastUserKey(CText* out) const override { out->Clear(); }

private:
    const char* name_;
    const char* kind_;
    bool pooled_ = false;
};

// The test goes from an empty pool to one of two peers that differ in both name and kind, so each
// filter can pick out exactly one of them. With no connections the tag gives an empty text, not a
// reference to an array without rows.
TEST(RequestInfoTags, ConnectionsListsThePoolThroughItsFilters) {
    PageHarness page;
    EXPECT_EQ(page.ExpandValue("[<@CONNECTIONS>]"), "[]");
    // The pool owns its connections and deletes them when the server goes.
    page.server.AddPooledDataSource(new PooledPeer("Sales", "ODBC"));
    page.server.AddPooledDataSource(new PooledPeer("Orders", "JDBC"));
    // Expands a page to an array reference, follows it to the cells and keeps the second column,
    // where the connection's name stands. A row of fewer than two cells gives an empty string, so
    // a changed layout shows as a failed comparison and not as a read past the end of the row.
    auto names = [&](const char* page_text) {
        std::vector<std::string> out;
        for (const auto& row : page.ReferencedCells(page.ExpandValue(page_text))) {
            out.push_back(row.size() > 1 ? row[1] : "");
        }
        return out;
    };
    // Only the count is compared, so the test does not depend on the order in which the pool lists
    // its connections.
    EXPECT_EQ(names("<@CONNECTIONS>").size(), 2u);
    // The filter is written "jdbc" and the peer's kind is "JDBC", so the match has to ignore case.
    EXPECT_EQ(names("<@CONNECTIONS TYPE=jdbc>"), (std::vector<std::string>{"Orders"}));
    // The argument holds a tag, which must be expanded before the filter is used: "sales" becomes
    // "SALES", and that matches "Sales" with case ignored. A filter applied to the raw tag text
    // would find nothing.
    EXPECT_EQ(names("<@CONNECTIONS DNS='<@UPPER sales>'>"), (std::vector<std::string>{"Sales"}));
    // In a page the array shows as its display form.
    EXPECT_EQ(page.Expand("<@CONNECTIONS TYPE=odbc>").find("@__REF"), std::string::npos);
}

TEST(RequestInfoTags, ApplicationTagsReadTheRegistry) {
    PageHarness page;
    // No application is tied to the request yet, so all three tags give an empty text and leave no
    // tag text behind.
    EXPECT_EQ(page.Expand("[<@APPPATH>][<@APPNAME>][<@APPKEY>]"), "[][][]");
    corvane::test::TempFolder folder;
    // The file first lists the application under [Applications] and then describes it in a section
    // of the same name. Both parts must agree on "shop", the name the lookup below uses.
    const std::string path = folder.Write(
        "apps.ini", "[Applications]\nshop=\n\n[shop]\nPath=/srv/shop\nDomain=example.org\n");
    // The steps are asserted and not just expected, because the lines after them use the record
    // this load and lookup fill in.
    ASSERT_TRUE(page.server.LoadApplications(CText(path.c_str()), CText()));
    ApplicationRecord shop;
    ASSERT_TRUE(page.server.applications.FindApplicationByName(CText("shop"), &shop));
    // The key ties the request to the application. It is in place before the registry is switched
    // on, so the next check differs from the last one in the registry's state alone.
    page.Request().SetScopeKey(kScopeApplication, shop.key);
    // Not while the registry is off.
    EXPECT_EQ(page.Expand("[<@APPNAME>]"), "[]");
    page.server.applications.SetEnabled(true);
    // The path was loaded as /srv/shop and is read back with backslashes and one more at its end:
    // \srv\shop\. The doubled backslashes in the literal are C++ escapes. The key is taken from
    // the record, so the test needs no fixed number.
    EXPECT_EQ(page.Expand("<@APPPATH>|<@APPNAME>|<@APPKEY>"),
              "\\srv\\shop\\|shop|" + corvane::test::Str(shop.key));
}

// The log hook is a plain function and cannot capture a local variable, so the collected lines
// live in a global. The test empties it before use, or lines of an earlier run in the same process
// would count.
std::vector<std::string> gUserLines;

void CollectUserLines(const char* category, const char* message, uint32_t) {
    // Making a std::string compares the characters; == on two char pointers would compare
    // addresses. Lines of other categories are dropped, so logging by the engine itself cannot
    // upset the expected list.
    if (std::string(category) == "USER") {
        gUserLines.push_back(message);
    }
}

TEST(RequestInfoTags, DumpDebugWritesALogLine) {
    // The log's switch and descriptor belong to the whole process and not to the harness, so they
    // are read here and put back at the end. The checks in between are EXPECTs, which do not leave
    // the test early, so a failed one still lets the restore run.
    const int32_t wasEnabled = IsLogEnabled();
    const int descriptor = GetLogDescriptor();
    SetLogHook(CollectUserLines, 0);
    // -1 is not a valid file descriptor, which leaves the hook as the place where the lines are
    // seen.
    SetLogDescriptor(-1);
    SetLogEnabled(1);
    gUserLines.clear();
    PageHarness page;
    // The tag writes to the log and leaves nothing in the page. In the second tag VALUE is
    // expanded first, so x becomes X, while %s%n must reach the log unchanged: used as a printf
    // format, it would read arguments that were not passed.
    EXPECT_EQ(page.Expand("[<@DUMPDEBUG>][<@DUMPDEBUG VALUE='<@UPPER x>%s%n' LEVEL=Warn>]"),
              "[][]");
    // With the log off the tag still vanishes from the page, but its text "closed" must not turn
    // up in the list compared at the end.
    SetLogEnabled(0);
    EXPECT_EQ(page.Expand("[<@DUMPDEBUG closed>]"), "[]");
    SetLogHook(nullptr, 0);
    SetLogDescriptor(descriptor);
    SetLogEnabled(wasEnabled);
    // Two lines are expected for three tags. The tag without a value logs "(empty)" at level Info,
    // which is therefore the level used when LEVEL is left out.
    EXPECT_EQ(gUserLines,
              (std::vector<std::string>{"User Info Message: (empty)", "User Warn Message: X%s%n"}));
}

TEST(VariableTags, VarPagesGiveTheirOutputs) {
    // One row of two cells, used where @VAR has to deal with an array and not a single value.
    auto grid = [](PageHarness& h) { h.SetArray("local", "g", {{"a", "b"}}); };
    const PageCase cases[] = {
        {.page = "<@VAR x>",
         .setup = [](PageHarness& h) { h.SetVariable("local", "x", "abc"); },
         .text = "abc"},
        {.page = "<@VAR NAME=x SCOPE=user>|<@VAR NAME=x SCOPE=local>",
         .setup =
             [](PageHarness& h) {
                 // The same name is stored in two scopes with different values, so the output
                 // "u|l" proves that SCOPE chooses the variable and that neither value hides the
                 // other.
                 h.SetVariable("user", "x", "u");
                 h.SetVariable("local", "x", "l");
             },
         .text = "u|l"},
        {.page = "<@VAR x FORMAT='num:comma-integer'>",
         .setup = [](PageHarness& h) { h.SetVariable("local", "x", "1234567"); },
         .text = "1,234,567"},
        {.page = "[<@VAR>][<@VAR ''>]", .text = "[][]"},
        {.page = "<@VAR NAME=x SCOPE=elsewhere>",
         .text = "<@VAR NAME=x SCOPE=elsewhere>",
         .errors = {{-25, "elsewhere"}}},
        {.page = "<@VAR NAME=x SCOPE=elsewhere>",
         .setup =
             [](PageHarness& h) {
                 // The page is the same as in the case before, where the unknown scope gives error
                 // -25 and the tag text stays. With custom scopes switched on, "elsewhere" becomes
                 // a scope that can be stored to and read from.
                 h.SetCustomScopes(true);
                 h.SetVariable("elsewhere", "x", "custom");
             },
         .text = "custom"},
        // An array written into the page shows as its display form, not its reference.
        {.page = "<@IF EXPR='<@LENGTH \"<@VAR g>\"> > 0'>shown</@IF>",
         .setup = grid,
         .text = "shown"},
        {.page = "[<@GETPARAM p>]", .text = "[]", .errors = {{-8, ""}}},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(VariableTags, ArrayValuesGiveReferencesOrTheirDisplayForm) {
    PageHarness page;
    page.SetArray("local", "g", {{"a", "b"}});
    // ExpandValue and Expand treat an array differently: the first gives a reference that can be
    // followed to the cells, the second the display form a reader of the page sees. The checks
    // below hold the two against each other.
    const std::string reference = page.ExpandValue("<@VAR g>");
    EXPECT_EQ(page.ReferencedCells(reference), (Rows{{"a", "b"}}));
    const std::string shown = page.Expand("<@VAR g>");
    EXPECT_NE(shown.find('a'), std::string::npos);
    EXPECT_EQ(shown.find("@__REF"), std::string::npos);
    // TYPE=text asks for the display form even where a reference would be given, so the result
    // must equal what Expand produced.
    EXPECT_EQ(page.ExpandValue("<@VAR g TYPE=text>"), shown);
    // ELEMENT goes into the reference as its selector.
    const std::string selected = page.ExpandValue("<@VAR g ELEMENT=/a>");
    EXPECT_NE(selected.find(" element=/a>"), std::string::npos) << selected;
}

// No search is running in these cases, so the number of matches is 0 and the start value stays
// where it is: 1 + 0 = 1 by default, or 31 when the request holds "31". Without a file stack there
// is no path either, and ACTION begins with the question mark.
TEST(VariableTags, PagingFormsCarryTheirStartValueAndCaption) {
    const PageCase cases[] = {
        {.page = "<@NEXT>",
         .text = "<FORM METHOD=POST ACTION=\"?start=1\"><INPUT TYPE=SUBMIT VALUE=\"Next 0 "
                 "Matches\"></FORM>"},
        {.page = "<@PREV>",
         .text = "<FORM METHOD=POST ACTION=\"?start=1\"><INPUT TYPE=SUBMIT VALUE=\"Previous 0 "
                 "Matches\"></FORM>"},
        {.page = "<@NEXT NAME=from SEARCH='q=1' POST='<INPUT TYPE=HIDDEN>' IMAGE=n.gif "
                 "FORMAT='More (%d)'>",
         .text = "<FORM METHOD=POST ACTION=\"?from=1&q=1\"><INPUT TYPE=IMAGE SRC=\"n.gif\" "
                 "VALUE=\"More (0)\"><INPUT TYPE=HIDDEN></FORM>"},
        // The caption is page text: only one integer conversion is filled.
        {.page = "<@NEXT FORMAT='%s %n 100% %d'>",
         .text = "<FORM METHOD=POST ACTION=\"?start=1\"><INPUT TYPE=SUBMIT VALUE=\"%s %n 100% "
                 "0\"></FORM>"},
        // A double quote cannot close the attribute it is written into.
        {.page = "<@NEXT NAME='\"n\"' SEARCH='a=\"b\"' IMAGE='\"i\"'>",
         .text = "<FORM METHOD=POST ACTION=\"?&quot;n&quot;=1&a=&quot;b&quot;\"><INPUT "
                 "TYPE=IMAGE SRC=\"&quot;i&quot;\" VALUE=\"Next 0 Matches\"></FORM>"},
        {.page = "<@PREV>",
         .setup = [](PageHarness& h) { h.Request().SetStartRowText(CText("31")); },
         .text = "<FORM METHOD=POST ACTION=\"?start=31\"><INPUT TYPE=SUBMIT VALUE=\"Previous 0 "
                 "Matches\"></FORM>"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(VariableTags, PagingFormsFollowTheRunningSearch) {
    PageHarness page;
    TSearchSpecification search;
    // The row limit is itself page text. It has to be expanded when it is read, and 5*2 gives the
    // 10 that @MAXROWS, the step of both forms and their captions are checked against.
    const CText maxRows("<@CALC 5*2>");
    search.SetMaxRows(&maxRows);
    TFileStack stack;
    TFileStackRecord record;
    // This path is what the forms name in ACTION, so that submitting one calls the same
    // application file again.
    record.path.AssignString("/apps/shop.zaf");
    // The record holds a plain pointer to the local search, so the search has to live as long as
    // the stack is in use.
    record.action = &search;
    stack.Push(record);
    page.Request().SetFileStack(&stack);
    page.Request().SetStartRowText(CText("15"));
    EXPECT_EQ(page.Expand("<@MAXROWS>"), "10");
    // From start row 15 and a limit of 10, the next page starts at 15 + 10 = 25, and the form for
    // the previous one below at 15 - 10 = 5.
    EXPECT_EQ(page.Expand("<@NEXT>"),
              "<FORM METHOD=POST ACTION=\"/apps/shop.zaf?start=25\"><INPUT "
              "TYPE=SUBMIT VALUE=\"Next 10 Matches\"></FORM>");
    EXPECT_EQ(page.Expand("<@PREV>"),
              "<FORM METHOD=POST ACTION=\"/apps/shop.zaf?start=5\"><INPUT "
              "TYPE=SUBMIT VALUE=\"Previous 10 Matches\"></FORM>");
    // Never before the first row.
    page.Request().SetStartRowText(CText("3"));
    // 3 - 10 would be -7, and the start value is held at 1. The closing quote belongs to the
    // searched text: without it, "?start=1" would also match a start value such as 15.
    EXPECT_NE(page.Expand("<@PREV>").find("?start=1\""), std::string::npos);
    // The stack was declared after the harness and is destroyed before it, so the request must let
    // go of the pointer while the stack still exists.
    page.Request().SetFileStack(nullptr);
}

TEST(ArgumentTags, SingleValuesAndArrays) {
    PageHarness page;
    // The name "a" is added twice so that single values, arrays and lists of names can each show
    // how they treat a repeated argument.
    page.AddSearchArgument("a", "1");
    page.AddSearchArgument("a", "2");
    page.AddSearchArgument("B", "x");
    page.AddPostArgument("c", "3");
    page.AddArgument("d", "4");
    // A single read-out gives the first of several values, so "a" gives 1 and not 2, and "A" finds
    // the same argument because case is ignored.
    EXPECT_EQ(page.Expand("<@SEARCHARG a>|<@SEARCHARG A>|<@POSTARG c>|<@ARG NAME=d>"), "1|1|3|4");
    // TYPE=ARRAY gives every value of the name, one row each, in the order they were added.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@SEARCHARG a TYPE=ARRAY>")),
              (Rows{{"1"}, {"2"}}));
    // A name that was not sent gives an array without rows and no error, while the empty name on
    // the next line gives an empty text and no array at all.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@POSTARG NAME=none TYPE=array>")), Rows());
    EXPECT_EQ(page.Expand("[<@SEARCHARG '' TYPE=ARRAY>]"), "[]");
    // Each name is listed once, though "a" was added twice, and keeps the case it came with. The
    // argument "d", added as neither search nor post argument, is not listed.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@ARGNAMES>")),
              (Rows{{"a", "search"}, {"B", "search"}, {"c", "post"}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@SEARCHARGNAMES>")), (Rows{{"a"}, {"B"}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@POSTARGNAMES>")), (Rows{{"c"}}));
    EXPECT_TRUE(page.Errors().empty());
    EXPECT_TRUE(page.Trace().empty());

    PageHarness empty;
    // Even without arguments the tag gives a reference, so a page can loop over it without a
    // special case; the array behind it just has no rows.
    EXPECT_NE(empty.ExpandValue("<@SEARCHARGNAMES>").find("@__REF"), std::string::npos);
    EXPECT_EQ(empty.ReferencedCells(empty.ExpandValue("<@SEARCHARGNAMES>")), Rows());
}

// The first two cases raise the logging level to 3 and expect a warning that names the missing
// argument. The third misses arguments as well but leaves the level alone and lists no trace. In
// every case the page itself just gets an empty text.
TEST(ArgumentTags, MissingArgumentsWarnAtLevelThree) {
    const PageCase cases[] = {
        {.page = "[<@POSTARG p>]",
         .setup = [](PageHarness& h) { h.SetLoggingLevel(3); },
         .text = "[]",
         .trace = {"[Warning] Missing post argument: p"}},
        {.page = "[<@ARG q>]",
         .setup = [](PageHarness& h) { h.SetLoggingLevel(3); },
         .text = "[]",
         .trace = {"[Warning] Missing argument: q"}},
        {.page = "[<@SEARCHARG s>][<@POSTARG p>]", .text = "[][]"},
        {.page = "<@ARG n FORMAT='num:comma-integer'>",
         .setup = [](PageHarness& h) { h.AddArgument("n", "12345"); },
         .text = "12,345"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// strtok, the splitting these must match, run over a private copy.
std::vector<std::string> StrtokTokens(const std::string& text, const std::string& delimiters) {
    // strtok writes a zero byte over the delimiter after each token, so it needs a buffer it may
    // change, not the caller's string.
    std::vector<char> buffer(text.begin(), text.end());
    // strtok reads up to a zero byte, which copying the string's characters alone does not bring
    // along.
    buffer.push_back('\0');
    std::vector<std::string> tokens;
    // The first call passes the buffer; later calls pass null, which tells strtok to go on from
    // where it stopped. That position is kept inside the library, so two splits cannot be run in
    // turns.
    for (char* token = std::strtok(buffer.data(), delimiters.c_str()); token != nullptr;
         token = std::strtok(nullptr, delimiters.c_str())) {
        tokens.emplace_back(token);
    }
    return tokens;
}

TEST(TokenizerTags, SplittingMatchesStrtok) {
    // The pairs cover where strtok differs from a plain split: a run of delimiters counts as one,
    // those at either end give no empty token, and an empty set of delimiters leaves the text
    // whole. So "a,b,,c" gives a, b, c and ",,," gives no token.
    const std::pair<std::string, std::string> cases[] = {
        {"a,b,,c", ","}, {"a b,c", ", "},     {",,,", ","},      {",a,", ","},
        {"abc", ""},     {"abc", "xyz"},      {"", ","},         {"a;;b  c", "; "},
        {" ", " "},      {"a\tb\nc", "\t\n"}, {"x--y-z--", "-"},
    };
    for (const auto& [text, delimiters] : cases) {
        SCOPED_TRACE(text + " / " + delimiters);
        std::vector<std::string> ours;
        for (std::string_view token : SplitTokens(text, delimiters)) {
            // A string_view does not own its characters, so each token is copied into a string
            // before the comparison.
            ours.emplace_back(token);
        }
        EXPECT_EQ(ours, StrtokTokens(text, delimiters));
    }
}

TEST(TokenizerTags, TokenizeGivesOneRowOfTokens) {
    PageHarness page;
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@TOKENIZE VALUE='a,b,,c' CHARS=','>")),
              (Rows{{"a", "b", "c"}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@TOKENIZE 'a b,c' ', '>")),
              (Rows{{"a", "b", "c"}}));
    // A text of delimiters alone splits into no tokens, yet the tag gives one row with one empty
    // cell. The array is therefore not without cells, unlike the token list in the test above.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@TOKENIZE ',,,' ','>")), (Rows{{""}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@TOKENIZE 'a,b'>")), (Rows{{"a,b"}}));
    // An empty or absent value gives an empty text and no array, which is a different result from
    // the one empty cell for ',,,'.
    EXPECT_EQ(page.Expand("[<@TOKENIZE ''>][<@TOKENIZE>]"), "[][]");
    EXPECT_TRUE(page.Errors().empty());
}

TEST(TokenizerTags, VarNamesListsAScopeInByteOrderWithoutServerNames) {
    PageHarness page;
    // The names are stored out of order, and two of them begin with an underscore. Those two must
    // be missing from the list, whether they have one underscore or two.
    for (const char* name : {"b", "A", "_x", "__tmp"}) {
        page.SetVariable("user", name, "1");
    }
    page.SetArray("user", "grid", {{"a"}});
    page.SetVariable("local", "elsewhere", "1");
    // In byte order the capital A (65) comes before b (98) and g (103), so "A" leads. The array
    // "grid" is listed beside the single values, and "elsewhere" is not, since it lies in the
    // local scope.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@VARNAMES SCOPE=user>")),
              (Rows{{"A"}, {"b"}, {"grid"}}));
    // Its own temporary array is named with "_" and so never shows in the local list.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@VARNAMES SCOPE=local>")),
              (Rows{{"elsewhere"}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@VARNAMES SCOPE=app>")), (Rows{}));
    EXPECT_TRUE(page.Errors().empty());
}

TEST(RequestInfoTags, AppFileTagsNameTheInnermostApplicationFile) {
    PageHarness page;
    const char* kPage = "[<@APPFILE>][<@APPFILENAME>][<@APPFILEPATH>]";
    // Without a stack the handlers refuse, and the tag text stays.
    EXPECT_EQ(page.Expand("[<@APPFILE>]"), "[<@APPFILE>]");
    TFileStack stack;
    page.Request().SetFileStack(&stack);
    // An empty stack is not the same as none: the tags now work and give empty texts, where before
    // their own text stayed in the page.
    EXPECT_EQ(page.Expand(kPage), "[][][]");
    TFileStackRecord outer;
    outer.path.AssignString("/srv/apps/main.zaf");
    outer.folder.AssignString("/srv/apps/");
    stack.Push(outer);
    TFileStackRecord included;
    included.path.AssignString("/srv/apps/lib/part.zaf");
    included.folder.AssignString("/srv/apps/lib/");
    stack.Push(included);
    TFileStackRecord classFile;
    classFile.path.AssignString("/srv/classes/shop.zcf");
    classFile.folder.AssignString("/srv/classes/");
    // The flag is what makes the tags pass over this record. It is on top of the stack, but the
    // file named must be the application file nearest to the top, here the included part.zaf.
    classFile.applicationFile = false;
    stack.Push(classFile);
    EXPECT_EQ(page.Expand(kPage), "[/srv/apps/lib/part.zaf][part.zaf][/srv/apps/lib/]");
    // The first Pop takes off the class file and the second the included file, which leaves
    // main.zaf as the innermost application file.
    stack.Pop();
    stack.Pop();
    EXPECT_EQ(page.Expand(kPage), "[/srv/apps/main.zaf][main.zaf][/srv/apps/]");
    // The folder is taken out only where it stands with its exact case.
    stack.Top()->path.AssignString("/SRV/apps/main.zaf");
    EXPECT_EQ(page.Expand("<@APPFILENAME>"), "/SRV/apps/main.zaf");
    page.Request().SetFileStack(nullptr);
}

TEST(RequestInfoTags, DataSourceReadOutsWithoutASource) {
    PageHarness page;
    // Without a data source the two names are empty, but the total is -1 and not 0, so a page can
    // tell an unknown total from a search that found nothing.
    EXPECT_EQ(page.Expand("[<@DBMS>][<@DSTYPE>][<@TOTALROWS>]"), "[][][-1]");
}

TEST(RequestInfoTags, DsNumCleansNumbersAndQuotesOtherTextsForStatements) {
    // The sql field decides whether the page is expanded as part of a statement. The same input
    // '$1,234.50' is listed with both settings, because a clean number stays bare in either.
    const struct {
        const char* page;
        bool sql;
        const char* text;
    } cases[] = {
        {"<@DSNUM '$1,234.50'>", false, "1234.50"},
        {"<@DSNUM NUM=-7>", false, "-7"},
        {"<@DSNUM abc>", false, "abc"},
        {"<@DSNUM '$1,234.50'>", true, "1234.50"},
        // Bare in a statement these would be read as SQL.
        {"<@DSNUM 'x or 1=1'>", true, "'x or 1=1'"},
        {"<@DSNUM <@VAR q>>", true, "'o''hara'"},
        {"<@DSNUM ''>", true, "''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        // The value holds a single quote, which inside a quoted SQL text has to be doubled: o'hara
        // becomes 'o''hara'.
        page.SetVariable("local", "q", "o'hara");
        // The three characters tell the tag how to read a number: the currency sign and the
        // thousands separators are dropped and the decimal point is kept, so $1,234.50 becomes
        // 1234.50.
        page.Request().SetDecimalChar(CText("."));
        page.Request().SetCurrencyChar(CText("$"));
        page.Request().SetThousandsChar(CText(","));
        CText text(c.page);
        // The request is called directly, because the encodeSql option has to be set for each
        // case. The text is expanded in place.
        page.Request().ExpandMetaTags(&text, {.encodeSql = c.sql});
        EXPECT_EQ(Str(text), c.text);
    }
}

}  // namespace
