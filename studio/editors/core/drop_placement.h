#pragma once
// Where a drop, a paste or a new action lands in an action tree, from the rows the tree shows:
// which container a point drops into, whether it goes before or after the row under it, the
// parent and predecessor of the new entry, and the insertion mark drawn for the point.
//
// The rules read only the rows' rectangles and the tree's shape, which the tree answers through
// DropRows, so they run the same over a real tree and over a table of rows.
//
// Thread-safe (no state).

#include <cstdint>

namespace corvane::editors {

// An entry of the tree; 0 is none.
using DropEntry = std::uintptr_t;

// A row of the tree in client coordinates.
struct DropRow {
    int top = 0;
    int bottom = 0;
    int iconLeft = 0;
    int iconRight = 0;
    int labelLeft = 0;
    int labelTop = 0;
    int labelRight = 0;
    int labelBottom = 0;
    // The entry's action holds children (a container type, or the file entry).
    bool container = false;
};

// What the rules ask of a tree.
class DropRows {
public:
    virtual ~DropRows() = default;
    virtual DropEntry FileEntry() const = 0;
    // The entry whose row holds the point; 0 below the last row.
    virtual DropEntry EntryAt(int x, int y) const = 0;
    // The last row shown (0 for an empty tree).
    virtual DropEntry LastShown() const = 0;
    virtual DropEntry Parent(DropEntry entry) const = 0;
    virtual DropEntry NextSibling(DropEntry entry) const = 0;
    virtual DropEntry PreviousSibling(DropEntry entry) const = 0;
    virtual DropRow Row(DropEntry entry) const = 0;
    // The entry was placed just now by the same payload: a drop on its row goes after it.
    virtual bool PlacedJustNow(DropEntry entry) const {
        (void)entry;
        return false;
    }
};

// A drop in the lower part of a container's row goes into it; within its top this many pixels
// it goes beside it.
constexpr int kIntoContainerMargin = 5;
// A point this close to a row's bottom (or closer) goes after the row, else before it.
constexpr int kAfterRowMargin = 9;

// The container entry a drop at the point goes into, or 0 for a drop between entries.
DropEntry FindDropContainer(const DropRows& rows, int x, int y);

// -1 before, 1 after the entry under the point, 0 into a container.
int GetDropSide(const DropRows& rows, int x, int y);

// The parent of a new entry and the entry it follows.
struct DropPlacement {
    enum Where { kFirst, kAfter, kLast };
    DropEntry parent = 0;
    Where where = kLast;
    DropEntry after = 0;  // for kAfter

    bool operator==(const DropPlacement& other) const {
        return parent == other.parent && where == other.where &&
               (where != kAfter || after == other.after);
    }
};

// Where an entry dropped at the point goes, with the container FindDropContainer gave for the
// point (found once for a payload of several entries, whose later points move down).
DropPlacement PlaceAt(const DropRows& rows, int x, int y, DropEntry container);

// The insertion mark for the point: a container's label, or a 2-pixel line between rows. Empty
// (left == right) when nothing is drawn.
struct DropMark {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
DropMark InsertionMark(const DropRows& rows, int x, int y, int clientTop, int clientBottom,
                       int clientRight, int indent);

// The scroll a drag-over event makes: 1 a line down, -1 a line up, 0 none.
int DragScrollStep(const DropRows& rows, int x, int y, int clientTop, int clientBottom);

}  // namespace corvane::editors
