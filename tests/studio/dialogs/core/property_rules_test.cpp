// The properties window's window-free rules: the page set and title of each kind of item, the tabs
// a change of set takes off and adds, the window's size and layout, and the value rules of the
// action, assignment and application-file pages.

#include "studio/dialogs/core/property_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "studio/workspace/core/project_item.h"

namespace dlg = corvane::dialogs;

namespace {

// Copies the span into a vector so that it compares with the expected list; the order of the pages
// counts as well.
std::vector<UINT> Types(dlg::PageSet set) {
    const auto span = dlg::PageTypesOf(set);
    return {span.begin(), span.end()};
}

// Finds the title by its id. An id without a text gives "?", which matches no expected title and
// so fails the case instead of passing unnoticed.
std::string Title(dlg::PageSet set) {
    const UINT id = dlg::TitleIdOf(set);
    for (const dlg::TitleText& title : dlg::TitleTexts())
        if (title.id == id)
            return title.text;
    return "?";
}

// This class and the two after it fix the constructor arguments to a null parent and 0, so the
// table below can make the items without arguments.
class FileItem : public CProjectItemFile {
public:
    FileItem() : CProjectItemFile(nullptr, 0) {}
};
class TableItem : public CProjectItemDataSourceTable {
public:
    TableItem() : CProjectItemDataSourceTable(nullptr, 0) {}
};
class ColumnItem : public CProjectItemDataSourceColumn {
public:
    ColumnItem() : CProjectItemDataSourceColumn(nullptr, 0) {}
};

// One row of the classification test. The facts about an action are handed to ClassifyItem beside
// the item, so a row has to set both to describe an action.
struct ItemCase {
    const char* what;
    // Receives the root so that a row can make an item with a parent; most rows ignore it.
    std::function<std::unique_ptr<CProjectItem>(CProjectItemFolder& root)> make;
    // Left value-initialised in the rows whose item isn't an action.
    dlg::ActionFacts action;
    dlg::PageSet set;
    std::vector<UINT> types;
    const char* title;
};

}  // namespace

TEST(PropertyRules, EachKindOfItemGetsItsPagesAndTitle) {
    // Lives outside the loop, so it outlives the items that take it as their parent.
    CProjectItemFolder root(nullptr, 0);
    // The parent separates the project root from a folder: both have an empty key, but the root
    // has no parent. Among folders with a parent, the key then picks the kind.
    const auto folder = [](const char* key, bool child) {
        // The captures are by value because this lambda runs later, after the parameters of the
        // outer one are gone.
        return [=](CProjectItemFolder& parent) {
            auto item = std::make_unique<CProjectItemFolder>(child ? &parent : nullptr, 0);
            item->m_strKey = key;
            return std::unique_ptr<CProjectItem>(std::move(item));
        };
    };
    // The cookie flag is looked at first; with both flags false the action carries no assignment,
    // and the facts of the row alone decide its pages.
    const auto action = [](bool cookie, bool assignment) {
        return [=](CProjectItemFolder&) {
            auto item = std::make_unique<CProjectItemAction>(nullptr, 0);
            if (cookie)
                item->SetCookieAssignment("n", "v", "Cookie", "", "/", "", 0, 0);
            else if (assignment)
                item->SetAssignment("n", "v", "Default", 0);
            return std::unique_ptr<CProjectItem>(std::move(item));
        };
    };
    // The types are listed in tab order, which is not numeric order: the database actions have
    // 0x702 before 0x701. Rows with the set kNone still expect one page, 0x000, and the plain
    // title "Properties".
    const std::vector<ItemCase> cases = {
        {"project root",
         folder("", false),
         {},
         dlg::PageSet::kProjectRoot,
         {0x001, 0x005, 0x004},
         "Project Root Properties"},
        {"folder",
         folder("", true),
         {},
         dlg::PageSet::kProjectFolder,
         {0x002},
         "Project Folder Properties"},
        {"snippet folder",
         folder("snippet", true),
         {},
         dlg::PageSet::kSnippetFolder,
         {0x401},
         "Snippet Folder Properties"},
        {"data-source type folder",
         folder("datasrctype", true),
         {},
         dlg::PageSet::kNone,
         {0x000},
         "Properties"},
        {"application file",
         [](CProjectItemFolder&) { return std::make_unique<CProjectItemZAF>(nullptr, 0); },
         {},
         dlg::PageSet::kApplicationFile,
         {0x100, 0x101, 0x102, 0x103},
         "Application File Properties"},
        {"class file",
         [](CProjectItemFolder&) { return std::make_unique<CProjectItemZCF>(nullptr, 0); },
         {},
         dlg::PageSet::kOtherFile,
         {0x500},
         "File Properties"},
        {"text file",
         [](CProjectItemFolder&) { return std::make_unique<FileItem>(); },
         {},
         dlg::PageSet::kOtherFile,
         {0x500},
         "File Properties"},
        {"class-file method",
         [](CProjectItemFolder&) {
             return std::make_unique<CProjectItemZCFMethod>(nullptr, "", "");
         },
         {},
         dlg::PageSet::kClassFileMethod,
         {0x800},
         "ZCF Method Properties"},
        {"table",
         [](CProjectItemFolder&) { return std::make_unique<TableItem>(); },
         {},
         dlg::PageSet::kTable,
         {0x603},
         "Table Properties"},
        {"column",
         [](CProjectItemFolder&) { return std::make_unique<ColumnItem>(); },
         {},
         dlg::PageSet::kColumn,
         {0x604},
         "Column Properties"},
        {"assignment",
         action(false, true),
         {true, 13},
         dlg::PageSet::kAssignment,
         {0x1000},
         "Assign Properties"},
        {"cookie assignment",
         action(true, false),
         {true, 13},
         dlg::PageSet::kCookieAssignment,
         {0x1000, 0x1001},
         "Assign Properties"},
        {"action without item",
         action(false, false),
         {false, 0},
         dlg::PageSet::kNone,
         {0x000},
         "Properties"},
        {"file root of the actions",
         action(false, false),
         {true, -1},
         dlg::PageSet::kApplicationFile,
         {0x100, 0x101, 0x102, 0x103},
         "Application File Properties"},
        {"Search action",
         action(false, false),
         {true, 1},
         dlg::PageSet::kDatabaseAction,
         {0x700, 0x702, 0x701},
         "Action Properties"},
        {"Search Builder action",
         action(false, false),
         {true, 27},
         dlg::PageSet::kDatabaseAction,
         {0x700, 0x702, 0x701},
         "Action Properties"},
        {"If action",
         action(false, false),
         {true, 15},
         dlg::PageSet::kAction,
         {0x700},
         "Action Properties"},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CProjectItem> item = c.make(root);
        // Both inputs matter. The two assignment rows pass the same facts, {true, 13}, and differ
        // only in what the item holds, while the Search and If rows have like items and differ
        // only in the number, 1 against 15.
        const dlg::PageSet set = dlg::ClassifyItem(*item, c.action);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(Types(set), c.types);
        EXPECT_EQ(Title(set), c.title);
    }
}

// ChangeTabs compares the open tabs with the pages of the new set: tabs missing from the set are
// removed, pages without a tab are added, and the rest stay. The active tab survives if it stays;
// otherwise the first tab of the result becomes active.
TEST(PropertyRules, ChangingSetsKeepsTheTabsBothHaveAndTheActiveOneWhenKept) {
    struct Case {
        const char* what;
        std::vector<UINT> tabs;
        UINT active;
        dlg::PageSet set;
        std::vector<UINT> remove;
        std::vector<UINT> add;
        std::vector<UINT> result;
        UINT newActive;
    };
    // In the second row 0x701 is active and the new set is just 0x700, so 0x702 and 0x701 go and
    // 0x700 becomes active. The empty page 0x000 is treated like any other tab and is removed when
    // a file is shown.
    const std::vector<Case> cases = {
        {"plain action to database action",
         {0x700},
         0x700,
         dlg::PageSet::kDatabaseAction,
         {},
         {0x702, 0x701},
         {0x700, 0x702, 0x701},
         0x700},
        {"database action back, active tab gone",
         {0x700, 0x702, 0x701},
         0x701,
         dlg::PageSet::kAction,
         {0x702, 0x701},
         {},
         {0x700},
         0x700},
        {"database action to database action",
         {0x700, 0x702, 0x701},
         0x702,
         dlg::PageSet::kDatabaseAction,
         {},
         {},
         {0x700, 0x702, 0x701},
         0x702},
        {"empty page to a file",
         {0x000},
         0x000,
         dlg::PageSet::kApplicationFile,
         {0x000},
         {0x100, 0x101, 0x102, 0x103},
         {0x100, 0x101, 0x102, 0x103},
         0x100},
        {"assignment to cookie assignment",
         {0x1000},
         0x1000,
         dlg::PageSet::kCookieAssignment,
         {},
         {0x1001},
         {0x1000, 0x1001},
         0x1000},
        {"project root's dependencies are not a file's",
         {0x001, 0x005, 0x004},
         0x005,
         dlg::PageSet::kApplicationFile,
         {0x001, 0x005, 0x004},
         {0x100, 0x101, 0x102, 0x103},
         {0x100, 0x101, 0x102, 0x103},
         0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The removed and added tabs are checked apart from the result, since a right final list
        // could also come from taking off and adding again a tab that both sets have.
        const dlg::TabChange change = dlg::ChangeTabs(c.tabs, c.active, dlg::PageTypesOf(c.set));
        EXPECT_EQ(change.remove, c.remove);
        EXPECT_EQ(change.add, c.add);
        EXPECT_EQ(change.result, c.result);
        EXPECT_EQ(change.active, c.newActive);
    }
}

// The window is the page plus a fixed frame: 16 by 34 in the small form, 20 by 43 in the large
// one. Multibyte adds 60 to the width in either form, so 300 by 200 becomes 316 by 234 or 376 by
// 234.
TEST(PropertyRules, TheWindowIsThePageTemplateWithTheSheetAround) {
    struct Case {
        bool large;
        bool multibyte;
        CSize expected;
    };
    const CSize page(300, 200);
    for (const Case& c : {Case{false, false, CSize(316, 234)}, Case{true, false, CSize(320, 243)},
                          Case{false, true, CSize(376, 234)}, Case{true, true, CSize(380, 243)}}) {
        SCOPED_TRACE(std::to_string(c.large) + std::to_string(c.multibyte));
        EXPECT_EQ(dlg::FixedWindowSize(page, c.large, c.multibyte), c.expected);
    }
    // The page fills the window the fixed size asks for exactly.
    for (bool large : {false, true}) {
        // PageRect has to undo FixedWindowSize. In the small form the page starts at 8, 28 in a
        // window of 316 by 234, which leaves 8 at the right and 6 at the bottom; a change to one
        // function's margins needs the same change in the other.
        const CRect area = dlg::PageRect(dlg::FixedWindowSize(page, large, false), large);
        EXPECT_EQ(area.Width(), page.cx);
        EXPECT_EQ(area.Height(), page.cy);
        EXPECT_EQ(area.left, large ? 10 : 8);
        EXPECT_EQ(area.top, large ? 36 : 28);
    }
    // The last two numbers are the right and bottom edges, not a width and height: 316 - 4 = 312
    // and 234 - 2 = 232.
    EXPECT_EQ(dlg::TabRowRect(CSize(316, 234), false), CRect(4, 6, 312, 232));
}

TEST(PropertyRules, TheDeploymentDatabaseIsAskedForTypesThatNameOne) {
    // FileMaker and DAM are listed in two spellings because case must not matter for them. An
    // empty type asks for no database.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"FileMaker", true}, {"filemaker", true}, {"DAM", true}, {"dam", true},    {"ODBC", false},
        {"oracle", false},   {"JDBC", false},     {"", false},   {"Sybase", true},
    };
    for (const auto& [type, names] : cases)
        EXPECT_EQ(dlg::DeploymentNamesDatabase(type), names) << type;
}

// The stored text is a count of minutes, and SplitExpiry picks the largest unit that divides it
// without a rest. An empty text means the end of the browser session, and any of the negative
// counts here means now.
TEST(PropertyRules, CookieExpiriesShowInTheLargestWholeUnit) {
    struct Case {
        const char* stored;
        int choice;
        const char* number;
        int unit;
    };
    // 1440 is 1 day rather than 24 hours, and 90 stays in minutes because it isn't a multiple of
    // 60. Zero divides evenly by every unit and so shows as 0 years; "soon" is no number and reads
    // as zero too.
    const std::vector<Case> cases = {
        {"", dlg::kExpiryAtBrowserEnd, "", dlg::kUnitMinutes},
        {"1440", dlg::kExpiryAfter, "1", dlg::kUnitDays},
        {"90", dlg::kExpiryAfter, "90", dlg::kUnitMinutes},
        {"120", dlg::kExpiryAfter, "2", dlg::kUnitHours},
        {"525600", dlg::kExpiryAfter, "1", dlg::kUnitYears},
        {"0", dlg::kExpiryAfter, "0", dlg::kUnitYears},
        {"soon", dlg::kExpiryAfter, "0", dlg::kUnitYears},
        {"-525600", dlg::kExpiryNow, "", dlg::kUnitMinutes},
        {"-1", dlg::kExpiryNow, "", dlg::kUnitMinutes},
        {"-60", dlg::kExpiryNow, "", dlg::kUnitMinutes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const dlg::Expiry expiry = dlg::SplitExpiry(c.stored);
        EXPECT_EQ(expiry.choice, c.choice);
        EXPECT_STREQ(expiry.number, c.number);
        EXPECT_EQ(expiry.unit, c.unit);
    }
    EXPECT_STREQ(dlg::ExpiryNowText(), "-525600");
    // The text written for "now" must be read back as that same choice, or a saved cookie would
    // show a different one when reopened.
    EXPECT_EQ(dlg::SplitExpiry(dlg::ExpiryNowText()).choice, dlg::kExpiryNow);
}

// ExpiryMinutes turns the number and unit back into minutes, with a ceiling of 9986400 for the
// units above minutes. That is 19 years of 365 days, 19 * 525600, so the last row sits exactly on
// it.
TEST(PropertyRules, AnAfterExpiryIsCappedAlikeInHoursDaysAndYears) {
    struct Case {
        const char* number;
        int unit;
        const char* stored;
    };
    // 25 years would be 13140000 minutes, 200000 hours 12000000 and 7000 days 10080000, and all
    // three come down to the ceiling. 9999999 given in minutes is above it too but passes
    // unchanged. An empty number counts as 0.
    const std::vector<Case> cases = {
        {"25", dlg::kUnitYears, "9986400"},  {"200000", dlg::kUnitHours, "9986400"},
        {"7000", dlg::kUnitDays, "9986400"}, {"9999999", dlg::kUnitMinutes, "9999999"},
        {"2", dlg::kUnitHours, "120"},       {"", dlg::kUnitDays, "0"},
        {"19", dlg::kUnitYears, "9986400"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(dlg::ExpiryMinutes(c.number, c.unit), c.stored) << c.number;
}

// Choice 0 is the default and choice 1 a text of the user's own. The empty text differs between
// the two: for a domain it is the default, but for a path only "/" is, and an empty path counts as
// an own text.
TEST(PropertyRules, PathsAndDomainsShowAsTheirChoices) {
    EXPECT_EQ(dlg::PathChoiceOf("/").choice, 0);
    EXPECT_STREQ(dlg::PathChoiceOf("/").text, "");
    EXPECT_EQ(dlg::PathChoiceOf("/shop").choice, 1);
    EXPECT_STREQ(dlg::PathChoiceOf("/shop").text, "/shop");
    EXPECT_EQ(dlg::PathChoiceOf("").choice, 1);
    EXPECT_EQ(dlg::DomainChoiceOf("").choice, 0);
    EXPECT_EQ(dlg::DomainChoiceOf("example.org").choice, 1);
    EXPECT_STREQ(dlg::DomainChoiceOf("example.org").text, "example.org");
}

TEST(PropertyRules, ScopeListsAndIndexes) {
    // Puts a comma after every name, the last included, so one string comparison checks the names,
    // their order and their number.
    const auto joined = [](const std::vector<CString>& names) {
        std::string text;
        for (const CString& name : names)
            text += std::string(name) + ",";
        return text;
    };
    EXPECT_EQ(joined(dlg::ScopeList(false)),
              "Default,Request,User,Cookie,Application,Domain,System,");
    // The longer list puts Method and Instance right after Default and keeps the order of the
    // others.
    EXPECT_EQ(joined(dlg::ScopeList(true)),
              "Default,Method,Instance,Request,User,Cookie,Application,Domain,System,");
    // An index is the place in the shorter list, with Instance and Method numbered after its seven
    // names as 7 and 8. It is therefore not a position in the longer list, where Method stands
    // second. Unknown names and wrong case give 0, the same as Default.
    const std::vector<std::pair<const char*, int>> indexes = {
        {"Default", 0}, {"Cookie", 3}, {"Application", 4}, {"Instance", 7},
        {"Method", 8},  {"cookie", 0}, {"Session", 0},
    };
    for (const auto& [scope, index] : indexes)
        EXPECT_EQ(dlg::ScopeIndex(scope), index) << scope;
    EXPECT_TRUE(dlg::IsCookieScope("Cookie"));
    EXPECT_FALSE(dlg::IsCookieScope("cookie"));
}

TEST(PropertyRules, SignaturesTakeLettersDigitsAndBlanks) {
    // A hyphen or underscore among the first three characters is refused, while the hyphen in
    // fourth place of "ABC-" is accepted. The empty text is allowed.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"AB1", true},  {"A 1", true}, {"", true},     {"x", true},
        {"A-1", false}, {"-", false},  {"AB_", false}, {"ABC-", true},
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(dlg::IsSignatureAllowed(text), allowed) << text;
}

// RouteMatch takes the page that is asked and the property of the match. Only kHere comes with a
// control id; the other routes send the match on to another page, or nowhere, and leave the
// control 0.
TEST(PropertyRules, FindMatchesGoToThePageAndControlOfTheirProperty) {
    struct Case {
        UINT page;
        int property;
        dlg::MatchRoute route;
        UINT control;
    };
    using R = dlg::MatchRoute;
    // The same property is routed by where it is asked: 14 goes from the general file page to the
    // next page, and on the comments page it is control 1410. That id also serves property 2 on
    // the general action page, so a control id means something only together with its page.
    const std::vector<Case> cases = {
        {dlg::kPageActionGeneral, 2, R::kHere, 1410},
        {dlg::kPageActionGeneral, 21, R::kThirdPage, 0},
        {dlg::kPageActionDeployment, 20, R::kHere, 1738},
        {dlg::kPageActionDeployment, 21, R::kHere, 1739},
        {dlg::kPageActionDeployment, 22, R::kHere, 1734},
        {dlg::kPageActionDeployment, 23, R::kHere, 1743},
        {dlg::kPageActionDeployment, 24, R::kNowhere, 0},
        {dlg::kPageActionDeployment, 2, R::kFirstPage, 0},
        {dlg::kPageActionDeployment, 7, R::kNowhere, 0},
        {dlg::kPageFileGeneral, 11, R::kHere, 1423},
        {dlg::kPageFileGeneral, 12, R::kHere, 1424},
        {dlg::kPageFileGeneral, 13, R::kHere, 1425},
        {dlg::kPageFileGeneral, 14, R::kNextPage, 0},
        {dlg::kPageFileComments, 14, R::kHere, 1410},
        {dlg::kPageFileComments, 12, R::kFirstPage, 0},
        {dlg::kPageFileComments, 2, R::kNowhere, 0},
        {dlg::kPageActionDevelopment, 2, R::kNowhere, 0},
    };
    for (const Case& c : cases) {
        // The page appears in decimal in a failure message, not in the hexadecimal form used for
        // page types above.
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.property));
        const dlg::MatchTarget target = dlg::RouteMatch(c.page, c.property);
        EXPECT_EQ(target.route, c.route);
        EXPECT_EQ(target.control, c.control);
    }
}
