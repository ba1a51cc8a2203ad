/*
 * Edits the properties of a form field in one of three modal dialogs: a text box, a list of values
 * or a checkbox. RunFieldProperties picks the dialog by kind and hands it the caller's object,
 * which the dialog loads in OnInitDialog and writes only in OnOK, so Cancel leaves it alone. The
 * list dialog edits m_working, a list of copies whose order must match the rows of its list box,
 * because rows, m_nCurrent and m_nMarked are all used as indexes into it. Changes made by the
 * program to the name and value edits are kept apart from typing by two skip flags.
 */
#include "studio/dialogs/field_properties_dialogs.h"

#include <strings.h>

#include "platform/afx/ddx.h"
#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/dialogs/core/field_value_rules.h"
#include "studio/services/shell_menus.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr char kCaption[] = "Field Properties";
constexpr char kFont[] = "MS Sans Serif";
constexpr UINT IDS_STUDIO_NAME = 100;

using L = CListWizardDlg;
using E = CEditWizardDlg;
using C = CCheckboxWizardDlg;

// A label's mnemonic moves the focus to the next control that can take it, so each label has to
// stand directly before its edit. The list box has no sort style: a sorted one would break the
// match between rows and values.
const res::DialogItemTemplate kListItems[] = {
    {"STATIC", kStatic, "N&ame:", 7, 9, 24, 8, kChild, 0},
    {"EDIT", L::IDC_NAME, "", 34, 7, 100, 12, kEdit, 0},
    {"STATIC", kStatic, "&Value:", 140, 9, 24, 8, kChild, 0},
    {"EDIT", L::IDC_VALUE, "", 166, 7, 105, 12, kEdit, 0},
    {"BUTTON", L::IDC_SELECTED, "&Selected", 7, 24, 60, 10, kCheck, 0},
    {"LISTBOX", L::IDC_VALUES, "", 7, 38, 206, 76,
     kTab | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_EXTENDEDSEL |
         LBS_NOTIFY | LBS_DISABLENOSCROLL,
     0},
    {"BUTTON", IDOK, "&OK", 221, 38, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 221, 55, 50, 14, kTab, 0},
    {"BUTTON", L::IDC_NEW, "&New", 221, 79, 50, 14, kTab, 0},
    {"BUTTON", L::IDC_DELETE, "&Delete", 221, 96, 50, 14, kTab, 0},
};
const res::DialogTemplate kListTemplate = {0, 0,        278,   121, kDialogStyle,
                                           0, kCaption, kFont, 8,   kListItems};

// The order of the entries is also the tab order. The default value's label has an id of its own
// because OnInitDialog blanks it when the field is hidden.
const res::DialogItemTemplate kEditItems[] = {
    {"BUTTON", IDOK, "&OK", 160, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 160, 24, 50, 14, kTab, 0},
    {"STATIC", E::IDC_DEFAULT_LABEL, "Default &Value:", 7, 9, 55, 8, kChild, 0},
    {"EDIT", E::IDC_DEFAULT_VALUE, "", 64, 7, 88, 12, kEdit, 0},
    {"BUTTON", kStatic, "Text box", 7, 26, 145, 77, kChild | BS_GROUPBOX, 0},
    {"STATIC", kStatic, "&Maximum Length:", 12, 40, 58, 8, kChild | SS_RIGHT, 0},
    {"EDIT", E::IDC_MAX_LENGTH, "", 73, 38, 30, 12, kEdit, 0},
    {"STATIC", kStatic, "characters", 107, 40, 40, 8, kChild, 0},
    {"STATIC", kStatic, "&Width:", 12, 56, 58, 8, kChild | SS_RIGHT, 0},
    {"EDIT", E::IDC_WIDTH, "", 73, 54, 30, 12, kEdit, 0},
    {"STATIC", kStatic, "characters", 107, 56, 40, 8, kChild, 0},
    {"STATIC", kStatic, "&Height:", 12, 72, 58, 8, kChild | SS_RIGHT, 0},
    {"EDIT", E::IDC_HEIGHT, "", 73, 70, 30, 12, kEdit, 0},
    {"STATIC", kStatic, "lines", 107, 72, 40, 8, kChild, 0},
    {"BUTTON", E::IDC_SCROLLING, "&Scrolling Field", 12, 88, 64, 10, kCheck, 0},
    {"BUTTON", E::IDC_PASSWORD, "&Password Field", 80, 88, 64, 10, kCheck, 0},
};
const res::DialogTemplate kEditTemplate = {0, 0,        217,   110, kDialogStyle,
                                           0, kCaption, kFont, 8,   kEditItems};

const res::DialogItemTemplate kCheckItems[] = {
    {"BUTTON", IDOK, "&OK", 112, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 112, 24, 50, 14, kTab, 0},
    {"STATIC", kStatic, "Checked &Value:", 7, 9, 55, 8, kChild, 0},
    {"EDIT", C::IDC_CHECKED_VALUE, "", 7, 20, 98, 12, kEdit, 0},
    {"BUTTON", C::IDC_INITIALLY_CHECKED, "&Initially Checked", 7, 40, 80, 10, kCheck, 0},
};
const res::DialogTemplate kCheckTemplate = {0, 0,        169,   65, kDialogStyle,
                                            0, kCaption, kFont, 8,  kCheckItems};

const res::StringEntry kStrings[] = {
    {L::IDS_UNTITLED_VALUE, "Untitled"},
    {L::IDS_DELETE_VALUES, "Delete the selected values?"},
};

// The strings are registered by the first call, through a static that is initialised once, so they
// are in place before any LoadString here. Further calls only load.
CString LoadText(UINT id) {
    static const bool registered = [] {
        res::RegisterStrings(kStrings);
        return true;
    }();
    (void)registered;
    CString text;
    text.LoadString(id);
    return text;
}

// GetKeyState sets the high bit of its signed 16-bit result while the key is down, which makes the
// result negative.
bool ControlHeld() {
    return ::GetKeyState(VK_CONTROL) < 0;
}

}  // namespace

// --- CValWizardDlg ---

CValWizardDlg::CValWizardDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pOwnerWnd(parent) {}

LRESULT CValWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIONEDIT_QUERY) {
        // The builder's page decides, not whatever window happens to own the dialog.
        CWnd* owner = m_pOwnerWnd;
        // The window may have been destroyed while the pointer stayed, so the handle is checked
        // first; without a live owner the query is answered with 0.
        return owner != nullptr && ::IsWindow(owner->GetSafeHwnd())
                   ? owner->SendMessage(message, wParam, lParam)
                   : 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// --- CEditWizardDlg ---

CEditWizardDlg::CEditWizardDlg(CWnd* parent)
    : CValWizardDlg(res::RegisterDialogOnce(IDD, &kEditTemplate), parent) {}

// The controls are attached first, so that handlers can use the members once the first exchange
// has run. Each range check directly follows the exchange of its own field, because a failed check
// puts the focus on the control exchanged last. A width of 501, for example, stops OnOK, while 500
// passes; the maximum length has no range check here.
void CEditWizardDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SCROLLING, m_scrolling);
    DDX_Control(pDX, IDC_PASSWORD, m_password);
    DDX_Control(pDX, IDC_DEFAULT_VALUE, m_defaultEdit);
    DDX_Check(pDX, IDC_SCROLLING, m_bScrolling);
    DDX_Text(pDX, IDC_DEFAULT_VALUE, m_strDefault);
    DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
    DDV_MinMaxShort(pDX, m_nHeight, 1, 100);
    DDX_Text(pDX, IDC_WIDTH, m_nWidth);
    DDV_MinMaxShort(pDX, m_nWidth, 1, 500);
    DDX_Text(pDX, IDC_MAX_LENGTH, m_nMaxLength);
    DDX_Check(pDX, IDC_PASSWORD, m_bPassword);
}

// The base call runs the first exchange, which attaches m_defaultEdit, so it must come before
// ShowWindow. The options are copied next and then shown by UpdateData(FALSE).
BOOL CEditWizardDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bHideDefaultValue) {
        SetDlgItemText(IDC_DEFAULT_LABEL, "");
        m_defaultEdit.ShowWindow(SW_HIDE);
    }
    if (m_pOptions != nullptr) {
        m_nWidth = m_pOptions->m_nWidth;
        m_nHeight = m_pOptions->m_nRows;
        m_nMaxLength = m_pOptions->m_nMaxLength;
        m_bScrolling = m_pOptions->m_bMultiLine;
        m_strDefault = m_pOptions->m_strDefault;
        m_bPassword = m_pOptions->m_bPassword;
    }
    UpdateData(FALSE);
    // Runs the click handler once so that the enabled fields match the loaded boxes. It reads the
    // controls back, so they must be filled by now.
    OnScrolling();
    return TRUE;
}

BOOL CEditWizardDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The boxes toggle themselves before BN_CLICKED arrives, so the handlers already read the new
    // state.
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_SCROLLING) {
        OnScrolling();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_PASSWORD) {
        OnPassword();
        return TRUE;
    }
    return CValWizardDlg::OnCommand(wParam, lParam);
}

// Sets members and controls together, since a rule may change the box that was not clicked. The
// maximum length and height edits are only enabled or disabled; their text stays.
void CEditWizardDlg::ShowTextBoxState(BOOL scrolling, BOOL password, BOOL maxLength, BOOL height) {
    m_bScrolling = scrolling;
    m_bPassword = password;
    m_scrolling.SetCheck(scrolling ? BST_CHECKED : BST_UNCHECKED);
    m_password.SetCheck(password ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_MAX_LENGTH)->EnableWindow(maxLength);
    GetDlgItem(IDC_HEIGHT)->EnableWindow(height);
}

void CEditWizardDlg::OnScrolling() {
    // An invalid number shows data exchange's message and leaves the boxes as they are.
    if (!UpdateData(TRUE))
        return;
    const dlg::TextBoxState state = dlg::AfterScrollingClicked(m_bScrolling, m_bPassword);
    ShowTextBoxState(state.scrolling, state.password, state.maxLengthEnabled, state.heightEnabled);
}

// The counterpart of OnScrolling: both boxes go into the rule, and the same display step applies
// its result.
void CEditWizardDlg::OnPassword() {
    if (!UpdateData(TRUE))
        return;
    const dlg::TextBoxState state = dlg::AfterPasswordClicked(m_bScrolling, m_bPassword);
    ShowTextBoxState(state.scrolling, state.password, state.maxLengthEnabled, state.heightEnabled);
}

// Nothing reaches the caller's options until every field has passed its check, so a refused number
// leaves them unchanged and the dialog open. The names differ between the two sides: height is
// stored as m_nRows and scrolling as m_bMultiLine.
void CEditWizardDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (m_pOptions != nullptr) {
        m_pOptions->m_nWidth = m_nWidth;
        m_pOptions->m_nRows = m_nHeight;
        m_pOptions->m_nMaxLength = m_nMaxLength;
        m_pOptions->m_bMultiLine = m_bScrolling;
        m_pOptions->m_strDefault = m_strDefault;
        m_pOptions->m_bPassword = m_bPassword;
    }
    EndDialog(IDOK);
}

// --- CCheckboxWizardDlg ---

CCheckboxWizardDlg::CCheckboxWizardDlg(CWnd* parent)
    : CValWizardDlg(res::RegisterDialogOnce(IDD, &kCheckTemplate), parent) {}

void CCheckboxWizardDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_INITIALLY_CHECKED, m_bChecked);
    DDX_Text(pDX, IDC_CHECKED_VALUE, m_strCheckedValue);
}

// The flag is raised before the base call because the first exchange, which runs there, already
// writes the edit. It stays up until the caller's values have been shown by the second exchange.
BOOL CCheckboxWizardDlg::OnInitDialog() {
    // Filling the edit is not the user's change: OK stays enabled until the text is edited.
    m_bFilling = TRUE;
    CDialog::OnInitDialog();
    if (m_pValues != nullptr) {
        m_strCheckedValue = m_pValues->m_strCheckedValue;
        m_bChecked = m_pValues->m_bChecked;
    }
    UpdateData(FALSE);
    m_bFilling = FALSE;
    return TRUE;
}

BOOL CCheckboxWizardDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_CHECKED_VALUE) {
        if (m_bFilling)
            return TRUE;
        // OK follows the text after each edit: typing "a" enables it, and deleting that letter
        // disables it again.
        UpdateData(TRUE);
        GetDlgItem(IDOK)->EnableWindow(!m_strCheckedValue.IsEmpty());
        return TRUE;
    }
    return CValWizardDlg::OnCommand(wParam, lParam);
}

// Writes the caller's values only after the fields were read without an error; with no values
// object the dialog just closes.
void CCheckboxWizardDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (m_pValues != nullptr) {
        m_pValues->m_strCheckedValue = m_strCheckedValue;
        m_pValues->m_bChecked = m_bChecked;
    }
    EndDialog(IDOK);
}

// --- CValueListBox ---

int CValueListBox::DeleteSelection(UINT promptId, LPARAM lParam) {
    // A result of 0 is taken as the sign that entries were deleted; with any other result the
    // edits and the current value stay as they are.
    const int result = CBoldItemListBox::DeleteSelection(promptId, lParam);
    // The entries the edits showed may be gone: typing must not reach the value that moved up.
    if (result == 0 && m_pDialog != nullptr && m_pItemList != nullptr) {
        m_pDialog->ClearCurrent();
        // Delete stays enabled only while some row is still selected.
        m_pDialog->GetDlgItem(CListWizardDlg::IDC_DELETE)->EnableWindow(GetSelCount() > 0);
    }
    return result;
}

LRESULT CValueListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU && m_pDialog != nullptr) {
        const CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // An lParam of -1 means the menu was asked for with the keyboard, so it holds no mouse
        // position and ShowMenu has to work one out.
        ShowMenu(screen, lParam == -1);
        return 0;
    }
    // The popup is tracked with this list as its owner, so its commands arrive here. Copy and
    // Paste need the dialog's working values; any other command, such as ID_EDIT_CLEAR, goes on to
    // the base class.
    if (message == WM_COMMAND && m_pDialog != nullptr) {
        if (LOWORD(wParam) == ID_EDIT_COPY) {
            m_pDialog->Copy();
            return 0;
        }
        if (LOWORD(wParam) == ID_EDIT_PASTE) {
            m_pDialog->Paste();
            return 0;
        }
    }
    return CBoldItemListBox::WindowProc(message, wParam, lParam);
}

// The local menu has to live until TrackPopupMenu returns, since the popup was loaded through it.
// Copy and Clear need a selection, while Paste depends only on the value clipboard.
void CValueListBox::ShowMenu(CPoint screen, BOOL fromKeyboard) {
    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuValueList, &menu);
    if (popup == nullptr)
        return;
    SetFocus();
    const BOOL haveSelection = GetSelCount() > 0;
    popup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | (haveSelection ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(ID_EDIT_CLEAR, MF_BYCOMMAND | (haveSelection ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(
        ID_EDIT_PASTE, MF_BYCOMMAND | (dlg::ValueClipboard().IsEmpty() ? MF_GRAYED : MF_ENABLED));
    if (fromKeyboard) {
        const std::vector<int> selected = SelectedIndexes();
        CRect rect;
        // The keyboard menu opens at the middle of the last selected row: a row from (0,20) to
        // (200,33) gives (100,26). With no selection, or no rectangle for the row, it opens 5
        // pixels inside the top left corner.
        if (!selected.empty() && GetItemRect(selected.back(), &rect) != LB_ERR) {
            screen = rect.CenterPoint();
        } else {
            GetClientRect(&rect);
            screen = CPoint(rect.left + 5, rect.top + 5);
        }
        // Only the computed point is in client coordinates; a mouse position arrives in screen
        // coordinates already.
        ClientToScreen(&screen);
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// --- CListWizardDlg ---

CListWizardDlg::CListWizardDlg(CWnd* parent)
    : CValWizardDlg(res::RegisterDialogOnce(IDD, &kListTemplate), parent) {
    // The list box works on the same m_working as the dialog, so a deletion begun in the box and
    // one begun by the button change one set of values.
    m_list.m_pItemList = &m_working;
    m_list.m_pDialog = this;
}

// CObList does not delete the objects it points to, so the working values are freed here, after OK
// as well as after Cancel.
CListWizardDlg::~CListWizardDlg() {
    dlg::DeleteValues(m_working);
}

// Only the check box is exchanged with a member. The name and value edits are attached as controls
// and their text is read directly, so UpdateData(TRUE) never stores a name or value.
void CListWizardDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VALUES, m_list);
    DDX_Control(pDX, IDC_NAME, m_name);
    DDX_Control(pDX, IDC_VALUE, m_value);
    DDX_Check(pDX, IDC_SELECTED, m_bSelected);
}

void CListWizardDlg::EnableEdits(BOOL enable) {
    m_name.EnableWindow(enable);
    m_value.EnableWindow(enable);
    GetDlgItem(IDC_SELECTED)->EnableWindow(enable);
}

// The caller's values are copied into m_working before the first Refill, which reads only that
// list. No value is current at first, so the edits and Delete start disabled. An empty list also
// disables OK until New or Paste adds something; OnDelete leaves OK as it is, so a list the user
// has emptied can still be accepted.
BOOL CListWizardDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bHideSelected)
        GetDlgItem(IDC_SELECTED)->ShowWindow(SW_HIDE);
    EnableEdits(FALSE);
    if (m_pCallersList != nullptr)
        dlg::AppendValueCopies(*m_pCallersList, m_working);
    Refill(0);
    GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
    if (m_list.GetCount() == 0)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

// Rebuilds all rows from m_working in list order, so that row n again shows value n. On the way it
// finds m_nMarked anew: -1 when no value is marked, otherwise the last marked row. Callers that
// want to keep the scroll position must read the top index beforehand, because ResetContent loses
// it.
void CListWizardDlg::Refill(int topIndex) {
    m_list.ResetContent();
    m_nMarked = -1;
    int index = 0;
    for (POSITION pos = m_working.GetHeadPosition(); pos != nullptr; ++index) {
        const auto* value = static_cast<const CFieldValue*>(m_working.GetNext(pos));
        const int entry = m_list.AddString(dlg::ValueListLine(*value));
        // The row's item data repeats the value's mark, so both have to be set whenever a row is
        // added.
        m_list.SetItemData(entry, static_cast<DWORD_PTR>(value->m_bSelected));
        if (value->m_bSelected)
            m_nMarked = entry;
    }
    if (m_nCurrent >= 0) {
        // Row -1 means all rows, so this clears the selection before the current row is selected.
        // Selecting by program sends no LBN_SELCHANGE, so the edits keep their text while the user
        // types.
        m_list.SetSel(-1, FALSE);
        m_list.SetSel(m_nCurrent, TRUE);
    }
    const int count = m_list.GetCount();
    if (topIndex > 0) {
        CRect client;
        m_list.GetClientRect(&client);
        // The position is restored only when the rows do not all fit. A client height of 135 with
        // rows of 13 fits 10: with 10 rows nothing is scrolled, while with 25 rows a top index of
        // 30 is cut to 24, the last row.
        const int height = m_list.GetItemHeight(0);
        const int fitting = height > 0 ? client.Height() / height : 0;
        if (fitting > 0 && fitting < count)
            m_list.SetTopIndex(std::min(topIndex, count - 1));
    }
}

BOOL CListWizardDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_VALUES && code == LBN_SELCHANGE) {
        OnSelectionChange();
        return TRUE;
    }
    if ((id == IDC_NAME || id == IDC_VALUE) && code == EN_CHANGE) {
        OnTextChange(id == IDC_NAME);
        return TRUE;
    }
    if ((id == IDC_NAME || id == IDC_VALUE) && code == EN_SETFOCUS) {
        // Posted so that OnEditFocused runs after the focus change is complete; moving the focus
        // or changing text inside the notification would interfere with it.
        PostMessage(WM_EDIT_FOCUSED);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_SELECTED:
                OnSelectedClicked();
                return TRUE;
            case IDC_NEW:
                OnNew();
                return TRUE;
            case IDC_DELETE:
                OnDelete();
                return TRUE;
            default:
                // OK and Cancel also arrive as clicks; they leave the switch and reach the base
                // class below.
                break;
        }
    }
    return CValWizardDlg::OnCommand(wParam, lParam);
}

LRESULT CListWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A disabled edit asks for its colours with WM_CTLCOLORSTATIC, so both messages are needed.
    // Plain labels send that one too; EditColors returns null for them and the default handling
    // goes on.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        if (HBRUSH brush =
                EditColors(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(brush);
    }
    if (message == WM_EDIT_FOCUSED) {
        OnEditFocused();
        return 0;
    }
    if (message == WM_GRIDLIST_DELETE) {
        // With nothing selected the request is dropped before OnDelete can ask its question.
        if (m_list.GetSelCount() > 0)
            OnDelete();
        return 0;
    }
    return CValWizardDlg::WindowProc(message, wParam, lParam);
}

// Null means "not an edit" and leaves the colours to the default. The brush fills the control and
// the background colour lies behind its text. Both brushes are stock objects, so the caller has
// nothing to free.
HBRUSH CListWizardDlg::EditColors(HDC dc, HWND control) {
    char className[16] = {};
    if (dc == nullptr || control == nullptr ||
        ::GetClassName(control, className, sizeof className) == 0 ||
        strcasecmp(className, "Edit") != 0)
        return nullptr;
    // A disabled edit shows plainly that nothing is current to type into.
    if (::IsWindowEnabled(control)) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    ::SetBkColor(dc, RGB(200, 200, 200));
    return static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
}

// A value is current only when exactly one row is selected: row 2 alone gives m_nCurrent 2, rows 2
// and 4 give -1 with empty, disabled edits. Delete is enabled in both cases, since it works on the
// whole selection. The flags are raised first because SetWindowText below sends change
// notifications.
void CListWizardDlg::OnSelectionChange() {
    m_bSkipNameChange = TRUE;
    m_bSkipValueChange = TRUE;
    const std::vector<int> selected = m_list.SelectedIndexes();
    const CFieldValue* value =
        selected.size() == 1 ? dlg::ValueAt(m_working, selected.front()) : nullptr;
    if (value != nullptr) {
        m_nCurrent = selected.front();
        EnableEdits(TRUE);
        m_name.SetWindowText(value->m_strLabel);
        m_value.SetWindowText(value->m_strValue);
        m_bSelected = value->m_bSelected;
    } else {
        m_nCurrent = -1;
        EnableEdits(FALSE);
        m_name.SetWindowText("");
        m_value.SetWindowText("");
        m_bSelected = FALSE;
    }
    CheckDlgButton(IDC_SELECTED, m_bSelected ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_DELETE)->EnableWindow(!selected.empty());
}

void CListWizardDlg::OnTextChange(BOOL name) {
    // The reference picks the flag of the edit that changed, so name and value are skipped
    // separately. A raised flag drops one notification and is lowered by it.
    BOOL& skip = name ? m_bSkipNameChange : m_bSkipValueChange;
    if (skip) {
        skip = FALSE;
        return;
    }
    CFieldValue* value = dlg::ValueAt(m_working, m_nCurrent);
    if (value == nullptr)
        return;
    CString text;
    (name ? m_name : m_value).GetWindowText(text);
    (name ? value->m_strLabel : value->m_strValue) = text;
    // Each keystroke rebuilds the list so that the row shows the new text. The top index is read
    // before the rebuild starts, which keeps the list from jumping.
    Refill(m_list.GetTopIndex());
}

void CListWizardDlg::OnSelectedClicked() {
    const int top = m_list.GetTopIndex();
    UpdateData(TRUE);
    // The rule gets the row marked so far as well as the current one. Refill then works out
    // m_nMarked again from the values, so it need not be updated here.
    dlg::ApplySelectedCheck(m_working, m_nMarked, m_nCurrent, m_bSelected);
    Refill(top);
}

void CListWizardDlg::OnNew() {
    const CString untitled = LoadText(IDS_UNTITLED_VALUE);
    // The new value belongs to m_working from here on. It goes to the tail, as its row goes to the
    // end of the list, so the indexes still agree.
    m_working.AddTail(new CFieldValue(untitled, untitled, FALSE));
    // The probe only supplies the row's text, formatted as Refill would do it, and is gone when
    // the method returns.
    CFieldValue probe(untitled, untitled, FALSE);
    const int entry = m_list.AddString(dlg::ValueListLine(probe));
    m_list.SetItemData(entry, 0);
    // The index is counted after the value was added: with three values before, the new one is at
    // 3.
    m_nCurrent = static_cast<int>(m_working.GetCount()) - 1;
    m_list.SetSel(-1, FALSE);
    m_list.SetSel(m_nCurrent, TRUE);
    m_bSelected = FALSE;
    CheckDlgButton(IDC_SELECTED, BST_UNCHECKED);
    EnableEdits(TRUE);
    // The program fills the edits: their change notifications are not the user's typing.
    m_bSkipNameChange = TRUE;
    m_bSkipValueChange = TRUE;
    m_name.SetWindowText(untitled);
    m_value.SetWindowText(untitled);
    // The notifications come during SetWindowText, so the flags are lowered by hand afterwards;
    // one left raised would swallow the user's first keystroke.
    m_bSkipNameChange = FALSE;
    m_bSkipValueChange = FALSE;
    GetDlgItem(IDC_DELETE)->EnableWindow(TRUE);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GotoDlgCtrl(&m_name);
}

void CListWizardDlg::ClearCurrent() {
    // m_nCurrent still names a value while the edits are emptied. Without the flags, OnTextChange
    // would write the empty texts into that value, so the flags come first and the index is reset
    // last.
    m_bSkipNameChange = TRUE;
    m_bSkipValueChange = TRUE;
    m_name.SetWindowText("");
    m_value.SetWindowText("");
    m_bSkipNameChange = FALSE;
    m_bSkipValueChange = FALSE;
    m_bSelected = FALSE;
    CheckDlgButton(IDC_SELECTED, BST_UNCHECKED);
    EnableEdits(FALSE);
    m_nCurrent = -1;
}

void CListWizardDlg::OnDelete() {
    // Holding Ctrl deletes without asking; otherwise any answer but Yes leaves everything
    // unchanged.
    if (!ControlHeld() && MessageBox(LoadText(IDS_DELETE_VALUES), LoadText(IDS_STUDIO_NAME),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Saved because ClearCurrent resets it. ClearCurrent does not touch the list's selection,
    // which is read afterwards.
    const int current = m_nCurrent;
    ClearCurrent();
    const std::vector<int> selected = m_list.SelectedIndexes();
    // Rows go from the highest index down so that the remaining indexes stay valid. For rows 1 and
    // 3, deleting 1 first would move the old row 4 to place 3 and delete the wrong one.
    // RemoveValuesAt then takes the same indexes, as m_working has not changed yet.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        m_list.DeleteString(static_cast<UINT>(*it));
    dlg::RemoveValuesAt(m_working, selected);
    // The refill shows the value that moved into the current place selected.
    m_nCurrent = current;
    Refill(0);
    // The highlighted row is only shown, not current: with A, B, C and B deleted, C appears
    // selected at place 1, but the edits and Delete stay disabled until a row is chosen.
    m_nCurrent = -1;
    GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
    GotoDlgCtrl(&m_list);
}

void CListWizardDlg::Copy() {
    dlg::CopyToValueClipboard(m_working, m_list.SelectedIndexes());
}

void CListWizardDlg::Paste() {
    // When nothing was pasted, the list and the state of OK stay as they were.
    if (!dlg::PasteValueClipboard(m_working))
        return;
    Refill(0);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

void CListWizardDlg::OnEditFocused() {
    // The message was posted, so the focus may have moved on since; the current focus decides, and
    // any other control is left alone.
    CWnd* focus = CWnd::GetFocus();
    if (focus == &m_value || (focus != nullptr && focus->GetSafeHwnd() == m_value.GetSafeHwnd())) {
        const CString untitled = LoadText(IDS_UNTITLED_VALUE);
        CString name;
        CString value;
        m_name.GetWindowText(name);
        m_value.GetWindowText(value);
        // A value still called "Untitled" takes over a name that has been changed: after New,
        // typing "Red" as the name and moving to the value makes the value "Red" too. The
        // comparison is case-sensitive, so "untitled" counts as a changed name. SetWindowText
        // sends a change notification, through which OnTextChange stores the text.
        if (name.Compare(untitled) != 0 && value.Compare(untitled) == 0) {
            m_value.SetWindowText(name);
            UpdateData(TRUE);
        }
        GotoDlgCtrl(&m_value);
    } else if (focus != nullptr && focus->GetSafeHwnd() == m_name.GetSafeHwnd()) {
        GotoDlgCtrl(&m_name);
    }
}

BOOL CListWizardDlg::PreTranslateMessage(MSG* pMsg) {
    // The shortcuts work only while the list has the focus, so Ctrl+C and Ctrl+V in the edits keep
    // their usual meaning. The key codes of letters are their capital letters, whatever the state
    // of Shift. The message is passed on to the base class afterwards in every case.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_list.GetSafeHwnd() && ControlHeld()) {
        switch (pMsg->wParam) {
            case 'A':
                m_list.SetSel(-1, TRUE);
                break;
            case 'C':
                Copy();
                break;
            case 'V':
                Paste();
                break;
            default:
                break;
        }
    }
    return CValWizardDlg::PreTranslateMessage(pMsg);
}

// The only place where the caller's list is changed; the base call then closes the dialog.
void CListWizardDlg::OnOK() {
    if (m_pCallersList != nullptr)
        dlg::CopyValuesBack(m_working, *m_pCallersList);
    CDialog::OnOK();
}

namespace corvane::dialogs {

// The kind also fixes the real type of values: CTextOptions for 0, CObList for 1 and
// CCheckboxValues for 2. The casts are not checked, so a wrong pair is undefined behaviour. Null
// is accepted: the dialog then opens with its own defaults and stores nothing. TRUE means only
// that the kind is known, and is returned after Cancel too.
BOOL RunFieldProperties(int kind, LPCSTR columnName, CObject* values, CWnd* parent) {
    switch (kind) {
        case 0: {
            CEditWizardDlg dialog(parent);
            dialog.m_strFieldName = columnName;
            dialog.m_pOptions = static_cast<CTextOptions*>(values);
            dialog.DoModal();
            return TRUE;
        }
        case 1: {
            CListWizardDlg dialog(parent);
            dialog.m_strFieldName = columnName;
            dialog.m_pCallersList = static_cast<CObList*>(values);
            dialog.DoModal();
            return TRUE;
        }
        case 2: {
            CCheckboxWizardDlg dialog(parent);
            dialog.m_strFieldName = columnName;
            dialog.m_pValues = static_cast<CCheckboxValues*>(values);
            dialog.DoModal();
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace corvane::dialogs
