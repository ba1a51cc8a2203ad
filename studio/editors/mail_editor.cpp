/*
 * Builds the mail editor's windows in code and passes each request down to the pane concerned.
 * Create keeps the creation context, OnInitialUpdate uses it to build the splitter and both panes,
 * and SetAction can fill them only after that. Saving takes the opposite way: the input is checked
 * first, then the pages, the body and the base class write in turn. Commands travel upward, as a
 * pane offers them to the enclosing editor. Pane pointers and window handles are tested before
 * use, because a call may come before the panes exist or after their creation failed.
 */
#include "studio/editors/mail_editor.h"

#include <algorithm>
#include <string>

#include "model/mail_action.h"
#include "model/property_search.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/mail_rules.h"
#include "studio/editors/object_action_view.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;
namespace res = corvane::res;

namespace {

// This form and the next list no controls: their contents are child windows made in code, the
// splitter in OnInitialUpdate and the tab sheet in the pane's OnCreate.
const res::DialogTemplate kSplitterForm = {0, 0, 71, 54, WS_CHILD, 0, "", nullptr, 0, {}};
const res::DialogTemplate kTabForm = {0,  0,       186, 95, WS_CHILD, WS_EX_CONTROLPARENT,
                                      "", nullptr, 0,   {}};
// ES_WANTRETURN lets Enter start a new line instead of pressing a dialog's default button.
// ES_NOHIDESEL keeps the selection visible while the focus is elsewhere, for instance in a find
// window. The size here is provisional, since OnInitialUpdate and OnSize stretch the edit over the
// pane.
const res::DialogItemTemplate kBodyItems[] = {
    {"EDIT", CEmailBody::IDC_BODY, "", 0, 0, 100, 40,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
         ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
     0},
};
const res::DialogTemplate kBodyForm = {0, 0, 100, 40, WS_CHILD, 0, "", nullptr, 0, kBodyItems};

}  // namespace

// --- Editor ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CEmailSplitter, CActionWindow)

BEGIN_MESSAGE_MAP(CEmailSplitter, CActionWindow)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CEmailSplitter::CEmailSplitter()
    : CActionWindow(res::RegisterDialogOnce(kFormTemplate, &kSplitterForm)) {}

CEmailSplitter::~CEmailSplitter() = default;

// The context is copied, not just pointed to, because the panes are built later, in
// OnInitialUpdate, when the caller's structure may be gone. A null context leaves a default one in
// m_pContext.
BOOL CEmailSplitter::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                            const RECT& rect, CWnd* pParentWnd, UINT nID,
                            CCreateContext* pContext) {
    // The panes are views of the editor's document too.
    m_pContext = std::make_unique<CCreateContext>();
    if (pContext != nullptr)
        *m_pContext = *pContext;
    return CActionWindow::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                                 pContext);
}

int CEmailSplitter::OnCreate(LPCREATESTRUCT lpcs) {
    if (CActionWindow::OnCreate(lpcs) == -1)
        return -1;
    FitSplitter(0, 0);
    return 0;
}

// The frame is sized on every call, but the panes are built once. If CreateStatic fails,
// m_bSplitterBuilt stays FALSE and m_pContext is kept, so a later call can try again.
void CEmailSplitter::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(370, 315), CPoint(-1, -1), CPoint(370, 400));
    if (m_bSplitterBuilt)
        return;
    CCreateContext context;
    if (m_pContext != nullptr)
        context = *m_pContext;
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return;
    // The context has to name the class of the view being created, so it is changed before each
    // CreateView.
    context.m_pNewViewClass = RUNTIME_CLASS(CEmailTabDlg);
    m_splitter.CreateView(0, 0, RUNTIME_CLASS(CEmailTabDlg), CSize(220, 200), &context);
    context.m_pNewViewClass = RUNTIME_CLASS(CEmailBody);
    m_splitter.CreateView(1, 0, RUNTIME_CLASS(CEmailBody), CSize(0, 0), &context);
    // The arguments are row, ideal height and minimum height: the tabs get 190 for both, while the
    // body may shrink from 60 to 30. RecalcLayout then applies them.
    m_splitter.SetRowInfo(0, 190, 190);
    m_splitter.SetRowInfo(1, 60, 30);
    m_splitter.RecalcLayout();
    // The flag must be set before FitSplitter, which returns at once while it is FALSE.
    m_bSplitterBuilt = TRUE;
    FitSplitter(0, 0);
    m_pContext.reset();
    // A pane that is not of the expected class leaves its pointer null; the methods below then
    // skip that pane.
    m_pTabDlg = dynamic_cast<CEmailTabDlg*>(m_splitter.GetPane(0, 0));
    m_pBody = dynamic_cast<CEmailBody*>(m_splitter.GetPane(1, 0));
    // The panes are initialized here directly so that they are ready for SetAction. Each has its
    // own m_bInitialized, so a further initial update from the frame does nothing.
    if (m_pTabDlg != nullptr)
        m_pTabDlg->OnInitialUpdate();
    if (m_pBody != nullptr)
        m_pBody->OnInitialUpdate();
}

// Sizes the splitter to the client area less 5 pixels each way. A cx or cy of zero or less means
// "read it from the window", which is how OnInitialUpdate calls it. For example, 400 by 300 gives
// 395 by 295, and a width of 3 gives 1, because std::max keeps the size positive.
void CEmailSplitter::FitSplitter(int cx, int cy) {
    if (!m_bSplitterBuilt || GetSafeHwnd() == nullptr || m_splitter.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int width = cx > 0 ? cx : client.Width();
    const int height = cy > 0 ? cy : client.Height();
    m_splitter.SetWindowPos(nullptr, 0, 0, std::max(1, width - 5), std::max(1, height - 5),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEmailSplitter::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    FitSplitter(cx, cy);
}

BOOL CEmailSplitter::ValidateInput() {
    return m_pTabDlg == nullptr || m_pTabDlg->ValidateInput();
}

// Loading before the splitter window exists reaches only the base class and leaves m_bLoaded as it
// was; the flag is set after both panes have had the item.
void CEmailSplitter::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    if (m_splitter.GetSafeHwnd() == nullptr)
        return;
    if (m_pTabDlg != nullptr)
        m_pTabDlg->SetAction(pItem, pItemList);
    if (m_pBody != nullptr)
        m_pBody->SetAction(pItem, pItemList);
    m_bLoaded = TRUE;
}

// The check comes before the first write, and its early return skips the base class as well, so
// pages, body and base are saved together or not at all. Without a splitter window only the base
// class saves.
void CEmailSplitter::SaveAction() {
    if (m_splitter.GetSafeHwnd() != nullptr) {
        // A wrap width out of range holds the whole action back: the editor stays open on it
        // (ValidateInput), and nothing is written half.
        if (m_pTabDlg != nullptr && !m_pTabDlg->IsInputAcceptable())
            return;
        if (m_pTabDlg != nullptr)
            m_pTabDlg->SaveAction();
        if (m_pBody != nullptr)
            m_pBody->SaveAction();
    }
    CActionWindow::SaveAction();
}

// Without a splitter window the match is left as it came and the answer is TRUE. Otherwise a find
// from the top begins on the first page, and a continued find goes to the pane owning the property
// already named in the match.
BOOL CEmailSplitter::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (m_splitter.GetSafeHwnd() == nullptr)
        return TRUE;
    if (bFromTop) {
        if (m_pTabDlg == nullptr)
            return FALSE;
        m_pTabDlg->SelectPage(0);
        return m_pTabDlg->GetFindStart(match, TRUE);
    }
    if (ed::MailPaneOf(match.GetPropertyId()) == ed::MailPane::kBody)
        return m_pBody != nullptr && m_pBody->GetFindStart(match, FALSE);
    return m_pTabDlg != nullptr && m_pTabDlg->GetFindStart(match, FALSE);
}

// The property id in the match decides the pane: the body's goes to the lower one and any other to
// the tabs. ReplaceMatch must route the same way, so that a replacement lands in the pane that
// showed the match.
void CEmailSplitter::ShowMatch(const CActionMatch& match) {
    if (m_splitter.GetSafeHwnd() == nullptr)
        return;
    if (ed::MailPaneOf(match.GetPropertyId()) == ed::MailPane::kBody) {
        if (m_pBody != nullptr)
            m_pBody->ShowMatch(match);
    } else if (m_pTabDlg != nullptr) {
        m_pTabDlg->ShowMatch(match);
    }
}

void CEmailSplitter::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                  LPCSTR lpszReplacement) {
    if (m_splitter.GetSafeHwnd() == nullptr)
        return;
    if (ed::MailPaneOf(match.GetPropertyId()) == ed::MailPane::kBody) {
        if (m_pBody != nullptr)
            m_pBody->ReplaceMatch(match, lpszNewText, lpszReplacement);
    } else if (m_pTabDlg != nullptr) {
        m_pTabDlg->ReplaceMatch(match, lpszNewText, lpszReplacement);
    }
}

// --- Tab dialog --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CEmailTabDlg, CFormView)

BEGIN_MESSAGE_MAP(CEmailTabDlg, CFormView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CEmailTabDlg::CEmailTabDlg() : CFormView(res::RegisterDialogOnce(kFormTemplate, &kTabForm)) {}

// Gives null when no action window encloses the pane or when it is of another class, so callers
// test the result.
CEmailSplitter* CEmailTabDlg::GetEditor() const {
    return dynamic_cast<CEmailSplitter*>(FindParentActionWindow(const_cast<CEmailTabDlg*>(this)));
}

// Returning -1 makes the creation of the window fail, so a pane does not come up without its
// sheet. WS_CHILD embeds the sheet in the pane instead of opening it as a window of its own.
int CEmailTabDlg::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFormView::OnCreate(lpcs) == -1)
        return -1;
    if (!m_sheet.Create(this, WS_CHILD | WS_VISIBLE, 0))
        return -1;
    return 0;
}

// The flag is set before the base call, so a repeated or nested initial update returns at once.
void CEmailTabDlg::OnInitialUpdate() {
    if (m_bInitialized)
        return;
    m_bInitialized = TRUE;
    CFormView::OnInitialUpdate();
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_sheet.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    m_sheet.ShowWindow(SW_SHOW);
}

void CEmailTabDlg::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_sheet.SetWindowPos(nullptr, 0, 0, cx > 0 ? cx : client.Width(), cy > 0 ? cy : client.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEmailTabDlg::SetAction(CActionItem* pItem, void* pItemList) {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.SetAction(pItem, pItemList);
}

// Always TRUE: the editor's SaveAction has already asked IsInputAcceptable before it calls this.
BOOL CEmailTabDlg::SaveAction() {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.SaveAction();
    return TRUE;
}

BOOL CEmailTabDlg::ValidateInput() {
    return m_sheet.GetSafeHwnd() != nullptr && m_sheet.ValidateInput();
}

// With no sheet there is no input to object to, so the body can still be saved.
BOOL CEmailTabDlg::IsInputAcceptable() {
    return m_sheet.GetSafeHwnd() == nullptr || m_sheet.IsInputAcceptable();
}

void CEmailTabDlg::SelectPage(int index) {
    if (m_sheet.GetSafeHwnd() != nullptr && index >= 0 && index <= 2)
        m_sheet.SetActivePage(index);
}

BOOL CEmailTabDlg::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    return m_sheet.GetSafeHwnd() != nullptr && m_sheet.GetFindStart(match, bFromTop);
}

void CEmailTabDlg::ShowMatch(const CActionMatch& match) {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.ShowMatch(match);
}

void CEmailTabDlg::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                LPCSTR lpszReplacement) {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.ReplaceMatch(match, lpszNewText, lpszReplacement);
}

void CEmailTabDlg::FocusActivePage() {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.FocusActivePage();
}

// The same route serves command updates, so the enabled state of a menu item comes from the object
// that would carry out the command.
BOOL CEmailTabDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The editor routes Save through its write-back and owns the insertion commands.
    if (CEmailSplitter* pEditor = GetEditor()) {
        if (pEditor->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CEmailTabDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    if (CEmailSplitter* pEditor = GetEditor())
        pEditor->SendMessage(WM_RBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
}

// --- Body --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmailBodyEdit, CSmartEdit)

void CEmailBodyEdit::InsertText(LPCSTR lpszText) {
    CString text(lpszText != nullptr ? lpszText : "");
    ReplaceSelection(text);
}

IMPLEMENT_DYNCREATE(CEmailBody, CFormView)

BEGIN_MESSAGE_MAP(CEmailBody, CFormView)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_RBUTTONUP()
ON_EN_CHANGE(CEmailBody::IDC_BODY, &CEmailBody::OnBodyChange)
ON_EN_SETFOCUS(CEmailBody::IDC_BODY, &CEmailBody::OnBodyFocus)
ON_COMMAND(ID_INSERT_META_TAG, &CEmailBody::OnInsertMetaTag)
END_MESSAGE_MAP()

CEmailBody::CEmailBody() : CFormView(res::RegisterDialogOnce(kFormTemplate, &kBodyForm)) {}

CEmailSplitter* CEmailBody::GetEditor() const {
    return dynamic_cast<CEmailSplitter*>(FindParentActionWindow(const_cast<CEmailBody*>(this)));
}

// Subclassing ties m_edit to the control made from the template; until then m_edit has no window
// and loading, saving and focusing pass it by. Initialize therefore comes after it.
void CEmailBody::OnInitialUpdate() {
    if (m_bInitialized)
        return;
    m_bInitialized = TRUE;
    CFormView::OnInitialUpdate();
    if (m_edit.GetSafeHwnd() == nullptr)
        m_edit.SubclassDlgItem(IDC_BODY, this);
    m_edit.Initialize();
    CRect client;
    GetClientRect(&client);
    if (client.Width() > 0)
        m_edit.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A width of zero, as when the window is minimized, leaves the edit at its last size.
void CEmailBody::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (m_edit.GetSafeHwnd() != nullptr && cx > 0)
        m_edit.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A null item or one of another kind clears m_pSpecification but leaves the shown text alone;
// SaveAction and OnBodyChange then do nothing, so that text cannot reach an action.
void CEmailBody::SetAction(CActionItem* pItem, void*) {
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TEmailSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    CText body;
    body.AssignText(m_pSpecification->body);
    const std::string shown = ed::MailLinesForEdit(ToCString(body).GetString());
    // Keeps the text in the form given to the edit, not as stored, because SaveAction compares it
    // with what the edit returns.
    m_strLoaded = shown.c_str();
    if (m_edit.GetSafeHwnd() != nullptr) {
        // OnBodyChange ignores notices while this is set, so loading does not mark the action as
        // changed.
        m_bFilling = TRUE;
        m_edit.SetWindowText(m_strLoaded);
        m_bFilling = FALSE;
    }
}

// Writes only when the text differs from m_strLoaded, then remembers what it wrote. With "Hello"
// loaded, saving at once writes nothing; after typing "!" the text "Hello!" is stored, and a
// second save again writes nothing.
BOOL CEmailBody::SaveAction() {
    if (m_edit.GetSafeHwnd() == nullptr || m_pSpecification == nullptr)
        return TRUE;
    CString text;
    m_edit.GetWindowText(text);
    // A body as loaded keeps its stored line ends.
    if (text != m_strLoaded) {
        m_pSpecification->SetBody(CText(text.GetString()));
        m_strLoaded = text;
    }
    return TRUE;
}

// The find starts where the selection begins: with 5 to 9 selected, the range is set to (5, 0).
// Without an edit window it starts at 0. The second argument is ignored, since the editor sends a
// find from the top to the tabs.
BOOL CEmailBody::GetFindStart(CActionMatch& match, BOOL) {
    int start = 0;
    int end = 0;
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.GetSel(start, end);
    match.SetLocation(TEmailSpecification::kPropertyBody, -1);
    match.SetRange(start, 0);
    return TRUE;
}

void CEmailBody::ShowMatch(const CActionMatch& match) {
    ed::SelectMatchText(*this, ed::FindPropertyRow(kKindMail, match.GetPropertyId()), match);
}

// Only the replacement is used here, not the whole new text, so the rest of the body in the edit
// is not set anew.
void CEmailBody::ReplaceMatch(const CActionMatch& match, LPCSTR, LPCSTR lpszReplacement) {
    ed::ReplaceMatchText(*this, ed::FindPropertyRow(kKindMail, match.GetPropertyId()),
                         lpszReplacement);
}

// The selection is collapsed after SetFocus, so one made on gaining the focus goes too. A
// selection from 5 to 9 leaves the caret at 9, and EM_SCROLLCARET brings it into view.
void CEmailBody::FocusBody() {
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    m_edit.SetFocus();
    int start = 0;
    int end = 0;
    m_edit.GetSel(start, end);
    m_edit.SetSel(end, end);
    m_edit.SendMessage(EM_SCROLLCARET);
}

// Tab has to be caught before the base class, whose dialog handling would move the focus.
BOOL CEmailBody::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB &&
        pMsg->hwnd == m_edit.GetSafeHwnd()) {
        // GetKeyState is negative while the key is down, so this is the plain Tab. Passing TRUE to
        // ReplaceSel lets the user undo the inserted tab.
        if (::GetKeyState(VK_SHIFT) >= 0) {
            m_edit.ReplaceSel("\t", TRUE);
        } else if (CEmailSplitter* pEditor = GetEditor()) {
            if (pEditor->GetTabDlg() != nullptr)
                pEditor->GetTabDlg()->FocusActivePage();
        }
        // The key is used up even if there was no pane to go to; passing it on would let the
        // dialog handling act on it as well.
        return TRUE;
    }
    return CFormView::PreTranslateMessage(pMsg);
}

// The order matters: were the editor asked first, it could take Insert Meta Tag before
// OnInsertMetaTag sees it. Other commands try the editor first and this view last.
BOOL CEmailBody::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Insert Meta Tag is the body's own; the editor routes Save through its write-back.
    if (nID == ID_INSERT_META_TAG && CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CEmailSplitter* pEditor = GetEditor()) {
        if (pEditor->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The view itself takes no typing, so the focus moves straight on to the edit.
void CEmailBody::OnSetFocus(CWnd*) {
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
}

void CEmailBody::OnBodyFocus() {
    // The shell gives the HTML tools' text to the active view's focused edit.
    CFrameWnd* pFrame = GetParentFrame();
    // FALSE activates the view without notifying it, as the focus is already in the edit. The
    // comparison avoids activating it again each time the edit regains the focus.
    if (pFrame != nullptr && pFrame->GetActiveView() != this)
        pFrame->SetActiveView(this, FALSE);
}

void CEmailBody::OnBodyChange() {
    if (!m_bFilling && m_pSpecification != nullptr)
        CObjectActionView::NotifyControlChanged(*this);
}

// Sent in the form of a menu command, with a zero lParam, so the edit can act on its own
// selection.
void CEmailBody::OnInsertMetaTag() {
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
}

void CEmailBody::OnRButtonUp(UINT nFlags, CPoint point) {
    if (CEmailSplitter* pEditor = GetEditor())
        pEditor->SendMessage(WM_RBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
}
