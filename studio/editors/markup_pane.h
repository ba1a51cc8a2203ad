#pragma once
// The markup pane ("Browser" tab of an application file's frame): a second tree of the file's
// actions (CActionsTree) beside the editor of the selected action, with the selected action's
// Results, No Results and Error texts below (CMetaHTMLView). The tree works on the item list of
// the file's actions window and owns no item. Selecting an entry shows, beside the tree, the
// editor the shell's pane template names for the action's type and, below, the action's texts;
// the old editor and texts are written back first. An editor of the same class that can take
// another action, and the texts view, are bound anew rather than made again. The file entry
// shows the file's properties.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "studio/controls/edits/min_size_splitter.h"
#include "studio/editors/actions_window.h"
#include "studio/services/action_windows.h"

class CActionsTree : public CActionsWindow {
    DECLARE_DYNCREATE(CActionsTree)
public:
    CActionsTree();
    ~CActionsTree() override;

    // The tree works on the given list from now on.
    void SetItemList(CPtrList* pList) { m_pItemList = pList; }
    // The root entry shows the selected action's name.
    void ShowSelectedName();
    BOOL IsClassFileView() override;
    // Rebuilds the entries from the shared list, selects the file entry and becomes the frame's
    // active view.
    void RefreshTree();
    // The tree takes the focus with the file entry as its caret entry.
    void FocusRootEntry();

    void RebuildTree() override { RefreshTree(); }
    void Reactivate() override { RefreshTree(); }
    // Leaving the tab puts the file entry back, so the action's editor writes itself back.
    void OnDeactivateTab() override { FocusRootEntry(); }
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override { CActionsWindow::DoDataExchange(pDX); }

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The file's actions window, whose items this tree shows; null when there is none.
    CActionsWindow* FindSourceWindow();
    // The file entry shows the file item of the file's actions window, which owns it.
    void TakeSourceFileItem();
    // Whether the window is one of the markup pane's own (the tree, the editor, the texts).
    BOOL IsInPane(CWnd* pWnd) const;

    BOOL m_bFirstActivation = TRUE;
};

class CMetatagView : public CWnd, public corvane::shell::CMetatagBrowser {
    DECLARE_DYNCREATE(CMetatagView)
public:
    CMetatagView() = default;
    ~CMetatagView() override;

    CView* GetActionsTree() override;
    CView* GetMainView() override { return GetActionsTree(); }

    void RefreshTree();
    void FocusRootEntry();
    void SetItemList(CPtrList* pList);
    void MakeTitleFromSelection();

    CWackyAssSplitter& GetOuterSplitter() { return m_outer; }
    CWackyAssSplitter& GetInnerSplitter() { return m_inner; }
    // The editor beside the tree and the texts below it; null before they are made.
    CWnd* GetEditorPane() const;
    CWnd* GetHtmlPane() const;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

private:
    CWackyAssSplitter m_outer;
    CWackyAssSplitter m_inner;
    BOOL m_bFirstSize = TRUE;
    CActionsTree* m_pTree = nullptr;
};

namespace corvane::editors {

// Makes a new document of the shell's pane template of the type (none when the program has no
// such template) and a view of the template's class, or of the fallback class without one, in
// the splitter's pane. The new view, or null.
CWnd* CreatePaneView(CSplitterWnd& splitter, int row, int column, int actionType,
                     CRuntimeClass* pFallback);
// The view in the splitter's pane when a new pane view of the type would be of its class and
// from its template, so that it can be kept for the next action; null otherwise.
CView* SamePaneView(CSplitterWnd& splitter, int row, int column, int actionType,
                    CRuntimeClass* pFallback);

}  // namespace corvane::editors
