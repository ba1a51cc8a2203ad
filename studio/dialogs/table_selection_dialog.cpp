/*
 * Lets the user pick tables by moving names between two sorted list boxes, and turns the names
 * into records only on OK. The list boxes themselves hold the state: Entries and Fill copy their
 * contents to and from string vectors, on which the rule functions work. Opening fills the
 * filters, then the available list, then the remembered choice, each step reading what the one
 * before left in the controls. Double click, drop and Delete all end in AddSelectedTables or
 * RemoveSelectedTables, which also keep the OK button in step with the use list.
 */
#include "studio/dialogs/table_selection_dialog.h"

#include <algorithm>

#include "platform/afx/ddx.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dialogs/core/table_selection_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/resource_text.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kAllTextId = 63750;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
// LBS_EXTENDEDSEL is what allows several tables to be moved at once; SelItemRange, used for
// Ctrl+A, works only on a multiple-selection list.
constexpr DWORD kListStyle = kTab | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_EXTENDEDSEL |
                             LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
// CBS_SORT places the "All" entry wherever the alphabet puts it, so code has to find it by text
// and not by index.
constexpr DWORD kFilterStyle = kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;

using Dlg = CSelectTablesDlg;
// The order is the tab order, and a label's mnemonic reaches the control listed after it. The
// combo boxes' height of 80 includes the dropped-down list, so they may reach below the Filters
// frame: 83 + 80 = 163, while the frame ends at 62 + 70 = 132.
const res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Available tables :", 7, 7, 110, 8, dlg::kLabelStyle,
     0},
    {"LISTBOX", Dlg::IDC_AVAILABLE, "", 7, 18, 110, 158, kListStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Tables to &use :", 124, 7, 110, 8, dlg::kLabelStyle,
     0},
    {"LISTBOX", Dlg::IDC_USE, "", 124, 18, 110, 158, kListStyle, 0},
    {"BUTTON", static_cast<UINT>(IDC_STATIC), "Filters", 241, 62, 66, 70,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "O&wner :", 247, 73, 54, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", Dlg::IDC_OWNER, "", 247, 83, 54, 80, kFilterStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Type :", 247, 101, 54, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", Dlg::IDC_TYPE, "", 247, 111, 54, 80, kFilterStyle, 0},
    {"BUTTON", IDOK, "&OK", 250, 7, 57, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 250, 25, 57, 14, kTab, 0},
};
const res::DialogTemplate kTemplate = {
    0, 0, 314, 183, kDialogStyle, 0, "Select Tables", "MS Sans Serif", 8, kItems};

// The drop point of the last drag out of a table list; the posted drop message points here.
CPoint g_dropPoint;

}  // namespace

// The drop message is posted and handled after this call has returned, so the pointer must not
// refer to a local. A later drag overwrites the same point.
IMPLEMENT_DYNCREATE(CSetTableListBox, CDragandDropListBox)

DWORD_PTR CSetTableListBox::PrepareDragData(CPoint screenPoint, BOOL) {
    g_dropPoint = screenPoint;
    return reinterpret_cast<DWORD_PTR>(&g_dropPoint);
}

BEGIN_MESSAGE_MAP(CSelectTablesDlg, CDialog)
ON_LBN_DBLCLK(CSelectTablesDlg::IDC_AVAILABLE, &CSelectTablesDlg::OnAvailableDoubleClick)
ON_LBN_DBLCLK(CSelectTablesDlg::IDC_USE, &CSelectTablesDlg::OnUseDoubleClick)
ON_CBN_SELCHANGE(CSelectTablesDlg::IDC_OWNER, &CSelectTablesDlg::OnFilterChanged)
ON_CBN_SELCHANGE(CSelectTablesDlg::IDC_TYPE, &CSelectTablesDlg::OnFilterChanged)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSelectTablesDlg::OnListDrop)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CSelectTablesDlg::OnListDelete)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CSelectTablesDlg::OnEditQuery)
END_MESSAGE_MAP()

CSelectTablesDlg::CSelectTablesDlg(const CString& dataSourceName, const CString& user, CWnd* parent)
    : CDialog(IDD, parent), m_strKey(TableChoiceKey(dataSourceName, user)) {
    // DoModal finds the layout by its number, so it is registered when the dialog object is made.
    res::RegisterDialogOnce(IDD, &kTemplate);
}

void CSelectTablesDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AVAILABLE, m_available);
    DDX_Control(pDX, IDC_USE, m_use);
    DDX_Control(pDX, IDC_OWNER, m_owner);
    DDX_Control(pDX, IDC_TYPE, m_type);
}

// The base call comes first because its data exchange attaches the list and combo members to their
// controls. m_strAll has to be loaded before the filters are filled, since both the filter entries
// and the available list depend on it.
BOOL CSelectTablesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Both lists are sorted: an order made by dragging inside one would not hold.
    for (CSetTableListBox* list : {&m_available, &m_use}) {
        list->m_bAllowReorder = FALSE;
        list->m_bDrawDragInSelf = FALSE;
    }
    m_strAll = ResourceText(kAllTextId, "All");
    FillFilterLists();
    FillAvailableTables();
    RestoreTableChoice();
    std::vector<CString> available = Entries(m_available);
    std::vector<CString> use = Entries(m_use);
    // The preselection applies only when restoring left the use list empty, so a remembered choice
    // takes precedence over it.
    if (use.empty() && !available.empty()) {
        dlg::PreselectSmallCatalogue(available, use);
        Fill(m_available, available);
        Fill(m_use, use);
    }
    EnableOK();
    return TRUE;
}

// Returns the texts in the order the list shows them, selected or not.
std::vector<CString> CSelectTablesDlg::Entries(CListBox& list) {
    std::vector<CString> entries;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        CString text;
        list.GetText(i, text);
        entries.push_back(text);
    }
    return entries;
}

void CSelectTablesDlg::Fill(CListBox& list, const std::vector<CString>& entries) {
    list.ResetContent();
    for (const CString& entry : entries)
        list.AddString(entry);
}

// GetCurSel gives -1 when nothing is selected, as when no catalogue was set and the combo has no
// entries; the result is then an empty text.
CString CSelectTablesDlg::SelectedFilter(CComboBox& combo) const {
    CString text;
    const int at = combo.GetCurSel();
    if (at >= 0)
        combo.GetLBText(at, text);
    return text;
}

void CSelectTablesDlg::FillFilterLists() {
    if (m_pCatalogue == nullptr)
        return;
    std::vector<CString> owners;
    std::vector<CString> types;
    dlg::CollectTableFilters(m_pCatalogue, owners, types);
    for (CComboBox* combo : {&m_owner, &m_type}) {
        combo->AddString(m_strAll);
        const std::vector<CString>& texts = combo == &m_owner ? owners : types;
        for (const CString& text : texts) {
            // "All" is in the list already; an owner of that name needs no second entry.
            if (text.CompareNoCase(m_strAll) != 0)
                combo->AddString(text);
        }
        // Makes "All" the initial filter. FillAvailableTables reads this selection, so it has to
        // be made before the first fill.
        combo->SetCurSel(combo->FindStringExact(-1, m_strAll));
    }
}

// Rebuilds the whole list from the catalogue, which drops any selection in it. The names in the
// use list are passed along with the two filters, so the rule function knows which tables are
// already taken.
void CSelectTablesDlg::FillAvailableTables() {
    const std::vector<CString> names = dlg::AvailableTableNames(
        m_pCatalogue, SelectedFilter(m_owner), SelectedFilter(m_type), m_strAll, Entries(m_use));
    Fill(m_available, names);
}

// Works on the entries now in the available list, so FillAvailableTables has to run before it.
// When nothing is remembered, both lists stay as they are.
void CSelectTablesDlg::RestoreTableChoice() {
    CStringList remembered;
    if (!dlg::LoadTableChoice(m_strKey, remembered))
        return;
    std::vector<CString> available = Entries(m_available);
    std::vector<CString> use;
    dlg::RestoreTableChoice(remembered, available, use);
    Fill(m_available, available);
    Fill(m_use, use);
}

void CSelectTablesDlg::EnableOK() {
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_use.GetCount() > 0);
}

// Goes from the highest index down, because deleting an entry shifts those after it. With 1 and 3
// selected, 3 goes first and 1 still names the right entry; deleting 1 first would turn the old 3
// into 2. The text is read before its entry is deleted.
void CSelectTablesDlg::MoveSelected(CSetTableListBox& from, CSetTableListBox& to) {
    const std::vector<int> selected = from.SelectedIndexes();
    for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
        CString text;
        from.GetText(*at, text);
        from.DeleteString(static_cast<UINT>(*at));
        to.AddString(text);
    }
}

void CSelectTablesDlg::AddSelectedTables() {
    MoveSelected(m_available, m_use);
    EnableOK();
}

// Does not use MoveSelected, which would add the names to the available list whatever the filters
// say. The use list has to be emptied of them before the refill, because FillAvailableTables reads
// it.
void CSelectTablesDlg::RemoveSelectedTables() {
    const std::vector<int> selected = m_use.SelectedIndexes();
    for (auto at = selected.rbegin(); at != selected.rend(); ++at)
        m_use.DeleteString(static_cast<UINT>(*at));
    // A removed table comes back only when it passes the filters.
    FillAvailableTables();
    EnableOK();
}

void CSelectTablesDlg::OnAvailableDoubleClick() {
    AddSelectedTables();
}

void CSelectTablesDlg::OnUseDoubleClick() {
    RemoveSelectedTables();
}

// Leaves the use list alone, so tables chosen under another filter stay chosen and OK needs no
// update.
void CSelectTablesDlg::OnFilterChanged() {
    FillAvailableTables();
}

// The message brings only the drop point, so the focus tells which list the drag came from. A drop
// inside the source list or outside both changes nothing.
LRESULT CSelectTablesDlg::OnListDrop(WPARAM, LPARAM lParam) {
    if (lParam == 0)
        return 0;
    const CPoint point = *reinterpret_cast<const CPoint*>(lParam);
    auto inside = [&point](CWnd& list) {
        // The point is in screen coordinates and is converted on a copy for each list, as
        // ScreenToClient overwrites its argument.
        CPoint client = point;
        list.ScreenToClient(&client);
        CRect area;
        list.GetClientRect(&area);
        return area.PtInRect(client) != FALSE;
    };
    CWnd* focus = CWnd::GetFocus();
    if (focus == &m_available && inside(m_use))
        AddSelectedTables();
    else if (focus == &m_use && inside(m_available))
        RemoveSelectedTables();
    return 0;
}

// Delete acts on the list with the focus and moves its selection across: in the use list it
// removes tables, in the available list it chooses them.
LRESULT CSelectTablesDlg::OnListDelete(WPARAM, LPARAM) {
    CWnd* focus = CWnd::GetFocus();
    if (focus == &m_use)
        RemoveSelectedTables();
    else if (focus == &m_available)
        AddSelectedTables();
    return 1;
}

LRESULT CSelectTablesDlg::OnEditQuery(WPARAM, LPARAM) {
    // The lists change only the dialog's own entries.
    return 1;
}

// Catches Ctrl+A before the list box sees it, with the two keys pressed in either order, and Enter
// while OK has the focus. Alt+A, the mnemonic of the available list, arrives as WM_SYSKEYDOWN and
// so passes by this code.
BOOL CSelectTablesDlg::PreTranslateMessage(MSG* pMsg) {
    const bool down = pMsg->message == WM_KEYDOWN;
    if (down || pMsg->message == WM_KEYUP) {
        if (pMsg->wParam == 'A')
            m_bAKey = down;
        else if (pMsg->wParam == VK_CONTROL)
            m_bCtrlKey = down;
        // GetKeyState also covers a Ctrl key that was pressed before this dialog received its
        // messages.
        const bool ctrlHeld = m_bCtrlKey || GetKeyState(VK_CONTROL) < 0;
        if (down &&
            ((pMsg->wParam == 'A' && ctrlHeld) || (pMsg->wParam == VK_CONTROL && m_bAKey))) {
            CWnd* focus = CWnd::GetFocus();
            CListBox* list = focus == &m_available ? static_cast<CListBox*>(&m_available)
                             : focus == &m_use     ? static_cast<CListBox*>(&m_use)
                                                   : nullptr;
            if (list != nullptr) {
                // The last index is inclusive, so 5 entries select 0 to 4. An empty list has no
                // range to select, but the key is still consumed.
                if (list->GetCount() > 0)
                    list->SelItemRange(TRUE, 0, list->GetCount() - 1);
                return TRUE;
            }
        }
        if (down && pMsg->wParam == VK_RETURN && CWnd::GetFocus() == GetDlgItem(IDOK)) {
            OnOK();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// The use list is read while its window still exists, and the choice is saved before the records
// are collected from the catalogue. EndDialog is called directly, without the base class's OnOK
// and its data exchange.
void CSelectTablesDlg::OnOK() {
    const std::vector<CString> use = Entries(m_use);
    dlg::SaveTableChoice(m_strKey, use);
    m_pResult = dlg::CollectChosenTables(m_pCatalogue, use);
    EndDialog(IDOK);
}

namespace corvane::dialogs {

// Installs the function that callers reach through the services table. The catalogue is set before
// DoModal because OnInitDialog already reads it; any ending other than OK gives null. The third
// text argument is not used here.
void RegisterTableSelectionDialog() {
    DataSourceDialogServices().runSelectTables = [](const CString& displayName, const CString& user,
                                                    const CString&, CObList* tables) -> CObList* {
        CSelectTablesDlg dialog(displayName, user);
        dialog.m_pCatalogue = tables;
        if (dialog.DoModal() != IDOK)
            return nullptr;
        return dialog.m_pResult;
    };
}

}  // namespace corvane::dialogs
