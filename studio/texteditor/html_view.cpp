/*
 * Moves one HTML text between an action's specification and a rich edit control. Loading turns
 * CRLF into single CRs and remembers in m_strLoaded what the control then holds; storing writes
 * back only when the control differs from that. Typing arrives in OnChangeHtml, which updates the
 * flag, tree and title and then passes the text to the peer view; loads hold m_bSuppressChange so
 * that none of this runs for them. ReplaceSelection, Replace and the meta tag dialog ask
 * RequestEdit before they go on, and the kind and action item must be set before a load.
 */
#include "studio/texteditor/html_view.h"

#include "model/query_specification.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window_doc.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"
#include "studio/texteditor/core/action_text.h"
#include "studio/texteditor/core/format_selection.h"
#include "studio/texteditor/format_selection_command.h"

namespace sh = corvane::shell;

IMPLEMENT_DYNCREATE(CHTMLView, CSyntaxColorEditView)

BEGIN_MESSAGE_MAP(CHTMLView, CSyntaxColorEditView)
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CHTMLView::OnChangeHtml)
ON_COMMAND(ID_EDIT_FIND, &CHTMLView::OnEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CHTMLView::OnEditReplace)
ON_COMMAND(ID_INSERT_META_TAG, &CHTMLView::OnInsertMetaTag)
// Only the eleven ids: a range over the ids between them would claim other commands (Debug File)
// and have them offered over a text where nothing carries them out.
ON_COMMAND_EX(ID_FORMAT_REMOVE_TAGS, &CHTMLView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_LINE_BREAKS, &CHTMLView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_COMMENT_OUT, &CHTMLView::OnFormatSelection)
ON_COMMAND_EX_RANGE(ID_FORMAT_ORDERED_LIST, ID_FORMAT_REMOVE_OUTMOST_TAG,
                    &CHTMLView::OnFormatSelection)
ON_COMMAND_EX_RANGE(ID_FORMAT_UPPER_CASE, ID_FORMAT_CAPITALIZE, &CHTMLView::OnFormatSelection)
ON_COMMAND_EX(ID_FORMAT_TOGGLE_QUOTES, &CHTMLView::OnFormatSelection)
END_MESSAGE_MAP()

namespace {

// The suffix of an action text's frame title.
constexpr UINT kIdsHtmlTitleSuffix = 2116;
// The file commands that belong to the file that holds the action, not to its text's window.
constexpr UINT kFileCommands[] = {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SAVE_AS_RUN_ONLY};

BOOL IsFileCommand(UINT nID) {
    for (const UINT id : kFileCommands) {
        if (id == nID)
            return TRUE;
    }
    return FALSE;
}

}  // namespace

CHTMLView::CHTMLView() {
    m_bDragging = FALSE;
    m_bIgnoreNextChange = FALSE;
}

// A command is offered to the focused workspace window first, then the file commands are diverted
// to the owner document's first view, and what is left goes to the base class.
BOOL CHTMLView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A command typed while the focus is in the workspace window is that window's.
    sh::CMainFrameServices* pFrame = sh::MainFrameServices();
    CWnd* pWorkspace = pFrame != nullptr ? pFrame->GetWorkspaceWindow() : nullptr;
    CWnd* pFocus = CWnd::GetFocus();
    if (pWorkspace != nullptr && ::IsWindow(pWorkspace->m_hWnd) && pFocus != nullptr &&
        pWorkspace->IsWindowVisible() && (pFocus == pWorkspace || pWorkspace->IsChild(pFocus)) &&
        pWorkspace->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Only the command itself is diverted; the queries that enable a menu item carry another
    // notification code and go on to the base class.
    if (nCode == CN_COMMAND && pExtra == nullptr && IsFileCommand(nID)) {
        CDocument* pOwner = GetOwnerDocument();
        POSITION pos = pOwner != nullptr ? pOwner->GetFirstViewPosition() : nullptr;
        if (CView* pFirst = pos != nullptr ? pOwner->GetNextView(pos) : nullptr)
            pFirst->SendMessage(WM_COMMAND, nID, 0);
        // The sent command has run to its end by now and may have closed this window, so the
        // handle is tested before the focus is taken back.
        if (::IsWindow(m_hWnd))
            SetFocus();
        return TRUE;
    }
    return CSyntaxColorEditView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CHTMLView::OnInitialUpdate() {
    CSyntaxColorEditView::OnInitialUpdate();
    CRect rect;
    GetClientRect(&rect);
    rect.left += kTextInset;
    GetRichEditCtrl().SetRect(rect);
}

CDocument* CHTMLView::GetOwnerDocument() const {
    CDocument* pDoc = m_pDocument;
    if (auto* pWindowDoc = dynamic_cast<CActionWindowDoc*>(pDoc))
        return pWindowDoc->GetOwner();
    return pDoc;
}

// m_bEditNotGranted is cleared only once the check-out succeeds. On FALSE the caller must leave
// the text as it is; a missing owner, or one that is not a CZeltaDocument, counts as a refusal.
BOOL CHTMLView::RequestEdit() {
    auto* pOwner = dynamic_cast<CZeltaDocument*>(GetOwnerDocument());
    if (pOwner == nullptr || !pOwner->CheckOutForEdit(FALSE, TRUE, TRUE, nullptr))
        return FALSE;
    m_bEditNotGranted = FALSE;
    return TRUE;
}

// The kind and item are set before LoadActionHtml, which reads them. The text already in the view
// is overwritten without being stored, so a caller that wants to keep edits calls StoreActionHtml
// first.
void CHTMLView::AttachActionHtml(int kind, CActionItem* pItem,
                                 CZeltaActionDocument* pFileDocument) {
    m_nTextKind = kind;
    m_pActionItem = pItem;
    m_pFileDocument = pFileDocument;
    if (auto* pWindowDoc = dynamic_cast<CActionWindowDoc*>(m_pDocument))
        pWindowDoc->SetOwner(pFileDocument);
    LoadActionHtml();
    if (::IsWindow(m_hWnd))
        SendMessage(WM_SIZE, 0, 0);
}

CString CHTMLView::GetControlText() const {
    if (!::IsWindow(m_hWnd))
        return CString();
    CString text = GetViewText();
    text.Replace("\r\n", "\r");
    return text;
}

void CHTMLView::LoadText(const CString& text) {
    if (!::IsWindow(m_hWnd))
        return;
    // The old value is put back at the end instead of FALSE, so a caller that already suppresses
    // changes stays suppressed after the load.
    const BOOL bSuppress = m_bSuppressChange;
    m_bSuppressChange = TRUE;
    // A load: the history starts afresh (a re-bound view kept the old text's undo steps) and the
    // whole text is coloured.
    SetViewText(text);
    SetSel(0, 0);
    m_bSuppressChange = bSuppress;
}

void CHTMLView::LoadActionHtml() {
    CText text;
    GetActionText(m_pActionItem != nullptr ? m_pActionItem->GetSpecification() : nullptr,
                  m_nTextKind, text);
    CString loaded(TextOrEmpty(text));
    loaded.Replace("\r\n", "\r");
    CWnd* pParent = ::IsWindow(m_hWnd) ? GetParent() : nullptr;
    const BOOL bParentVisible = pParent != nullptr && pParent->IsWindowVisible();
    if (bParentVisible)
        pParent->ShowWindow(SW_HIDE);
    LoadText(loaded);
    if (bParentVisible)
        pParent->ShowWindow(SW_SHOW);
    m_bSuppressChange = FALSE;
    // Read back from the control, not taken from the loaded string: whatever the control does to a
    // text on the way in must not count as an edit when StoreActionHtml compares.
    m_strLoaded = GetControlText();
    // Set directly, so a load changes neither the item's output flags nor its tree entries;
    // UpdateHasTextFlag acts on the first edit that crosses between empty and non-empty.
    m_bHasText = !loaded.IsEmpty();
}

void CHTMLView::StoreActionHtml() {
    TQuerySpecification* pSpec =
        m_pActionItem != nullptr ? m_pActionItem->GetSpecification() : nullptr;
    if (pSpec == nullptr || !::IsWindow(m_hWnd))
        return;
    // A text left as it was loaded keeps the action's own bytes.
    const CString text = GetControlText();
    if (text == m_strLoaded)
        return;
    // m_strLoaded moves on only when the write reports success, so after a FALSE the next call
    // tries again, and after a TRUE it finds nothing to do.
    if (SetActionText(pSpec, m_nTextKind, CText(text.GetString())))
        m_strLoaded = text;
}

void CHTMLView::ApplyTextOptions(int flags) {
    (void)flags;
    LoadTextOptions(TRUE);
}

void CHTMLView::ReplaceSelection(LPCSTR lpszText) {
    if (!RequestEdit())
        return;
    // A leftover ignore request would make OnChangeHtml swallow this change, and the flag, title
    // and peer view would miss it.
    m_bIgnoreNextChange = FALSE;
    ReplaceSelectionText(lpszText != nullptr ? lpszText : "", TRUE);
}

void CHTMLView::InsertText(LPCSTR lpszText) {
    ReplaceSelection(lpszText);
}

void CHTMLView::SelectMatch(long nStart, long nLength) {
    if (::IsWindow(m_hWnd))
        CSyntaxColorEditView::SelectMatch(nStart, nLength);
}

void CHTMLView::GoToLine(int nLine) {
    if (nLine > 0 && ::IsWindow(m_hWnd))
        CSyntaxColorEditView::GoToLine(nLine);
}

// Nothing is stored here, and once the item is gone StoreActionHtml returns at its first test,
// also from OnDestroy. Edits worth keeping must be stored before the call.
void CHTMLView::DetachAction() {
    m_pActionItem = nullptr;
    m_pFileDocument = nullptr;
}

// LoadText suppresses change handling, so a mirrored text is not sent back to the view it came
// from. m_strLoaded stays as it was, so a text that differs from it counts as changed here too and
// is written when this view stores.
void CHTMLView::MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) {
    if (pageKind != m_nTextKind || !::IsWindow(m_hWnd))
        return;
    LoadText(lpszText != nullptr ? lpszText : "");
    GetRichEditCtrl().SetSel(nStart, nEnd);
    UpdateHasTextFlag();
}

// TRUE on every path keeps the reflected notification from going on to the parent window.
BOOL CHTMLView::OnChangeHtml() {
    if (m_bSuppressChange)
        return TRUE;
    if (m_bIgnoreNextChange) {
        m_bIgnoreNextChange = FALSE;
        return TRUE;
    }
    NotifyTextModified();
    RecolorAfterEdit(-1);
    if (m_pActionItem != nullptr) {
        long nStart = 0;
        long nEnd = 0;
        GetRichEditCtrl().GetSel(nStart, nEnd);
        MirrorToPeer(GetControlText(), nStart, nEnd);
    }
    return TRUE;
}

void CHTMLView::MirrorToPeer(const CString& text, long nStart, long nEnd) {
    // A page of the action's HTML frame: the markup pane showing the action follows it.
    if (const auto& items = sh::Editors().actionItems)
        items->MirrorText(m_pActionItem, m_nTextKind, text, nStart, nEnd);
}

void CHTMLView::NotifyTextModified() {
    UpdateHasTextFlag();
    if (m_pActionItem != nullptr) {
        CZeltaActionDocument* pActions = m_pActionItem->GetActionDocument();
        auto* pMethods = dynamic_cast<sh::CClassFileMethods*>(pActions);
        // A class file's method tree shows the item again.
        if (pActions != nullptr && pActions->IsZcfDocument() && pMethods != nullptr &&
            pMethods->GetMethodTree() != nullptr)
            RedrawTreeEntries();
    }
    if (m_pFileDocument != nullptr)
        m_pFileDocument->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
    UpdateFrameTitle();
}

void CHTMLView::UpdateHasTextFlag() {
    if (m_pActionItem == nullptr)
        return;
    const BOOL bHasText = ::IsWindow(m_hWnd) && GetWindowTextLength() > 0;
    // A change that leaves the text non-empty ends here; typing the first character or deleting
    // the last one goes on to the flag and the trees.
    if (bHasText == m_bHasText)
        return;
    m_bHasText = bHasText;
    if (const WORD bit = ActionTextFlagBit(m_nTextKind)) {
        const WORD flags = m_pActionItem->GetOutputFlags();
        // For example, with flags 0x05 and bit 0x02 a text gives 0x07, and emptying it gives 0x05
        // again. A kind without a bit skips this and only has its entries redrawn.
        m_pActionItem->SetOutputFlags(bHasText ? WORD(flags | bit) : WORD(flags & ~bit));
    }
    RedrawTreeEntries();
}

// Uses m_pActionItem untested, so callers check it first. The item may be shown in two trees, and
// a null tree is skipped.
void CHTMLView::RedrawTreeEntries() {
    for (const int tree : {1, 2}) {
        if (CActionTreeCtrl* pTree = m_pActionItem->GetTree(tree))
            pTree->UpdateItem(m_pActionItem);
    }
}

void CHTMLView::UpdateFrameTitle() {
    CDocument* pOwner = GetOwnerDocument();
    if (pOwner == nullptr || m_pActionItem == nullptr || m_pDocument == nullptr)
        return;
    CString method;
    auto* pActions = dynamic_cast<CZeltaActionDocument*>(pOwner);
    if (pActions != nullptr && pActions->IsZcfDocument()) {
        if (auto* pMethods = dynamic_cast<sh::CClassFileMethods*>(pOwner))
            pMethods->GetMethodName(-1, method);
    }
    CString suffix;
    if (!suffix.LoadString(kIdsHtmlTitleSuffix))
        suffix = "HTML";
    m_pDocument->SetTitle(
        ActionTextFrameTitle(pOwner->GetTitle(), method, m_pActionItem->GetName(), suffix));
    if (auto* pWindowDoc = dynamic_cast<CActionWindowDoc*>(m_pDocument))
        pWindowDoc->SetActionType(m_pActionItem->GetType());
}

void CHTMLView::OnDestroy() {
    // Comes before the base class because the text must be read while the window still holds it;
    // StoreActionHtml does nothing once the window is gone.
    StoreActionHtml();
    CSyntaxColorEditView::OnDestroy();
}

void CHTMLView::OnSetFocus(CWnd* pOldWnd) {
    CSyntaxColorEditView::OnSetFocus(pOldWnd);
    if (!m_bCaretCreated) {
        CreateSolidCaret(2, m_nLineHeight);
        m_bCaretCreated = TRUE;
    }
    ShowCaret();
}

void CHTMLView::OnEditFind() {
    sh::CMainFrameServices* pFrame = sh::MainFrameServices();
    if (pFrame == nullptr)
        return;
    long nStart = 0;
    long nEnd = 0;
    GetRichEditCtrl().GetSel(nStart, nEnd);
    if (nEnd > nStart)
        pFrame->SetFindString(GetRichEditCtrl().GetSelText());
    pFrame->ShowFindDialog(0, this, 0);
}

void CHTMLView::OnEditReplace() {
    sh::CMainFrameServices* pFrame = sh::MainFrameServices();
    // Replacing changes the text, so the check-out comes before the dialog; Find needs none.
    if (pFrame == nullptr || !RequestEdit())
        return;
    long nStart = 0;
    long nEnd = 0;
    GetRichEditCtrl().GetSel(nStart, nEnd);
    if (nEnd > nStart) {
        pFrame->SetFindString(GetRichEditCtrl().GetSelText());
        Invalidate(TRUE);
    }
    pFrame->ShowReplaceDialog(0, this, 0);
}

void CHTMLView::OnInsertMetaTag() {
    // Asked before the dialog opens, so that nobody fills it in only to have the tag refused.
    if (!RequestEdit())
        return;
    auto dialog = corvane::controls::GetSmartEditHost().CreateMetaTagDialog();
    if (dialog == nullptr)
        return;
    if (m_pActionItem != nullptr && m_pActionItem->GetTree(1) != nullptr) {
        if (const auto& items = sh::Editors().actionItems)
            dialog->SetActionItemList(items->GetItemListOfWindow(m_pActionItem->GetTree(1)));
    }
    if (dialog->DoModal() != IDOK)
        return;
    ReplaceSelectionText(dialog->GetMetaTag().GetString(), TRUE);
}

BOOL CHTMLView::OnFormatSelection(UINT nID) {
    return RunFormatSelection(*this, nID);
}
