/*
 * Checks the rules behind the search, list and detail pages without any window: which operators,
 * controls and formats a column allows, and how pages move into a TSearchGroupSpecification and
 * back. The rule tests are tables of cases that call free functions; codes are compared as
 * four-character values, and list places as indexes. The action tests save pages into an action,
 * load them into new pages and look at what survived, including texts cut to their field's length.
 * Several then save again, because opening and saving an action without changes must leave it as
 * it was.
 */
#include "studio/builders/core/search_pages.h"

#include <gtest/gtest.h>

#include <limits>
#include <cstring>
#include <string>

#include "builder_test_support.h"
#include "model/search_builder_action.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/workspace/core/query_records.h"

namespace {

namespace nb = corvane::builders;
using nb::MakeCode;

// MakeCode wants an array of five characters, as a literal has, while the case tables hold plain
// pointers. The cast is valid only for texts of four characters and their terminating null, so no
// shorter code may be put into the tables.
DWORD SearchCode(const char* text) {
    return MakeCode(*reinterpret_cast<const char(*)[5]>(text));
}

TEST(SearchPageRules, OperatorsFollowTheColumnTypeAndTheValueSource) {
    struct Case {
        const char* op;
        const char* type;
        BOOL userEnters;
        BOOL selectable;
    };
    // The text operators cont, swth and ewth and the null tests inul and nnul are refused for a
    // long column and allowed for the text types listed. "usop" depends on the value source
    // instead of the type: it is open only when the user enters the value.
    const Case cases[] = {
        {"iseq", "long", TRUE, TRUE},  {"lteq", "long", FALSE, TRUE},
        {"cont", "long", TRUE, FALSE}, {"swth", "long", TRUE, FALSE},
        {"ewth", "long", TRUE, FALSE}, {"inul", "long", TRUE, FALSE},
        {"nnul", "long", TRUE, FALSE}, {"cont", "vcha", TRUE, TRUE},
        {"inul", "ulch", FALSE, TRUE}, {"nnul", "text", TRUE, TRUE},
        {"usop", "long", TRUE, TRUE},  {"usop", "vcha", FALSE, FALSE},
    };
    for (const Case& c : cases) {
        // The code goes through its place in the operator list, as the rule takes an index and not
        // a code.
        const int index = nb::OperatorIndex(SearchCode(c.op));
        EXPECT_EQ(nb::IsOperatorSelectable(index, SearchCode(c.type), c.userEnters), c.selectable)
            << c.op << " on " << c.type;
    }
    // Place 0 stands for any code that is not an operator.
    EXPECT_EQ(nb::OperatorIndex(MakeCode("zzzz")), 0);
    EXPECT_EQ(nb::OperatorAt(nb::kOperatorUserEnters), MakeCode("usop"));
}

TEST(SearchPageRules, AColumnWithoutAnOperatorShowsEqualsOrBeginsWith) {
    // "noop" stands for a column that has no operator yet. The types vcha and text then show
    // "swth", while uvch and long show "iseq". An operator already chosen, such as gthn, is shown
    // as it is.
    EXPECT_EQ(nb::ShownOperator(MakeCode("noop"), MakeCode("vcha")), MakeCode("swth"));
    EXPECT_EQ(nb::ShownOperator(MakeCode("noop"), MakeCode("text")), MakeCode("swth"));
    EXPECT_EQ(nb::ShownOperator(MakeCode("noop"), MakeCode("uvch")), MakeCode("iseq"));
    EXPECT_EQ(nb::ShownOperator(MakeCode("noop"), MakeCode("long")), MakeCode("iseq"));
    EXPECT_EQ(nb::ShownOperator(MakeCode("gthn"), MakeCode("vcha")), MakeCode("gthn"));
}

TEST(SearchPageRules, ValueControlsPerOperatorAndValueSource) {
    // The column's settings come first, then the state expected of the controls. `radio` is 1 for
    // an entered value, 2 for a fixed one and 0 when neither is checked. The two "After" and
    // "Checked" values are also expected in the column itself.
    struct Case {
        const char* op;
        BOOL userEnters;
        LONG fixedKind;
        BOOL includeBefore;
        BOOL editable;
        int radio;
        BOOL valueEnabled;
        BOOL includeEnabled;
        BOOL includeChecked;
        BOOL userEntersAfter;
    };
    const Case cases[] = {
        // Entered values: the column's own flag, but never for a pattern.
        {"iseq", TRUE, 0, TRUE, TRUE, 1, FALSE, TRUE, TRUE, TRUE},
        {"iseq", TRUE, 0, FALSE, TRUE, 1, FALSE, TRUE, FALSE, TRUE},
        {"cont", TRUE, 0, TRUE, TRUE, 1, FALSE, FALSE, FALSE, TRUE},
        // Fixed values always take part, unless a pattern; the text only for kinds 0 to 2.
        {"iseq", FALSE, 2, FALSE, TRUE, 2, TRUE, FALSE, TRUE, FALSE},
        {"iseq", FALSE, 4, FALSE, TRUE, 2, FALSE, FALSE, TRUE, FALSE},
        {"swth", FALSE, 0, TRUE, TRUE, 2, TRUE, FALSE, FALSE, FALSE},
        // A null test needs no value: the visitor enters none.
        {"inul", TRUE, 0, FALSE, TRUE, 0, FALSE, FALSE, TRUE, FALSE},
        {"nnul", FALSE, 1, FALSE, TRUE, 0, FALSE, FALSE, TRUE, FALSE},
        // A read-only action enables nothing.
        {"iseq", TRUE, 0, TRUE, FALSE, 1, FALSE, FALSE, TRUE, TRUE},
        {"iseq", FALSE, 0, TRUE, FALSE, 2, FALSE, FALSE, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        // Needs a new column for each case, because ApplySearchValueState writes to the column as
        // well as returning the state.
        TColumnInfo column("T", "C", 10, MakeCode("vcha"), FALSE);
        column.m_bUserEntersValue = c.userEnters;
        column.m_nValueSource = c.fixedKind;
        column.m_bIncludeIfEmpty = c.includeBefore;
        const nb::SearchValueState state =
            nb::ApplySearchValueState(column, SearchCode(c.op), c.editable);
        SCOPED_TRACE(std::string(c.op) + (c.userEnters ? " entered" : " fixed"));
        EXPECT_EQ(state.checkedRadio, c.radio);
        // The radio buttons have no expectation of their own: they are enabled when one of them is
        // checked and the action can be edited.
        EXPECT_EQ(state.radiosEnabled, c.radio != 0 && c.editable);
        EXPECT_EQ(state.valueEnabled, c.valueEnabled);
        EXPECT_EQ(state.includeEnabled, c.includeEnabled);
        EXPECT_EQ(state.includeChecked, c.includeChecked);
        // The flag in the column follows the check box even when that is disabled. For "cont" with
        // the flag set before, both end up FALSE.
        EXPECT_EQ(column.m_bIncludeIfEmpty, c.includeChecked);
        EXPECT_EQ(column.m_bUserEntersValue, c.userEntersAfter);
    }
}

TEST(SearchPageRules, FixedValueKindsPutTheirMetaTag) {
    // Kinds 4 and 13 stand for a meta tag of their own. Kind 2 takes its value from the column's
    // text, so there is no tag to give.
    EXPECT_EQ(CRecordBuilder::GetFixedValueTag(4), "<@CURRENTDATE>");
    EXPECT_EQ(CRecordBuilder::GetFixedValueTag(13), "<@CGIPARAM METHOD>");
    EXPECT_EQ(CRecordBuilder::GetFixedValueTag(2), "");
}

TEST(DisplayRules, ListAndDetailColumns) {
    struct Case {
        const char* display;
        DWORD format;
        BOOL editable;  // Record Detail only
        nb::DisplayRules list;
        nb::DisplayRules detail;
    };
    const DWORD none = 0;
    // Setting a format takes the last flag away from "ntxt", and the third is set only with a
    // format such as ccom or nnco, not with date. The list allows these flags for "ldtl" too; the
    // detail page allows none, as it has no such link.
    const Case cases[] = {
        {"ntxt", none, FALSE, {TRUE, FALSE, FALSE, TRUE}, {TRUE, FALSE, FALSE, TRUE}},
        {"ntxt", MakeCode("ccom"), FALSE, {TRUE, FALSE, TRUE, FALSE}, {TRUE, FALSE, TRUE, FALSE}},
        {"ntxt", MakeCode("date"), FALSE, {TRUE, FALSE, FALSE, FALSE}, {TRUE, FALSE, FALSE, FALSE}},
        {"ldtl", MakeCode("nnco"), FALSE, {TRUE, FALSE, TRUE, FALSE}, {FALSE, FALSE, FALSE, FALSE}},
        {"imgf", none, FALSE, {FALSE, TRUE, FALSE, FALSE}, {FALSE, TRUE, FALSE, FALSE}},
        {"html", none, FALSE, {FALSE, FALSE, FALSE, TRUE}, {FALSE, FALSE, FALSE, TRUE}},
        {"lurl", none, FALSE, {FALSE, FALSE, FALSE, FALSE}, {FALSE, FALSE, FALSE, FALSE}},
        // An updatable detail column is entered: none of its display applies.
        {"ntxt", none, TRUE, {TRUE, FALSE, FALSE, TRUE}, {FALSE, FALSE, FALSE, FALSE}},
    };
    for (const Case& c : cases) {
        TColumnInfo column("T", "C", 10, MakeCode("long"), FALSE);
        column.m_dwDisplayKind = SearchCode(c.display);
        column.m_dwFormat = c.format;
        column.m_bEditable = c.editable;
        SCOPED_TRACE(c.display);
        // Runs both rules over the same column, so that a case shows where list and detail differ.
        // Only the detail rule looks at m_bEditable.
        for (const auto& [got, want] :
             {std::pair{nb::ListDisplayRules(column), c.list},
              std::pair{nb::DetailDisplayRules(column), c.detail}}) {
            EXPECT_EQ(got.formatting, want.formatting);
            EXPECT_EQ(got.imagePath, want.imagePath);
            EXPECT_EQ(got.decimals, want.decimals);
            EXPECT_EQ(got.lineBreaks, want.lineBreaks);
        }
    }
}

TEST(DisplayRules, KindsAndFormatsByPlace) {
    // The detail page lists no link to itself; unknown codes show at place 0.
    EXPECT_EQ(nb::DetailDisplayAt(1), MakeCode("lurl"));
    // The two lists do not share their places: place 1 is "ldtl" in the list but "lurl" on the
    // detail page. An index from one must not be used with the other.
    EXPECT_EQ(nb::DetailDisplayIndex(MakeCode("html")), 5);
    EXPECT_EQ(nb::DetailDisplayIndex(MakeCode("ldtl")), 0);
    EXPECT_EQ(nb::ListDisplayAt(1), MakeCode("ldtl"));
    // A place past the end gives the plain kind "ntxt", and for formats, two lines below, the
    // value 0 for no format.
    EXPECT_EQ(nb::ListDisplayAt(9), MakeCode("ntxt"));
    EXPECT_EQ(nb::FormatAt(6), MakeCode("ccom"));
    EXPECT_EQ(nb::FormatAt(8), 0u);
    EXPECT_EQ(nb::FormatIndex(MakeCode("cnco")), 7);
    EXPECT_EQ(nb::DetailDisplayLabel(1), "Link to URL Stored in Column");
}

TEST(DisplayRules, AFirstCurrencyFormatProposesTwoDecimals) {
    struct Case {
        const char* before;
        const char* after;
        const char* decimals;
        const char* expected;
    };
    // Going to ccom or cnco from another format sets "2", even over the "4" already there. Between
    // these two the user's number stays, and any other change leaves the decimals alone.
    const Case cases[] = {
        {"date", "ccom", "", "2"},
        {"ncom", "cnco", "4", "2"},
        {"cnco", "ccom", "4", "4"},
        {"date", "ncom", "3", "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            nb::DecimalsAfterFormatChange(SearchCode(c.before), SearchCode(c.after), c.decimals),
            c.expected)
            << c.before << " -> " << c.after;
    }
    // Having had no format at all, code 0, also counts as coming from another format.
    EXPECT_EQ(nb::DecimalsAfterFormatChange(0, MakeCode("ccom"), ""), "2");
}

TEST(RecordListLimit, TakesDigitsOnly) {
    // Reading stops at the first character that is not a digit: "12x" gives 12, while "-5" and
    // "abc" stop at once and give 0. A number too large for a LONG becomes the largest one instead
    // of wrapping round.
    const std::pair<const char*, LONG> cases[] = {
        {"25", 25}, {"", 0}, {"-5", 0}, {"abc", 0}, {"12x", 12}, {"0", 0},
        {"99999999999999", std::numeric_limits<LONG>::max()},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(nb::ParseMaxRows(text), value) << text;
}

TEST(DeleteTables, CountsColumnsPerWholeTableName) {
    nb::CDeleteTables tables;
    // The third name differs from the first only in case, so it raises that entry's count to 2
    // instead of adding an entry.
    tables.Add("SCOTT.EMP");
    tables.Add("SCOTT.EMPLOYEE");
    tables.Add("scott.emp");
    ASSERT_EQ(tables.Entries().size(), 2u);
    EXPECT_EQ(tables.Entries()[0].second, 2);
    EXPECT_EQ(tables.Entries()[1].second, 1);
    // The prefix of a listed name is another table.
    EXPECT_EQ(tables.Find("SCOTT.EMPL"), -1);
    // Release takes one column off the count and returns TRUE only when that was the last: 2 to 1
    // gives FALSE, 1 to 0 gives TRUE and removes the entry. A table that is not listed gives FALSE
    // as well.
    EXPECT_FALSE(tables.Release("SCOTT.EMP"));
    EXPECT_TRUE(tables.Release("Scott.Emp"));
    ASSERT_EQ(tables.Entries().size(), 1u);
    EXPECT_EQ(tables.Entries()[0].first, "SCOTT.EMPLOYEE");
    EXPECT_FALSE(tables.Release("DEPT"));
}

TEST(ColumnKeys, GrowAcrossTheRun) {
    // The counter runs on through the whole process, and other tests may have taken keys before
    // this one. The test therefore compares with the first key it gets and does not expect it to
    // be 1.
    const LONG first = nb::NextColumnKey();
    EXPECT_GE(first, 1);
    EXPECT_EQ(nb::NextColumnKey(), first + 1);
}

// Adds button helpers to the page fixture, as the button titles are kept in the page's button list
// and not in text members.
class SearchPagesActionTest : public BuilderPageTest {
protected:
    // Every button gets the same kFind, so only its place in the list tells which title it holds:
    // Go and Clear on the search page, then Keep, Undo and Drop on the detail page.
    static void AddButtons(TInfoBase& page, std::initializer_list<const char*> labels) {
        for (const char* label : labels)
            page.m_buttons.AddTail(new THtmlButton("&x:", label, THtmlButton::kFind));
    }
    // Gives "" for a place the page has no button for, so a missing button fails the comparison
    // instead of crashing the test.
    static std::string Label(const TInfoBase& page, int index) {
        POSITION pos = page.m_buttons.FindIndex(index);
        return pos != nullptr ? std::string(page.m_buttons.GetAt(pos)->m_strLabel) : "";
    }
};

// Takes all three pages through one action and back. The values are chosen to differ from an
// untouched page, and two texts are too long on purpose.
TEST_F(SearchPagesActionTest, PagesSurviveTheAction) {
    TSearchInfo search;
    TRecordsInfo records;
    TDetailsInfo details;
    AddButtons(search, {"Go", "Clear"});
    AddButtons(details, {"Keep", "Undo", "Drop"});
    TColumnInfo* name = Add(search, "SCOTT", "EMP", "ENAME", "vcha", "Name");
    name->m_dwOperator = MakeCode("cont");
    name->m_nInputKind = nb::kInputPopupMenu;
    name->m_lstFieldValues.AddTail(new CFieldValue("Smith", "SMITH", TRUE));
    // The counterpart of the column above: a fixed value with its source and text, where the first
    // has an entered value with a pop-up list.
    TColumnInfo* fixed = Add(search, "", "DEPT", "DEPTNO", "long");
    fixed->m_bUserEntersValue = FALSE;
    fixed->m_nValueSource = 2;
    fixed->m_strValue = "SELECT 10";
    fixed->m_bIncludeIfEmpty = TRUE;
    search.m_format.m_strBorderColor = "navy";

    TColumnInfo* shown = Add(records, "SCOTT", "EMP", "ENAME", "vcha");
    shown->m_dwDisplayKind = MakeCode("ldtl");
    shown->m_dwFormat = MakeCode("ccom");
    // Longer than the action can hold: 40 characters go in and 31 come back.
    shown->m_strDecimalPlaces = CString('9', 40);
    records.m_nMaxRows = 25;
    records.m_bPaging = TRUE;
    // The key ties the entry in m_sortOrder to the one in m_sortColumns, so both have to use the
    // same number. It has nothing to do with the key of the displayed column.
    const LONG sortKey = 900;
    records.m_sortOrder.SetSize(1);
    records.m_sortOrder.SetAt(0, sortKey);
    // The sort entry has a column object of its own, apart from the ENAME shown in the list. FALSE
    // makes it descending, which is checked after loading.
    auto* sorted = new TColumnInfo("EMP", "ENAME", 0, 0, FALSE);
    sorted->m_strTableOwner = "SCOTT";
    records.m_sortColumns.SetAt(sortKey, new TSortColumn(sorted, FALSE));

    TColumnInfo* detail = Add(details, "", "DEPT", "DNAME", "vcha", CString('t', 200));
    detail->m_bEditable = TRUE;
    detail->m_bRequired = TRUE;
    detail->m_dwDisplayKind = MakeCode("html");  // an entered column is shown as text
    details.m_bDelete = TRUE;
    details.m_strDeleteTable = "DEPT";

    TSearchGroupSpecification action;
    // All three pages go into the same action, so each save has to leave alone what the others
    // wrote.
    nb::SaveSearchPage(search, action);
    nb::SaveRecordListPage(records, action);
    nb::SaveDetailPage(details, action);

    TSearchInfo search2;
    TRecordsInfo records2;
    TDetailsInfo details2;
    // Loading fills buttons that exist already and makes none. The placeholder labels show below
    // that the titles really came from the action.
    AddButtons(search2, {"a", "b"});
    AddButtons(details2, {"a", "b", "c"});
    nb::LoadSearchPage(search2, action);
    nb::LoadRecordListPage(records2, action);
    nb::LoadDetailPage(details2, action);

    ASSERT_EQ(search2.OrderedColumns().size(), 2u);
    const TColumnInfo* name2 = search2.OrderedColumns()[0];
    EXPECT_EQ(name2->m_strLabel, "Name");
    EXPECT_EQ(name2->m_strTableOwner, "SCOTT");
    EXPECT_EQ(name2->m_dwOperator, MakeCode("cont"));
    EXPECT_EQ(name2->m_nInputKind, nb::kInputPopupMenu);
    ASSERT_EQ(name2->m_lstFieldValues.GetCount(), 1);
    EXPECT_EQ(static_cast<CFieldValue*>(name2->m_lstFieldValues.GetHead())->m_strValue, "SMITH");
    const TColumnInfo* fixed2 = search2.OrderedColumns()[1];
    EXPECT_FALSE(fixed2->m_bUserEntersValue);
    EXPECT_EQ(fixed2->m_nValueSource, 2);
    EXPECT_EQ(fixed2->m_strValue, "SELECT 10");
    EXPECT_TRUE(fixed2->m_bIncludeIfEmpty);
    EXPECT_EQ(search2.m_format.m_strBorderColor, "navy");
    EXPECT_EQ(Label(search2, 0), "Go");
    EXPECT_EQ(Label(search2, 1), "Clear");

    ASSERT_EQ(records2.OrderedColumns().size(), 1u);
    EXPECT_EQ(records2.OrderedColumns()[0]->m_dwDisplayKind, MakeCode("ldtl"));
    EXPECT_EQ(records2.OrderedColumns()[0]->m_strDecimalPlaces, CString('9', 31));
    EXPECT_EQ(records2.m_nMaxRows, 25);
    EXPECT_TRUE(records2.m_bPaging);
    ASSERT_EQ(records2.m_sortOrder.GetCount(), 1u);
    // The loaded entry is looked up by the key in the new page's order, not by 900, as loading may
    // give keys of its own.
    const TSortColumn* sort2 = records2.GetSortColumn(records2.m_sortOrder.GetAt(0));
    ASSERT_NE(sort2, nullptr);
    EXPECT_FALSE(sort2->m_bAscending);
    // Owner and table were set apart on the sort column and have to come back together as one
    // qualified name.
    EXPECT_EQ(sort2->m_pColumn->GetQualifiedTable(), "SCOTT.EMP");

    ASSERT_EQ(details2.OrderedColumns().size(), 1u);
    const TColumnInfo* detail2 = details2.OrderedColumns()[0];
    // 200 characters went in; the label field keeps 127 of them.
    EXPECT_EQ(detail2->m_strLabel, CString('t', 127));
    EXPECT_TRUE(detail2->m_bEditable);
    EXPECT_TRUE(detail2->m_bRequired);
    EXPECT_EQ(detail2->m_dwDisplayKind, MakeCode("ntxt"));
    EXPECT_TRUE(details2.m_bDelete);
    EXPECT_EQ(details2.m_strDeleteTable, "DEPT");
    EXPECT_EQ(Label(details2, 2), "Drop");

    // Saved again unchanged: the same action.
    TSearchGroupSpecification again;
    // Whatever was cut or replaced in the first save, such as the long label or "html", is loaded
    // in its final form. The second save therefore has nothing more to change, and the actions
    // compare equal.
    nb::SaveSearchPage(search2, again);
    nb::SaveRecordListPage(records2, again);
    nb::SaveDetailPage(details2, again);
    EXPECT_TRUE(again.IsEqual(&action));
}

// A page whose buttons the builder never made (no window) is loaded and saved again: the
// action keeps every button title it had.
TEST_F(SearchPagesActionTest, PagesWithoutButtonsKeepTheActionsButtonTitles) {
    using Get = void (TSearchGroupSpecification::*)(CText&) const;
    using Set = void (TSearchGroupSpecification::*)(const CText&);
    // Pairs each title's getter and setter as member pointers, so one loop can set all five and
    // another can check them.
    struct Title {
        Get get;
        Set set;
        const char* text;
    };
    const Title titles[] = {
        {&TSearchGroupSpecification::GetFindButtonTitle,
         &TSearchGroupSpecification::SetFindButtonTitle, "Look"},
        {&TSearchGroupSpecification::GetSearchResetButtonTitle,
         &TSearchGroupSpecification::SetSearchResetButtonTitle, "Blank"},
        {&TSearchGroupSpecification::GetSaveButtonTitle,
         &TSearchGroupSpecification::SetSaveButtonTitle, "Store"},
        {&TSearchGroupSpecification::GetDetailsResetButtonTitle,
         &TSearchGroupSpecification::SetDetailsResetButtonTitle, "Undo"},
        {&TSearchGroupSpecification::GetDeleteButtonTitle,
         &TSearchGroupSpecification::SetDeleteButtonTitle, "Drop"},
    };
    TSearchGroupSpecification action;
    for (const Title& title : titles)
        (action.*title.set)(CText(title.text));
    // Neither page gets a button here. Loading finds no place for the titles, and saving has to
    // take the missing buttons as "leave the title" and not as an empty one.
    TSearchInfo search;
    TDetailsInfo details;
    nb::LoadSearchPage(search, action);
    nb::LoadDetailPage(details, action);
    nb::SaveSearchPage(search, action);
    nb::SaveDetailPage(details, action);
    for (const Title& title : titles) {
        CText kept;
        (action.*title.get)(kept);
        EXPECT_EQ(std::string(kept.GetString()), title.text);
    }
}

TEST_F(SearchPagesActionTest, AnOrderByEntryOutlivesItsDisplayColumn) {
    TRecordsInfo records;
    Add(records, "", "DEPT", "DNAME", "vcha");
    TSearchGroupSpecification action;
    CSortColumnInfoArray sorts;
    // Starts from an empty record, so the fields not set below have defined contents.
    TSortColumnInfoRec sort = EmptyRecord<TSortColumnInfoRec>();
    std::strcpy(sort.columnName, "DNAME");
    std::strcpy(sort.tableName, "DEPT");
    sort.ascending = kSortAscending;
    sorts.Append(sort);
    action.SetSortColumns(&sorts);
    nb::SaveRecordListPage(records, action);
    // The page has no sort entries of its own and was saved into the action just above, so the
    // sort is set again after it.
    action.SetSortColumns(&sorts);

    TRecordsInfo loaded;
    nb::LoadRecordListPage(loaded, action);
    // The display column goes; its Order By entry stays and is saved.
    const LONG key = loaded.m_order.GetAt(0);
    // The map holds plain pointers, so the column is deleted while its key can still find it, then
    // the key is removed and the order emptied. The sort entry is not touched, as it does not
    // depend on this column.
    delete loaded.GetColumn(key);
    loaded.m_columns.RemoveKey(key);
    loaded.m_order.SetSize(0);
    TSearchGroupSpecification saved;
    nb::SaveRecordListPage(loaded, saved);
    CListColumnInfoArray shown;
    saved.GetListColumns(shown);
    // Checks that the column is really gone from the saved list, so that the sort entry below
    // cannot have come from it.
    EXPECT_EQ(shown.GetCount(), 0u);
    CSortColumnInfoArray kept;
    saved.GetSortColumns(kept);
    ASSERT_EQ(kept.GetCount(), 1u);
    EXPECT_STREQ(kept.At(0).columnName, "DNAME");
}

TEST_F(SearchPagesActionTest, ANeverSavedListLoadsWithoutLimit) {
    TSearchGroupSpecification action;
    // A negative limit in the action is read as 0, which means no limit, and not as the number it
    // spells.
    CText text("-5");
    action.SetMaxRows(text);
    TRecordsInfo records;
    nb::LoadRecordListPage(records, action);
    EXPECT_EQ(records.m_nMaxRows, 0);
    records.m_nMaxRows = -7;  // never written as a huge unsigned number
    nb::SaveRecordListPage(records, action);
    // Read back as text, since the action keeps the limit as one: -7 has been written as "0".
    action.GetMaxRows(text);
    EXPECT_STREQ(text.GetString(), "0");
}

TEST_F(SearchPagesActionTest, PageTextsGoIntoANewActionAndComeBack) {
    TSearchInfo search;
    TRecordsInfo records;
    TDetailsInfo details;
    search.m_strHeader = "<h1>find</h1>";
    details.m_strUpdateResponse = "updated";
    TSearchGroupSpecification action;
    nb::InitPageTexts(search, records, details, action);
    // Set on the action and not on a page, so finding it in details2 shows that loading reads the
    // action itself.
    action.SetDeleteResponse(CText("gone"));
    TSearchInfo search2;
    TRecordsInfo records2;
    TDetailsInfo details2;
    nb::LoadPageTexts(search2, records2, details2, action);
    EXPECT_EQ(search2.m_strHeader, "<h1>find</h1>");
    EXPECT_EQ(details2.m_strUpdateResponse, "updated");
    EXPECT_EQ(details2.m_strDeleteResponse, "gone");
}

TEST_F(SearchPagesActionTest, JoinsLoadTheirTablesAndSaveUnchangedByteForByte) {
    CJoinInfoArray stored;
    // Starts from an empty record because the records are compared as raw bytes below, including
    // those after the end of each text.
    TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
    // As the builder writes them: quoted only where SQL needs it.
    std::strcpy(record.firstColumn, "DEPTNO");
    std::strcpy(record.firstTable, "DEPT");
    std::strcpy(record.secondColumn, "DEPTNO");
    std::strcpy(record.secondTable, "\"order lines\"");
    record.joinType = kJoinLeftOuter;
    std::strcpy(record.extraText, "false");
    stored.Append(record);
    // "dept" is shorter than the quoted name before it. Without clearing the field, the rest of
    // the old name would stay behind the terminating null and the byte comparison would fail.
    std::memset(record.secondTable, 0, sizeof record.secondTable);
    std::strcpy(record.secondTable, "dept");
    record.joinType = kJoinEqual;
    // Both sides now name DEPT, differing only in case, so saving has to work out this mark again
    // for the bytes to match.
    record.selfJoin = 1;
    stored.Append(record);

    CObList joins;
    CStringList tables;
    nb::LoadJoins(stored, joins, tables);
    ASSERT_EQ(joins.GetCount(), 2);
    const auto* first = static_cast<CJoinInfo*>(joins.GetHead());
    // Loading takes the quotes off the name, and saving has to put them back where the blank needs
    // them.
    EXPECT_EQ(first->GetSecondTable(), "order lines");
    EXPECT_EQ(first->GetOperator(), kJoinLeftOuter);
    // Tables once each, case ignored.
    ASSERT_EQ(tables.GetCount(), 2);
    // Three of the four table names in the two joins are DEPT in some case, so "order lines" is
    // the second and last entry.
    EXPECT_EQ(tables.GetTail(), "order lines");

    CJoinInfoArray saved;
    CString refused;
    ASSERT_TRUE(nb::SaveJoins(joins, saved, &refused));
    // Has to hold before the loop, which reads both arrays at the same index.
    ASSERT_EQ(saved.GetCount(), stored.GetCount());
    for (uint32_t i = 0; i < saved.GetCount(); ++i)
        EXPECT_EQ(std::memcmp(&saved.At(i), &stored.At(i), sizeof(TJoinCriteriaRec)), 0) << i;

    // A name that cannot be stored whole refuses the save and names it.
    static_cast<CJoinInfo*>(joins.GetTail())->SetSecondColumn(CString('c', 130));
    // `refused` receives a text that contains the whole name, not a cut one, so the user can find
    // the join it belongs to.
    EXPECT_FALSE(nb::SaveJoins(joins, saved, &refused));
    EXPECT_TRUE(refused.Find(CString('c', 130)) >= 0);
    // The two records of the earlier save are still counted: a refused save does not leave a
    // shorter list.
    EXPECT_EQ(saved.GetCount(), 2u);
    // The list does not own its joins, so they are freed here; this fixture has no TearDown for
    // them.
    nb::DeleteJoins(joins);
}

}  // namespace
