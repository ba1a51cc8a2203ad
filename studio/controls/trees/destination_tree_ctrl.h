#pragma once
// CDestinationTreeCtrl: the Branch editor's tree of the actions of an application file, nested
// as in the file's action tree, from which the user picks the action to branch to. One action,
// named by the owner (the exclusion name), is shown disabled with everything below it: neither
// it nor the single root item can be chosen. The tree remembers the chosen action's name; a
// user's choice is offered up the window chain first (WM_ACTIONEDIT_QUERY, refused unless some
// window answers non-zero) and announced afterwards (WM_ACTIONMODIFIED). Names are matched
// without regard to case. Dragging is off.
//
// GUI thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/core/afx_string.h"
#include "studio/controls/trees/drag_tree_ctrl.h"

class TQuerySpecification;

// What the tree reads of an action item of the editors.
class IActionItemView {
public:
    virtual ~IActionItemView() = default;
    // The action-type code, 1 to 28.
    virtual int GetActionType() const = 0;
    virtual CString GetItemName() const = 0;
    // May be null.
    virtual TQuerySpecification* GetSpecification() const = 0;
    // Empty when the action has no parent action.
    virtual CString GetParentName() const = 0;
    // The action it follows among its siblings; empty for the first.
    virtual CString GetPreviousName() const = 0;
};

// A plain action item, for owners that hold their actions in another form.
class CActionItemRecord : public IActionItemView {
public:
    int m_nActionType = 0;
    CString m_strName;
    TQuerySpecification* m_pSpecification = nullptr;
    CString m_strParentName;
    CString m_strPreviousName;

    int GetActionType() const override { return m_nActionType; }
    CString GetItemName() const override { return m_strName; }
    TQuerySpecification* GetSpecification() const override { return m_pSpecification; }
    CString GetParentName() const override { return m_strParentName; }
    CString GetPreviousName() const override { return m_strPreviousName; }
};

// The window the tree sits in shows its context menu at a screen point when the tree lies in
// an action window (the Branch editor implements it).
class IDestinationTreeHost {
public:
    virtual ~IDestinationTreeHost() = default;
    virtual void ShowContextMenu(int screenX, int screenY, int flags) = 0;
};

namespace corvane::controls {

// The image of an action-type code in the action strip; 0 for a code the table lacks.
int ActionCodeImage(int actionType);
// The image of an action, looking into the specification where the type needs it: the End
// Transaction's commit, the File action's operation letter, the Branch's return flag.
int ActionItemImage(int actionType, TQuerySpecification* specification);

// Where a press counts on an item: from the icon's left edge (15 pixels further left when the
// item has children, for its button) to the label's right edge. On an item that cannot be
// chosen only the button strip, 10 pixels wide, counts, and nothing without children.
CRect DestinationPressArea(const CRect& icon, const CRect& label, bool hasChildren, bool choosable);

}  // namespace corvane::controls

class CDestinationTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CDestinationTreeCtrl)
public:
    CDestinationTreeCtrl();
    ~CDestinationTreeCtrl() override;

    void InitImages();
    // Replaces the whole tree: the root item, then the actions in list order, each under the
    // item named by its parent name (the root when none matches yet), after the sibling it
    // names. Forgets the chosen destination.
    void Fill(LPCSTR lpszRootText, const std::vector<const IActionItemView*>& items);
    // The caret item's text when it can be chosen, else the last chosen name.
    CString GetSelectedDestination() const;
    // FALSE, changing nothing, when no item carries the name; an empty name clears the choice.
    BOOL SelectDestination(LPCSTR lpszName);
    // Sets *phFound, unless it is set already, to the first descendant of hStart in tree order
    // whose text equals the name ignoring case.
    void FindItemByText(HTREEITEM hStart, LPCSTR lpszName, HTREEITEM* phFound) const;
    void ExpandToItem(HTREEITEM hItem);
    // Neither the root nor disabled.
    BOOL IsChoosable(HTREEITEM hItem) const;

    BOOL m_bPressedOnCaret = FALSE;
    BOOL m_bPressSeen = FALSE;
    CImageList m_actionImages;
    HTREEITEM m_hRoot = nullptr;
    // Written by the owner before Fill.
    CString m_strExclusionName;
    CString m_strChosenDestination;

protected:
    HTREEITEM AddActionItem(const IActionItemView& item);
    HTREEITEM InsertActionItem(const IActionItemView& item, HTREEITEM hParent, HTREEITEM hAfter);
    // The first item below the root with the name in tree order, through the name index.
    HTREEITEM FindByName(const CString& name) const;
    BOOL PressCounts(CPoint point, HTREEITEM* phItem) const;
    void ClearChoice();

    void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Items by lower-case name, in insertion order, so that a fill of many actions does not
    // walk the tree for every parent it looks up.
    std::map<std::string, std::vector<HTREEITEM>> m_nameIndex;
};
