/*
 * Shows one script action in a form with a scope box and a script edit, and writes both back to
 * the action's specification. SetAction finds the specification and fills the controls with
 * m_bFilling set; outside that span OnControlChanged passes a change in either control on.
 * SaveAction reads the controls, writing the scope at each save but the script just when its text
 * differs from m_strLoadedScript. Both work on control windows that DoDataExchange binds, and
 * DetachAction drops the specification so that a later save returns early.
 */
#include "studio/editors/script_editor.h"

#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/script_action.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/scope_lists.h"
#include "studio/editors/object_action_view.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

using Editor = CScriptActionWindow;

// Each label stands directly before its control, because the access key of a static text moves the
// focus to the next control in this order. The box has no CBS_SORT, so AddString appends and the
// box's indexes match the scope list SetAction selects by.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", Editor::IDC_SCOPE_LABEL, "JavaScript object and variable sc&ope:", 7, 8, 140, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_SCOPE, "", 150, 7, 60, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0},
    {"STATIC", Editor::IDC_SCRIPT_LABEL, "JavaScript sc&ript:", 7, 20, 80, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"EDIT", Editor::IDC_SCRIPT, "", 7, 31, 165, 33,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
         ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
     0},
};
const corvane::res::DialogTemplate kForm = {0, 0, 217, 71, WS_CHILD, 0, "", nullptr, 0, kItems};

}  // namespace

IMPLEMENT_DYNCREATE(CScriptActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CScriptActionWindow, CActionWindow)
ON_WM_SIZE()
ON_CBN_SELCHANGE(CScriptActionWindow::IDC_SCOPE, &CScriptActionWindow::OnControlChanged)
ON_CBN_EDITCHANGE(CScriptActionWindow::IDC_SCOPE, &CScriptActionWindow::OnControlChanged)
ON_EN_CHANGE(CScriptActionWindow::IDC_SCRIPT, &CScriptActionWindow::OnControlChanged)
END_MESSAGE_MAP()

CScriptActionWindow::CScriptActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {
    // PreTranslateMessage reads this flag too: while it is set, a plain Tab in the script bypasses
    // CActionWindow's handling.
    m_script.m_bTabKeyInserts = TRUE;
    m_script.m_bSetTabStops = TRUE;
    m_script.m_bNoAutoIndent = TRUE;
}

// DDX_Text copies the box's text into m_strScope before DDV_MaxChars checks it, so the member
// holds the whole text even when the check fails, and SaveAction relies on that. The check has to
// stay right behind its DDX_Text.
void CScriptActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SCRIPT, m_script);
    DDX_Control(pDX, IDC_SCOPE, m_scope);
    DDX_Text(pDX, IDC_SCOPE, m_strScope);
    DDV_MaxChars(pDX, m_strScope, kScopeLimit);
}

// --- Loading and writing back ------------------------------------------------------------------

void CScriptActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(300, 160), CPoint(-1, -1), CPoint(360, 260));
    m_script.Initialize();
    m_script.ApplyEditorFont();
    // These entries are provisional: SetAction replaces them once it knows the action's file kind.
    for (const std::string& scope : ed::ScriptScopes(false))
        m_scope.AddString(scope.c_str());
    m_scope.SetCurSel(0);
    // The box takes no more than the exchange validates: a longer text typed would bring the
    // validation's message at each keystroke.
    m_scope.LimitText(kScopeLimit);
}

void CScriptActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TScriptSpecification*>(pItem->GetSpecification()) : nullptr;
    // Without a script specification or a window the controls keep their content, and m_bLoaded is
    // not set here.
    if (m_pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    m_bFilling = TRUE;
    // Filled anew at every load: the box holds the action's file kind's entries and its own
    // scope only.
    const std::vector<std::string> scopes = ed::ScriptScopes(IsClassFileAction() != FALSE);
    m_scope.ResetContent();
    for (const std::string& scope : scopes)
        m_scope.AddString(scope.c_str());
    CText stored;
    m_pSpecification->GetScope(stored);
    const CString scope = ToCString(stored);
    const int entry = ed::ShownScopeEntry(scopes, scope.GetString());
    // ShownScopeEntry gives the list's size for a scope the list lacks. With three entries such a
    // scope gives 3, AddString puts it at index 3, and SetCurSel(3) then selects it.
    if (entry == int(scopes.size()))
        m_scope.AddString(scope);
    m_scope.SetCurSel(entry);
    CText script;
    m_pSpecification->GetScript(script);
    m_script.SetWindowText(ToCString(script));
    // Read back from the edit, not taken from the specification, so SaveAction compares two texts
    // from the same control and a conversion on the way in does not count as a change.
    m_script.GetWindowText(m_strLoadedScript);
    m_script.SetModify(FALSE);
    m_script.SetFocus();
    m_bFilling = FALSE;
    m_bLoaded = TRUE;
}

void CScriptActionWindow::SaveAction() {
    if (m_pSpecification == nullptr || m_script.GetSafeHwnd() == nullptr)
        return;
    // A scope past its limit is told about and still written.
    UpdateData(TRUE);
    // Collected from the box instead of ScriptScopes, so that a scope SetAction appended is among
    // the entries ScopeToStore gets.
    std::vector<std::string> entries;
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        CString entry;
        m_scope.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    CText stored;
    m_pSpecification->GetScope(stored);
    const CText scope(
        ed::ScopeToStore(entries, m_strScope.GetString(), ToCString(stored).GetString()).c_str());
    m_pSpecification->SetScope(&scope);
    CString text;
    m_script.GetWindowText(text);
    // A script the user left alone keeps its stored line ends.
    if (text != m_strLoadedScript) {
        CText script(text.GetString());
        ConvertCrLfToCr(script);
        m_pSpecification->SetScript(&script);
        // The saved text becomes the new base of comparison, so a second save without another edit
        // leaves the script alone.
        m_strLoadedScript = text;
    }
    CActionWindow::SaveAction();
}

void CScriptActionWindow::DetachAction() {
    m_pSpecification = nullptr;
    CActionWindow::DetachAction();
}

void CScriptActionWindow::EnableControls() {
    for (UINT id : {IDC_SCRIPT, IDC_SCOPE, IDC_SCOPE_LABEL, IDC_SCRIPT_LABEL}) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(m_bEditable);
    }
}

void CScriptActionWindow::OnControlChanged() {
    if (!m_bFilling)
        CObjectActionView::NotifyControlChanged(*this);
}

// --- Find and replace --------------------------------------------------------------------------

BOOL CScriptActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // Without bFromTop the find begins where the selection starts: with characters 12 to 17
    // selected, start is 12. From the top it stays 0.
    int start = 0;
    int end = 0;
    if (!bFromTop)
        m_script.GetSel(start, end);
    match.SetLocation(TScriptSpecification::kPropertyScript, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// --- Window ------------------------------------------------------------------------------------

BOOL CScriptActionWindow::PreTranslateMessage(MSG* pMsg) {
    // A Tab the script types is no move to the next control: its text stays as it is, not
    // selected whole to be typed over.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) >= 0 &&
        pMsg->hwnd == m_script.GetSafeHwnd() && m_script.m_bTabKeyInserts)
        return CFormView::PreTranslateMessage(pMsg);
    // GetKeyState is negative while Shift is down, so Shift+Tab comes through here, as do the keys
    // of the other controls.
    return CActionWindow::PreTranslateMessage(pMsg);
}

void CScriptActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                         CView* pDeactiveView) {
    if (bActivate && m_pActionItem != nullptr && m_script.GetSafeHwnd() != nullptr)
        m_script.ApplyEditorFont();
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CScriptActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // A size message can arrive during creation, before the controls are bound, when there is
    // nothing to place.
    if (m_scope.GetSafeHwnd() == nullptr || m_script.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int m = large ? 11 : 9;
    const int s = large ? 6 : 5;
    CRect client;
    GetClientRect(&client);
    CRect scopeLabel, scope, scriptLabel, script;
    // Each rectangle is placed from an earlier one, so a failed placement ends the layout. Without
    // the large font m is 9 and s is 5: the label goes to (9, 14). If it ends at x 200 in a client
    // area 400 wide, the box starts at 205 and is 400 - 9 - 205 = 186 wide.
    if (!PlaceControl(IDC_SCOPE_LABEL, scopeLabel, CPoint(client.left + m, client.top + m + s), 0,
                      0))
        return;
    if (!PlaceControl(IDC_SCOPE, scope, CPoint(scopeLabel.right + s, client.top + m),
                      client.right - m - (scopeLabel.right + s), 0))
        return;
    if (!PlaceControl(IDC_SCRIPT_LABEL, scriptLabel, CPoint(client.left + m, scope.bottom + s), 0,
                      0))
        return;
    // The script gets the room left above the bottom margin: with a client height of 300 and its
    // label ending at 60, it starts at 65 and is 300 - 9 - 65 = 226 high.
    PlaceControl(IDC_SCRIPT, script, CPoint(client.left + m, scriptLabel.bottom + s),
                 client.right - m - (client.left + m),
                 client.bottom - m - (scriptLabel.bottom + s));
}
