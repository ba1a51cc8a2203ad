/*
 * Keeps a tree of items and answers which row each one takes while branches open and close. The
 * slots own the items, and the sibling lists link them by plain pointers. Insertions, removals and
 * reorderings tell the observer first, change the list, renumber it, correct the row counts and
 * only then report completion. Row queries read the flat row list while it is current and
 * otherwise work from the counts kept in the items, so a change does not force a rebuild.
 * Rectangles and hit tests rest on those queries.
 */
#include "platform/win32/tree_model.h"

#include <algorithm>
#include <cctype>

namespace corvane::win {
namespace {

// lstrcmpi's order for the bytes the layer keeps: ASCII letters without case.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative char values, which bytes above 127
        // can be.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text starts with the other, the shorter comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// These values name a place to insert, not an item, so Find turns them away before it decodes a
// handle.
bool IsSpecial(HTREEITEM h) {
    return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT;
}

}  // namespace

TreeModel::TreeModel() = default;
TreeModel::~TreeModel() = default;

// Reverses the numbering of NewItem: the handle divided by kHandleStep, less one, is the slot.
// Null was refused and other values must be multiples of the step, so the subtraction cannot wrap.
// Slots are emptied but not reused, so the handle of a deleted item finds null rather than a newer
// item.
TreeItem* TreeModel::Find(HTREEITEM handle) const {
    if (handle == nullptr || IsSpecial(handle))
        return nullptr;
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value % kHandleStep != 0)
        return nullptr;
    const size_t slot = value / kHandleStep - 1;
    return slot < slots_.size() ? slots_[slot].get() : nullptr;
}

// Creates the item and gives it a slot, but does not link it: the caller must set parent, depth
// and indexInParent and put it into a sibling list.
TreeItem* TreeModel::NewItem(const TreeItemFields& fields) {
    auto item = std::make_unique<TreeItem>();
    // Taken before the slot is added: with two slots in use the new handle is 3 * kHandleStep,
    // which Find decodes to slot 2. The added one keeps the first handle from being null.
    item->handle = reinterpret_cast<HTREEITEM>((slots_.size() + 1) * kHandleStep);
    item->text = fields.text;
    item->textCallback = fields.textCallback;
    item->image = fields.image;
    item->selectedImage = fields.selectedImage;
    // Selection and drop highlight are the control's; an insertion cannot set them.
    const UINT kept = ~(TVIS_SELECTED | TVIS_DROPHILITED);
    // Bits outside stateMask are dropped, so a caller that sets a state bit without its mask bit
    // changes nothing.
    item->state = fields.state & fields.stateMask & kept;
    item->param = fields.param;
    item->childrenFlag = fields.childrenFlag;
    // Slots hold pointers to the items, so this address stays good when the vector grows.
    TreeItem* raw = item.get();
    slots_.push_back(std::move(item));
    ++count_;
    return raw;
}

// Expects siblings already in order and stops at the first that sorts later: "b" among "a", "B",
// "c" gets position 2. Items whose text comes from a callback compare as empty text and so come
// before those with text.
int TreeModel::SortedPosition(const std::vector<TreeItem*>& siblings,
                              const std::string& text) const {
    // After the items that sort equal, so equal texts keep their insertion order.
    int pos = 0;
    for (const TreeItem* s : siblings) {
        if (CompareNoCase(text, s->textCallback ? std::string() : s->text) < 0)
            break;
        ++pos;
    }
    return pos;
}

// Sibling steps, removal and row counts use indexInParent directly as a position, so it must match
// after every list change. Items before from have not moved.
void TreeModel::Renumber(std::vector<TreeItem*>& siblings, size_t from) {
    for (size_t i = from; i < siblings.size(); ++i)
        siblings[i]->indexInParent = static_cast<int>(i);
}

TreeItem* TreeModel::Insert(HTREEITEM parentHandle, HTREEITEM after, const TreeItemFields& fields) {
    TreeItem* parent = nullptr;
    if (parentHandle != nullptr && parentHandle != TVI_ROOT) {
        // An unknown parent refuses the insertion before anything has changed; null and TVI_ROOT
        // both mean the top level.
        parent = Find(parentHandle);
        if (parent == nullptr)
            return nullptr;
    }
    std::vector<TreeItem*>& siblings = parent ? parent->children : top_;
    int pos = static_cast<int>(siblings.size());
    if (after == TVI_FIRST) {
        pos = 0;
    } else if (after == TVI_SORT) {
        pos = SortedPosition(siblings, fields.textCallback ? std::string() : fields.text);
    } else if (after != TVI_LAST) {
        // An unknown handle, or an item under another parent, leaves the position at the end.
        const TreeItem* prev = Find(after);
        if (prev != nullptr && prev->parent == parent)
            pos = prev->indexInParent + 1;
    }
    // The observer hears the position while the old list is still in place. Its second call comes
    // after the counts are corrected, so rows it asks for then are right.
    if (observer_)
        observer_->AboutToInsert(parent, pos, pos);
    TreeItem* item = NewItem(fields);
    item->parent = parent;
    item->depth = parent ? parent->depth + 1 : 0;
    siblings.insert(siblings.begin() + pos, item);
    Renumber(siblings, static_cast<size_t>(pos));
    // Rows from the new position on move down, so their cached offsets are stale as well as the
    // ancestors' counts.
    AddShown(parent, pos, item->shown);
    rowsDirty_ = true;
    ++changes_;
    if (observer_)
        observer_->Inserted();
    return item;
}

// Inserts several items with one notice. parents[i] is the index in items of that item's parent,
// or negative for one placed under parentHandle: {-1, 0, 0, 1} makes item 0 the top, 1 and 2 its
// children and 3 a child of 1. Refused input returns an empty list and changes nothing.
std::vector<TreeItem*> TreeModel::InsertBranch(HTREEITEM parentHandle, HTREEITEM after,
                                               const std::vector<TreeItemFields>& items,
                                               const std::vector<int>& parents) {
    TreeItem* parent = nullptr;
    if (parentHandle != nullptr && parentHandle != TVI_ROOT) {
        parent = Find(parentHandle);
        if (parent == nullptr)
            return {};
    }
    if (parents.size() != items.size())
        return {};
    // A parent must come earlier in the list than its child, since the building loop looks it up
    // among the items already made. Checking all of them first avoids a half-built branch.
    for (size_t i = 0; i < parents.size(); ++i) {
        if (parents[i] >= static_cast<int>(i))
            return {};
    }
    std::vector<TreeItem*>& siblings = parent ? parent->children : top_;
    int pos = static_cast<int>(siblings.size());
    // TVI_SORT is not sorted here; it appends like TVI_LAST.
    if (after == TVI_FIRST) {
        pos = 0;
    } else if (after != TVI_LAST && after != TVI_SORT) {
        const TreeItem* prev = Find(after);
        if (prev != nullptr && prev->parent == parent)
            pos = prev->indexInParent + 1;
    }
    // Built apart first: the rows below the new top items come with them, unannounced.
    std::vector<TreeItem*> made;
    made.reserve(items.size());
    std::vector<TreeItem*> tops;
    for (size_t i = 0; i < items.size(); ++i) {
        TreeItem* item = NewItem(items[i]);
        if (parents[i] < 0) {
            // The index of a top item is left to the Renumber after the lists are joined; items
            // deeper down get theirs at once.
            item->parent = parent;
            item->depth = parent ? parent->depth + 1 : 0;
            tops.push_back(item);
        } else {
            TreeItem* above = made[static_cast<size_t>(parents[i])];
            item->parent = above;
            item->depth = above->depth + 1;
            item->indexInParent = static_cast<int>(above->children.size());
            above->children.push_back(item);
        }
        made.push_back(item);
    }
    // Children come after their parent: backwards, each item's rows are whole when it is seen.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        TreeItem* item = *it;
        // A collapsed item keeps its starting count, though the counts of the items below it are
        // still worked out for when it opens.
        if (item->expanded()) {
            for (const TreeItem* child : item->children)
                item->shown += child->shown;
        }
    }
    int shown = 0;
    for (const TreeItem* item : tops)
        shown += item->shown;
    if (!tops.empty()) {
        // The range includes its last position: two top items at 3 are announced as 3 to 4.
        if (observer_)
            observer_->AboutToInsert(parent, pos, pos + static_cast<int>(tops.size()) - 1);
        siblings.insert(siblings.begin() + pos, tops.begin(), tops.end());
        Renumber(siblings, static_cast<size_t>(pos));
        AddShown(parent, pos, shown);
        rowsDirty_ = true;
        if (observer_)
            observer_->Inserted();
    }
    // One change for each item made, as separate calls to Insert would have counted.
    changes_ += made.size();
    return made;
}

// The item must already be out of its sibling list. Children go first, because resetting the slot
// destroys the item and with it the list that names them; the pointer is invalid afterwards.
void TreeModel::FreeSubtree(TreeItem* item, const std::function<void(TreeItem*)>& onDelete) {
    for (TreeItem* child : item->children)
        FreeSubtree(child, onDelete);
    item->children.clear();
    slots_[reinterpret_cast<uintptr_t>(item->handle) / kHandleStep - 1].reset();
    --count_;
}

// The callbacks must not add or remove items, as the walk is iterating over the child lists while
// it calls them.
void TreeModel::RemoveItem(TreeItem* item, const std::function<void(TreeItem*)>& onDelete) {
    // Tell first, children before parents, while the whole subtree is still in place.
    std::function<void(TreeItem*)> tell = [&](TreeItem* t) {
        for (TreeItem* child : t->children)
            tell(child);
        if (onDelete)
            onDelete(t);
    };
    tell(item);
    TreeItem* parent = item->parent;
    std::vector<TreeItem*>& siblings = parent ? parent->children : top_;
    const int pos = item->indexInParent;
    if (observer_)
        observer_->AboutToRemove(parent, pos, pos);
    siblings.erase(siblings.begin() + pos);
    Renumber(siblings, static_cast<size_t>(pos));
    // Has to come before FreeSubtree, which destroys the item whose count is read here.
    AddShown(parent, pos, -item->shown);
    FreeSubtree(item, onDelete);
    // The flat list may still hold pointers to the freed items; this flag keeps the row queries
    // off it until it is rebuilt.
    rowsDirty_ = true;
    ++changes_;
    if (observer_)
        observer_->Removed();
}

void TreeModel::Delete(TreeItem* item, const std::function<void(TreeItem*)>& onDelete) {
    if (item == nullptr || Find(item->handle) != item)
        return;
    RemoveItem(item, onDelete);
}

// Removes the siblings first to last, both included, with one notice to the observer and one
// change counted. A range that does not lie fully within the list does nothing.
void TreeModel::DeleteRange(TreeItem* parent, int first, int last,
                            const std::function<void(TreeItem*)>& onDelete) {
    std::vector<TreeItem*>& siblings = parent ? parent->children : top_;
    if (first < 0 || last < first || static_cast<size_t>(last) >= siblings.size())
        return;
    std::function<void(TreeItem*)> tell = [&](TreeItem* t) {
        for (TreeItem* child : t->children)
            tell(child);
        if (onDelete)
            onDelete(t);
    };
    for (int i = first; i <= last; ++i)
        tell(siblings[static_cast<size_t>(i)]);
    if (observer_)
        observer_->AboutToRemove(parent, first, last);
    // The erase drops the only list that names these items, yet their counts and then their memory
    // are still to be dealt with.
    const std::vector<TreeItem*> gone(siblings.begin() + first, siblings.begin() + last + 1);
    siblings.erase(siblings.begin() + first, siblings.begin() + last + 1);
    Renumber(siblings, static_cast<size_t>(first));
    int shown = 0;
    for (const TreeItem* item : gone)
        shown += item->shown;
    AddShown(parent, first, -shown);
    for (TreeItem* item : gone)
        FreeSubtree(item, onDelete);
    rowsDirty_ = true;
    ++changes_;
    if (observer_)
        observer_->Removed();
}

void TreeModel::DeleteChildren(TreeItem* item, const std::function<void(TreeItem*)>& onDelete) {
    if (item == nullptr)
        return;
    // Going from the back leaves no later siblings to renumber. Each child is a removal of its own
    // for the observer.
    while (!item->children.empty())
        RemoveItem(item->children.back(), onDelete);
}

void TreeModel::DeleteAll(const std::function<void(TreeItem*)>& onDelete) {
    if (onDelete) {
        std::function<void(TreeItem*)> tell = [&](TreeItem* t) {
            for (TreeItem* child : t->children)
                tell(child);
            onDelete(t);
        };
        for (TreeItem* t : std::vector<TreeItem*>(top_))
            tell(t);
    }
    if (top_.empty())
        return;
    if (observer_)
        observer_->AboutToRemove(nullptr, 0, static_cast<int>(top_.size()) - 1);
    top_.clear();
    // The slots are emptied, not removed. New handles carry on after the old ones, so a handle
    // kept from before cannot match an item added later.
    for (auto& slot : slots_)
        slot.reset();
    count_ = 0;
    shownTotal_ = 0;
    topBeforeValid_ = 0;
    rowsDirty_ = true;
    ++changes_;
    if (observer_)
        observer_->Removed();
}

TreeItem* TreeModel::FirstChild(const TreeItem* item) const {
    const auto& c = ChildrenOf(item);
    return c.empty() ? nullptr : c.front();
}

TreeItem* TreeModel::NextSibling(const TreeItem* item) const {
    if (item == nullptr)
        return nullptr;
    const auto& s = ChildrenOf(item->parent);
    const size_t next = static_cast<size_t>(item->indexInParent) + 1;
    return next < s.size() ? s[next] : nullptr;
}

TreeItem* TreeModel::PrevSibling(const TreeItem* item) const {
    if (item == nullptr || item->indexInParent == 0)
        return nullptr;
    return ChildrenOf(item->parent)[static_cast<size_t>(item->indexInParent) - 1];
}

// The flag outranks the actual list: kSome reports children before any are inserted, and kNone
// hides those that exist. With kCallback and nobody to ask the answer is yes. Only kAuto looks at
// the list.
bool TreeModel::HasChildren(const TreeItem* item) const {
    if (item == nullptr)
        return false;
    switch (item->childrenFlag) {
        case ChildrenFlag::kNone:
            return false;
        case ChildrenFlag::kSome:
            return true;
        case ChildrenFlag::kCallback:
            return askChildren_ ? askChildren_(item) : true;
        case ChildrenFlag::kAuto:
            break;
    }
    return !item->children.empty();
}

// A mark on any ancestor counts, so marking one item disables its whole branch.
bool TreeModel::IsDisabled(const TreeItem* item) const {
    for (; item != nullptr; item = item->parent) {
        if (item->disabledMark)
            return true;
    }
    return false;
}

// An item belongs to its own branch, so a equal to b gives true.
bool TreeModel::IsInBranch(const TreeItem* a, const TreeItem* b) {
    for (; a != nullptr; a = a->parent) {
        if (a == b)
            return true;
    }
    return false;
}

// Tells whether a precedes b in the order of a fully opened tree, whatever is collapsed now.
bool TreeModel::Before(const TreeItem* a, const TreeItem* b) {
    if (a == b || a == nullptr || b == nullptr)
        return false;
    // Bring both to the same depth; an ancestor comes before its descendants.
    const TreeItem* x = a;
    const TreeItem* y = b;
    while (x->depth > y->depth)
        x = x->parent;
    while (y->depth > x->depth)
        y = y->parent;
    // Meeting here means that one is an ancestor of the other, and the shallower one comes first.
    if (x == y)
        return a->depth < b->depth;
    // Both are at the same depth, so they climb in step to siblings, at the latest on the top
    // level where both parents are null. Their indexes then decide: third child against second
    // gives false.
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return x->indexInParent < y->indexInParent;
}

// Only works out what a request would do; SetExpanded carries it out. An item without children
// never expands, while a collapse asks only whether it is open.
TreeModel::ExpandChange TreeModel::Decide(const TreeItem* item, UINT code) const {
    if (item == nullptr)
        return ExpandChange::kNone;
    const bool expanded = item->expanded();
    // The action is in the low two bits; modifiers such as TVE_COLLAPSERESET lie above them and
    // are ignored here.
    UINT action = code & 0x3;
    if (action == TVE_TOGGLE)
        action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == TVE_EXPAND)
        return !expanded && HasChildren(item) ? ExpandChange::kExpand : ExpandChange::kNone;
    if (action == TVE_COLLAPSE)
        return expanded ? ExpandChange::kCollapse : ExpandChange::kNone;
    return ExpandChange::kNone;
}

void TreeModel::SetExpanded(TreeItem* item, bool expanded) {
    if (item == nullptr || item->expanded() == expanded)
        return;
    // The children's counts are kept up even while the item is closed, so adding up the direct
    // children is enough.
    int below = 0;
    for (const TreeItem* child : item->children)
        below += child->shown;
    if (expanded) {
        // TVIS_EXPANDEDONCE stays set when the item closes again.
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        item->shown = 1 + below;
        // Starts at the parent because the item's own count was just set. The item's row stays
        // where it is; only the siblings after it move. Opening an item with three closed children
        // raises its count from 1 to 4 and adds 3 above.
        AddShown(item->parent, item->indexInParent + 1, below);
    } else {
        item->state &= ~TVIS_EXPANDED;
        item->shown = 1;
        AddShown(item->parent, item->indexInParent + 1, -below);
    }
    rowsDirty_ = true;
}

// Carries a change in row count upwards from the list where it happened. In each list the siblings
// from firstStale on have moved; one level up, those are the ones after the branch just passed.
void TreeModel::AddShown(TreeItem* parent, int firstStale, int delta) {
    for (TreeItem* p = parent; p != nullptr; p = p->parent) {
        // Done before the collapsed test: offsets inside a closed item are wrong too and would
        // show once it opens. The early return also leaves shownTotal_ alone, as no visible row
        // changed.
        StaleBefore(p, firstStale);
        // A collapsed item takes its one row whatever lies below it.
        if (!p->expanded())
            return;
        p->shown += delta;
        firstStale = p->indexInParent + 1;
    }
    StaleBefore(nullptr, firstStale);
    shownTotal_ += delta;
}

// beforeValid counts the leading children whose offsets are right. It is only ever lowered here,
// so an earlier stale position is not forgotten; RowsBefore raises it again.
void TreeModel::StaleBefore(TreeItem* parent, int from) {
    int& valid = parent ? parent->beforeValid : topBeforeValid_;
    valid = std::min(valid, from);
}

// Counts the rows of the item's earlier siblings with their open branches. Siblings taking 1, 4
// and 2 rows have offsets 0, 1 and 5. The method is const but fills in the cached offsets up to
// the item asked for.
int TreeModel::RowsBefore(const TreeItem* item) const {
    const std::vector<TreeItem*>& siblings = ChildrenOf(item->parent);
    int& valid = item->parent ? item->parent->beforeValid : topBeforeValid_;
    const int upTo = item->indexInParent;
    if (valid <= upTo) {
        // Sibling after sibling from the first stale one: a run of changes near the end of
        // a long list costs only what lies after the earliest of them.
        int i = valid;
        if (i == 0) {
            siblings.front()->before = 0;
            i = 1;
        }
        for (; i <= upTo; ++i) {
            const TreeItem* prev = siblings[static_cast<size_t>(i) - 1];
            siblings[static_cast<size_t>(i)]->before = prev->before + prev->shown;
        }
        valid = upTo + 1;
    }
    return item->before;
}

// Rebuilds all counts from the tree and the expanded bits instead of adjusting the running ones.
// Closed branches are walked as well, because their inner counts must be right when they open.
void TreeModel::InvalidateRows() {
    std::function<int(TreeItem*)> count = [&](TreeItem* item) {
        int below = 0;
        for (TreeItem* child : item->children)
            below += count(child);
        item->shown = 1 + (item->expanded() ? below : 0);
        return item->shown;
    };
    shownTotal_ = 0;
    for (TreeItem* item : top_)
        shownTotal_ += count(item);
    std::function<void(TreeItem*)> stale = [&](TreeItem* item) {
        item->beforeValid = 0;
        for (TreeItem* child : item->children)
            stale(child);
    };
    for (TreeItem* item : top_)
        stale(item);
    topBeforeValid_ = 0;
    rowsDirty_ = true;
}

void TreeModel::RebuildRows() const {
    rows_.clear();
    // Items in closed branches are not visited and keep an older stamp, which is how RowOf knows
    // that their stored row no longer holds.
    ++rowStamp_;
    // The stack gives back the last item pushed, so siblings go on in reverse to come off in
    // order, each followed by its own branch.
    std::vector<TreeItem*> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        TreeItem* item = stack.back();
        stack.pop_back();
        item->row = static_cast<int>(rows_.size());
        item->rowStamp = rowStamp_;
        rows_.push_back(item);
        if (item->expanded())
            stack.insert(stack.end(), item->children.rbegin(), item->children.rend());
    }
    rowsDirty_ = false;
}

// Returns the cached list itself, so it holds only until the tree changes.
const std::vector<TreeItem*>& TreeModel::VisibleRows() const {
    if (rowsDirty_)
        RebuildRows();
    return rows_;
}

bool TreeModel::IsShown(const TreeItem* item) {
    for (const TreeItem* p = item->parent; p != nullptr; p = p->parent) {
        if (!p->expanded())
            return false;
    }
    return true;
}

// Gives -1 for null and for an item under a collapsed ancestor. A stale flat list is not rebuilt
// for this; the row is added up from the offsets instead.
int TreeModel::RowOf(const TreeItem* item) const {
    if (item == nullptr)
        return -1;
    if (!rowsDirty_)
        return item->rowStamp == rowStamp_ ? item->row : -1;
    if (!IsShown(item))
        return -1;
    // The rows of everything before the item: its earlier siblings with their branches, its
    // parent's row, and the same one level up.
    int row = 0;
    // For a second child whose elder sibling takes 2 rows, under a parent with 3 rows before it: 2
    // + 1 for the parent's row, then 3, makes row 6.
    for (const TreeItem* x = item; x != nullptr; x = x->parent)
        row += RowsBefore(x) + (x->parent != nullptr ? 1 : 0);
    return row;
}

TreeItem* TreeModel::ItemAtRow(int row) const {
    // This bound is what lets the descent end: a row within the total always lies in some
    // sibling's branch.
    if (row < 0 || row >= shownTotal_)
        return nullptr;
    if (!rowsDirty_)
        return rows_[static_cast<size_t>(row)];
    // Asking RowsBefore for the last sibling brings every offset in that list up to date, which
    // the binary search needs. Row 6 with top offsets 0 and 3 picks the second item, leaving 3;
    // less its own row that is 2, and child offsets 0 and 2 pick the second child.
    const std::vector<TreeItem*>* siblings = &top_;
    for (;;) {
        // The last sibling whose branch starts at or before the row holds it.
        RowsBefore(siblings->back());
        auto it = std::upper_bound(siblings->begin(), siblings->end(), row,
                                   [](int r, const TreeItem* s) { return r < s->before; });
        // The first sibling has offset 0, so the search never stops at the beginning and there is
        // one to step back to.
        TreeItem* found = *(it - 1);
        row -= found->before;
        if (row == 0)
            return found;
        --row;  // the found item's own row
        siblings = &found->children;
    }
}

TreeItem* TreeModel::NextVisible(const TreeItem* item) const {
    if (item == nullptr || !IsShown(item))
        return nullptr;
    if (item->expanded() && !item->children.empty())
        return item->children.front();
    // With no open children, the next row is the following sibling of the item or of its nearest
    // ancestor that has one.
    for (const TreeItem* x = item; x != nullptr; x = x->parent) {
        if (TreeItem* next = NextSibling(x))
            return next;
    }
    return nullptr;
}

TreeItem* TreeModel::PrevVisible(const TreeItem* item) const {
    if (item == nullptr || !IsShown(item))
        return nullptr;
    // A first child has its parent on the row above; for the first top item that parent is null,
    // meaning no row.
    TreeItem* prev = PrevSibling(item);
    if (prev == nullptr)
        return item->parent;
    // The last row of the previous sibling's branch.
    while (prev->expanded() && !prev->children.empty())
        prev = prev->children.back();
    return prev;
}

TreeItem* TreeModel::LastVisible() const {
    TreeItem* last = top_.empty() ? nullptr : top_.back();
    while (last != nullptr && last->expanded() && !last->children.empty())
        last = last->children.back();
    return last;
}

void TreeModel::SortLevel(TreeItem* parent, bool recurse,
                          const std::function<int(const TreeItem*, const TreeItem*)>& compare) {
    std::vector<TreeItem*>& c = parent ? parent->children : top_;
    if (c.size() > 1) {
        if (observer_)
            observer_->AboutToReorder(parent);
        // Stable, so items that compare equal keep their present order.
        std::stable_sort(c.begin(), c.end(),
                         [&](const TreeItem* a, const TreeItem* b) { return compare(a, b) < 0; });
        Renumber(c, 0);
        // Sorting changes no row totals, only offsets within this list, so the ancestors need no
        // correction.
        StaleBefore(parent, 0);
        rowsDirty_ = true;
        ++changes_;
        if (observer_)
            observer_->Reordered(parent);
    }
    if (recurse) {
        for (TreeItem* child : std::vector<TreeItem*>(c))
            SortLevel(child, true, compare);
    }
}

void TreeModel::SortChildren(TreeItem* parent, bool recurse,
                             const std::function<int(const TreeItem*, const TreeItem*)>& compare) {
    SortLevel(parent, recurse, compare);
}

// Moves the item, with its branch, within its own sibling list; a null sibling means to the end. A
// sibling under another parent is refused.
bool TreeModel::MoveBefore(TreeItem* item, TreeItem* sibling) {
    if (item == nullptr || item == sibling)
        return false;
    if (sibling != nullptr && sibling->parent != item->parent)
        return false;
    std::vector<TreeItem*>& c = item->parent ? item->parent->children : top_;
    if (observer_)
        observer_->AboutToReorder(item->parent);
    c.erase(c.begin() + item->indexInParent);
    // Searched for rather than taken from indexInParent, which may be off by one since the erase
    // above.
    auto at = sibling ? std::find(c.begin(), c.end(), sibling) : c.end();
    c.insert(at, item);
    Renumber(c, 0);
    StaleBefore(item->parent, 0);
    rowsDirty_ = true;
    ++changes_;
    if (observer_)
        observer_->Reordered(item->parent);
    return true;
}

void TreeModel::SetParam(TreeItem* item, LPARAM param) {
    // Setting the same value again does not count as a change.
    if (item == nullptr || item->param == param)
        return;
    item->param = param;
    ++changes_;
}

// Top-level items have a button only with linesAtRoot, which is also what gives them a column to
// hold it.
bool TreeModel::ShowsButton(const TreeItem* item, const TreeMetrics& m) const {
    return m.hasButtons && (item->depth > 0 || m.linesAtRoot) && HasChildren(item);
}

// At depth 2 with linesAtRoot, an indent of 19 and a scroll of 10, the content starts at (2 + 1) *
// 19 - 10 = 47.
int TreeModel::ContentLeft(const TreeItem* item, const TreeMetrics& m) const {
    return (item->depth + (m.linesAtRoot ? 1 : 0)) * m.indent - m.hscroll;
}

bool TreeModel::ItemRect(const TreeItem* item, TreePart part, const TreeMetrics& m,
                         RECT* rect) const {
    const int row = RowOf(item);
    if (row < 0 || rect == nullptr)
        return false;
    // Rows scrolled off the top are not refused but get negative places: row 5 with firstVisible 7
    // and height 16 starts at -32.
    const int top = (row - m.firstVisible) * m.itemHeight;
    const int bottom = top + m.itemHeight;
    int x = ContentLeft(item, m);
    auto set = [&](int left, int right) {
        *rect = RECT{left, top, right, bottom};
        return true;
    };
    switch (part) {
        case TreePart::kRow:
            return set(0, m.clientWidth);
        case TreePart::kButton:
            return set(x - m.indent, x);
        default:
            break;
    }
    // Without a state image this part has no width, so the icon starts right at the content.
    const int stateW = item->stateImage() != 0 ? m.stateImageWidth : 0;
    if (part == TreePart::kStateIcon)
        return set(x, x + stateW);
    x += stateW;
    if (part == TreePart::kIcon)
        return set(x, x + m.imageWidth);
    x += m.imageWidth;
    const int width = m.textWidth ? m.textWidth(item) : 0;
    return set(x, x + width + 2 * kTreeLabelPadding);
}

UINT TreeModel::HitTest(POINT pt, const TreeMetrics& m, TreeItem** itemOut) const {
    if (itemOut != nullptr)
        *itemOut = nullptr;
    // Sides combine: a point above and to the left gets both bits. No item is looked up for a
    // point outside.
    UINT outside = 0;
    if (pt.x < 0)
        outside |= TVHT_TOLEFT;
    else if (pt.x >= m.clientWidth)
        outside |= TVHT_TORIGHT;
    if (pt.y < 0)
        outside |= TVHT_ABOVE;
    else if (pt.y >= m.clientHeight)
        outside |= TVHT_BELOW;
    if (outside != 0)
        return outside;
    // At height 16 with firstVisible 3, y = 40 falls in row 5. The test avoids dividing by a zero
    // height.
    const int row = m.firstVisible + (m.itemHeight > 0 ? pt.y / m.itemHeight : 0);
    TreeItem* item = ItemAtRow(row);
    if (item == nullptr)
        return TVHT_NOWHERE;
    if (itemOut != nullptr)
        *itemOut = item;
    const int left = ContentLeft(item, m);
    if (pt.x < left) {
        // Only the last indent before the content can be the button; farther left, or without a
        // button, it is plain indentation.
        if (pt.x >= left - m.indent && ShowsButton(item, m))
            return TVHT_ONITEMBUTTON;
        return TVHT_ONITEMINDENT;
    }
    // The row is settled by now, so only right edges are compared, and the parts must be tried
    // from left to right. A part of no width ends where it starts and cannot match.
    RECT r{};
    ItemRect(item, TreePart::kStateIcon, m, &r);
    if (pt.x < r.right)
        return TVHT_ONITEMSTATEICON;
    ItemRect(item, TreePart::kIcon, m, &r);
    if (pt.x < r.right)
        return TVHT_ONITEMICON;
    ItemRect(item, TreePart::kLabel, m, &r);
    if (pt.x < r.right)
        return TVHT_ONITEMLABEL;
    return TVHT_ONITEMRIGHT;
}

}  // namespace corvane::win
