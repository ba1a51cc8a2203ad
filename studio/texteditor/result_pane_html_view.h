#pragma once
// A tab of the markup pane's result texts (Results, No Results, Error) as the text editor's HTML
// view: coloured, edited and undone as the action's HTML frame is. The pane creates it by name
// when this library is linked in; it differs from the frame's view only in whom it keeps in step
// (the frame's page of the same text) and in leaving the pane's title alone.
//
// GUI thread only.

#include "studio/texteditor/html_view.h"

class CResultPaneHTMLView : public CHTMLView {
    DECLARE_DYNCREATE(CResultPaneHTMLView)
public:
    CResultPaneHTMLView() = default;

    // A document update writes the text back and binds the tab to its own text again.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void UpdateFrameTitle() override {}

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void MirrorToPeer(const CString& text, long nStart, long nEnd) override;
    DECLARE_MESSAGE_MAP()
};
