#pragma once
// CActionTreeCtrl: the tree of one file's actions (or one class-file method's), one entry for
// the file and one per action, nested as the actions are. In the actions window it shows five
// columns and opens editor frames; in the markup pane one column. Changes go to the entries and
// the item list at once; the entries become the file's list of specifications only when the
// owner commits.
//
// GUI thread only.

#include "studio/controls/trees/drag_tree_ctrl.h"

class CActionItem;
class CZeltaActionDocument;
class TQuerySpecification;

class CActionTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CActionTreeCtrl)
public:
    CActionTreeCtrl();
    ~CActionTreeCtrl() override;

    // The counter that numbers container markers; it only grows.
    int& ContainerCounter() { return m_nContainerCounter; }
    BOOL IsPaneMode() const { return m_bPaneMode; }
    // Sets the changed mark of the item of every ancestor of the entry.
    void MarkAncestorsChanged(HTREEITEM hEntry);
    // The item of the single selected entry, else of the caret entry, else of the file entry;
    // null when several entries are selected.
    CActionItem* GetSelectedActionItem() const;
    // The document of the view the tree sits in; null outside one.
    CZeltaActionDocument* GetOwnerDocument() const;

protected:
    int m_nContainerCounter = 0;
    BOOL m_bPaneMode = FALSE;
};
