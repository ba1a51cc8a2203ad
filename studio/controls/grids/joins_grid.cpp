/*
 * Shows a search's joins as rows of five text cells and keeps each edited cell and the CJoinInfo
 * record behind its row in step. Opening a cell goes through BeginEdit, which lets the base grid
 * open the combo and then fills it from the installed catalogue; a chosen text comes back through
 * SetCellText, which may also exchange the sides or pick a new column. New rows arrive through
 * AddJoin or, for dropped columns, through InsertFromDSClipboard, and PrepareDragData writes the
 * pairs the latter reads. The catalogue pointer is shared by all joins grids and is asked for anew
 * at each use.
 */
#include "studio/controls/grids/joins_grid.h"

#include <algorithm>
#include <memory>

#include "platform/afx/dc.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/controls/grids/joins_pages.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

// The table is static, so its entries outlive this call.
void RegisterJoinsResources() {
    static const res::StringEntry strings[] = {
        {IDS_JOIN_INNER, " ="},
        {IDS_JOIN_LEFT_OUTER, "*=(Left Outer)"},
        {IDS_JOIN_RIGHT_OUTER, "=*(Right Outer)"},
        {IDS_JOIN_STANDARD,
         "Standard join chosen. Only records matching the join criterion will be returned."},
    };
    res::RegisterStrings(strings);
}
// Constructed during static initialisation with the function's address, so nothing else in this
// unit has to register the texts.
const res::Registrar registrar(&RegisterJoinsResources);

// The operator list, in combo order, with the codes the labels stand for.
constexpr UINT kOperatorItems[] = {IDS_JOIN_INNER, IDS_JOIN_LEFT_OUTER, IDS_JOIN_RIGHT_OUTER};
// Parallel to kOperatorItems: index 1, for instance, pairs the left outer label with the left
// outer code. JoinOperatorCellText and JoinOperatorFromLabel both translate by index, so an entry
// added or moved in one array needs the same change in the other.
constexpr DWORD kOperatorCodes[] = {kJoinOperatorEqual, kJoinOperatorLeftOuter,
                                    kJoinOperatorRightOuter};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Returns a reference to the one static slot, so the setter and the getter below work on the same
// pointer. It starts as null, which the grid treats like a closed data source.
IDataSourceViewCatalogue*& InstalledCatalogue() {
    static IDataSourceViewCatalogue* catalogue = nullptr;
    return catalogue;
}

// The cast relies on m_lstColumns holding nothing but CColumnInfo records. Null covers both a
// missing table and a table without columns, so callers need only one test.
const CColumnInfo* FirstColumn(const CTableInfo* table) {
    if (table == nullptr || table->m_lstColumns.IsEmpty())
        return nullptr;
    return static_cast<const CColumnInfo*>(table->m_lstColumns.GetHead());
}

}  // namespace

// Returning the former pointer lets a caller put it back later. Nothing is deleted here, neither
// the old catalogue nor the new one.
IDataSourceViewCatalogue* SetDataSourceViewCatalogue(IDataSourceViewCatalogue* catalogue) {
    IDataSourceViewCatalogue* before = InstalledCatalogue();
    InstalledCatalogue() = catalogue;
    return before;
}

IDataSourceViewCatalogue* GetDataSourceViewCatalogue() {
    return InstalledCatalogue();
}

bool IsJoinOperator(DWORD code) {
    return std::find(std::begin(kOperatorCodes), std::end(kOperatorCodes), code) !=
           std::end(kOperatorCodes);
}

// The notice for an unknown code is not among the labels of kOperatorItems. Such a text does not
// translate back: JoinOperatorFromLabel turns it into kJoinOperatorEqual.
CString JoinOperatorCellText(DWORD code) {
    for (size_t i = 0; i < std::size(kOperatorCodes); ++i)
        if (kOperatorCodes[i] == code)
            return LoadText(kOperatorItems[i]);
    return LoadText(IDS_JOIN_STANDARD);
}

// The leading blank belongs to the label: " =" matches at index 0, while "=" matches nothing and
// reaches the equal code only through the fallback.
DWORD JoinOperatorFromLabel(const CString& label) {
    for (size_t i = 0; i < std::size(kOperatorItems); ++i)
        if (label == LoadText(kOperatorItems[i]))
            return kOperatorCodes[i];
    return kJoinOperatorEqual;
}

// The first match in catalogue order wins, so of two tables with the same name under different
// owners the bare name finds the earlier one; the qualified name is needed to reach the other.
CTableInfo* FindCatalogTable(const CObList* tables, const CString& name) {
    if (tables == nullptr || name.IsEmpty())
        return nullptr;
    for (POSITION pos = tables->GetHeadPosition(); pos != nullptr;) {
        auto* table = static_cast<CTableInfo*>(tables->GetNext(pos));
        if (table->GetName().CompareNoCase(name) == 0 ||
            table->GetQualifiedName().CompareNoCase(name) == 0)
            return table;
    }
    return nullptr;
}

// Unlike the table lookup, this match is case-sensitive. For a table with the columns ID and NAME,
// otherColumn "NAME" gives NAME, but "Name" matches nothing and gives ID.
bool ChooseSideColumn(const CTableInfo* table, const CString& otherColumn, CString& column) {
    const CColumnInfo* first = FirstColumn(table);
    if (first == nullptr)
        return false;
    for (POSITION pos = table->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
        const auto* candidate = static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos));
        if (candidate->GetColumnName() == otherColumn) {
            column = candidate->GetColumnName();
            return true;
        }
    }
    column = first->GetColumnName();
    return true;
}

// Only the bottom edge moves, so the combo keeps the cell's corner and width, which PlaceEditor
// relies on when it compares them. A count of 25 is cut to 10 before the height is worked out.
CRect JoinComboRect(const CRect& cell, int itemCount, int textHeight, bool multibyteCodePage) {
    CRect place = cell;
    place.bottom += HitsComboListHeight(std::min(itemCount, kJoinComboMaxVisible), textHeight,
                                        multibyteCodePage);
    return place;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CJoinsGridListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CJoinsGridListCtrl, CGridListCtrl)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CJoinsGridListCtrl::OnDeleteRowsMessage)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CJoinsGridListCtrl::OnJoinsDragEnter)
END_MESSAGE_MAP()

CJoinsGridListCtrl::CJoinsGridListCtrl() {
    // The starting style; BeginEdit later sets or clears just the sort bit on top of it.
    m_dwComboStyle = cc::kGridComboDropList;
}

CJoinsGridListCtrl::~CJoinsGridListCtrl() = default;

// Null means either that no catalogue is installed or that no data source is open. The grid keeps
// no copy of the pointer, since the data source can change between two calls.
const CObList* CJoinsGridListCtrl::Catalogue() {
    cc::IDataSourceViewCatalogue* catalogue = cc::GetDataSourceViewCatalogue();
    return catalogue != nullptr ? catalogue->GetCatalogTables() : nullptr;
}

// Gives null when the row has no record or its record is of another class, so callers test the
// result before touching the join.
CJoinInfo* CJoinsGridListCtrl::JoinAt(int row) const {
    return dynamic_cast<CJoinInfo*>(static_cast<CObject*>(GetRowRecord(row)));
}

// ---- Cells ------------------------------------------------------------------------------

BOOL CJoinsGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* join = dynamic_cast<CJoinInfo*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || join == nullptr)
        return FALSE;
    // This order fixes the column numbers used throughout the class: 0 and 1 are the first side's
    // table and column, 2 the operator, 3 and 4 the second side's table and column. A side's
    // column is thus found at its table's number plus one.
    cells.Add(join->GetFirstTable());
    cells.Add(join->GetFirstColumn());
    cells.Add(cc::JoinOperatorCellText(join->GetOperator()));
    cells.Add(join->GetSecondTable());
    cells.Add(join->GetSecondColumn());
    return TRUE;
}

// Matches MakeDefaultJoin, which gives null without a catalogue. An open data source with an empty
// table list still allows a row.
BOOL CJoinsGridListCtrl::CanInsertRow() {
    return Catalogue() != nullptr ? TRUE : FALSE;
}

BOOL CJoinsGridListCtrl::IsCellEditable(int column, int) {
    return column >= 0 && column < m_nColumns ? TRUE : FALSE;
}

void CJoinsGridListCtrl::InsertNewRow() {
    AddJoin(nullptr);
}

BOOL CJoinsGridListCtrl::BeginEdit(int row, int column) {
    // Only the table lists are sorted; columns keep the catalogue's order.
    if (column == 0 || column == 3)
        m_dwComboStyle |= cc::kGridComboSort;
    else
        m_dwComboStyle &= ~cc::kGridComboSort;
    // The sort bit has to be settled before this call, which opens the editor. Filling comes
    // afterwards because it needs the combo's window, and it is skipped when no combo became
    // visible.
    const BOOL result = CGridListCtrl::BeginEdit(row, column);
    if (result && m_combo.GetSafeHwnd() != nullptr && m_combo.IsWindowVisible())
        FillJoinCombo(row, column);
    return result;
}

void CJoinsGridListCtrl::FillComboItems(int) {
    // The combo opens only with items; FillJoinCombo replaces them for the name cells.
    m_combo.SetItemTable(cc::kOperatorItems, static_cast<int>(std::size(cc::kOperatorItems)));
}

// Replaces the items the base grid opened the combo with and sizes the combo for the new list.
// Both placement fields are cleared first, so after any early return PlaceEditor leaves the base
// grid's placement alone. The operator column returns at once and keeps its fixed items.
void CJoinsGridListCtrl::FillJoinCombo(int row, int column) {
    m_joinComboRect.SetRectEmpty();
    m_nJoinListHeight = 0;
    if (column == 2)
        return;
    m_combo.ResetContent();
    const CString current = GetCellText(row, column);
    const CObList* tables = Catalogue();
    if (tables == nullptr) {
        // Nothing to choose from: the cell keeps what it holds.
        if (!current.IsEmpty())
            m_combo.SetCurSel(m_combo.AddString(current));
        return;
    }
    if (column == 0 || column == 3) {
        for (POSITION pos = tables->GetHeadPosition(); pos != nullptr;)
            m_combo.AddString(static_cast<CTableInfo*>(tables->GetNext(pos))->GetName());
    } else {
        // The table name stands in the cell to the left: column 1 reads cell 0 and column 4 reads
        // cell 3. If the catalogue does not know that table, the list stays empty.
        const CString table = GetCellText(row, column - 1);
        if (const CTableInfo* info = cc::FindCatalogTable(tables, table)) {
            for (POSITION pos = info->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
                const auto* c = static_cast<const CColumnInfo*>(info->m_lstColumns.GetNext(pos));
                m_combo.AddString(c->GetColumnName());
            }
        }
    }
    // A text missing from the list leaves the combo without a selection; it is not added as it is
    // when there is no catalogue.
    if (!current.IsEmpty()) {
        const int item = m_combo.FindStringExact(-1, current);
        if (item >= 0)
            m_combo.SetCurSel(item);
    }

    int textHeight = 0;
    {
        // A fresh device context carries the system's default font, so the combo's own font is
        // selected before measuring and the former one is put back before the context goes. If
        // measuring fails, the height stays 0.
        CClientDC dc(&m_combo);
        CFont* font = m_combo.GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC metrics{};
        if (dc.GetTextMetrics(&metrics))
            textHeight = metrics.tmHeight;
        if (old != nullptr)
            dc.SelectObject(old);
    }
    CRect cell;
    if (!GetCellRect(&cell, row, column))
        return;
    m_joinComboRect =
        cc::JoinComboRect(cell, m_combo.GetCount(), textHeight, IsMultibyteCodePage() != FALSE);
    // Kept apart from the rectangle so that PlaceEditor can add it to wherever the cell stands
    // later, for example after scrolling.
    m_nJoinListHeight = m_joinComboRect.Height() - cell.Height();
    m_combo.MoveWindow(&m_joinComboRect, TRUE);
    m_combo.Invalidate();
    m_combo.SetFocus();
    // The combo's own posted placement would put back the height of the operator list.
    PostMessage(WM_GRIDLIST_PLACEEDITOR, 0, 0);
}

// Lets the base grid place the editor first, then moves the combo again if it no longer lines up
// with its cell, adding back the list height FillJoinCombo worked out.
void CJoinsGridListCtrl::PlaceEditor() {
    CGridListCtrl::PlaceEditor();
    // Only a list the grid filled and sized itself.
    if (m_joinComboRect.IsRectEmpty() || m_nCurrentColumn == 2 || !IsEditing())
        return;
    CRect cell;
    if (!GetCellRect(&cell, m_nCurrentRow, m_nCurrentColumn))
        return;
    cell.bottom += m_nJoinListHeight;
    CRect now;
    m_combo.GetWindowRect(&now);
    ScreenToClient(&now);
    // Only the corner and the width are compared. The window rectangle of a closed drop-down list
    // leaves out the open list, so comparing heights would report a difference even when the combo
    // is in place.
    if (now.TopLeft() == cell.TopLeft() && now.Width() == cell.Width())
        return;
    m_joinComboRect = cell;
    m_combo.MoveWindow(&m_joinComboRect, TRUE);
    m_combo.Invalidate();
}

// Must run before the new table is stored in the join, because it moves the join's present values.
// Take A.ID = B.REF and choose B for the first side: cell 3 holds B, so the join becomes B.REF =
// A.ID. The cells are written with SetItemText, since SetCellText would store into the record
// again and come back here.
void CJoinsGridListCtrl::SwapSidesIfSameTable(int row, int column, const CString& table,
                                              CJoinInfo* join) {
    if (table.IsEmpty() || join == nullptr)
        return;
    if (table != GetCellText(row, column == 0 ? 3 : 0))
        return;
    const CString firstTable = join->GetFirstTable();
    const CString firstColumn = join->GetFirstColumn();
    join->SetFirstTable(join->GetSecondTable());
    join->SetFirstColumn(join->GetSecondColumn());
    join->SetSecondTable(firstTable);
    join->SetSecondColumn(firstColumn);
    // From the join: the edited cell already shows the new table.
    SetItemText(row, 0, join->GetFirstTable());
    SetItemText(row, 1, join->GetFirstColumn());
    SetItemText(row, 3, join->GetSecondTable());
    SetItemText(row, 4, join->GetSecondColumn());
}

// Expects the join to hold the new table already and oldTable to be the one before it. An
// unchanged table keeps its column, as does a side that had no table yet. If C replaces A in
// A.CODE = B.ID, the first column becomes ID when C has one, otherwise C's first column.
void CJoinsGridListCtrl::PickColumnForTable(int row, int column, const CString& oldTable,
                                            CJoinInfo* join) {
    if (oldTable.IsEmpty() || join == nullptr)
        return;
    const bool first = column == 0;
    const CString table = first ? join->GetFirstTable() : join->GetSecondTable();
    if (table == oldTable)
        return;
    CString chosen = first ? join->GetFirstColumn() : join->GetSecondColumn();
    const CString other = first ? join->GetSecondColumn() : join->GetFirstColumn();
    // A table the catalogue does not know, or one without columns, leaves the side's column as it
    // was in both record and cell.
    if (!cc::ChooseSideColumn(cc::FindCatalogTable(Catalogue(), table), other, chosen))
        return;
    if (first)
        join->SetFirstColumn(chosen);
    else
        join->SetSecondColumn(chosen);
    SetItemText(row, column + 1, chosen);
}

BOOL CJoinsGridListCtrl::SetCellText(int row, int column, const CString& text) {
    // The cell is written first, so during a swap it already shows the new table while the record
    // still holds the old one. A row without a CJoinInfo gets no more than this.
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    CJoinInfo* join = JoinAt(row);
    if (join == nullptr)
        return result;
    switch (column) {
        case 0: {
            SwapSidesIfSameTable(row, 0, text, join);
            // Read after the swap on purpose. When the sides were exchanged, this is already the
            // chosen table, so PickColumnForTable sees no change and keeps the column that moved
            // with it.
            const CString old = join->GetFirstTable();
            join->SetFirstTable(text);
            PickColumnForTable(row, 0, old, join);
            break;
        }
        case 1:
            join->SetFirstColumn(text);
            break;
        case 2:
            join->SetOperator(cc::JoinOperatorFromLabel(text));
            break;
        case 3: {
            SwapSidesIfSameTable(row, 3, text, join);
            // As for the first side, read after the swap so that an exchanged column is not chosen
            // anew.
            const CString old = join->GetSecondTable();
            join->SetSecondTable(text);
            PickColumnForTable(row, 3, old, join);
            break;
        }
        case 4:
            join->SetSecondColumn(text);
            break;
        default:
            break;
    }
    return result;
}

// ---- Joins ------------------------------------------------------------------------------

CJoinInfo* CJoinsGridListCtrl::MakeDefaultJoin() {
    // The columns stay unset here; AddJoin fills them in. The caller owns the result.
    const CObList* tables = Catalogue();
    if (tables == nullptr)
        return nullptr;
    auto join = std::make_unique<CJoinInfo>();
    join->SetOperator(kJoinOperatorEqual);
    // Builds on the first row's first table so that new joins start from the same table. With the
    // catalogue A, B, C and a first row starting at B, the new join runs from B to A. A catalogue
    // with a single table leaves the second side empty.
    if (const CJoinInfo* head = JoinAt(0); head != nullptr && GetItemCount() > 0)
        join->SetFirstTable(head->GetFirstTable());
    else if (!tables->IsEmpty())
        join->SetFirstTable(static_cast<CTableInfo*>(tables->GetHead())->GetName());
    for (POSITION pos = tables->GetHeadPosition(); pos != nullptr;) {
        const CString name = static_cast<CTableInfo*>(tables->GetNext(pos))->GetName();
        if (name != join->GetFirstTable()) {
            join->SetSecondTable(name);
            break;
        }
    }
    return join.release();
}

void CJoinsGridListCtrl::AddJoin(CJoinInfo* join) {
    // An open editor belongs to the current row, which changes below, so its text is stored first.
    if (IsEditing())
        EndEdit(TRUE);
    const bool made = join == nullptr;
    // Holds the join from here on, so each early return deletes it, including one passed in by the
    // caller.
    std::unique_ptr<CJoinInfo> owned(made ? MakeDefaultJoin() : join);
    if (owned == nullptr || m_pRowRecords == nullptr)
        return;
    // Both columns are chosen here, for a passed join too, as long as its tables are found. With
    // ORDERS (ID, DATE) and CLIENTS (NAME, ID) the first side takes ID and the second takes ID as
    // well, by name, not NAME, its first column.
    const CObList* tables = Catalogue();
    if (const CColumnInfo* first =
            cc::FirstColumn(cc::FindCatalogTable(tables, owned->GetFirstTable())))
        owned->SetFirstColumn(first->GetColumnName());
    CString second = owned->GetSecondColumn();
    if (cc::ChooseSideColumn(cc::FindCatalogTable(tables, owned->GetSecondTable()),
                             owned->GetFirstColumn(), second))
        owned->SetSecondColumn(second);

    CStringArray cells;
    if (!GetRowCells(owned.get(), cells))
        return;
    // Given up only once the cells are known to be complete; from here the row-record list owns
    // the join. Record and row are both added at the end, which keeps their positions equal.
    CJoinInfo* record = owned.release();
    m_pRowRecords->AddTail(static_cast<CObject*>(record));
    const int row = GetItemCount();
    InsertRow(cells, row);
    for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
        SetRowSelected(r, FALSE);
    SetRowSelected(row, TRUE);
    m_nCurrentRow = row;
    // A passed join opens at its second table, a default join at its first.
    BeginEdit(row, made ? 0 : 3);
}

CJoinInfo* CJoinsGridListCtrl::MakeJoinFromColumns(const CColumnInfo* a, const CColumnInfo* b) {
    const CObList* tables = Catalogue();
    if (tables == nullptr || a == nullptr)
        return nullptr;
    auto join = std::make_unique<CJoinInfo>();
    const CString table = a->GetTableName();
    join->SetFirstTable(table);
    join->SetFirstColumn(a->GetColumnName());
    // A second column of the same table cannot form the other side, so it is ignored and a partner
    // is looked for below.
    if (b != nullptr && b->GetTableName() != table) {
        join->SetSecondTable(b->GetTableName());
        join->SetSecondColumn(b->GetColumnName());
        return join.release();
    }
    if (const CJoinInfo* head = JoinAt(0); head != nullptr && GetItemCount() > 0) {
        // Takes the side of the first row that is not the dragged column's own table. With A.ID =
        // B.REF in that row, a column of A is joined to B.REF and a column of C to A.ID.
        const bool firstSide = head->GetFirstTable() != table;
        join->SetSecondTable(firstSide ? head->GetFirstTable() : head->GetSecondTable());
        join->SetSecondColumn(firstSide ? head->GetFirstColumn() : head->GetSecondColumn());
        return join.release();
    }
    // With no row to follow, the first other table that has a column is used. If there is none,
    // the join is still returned, with its second side empty.
    for (POSITION pos = tables->GetHeadPosition(); pos != nullptr;) {
        const auto* candidate = static_cast<const CTableInfo*>(tables->GetNext(pos));
        const CColumnInfo* first = cc::FirstColumn(candidate);
        if (candidate->GetName() != table && first != nullptr) {
            join->SetSecondTable(candidate->GetName());
            join->SetSecondColumn(first->GetColumnName());
            break;
        }
    }
    return join.release();
}

LRESULT CJoinsGridListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard* clipboard) {
    // Asks the ancestors whether the query may be edited; an answer of 0 refuses the drop before
    // anything has changed.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    if (IsEditing())
        EndEdit(TRUE);
    m_nCurrentColumn = -1;
    // Rows of other grids travel on the same clipboard; they are no columns to join.
    if (m_pRowRecords == nullptr || clipboard == nullptr || clipboard->GetCount() == 0 ||
        clipboard->m_content != TDSInfoClipboard::Content::kCatalogColumns)
        return 0;
    if (!SetDataSource(clipboard->m_pDataSource))
        return 0;
    int at = DropRowOf(*clipboard);
    const int start = at;
    // Entries 0 and 1 make the first join, 2 and 3 the next, which is the order PrepareDragData
    // writes them in.
    for (int t = 0; t < clipboard->GetCount(); t += 2) {
        const CColumnInfo* a = cc::FirstColumn(clipboard->GetAt(t));
        const CColumnInfo* b = cc::FirstColumn(clipboard->GetAt(t + 1));
        // Moves a lone usable column into a. If both are null, MakeJoinFromColumns gives null and
        // the pair is skipped before a is read for its operator.
        if (a == nullptr)
            std::swap(a, b);
        std::unique_ptr<CJoinInfo> join(MakeJoinFromColumns(a, b));
        if (join == nullptr)
            continue;
        // Columns dragged from a joins grid carry their join's code on both sides, so either one
        // will do after the exchange. Any other value leaves the operator of the new join
        // untouched.
        if (cc::IsJoinOperator(a->m_dwOperator))
            join->SetOperator(a->m_dwOperator);
        InsertRecordAt(join.release(), at);
        ++at;
    }
    const int inserted = at - start;
    if (inserted == 0)
        return 0;
    SelectRowRange(start, inserted);
    // A single new row becomes the current one; after several, no row is current.
    m_nCurrentRow = inserted == 1 ? start : -1;
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    return 0;
}

void* CJoinsGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    TDSInfoClipboard* clipboard = StartColumnDrag(dropScreenPoint);
    if (clipboard == nullptr)
        return nullptr;
    const auto addSide = [clipboard](const CString& table, const CString& column, DWORD code) {
        CTableInfo entryTable;
        entryTable.SetName(table);
        // As the Windows version filled it: the entry's owner text names the side's column.
        entryTable.SetOwner(column);
        CTableInfo* entry = clipboard->AddTableEntry(&entryTable);
        // Quotes are taken off for the lookup only; the table entry keeps the names as the join
        // holds them.
        CString lookupTable = table;
        CString lookupColumn = column;
        corvane::shell::StripEnclosingQuotes(lookupTable);
        corvane::shell::StripEnclosingQuotes(lookupColumn);
        std::unique_ptr<CColumnInfo> dragged =
            cc::FindCurrentDataSourceColumn(lookupTable, lookupColumn);
        // A column that is not found still travels, with just its names. Leaving it out would
        // shift the entries after it and pair the wrong sides on insertion.
        if (dragged == nullptr) {
            dragged = std::make_unique<CColumnInfo>();
            dragged->SetColumnName(column);
            dragged->SetTableName(table);
        }
        dragged->m_dwOperator = code;
        clipboard->AddColumnEntry(entry, dragged.get());
    };
    // Each selected join adds its first side and then its second, so the clipboard receives whole
    // pairs.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = GetNextItem(row, LVNI_SELECTED)) {
        const CJoinInfo* join = JoinAt(row);
        if (join == nullptr)
            continue;
        addSide(join->GetFirstTable(), join->GetFirstColumn(), join->GetOperator());
        addSide(join->GetSecondTable(), join->GetSecondColumn(), join->GetOperator());
    }
    return clipboard;
}

LRESULT CJoinsGridListCtrl::DeleteSelectedRows(WPARAM wParam, LPARAM) {
    return DeleteSelectedRowsOf(wParam);
}

// ---- Messages ---------------------------------------------------------------------------

LRESULT CJoinsGridListCtrl::OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam) {
    // Goes through the virtual method, so a derived grid can replace the deletion without its own
    // message entry.
    return DeleteSelectedRows(wParam, lParam);
}

LRESULT CJoinsGridListCtrl::OnJoinsDragEnter(WPARAM wParam, LPARAM lParam) {
    // The drop marker is drawn for every drag; only data-source items are accepted.
    CDragListCtrl::OnDragEnter(wParam, lParam);
    return wParam == kDragDataDataSource ? 1 : 0;
}
