/*
 * Checks how a pointer position over a tree of actions becomes a drop target, an insertion mark
 * and a scroll step. TableRows stands in for the tree control: it answers the placement code's
 * questions from a flat list of lines, deriving depth and siblings from parent links. The tests
 * share the seven rows of ExampleRows, and expected pixels follow from its fixed row geometry. A
 * point first goes through FindDropContainer, whose result is then passed to PlaceAt; 0 there
 * means the drop goes between entries.
 */
#include "studio/editors/core/drop_placement.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using corvane::editors::DropEntry;
using corvane::editors::DropMark;
using corvane::editors::DropPlacement;
using corvane::editors::DropRow;

// Rows of 18 pixels, one level indented by 19, as the tree shows them: entry i + 1 is row i.
class TableRows : public corvane::editors::DropRows {
public:
    struct Line {
        // Counted from 0, unlike entries, which count from 1 so that 0 can mean "no entry".
        int parent;  // row index, -1 for the file
        bool container;
    };
    explicit TableRows(std::vector<Line> lines) : lines_(std::move(lines)) {}

    DropEntry FileEntry() const override { return 1; }
    // The test for y >= 0 is needed because division truncates toward zero: -5 / 18 is 0 and would
    // otherwise hit the file row. With seven rows, y 125 gives entry 7 and y 126 gives 0.
    DropEntry EntryAt(int, int y) const override {
        const int index = y / 18;
        return y >= 0 && index < static_cast<int>(lines_.size()) ? index + 1 : 0;
    }
    DropEntry LastShown() const override { return lines_.size(); }
    // Takes an entry from 1 to the number of lines; 0 would index before the first line. The
    // file's -1 becomes 0, which also ends the climb in Depth.
    DropEntry Parent(DropEntry entry) const override {
        const int parent = lines_[entry - 1].parent;
        return parent < 0 ? 0 : parent + 1;
    }
    // Walks down past deeper rows until one has the same parent. A shallower row ends the search,
    // as the parent's subtree is over: Group skips Insert and Update and finds If, while Update
    // meets If and gives 0.
    DropEntry NextSibling(DropEntry entry) const override {
        for (DropEntry next = entry + 1; next <= lines_.size(); ++next) {
            if (Parent(next) == Parent(entry))
                return next;
            if (Depth(next) < Depth(entry))
                return 0;
        }
        return 0;
    }
    // The same walk upwards: If skips Update and Insert and finds Group; Insert meets Group, its
    // own parent, and gives 0.
    DropEntry PreviousSibling(DropEntry entry) const override {
        for (DropEntry previous = entry - 1; previous >= 1; --previous) {
            if (Parent(previous) == Parent(entry))
                return previous;
            if (Depth(previous) < Depth(entry))
                return 0;
        }
        return 0;
    }
    // For Insert, entry 4 at depth 2, this gives top 54, bottom 72, icon 42 to 58 and label 60 to
    // 120.
    DropRow Row(DropEntry entry) const override {
        DropRow row;
        row.top = static_cast<int>(entry - 1) * 18;
        row.bottom = row.top + 18;
        row.iconLeft = 4 + Depth(entry) * 19;
        row.iconRight = row.iconLeft + 16;
        row.labelLeft = row.iconRight + 2;
        row.labelRight = row.labelLeft + 60;
        row.labelTop = row.top + 1;
        row.labelBottom = row.bottom - 1;
        row.container = lines_[entry - 1].container;
        return row;
    }
    bool PlacedJustNow(DropEntry entry) const override { return placed.count(entry) != 0; }

    // Filled by a test to mark entries as already dropped by the current payload.
    std::set<DropEntry> placed;

private:
    int Depth(DropEntry entry) const {
        int depth = 0;
        for (DropEntry up = Parent(entry); up != 0; up = Parent(up))
            ++depth;
        return depth;
    }
    std::vector<Line> lines_;
};

// file; Search; Group { Insert, Update }; If { Delete }.
enum : DropEntry { kFile = 1, kSearch, kGroup, kInsert, kUpdate, kIf, kDelete };
// The parents are row indexes, so the 2 of Insert and Update means row 2, which is entry kGroup.
TableRows ExampleRows() {
    return TableRows(
        {{-1, true}, {0, false}, {0, true}, {2, false}, {2, false}, {0, true}, {5, false}});
}

DropPlacement Last(DropEntry parent) {
    return {parent, DropPlacement::kLast, 0};
}
DropPlacement After(DropEntry parent, DropEntry after) {
    return {parent, DropPlacement::kAfter, after};
}
DropPlacement First(DropEntry parent) {
    return {parent, DropPlacement::kFirst, 0};
}

TEST(DropPlacement, PointsChooseContainerSideAndPlace) {
    const TableRows rows = ExampleRows();
    // A drop into a container has side 0; beside a row, the container is 0 and the side is -1
    // before it or 1 after it. "Before" is stored as after the previous sibling, or as first when
    // there is none. Search ends at 36, so y 28 leaves 8 pixels and goes after, while y 27 leaves
    // 9 and goes before. Group starts at 36, so y 41 is still beside it and y 42 is inside.
    const struct {
        const char* what;
        int x, y;
        DropEntry container;
        int side;
        DropPlacement place;
    } cases[] = {
        {"file row", 40, 5, kFile, 0, Last(kFile)},
        {"upper half of a plain row: before", 60, 20, 0, -1, First(kFile)},
        {"less than 9 pixels above the bottom: after", 60, 28, 0, 1, After(kFile, kSearch)},
        {"9 pixels above the bottom: before", 60, 27, 0, -1, First(kFile)},
        {"top 5 pixels of a group: beside it, 9-pixel rule", 60, 41, 0, -1, After(kFile, kSearch)},
        {"more than 5 pixels into a group: its last child", 60, 42, kGroup, 0, Last(kGroup)},
        {"last child, pointer left of its icon over the group's level", 30, 75, kGroup, 0,
         Last(kGroup)},
        {"last child, pointer out at the file's level: before the next", 10, 75, kFile, 0,
         After(kFile, kGroup)},
        {"a child with a next sibling keeps its level", 10, 57, 0, -1, First(kGroup)},
        {"last row, left of its icon inside the If", 30, 110, kIf, 0, Last(kIf)},
        {"last row, left of the If's icon", 10, 110, kFile, 0, Last(kFile)},
        {"below the rows, under the last entry", 60, 140, kIf, 0, Last(kIf)},
        {"below the rows, one level out", 30, 140, kFile, 0, Last(kFile)},
        {"below the rows, far left", 2, 140, kFile, 0, Last(kFile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DropEntry container = FindDropContainer(rows, c.x, c.y);
        EXPECT_EQ(container, c.container);
        EXPECT_EQ(GetDropSide(rows, c.x, c.y), c.side);
        // The container just found is passed on, as for the first entry of a payload.
        const DropPlacement place = PlaceAt(rows, c.x, c.y, container);
        EXPECT_EQ(place.parent, c.place.parent);
        EXPECT_EQ(place.where, c.place.where);
        EXPECT_TRUE(place == c.place);
    }
}

TEST(DropPlacement, LaterEntriesOfAPayloadFollowTheFirstContainer) {
    TableRows rows = ExampleRows();
    // The container was found for the payload's first point (between entries); a later point
    // lands in the group's lower part.
    EXPECT_TRUE(PlaceAt(rows, 60, 44, 0) == Last(kGroup));
    // With Group marked as placed, the same point, 8 pixels into its row, no longer means its
    // inside: the next entry lands after it as a sibling.
    rows.placed.insert(kGroup);
    EXPECT_TRUE(PlaceAt(rows, 60, 44, 0) == After(kFile, kGroup));
    // Found for a container, a later point over a row of another level goes before the
    // container's child below it, or last.
    EXPECT_TRUE(PlaceAt(rows, 60, 58, kGroup) == After(kGroup, kInsert));
    // Delete's row lies below all of Group's children, so no child is left to go before and the
    // entry becomes the last one. At y 58 above, Update was still below, hence the place after
    // Insert.
    EXPECT_TRUE(PlaceAt(rows, 60, 110, kGroup) == Last(kGroup));
}

TEST(DropPlacement, MarksAndScrolling) {
    const TableRows rows = ExampleRows();
    // Line marks are 2 pixels high and end at x 300: y 20 marks 18 to 20 at Search's top, y 30
    // marks 34 to 36 at its bottom. A drop into a container marks its label rectangle instead, for
    // Group 41 to 101 across and 37 to 53 down.
    const struct {
        const char* what;
        int x, y;
        DropMark mark;
    } cases[] = {
        {"line at the top of a row", 60, 20, {12, 18, 300, 20}},
        {"line at the bottom of a row", 60, 30, {12, 34, 300, 36}},
        {"a container's label", 60, 44, {41, 37, 101, 53}},
        {"last child out to the group: a line from the group's middle", 30, 75, {31, 88, 300, 90}},
        {"below the rows", 60, 140, {34, 124, 300, 126}},
        {"above the client area", 60, -5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DropMark mark = InsertionMark(rows, c.x, c.y, 0, 150, 300, 19);
        // An empty mark is checked only for being empty, so its coordinates are left open.
        if (c.mark.empty()) {
            EXPECT_TRUE(mark.empty());
            continue;
        }
        EXPECT_EQ(mark.left, c.mark.left);
        EXPECT_EQ(mark.top, c.mark.top);
        EXPECT_EQ(mark.right, c.mark.right);
        EXPECT_EQ(mark.bottom, c.mark.bottom);
    }
    // The result is 1 near the lower limit, -1 near the upper one and 0 otherwise. The limits are
    // the last two arguments, here 0 and 100.
    EXPECT_EQ(DragScrollStep(rows, 60, 95, 0, 100), 1);
    EXPECT_EQ(DragScrollStep(rows, 60, 25, 10, 100), -1);
    EXPECT_EQ(DragScrollStep(rows, 60, 5, 0, 100), 0);  // never up from the file row
    EXPECT_EQ(DragScrollStep(rows, 60, 50, 0, 100), 0);
}

}  // namespace
