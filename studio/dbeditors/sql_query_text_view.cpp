/*
 * Runs the SQL input pane on top of a plain edit control. Text comes from typing, from dropped
 * actions and names, or from the last closed window, and leaves through GetQueryText when a query
 * is run. Enter is intercepted before the control sees it, and typed characters are adjusted for
 * overwrite mode just before the base class inserts them. Word wrap is read when the window is
 * created and later follows broadcasts. The view registers with the broadcaster in its initial
 * update and must withdraw from it, and from the find dialogs, when destroyed.
 */
#include "studio/dbeditors/sql_query_text_view.h"

#include "platform/afx/cmd_target.h"
#include "platform/afx/dc.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dbeditors/core/sql_query_rules.h"
#include "studio/services/application_services.h"
#include "studio/services/editor_font.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/data_source_view.h"

namespace cc = corvane::controls;
namespace db = corvane::dbeditors;
namespace sh = corvane::shell;

namespace {

// The array is handed over without a count, so the closing 0 has to stay behind the last code.
const UINT kBroadcastCodes[] = {kBroadcastWordWrap, 0};

// Without a broadcaster the view simply keeps the wrap mode it was created with.
void RegisterForWordWrap(CWnd* pWnd) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(pWnd, kBroadcastCodes);
}

}  // namespace

IMPLEMENT_DYNCREATE(CSQLQueryTextView, CEditView)

BEGIN_MESSAGE_MAP(CSQLQueryTextView, CEditView)
ON_WM_DESTROY()
ON_WM_CHAR()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(ID_EDIT_FIND, &CSQLQueryTextView::OnFind)
ON_COMMAND(ID_EDIT_REPLACE, &CSQLQueryTextView::OnReplace)
ON_COMMAND(ID_EDIT_CLEAR, &CSQLQueryTextView::OnDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CSQLQueryTextView::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CSQLQueryTextView::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CSQLQueryTextView::OnUpdateDelete)
ON_MESSAGE(BroadcastMessage, &CSQLQueryTextView::OnBroadcast)
END_MESSAGE_MAP()

CSQLQueryTextView::CSQLQueryTextView() = default;

CSQLQueryTextView::~CSQLQueryTextView() = default;

// One text shared by the query windows of the process. The closing window writes straight through
// the reference, and OnInitialUpdate reads it.
CString& CSQLQueryTextView::LastSqlText() {
    static CString text;
    return text;
}

BOOL CSQLQueryTextView::PreCreateWindow(CREATESTRUCT& cs) {
    const BOOL made = CEditView::PreCreateWindow(cs);
    // Tested after the base call, so that scroll styles set there are removed as well.
    if (cc::GetSmartEditHost().GetWordWrap() == 1) {
        cs.style &= ~(WS_HSCROLL | ES_AUTOHSCROLL);
        m_bWordWrap = TRUE;
    }
    return made;
}

void CSQLQueryTextView::OnInitialUpdate() {
    // SQL is written in the preferences' editor font, as in the other text editors.
    const sh::EditorFont editorFont = sh::ReadEditorFont();
    // The font is made once. An empty face name or a failed creation leaves the control's own font
    // in place.
    if (!m_bFontMade && !editorFont.face.IsEmpty()) {
        CClientDC dc(this);
        // A negative height asks for that character height rather than the cell height. The
        // control uses the font without owning it, hence the member.
        m_bFontMade = m_font.CreateFont(-editorFont.PointSize(), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                        FALSE, static_cast<BYTE>(dc.GetTextCharset()),
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        FIXED_PITCH | FF_MODERN, editorFont.face);
        if (m_bFontMade)
            SetFont(&m_font, TRUE);
    }
    CEditView::OnInitialUpdate();
    ModifyStyle(0, ES_NOHIDESEL);
    // Asks the frame to lay out its panes again.
    if (CWnd* pFrame = GetParentFrame())
        pFrame->SendMessage(WM_RECALCPARENT, 0, 0);
    SetWindowText(LastSqlText());
    RegisterForWordWrap(this);
}

void CSQLQueryTextView::OnDestroy() {
    // Both registrations hold this view's pointer, so they are dropped before the window is gone.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ForgetSearchTarget(this);
    CEditView::OnDestroy();
}

void CSQLQueryTextView::GetQueryText(CString& out) const {
    GetText(out);
    int start = 0;
    int end = 0;
    GetEditCtrl().GetSel(start, end);
    // The selection is half open: in "SELECT 1;SELECT 2" a selection from 9 to 17 gives Mid(9, 8),
    // which is "SELECT 2". With start equal to end the whole text stays.
    if (start < end)
        out = out.Mid(start, end - start);
}

void CSQLQueryTextView::GetText(CString& out) const {
    GetWindowText(out);
}

BOOL CSQLQueryTextView::IsEmpty() const {
    return GetWindowTextLength() == 0;
}

void CSQLQueryTextView::AppendStatement(const CString& statement) {
    if (statement.IsEmpty())
        return;
    CString text;
    GetText(text);
    const db::AppendedText appended = db::AppendStatementText(text, statement);
    // Replaces the whole text, which loses the old selection. Selecting the new statement makes
    // GetQueryText return just that one.
    SetWindowText(appended.text);
    GetEditCtrl().SetSel(appended.statement.start, appended.statement.end);
}

void CSQLQueryTextView::InsertDroppedNames(TDSInfoClipboard* clipboard) {
    if (clipboard == nullptr)
        return;
    auto* pSource = dynamic_cast<CDataSourceView*>(sh::GetWorkspaceView(sh::kWorkspaceDataSourceView));
    CStringList names;
    if (pSource != nullptr)
        pSource->GetSelectedObjectNames(names);
    // With no names to insert the method ends here, without taking the focus.
    if (names.IsEmpty())
        return;
    const CString joined = db::JoinDroppedNames(names);
    // The drop position is in screen coordinates and has to be converted before it is tested
    // against the client area.
    CPoint drop(clipboard->m_nDropX, clipboard->m_nDropY);
    ScreenToClient(&drop);
    CRect client;
    GetClientRect(&client);
    // The drop point only decides whether to insert; the text goes to the selection or caret.
    // FALSE means the insertion cannot be undone.
    if (!joined.IsEmpty() && client.PtInRect(drop))
        GetEditCtrl().ReplaceSel(joined, FALSE);
    SetFocus();
}

BOOL CSQLQueryTextView::SetWordWrap(BOOL wrap) {
    // BOOL values may differ and both be true, so truth is compared, not the number.
    if ((wrap != FALSE) == (m_bWordWrap != FALSE))
        return TRUE;
    m_bWordWrap = wrap;
    if (GetSafeHwnd() == nullptr)
        return TRUE;
    // The control wraps exactly when it cannot scroll sideways; text, selection and focus stay.
    if (wrap)
        ModifyStyle(WS_HSCROLL | ES_AUTOHSCROLL, 0, SWP_FRAMECHANGED);
    else
        ModifyStyle(0, WS_HSCROLL | ES_AUTOHSCROLL, SWP_FRAMECHANGED);
    if (CWnd* pFrame = GetParentFrame())
        pFrame->SendMessage(WM_RECALCPARENT, 0, 0);
    Invalidate();
    return TRUE;
}

LRESULT CSQLQueryTextView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    if (wParam == kBroadcastWordWrap)
        SetWordWrap(lParam != 0 ? TRUE : FALSE);
    return 0;
}

void CSQLQueryTextView::GetFindTarget(CWnd*& editor, CWnd*& textView, CDocument*& document) {
    editor = nullptr;
    textView = this;
    document = nullptr;
}

BOOL CSQLQueryTextView::HandleEnterKey() {
    CEdit& edit = GetEditCtrl();
    // Passing -1 asks for the caret's line. LineLength expects a character index, not a line
    // number, so the line's start is fetched first.
    const int line = edit.LineFromChar(-1);
    const int lineCount = edit.GetLineCount();
    const int lineStart = edit.LineIndex(line);
    const int lineLength = edit.LineLength(lineStart);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    const bool hasNext = line >= 0 && line < lineCount - 1;
    const cc::EnterDecision decision = cc::DecideEnter(
        cc::GetSmartEditHost().GetInsertMode() != 0, false, line, lineCount, lineStart, lineLength,
        start, end, CString(), CString(), hasNext ? edit.LineIndex(line + 1) : 0);
    switch (decision.kind) {
        case cc::EnterDecision::kMoveCaret:
            edit.SetSel(decision.caret, decision.caret);
            return TRUE;
        case cc::EnterDecision::kSwallow:
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CSQLQueryTextView::PreTranslateMessage(MSG* pMsg) {
    // Catching the key here, before it is translated, means a handled Enter produces no character
    // message either.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == GetSafeHwnd() &&
        HandleEnterKey())
        return TRUE;
    return CEditView::PreTranslateMessage(pMsg);
}

void CSQLQueryTextView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (cc::GetSmartEditHost().GetInsertMode() == 0) {
        CEdit& edit = GetEditCtrl();
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        const int lineStart = edit.LineIndex(-1);
        if (db::OverwriteReplacesNext(start, lineStart, edit.LineLength(lineStart), start != end,
                                      static_cast<char>(nChar)))
            edit.SetSel(start, start + 1);
    }
    CEditView::OnChar(nChar, nRepCnt, nFlags);
}

void CSQLQueryTextView::OnLButtonDblClk(UINT, CPoint) {
    CEdit& edit = GetEditCtrl();
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    CString text;
    GetText(text);
    // The first click of the pair has already placed the caret, so start is the clicked position.
    // The base class is not called, which leaves word selection to WordRangeAt; a negative first
    // means no word there.
    const auto [first, last] = cc::WordRangeAt(text, start);
    if (first >= 0)
        edit.SetSel(first, last);
}

void CSQLQueryTextView::OnFind() {
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowFindDialog(0, this, 0);
}

void CSQLQueryTextView::OnReplace() {
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowReplaceDialog(0, this, 0);
}

void CSQLQueryTextView::OnDelete() {
    // Lets the edit do what the Del key does: remove the selection, or the character after the
    // caret.
    SendMessage(WM_KEYDOWN, VK_DELETE, 0);
}

void CSQLQueryTextView::OnUpdateDelete(CCmdUI* pCmdUI) {
    // Needs the focus here, so the command cannot delete SQL text while the user works in another
    // control.
    pCmdUI->Enable(CWnd::GetFocus() == this);
}

void CSQLQueryTextView::OnUpdateAlways(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}
