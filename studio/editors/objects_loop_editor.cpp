/*
 * Edits the six texts of a loop over a collection object and keeps the form's controls and the
 * action's TObjectsLoopSpecification in step. SetAction fills the controls from the specification;
 * after that a change notice ends in WriteField, which finds the property by the control's id, and
 * SaveAction writes all six texts again from the controls. m_bFilling, raised during loading,
 * keeps the editor's own writes from being taken for typing. Scopes pass through ScopeToStore
 * first, which weighs the shown text against the stored one. A search starts from the control
 * remembered in m_pFocused.
 */
#include "studio/editors/objects_loop_editor.h"

#include <string>
#include <vector>

#include "model/loop_actions.h"
#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/scope_lists.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

using Editor = CObjectsLoopAction;

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// There is no CBS_SORT here: AddString therefore appends at the end, and SelectScope counts on a
// new entry getting the index that was the count before.
constexpr DWORD kComboStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

// Positions and sizes are in dialog units. A label has to stand directly before its field, because
// the dialog manager passes a static's mnemonic on to the next control that takes the focus: Alt+T
// on the Start label leads to the edit after it. The mnemonic letters all differ, so a new caption
// needs a free one.
const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", Editor::IDC_OBJECT_GROUP, "Collection &Object", 7, 4, 113, 44, kGroupStyle, 0},
    {"STATIC", Editor::IDC_OBJECT_SCOPE_LABEL, "&Scope:", 13, 16, 24, 8, kLabelStyle, 0},
    {"COMBOBOX", Editor::IDC_OBJECT_SCOPE, "", 40, 14, 60, 80, kComboStyle, 0},
    {"STATIC", Editor::IDC_OBJECT_NAME_LABEL, "&Name:", 13, 31, 24, 8, kLabelStyle, 0},
    {"EDIT", Editor::IDC_OBJECT_NAME, "", 40, 29, 74, 12, kEditStyle, 0},
    {"BUTTON", Editor::IDC_ITEM_GROUP, "&Item Variable", 7, 52, 113, 44, kGroupStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "S&cope:", 13, 64, 24, 8, kLabelStyle, 0},
    {"COMBOBOX", Editor::IDC_ITEM_SCOPE, "", 40, 62, 60, 80, kComboStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "N&ame:", 13, 79, 24, 8, kLabelStyle, 0},
    {"EDIT", Editor::IDC_ITEM_NAME, "", 40, 77, 74, 12, kEditStyle, 0},
    {"BUTTON", Editor::IDC_LIMITS_GROUP, "&Limits", 7, 100, 113, 38, kGroupStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "S&tart:", 13, 111, 24, 8, kLabelStyle, 0},
    {"EDIT", Editor::IDC_START, "", 40, 109, 74, 12, kEditStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "Sto&p:", 13, 124, 24, 8, kLabelStyle, 0},
    {"EDIT", Editor::IDC_STOP, "", 40, 122, 74, 12, kEditStyle, 0},
};
// The size follows from the groups: 7 + 113 plus a margin of 7 gives the width 127, and the limits
// group's bottom at 100 + 38 plus 5 gives the height 143.
const corvane::res::DialogTemplate kForm = {0, 0,     127, 143, WS_CHILD, 0, "", "MS Sans Serif",
                                            8, kItems};

namespace ed = corvane::editors;

// The property a control shows; 0 for none.
int PropertyOf(UINT id) {
    // Only rows placed in the editor count. WriteField and ScopeToStore fetch a member with the
    // result without testing for 0, so a control bound to them needs its row in the property
    // table.
    for (const ed::PropertyRow& row : ed::PropertyTableOf(kKindObjectsLoop)) {
        if (row.place == ed::PropertyPlace::kEditor && row.control == id)
            return row.property;
    }
    return 0;
}

}  // namespace

// The edits are mapped as ranges of a single id because a range handler receives the control's id,
// which lets one method serve them all. The scope boxes share a real range: IDC_OBJECT_SCOPE must
// not be the greater id, and no other combo box may get an id between the two, since the handlers
// take anything but IDC_OBJECT_SCOPE for the item scope.
IMPLEMENT_DYNCREATE(CObjectsLoopAction, CActionWindow)

BEGIN_MESSAGE_MAP(CObjectsLoopAction, CActionWindow)
ON_WM_SIZE()
ON_CONTROL_RANGE(EN_CHANGE, CObjectsLoopAction::IDC_OBJECT_NAME,
                 CObjectsLoopAction::IDC_OBJECT_NAME, &CObjectsLoopAction::OnTextChanged)
ON_CONTROL_RANGE(EN_CHANGE, CObjectsLoopAction::IDC_ITEM_NAME, CObjectsLoopAction::IDC_ITEM_NAME,
                 &CObjectsLoopAction::OnTextChanged)
ON_CONTROL_RANGE(EN_CHANGE, CObjectsLoopAction::IDC_START, CObjectsLoopAction::IDC_START,
                 &CObjectsLoopAction::OnTextChanged)
ON_CONTROL_RANGE(EN_CHANGE, CObjectsLoopAction::IDC_STOP, CObjectsLoopAction::IDC_STOP,
                 &CObjectsLoopAction::OnTextChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, CObjectsLoopAction::IDC_OBJECT_SCOPE,
                 CObjectsLoopAction::IDC_ITEM_SCOPE, &CObjectsLoopAction::OnScopeSelected)
ON_CONTROL_RANGE(CBN_EDITCHANGE, CObjectsLoopAction::IDC_OBJECT_SCOPE,
                 CObjectsLoopAction::IDC_ITEM_SCOPE, &CObjectsLoopAction::OnScopeEdited)
ON_CONTROL_RANGE(EN_SETFOCUS, CObjectsLoopAction::IDC_OBJECT_NAME,
                 CObjectsLoopAction::IDC_OBJECT_NAME, &CObjectsLoopAction::OnFieldFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, CObjectsLoopAction::IDC_ITEM_NAME, CObjectsLoopAction::IDC_ITEM_NAME,
                 &CObjectsLoopAction::OnFieldFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, CObjectsLoopAction::IDC_START, CObjectsLoopAction::IDC_START,
                 &CObjectsLoopAction::OnFieldFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, CObjectsLoopAction::IDC_STOP, CObjectsLoopAction::IDC_STOP,
                 &CObjectsLoopAction::OnFieldFocus)
ON_CONTROL_RANGE(CBN_SETFOCUS, CObjectsLoopAction::IDC_OBJECT_SCOPE,
                 CObjectsLoopAction::IDC_ITEM_SCOPE, &CObjectsLoopAction::OnFieldFocus)
END_MESSAGE_MAP()

CObjectsLoopAction::CObjectsLoopAction()
    : CActionWindow(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {}

void CObjectsLoopAction::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STOP, m_stop);
    DDX_Control(pDX, IDC_START, m_start);
    DDX_Control(pDX, IDC_OBJECT_SCOPE, m_objectScope);
    DDX_Control(pDX, IDC_OBJECT_NAME, m_objectName);
    DDX_Control(pDX, IDC_ITEM_NAME, m_itemName);
    DDX_Control(pDX, IDC_ITEM_SCOPE, m_itemScope);
    // Each DDV_MaxChars has to follow the DDX_Text of its own field directly, since a failed check
    // puts the focus back into the control exchanged last. On saving, the strings serve this check
    // only; the specification is written from the controls' own text.
    DDX_Text(pDX, IDC_ITEM_NAME, m_strItemName);
    DDV_MaxChars(pDX, m_strItemName, kFieldLimit);
    DDX_Text(pDX, IDC_OBJECT_NAME, m_strObjectName);
    DDV_MaxChars(pDX, m_strObjectName, kFieldLimit);
    DDX_Text(pDX, IDC_STOP, m_strStop);
    DDV_MaxChars(pDX, m_strStop, kFieldLimit);
    DDX_Text(pDX, IDC_START, m_strStart);
    DDV_MaxChars(pDX, m_strStart, kFieldLimit);
}

// --- Loading and writing back ------------------------------------------------------------------

void CObjectsLoopAction::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(250, 268), CPoint(-1, 268), CPoint(325, 268));
    // The scope boxes have no string in DoDataExchange and so no length check there; the limit set
    // here is what bounds typing in them.
    for (CSmartComboBox* pCombo : {&m_objectScope, &m_itemScope}) {
        pCombo->Initialize();
        pCombo->LimitText(kFieldLimit);
    }
    // Every exchanged field takes no more than it validates: a longer text typed would bring
    // the validation's message at each keystroke.
    for (CSmartEdit* pEdit : {&m_objectName, &m_itemName, &m_start, &m_stop}) {
        pEdit->Initialize();
        pEdit->LimitText(kFieldLimit);
    }
}

TObjectsLoopSpecification* CObjectsLoopAction::Specification() const {
    // The cast is checked, so an item of another kind gives null just as no item does, and
    // SetAction, SaveAction and WriteField then return without touching the action.
    return m_pActionItem != nullptr
               ? dynamic_cast<TObjectsLoopSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

void CObjectsLoopAction::SelectScope(CComboBox& combo, const CString& scope) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString entry;
        combo.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    // The answer is an index into the box: below the count it is an existing entry, equal to the
    // count it asks for the scope to be appended, and a negative one leaves the selection alone.
    // With 4 entries, an answer of 4 makes AddString put the scope at index 4, which SetCurSel
    // then picks.
    const int entry = ed::ShownScopeEntry(entries, scope.GetString());
    if (entry == combo.GetCount())
        combo.AddString(scope);
    if (entry >= 0)
        combo.SetCurSel(entry);
}

void CObjectsLoopAction::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    TObjectsLoopSpecification* pSpecification = Specification();
    if (pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    // Setting the edits' text below raises EN_CHANGE, which would reach WriteField and mark a
    // merely opened action as modified. The flag has to stay up until UpdateData(FALSE) is done.
    m_bFilling = TRUE;
    // Filled anew at every load: the boxes hold the action's file kind's entries and its own
    // scopes only.
    const std::vector<std::string> scopes = ed::ObjectsLoopScopes(IsClassFileAction() != FALSE);
    for (CSmartComboBox* pCombo : {&m_objectScope, &m_itemScope}) {
        pCombo->ResetContent();
        for (const std::string& scope : scopes)
            pCombo->AddString(scope.c_str());
        // The first entry is the fallback that stays selected if SelectScope gets a negative
        // index.
        pCombo->SetCurSel(0);
    }
    using Spec = TObjectsLoopSpecification;
    SelectScope(m_objectScope, ToCString(*pSpecification->Member(Spec::kPropertyObjectScope)));
    SelectScope(m_itemScope, ToCString(*pSpecification->Member(Spec::kPropertyItemScope)));
    // UpdateData(FALSE) carries these four strings into the edits together, so all must be set
    // before it; a string missed here would show the text of the action bound before.
    m_strObjectName = ToCString(*pSpecification->Member(Spec::kPropertyObjectName));
    m_strItemName = ToCString(*pSpecification->Member(Spec::kPropertyItemName));
    m_strStart = ToCString(*pSpecification->Member(Spec::kPropertyStart));
    m_strStop = ToCString(*pSpecification->Member(Spec::kPropertyStop));
    UpdateData(FALSE);
    // When this moves the focus, EN_SETFOCUS also reaches OnFieldFocus, so the next search begins
    // in the collection's name and not in the field last used for the previous action.
    m_objectName.SetFocus();
    m_bFilling = FALSE;
    m_bLoaded = TRUE;
}

CString CObjectsLoopAction::ScopeToStore(CComboBox& combo, UINT nID, const CString& shown) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString entry;
        combo.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    // The scope still in the specification is part of the decision, so this must run before a new
    // one is assigned. Specification() is not tested here: callers make sure beforehand that it is
    // not null.
    const CString stored = ToCString(*Specification()->Member(PropertyOf(nID)));
    return CString(ed::ScopeToStore(entries, shown.GetString(), stored.GetString()).c_str());
}

void CObjectsLoopAction::SaveAction() {
    TObjectsLoopSpecification* pSpecification = Specification();
    if (pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    // A text past its limit is told about and still written.
    UpdateData(TRUE);
    using Spec = TObjectsLoopSpecification;
    CString text;
    m_objectScope.GetWindowText(text);
    // Settled while the specification still has the old scope; after the assignment below,
    // ScopeToStore would compare the new scope with itself.
    const CString objectScope = ScopeToStore(m_objectScope, IDC_OBJECT_SCOPE, text);
    m_itemScope.GetWindowText(text);
    const CString itemScope = ScopeToStore(m_itemScope, IDC_ITEM_SCOPE, text);
    m_objectName.GetWindowText(text);
    pSpecification->Member(Spec::kPropertyObjectName)->AssignString(text.GetString());
    pSpecification->Member(Spec::kPropertyObjectScope)->AssignString(objectScope.GetString());
    m_itemName.GetWindowText(text);
    pSpecification->Member(Spec::kPropertyItemName)->AssignString(text.GetString());
    pSpecification->Member(Spec::kPropertyItemScope)->AssignString(itemScope.GetString());
    m_start.GetWindowText(text);
    pSpecification->Member(Spec::kPropertyStart)->AssignString(text.GetString());
    m_stop.GetWindowText(text);
    pSpecification->Member(Spec::kPropertyStop)->AssignString(text.GetString());
    // The base's part comes last, when the specification already holds all six texts.
    CActionWindow::SaveAction();
}

// --- Changes -----------------------------------------------------------------------------------

void CObjectsLoopAction::WriteField(UINT nID, const CString& text) {
    TObjectsLoopSpecification* pSpecification = Specification();
    if (m_bFilling || pSpecification == nullptr)
        return;
    // Runs at each notice, so the action also holds half-typed text: typing 10 into Start stores 1
    // and then 10. SetModified follows the write, so whoever reacts to it finds the new value.
    pSpecification->Member(PropertyOf(nID))->AssignString(text.GetString());
    SetModified();
}

void CObjectsLoopAction::OnTextChanged(UINT nID) {
    CString text;
    if (CWnd* pControl = GetDlgItem(static_cast<int>(nID)))
        pControl->GetWindowText(text);
    WriteField(nID, text);
}

void CObjectsLoopAction::OnScopeSelected(UINT nID) {
    if (m_bFilling || Specification() == nullptr)
        return;
    auto& combo = nID == IDC_OBJECT_SCOPE ? m_objectScope : m_itemScope;
    // The box's text may follow the pick only after this notice: the picked entry is the scope.
    CString text;
    const int selected = combo.GetCurSel();
    if (selected >= 0)
        combo.GetLBText(selected, text);
    else
        combo.GetWindowText(text);
    WriteField(nID, ScopeToStore(combo, nID, text));
}

void CObjectsLoopAction::OnScopeEdited(UINT nID) {
    if (m_bFilling || Specification() == nullptr)
        return;
    auto& combo = nID == IDC_OBJECT_SCOPE ? m_objectScope : m_itemScope;
    CString text;
    // CBN_EDITCHANGE comes after the box has updated its text, so unlike with a pick the window
    // text is already the new one.
    combo.GetWindowText(text);
    WriteField(nID, ScopeToStore(combo, nID, text));
}

void CObjectsLoopAction::OnFieldFocus(UINT nID) {
    // Remembered at the notice because the focus may be in another window by the time a search
    // starts. GetDlgItem gives back the member object that DDX_Control attached, which
    // TextControlOf relies on when it compares addresses.
    m_pFocused = GetDlgItem(static_cast<int>(nID));
}

// --- Find and replace --------------------------------------------------------------------------

CWnd* CObjectsLoopAction::TextControlOf(CWnd* pControl) {
    // The focus notice names the combo box, but EM_GETSEL has to go to the edit inside it. m_pEdit
    // is taken once it has a window, otherwise the box's child is fetched by its id; the result
    // can be null, which GetFindStart tests.
    if (pControl == &m_objectScope || pControl == &m_itemScope) {
        auto* pCombo = static_cast<CSmartComboBox*>(pControl);
        return pCombo->m_pEdit != nullptr && pCombo->m_pEdit->GetSafeHwnd() != nullptr
                   ? static_cast<CWnd*>(pCombo->m_pEdit)
                   : pCombo->GetDlgItem(1001);
    }
    return pControl;
}

BOOL CObjectsLoopAction::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    CWnd* pControl = bFromTop || m_pFocused == nullptr ? &m_objectScope : m_pFocused;
    // Stays 0 when there is no edit to ask, so the search then begins at the start of the text.
    int start = 0;
    int end = 0;
    if (CWnd* pText = TextControlOf(pControl))
        pText->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
    // The control's id is turned back into the property that the search works with.
    match.SetLocation(PropertyOf(static_cast<UINT>(pControl->GetDlgCtrlID())), -1);
    match.SetRange(start, 0);
    return TRUE;
}

void CObjectsLoopAction::ShowMatch(const CActionMatch& match) {
    // The match is selected in its edit, and every other edit loses its selection.
    ed::SelectMatchTextAlone(*this, kKindObjectsLoop, match);
}

// --- Window ------------------------------------------------------------------------------------

BOOL CObjectsLoopAction::PreTranslateMessage(MSG* pMsg) {
    // Tab, a click or Alt with a letter can each take the focus elsewhere, so the focused edit
    // first drops its selection, which a start of -1 does, and scrolls its caret into view. The
    // message still goes on to the base.
    if ((pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) ||
        pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_SYSCHAR) {
        if (auto* pEdit = dynamic_cast<CEdit*>(CWnd::GetFocus())) {
            pEdit->SetSel(-1, 0);
            pEdit->SendMessage(EM_SCROLLCARET);
        }
    }
    return CActionWindow::PreTranslateMessage(pMsg);
}

void CObjectsLoopAction::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the window is being created, before DoDataExchange has attached the
    // controls.
    if (m_stop.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    CRect client;
    GetClientRect(&client);
    // In a client area 400 wide with the ordinary font the groups end at 391 and the edits inside
    // them at 386; with the large font it is 389 and 383.
    const int right = client.right - margin;
    const auto stretch = [this](UINT id, int toRight) {
        CWnd* pControl = GetDlgItem(static_cast<int>(id));
        if (pControl == nullptr)
            return;
        CRect now;
        // GetWindowRect answers in screen coordinates, so the rectangle is converted before its
        // corner serves as a position within the form.
        pControl->GetWindowRect(&now);
        ScreenToClient(&now);
        CRect placed;
        // Only the right edge moves. In a window too narrow to reach past the control's left edge
        // the width would be zero or negative, so the control then stays as it is.
        if (toRight > now.left)
            PlaceControl(id, placed, now.TopLeft(), toRight - now.left, 0);
    };
    for (UINT id : {IDC_OBJECT_GROUP, IDC_ITEM_GROUP, IDC_LIMITS_GROUP})
        stretch(id, right);
    for (UINT id : {IDC_OBJECT_NAME, IDC_ITEM_NAME, IDC_START, IDC_STOP})
        stretch(id, right - gap);
}
