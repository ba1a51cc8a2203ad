/*
 * Translates a pointer position over the action tree into a container, a parent with predecessor,
 * an insertion mark or a scroll step. FindDropContainer is the base: GetDropSide and InsertionMark
 * call it themselves and take 0 as a drop between entries. PlaceAt instead receives the container
 * from its caller, so a payload of several entries can keep one container while its points move
 * down. The tree is read through DropRows and never changed here.
 */
#include "studio/editors/core/drop_placement.h"

namespace corvane::editors {

namespace {

int LabelHeight(const DropRow& row) {
    return row.labelBottom - row.labelTop;
}

// Before the entry: after its previous sibling, or first under its parent.
DropPlacement Before(const DropRows& rows, DropEntry entry) {
    DropPlacement place;
    place.parent = rows.Parent(entry);
    if (DropEntry previous = rows.PreviousSibling(entry); previous != 0) {
        place.where = DropPlacement::kAfter;
        place.after = previous;
    } else {
        place.where = DropPlacement::kFirst;
    }
    return place;
}

DropPlacement After(const DropRows& rows, DropEntry entry) {
    return {rows.Parent(entry), DropPlacement::kAfter, entry};
}

DropPlacement LastUnder(DropEntry parent) {
    return {parent, DropPlacement::kLast, 0};
}

}  // namespace

DropEntry FindDropContainer(const DropRows& rows, int x, int y) {
    const DropEntry file = rows.FileEntry();
    const DropEntry entry = rows.EntryAt(x, y);
    // Without the test for 0, a point on no row would match a missing file entry and skip the
    // search below.
    if (entry == file && file != 0)
        return file;
    if (entry != 0) {
        const DropRow row = rows.Row(entry);
        const DropEntry below = rows.EntryAt(x, y + LabelHeight(row));
        // The parent of the next row down is the outermost level a drop here can reach; with no
        // row below, that is the file entry.
        const DropEntry outer = below != 0 ? rows.Parent(below) : file;
        // Left of the last child's icon: the level the pointer has moved out to.
        if (rows.NextSibling(entry) == 0 && x < row.iconLeft) {
            // Climbs to the first ancestor whose icon starts at or left of x. With icons at 20, 40
            // and 60 for grandparent, parent and row, and the grandparent as outer, x = 45 gives
            // the parent and x = 25 the grandparent.
            for (DropEntry up = rows.Parent(entry); up != 0 && up != outer; up = rows.Parent(up)) {
                if (rows.Row(up).iconLeft <= x)
                    return up;
            }
            return outer;
        }
        // With a row top of 100, y = 105 still goes beside the container and y = 106 goes into it.
        if (row.container && y > row.top + kIntoContainerMargin)
            return entry;
        return 0;
    }
    const DropEntry last = rows.LastShown();
    if (last == 0 || last == file)
        return file;
    for (DropEntry up = last; up != 0 && up != file; up = rows.Parent(up)) {
        if (rows.Row(up).iconLeft <= x) {
            // Below the last row the pointer picks a level by its icon, and the new entry becomes
            // a sibling at that level, hence the parent.
            const DropEntry parent = rows.Parent(up);
            return parent != 0 ? parent : file;
        }
    }
    return file;
}

int GetDropSide(const DropRows& rows, int x, int y) {
    if (FindDropContainer(rows, x, y) != 0)
        return 0;
    const DropEntry entry = rows.EntryAt(x, y);
    if (entry == 0)
        return 1;
    // For a row bottom of 116, y = 107 gives -1, since 116 > 116 is false, and y = 108 gives 1.
    return y + kAfterRowMargin > rows.Row(entry).bottom ? 1 : -1;
}

DropPlacement PlaceAt(const DropRows& rows, int x, int y, DropEntry container) {
    const DropEntry file = rows.FileEntry();
    const DropEntry entry = rows.EntryAt(x, y);
    if (container == 0) {
        if (entry == 0 || entry == file)
            return LastUnder(file);
        switch (GetDropSide(rows, x, y)) {
            case -1:
                return Before(rows, entry);
            case 1:
                return After(rows, entry);
            default:
                // Reached when the point now lies in a container although the one passed was 0, as
                // a later point of a payload can. An entry placed just now must not swallow the
                // next one, so that one follows it as a sibling.
                return rows.PlacedJustNow(entry) ? After(rows, entry) : LastUnder(entry);
        }
    }
    if (entry == 0 || entry == file || entry == container)
        return LastUnder(container);
    const DropEntry below = rows.EntryAt(x, y + LabelHeight(rows.Row(entry)));
    // A row below that belongs to the container marks the spot, so the new entry goes ahead of it
    // instead of to the container's end.
    if (below != 0 && rows.Parent(below) == container)
        return Before(rows, below);
    return LastUnder(container);
}

DropMark InsertionMark(const DropRows& rows, int x, int y, int clientTop, int clientBottom,
                       int clientRight, int indent) {
    const DropEntry container = FindDropContainer(rows, x, y);
    const DropEntry entry = rows.EntryAt(x, y);
    const auto inside = [clientTop, clientBottom](const DropMark& mark) {
        // A mark that is only partly within the client height is dropped whole, not clipped.
        return mark.top >= clientTop && mark.bottom <= clientBottom ? mark : DropMark{};
    };
    const auto label = [](const DropRow& row) {
        return DropMark{row.labelLeft, row.labelTop, row.labelRight, row.labelBottom};
    };
    const auto middle = [](const DropRow& row) { return (row.iconLeft + row.iconRight) / 2; };
    if (entry == 0) {
        const DropEntry last = rows.LastShown();
        if (last == 0 || y < clientTop)
            return {};
        const DropRow row = rows.Row(last);
        // Starts half an icon width before the icon: one from 40 to 56 gives 32.
        const int left = row.iconLeft - (row.iconRight - row.iconLeft) / 2;
        return inside({left, row.bottom - 2, clientRight, row.bottom});
    }
    const DropRow row = rows.Row(entry);
    if (container == 0) {
        const int left = middle(row) - indent;
        // The same boundary as in GetDropSide, so the line drawn agrees with the side the drop
        // takes; change both together.
        if (y + kAfterRowMargin <= row.bottom)
            return inside({left, row.top, clientRight, row.top + 2});
        return inside({left, row.bottom - 2, clientRight, row.bottom});
    }
    const DropRow outer = rows.Row(container);
    // The container's label is marked unless the entry is a last child; then a line under it
    // starts at the container's icon, showing the level.
    if (container == entry || rows.NextSibling(entry) != 0)
        return inside(label(outer));
    return inside({middle(outer), row.bottom - 2, clientRight, row.bottom});
}

int DragScrollStep(const DropRows& rows, int x, int y, int clientTop, int clientBottom) {
    DropEntry entry = rows.EntryAt(x, y);
    // Below the last row there is no entry, so the last shown row lends its height.
    const DropEntry measured = entry != 0 ? entry : rows.LastShown();
    if (measured == 0)
        return 0;
    const DropRow row = rows.Row(measured);
    const int height = row.bottom - row.top;
    // With a height of 16 and a client area from 0 to 200, y from 185 to 199 scrolls down and y
    // below 16 scrolls up, except over the file entry. Down is tested first and wins in a very low
    // window.
    if (y < clientBottom && y > clientBottom - height)
        return 1;
    if (entry != rows.FileEntry() && y < clientTop + height)
        return -1;
    return 0;
}

}  // namespace corvane::editors
