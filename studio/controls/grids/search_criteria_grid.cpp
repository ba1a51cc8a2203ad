/*
 * Builds the rows of the Search editor's WHERE and HAVING grids from dropped columns and carries
 * edits of the HAVING function back into its record. A drop is put to the property sheet through
 * m_pOwningSheet, which has to be set beforehand, as a null pointer refuses the drop.
 * CreateRowRecord turns a column into a criterion, and for HAVING rows GetRowCells lays that
 * criterion out as cells. The function of a HAVING row has two forms, shown as NONE but stored as
 * an empty string, and two small converters translate between them.
 */
#include "studio/controls/grids/search_criteria_grid.h"

#include <iterator>

#include "platform/win32/resources.h"
#include "studio/controls/grids/search_pages.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

void RegisterFunctionNames() {
    // These texts are more than labels: a chosen function's text is also what goes into the
    // record, so changing one changes what new records hold.
    static const res::StringEntry strings[] = {
        {IDS_FUNCTION_MAX, "MAX"},     {IDS_FUNCTION_MIN, "MIN"},
        {IDS_FUNCTION_AVG, "AVG"},     {IDS_FUNCTION_SUM, "SUM"},
        {IDS_FUNCTION_COUNT, "COUNT"}, {IDS_FUNCTION_COUNT_DISTINCT, "COUNT DISTINCT"},
        {IDS_FUNCTION_NONE, "NONE"},
    };
    res::RegisterStrings(strings);
}
// A namespace-scope object, so the names are handed over during static initialisation and no grid
// has to ask for it.
const res::Registrar registrar(&RegisterFunctionNames);

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

ISearchSheetGrids* SearchSheet(CWnd* sheet) {
    return dynamic_cast<ISearchSheetGrids*>(sheet);
}

}  // namespace

// The order matters beyond display: the summary column grid hides NONE by passing a count of 6
// instead of 7, which works as long as NONE stays last.
const UINT kGroupFunctionItems[7] = {
    IDS_FUNCTION_MAX,  IDS_FUNCTION_MIN,   IDS_FUNCTION_AVG,
    IDS_FUNCTION_SUM,  IDS_FUNCTION_COUNT, IDS_FUNCTION_COUNT_DISTINCT,
    IDS_FUNCTION_NONE,
};

CString GroupFunctionCellText(const CString& function) {
    return function.IsEmpty() ? LoadText(IDS_FUNCTION_NONE) : function;
}

// The comparison is exact, so "NONE" gives an empty string while "SUM" comes back unchanged. An
// empty text also comes back empty, so a caller that must tell it from NONE has to look at the
// text itself.
CString GroupFunctionFromCell(const CString& text) {
    return text == LoadText(IDS_FUNCTION_NONE) ? CString() : text;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// ---- The WHERE criteria -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSearchCriteriaListCtrl, CCriteriaGridListCtrl)

CSearchCriteriaListCtrl::CSearchCriteriaListCtrl() : CSearchCriteriaListCtrl(0) {}

// The HAVING grid passes 1 here for its function column, the plain WHERE grid 0.
CSearchCriteriaListCtrl::CSearchCriteriaListCtrl(int extraColumns)
    : CCriteriaGridListCtrl(extraColumns) {}

CSearchCriteriaListCtrl::~CSearchCriteriaListCtrl() = default;

CObject* CSearchCriteriaListCtrl::CreateRowRecord(CColumnInfo* column) {
    if (column == nullptr)
        return nullptr;
    // A separator row has no column behind it and may be nameless; any other column without a name
    // yields no record.
    if (column->GetType() != cc::kCellKindSeparator && column->GetColumnName().IsEmpty())
        return nullptr;
    // A search keeps a criterion whose value is empty unless the user says otherwise.
    return MakeCriterion(column, new CCriteriaInfo, "false");
}

BOOL CSearchCriteriaListCtrl::CanAcceptDSClipboard(TDSInfoClipboard* clipboard) {
    return AskOwnerToAcceptDrop(clipboard);
}

BOOL CSearchCriteriaListCtrl::AskOwnerToAcceptDrop(TDSInfoClipboard* clipboard) {
    if (clipboard == nullptr)
        return FALSE;
    // The cast gives null both for an unset pointer and for a window that is not a Search sheet,
    // and either way the drop is refused.
    cc::ISearchSheetGrids* sheet = cc::SearchSheet(m_pOwningSheet);
    if (sheet == nullptr)
        return FALSE;
    return sheet->AcceptDroppedData(clipboard) ? TRUE : FALSE;
}

LRESULT CSearchCriteriaListCtrl::InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) {
    const LRESULT result = CCriteriaGridListCtrl::InsertFromDSClipboard(wParam, clipboard);
    // The sheet may have joined a new table while it approved the drop.
    if (cc::ISearchSheetGrids* sheet = cc::SearchSheet(m_pOwningSheet))
        sheet->RefreshJoinsPage();
    return result;
}

// ---- The HAVING criteria ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSelSumCriteriaListCtrl, CSearchCriteriaListCtrl)

CSelSumCriteriaListCtrl::CSelSumCriteriaListCtrl() : CSearchCriteriaListCtrl(1) {}

CSelSumCriteriaListCtrl::~CSelSumCriteriaListCtrl() = default;

LRESULT CSelSumCriteriaListCtrl::InsertFromDSClipboard(WPARAM wParam,
                                                       TDSInfoClipboard* clipboard) {
    return CCriteriaGridListCtrl::InsertFromDSClipboard(wParam, clipboard);
}

BOOL CSelSumCriteriaListCtrl::GetRowCells(void* record, CStringArray& cells) {
    // A void pointer cannot be cast dynamically, so it goes through CObject first; records must
    // therefore be stored in the list as CObject pointers. A null record or one of another class
    // ends in FALSE with no cells added.
    auto* criterion = dynamic_cast<CGroupCriteriaInfo*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || criterion == nullptr)
        return FALSE;
    // The conjunction rule is the criteria grid's; its cells are replaced by this layout.
    CStringArray plain;
    if (!CCriteriaGridListCtrl::GetRowCells(record, plain))
        return FALSE;
    // The order of these additions is the column order: conjunction at 0, function at 1, which is
    // kFunctionColumn, then the criterion's own cells.
    cells.Add(cc::ConjunctionCellText(criterion->GetConjunction()));
    cells.Add(cc::GroupFunctionCellText(criterion->GetGroupFunction()));
    AppendCriterionCells(criterion, criterion->GetColumnName(), cells);
    return TRUE;
}

CObject* CSelSumCriteriaListCtrl::CreateRowRecord(CColumnInfo* column) {
    if (column == nullptr)
        return nullptr;
    const DWORD kind = column->GetType();
    if (kind != cc::kCellKindSeparator && column->GetColumnName().IsEmpty())
        return nullptr;
    auto* record = new CGroupCriteriaInfo;
    // Copying comes first so that the settings below overwrite what the column brought along. A
    // separator leaves early with just the copied data and its conjunction.
    record->CopyFrom(column);
    record->SetConjunction("and ");
    if (kind == cc::kCellKindSeparator)
        return record;
    CString function;
    // The function the selection page already holds for this column is preferred; MAX fills in
    // when the page holds none or the parent is not a selection page.
    if (auto* page = dynamic_cast<cc::ISelectionPageGrids*>(GetParent()))
        function = page->GetColumnFunction(column->GetTableName(), column->GetColumnName());
    if (function.IsEmpty())
        function = cc::LoadText(cc::IDS_FUNCTION_MAX);
    // A HAVING criterion starts afresh: what a dragged criterion carried is not taken over.
    record->SetGroupFunction(function);
    record->SetOperator("iseq");
    record->SetValue(CString());
    record->SetIncludeIfEmpty("false");
    record->SetQuoteValue(cc::DefaultQuoteValue(CString(), kind));
    return record;
}

BOOL CSelSumCriteriaListCtrl::IsCellEditable(int column, int row) {
    // The base class decides first whether the cell may be edited; the mode is set afterwards so
    // that this grid's choice is the one in force.
    if (!CSearchCriteriaListCtrl::IsCellEditable(column, row))
        return FALSE;
    // Functions only from the list; conjunctions, operators and truth values may be typed.
    SetMode(column == kFunctionColumn ? cc::kGridComboDropList : cc::kGridComboDropDown);
    return TRUE;
}

void CSelSumCriteriaListCtrl::FillComboItems(int column) {
    if (column == kFunctionColumn) {
        m_combo.SetItemTable(cc::kGroupFunctionItems,
                             static_cast<int>(std::size(cc::kGroupFunctionItems)));
        return;
    }
    CSearchCriteriaListCtrl::FillComboItems(column);
}

BOOL CSelSumCriteriaListCtrl::SetCellText(int row, int column, const CString& text) {
    if (column == kFunctionColumn || column == TextColumn()) {
        // Both columns go straight to the plain grid, past the criteria grid's own handling.
        // Choosing "NONE" leaves that word in the cell while the record gets an empty function.
        const BOOL result = CGridListCtrl::SetCellText(row, column, text);
        // The column text changes only through the custom-text command.
        if (column == kFunctionColumn) {
            if (auto* criterion = dynamic_cast<CGroupCriteriaInfo*>(CriterionAt(row)))
                criterion->SetGroupFunction(cc::GroupFunctionFromCell(text));
        }
        return result;
    }
    return CSearchCriteriaListCtrl::SetCellText(row, column, text);
}

void CSelSumCriteriaListCtrl::RenameCustomText(const CString& oldText, const CString& newText) {
    cc::RenameCustomRows(*this, TextColumn(), oldText, newText);
}
