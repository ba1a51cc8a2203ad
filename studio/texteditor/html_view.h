#pragma once
// The view of one HTML text of an action: its Results, No Results or Error HTML, or a page text
// of the Search Builder or the New Record Builder, named by a kind code. It reads the text when
// bound and writes it back when it goes away or its owner asks; while the user types it keeps
// the action's tree entry (the flag of a non-empty text), the editor frame's title and the other
// view that shows the same text in step. Every load empties its undo history.
//
// GUI thread only.

#include "studio/services/html_pages.h"
#include "studio/services/text_views.h"
#include "studio/shell/core/command_ids.h"
#include "studio/texteditor/syntax_color_edit_view.h"

class CActionItem;
class CDocument;
class CZeltaActionDocument;

class CHTMLView : public CSyntaxColorEditView,
                  public corvane::shell::CHtmlPageView,
                  public corvane::shell::CTextInsertTarget {
    DECLARE_DYNCREATE(CHTMLView)
public:
    // The left inset of the text inside the view.
    static constexpr int kTextInset = 9;

    CHTMLView();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnInitialUpdate() override;
    BOOL RequestEdit() override;
    void NotifyTextModified() override;

    // --- CHtmlPageView ---
    int GetPageKind() const override { return m_nTextKind; }
    void AttachActionHtml(int kind, CActionItem* pItem,
                          CZeltaActionDocument* pFileDocument) override;
    void LoadActionHtml() override;
    void StoreActionHtml() override;
    void ApplyTextOptions(int flags) override;
    void ReplaceSelection(LPCSTR lpszText) override;
    void SelectMatch(long nStart, long nLength) override;
    void GoToLine(int nLine) override;
    void DetachAction() override;
    void MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) override;

    // --- CTextInsertTarget ---
    void InsertText(LPCSTR lpszText) override;
    using CSyntaxColorEditView::InsertText;

    // The file document that holds the action: the editor document's owner, else the view's
    // own document; null without a document.
    CDocument* GetOwnerDocument() const;
    CActionItem* GetActionItem() const { return m_pActionItem; }
    BOOL HasText() const { return m_bHasText; }
    void UpdateHasTextFlag();
    virtual void UpdateFrameTitle();

protected:
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnChangeHtml();
    void OnEditFind();
    void OnEditReplace();
    void OnInsertMetaTag();
    // The Format Selection commands of the "HTMLEdit" popup.
    BOOL OnFormatSelection(UINT nID);
    DECLARE_MESSAGE_MAP()

    // Hands the text and selection after an edit to the other open view of the same text.
    virtual void MirrorToPeer(const CString& text, long nStart, long nEnd);
    // Puts a text in the control as a load does: no change handling, no undo history.
    void LoadText(const CString& text);
    void RedrawTreeEntries();
    // What the control holds, line breaks as single CRs.
    CString GetControlText() const;

    int m_nTextKind = 0;
    BOOL m_bHasText = FALSE;
    CActionItem* m_pActionItem = nullptr;
    CZeltaActionDocument* m_pFileDocument = nullptr;
    BOOL m_bCaretCreated = FALSE;
    // The text as loaded: a view closed without a change leaves the action's bytes alone.
    CString m_strLoaded;
};
