// The criteria grid: its rules (conjunctions, editable and read-only cells, defaults by kind) as
// plain functions, and the grid itself over a real SQLite catalogue read through unixODBC:
// criteria loaded, dropped, deleted, reordered by dragging, edited in place and dragged out
// into another criteria grid.

#include "studio/controls/grids/criteria_grid.h"
#include "studio/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/controls/catalogue_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;
using corvane::test::WaitFor;

// ---- The rules --------------------------------------------------------------------------

TEST(CriteriaRules, ConjunctionRule) {
    // The three flags describe the row's position: the first in the grid, directly below a
    // separator, or a separator itself.
    struct Case {
        bool first, belowSeparator, separator;
        const char* stored;
        const char* kept;
    };
    // Stored conjunctions are padded to four characters, "and " and "or  ", and "none" means there
    // is none. Being first outweighs the stored text. A row below a separator loses its
    // conjunction unless it is itself a separator. Elsewhere "none" or an empty text becomes "and
    // ", and a stored "or  " stays.
    const Case cases[] = {
        {true, false, false, "and ", "none"},  {true, false, false, "or  ", "none"},
        {false, true, false, "or  ", "none"},  // a group starts without one
        {false, true, true, "or  ", "or  "},   // a separator joins its group to what precedes
        {false, false, true, "none", "and "},  {false, false, false, "none", "and "},
        {false, false, false, "", "and "},     {false, false, false, "or  ", "or  "},
        {false, false, false, "and ", "and "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.first ? " first" : "") +
                     (c.belowSeparator ? " below separator" : "") +
                     (c.separator ? " separator" : ""));
        EXPECT_EQ(cc::RuleConjunction(c.first, c.belowSeparator, c.separator, c.stored), c.kept);
    }
    // The record keeps the word "none", but the cell shows nothing for it.
    EXPECT_EQ(cc::ConjunctionCellText("none"), "");
    EXPECT_EQ(cc::ConjunctionCellText("or  "), "or  ");
}

TEST(CriteriaRules, EditableCells) {
    struct Case {
        const char* name;
        cc::CriteriaCell cell;
        bool editable;
    };
    // The base cell is one that passes the general checks: six columns, one row selected, a record
    // present, no flags set. Each case then differs from it in what its name says.
    auto cell = [](int column, int row) {
        cc::CriteriaCell c;
        c.column = column;
        c.row = row;
        c.columnCount = 6;
        c.selectedCount = 1;
        c.hasRecord = true;
        return c;
    };
    // The cell is taken by value, so the change is made to a copy and the caller gets that copy
    // back.
    auto with = [](cc::CriteriaCell c, auto change) {
        change(c);
        return c;
    };
    const Case cases[] = {
        {"value of a criterion", cell(3, 1), true},
        {"conjunction of the second row", cell(0, 1), true},
        {"conjunction of the first row", cell(0, 0), false},
        {"the column", cell(1, 2), false},
        {"outside the columns", cell(6, 2), false},
        {"negative column", cell(-1, 2), false},
        {"two rows selected", with(cell(3, 1), [](auto& c) { c.selectedCount = 2; }), false},
        {"read-only", with(cell(3, 1), [](auto& c) { c.readOnly = true; }), false},
        {"separator's conjunction", with(cell(0, 1), [](auto& c) { c.separator = true; }), true},
        {"separator's operator", with(cell(2, 1), [](auto& c) { c.separator = true; }), false},
        {"below a separator: conjunction",
         with(cell(0, 2), [](auto& c) { c.belowSeparator = true; }), false},
        {"below a separator: value", with(cell(3, 2), [](auto& c) { c.belowSeparator = true; }),
         true},
        {"no record",
         with(cell(0, 2),
              [](auto& c) {
                  // Without a record the separator rule does not apply: the conjunction cell stays
                  // editable although belowSeparator is set.
                  c.hasRecord = false;
                  c.belowSeparator = true;
              }),
         true},
        {"group grid: column 2 is the text",
         with(cell(2, 1),
              [](auto& c) {
                  // The text column is fixed and cannot be edited, wherever it lies. With
                  // textColumn at 2, column 2 is refused and column 1, refused in the six-column
                  // layout, opens.
                  c.textColumn = 2;
                  c.columnCount = 7;
              }),
         false},
        {"group grid: column 1 is the function",
         with(cell(1, 1),
              [](auto& c) {
                  c.textColumn = 2;
                  c.columnCount = 7;
              }),
         true},
    };
    // The name goes into the failure message, since the cell struct itself would print as nothing
    // readable.
    for (const Case& c : cases)
        EXPECT_EQ(cc::IsCriteriaCellEditable(c.cell), c.editable) << c.name;
}

TEST(CriteriaRules, ReadOnlyFields) {
    // Kinds are four-letter codes packed into a DWORD, so they are compared as numbers.
    const DWORD text = MakeTypeCode("text");
    const DWORD varchar = MakeTypeCode("vcha");
    const DWORD integer = MakeTypeCode("long");
    const DWORD bit = MakeTypeCode("bool");
    struct Case {
        const char* op;
        DWORD kind;
        // The expected read-only state of fields 3, 4 and 5, which are the value, the include flag
        // and the quote flag.
        bool value, include, quote;
    };
    // The two null tests lock all three fields whatever the kind. "cont" and "swth" lock the
    // include flag, and "cont" does so on an integer too. "ewth" locks it for text and for the
    // custom kind but not for an integer or a column of unknown kind. A bit column's quote is
    // locked even under plain equality.
    const Case cases[] = {
        {"iseq", varchar, false, false, false}, {"inul", varchar, true, true, true},
        {"nnul", integer, true, true, true},    {"cont", integer, false, true, false},
        {"swth", text, false, true, false},     {"ewth", text, false, true, false},
        {"ewth", integer, false, false, false}, {"ewth", cc::kCellKindCustom, false, true, false},
        {"iseq", bit, false, false, true},      {"gthn", cc::kCellKindColumn, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.kind));
        EXPECT_EQ(cc::IsCriteriaFieldReadOnly(3, c.op, c.kind), c.value);
        EXPECT_EQ(cc::IsCriteriaFieldReadOnly(4, c.op, c.kind), c.include);
        EXPECT_EQ(cc::IsCriteriaFieldReadOnly(5, c.op, c.kind), c.quote);
        // The fields outside 3 to 5 are never locked by this rule, whatever the operator.
        for (int field : {0, 1, 2, 6})
            EXPECT_FALSE(cc::IsCriteriaFieldReadOnly(field, c.op, c.kind)) << field;
    }
}

TEST(CriteriaRules, DefaultsByKind) {
    struct Case {
        // Four letters and the terminating zero.
        char kind[5];
        bool textLike, numeric;
        const char* quote;
    };
    // The bit kind counts as numeric and so is not quoted by default. The two date kinds are
    // neither text nor numeric, yet they are quoted.
    const Case cases[] = {
        {"text", true, false, "true"},  {"vcha", true, false, "true"},
        {"lcha", true, false, "true"},  {"!CST", true, false, "true"},
        {"!VAR", true, false, "true"},  {"long", false, true, "false"},
        {"shor", false, true, "false"}, {"dobl", false, true, "false"},
        {"floa", false, true, "false"}, {"deci", false, true, "false"},
        {"mone", false, true, "false"}, {"rowi", false, true, "false"},
        {"bool", false, true, "false"}, {"date", false, false, "true"},
        {"tims", false, false, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const DWORD kind = MakeTypeCode(c.kind);
        EXPECT_EQ(cc::IsTextLikeKind(kind), c.textLike);
        EXPECT_EQ(cc::IsNumericKind(kind), c.numeric);
        // For the kinds in this table, greying is the exact opposite of being text-like, so dates
        // lose the text operators too. The unknown kind checked after the loop is the exception.
        EXPECT_EQ(cc::GreysTextOperators(kind), !c.textLike);
        EXPECT_EQ(cc::DefaultQuoteValue("", kind), c.quote);
        // What a dragged criterion carries wins.
        EXPECT_EQ(cc::DefaultQuoteValue("maybe", kind), "maybe");
    }
    // A column of unknown kind keeps every operator.
    EXPECT_FALSE(cc::GreysTextOperators(cc::kCellKindColumn));
    // With no kind to go by, the value is quoted, the same default as for text.
    EXPECT_EQ(cc::DefaultQuoteValue("", cc::kCellKindColumn), "true");
    // The first argument is what the criterion already carries and the second the fallback. The
    // fallback counts just when the first is empty, so "false" beats "true" in the last line.
    EXPECT_EQ(cc::DefaultIncludeIfEmpty("", "true"), "true");
    EXPECT_EQ(cc::DefaultIncludeIfEmpty("", "false"), "false");
    EXPECT_EQ(cc::DefaultIncludeIfEmpty("false", "true"), "false");
}

// ---- The grid over a real catalogue -----------------------------------------------------

using corvane::test::SqliteCatalogue;

using Owner = corvane::test::ChangeOwner;

using corvane::test::CellPressPoint;
using corvane::test::DeleteRecords;
using corvane::test::DragRowTo;
using corvane::test::RowsOf;
using corvane::test::SelectRows;

// A criterion as the Delete and Update editors load it.
CCriteriaInfo* Criterion(const char* text, const char* table, const char* conjunction = "and ",
                         const char* op = "iseq") {
    // The caller owns the new object until it is put into a record list, which DeleteRecords later
    // empties and frees.
    auto* c = new CCriteriaInfo;
    c->SetColumnName(text);
    c->SetTableName(table);
    c->SetConjunction(conjunction);
    c->SetOperator(op);
    return c;
}

CCriteriaInfo* Separator() {
    auto* c = new CCriteriaInfo;
    // The kind is what marks a record as a separator; there is no separate flag or class for it.
    c->SetKind(cc::kCellKindSeparator);
    c->SetOperator("");
    return c;
}

// Joins a window with two criteria grids to a table read from a real database. The fixture owns
// the table description and the data source, while the shared clipboard and the current catalogue
// merely point at them.
class CriteriaGridTest : public corvane::test::CatalogueGuiTest {
public:
    void SetUp() override {
        // When StartGui reports failure nothing is built, and TearDown has to allow for that.
        if (!StartGui())
            return;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                   640, nullptr, nullptr));
        OpenGrid(grid, records, CRect(10, 10, 880, 300), 1801);
        OpenGrid(other, otherRecords, CRect(10, 320, 880, 610), 1802);
        ReadCatalogue();
        // This stores a pointer to a member of the fixture in shared state, so TearDown has to
        // take it back.
        corvane::shell::SetCurrentDataSourceCatalog(&catalogue);
    }
    void TearDown() override {
        // GoogleTest runs TearDown for a skipped test as well, and then there are no windows or
        // records to clean up.
        if (IsSkipped())
            return;
        // Cleared before the windows go, so that nothing running during destruction can look up
        // columns in a catalogue about to disappear.
        corvane::shell::SetCurrentDataSourceCatalog(nullptr);
        // The grids go with their owner, and the records are freed after that, as the rows refer
        // to them.
        owner.DestroyWindow();
        DeleteRecords(records);
        DeleteRecords(otherRecords);
        GetDSInfoClipboard().Clear();
        // Reports message boxes that were expected and did not appear, and clears them so they
        // cannot answer a question in the next test.
        modal::VerifyAndClear();
    }

    void OpenGrid(CCriteriaGridListCtrl& g, CPtrList& list, const CRect& rect, UINT id) {
        corvane::test::OpenGrid(g, owner, rect, id,
                                {" ", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"},
                                140, &list);
    }

    void ReadCatalogue() {
        std::vector<std::unique_ptr<CTableInfo>> read;
        // The table is dropped first, so a database left by an earlier run does not make the
        // create statement fail. The three columns give one integer key, one text and one bit
        // column.
        catalogue.Read(login_,
                       {"drop table if exists crit_items",
                        "create table crit_items (id integer primary key, name varchar(30), "
                        "active bit)"},
                       {"crit_items"}, read);
        ASSERT_EQ(read.size(), 1u);
        // The description is moved into the fixture because the local vector ends with this
        // function, while drops and drags need the table later.
        items = std::move(read.front());
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->GetColumnCount(), 3);
        corvane::test::UseSqliteDataSource(dataSource);
    }

    // Drops the named columns of the table (all when none are named) below the rows, posted to
    // the grid and up as the data-source tree does.
    void Drop(CCriteriaGridListCtrl& g, std::vector<std::string> only = {}) {
        // The clipboard is a single shared object. Clearing it removes what an earlier drop left,
        // and the data source is then set again.
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &dataSource;
        corvane::test::AddTableColumns(clipboard, {items.get()}, only);
        // A point below the last row makes the drop append, so the columns arrive in table order.
        corvane::test::PostDrop(g, clipboard, corvane::test::BelowRowsPoint(g));
    }

    void Load(std::vector<CCriteriaInfo*> criteria) {
        // The cast to CObject* fixes the address that is stored in the untyped list; reading has
        // to go back through CObject* in the same way.
        for (CCriteriaInfo* c : criteria)
            records.AddTail(static_cast<CObject*>(c));
        grid.FillRows();
    }
    std::vector<std::string> Cells(CCriteriaGridListCtrl& g, int column) {
        std::vector<std::string> cells;
        for (int i = 0; i < g.GetItemCount(); ++i)
            cells.emplace_back(static_cast<LPCSTR>(g.GetItemText(i, column)));
        return cells;
    }
    std::vector<std::string> Conjunctions(CPtrList& list) {
        // Reads the records and not the cells. The two differ on purpose: "none" in the record is
        // an empty cell.
        std::vector<std::string> texts;
        POSITION pos = list.GetHeadPosition();
        while (pos != nullptr) {
            // The untyped pointer becomes CObject* first, because that is how it was stored, and
            // then the criterion.
            auto* c = static_cast<CCriteriaInfo*>(static_cast<CObject*>(list.GetNext(pos)));
            texts.emplace_back(static_cast<LPCSTR>(c->GetConjunction()));
        }
        return texts;
    }
    CCriteriaInfo* Record(CCriteriaGridListCtrl& g, int row) {
        // Gives null when the row's record is no criterion; the callers use rows they have just
        // loaded or dropped.
        return dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(g.GetRowRecord(row)));
    }
    // Opens the cell's editor, puts the text in it and commits it, as Enter does.
    void EditCell(int row, int column, const char* text) {
        corvane::test::EditCell(grid, row, column, text);
    }

    Owner owner;
    CCriteriaGridListCtrl grid;
    CCriteriaGridListCtrl other;
    CPtrList records;
    CPtrList otherRecords;
    SqliteCatalogue catalogue;
    // The catalogue table that Drop takes its columns from. It lives as long as the fixture, so it
    // outlasts the drops.
    std::unique_ptr<CTableInfo> items;
    CDSPref dataSource;
};

TEST_P(CriteriaGridTest, LoadedCriteriaFollowTheConjunctionRule) {
    // The rule is applied on loading and written back: "a" is first and gets "none", "b" keeps "or
    // ", the separator gets "and ", "c" loses its "or  " because it starts a group, and "d" turns
    // from "none" into "and ".
    Load({Criterion("a", "t"), Criterion("b", "t", "or  "), Separator(),
          Criterion("c", "t", "or  "), Criterion("d", "t", "none")});
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "or  ", "and ", "", "and "}));
    EXPECT_EQ(Conjunctions(records),
              (std::vector<std::string>{"none", "or  ", "and ", "none", "and "}));
    // The cell joins table and column with a dot; a separator has neither, and its cell stays
    // empty.
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"t.a", "t.b", "", "t.c", "t.d"}));
    EXPECT_EQ(Cells(grid, 2), (std::vector<std::string>{"=", "=", "", "=", "="}));

    // Which cells open an editor: the separator only its conjunction, the row below it not its
    // conjunction, the first row never its conjunction, the column never.
    struct Case {
        int row, column;
        bool editable;
    };
    const Case cases[] = {{0, 0, false}, {0, 3, true},  {1, 0, true},  {1, 1, false},
                          {2, 0, true},  {2, 2, false}, {2, 3, false}, {3, 0, false},
                          {3, 2, true},  {4, 0, true},  {4, 5, true}};
    for (const Case& c : cases) {
        // Row -1 in the next call means the selected row, so the selection has to be set first.
        SelectRows(grid, {c.row});
        EXPECT_EQ(grid.IsCellEditable(c.column, -1) != FALSE, c.editable)
            << c.row << "," << c.column;
    }
    // With two rows selected no cell opens an editor.
    SelectRows(grid, {1, 3});
    // The row is named here, but the selection count decides: with two rows selected the answer is
    // no for each of the six columns.
    for (int column = 0; column < 6; ++column)
        EXPECT_FALSE(grid.IsCellEditable(column, 1)) << column;
    // The press point is in the grid's coordinates, while the click goes to the rows widget, hence
    // the mapping. A plain click must not start an edit either.
    const CPoint value = CellPressPoint(grid, 1, 3);
    corvane::test::ClickAt(RowsOf(grid),
                           RowsOf(grid)->mapFrom(grid.GetWidget(), QPoint(value.x, value.y)));
    EXPECT_FALSE(grid.IsEditing());
}

TEST_P(CriteriaGridTest, DroppedColumnsTakeTheirDefaultsFromTheDriversKind) {
    // No column names are given, so the whole table is dropped: id, name and active, in that
    // order.
    Drop(grid);
    ASSERT_EQ(Cells(grid, 1),
              (std::vector<std::string>{"crit_items.id", "crit_items.name", "crit_items.active"}));
    // The kinds come from the driver's description of the columns, and the defaults checked below
    // depend on them.
    EXPECT_EQ(Record(grid, 0)->GetKind(), kColumnLong);
    EXPECT_EQ(Record(grid, 1)->GetKind(), kColumnVarChar);
    EXPECT_EQ(Record(grid, 2)->GetKind(), kColumnBit);
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "and "}));
    EXPECT_EQ(Conjunctions(records), (std::vector<std::string>{"none", "and ", "and "}));
    EXPECT_EQ(Cells(grid, 2), (std::vector<std::string>{"=", "=", "="}));
    EXPECT_EQ(Cells(grid, 3), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Cells(grid, 4), (std::vector<std::string>{"true", "true", "true"}));
    // Quoting follows the kind: false for the integer and the bit column, true for the varchar.
    EXPECT_EQ(Cells(grid, 5), (std::vector<std::string>{"false", "true", "false"}));
    EXPECT_EQ(Record(grid, 2)->GetQuoteValue(), "false");
    EXPECT_EQ(Record(grid, 0)->GetOperator(), "iseq");
    // Three columns in one drop count as one change.
    EXPECT_EQ(owner.modified, 1);
    // The quote of a bit column is never edited.
    EXPECT_TRUE(grid.IsCellReadOnly(2, 5));
    // The row comes first here and the column second, the reverse of IsCellEditable.
    EXPECT_FALSE(grid.IsCellReadOnly(1, 5));

    // The operator list: the text operators grey for the integer, not for the varchar.
    const std::vector<std::string> textOperators = {"Contains", "Begins with", "Ends with"};
    struct Case {
        int row;
        bool grey;
    };
    // The bit column greys the same three operators as the integer. They stay in the list, so the
    // count is 12 in each case.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.row);
        SelectRows(grid, {c.row});
        ASSERT_TRUE(grid.BeginEdit(c.row, 2));
        ASSERT_EQ(grid.m_combo.GetCount(), 12);
        EXPECT_EQ(grid.m_combo.GetText(), "=");
        for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
            CString label;
            grid.m_combo.GetLBText(i, label);
            const bool textOperator =
                std::find(textOperators.begin(), textOperators.end(),
                          std::string(static_cast<LPCSTR>(label))) != textOperators.end();
            // An entry is grey when the column's kind calls for it and the label is a text
            // operator. Both halves are checked, so greying "=" by mistake would fail too.
            EXPECT_EQ(grid.m_combo.IsItemGrey(i) != FALSE, c.grey && textOperator) << label.Str();
        }
        grid.EndEdit(FALSE);
    }

    // "Ends with" makes the include cell read-only on text, not on an integer.
    EditCell(1, 2, "Ends with");
    // The same operator on the integer row, to show that the kind and not the operator alone
    // decides about the include cell.
    EditCell(0, 2, "Ends with");
    EXPECT_EQ(Record(grid, 1)->GetOperator(), "ewth");
    EXPECT_TRUE(grid.IsCellReadOnly(1, 4));
    EXPECT_FALSE(grid.IsCellReadOnly(0, 4));
}

TEST_P(CriteriaGridTest, NullTestsSetIncludeAndQuoteAndGreyTheValue) {
    Drop(grid, {"name"});
    // The value is entered before the null test is chosen, so it can be seen to survive while its
    // cell is locked.
    EditCell(0, 3, "Smith");
    EditCell(0, 2, "Is Null");
    // The pointer stays good for the rest of the test, because edits change the record in place
    // and no row is removed.
    CCriteriaInfo* c = Record(grid, 0);
    EXPECT_EQ(c->GetOperator(), "inul");
    EXPECT_EQ(c->GetIncludeIfEmpty(), "true");
    // The varchar column started with "true" here; choosing the null test itself changes it.
    EXPECT_EQ(c->GetQuoteValue(), "false");
    EXPECT_EQ(grid.GetItemText(0, 2), "Is Null");
    EXPECT_EQ(grid.GetItemText(0, 4), "true");
    EXPECT_EQ(grid.GetItemText(0, 5), "false");
    for (int column : {3, 4, 5}) {
        EXPECT_TRUE(grid.IsCellReadOnly(0, column)) << column;
        EXPECT_FALSE(grid.IsCellEditable(column, 0)) << column;
    }
    // Back to "=": editable again, texts kept.
    EditCell(0, 2, "=");
    EXPECT_EQ(c->GetOperator(), "iseq");
    for (int column : {3, 4, 5})
        EXPECT_TRUE(grid.IsCellEditable(column, 0)) << column;
    EXPECT_EQ(c->GetValue(), "Smith");
    // What the null test set is kept when the operator goes back to "=": the quote flag stays
    // "false" and does not return to the varchar default "true". A maintainer must not expect the
    // old flags to be restored.
    EXPECT_EQ(c->GetIncludeIfEmpty(), "true");
    EXPECT_EQ(c->GetQuoteValue(), "false");

    EditCell(0, 2, "Is Not Null");
    EXPECT_EQ(c->GetOperator(), "nnul");
    // A typed operator that is no label is kept as typed.
    EditCell(0, 2, "like");
    // The labels are turned into codes, as "Is Null" becomes "inul". A text without a matching
    // label is stored as it stands and shown the same way.
    EXPECT_EQ(c->GetOperator(), "like");
    EXPECT_EQ(grid.GetItemText(0, 2), "like");
}

TEST_P(CriteriaGridTest, ALongStoredValueIsKeptWholeUnlessEdited) {
    const std::string longValue(200, 'v');
    auto* c = Criterion("name", "crit_items");
    c->SetValue(longValue.c_str());
    Load({c});
    ASSERT_TRUE(grid.BeginEdit(0, 3));
    // The limit holds for what the editor accepts. A commit with no typing therefore has to leave
    // the record alone, or a long value could be cut down to the editor's text.
    EXPECT_EQ(grid.m_editor.m_nTextLimit, cc::kCriteriaTextLimit);
    grid.EndEdit(TRUE);
    EXPECT_EQ(std::string(c->GetValue()), longValue);
    EXPECT_EQ(std::string(grid.GetItemText(0, 3)), longValue);
    // Edited, it is what the user left.
    EditCell(0, 3, "short");
    EXPECT_EQ(c->GetValue(), "short");
}

TEST_P(CriteriaGridTest, TheRuleHoldsAfterDeletionInsertionAndReorder) {
    // Rows of both kinds are needed: the separator at index 2 divides the list, so the steps below
    // can change what is first and what lies below it.
    Load({Criterion("a", "t"), Criterion("b", "t", "or  "), Separator(), Criterion("c", "t"),
          Criterion("d", "t")});
    grid.SetFocus();
    // Deleting the first row: the row that moves up loses its conjunction.
    SelectRows(grid, {0});
    // Registered before the key is sent, since the question is asked and answered within that
    // call.
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    QTest::keyClick(grid.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"t.b", "", "t.c", "t.d"}));
    // "t.b" moves up to the first place and loses its "or  "; the separator and the row below it
    // are as before.
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "", "and "}));
    // The change goes into the record too, so the former "or  " is gone for good and does not come
    // back when the row moves down again.
    EXPECT_EQ(Conjunctions(records), (std::vector<std::string>{"none", "and ", "none", "and "}));

    // Deleting the separator from the Edit menu: the row below it gets "and ".
    SelectRows(grid, {1});
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    // The menu command takes the same path as the Delete key and asks the same question.
    grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "and "}));
    EXPECT_EQ(Conjunctions(records), (std::vector<std::string>{"none", "and ", "and "}));

    // A separator inserted above "t.d" takes "t.d"'s conjunction away.
    SelectRows(grid, {2});
    // The new separator goes above the selected row, so "t.d" moves from index 2 to index 3.
    grid.SendMessage(WM_COMMAND, ID_INSERT_SEPARATOR, 0);
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"t.b", "t.c", "", "t.d"}));
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "and ", ""}));
    EXPECT_EQ(Conjunctions(records), (std::vector<std::string>{"none", "and ", "and ", "none"}));

    // Dragging the first row down: it gets "and ", the new first row loses its conjunction.
    SelectRows(grid, {});
    // The drop lands on row 2, the separator, and the row goes in before it, which gives t.c, t.b,
    // separator, t.d.
    DragRowTo(grid, 0, 1, grid, CellPressPoint(grid, 2, 1));
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"t.c", "t.b", "", "t.d"}));
    EXPECT_EQ(Cells(grid, 0), (std::vector<std::string>{"", "and ", "and ", ""}));
    // "t.b" had no conjunction as the first row and now gets the default "and ". The rule is
    // applied to the new order after the move.
    EXPECT_EQ(Conjunctions(records), (std::vector<std::string>{"none", "and ", "and ", "none"}));
    // Both expected questions were asked, so no answer is left over.
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(CriteriaGridTest, RowsDragOutWithTheirAttributes) {
    Drop(grid);
    // The attributes are moved away from their defaults first; otherwise a row rebuilt from the
    // catalogue alone would look the same in the other grid.
    EditCell(0, 2, ">");
    EditCell(0, 3, "7");
    EditCell(1, 3, "Smith");
    EditCell(1, 4, "false");
    EditCell(1, 5, "false");

    // Only data-source items are accepted when they enter; the rows arrive all the same.
    EXPECT_EQ(other.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    // The reply to the enter message covers the data-source word alone. Rows get 0 here, and the
    // drags below still deliver them.
    EXPECT_EQ(other.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
    EXPECT_EQ(other.SendMessage(WM_DRAGDROP_ENTER, kDragDataVariables, 0), 0);

    SelectRows(grid, {});
    // The selection was cleared before, so the row under the press is the one that travels.
    DragRowTo(grid, 0, 1, other, CPoint(40, 40));
    SelectRows(grid, {});
    DragRowTo(grid, 1, 1, other, CPoint(40, 40));
    ASSERT_EQ(Cells(other, 1), (std::vector<std::string>{"crit_items.id", "crit_items.name"}));
    CCriteriaInfo* id = Record(other, 0);
    CCriteriaInfo* name = Record(other, 1);
    EXPECT_EQ(id->GetOperator(), "gthn");
    EXPECT_EQ(id->GetValue(), "7");
    EXPECT_EQ(id->GetQuoteValue(), "false");
    // This flag was not edited, so it arrives with the default "true" it was given when first
    // dropped.
    EXPECT_EQ(id->GetIncludeIfEmpty(), "true");
    EXPECT_EQ(id->GetKind(), kColumnLong);
    EXPECT_EQ(name->GetValue(), "Smith");
    EXPECT_EQ(name->GetIncludeIfEmpty(), "false");
    EXPECT_EQ(name->GetQuoteValue(), "false");
    // The receiving grid applies its own conjunction rule: its first row gets "none" and the
    // second "and ".
    EXPECT_EQ(Conjunctions(otherRecords), (std::vector<std::string>{"none", "and "}));
    EXPECT_EQ(Cells(other, 0), (std::vector<std::string>{"", "and "}));
    // The source keeps its rows.
    EXPECT_EQ(grid.GetItemCount(), 3);

    // What travelled: catalogue columns, looked up in the catalogue, with the attributes.
    SelectRows(grid, {0});
    auto* clipboard = static_cast<TDSInfoClipboard*>(grid.PrepareDragData(CPoint(1, 2), 0));
    // The drag data is the shared clipboard itself and no copy, so the next drag or drop
    // overwrites it.
    ASSERT_EQ(clipboard, &GetDSInfoClipboard());
    EXPECT_EQ(clipboard->m_content, TDSInfoClipboard::Content::kCatalogColumns);
    ASSERT_EQ(clipboard->GetCount(), 1);
    CTableInfo* entry = clipboard->GetAt(0);
    EXPECT_EQ(entry->GetName(), "crit_items");
    ASSERT_EQ(entry->GetColumnCount(), 1);
    auto* column = static_cast<CColumnInfo*>(entry->m_lstColumns.GetHead());
    // The criterion was never given a key mark by the test. It comes from the catalogue entry of
    // id, the primary key, while the operator in the next check comes from the row.
    EXPECT_TRUE(column->m_bKey);
    EXPECT_EQ(column->GetOperator(), "gthn");
    SelectRows(grid, {});
    // With no row selected there is nothing to drag, and null says so.
    EXPECT_EQ(grid.PrepareDragData(CPoint(1, 2), 0), nullptr);
}

TEST_P(CriteriaGridTest, ExpressionRowsAreNoColumns) {
    Drop(grid, {"id"});
    ASSERT_EQ(grid.GetItemCount(), 1);
    // What an expression grid puts on the clipboard for a row "and x = 1".
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    // The content mark is what tells these entries from catalogue columns; the structure around
    // them is the same.
    clipboard.m_content = TDSInfoClipboard::Content::kExpressionRows;
    CTableInfo table;
    table.SetName("ExpressionInfo");
    CTableInfo* entry = clipboard.AddTableEntry(&table);
    CColumnInfo row;
    // Expression rows borrow the column fields: the name holds the conjunction, the value the left
    // side, the aggregate the operator and the owner the right side. Read as a column, this would
    // give a criterion on a column called "and ".
    row.SetColumnName("and ");
    row.SetValue("x");
    row.SetAggregate("iseq");
    row.SetOwner("1");
    clipboard.AddColumnEntry(entry, &row);
    // Dropping "id" above already counted as a change, so the counter starts again for the refused
    // drop.
    owner.modified = 0;
    corvane::test::PostDrop(grid, clipboard, corvane::test::ScreenPointOf(grid, CPoint(20, 20)));
    EXPECT_EQ(Cells(grid, 1), (std::vector<std::string>{"crit_items.id"}));
    EXPECT_EQ(records.GetCount(), 1);
    EXPECT_EQ(owner.modified, 0);
    // The refused drop must not leave "ExpressionInfo" behind as the current table.
    EXPECT_EQ(grid.m_strCurrentTable, "crit_items");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CriteriaGridTest, ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             // The label becomes the suffix of the test name, and GoogleTest
                             // accepts just letters, digits and underscores there.
                             return info.param.label;
                         });

}  // namespace
