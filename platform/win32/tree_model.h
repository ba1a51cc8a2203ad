#pragma once
// The item tree behind the tree view control ("SysTreeView32") and the kit tree: items with
// their parent and children in order, texts, images, state, lParam, the children flag, the
// expanded flags, a per-item disabled mark, and the rows the expanded items show in display
// order. Row geometry (item rectangles and hit testing) is computed here from a TreeMetrics,
// so the control and the tests decide alike; nothing here knows a widget.
//
// Item handles are ids that are never reused, so a stale handle is recognised (Find gives
// null) instead of touching freed memory. Texts are Windows-1252 bytes.
//
// An observer hears every structural change before and after it happens (the control's Qt
// model mirrors the tree through it).
//
// GUI thread only (no locks), like the control that owns it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/common_controls.h"

namespace corvane::win {

// cChildren as given: not given (the real children decide), an explicit answer, or asked for.
enum class ChildrenFlag { kAuto, kNone, kSome, kCallback };

struct TreeItem {
    HTREEITEM handle = nullptr;
    TreeItem* parent = nullptr;  // null for top-level items
    std::vector<TreeItem*> children;
    int indexInParent = 0;
    int depth = 0;  // 0 for top-level items
    std::string text;
    bool textCallback = false;  // LPSTR_TEXTCALLBACK
    int image = 0;              // I_IMAGECALLBACK asks
    int selectedImage = 0;
    // TVIS_ bits the item keeps itself (EXPANDED, EXPANDEDONCE, BOLD, CUT, state image,
    // overlay). Selection and drop highlight live with the control.
    UINT state = 0;
    LPARAM param = 0;
    ChildrenFlag childrenFlag = ChildrenFlag::kAuto;
    bool disabledMark = false;
    // Texts of the further columns of the kit tree (index 1 = column 1); a missing or
    // callback entry is asked for.
    struct Cell {
        std::string text;
        bool callback = true;
    };
    std::vector<Cell> cells;
    // Row in display order while rowStamp equals the model's stamp; hidden otherwise.
    int row = -1;
    uint64_t rowStamp = 0;
    // Rows the item takes with its descendants when it is shown: 1, plus its children's when
    // it is expanded. Kept up to date on every change, so that a row is found from the counts
    // without numbering the whole tree again.
    int shown = 1;
    // The rows its earlier siblings take, valid while indexInParent is below the parent's
    // beforeValid (the model's for the top level); extended on demand from the first stale one.
    int before = 0;
    int beforeValid = 0;  // of this item's children

    bool expanded() const { return (state & TVIS_EXPANDED) != 0; }
    UINT stateImage() const { return (state & TVIS_STATEIMAGEMASK) >> 12; }
};

class TreeModelObserver {
public:
    virtual ~TreeModelObserver() = default;
    // Children [first, last] of parent (null: the top level) are about to come or go.
    virtual void AboutToInsert(TreeItem* parent, int first, int last) = 0;
    virtual void Inserted() = 0;
    virtual void AboutToRemove(TreeItem* parent, int first, int last) = 0;
    virtual void Removed() = 0;
    // The children of parent are reordered (sort, move).
    virtual void AboutToReorder(TreeItem* parent) = 0;
    virtual void Reordered(TreeItem* parent) = 0;
};

// The fields an insertion gives (TVITEM's, already decoded).
struct TreeItemFields {
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPARAM param = 0;
    ChildrenFlag childrenFlag = ChildrenFlag::kAuto;
};

// Where the parts of a row lie. Rows are itemHeight high from row firstVisible at y 0; the
// item's content starts at (depth + rootSlot) * indent - hscroll, where rootSlot is 1 with
// TVS_LINESATROOT; the button sits in the indent slot just before it.
struct TreeMetrics {
    int itemHeight = 16;
    int indent = 19;
    bool hasButtons = true;
    bool linesAtRoot = true;
    int stateImageWidth = 0;  // 0 without a state image list
    int imageWidth = 0;       // 0 without a normal image list
    int firstVisible = 0;
    int hscroll = 0;
    int clientWidth = 200;
    int clientHeight = 200;
    // The label's text width in pixels (bold items measured bold).
    std::function<int(const TreeItem*)> textWidth;
};

enum class TreePart { kRow, kButton, kStateIcon, kIcon, kLabel };

// Space between the label's text and its rectangle, on each side.
constexpr int kTreeLabelPadding = 2;

class TreeModel {
public:
    TreeModel();
    ~TreeModel();
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    void SetObserver(TreeModelObserver* observer) { observer_ = observer; }
    // Asked for items whose children are I_CHILDRENCALLBACK; none: they count as having some.
    void SetChildrenCallback(std::function<bool(const TreeItem*)> ask) {
        askChildren_ = std::move(ask);
    }

    // The item of a handle; null for TVI_ROOT, null and unknown or deleted handles.
    TreeItem* Find(HTREEITEM handle) const;
    // Inserts under parent (TVI_ROOT or null: the top level) after `after` (TVI_FIRST,
    // TVI_LAST, TVI_SORT or a child of parent). Null for an unknown parent; an unknown
    // `after` inserts last, as Windows does.
    TreeItem* Insert(HTREEITEM parent, HTREEITEM after, const TreeItemFields& fields);
    // Inserts new items in one insertion of rows: items[i] goes under parents[i] < 0 ? parent
    // : the item made for the earlier items[parents[i]], last among its children; those under
    // parent one after another, the first after `after` as Insert places it (TVI_SORT: last).
    // The tree is the one inserting them one by one in order gives, handles included; empty,
    // nothing inserted, for an unknown parent or a parent index not earlier.
    std::vector<TreeItem*> InsertBranch(HTREEITEM parent, HTREEITEM after,
                                        const std::vector<TreeItemFields>& items,
                                        const std::vector<int>& parents);
    // Deletes the item with its subtree. onDelete sees each item before it goes, children
    // before their parent (post-order); the items still sit in the tree then.
    void Delete(TreeItem* item, const std::function<void(TreeItem*)>& onDelete);
    void DeleteAll(const std::function<void(TreeItem*)>& onDelete);
    // Deletes the children [first, last] of parent (null: the top level) with their subtrees in
    // one removal, onDelete seeing them as Delete does, one after another.
    void DeleteRange(TreeItem* parent, int first, int last,
                     const std::function<void(TreeItem*)>& onDelete);
    // Deletes the children only (TVE_COLLAPSERESET).
    void DeleteChildren(TreeItem* item, const std::function<void(TreeItem*)>& onDelete);

    size_t Count() const { return count_; }
    const std::vector<TreeItem*>& TopLevel() const { return top_; }
    const std::vector<TreeItem*>& ChildrenOf(const TreeItem* parent) const {
        return parent ? parent->children : top_;
    }

    // Family walk (null at the ends).
    TreeItem* FirstRoot() const { return top_.empty() ? nullptr : top_.front(); }
    TreeItem* FirstChild(const TreeItem* item) const;
    TreeItem* NextSibling(const TreeItem* item) const;
    TreeItem* PrevSibling(const TreeItem* item) const;
    // Whether the item has children for its button and TVM_EXPAND: the children flag, else
    // its real children.
    bool HasChildren(const TreeItem* item) const;
    // The item or one of its ancestors carries the disabled mark.
    bool IsDisabled(const TreeItem* item) const;
    // a lies before b in tree pre-order (display order).
    static bool Before(const TreeItem* a, const TreeItem* b);
    // a is b or lies below b.
    static bool IsInBranch(const TreeItem* a, const TreeItem* b);

    // Expansion: what TVM_EXPAND's code does to the item now.
    enum class ExpandChange { kNone, kExpand, kCollapse };
    ExpandChange Decide(const TreeItem* item, UINT code) const;
    // Sets or clears TVIS_EXPANDED (expanding also sets TVIS_EXPANDEDONCE).
    void SetExpanded(TreeItem* item, bool expanded);

    // Rows shown: the items whose ancestors are all expanded, in display order.
    const std::vector<TreeItem*>& VisibleRows() const;
    // How many rows are shown (VisibleRows().size() without building the list).
    int ShownCount() const { return shownTotal_; }
    // Every ancestor is expanded.
    static bool IsShown(const TreeItem* item);
    // The item's row, or -1 when an ancestor is collapsed.
    int RowOf(const TreeItem* item) const;
    // The item shown in a row; null outside the rows.
    TreeItem* ItemAtRow(int row) const;
    TreeItem* NextVisible(const TreeItem* item) const;
    TreeItem* PrevVisible(const TreeItem* item) const;
    TreeItem* LastVisible() const;

    // Stable sort of the children (recurse: the whole subtree) by the comparison.
    void SortChildren(TreeItem* parent, bool recurse,
                      const std::function<int(const TreeItem*, const TreeItem*)>& compare);
    // Moves item in front of sibling (same parent); sibling null moves it last. False when
    // they are not siblings.
    bool MoveBefore(TreeItem* item, TreeItem* sibling);

    // Geometry. False when the item is not shown in a row.
    bool ItemRect(const TreeItem* item, TreePart part, const TreeMetrics& m, RECT* rect) const;
    // TVHT_ flags and the item under a point (client coordinates).
    UINT HitTest(POINT pt, const TreeMetrics& m, TreeItem** item) const;
    // The x where the item's content (state icon, icon, label) starts.
    int ContentLeft(const TreeItem* item, const TreeMetrics& m) const;
    // Whether the item draws a button (TVS_HASBUTTONS, children, and a slot for it).
    bool ShowsButton(const TreeItem* item, const TreeMetrics& m) const;

    // Marks the row list stale and counts the rows again (after expansion changes made
    // behind the model's back).
    void InvalidateRows();

    // Sets the item's lParam.
    void SetParam(TreeItem* item, LPARAM param);
    // Grows with every insertion, deletion and reordering and every changed lParam: while it
    // stays, the same items stand in the same places with the same data.
    uint64_t Changes() const { return changes_; }

private:
    TreeItem* NewItem(const TreeItemFields& fields);
    int SortedPosition(const std::vector<TreeItem*>& siblings, const std::string& text) const;
    void Renumber(std::vector<TreeItem*>& siblings, size_t from);
    void RemoveItem(TreeItem* item, const std::function<void(TreeItem*)>& onDelete);
    void FreeSubtree(TreeItem* item, const std::function<void(TreeItem*)>& onDelete);
    void SortLevel(TreeItem* parent, bool recurse,
                   const std::function<int(const TreeItem*, const TreeItem*)>& compare);
    void RebuildRows() const;
    // The rows under parent (null: the top level) grew by delta, from its child firstStale on.
    void AddShown(TreeItem* parent, int firstStale, int delta);
    // The children of parent from index `from` on have a stale `before`.
    void StaleBefore(TreeItem* parent, int from);
    // The rows of item's earlier siblings with their branches.
    int RowsBefore(const TreeItem* item) const;

    // Slot i holds the item of handle (i + 1) * kHandleStep; slots are never reused, so a
    // deleted item's handle never finds a newer item.
    static constexpr uintptr_t kHandleStep = 0x10;
    std::vector<std::unique_ptr<TreeItem>> slots_;
    size_t count_ = 0;
    std::vector<TreeItem*> top_;
    TreeModelObserver* observer_ = nullptr;
    std::function<bool(const TreeItem*)> askChildren_;
    mutable std::vector<TreeItem*> rows_;
    mutable bool rowsDirty_ = true;
    mutable uint64_t rowStamp_ = 0;
    mutable int topBeforeValid_ = 0;
    int shownTotal_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace corvane::win
