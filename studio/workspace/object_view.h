#pragma once
// CObjectView: the workspace's Objects tab, the user's palette of the objects that applications
// create and call. It shows the application's object container: one top-level folder per object
// handler, the groups below them and the objects the handlers' own add-objects dialogs chose
// (each object expanding into its members). Objects come in through those dialogs (Object > Add,
// the tab's Add command, dependency resolution) or as dropped files that a handler scans, and
// leave through Remove; the container keeps them, the view keeps nothing.
//
// Add and Remove act only while the Objects tab is the workspace window's tab in front.
//
// GUI thread only.

#include "metaobj/handler.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/item_view.h"
#include "studio/workspace/project_dependencies.h"

class CCmdUI;

// Texts of the tab.
extern const char kRefreshObjectsMenuText[];   // string 155
extern const char kRefreshAllMenuText[];       // string 156
extern const char kAddingObjectsStatusText[];  // string 161
extern const char kObjectAlreadyAddedText[];   // string 164
extern const char kRemoveObjectsQuestion[];    // string 2138
extern const char kHandlerNotLoadedText[];     // string 33173

class CObjectView : public CItemView,
                    public CObjectViewOps,
                    public corvane::shell::CObjectCommands {
    DECLARE_DYNCREATE(CObjectView)
public:
    CObjectView();
    ~CObjectView() override;

    // The tree has a selection that may be removed.
    BOOL CanDelete() override;
    // The window "ObjectView", visible, as the workspace's child.
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    // Add..., Remove, a separator and Refresh Object(s) / Refresh All in front of the entries
    // of the workspace and the item views.
    void FillContextMenu(CMenu* pMenu, int x, int y) override;
    // TRUE tells the studio (the properties window among others) that this view is active.
    virtual void NotifyActivated(BOOL bActivated);

    // Rebuilds the tree from the object container.
    void Fill();
    // Exactly one top-level handler folder selected, in the tab in front.
    BOOL CanAdd();
    // A selection of objects and group folders, in the tab in front.
    BOOL CanRemove();
    // The handler's own add-objects dialog, and its objects into the palette. The number of
    // records processed (0 when the handler cannot be loaded or the user cancelled).
    BOOL AddObjectsWithHandler(const CString& handler) override;
    // Puts the records' objects (and their groups) into the palette and selects them; stops
    // early on Cancel at an object's error or while Escape is held. The number processed.
    int AddObjects(const MetaObj::CAddObjectInfoList& records);

    BOOL CanAddObjects() override { return CanAdd(); }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnDropFiles(HDROP hDropInfo);
    void OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
    void OnAddWithHandler(UINT nID);
    void OnAdd();
    void OnUpdateAdd(CCmdUI* pCmdUI);
    void OnRemove();
    void OnUpdateRemove(CCmdUI* pCmdUI);
    // Edit > Delete removes only while the keyboard is in the tab; otherwise the command goes
    // on to whoever has the focus.
    BOOL OnEditDelete(UINT nID);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // This view is the tab in front of the main frame's workspace window.
    BOOL IsActiveWorkspaceView() const;
    // The tree item of a container item, inserted under its parent's when missing.
    HTREEITEM FindOrInsert(CProjectItem* item);
    // A group folder for the record, with icons of its own; null when the record names none.
    CProjectItemFolder* AddGroupFolderOf(const MetaObj::CAddObjectInfo& record);
};

// Makes the workspace window create an object view for its Objects tab (kind 4).
void RegisterObjectView();
