// The tree control's item tree without a window: family walk, insert positions, deletion
// order, rows in display order, expansion rules, geometry and hit testing, sorting and moves.

#include "platform/win32/tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::win::ChildrenFlag;
using corvane::win::TreeItem;
using corvane::win::TreeItemFields;
using corvane::win::TreeMetrics;
using corvane::win::TreeModel;
using corvane::win::TreePart;

TreeItemFields Named(const std::string& text, LPARAM param = 0) {
    TreeItemFields f;
    f.text = text;
    f.param = param;
    return f;
}

// Joins the texts with single spaces and none at the ends, so an order of items compares as one
// string; an empty list gives "".
std::string Texts(const std::vector<TreeItem*>& items) {
    std::string out;
    for (const TreeItem* item : items)
        out += (out.empty() ? "" : " ") + item->text;
    return out;
}

// root
//   a
//     a1
//     a2
//   b
//     b1
// other
class TreeModelTest : public ::testing::Test {
public:
    // Every item goes in last among its siblings, so the order of these calls is the order in the
    // drawing above. Parents must come first because each child needs its parent's handle. Nothing
    // is expanded here, so a test that needs rows below the top level expands them itself.
    void SetUp() override {
        root = model.Insert(TVI_ROOT, TVI_LAST, Named("root"));
        a = model.Insert(root->handle, TVI_LAST, Named("a"));
        a1 = model.Insert(a->handle, TVI_LAST, Named("a1"));
        a2 = model.Insert(a->handle, TVI_LAST, Named("a2"));
        b = model.Insert(root->handle, TVI_LAST, Named("b"));
        b1 = model.Insert(b->handle, TVI_LAST, Named("b1"));
        other = model.Insert(TVI_ROOT, TVI_LAST, Named("other"));
        metrics.itemHeight = 16;
        metrics.indent = 20;
        metrics.linesAtRoot = true;
        metrics.clientWidth = 300;
        metrics.clientHeight = 100;
        // Ten pixels a character keeps label widths easy to work out by hand: "a1" is 20 wide,
        // whatever fonts the machine has.
        metrics.textWidth = [](const TreeItem* item) {
            return static_cast<int>(item->text.size()) * 10;
        };
    }
    TreeModel model;
    TreeMetrics metrics;
    // Set by SetUp for each test. No test frees these directly: items leave the tree through the
    // model, and a pointer isn't followed after its item is deleted.
    TreeItem *root, *a, *a1, *a2, *b, *b1, *other;
};

TEST_F(TreeModelTest, FamilyWalkAndHandles) {
    EXPECT_EQ(model.Count(), 7u);
    EXPECT_EQ(model.FirstRoot(), root);
    EXPECT_EQ(model.NextSibling(root), other);
    EXPECT_EQ(model.PrevSibling(other), root);
    EXPECT_EQ(model.PrevSibling(root), nullptr);
    EXPECT_EQ(model.FirstChild(root), a);
    EXPECT_EQ(model.NextSibling(a), b);
    EXPECT_EQ(model.NextSibling(b), nullptr);
    EXPECT_EQ(a1->parent, a);
    // Depth counts from 0 at the top level: root 0, a 1, a1 2.
    EXPECT_EQ(a1->depth, 2);
    EXPECT_EQ(model.Find(a2->handle), a2);
    // TVI_ROOT is accepted as a parent by Insert but stands for no item, so looking it up gives
    // null, just like an unknown handle.
    EXPECT_EQ(model.Find(TVI_ROOT), nullptr);
    EXPECT_EQ(model.Find(reinterpret_cast<HTREEITEM>(0x7777)), nullptr);
    EXPECT_TRUE(TreeModel::IsInBranch(a1, root));
    EXPECT_FALSE(TreeModel::IsInBranch(b1, a));
    EXPECT_TRUE(TreeModel::Before(a2, b));
    EXPECT_TRUE(TreeModel::Before(a, a1));  // a parent comes before its children
    EXPECT_FALSE(TreeModel::Before(other, b1));

    // A deleted handle is recognised, never reused.
    const HTREEITEM gone = a2->handle;
    // The handle was copied first because a2 must not be read once it is deleted. Inserting
    // straight afterwards gives a reused handle its best chance to show up.
    model.Delete(a2, nullptr);
    EXPECT_EQ(model.Find(gone), nullptr);
    TreeItem* fresh = model.Insert(a->handle, TVI_LAST, Named("new"));
    EXPECT_NE(fresh->handle, gone);
    EXPECT_EQ(model.Insert(gone, TVI_LAST, Named("x")), nullptr);  // unknown parent
}

TEST_F(TreeModelTest, InsertPositions) {
    struct Case {
        const char* text;
        // A function rather than a handle, since the handles differ from run to run and are read
        // from the fixture when the case runs. The lambdas capture nothing, which lets them
        // convert to this plain pointer.
        HTREEITEM (*after)(TreeModelTest*);
        const char* expected;
    };
    const Case cases[] = {
        {"first", [](TreeModelTest*) { return TVI_FIRST; }, "first a b"},
        {"zlast", [](TreeModelTest*) { return TVI_LAST; }, "a b zlast"},
        {"aa", [](TreeModelTest* t) { return t->a->handle; }, "a aa b"},
        {"ab", [](TreeModelTest*) { return TVI_SORT; }, "a ab b"},
        {"B", [](TreeModelTest*) { return TVI_SORT; }, "a b B"},  // no case; after equals
        // An `after` that is no child of the parent puts the item last.
        {"stray", [](TreeModelTest* t) { return t->a1->handle; }, "a b stray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TreeItem* item = model.Insert(root->handle, c.after(this), Named(c.text));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Texts(root->children), c.expected);
        // Takes the item out again so that each case starts from "a b"; otherwise the expected
        // strings would depend on the cases before.
        model.Delete(item, nullptr);
    }
}

TEST_F(TreeModelTest, InsertCannotSetSelectionAndKeepsMaskedState) {
    TreeItemFields f = Named("s");
    f.state = TVIS_BOLD | TVIS_SELECTED | TVIS_CUT | INDEXTOSTATEIMAGEMASK(2);
    f.stateMask = TVIS_BOLD | TVIS_SELECTED | TVIS_STATEIMAGEMASK;
    TreeItem* item = model.Insert(TVI_ROOT, TVI_LAST, f);
    // Two bits are lost for different reasons: TVIS_CUT is outside the mask, while TVIS_SELECTED
    // is inside it and still refused. Bold and state image 2 are in the mask and stay.
    EXPECT_EQ(item->state, TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(item->stateImage(), 2u);
}

TEST_F(TreeModelTest, DeleteTellsChildrenBeforeParents) {
    std::vector<std::string> told;
    model.Delete(root, [&](TreeItem* item) { told.push_back(item->text); });
    // Each branch is told from the bottom up, siblings in order, so a listener can still rely on a
    // parent while it hears about the children.
    EXPECT_EQ(told, (std::vector<std::string>{"a1", "a2", "a", "b1", "b", "root"}));
    EXPECT_EQ(model.Count(), 1u);
    // other was at index 1 after root; with root gone the remaining top-level items are
    // renumbered.
    EXPECT_EQ(other->indexInParent, 0);
    told.clear();
    model.DeleteAll([&](TreeItem* item) { told.push_back(item->text); });
    EXPECT_EQ(told, (std::vector<std::string>{"other"}));
    EXPECT_EQ(model.Count(), 0u);
    EXPECT_TRUE(model.VisibleRows().empty());
}

// Records the structural notices the control's Qt model would get.
struct NoticeLog : corvane::win::TreeModelObserver {
    std::vector<std::string> notices;
    void AboutToInsert(TreeItem*, int, int) override {}
    void Inserted() override {}
    // The range is inclusive, so "root 0-1" means two children. A null parent stands for the top
    // level and is logged as "top".
    void AboutToRemove(TreeItem* parent, int first, int last) override {
        notices.push_back((parent != nullptr ? parent->text : "top") + " " + std::to_string(first) +
                          "-" + std::to_string(last));
    }
    void Removed() override { notices.push_back("removed"); }
    void AboutToReorder(TreeItem*) override {}
    void Reordered(TreeItem*) override {}
};

TEST_F(TreeModelTest, DeleteRangeTakesSiblingsOutInOneRemoval) {
    TreeItem* c = model.Insert(root->handle, TVI_LAST, Named("c"));
    // Both levels are opened so that the removal takes out rows that are showing, and the row
    // checks below cover their disappearance.
    model.SetExpanded(root, true);
    model.SetExpanded(a, true);
    NoticeLog log;
    model.SetObserver(&log);
    std::vector<std::string> told;
    const HTREEITEM gone = a1->handle;
    model.DeleteRange(root, 0, 1, [&](TreeItem* item) { told.push_back(item->text); });
    // The log is a local that goes away before the fixture's model does, so it is detached before
    // the model could call it again.
    model.SetObserver(nullptr);
    EXPECT_EQ(told, (std::vector<std::string>{"a1", "a2", "a", "b1", "b"}));
    // Five items go, but the observer hears of one removal naming just the two siblings; the items
    // below them are implied. The delete callback, in contrast, hears of each item.
    EXPECT_EQ(log.notices, (std::vector<std::string>{"root 0-1", "removed"}));
    EXPECT_EQ(model.Count(), 3u);
    EXPECT_EQ(c->indexInParent, 0);
    EXPECT_EQ(model.Find(gone), nullptr);
    EXPECT_EQ(Texts(model.VisibleRows()), "root c other");
    EXPECT_EQ(model.RowOf(other), 2);
    // A range past the children changes nothing.
    model.DeleteRange(root, 0, 1, nullptr);
    // Only c is left under root, so index 1 does not exist. The range is refused whole rather than
    // cut down to 0-0, which would have deleted c and left two items.
    EXPECT_EQ(model.Count(), 3u);
}

TEST_F(TreeModelTest, VisibleRowsFollowExpansion) {
    EXPECT_EQ(Texts(model.VisibleRows()), "root other");
    model.SetExpanded(root, true);
    EXPECT_EQ(Texts(model.VisibleRows()), "root a b other");
    model.SetExpanded(a, true);
    EXPECT_EQ(Texts(model.VisibleRows()), "root a a1 a2 b other");
    // Rows count from 0 over what is shown: root 0, a 1, a1 2, a2 3.
    EXPECT_EQ(model.RowOf(a2), 3);
    EXPECT_EQ(model.RowOf(b1), -1);  // b is collapsed
    EXPECT_EQ(model.NextVisible(a2), b);
    EXPECT_EQ(model.PrevVisible(a1), a);
    EXPECT_EQ(model.PrevVisible(root), nullptr);
    EXPECT_EQ(model.LastVisible(), other);
    // Collapsing the root hides the expanded branch below it but keeps its state.
    model.SetExpanded(root, false);
    EXPECT_EQ(Texts(model.VisibleRows()), "root other");
    EXPECT_TRUE(a->expanded());
    EXPECT_EQ(model.RowOf(a1), -1);
    model.SetExpanded(root, true);
    EXPECT_EQ(model.RowOf(a1), 2);
    // Items inserted under an expanded item show at once.
    TreeItem* a3 = model.Insert(a->handle, TVI_LAST, Named("a3"));
    // a3 follows a2 at row 3, although nothing expanded a again after the insertion.
    EXPECT_EQ(model.RowOf(a3), 4);
}

TEST_F(TreeModelTest, ExpansionRules) {
    using Change = TreeModel::ExpandChange;
    TreeItemFields none = Named("none");
    none.childrenFlag = ChildrenFlag::kNone;
    TreeItemFields some = Named("some");
    some.childrenFlag = ChildrenFlag::kSome;
    TreeItemFields asked = Named("asked");
    asked.childrenFlag = ChildrenFlag::kCallback;
    TreeItem* noneItem = model.Insert(TVI_ROOT, TVI_LAST, none);
    TreeItem* someItem = model.Insert(TVI_ROOT, TVI_LAST, some);
    TreeItem* askedItem = model.Insert(TVI_ROOT, TVI_LAST, asked);
    bool answer = false;
    int asks = 0;
    // Counts its calls and reads `answer` by reference, so the test can change the reply later
    // without setting the callback again.
    model.SetChildrenCallback([&](const TreeItem*) {
        ++asks;
        return answer;
    });
    struct Case {
        TreeItem* item;
        bool expandedBefore;
        UINT code;
        Change expected;
    };
    const Case cases[] = {
        {root, false, TVE_EXPAND, Change::kExpand},
        {root, true, TVE_EXPAND, Change::kNone},  // nothing changes: no notification
        {root, true, TVE_COLLAPSE, Change::kCollapse},
        {root, false, TVE_COLLAPSE, Change::kNone},
        {root, false, TVE_TOGGLE, Change::kExpand},
        {root, true, TVE_TOGGLE, Change::kCollapse},
        {root, true, TVE_COLLAPSE | TVE_COLLAPSERESET, Change::kCollapse},
        {a1, false, TVE_EXPAND, Change::kNone},  // no children
        {noneItem, false, TVE_EXPAND, Change::kNone},
        {someItem, false, TVE_EXPAND, Change::kExpand},  // cChildren 1 without children yet
        {askedItem, false, TVE_EXPAND, Change::kNone},   // the callback says none
    };
    for (const Case& c : cases) {
        // Forces the starting state for each case, so a row does not depend on what the one before
        // left behind.
        model.SetExpanded(c.item, c.expandedBefore);
        EXPECT_EQ(model.Decide(c.item, c.code), c.expected) << c.item->text << " " << c.code;
    }
    // Just the kCallback item needs the callback. The items with real children or a fixed flag are
    // decided without it, and setting the expansion state does not ask either.
    EXPECT_EQ(asks, 1);
    answer = true;
    // The same question now gets the other answer, so the earlier "none" was not remembered.
    EXPECT_EQ(model.Decide(askedItem, TVE_EXPAND), Change::kExpand);
    EXPECT_TRUE(model.HasChildren(askedItem));
    EXPECT_FALSE(model.HasChildren(noneItem));

    // Expanding marks "expanded once"; a reset drops the children and both marks.
    model.SetExpanded(b, true);
    EXPECT_EQ(b->state & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    model.SetExpanded(b, false);
    // Collapsing clears TVIS_EXPANDED alone; the "expanded once" bit outlives it.
    EXPECT_EQ(b->state & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);
    std::vector<std::string> told;
    model.DeleteChildren(b, [&](TreeItem* item) { told.push_back(item->text); });
    EXPECT_EQ(told, (std::vector<std::string>{"b1"}));
    EXPECT_TRUE(b->children.empty());
}

TEST_F(TreeModelTest, DisabledMarkIsInherited) {
    // The mark is set on a alone. The items below hold no mark of their own, so the answer has to
    // come from their ancestors.
    a->disabledMark = true;
    EXPECT_TRUE(model.IsDisabled(a));
    EXPECT_TRUE(model.IsDisabled(a2));
    EXPECT_FALSE(model.IsDisabled(root));
    EXPECT_FALSE(model.IsDisabled(b1));
    // Items inserted later under a marked item are disabled too.
    TreeItem* late = model.Insert(a1->handle, TVI_LAST, Named("late"));
    // late sits two levels below the marked item, with an unmarked a1 between, so looking at the
    // direct parent would not be enough.
    EXPECT_TRUE(model.IsDisabled(late));
}

TEST_F(TreeModelTest, ItemRectangles) {
    model.SetExpanded(root, true);
    model.SetExpanded(a, true);
    metrics.stateImageWidth = 16;
    metrics.imageWidth = 18;
    // Only a1 gets a state image, so the same metrics give it a 16-pixel state icon and give a an
    // empty one, 40 to 40.
    a1->state |= INDEXTOSTATEIMAGEMASK(1);
    struct Case {
        TreeItem* item;
        TreePart part;
        RECT expected;
    };
    // a1: row 2, depth 2, content from (2 + 1) * 20 = 60; state icon 16, icon 18, label
    // 2 * 10 + 4. a has no state image: its icon follows the content start directly.
    const Case cases[] = {
        {a1, TreePart::kRow, {0, 32, 300, 48}},
        {a1, TreePart::kButton, {40, 32, 60, 48}},
        {a1, TreePart::kStateIcon, {60, 32, 76, 48}},
        {a1, TreePart::kIcon, {76, 32, 94, 48}},
        {a1, TreePart::kLabel, {94, 32, 118, 48}},
        {a, TreePart::kStateIcon, {40, 16, 40, 32}},
        {a, TreePart::kIcon, {40, 16, 58, 32}},
        {a, TreePart::kLabel, {58, 16, 72, 32}},
    };
    for (const Case& c : cases) {
        RECT r{};
        // ASSERT stops at a missing rectangle, since comparing the zeroed `r` would only add
        // misleading failures. A part of zero width still counts as found.
        ASSERT_TRUE(model.ItemRect(c.item, c.part, metrics, &r)) << c.item->text;
        EXPECT_EQ(r.left, c.expected.left) << c.item->text << int(c.part);
        EXPECT_EQ(r.top, c.expected.top) << c.item->text << int(c.part);
        EXPECT_EQ(r.right, c.expected.right) << c.item->text << int(c.part);
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.item->text << int(c.part);
    }
    RECT r{};
    EXPECT_FALSE(model.ItemRect(b1, TreePart::kRow, metrics, &r));  // hidden
    // Scrolling moves the rows up and the content left.
    metrics.firstVisible = 1;
    metrics.hscroll = 5;
    ASSERT_TRUE(model.ItemRect(a1, TreePart::kLabel, metrics, &r));
    // Row 2 less the first visible row 1 leaves one row of 16 above it. The label's left edge is
    // 94 - 5 = 89.
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.left, 89);
}

TEST_F(TreeModelTest, HitTesting) {
    // Shows root, a, b and other as rows 0 to 3, so y 52 falls in row 3 (48 to 64), and y 90 is
    // below the rows but still inside the client height of 100.
    model.SetExpanded(root, true);
    metrics.stateImageWidth = 16;
    metrics.imageWidth = 18;
    a->state |= INDEXTOSTATEIMAGEMASK(1);
    // Row 1 is a: depth 1, content from 40; button slot 20..40; state icon 40..56; icon
    // 56..74; label 74..84 + 4.
    struct Case {
        POINT pt;
        UINT flags;
        TreeItem* item;
    };
    // The client area is half open: x 300 and y 100 are already outside. Outside flags can
    // combine, one for each axis, and leave no item hit.
    const Case cases[] = {
        {{5, 20}, TVHT_ONITEMINDENT, a},
        {{25, 20}, TVHT_ONITEMBUTTON, a},
        {{45, 20}, TVHT_ONITEMSTATEICON, a},
        {{60, 20}, TVHT_ONITEMICON, a},
        {{80, 20}, TVHT_ONITEMLABEL, a},
        {{200, 20}, TVHT_ONITEMRIGHT, a},
        {{5, 52}, TVHT_ONITEMINDENT, other},  // no children: no button
        {{30, 90}, TVHT_NOWHERE, nullptr},     // below the last row
        {{-1, 10}, TVHT_TOLEFT, nullptr},
        {{300, 10}, TVHT_TORIGHT, nullptr},
        {{10, -3}, TVHT_ABOVE, nullptr},
        {{10, 100}, TVHT_BELOW, nullptr},
        {{-4, 120}, TVHT_TOLEFT | TVHT_BELOW, nullptr},
    };
    for (const Case& c : cases) {
        TreeItem* hit = nullptr;
        EXPECT_EQ(model.HitTest(c.pt, metrics, &hit), c.flags) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit, c.item) << c.pt.x << "," << c.pt.y;
    }
    // Without buttons the slot is indent.
    metrics.hasButtons = false;
    // The item pointer may be null when just the flags are wanted.
    EXPECT_EQ(model.HitTest({25, 20}, metrics, nullptr), TVHT_ONITEMINDENT);
    // Without lines at root a top-level item has no button slot.
    metrics.hasButtons = true;
    metrics.linesAtRoot = false;
    TreeItem* hit = nullptr;
    // Content of a top-level item now starts at 0 instead of 20. root has no state image, so its
    // icon covers 0 to 18 and x 2 lands on it.
    EXPECT_EQ(model.HitTest({2, 2}, metrics, &hit), TVHT_ONITEMICON);
    EXPECT_EQ(hit, root);
}

TEST_F(TreeModelTest, SortIsStableAndUsesTheCallback) {
    TreeItem* p = model.Insert(TVI_ROOT, TVI_LAST, Named("p"));
    const char* texts[] = {"b", "a", "c", "a", "b"};
    // Numbers the items in insertion order, b1 a2 c3 a4 b5, so that equal texts can be told apart
    // after the sort.
    LPARAM param = 1;
    for (const char* t : texts)
        model.Insert(p->handle, TVI_LAST, Named(t, param++));
    model.SortChildren(p, false, [](const TreeItem* x, const TreeItem* y) {
        return x->text.compare(y->text);
    });
    std::vector<LPARAM> order;
    for (const TreeItem* c : p->children)
        order.push_back(c->param);
    EXPECT_EQ(order, (std::vector<LPARAM>{2, 4, 1, 5, 3}));  // equal texts keep their order
    // Sorting moves the pointers, so each item's stored index has to be renumbered to its new
    // place.
    for (size_t i = 0; i < p->children.size(); ++i)
        EXPECT_EQ(p->children[i]->indexInParent, static_cast<int>(i));

    // Recursion sorts the levels below too.
    model.SortChildren(root, true, [](const TreeItem* x, const TreeItem* y) {
        return y->text.compare(x->text);  // descending
    });
    EXPECT_EQ(Texts(root->children), "b a");
    // a is one level below the sorted parent, so its children turn round only because recursion
    // was asked for.
    EXPECT_EQ(Texts(a->children), "a2 a1");
}

TEST_F(TreeModelTest, MoveBeforeSibling) {
    model.SetExpanded(root, true);
    EXPECT_EQ(Texts(model.VisibleRows()), "root a b other");
    EXPECT_TRUE(model.MoveBefore(b, a));
    EXPECT_EQ(Texts(root->children), "b a");
    // Rows were already listed before the move, so this also checks that a move makes the model
    // renew that list.
    EXPECT_EQ(Texts(model.VisibleRows()), "root b a other");
    EXPECT_TRUE(model.MoveBefore(b, nullptr));  // last
    EXPECT_EQ(Texts(root->children), "a b");
    EXPECT_FALSE(model.MoveBefore(a1, b));  // not siblings
    EXPECT_FALSE(model.MoveBefore(a, a));
    // The two refused moves must leave the order as it was, not just answer false.
    EXPECT_EQ(Texts(root->children), "a b");
}

}  // namespace
