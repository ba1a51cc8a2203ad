/*
 * Binds the HTML view to the markup pane's tabs: document updates store and reload the text,
 * activation refreshes the pane's column snippets, and edits are mirrored to the HTML frame.
 */
#include "studio/texteditor/result_pane_html_view.h"

#include "studio/editors/result_html_views.h"

IMPLEMENT_DYNCREATE(CResultPaneHTMLView, CHTMLView)

// The markup pane's tabs are this view whenever it is linked in, as the class's own registration
// by name is.
[[maybe_unused]] static const bool g_colouringTabClassGiven =
    (CMetaHTMLView::SetColouringTabClass(RUNTIME_CLASS(CResultPaneHTMLView)), true);

BEGIN_MESSAGE_MAP(CResultPaneHTMLView, CHTMLView)
END_MESSAGE_MAP()

void CResultPaneHTMLView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    (void)lHint;
    (void)pHint;
    if (m_pActionItem == nullptr || m_pFileDocument == nullptr)
        return;
    // Storing comes first, because attaching loads the action's text over whatever was typed in
    // the tab.
    StoreActionHtml();
    AttachActionHtml(m_nTextKind, m_pActionItem, m_pFileDocument);
}

void CResultPaneHTMLView::OnActivateView(BOOL bActivate, CView* pActivateView,
                                         CView* pDeactiveView) {
    CHTMLView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Both views are the same when only the frame was activated, so the snippets are refreshed
    // just for a real change of view.
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    if (CMetaHTMLView* pPane = MetaHTMLViewOfTab(this))
        pPane->RefreshColumnSnippets();
}

void CResultPaneHTMLView::MirrorToPeer(const CString& text, long nStart, long nEnd) {
    MirrorTabToHtmlFrame(m_pActionItem, m_nTextKind, text, nStart, nEnd, this);
}
