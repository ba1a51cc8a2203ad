/*
 * Edits the selected columns, ORDER BY, GROUP BY and group criteria of a query, showing the
 * controls that fit the select type. m_lists holds the records; the list boxes work on its lists
 * directly, while the two grids work on pointer lists of their own. TakeGridRows therefore brings
 * the grids' rows into m_lists before it is read or changed, and GiveGridRows hands the result
 * back. Loading fills m_lists and ApplySelectType then sets up the controls; saving first commits
 * open cell edits. Messages from the child controls bring the lists and the order columns' links
 * back in step.
 */
#include "studio/dbeditors/selection_page.h"

#include <array>
#include <vector>

#include "model/property_search.h"
#include "model/search_action.h"
#include "platform/core/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/dbeditors/core/select_layout.h"
#include "studio/services/action_windows.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kList =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY;
constexpr DWORD kGrid =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED;

// The selected-columns list box and the summary grid start at the same place, since the select
// type decides which of them is shown. LayoutControls moves the controls from these first
// positions.
const res::DialogItemTemplate kItems[] = {
    {"STATIC", CSelectionPage::IDC_TYPE_LABEL, "Select &Type:", 6, 8, 46, 8, kLabel, 0},
    {"COMBOBOX", CSelectionPage::IDC_SELECT_TYPE, "", 54, 6, 100, 60,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", CSelectionPage::IDC_COLUMNS_LABEL, "Select &Columns:", 6, 26, 70, 8, kLabel, 0},
    {"STATIC", CSelectionPage::IDC_ORDER_LABEL, "O&rder By Columns:", 150, 26, 70, 8, kLabel, 0},
    {"LISTBOX", CSelectionPage::IDC_COLUMNS, "", 6, 36, 138, 100, kList, 0},
    {"SysListView32", CSelectionPage::IDC_SUMMARY_GRID, "", 6, 36, 138, 80, kGrid, 0},
    {"LISTBOX", CSelectionPage::IDC_ORDER_BY, "", 150, 36, 138, 40,
     kList | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0},
    {"STATIC", CSelectionPage::IDC_GROUP_LABEL, "&Group By Columns:", 150, 82, 70, 8, kLabel, 0},
    {"LISTBOX", CSelectionPage::IDC_GROUP_BY, "", 150, 92, 138, 40, kList, 0},
    {"BUTTON", CSelectionPage::IDC_CRITERIA_BUTTON, "&Show Group Criteria >>", 6, 120, 90, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"SysListView32", CSelectionPage::IDC_CRITERIA_GRID, "", 6, 160, 282, 42, kGrid, 0},
};
const res::DialogTemplate kPage = {0, 0,        294,     150, WS_CHILD | DS_CONTROL,
                                   0, "Select", nullptr, 0,   kItems};

void RegisterSelectionPageResources() {
    static const res::StringEntry strings[] = {
        {CSelectionPage::IDS_SHOW_CRITERIA, "&Show Group Criteria >>"},
        {CSelectionPage::IDS_HIDE_CRITERIA, "H&ide Group Criteria <<"},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterSelectionPageResources);

// The order must match the values of db::SelectType, because the type is cast to the combo box
// index. The combo box has no CBS_SORT style, so AddString keeps this order.
const char* const kSelectTypeItems[] = {"Normal", "Summaries of Groups", "Summary of All  Rows"};

db::SelectSize SizeOf(CWnd* control) {
    if (control == nullptr || control->GetSafeHwnd() == nullptr)
        return {};
    CRect rect;
    control->GetWindowRect(&rect);
    return {rect.Width(), rect.Height()};
}

void Place(CWnd* control, const db::SelectRect& rect) {
    if (control != nullptr && control->GetSafeHwnd() != nullptr)
        control->MoveWindow(rect.left, rect.top, rect.width, rect.height, TRUE);
}

void Show(CWnd* control, bool show) {
    if (control == nullptr || control->GetSafeHwnd() == nullptr)
        return;
    if ((control->IsWindowVisible() != FALSE) != show)
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// IsWindowVisible also looks at the parent windows, so a control on a hidden page counts as not
// visible.
bool Visible(CWnd& control) {
    return control.GetSafeHwnd() != nullptr && control.IsWindowVisible();
}

// Whether the window is the control or inside it (a grid's rows take the focus).
bool IsWithin(CWnd* window, CWnd& control) {
    if (window == nullptr || control.GetSafeHwnd() == nullptr)
        return false;
    return window->GetSafeHwnd() == control.GetSafeHwnd() ||
           ::IsChild(control.GetSafeHwnd(), window->GetSafeHwnd());
}

// Hidden controls are left out because a hidden one can lie under the visible one. PtInRect
// excludes the right and bottom edges: a control from x 100 to 200 holds 199 but not 200.
bool HoldsScreenPoint(CWnd& control, CPoint point) {
    if (!Visible(control))
        return false;
    CRect rect;
    control.GetWindowRect(&rect);
    return rect.PtInRect(point) != FALSE;
}

// FindIndex gives null for a row past the end, so a match whose row has gone yields an empty name,
// which ReplaceMatch takes as nothing to rename.
CString ColumnNameAt(CObList* list, int row) {
    if (list == nullptr || row < 0)
        return CString();
    POSITION at = list->FindIndex(row);
    auto* record = at != nullptr ? dynamic_cast<CColumnBaseInfo*>(list->GetAt(at)) : nullptr;
    return record != nullptr ? record->GetColumnName() : CString();
}

// The editor frame holding the window, found up its parent chain.
std::pair<CWnd*, corvane::shell::CActionEditorFrame*> EditorFrameOf(CWnd* window) {
    // Returns the same object twice: as a CWnd to move it, and as the frame class for its track
    // sizes.
    for (CWnd* w = window; w != nullptr; w = w->GetParent()) {
        if (auto* frame = dynamic_cast<corvane::shell::CActionEditorFrame*>(w))
            return {w, frame};
    }
    return {nullptr, nullptr};
}

}  // namespace

IMPLEMENT_DYNCREATE(CSelectionPage, CSearchActionPage)

BEGIN_MESSAGE_MAP(CSelectionPage, CSearchActionPage)
ON_WM_SIZE()
ON_CBN_SELCHANGE(CSelectionPage::IDC_SELECT_TYPE, &CSelectionPage::OnSelectTypeChange)
ON_BN_CLICKED(CSelectionPage::IDC_CRITERIA_BUTTON, &CSelectionPage::OnCriteriaButton)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSelectionPage::OnDropData)
ON_MESSAGE(WM_ACTIONMODIFIED, &CSelectionPage::OnActionModified)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CSelectionPage::OnListContentChanged)
END_MESSAGE_MAP()

CSelectionPage::CSelectionPage() : CSearchActionPage(res::RegisterDialogOnce(kTemplate, &kPage)) {
    // These pointers lead to members of the page and stay valid as long as it lives. The list
    // boxes get the lists of m_lists themselves, the grids separate row lists.
    m_columnsList.m_pItemList = &m_lists.columns;
    m_orderByList.m_pItemList = &m_lists.orderBy;
    m_groupByList.m_pItemList = &m_lists.groupBy;
    m_summaryGrid.m_pRowRecords = &m_summaryRows;
    m_criteriaGrid.m_pRowRecords = &m_criteriaRows;
}

CSelectionPage::~CSelectionPage() {
    delete m_pDataSource;
}

BOOL CSelectionPage::OnInitDialog() {
    CSearchActionPage::OnInitDialog();
    m_typeCombo.SubclassDlgItem(IDC_SELECT_TYPE, this);
    for (const char* item : kSelectTypeItems)
        m_typeCombo.AddString(item);
    m_columnsList.SubclassDlgItem(IDC_COLUMNS, this);
    m_orderByList.SubclassDlgItem(IDC_ORDER_BY, this);
    m_groupByList.SubclassDlgItem(IDC_GROUP_BY, this);
    m_summaryGrid.SubclassDlgItem(IDC_SUMMARY_GRID, this);
    m_criteriaGrid.SubclassDlgItem(IDC_CRITERIA_GRID, this);
    // The lists reach the other pages through the sheet.
    CWnd* sheet = GetParent();
    m_columnsList.m_pSheet = m_orderByList.m_pSheet = m_groupByList.m_pSheet = sheet;
    m_summaryGrid.m_pOwningSheet = m_criteriaGrid.m_pOwningSheet = sheet;
    SetupGridColumns();
    // ApplySelectType reads the type from the combo box, so the loaded type must be set there
    // first. SetCurSel sends no CBN_SELCHANGE, so the handler does not run here.
    m_typeCombo.SetCurSel(static_cast<int>(m_lists.GetSelectType()));
    ApplySelectType();
    return TRUE;
}

BOOL CSelectionPage::OnKillActive() {
    const BOOL result = CSearchActionPage::OnKillActive();
    // Leaving the tab writes the page into the specification. The answer returned is the base's; a
    // column refused by the save is kept in m_strRefusedColumn.
    SaveToSpecification();
    return result;
}

void CSelectionPage::EnableControls() {
    for (UINT id : {IDC_CRITERIA_GRID, IDC_SUMMARY_GRID, IDC_SELECT_TYPE, IDC_ORDER_LABEL,
                    IDC_GROUP_LABEL, IDC_COLUMNS, IDC_ORDER_BY, IDC_GROUP_BY, IDC_CRITERIA_BUTTON,
                    IDC_TYPE_LABEL, IDC_COLUMNS_LABEL}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_bEditable);
    }
}

void CSelectionPage::SetActionItem(corvane::controls::ISearchActionItem* pItem) {
    m_columnsList.m_pActionItem = m_orderByList.m_pActionItem = m_groupByList.m_pActionItem = pItem;
}

// ---- Load and save ----------------------------------------------------------------------

void CSelectionPage::LoadFromSpecification(TSearchSpecification* pSpecification) {
    // A null specification leaves the page as it was, unlike the Joins page, which empties itself.
    if (pSpecification == nullptr)
        return;
    // An open edit writes into a record, so it has to end while the old records still exist.
    EndCellEditing();
    // The grids must not show records the reload deletes.
    m_summaryRows.RemoveAll();
    m_criteriaRows.RemoveAll();
    // Points to a record of the old lists, which the reload replaces; kept, it could be compared
    // with or taken for a new one.
    m_pOrderAddition = nullptr;
    // The cached definition was made from the old specification. GetDataSource makes a new one
    // when it is next asked.
    delete m_pDataSource;
    m_pDataSource = nullptr;
    m_lists.Load(*pSpecification);
    GiveGridRows();
    // Before the window exists only the lists are loaded; OnInitDialog fills the controls from
    // them later.
    if (GetSafeHwnd() == nullptr)
        return;
    SetupGridColumns();
    // Must come before ApplySelectType, which would otherwise force the previously shown type on
    // the newly loaded lists.
    m_typeCombo.SetCurSel(static_cast<int>(m_lists.GetSelectType()));
    ApplySelectType();
}

BOOL CSelectionPage::SaveToSpecification() {
    // The order matters: the commit puts the typed text into the grid's record, TakeGridRows
    // brings the grid's rows into m_lists, and only then does the save see both.
    EndCellEditing();
    TakeGridRows();
    m_strRefusedColumn.Empty();
    const db::SelectSaveRefusal refusal = m_lists.Save();
    if (refusal.IsEmpty())
        return TRUE;
    // The page can name one column, so the first of the refused ones is reported.
    m_strRefusedColumn = refusal.columns[0];
    return FALSE;
}

void CSelectionPage::EndCellEditing() {
    for (CGridListCtrl* grid : {static_cast<CGridListCtrl*>(&m_summaryGrid),
                                static_cast<CGridListCtrl*>(&m_criteriaGrid)}) {
        if (grid->GetSafeHwnd() != nullptr && grid->IsEditing())
            grid->CommitCellEdit();
    }
}

// ---- The grids' rows --------------------------------------------------------------------

bool CSelectionPage::SummaryShown() const {
    return m_lists.GetSelectType() != db::SelectType::kNormal;
}

// Makes m_lists agree with the grids, then the grids with m_lists. In a summary type, a change to
// m_lists.columns or groupCriteria needs GiveGridRows before the next call here, or the older grid
// rows overwrite it. In Normal, with A, B, C in the list box and A, B still in the summary rows,
// nothing is taken for the columns and the grid is given all three.
void CSelectionPage::TakeGridRows() {
    auto take = [](const CPtrList& rows, CObList& list) {
        list.RemoveAll();
        for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;)
            list.AddTail(static_cast<CObject*>(rows.GetNext(pos)));
    };
    // Only the grid the type shows edits the selected columns; the list box edits them in
    // Normal, and the grid then is given them again.
    if (SummaryShown())
        take(m_summaryRows, m_lists.columns);
    take(m_criteriaRows, m_lists.groupCriteria);
    GiveGridRows();
}

// Only pointers are copied, so a grid and m_lists share each record and an edit inside a record
// shows in both. Only added, removed or moved rows need passing on.
void CSelectionPage::GiveGridRows() {
    auto give = [](const CObList& list, CPtrList& rows) {
        rows.RemoveAll();
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            rows.AddTail(list.GetNext(pos));
    };
    give(m_lists.columns, m_summaryRows);
    give(m_lists.groupCriteria, m_criteriaRows);
}

void CSelectionPage::Refresh() {
    GiveGridRows();
    if (GetSafeHwnd() == nullptr)
        return;
    // The present top index is handed to each refill so that the list can keep its scroll
    // position.
    m_columnsList.Refill(m_columnsList.GetTopIndex());
    m_orderByList.Refill(m_orderByList.GetTopIndex());
    m_groupByList.Refill(m_groupByList.GetTopIndex());
    m_summaryGrid.FillRows();
    m_criteriaGrid.FillRows();
}

// ---- Layout -----------------------------------------------------------------------------

void CSelectionPage::SetupGridColumns() {
    // Runs at dialog start and again on each load. Once the summary grid has columns, both grids
    // are taken as set up and keep the widths the user gave them.
    if (m_summaryGrid.GetSafeHwnd() == nullptr || m_summaryGrid.GetColumnCount() > 0)
        return;
    CRect client;
    GetClientRect(&client);
    const bool large = IsLargeDialogFont() != FALSE;
    const std::array<int, 2> summary = db::SummaryGridColumnWidths(client.Width(), large);
    CUIntArray headings;
    CUIntArray widths;
    // The order fixes the cell indexes used elsewhere: ShowMatch and ReplaceMatch take cell 1 of
    // this grid as the column.
    for (UINT heading : {IDS_HEADING_FUNCTION, IDS_HEADING_COLUMN})
        headings.Add(heading);
    for (int width : summary)
        widths.Add(static_cast<UINT>(width));
    m_summaryGrid.LoadColumnHeadings(headings, widths);

    const std::array<int, 7> criteria = db::GroupCriteriaColumnWidths(large);
    // The two arrays are used again; without emptying them the criteria grid would get 2 + 7 = 9
    // columns.
    headings.RemoveAll();
    widths.RemoveAll();
    // ReplaceMatch reads the column name from cell 2, the third heading here, so a change of order
    // has to be made there too.
    for (UINT heading : {IDS_HEADING_CONJUNCTION, IDS_HEADING_FUNC, IDS_HEADING_COLUMN,
                         IDS_HEADING_OPERATOR, IDS_HEADING_VALUE, IDS_HEADING_INCLUDE_EMPTY,
                         IDS_HEADING_QUOTE_VALUE})
        headings.Add(heading);
    for (int width : criteria)
        widths.Add(static_cast<UINT>(width));
    m_criteriaGrid.LoadColumnHeadings(headings, widths);
}

void CSelectionPage::LayoutControls() {
    // WM_SIZE can arrive before OnInitDialog has attached the controls. The combo box is attached
    // first, so its handle is the test.
    if (m_typeCombo.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    db::SelectPageSizes sizes;
    sizes.width = client.Width();
    sizes.height = client.Height();
    sizes.largeFont = IsLargeDialogFont() != FALSE;
    sizes.groupCriteriaShown = m_bGroupCriteriaShown != FALSE;
    sizes.typeLabel = SizeOf(GetDlgItem(IDC_TYPE_LABEL));
    sizes.typeCombo = SizeOf(&m_typeCombo);
    sizes.columnsLabel = SizeOf(GetDlgItem(IDC_COLUMNS_LABEL));
    sizes.orderLabel = SizeOf(GetDlgItem(IDC_ORDER_LABEL));
    sizes.groupLabel = SizeOf(GetDlgItem(IDC_GROUP_LABEL));
    sizes.criteriaButton = SizeOf(GetDlgItem(IDC_CRITERIA_BUTTON));
    // The grid gets the height of the group criteria band less a margin above and below: a band of
    // 100 with a margin of 5 leaves 90.
    sizes.criteriaGridHeight =
        db::GroupCriteriaHeight(sizes.largeFont) - 2 * db::SelectPageMargin(sizes.largeFont);
    const db::SelectPageLayout layout = db::LayOutSelectPage(m_lists.GetSelectType(), sizes);
    Place(GetDlgItem(IDC_TYPE_LABEL), layout.typeLabel);
    Place(&m_typeCombo, layout.typeCombo);
    Place(GetDlgItem(IDC_COLUMNS_LABEL), layout.columnsLabel);
    Place(GetDlgItem(IDC_ORDER_LABEL), layout.orderLabel);
    Place(&m_criteriaGrid, layout.criteriaGrid);
    // A control without a rectangle in the layout stays where it is.
    auto place = [](CWnd* control, const std::optional<db::SelectRect>& rect) {
        if (rect)
            Place(control, *rect);
    };
    place(&m_columnsList, layout.selectedColumns);
    place(&m_orderByList, layout.orderBy);
    place(&m_summaryGrid, layout.summaryGrid);
    place(GetDlgItem(IDC_CRITERIA_BUTTON), layout.criteriaButton);
    place(GetDlgItem(IDC_GROUP_LABEL), layout.groupLabel);
    place(&m_groupByList, layout.groupBy);
}

void CSelectionPage::OnSize(UINT nType, int cx, int cy) {
    CSearchActionPage::OnSize(nType, cx, cy);
    LayoutControls();
}

void CSelectionPage::ShowControlsOfType() {
    const db::SelectControls shown = db::ControlsOfSelectType(m_lists.GetSelectType());
    Show(&m_columnsList, shown.selectedColumns);
    Show(GetDlgItem(IDC_ORDER_LABEL), shown.orderLabel);
    Show(&m_orderByList, shown.orderBy);
    Show(GetDlgItem(IDC_GROUP_LABEL), shown.groupLabel);
    Show(&m_groupByList, shown.groupBy);
    Show(GetDlgItem(IDC_CRITERIA_BUTTON), shown.criteriaButton);
    Show(&m_summaryGrid, shown.summaryGrid);
    // Takes both the type's consent and the user's choice: a type that offers the group criteria
    // still shows none while the band is closed.
    Show(&m_criteriaGrid, shown.criteriaGrid && m_bGroupCriteriaShown);
    m_summaryGrid.m_bHideNone = shown.summaryOffersNone ? FALSE : TRUE;
}

// ---- Select type ------------------------------------------------------------------------

void CSelectionPage::ApplySelectType() {
    if (m_summaryGrid.GetSafeHwnd() != nullptr && m_summaryGrid.IsEditing())
        m_summaryGrid.EndEdit(TRUE);
    // Must run while m_lists still has the old type, since SummaryShown uses it to decide whether
    // the grid or the list box holds the current columns. Going from a summary type to Normal, a
    // later call would skip the grid's rows and lose their changes.
    TakeGridRows();
    const int index = m_typeCombo.GetSafeHwnd() != nullptr ? m_typeCombo.GetCurSel() : 0;
    const db::SelectType type = db::SelectTypeOfIndex(index);
    // The band is closed before the type changes, so the editor frame gives back the height it
    // gained when the band was opened.
    if (db::ControlsOfSelectType(type).closesGroupCriteria && m_bGroupCriteriaShown)
        ToggleGroupCriteria();
    m_lists.ApplySelectType(type);
    ShowControlsOfType();
    LayoutControls();
    Refresh();
}

void CSelectionPage::ChooseSelectType(db::SelectType type) {
    m_typeCombo.SetCurSel(static_cast<int>(type));
    // SetCurSel sends no notification, so the handler is called directly.
    OnSelectTypeChange();
}

void CSelectionPage::OnSelectTypeChange() {
    ApplySelectType();
    // Sent from here and not from ApplySelectType, which also runs while the page is opened or
    // loaded, when the user has changed nothing.
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// ---- Group criteria ---------------------------------------------------------------------

void CSelectionPage::OnCriteriaButton() {
    ToggleGroupCriteria();
}

void CSelectionPage::ToggleGroupCriteria() {
    m_bGroupCriteriaShown = !m_bGroupCriteriaShown;
    const int band = db::GroupCriteriaHeight(IsLargeDialogFont() != FALSE);
    // Opening and closing change the frame by the same amount: with a band of 120, a height of 400
    // becomes 520 and then 400 again. The minimum height moves along, so the frame cannot be
    // dragged too small for the open band.
    const int change = m_bGroupCriteriaShown ? band : -band;
    if (auto [window, frame] = EditorFrameOf(this); frame != nullptr) {
        CPoint minimum = frame->GetMinTrackSize();
        minimum.y += change;
        frame->SetTrackSizes(minimum, frame->GetMaxTrackSize());
        CRect rect;
        window->GetWindowRect(&rect);
        // GetWindowRect gives screen coordinates, but MoveWindow expects a child window's position
        // in those of its parent.
        if (CWnd* parent = window->GetParent())
            parent->ScreenToClient(&rect);
        window->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height() + change, TRUE);
    }
    if (CWnd* button = GetDlgItem(IDC_CRITERIA_BUTTON)) {
        CString text;
        // The button names what the next click will do, so an open band shows the Hide text.
        text.LoadString(m_bGroupCriteriaShown ? IDS_HIDE_CRITERIA : IDS_SHOW_CRITERIA);
        button->SetWindowText(text);
    }
    if (m_criteriaGrid.GetSafeHwnd() != nullptr) {
        if (m_bGroupCriteriaShown) {
            Show(&m_criteriaGrid, true);
            m_criteriaGrid.FillRows();
        } else {
            Show(&m_criteriaGrid, false);
            if (m_criteriaGrid.IsEditing())
                m_criteriaGrid.EndEdit(TRUE);
        }
    }
    // Needed even after the frame was resized: without a frame around the page no WM_SIZE would
    // come from the change.
    LayoutControls();
}

// ---- Drops ------------------------------------------------------------------------------

LRESULT CSelectionPage::OnDropData(WPARAM wParam, LPARAM lParam) {
    auto* clipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (clipboard == nullptr || !m_bEditable)
        return 0;
    // Posted to every window up from the one under the point: a list under the point takes
    // the drop itself.
    const CPoint point(clipboard->m_nDropX, clipboard->m_nDropY);
    db::SelectDropTarget target = db::SelectDropTarget::kPage;
    if (HoldsScreenPoint(m_columnsList, point))
        target = db::SelectDropTarget::kSelectedColumns;
    else if (HoldsScreenPoint(m_orderByList, point))
        target = db::SelectDropTarget::kOrderBy;
    else if (HoldsScreenPoint(m_groupByList, point))
        target = db::SelectDropTarget::kGroupBy;
    else if (HoldsScreenPoint(m_summaryGrid, point))
        target = db::SelectDropTarget::kSummaryGrid;
    else if (HoldsScreenPoint(m_criteriaGrid, point))
        target = db::SelectDropTarget::kGroupCriteria;
    const db::SelectType type = m_lists.GetSelectType();
    // A refused target returns 0 and leaves the lists untouched.
    if (!db::PageTakesDrop(type, target))
        return 0;
    if (type == db::SelectType::kNormal)
        return m_columnsList.SendMessage(WM_DRAGDROP_DATA, wParam, lParam);
    // The first call puts the grid and m_lists in step before the insertion; the second brings the
    // inserted rows into m_lists, which the grid does not write to itself.
    TakeGridRows();
    const LRESULT result = m_summaryGrid.InsertFromDSClipboard(wParam, clipboard);
    TakeGridRows();
    return result;
}

LRESULT CSelectionPage::OnActionModified(WPARAM, LPARAM) {
    // The lists and grids changed their records: the page's lists follow; the message goes on.
    TakeGridRows();
    RelinkOrderColumns();
    return 0;
}

void CSelectionPage::RelinkOrderColumns() {
    // The ORDER BY list box inserts, moves and deletes its entries itself.
    if (m_lists.RelinkOrderColumns() && m_orderByList.GetSafeHwnd() != nullptr)
        m_orderByList.Refill(m_orderByList.GetTopIndex());
}

LRESULT CSelectionPage::OnListContentChanged(WPARAM, LPARAM) {
    // The removed rows must be gone from m_lists before the links are checked, or an order column
    // would still find the record it was linked to.
    TakeGridRows();
    m_lists.RelinkOrderColumns();
    CWnd* focus = CWnd::GetFocus();
    // The focus tells which control the change came from. Links left without a partner are undone
    // only for a change made in the ORDER BY list.
    if (IsWithin(focus, m_orderByList))
        m_lists.UnlinkOrphanedOrderColumns();
    // Without a focused window nothing is pruned. Otherwise order columns that are no longer
    // selected go, and group columns go as well when the change came from the summary grid.
    if (focus != nullptr) {
        m_lists.RemoveOrderColumnsNotSelected();
        if (IsWithin(focus, m_summaryGrid))
            m_lists.RemoveGroupColumnsNotSelected();
    }
    Refresh();
    // The sheet and the editor window hear of the change as well.
    return 0;
}

// ---- What the lists ask -----------------------------------------------------------------

CString CSelectionPage::GetColumnFunction(const CString& tableName, const CString& text) {
    // The grid may hold rows that m_lists has not seen yet, so they are taken before the question
    // is answered.
    TakeGridRows();
    return m_lists.GetColumnAggregate(tableName, text);
}

void CSelectionPage::ColumnFunctionRemoved(CSearchColumnInfo* record) {
    TakeGridRows();
    // A column without function is grouped by.
    m_lists.AddGroupColumn(record);
    Refresh();
}

// The counterpart of ColumnFunctionRemoved: a column that gets a function leaves GROUP BY, and the
// order columns linked to it are brought up to date.
void CSelectionPage::ColumnFunctionChanged(CSearchColumnInfo* record) {
    TakeGridRows();
    m_lists.RemoveGroupColumn(record);
    m_lists.SyncLinkedOrderColumns();
    Refresh();
}

void CSelectionPage::SetDataSourceName(const CString& name) {
    for (CDragandDropListBox* list : {static_cast<CDragandDropListBox*>(&m_columnsList),
                                      static_cast<CDragandDropListBox*>(&m_orderByList),
                                      static_cast<CDragandDropListBox*>(&m_groupByList)})
        list->m_strDataSource = name;
    m_summaryGrid.SetDataSourceName(name);
    m_criteriaGrid.SetDataSourceName(name);
    // Without a specification there is no definition to build, and the controls keep just the
    // name.
    TSearchSpecification* specification = m_lists.Specification();
    if (specification == nullptr)
        return;
    CDSPref* definition = CDSPref::FromSourceSpecification(specification);
    if (definition == nullptr)
        return;
    // An empty name first, so that the grids take the definition without refusing it.
    for (CGridListCtrl* grid : {static_cast<CGridListCtrl*>(&m_summaryGrid),
                                static_cast<CGridListCtrl*>(&m_criteriaGrid)}) {
        grid->SetDataSourceName(CString());
        grid->SetDataSource(definition);
    }
    // This definition is made for this call alone and is separate from the one cached in
    // m_pDataSource.
    delete definition;
}

// Built on first use and owned by the page. The pointer holds only until the next load or the end
// of the page, so callers should ask again rather than keep it.
const CDSPref* CSelectionPage::GetDataSource() {
    if (m_pDataSource == nullptr && m_lists.Specification() != nullptr)
        m_pDataSource = CDSPref::FromSourceSpecification(m_lists.Specification());
    return m_pDataSource;
}

// Table and column must both match, without regard to case: Orders.ID matches ORDERS.id but not
// Items.ID.
BOOL CSelectionPage::IsSelectedColumn(const CColumnBaseInfo& column) {
    TakeGridRows();
    for (POSITION pos = m_lists.columns.GetHeadPosition(); pos != nullptr;) {
        auto* selected = dynamic_cast<CColumnBaseInfo*>(m_lists.columns.GetNext(pos));
        if (selected != nullptr &&
            selected->GetTableName().CompareNoCase(column.GetTableName()) == 0 &&
            selected->GetColumnName().CompareNoCase(column.GetColumnName()) == 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CSelectionPage::AddGroupByToSelected(const CColumnBaseInfo& column) {
    TakeGridRows();
    const bool added = m_lists.AddPlainColumn(&column);
    // Passes the new column to the grid's row list, where the next TakeGridRows would otherwise
    // drop it. The controls are not refilled here.
    GiveGridRows();
    return added ? TRUE : FALSE;
}

void CSelectionPage::AddMissingSelectedColumns(TDSInfoClipboard* clipboard) {
    if (clipboard == nullptr)
        return;
    TakeGridRows();
    m_lists.AddDroppedColumns(*clipboard);
    Refresh();
}

void CSelectionPage::GroupByRemoved(CColumnBaseInfo* record) {
    TakeGridRows();
    // A column of a grouped query is either grouped by or aggregated, so one taken out of GROUP BY
    // gets a function back.
    m_lists.RestoreColumnAggregate(record, false);
    Refresh();
}

// Ties a new ORDER BY entry to a selected column. With A and B selected and C dropped, the first
// attempt finds no partner, so C is copied to the end of the selection with the Max function and
// the second attempt links to it. m_pOrderAddition remembers that copy for CancelOrderByInsertion,
// and stays null when the first attempt succeeds.
void CSelectionPage::LinkNewOrderColumn(COrderInfo* record, WPARAM, LPARAM) {
    TakeGridRows();
    m_pOrderAddition = nullptr;
    if (!m_lists.LinkOrderColumn(record, SelectedSummaryRows())) {
        // A summary type orders only by what it selects: the column joins the selection first.
        auto* column = new CSearchColumnInfo;
        column->CopyFrom(record);
        column->SetAggregate(db::kAggregateMax);
        // CancelOrderByInsertion looks for the addition at the tail, so it has to be appended.
        // From here on the list holds the record.
        m_lists.columns.AddTail(column);
        m_pOrderAddition = column;
        m_lists.LinkOrderColumn(record, {});
    }
    m_lists.SyncLinkedOrderColumns();
    // Without this the next TakeGridRows would replace the selection with the grid's older rows
    // and lose the added column.
    GiveGridRows();
    m_summaryGrid.FillRows();
}

void CSelectionPage::OfferOrderByDrop(WPARAM wParam, LPARAM lParam, COrderInfo* record) {
    LinkNewOrderColumn(record, wParam, lParam);
}

void CSelectionPage::AddOrderByColumnAt(COrderInfo* record, int) {
    LinkNewOrderColumn(record, 0, 0);
}

void CSelectionPage::CancelOrderByInsertion() {
    TakeGridRows();
    // Only a record that is still last is removed; if another column was added after it, it stays.
    // The pointer is compared and not followed.
    if (m_pOrderAddition != nullptr && !m_lists.columns.IsEmpty() &&
        m_lists.columns.GetTail() == m_pOrderAddition) {
        // The summary rows still point to the deleted record until GiveGridRows runs, so nothing
        // may read them in between.
        delete m_lists.columns.RemoveTail();
        GiveGridRows();
        m_summaryGrid.FillRows();
    }
    m_pOrderAddition = nullptr;
}

std::vector<int> CSelectionPage::SelectedSummaryRows() {
    std::vector<int> rows;
    // A hidden grid can keep a selection from an earlier type, which must not steer the linking.
    if (!Visible(m_summaryGrid))
        return rows;
    for (int r = m_summaryGrid.GetNextItem(-1, LVNI_SELECTED); r >= 0;
         r = m_summaryGrid.GetNextItem(r, LVNI_SELECTED))
        rows.push_back(r);
    return rows;
}

// The same column can appear in each of the five controls, so the new text goes to all of them;
// renaming only one would leave the others referring to the old text.
void CSelectionPage::RenameColumn(const CString& oldText, const CString& newText) {
    TakeGridRows();
    m_columnsList.RenameCustomColumn(oldText, newText);
    m_orderByList.RenameCustomColumn(oldText, newText);
    m_summaryGrid.RenameCustomText(oldText, newText);
    m_criteriaGrid.RenameCustomText(oldText, newText);
    m_groupByList.RenameCustomColumn(oldText, newText);
}

// ---- Find and replace -------------------------------------------------------------------

BOOL CSelectionPage::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    // A search from the start begins at the first selected column, whatever has the focus.
    if (bFromStart) {
        match.SetLocation(kFindColumns, 0);
        return TRUE;
    }
    CWnd* focus = CWnd::GetFocus();
    int id = kFindColumns;
    int row = 0;
    if (IsWithin(focus, m_columnsList)) {
        row = m_columnsList.GetCaretIndex();
    } else if (IsWithin(focus, m_orderByList)) {
        id = kFindOrderBy;
        row = m_orderByList.GetCaretIndex();
    } else if (IsWithin(focus, m_groupByList)) {
        id = kFindGroupBy;
        row = m_groupByList.GetCaretIndex();
    } else if (IsWithin(focus, m_summaryGrid)) {
        // The summary grid shows the same columns as the list box and shares its find id, so a
        // location stays valid for either control.
        row = m_summaryGrid.GetNextItem(-1, LVNI_SELECTED);
    } else if (IsWithin(focus, m_criteriaGrid)) {
        id = kFindCriteriaFirst;
        row = m_criteriaGrid.GetNextItem(-1, LVNI_SELECTED);
    }
    // With no selected row GetNextItem gives -1, and the search then starts at row 0.
    match.SetLocation(id, row < 0 ? 0 : row);
    return TRUE;
}

int CSelectionPage::CriteriaColumnOf(int propertyId) {
    const corvane::editors::PropertyRow* pRow =
        corvane::editors::FindPropertyRow(kKindSearch, propertyId);
    // The property table says which grid column an id belongs to; an unknown id falls back to the
    // first column.
    return pRow != nullptr ? pRow->column : 0;
}

void CSelectionPage::ShowMatch(const CActionMatch& match) {
    const int row = match.GetItem();
    const int id = match.GetPropertyId();
    if (id == kFindColumns) {
        if (m_lists.GetSelectType() == db::SelectType::kNormal)
            m_columnsList.SelectOnly(row);
        else
            m_summaryGrid.SelectRow(row, 1);
    } else if (id == kFindOrderBy) {
        m_orderByList.SelectOnly(row);
    } else if (id == kFindGroupBy) {
        m_groupByList.SelectOnly(row);
    } else if (id >= kFindCriteriaFirst && id <= kFindCriteriaLast) {
        // The band must be open before the row is selected, or the match would be in a hidden
        // grid.
        if (m_lists.GetSelectType() == db::SelectType::kGroupSummaries && !m_bGroupCriteriaShown)
            ToggleGroupCriteria();
        m_criteriaGrid.SelectRow(row, CriteriaColumnOf(id));
    }
}

// A match in a column name is renamed wherever the page uses that column, by its old text. The
// other criteria cells hold values of their own, so only the matched cell is set.
void CSelectionPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR) {
    TakeGridRows();
    const int row = match.GetItem();
    const CString newText = lpszNewText != nullptr ? lpszNewText : "";
    CString oldText;
    switch (match.GetPropertyId()) {
        case kFindColumns:
            oldText = m_lists.GetSelectType() == db::SelectType::kNormal
                          ? ColumnNameAt(&m_lists.columns, row)
                          : m_summaryGrid.GetCellText(row, 1);
            break;
        case kFindOrderBy:
            oldText = ColumnNameAt(&m_lists.orderBy, row);
            break;
        case kFindGroupBy:
            oldText = ColumnNameAt(&m_lists.groupBy, row);
            break;
        // The id after kFindCriteriaFirst is the criterion's column, shown in grid cell 2, so it
        // takes the renaming path instead of the single-cell one.
        case kFindCriteriaFirst + 1:
            oldText = m_criteriaGrid.GetCellText(row, 2);
            break;
        case kFindCriteriaFirst:
        case kFindCriteriaFirst + 2:
        case kFindCriteriaFirst + 3:
        case kFindCriteriaFirst + 4:
        case kFindCriteriaFirst + 5: {
            // The match may come from before a change to the grid, so a row that no longer exists
            // is passed over.
            if (row >= 0 && row < m_criteriaGrid.GetItemCount())
                m_criteriaGrid.SetCellText(row, CriteriaColumnOf(match.GetPropertyId()), newText);
            return;
        }
        default:
            return;
    }
    // An empty old text means the row is gone or has no name, and there is nothing to look for in
    // the other controls.
    if (!oldText.IsEmpty())
        RenameColumn(oldText, newText);
}
