// The tree model's rows while the row list is stale: after every kind of change (insertions
// anywhere, deletions, expansion from either side, sorting, moves, expansion bits flipped
// behind the model's back) the rows it answers from its counts match a plain walk of the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/tree_model.h"

namespace {

using corvane::win::TreeItem;
using corvane::win::TreeItemFields;
using corvane::win::TreeModel;

// The rows in display order, walked from the family links alone.
void Walk(const std::vector<TreeItem*>& level, std::vector<TreeItem*>* rows) {
    for (TreeItem* item : level) {
        rows->push_back(item);
        if (item->expanded())
            Walk(item->children, rows);
    }
}

void All(const std::vector<TreeItem*>& level, std::vector<TreeItem*>* items) {
    for (TreeItem* item : level) {
        items->push_back(item);
        All(item->children, items);
    }
}

// Every question about rows, answered from the model as it stands, against the walk. The row
// list is not asked for first, so the answers come from the counts.
void ExpectRowsMatch(const TreeModel& model, const std::string& step) {
    SCOPED_TRACE(step);
    std::vector<TreeItem*> rows;
    Walk(model.TopLevel(), &rows);
    std::vector<TreeItem*> items;
    All(model.TopLevel(), &items);
    ASSERT_EQ(model.ShownCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        EXPECT_EQ(model.ItemAtRow(r), rows[static_cast<size_t>(r)]) << "row " << r;
        EXPECT_EQ(model.RowOf(rows[static_cast<size_t>(r)]), r) << rows[r]->text;
        EXPECT_EQ(
            model.NextVisible(rows[static_cast<size_t>(r)]),
            r + 1 < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r) + 1] : nullptr);
        EXPECT_EQ(model.PrevVisible(rows[static_cast<size_t>(r)]),
                  r > 0 ? rows[static_cast<size_t>(r) - 1] : nullptr);
    }
    EXPECT_EQ(model.ItemAtRow(static_cast<int>(rows.size())), nullptr);
    EXPECT_EQ(model.ItemAtRow(-1), nullptr);
    EXPECT_EQ(model.LastVisible(), rows.empty() ? nullptr : rows.back());
    size_t hidden = 0;
    for (TreeItem* item : items) {
        if (std::find(rows.begin(), rows.end(), item) == rows.end()) {
            EXPECT_EQ(model.RowOf(item), -1) << item->text;
            EXPECT_EQ(model.NextVisible(item), nullptr) << item->text;
            ++hidden;
        }
    }
    EXPECT_EQ(rows.size() + hidden, model.Count());
}

TEST(TreeModelRowsTest, CountsFollowEveryChange) {
    TreeModel model;
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto anyItem = [&]() -> TreeItem* {
        std::vector<TreeItem*> items;
        All(model.TopLevel(), &items);
        return items.empty() ? nullptr : items[static_cast<size_t>(pick(int(items.size())))];
    };
    int serial = 0;
    for (int step = 0; step < 1500; ++step) {
        TreeItem* item = anyItem();
        const int kind = model.Count() < 12 ? 0 : pick(9);
        std::string what;
        if (kind <= 2 && model.Count() < 120) {
            TreeItemFields f;
            f.text = "item " + std::to_string(serial++ % 37);
            if (pick(4) == 0) {  // comes expanded
                f.state = TVIS_EXPANDED;
                f.stateMask = TVIS_EXPANDED;
            }
            const HTREEITEM parent = item == nullptr || pick(5) == 0 ? TVI_ROOT : item->handle;
            const HTREEITEM afters[] = {TVI_FIRST, TVI_LAST, TVI_SORT};
            HTREEITEM after = afters[pick(3)];
            if (TreeItem* p = model.Find(parent); p != nullptr && !p->children.empty() && pick(2))
                after = p->children[static_cast<size_t>(pick(int(p->children.size())))]->handle;
            ASSERT_NE(model.Insert(parent, after, f), nullptr);
            what = "insert";
        } else if (kind == 3 && item != nullptr) {
            model.Delete(item, nullptr);
            what = "delete";
        } else if (kind == 4 && item != nullptr) {
            model.DeleteChildren(item, nullptr);
            what = "delete children";
        } else if (kind == 5 && item != nullptr) {
            model.SortChildren(
                pick(3) == 0 ? nullptr : item, pick(2) == 0,
                [](const TreeItem* a, const TreeItem* b) { return a->text.compare(b->text); });
            what = "sort";
        } else if (kind == 6 && item != nullptr) {
            const auto& siblings = model.ChildrenOf(item->parent);
            TreeItem* sibling = siblings[static_cast<size_t>(pick(int(siblings.size())))];
            model.MoveBefore(item, pick(4) == 0 ? nullptr : sibling);
            what = "move";
        } else if (kind == 7 && item != nullptr && pick(4) == 0) {
            item->state ^= TVIS_EXPANDED;
            model.InvalidateRows();
            what = "flip behind the model's back";
        } else if (item != nullptr) {
            model.SetExpanded(item, !item->expanded());
            what = "expand or collapse";
        }
        if (pick(10) == 0)
            model.VisibleRows();  // numbered again: the next change starts from fresh rows
        ExpectRowsMatch(model, "step " + std::to_string(step) + ": " + what);
        if (HasFailure())
            return;
    }
    model.DeleteAll(nullptr);
    ExpectRowsMatch(model, "all deleted");
}

// Opening folder after folder of a long list, each time asking the row of its last item, as a
// program bringing each opened folder into view does: rows stay right throughout.
TEST(TreeModelRowsTest, FoldersOpenedOneByOne) {
    TreeModel model;
    std::vector<TreeItem*> folders;
    for (int f = 0; f < 40; ++f) {
        TreeItemFields fields;
        fields.text = "folder";
        TreeItem* folder = model.Insert(TVI_ROOT, TVI_LAST, fields);
        folders.push_back(folder);
        for (int i = 0; i < 3; ++i)
            model.Insert(folder->handle, TVI_LAST, fields);
    }
    for (size_t f = 0; f < folders.size(); ++f) {
        model.SetExpanded(folders[f], true);
        // Earlier folders show four rows each, later ones one.
        EXPECT_EQ(model.RowOf(folders[f]->children.back()), static_cast<int>(f) * 4 + 3);
        EXPECT_EQ(model.ItemAtRow(static_cast<int>(f) * 4 + 4),
                  f + 1 < folders.size() ? folders[f + 1] : nullptr);
    }
    EXPECT_EQ(model.ShownCount(), 160);
    ExpectRowsMatch(model, "all open");
}

}  // namespace
