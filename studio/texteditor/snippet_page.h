#pragma once
// The workspace's Snippets tab: a static splitter of two rows, the snippet tree above and the
// attribute view below. The workspace window makes it through the factory of its page kind,
// finds the tree through it and lets it link the two views.
//
// GUI thread only.

#include "platform/afx/splitter_wnd.h"
#include "platform/afx/win_app.h"
#include "studio/workspace/workspace_view.h"
#include "studio/workspace/zelta_workspace_wnd.h"

class CSnippetView;

class CSnippetpage : public CWorkspaceView, public CSnippetPageViews {
    DECLARE_DYNAMIC(CSnippetpage)
public:
    CSnippetpage();
    ~CSnippetpage() override;

    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    CWnd* GetSnippetTree() override;
    void LinkViews(CWorkspaceWnd* pWorkspace) override;

    CSnippetView* GetSnippetView();
    CWnd* GetAttributeView();
    CSplitterWnd& GetSplitter() { return m_splitter; }

    // The row heights are set once in the program's life, by the first tab sized with a
    // positive height; tests start over with this.
    static void ResetRowSize() { s_bRowSizeSet = FALSE; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

private:
    CSplitterWnd m_splitter;
    static BOOL s_bRowSizeSet;
};
