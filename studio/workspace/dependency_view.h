#pragma once
// CDependencyView: the objects and data sources that application files depend on, under an
// "Objects" and a "Data Sources" folder. Not a workspace tab: the file-dependencies page of the
// properties window and the unresolved-dependencies dialog embed it as a child window, hand it
// their list of dependency items and ask it to refresh. Unresolved items are drawn ghosted;
// objects expand into their members. The view rebuilds itself when a dependency was resolved.
//
// GUI thread only.

#include "studio/workspace/item_view.h"

class CDependencyView : public CItemView {
    DECLARE_DYNAMIC(CDependencyView)
public:
    CDependencyView() = default;
    ~CDependencyView() override = default;

    // The view is never a tab.
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    virtual BOOL Create(CWnd* pParent, const RECT& rect, UINT nID);

    // Rebuilds both folders from the dependencies (objects and data sources only); the
    // pictures added by the previous refresh are dropped first.
    BOOL Refresh();

    // Owned by the embedding page or dialog; the view never changes or frees it.
    CProjectItemList* dependencies = nullptr;
    HTREEITEM objectsFolder = nullptr;
    HTREEITEM dataSourcesFolder = nullptr;
    int baseImageCount = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
