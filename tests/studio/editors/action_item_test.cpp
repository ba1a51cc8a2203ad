// The action item on its own: names and links, containers and their numbers, clones, the sets
// of clones, and what an item owns.

#include "studio/editors/action_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/block_actions.h"
#include "model/query_specification.h"
#include "model/search_action.h"
#include "studio/editors/core/action_tree_model.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// Exercises CActionItem and CActionItemSet directly, without a tree control or a document. Each
// test builds its own item on the stack or heap, so the tests share no state and can run in any
// order. Specifications and containers are created with new and handed to an item, which from then
// on owns and deletes them; that is why the tests don't free them. Clones own separate copies, so
// a clone and its source can be destroyed independently. Marker supplies the named containers that
// the numbering, ownership and clone tests hand over.
TContainerSpecification* Marker(const char* name) {
    auto* marker = new TContainerSpecification;
    marker->SetName(CText(name));
    return marker;
}

TEST(ActionItem, RenamingKeepsThePreviousNameAndNamesTheSpecification) {
    CActionItem item(1, "Search1");
    item.SetName("Search1");
    EXPECT_EQ(item.GetNameBeforeRename(), "Search1");
    item.SetSpecification(new TSearchSpecification);
    // With a specification attached, one call does two things: "Search1" becomes the name before
    // the rename, and "FindAll" is also written into the specification.
    item.SetName("FindAll");
    EXPECT_EQ(item.GetNameBeforeRename(), "Search1");
    EXPECT_EQ(Str(item.GetSpecification()->GetName()), "FindAll");
}

TEST(ActionItem, LinksMoveToTheirPreviousValueOnlyWhenTheyChange) {
    CActionItem item(17, "Group");
    item.SetParentLink("Outer");
    item.SetParentLink("Inner");
    // The repeat must leave the previous link alone. If it shifted the value anyway, "Inner" would
    // replace "Outer" as the previous parent.
    item.SetParentLink("Inner");
    EXPECT_EQ(item.GetParentLink(), "Inner");
    EXPECT_EQ(item.GetPreviousParentLink(), "Outer");
    item.SetPrecedingLink("A");
    item.SetPrecedingLink("A");
    EXPECT_EQ(item.GetPrecedingLink(), "A");
    EXPECT_EQ(item.GetPreviousPrecedingLink(), "");
}

TEST(ActionItem, ContainersAreNumberedFromTheTreesCounterAndNameTheChildrenParent) {
    CActionItem item(18, "If");
    CString forChildren;
    // Without containers, children take the item's own name as their parent. Once containers
    // exist, the first container's name is used instead, as the second call below shows.
    item.GetNameForChildren(forChildren);
    EXPECT_EQ(forChildren, "If");
    item.AddContainer(Marker("a"));
    item.AddContainer(Marker("b"));
    // A null container is ignored, so the count stays at 2 and the valid indexes are 0 and 1;
    // anything outside them gives null.
    item.AddContainer(nullptr);
    ASSERT_EQ(item.GetContainerCount(), 2);
    EXPECT_EQ(item.GetContainerAt(2), nullptr);
    EXPECT_EQ(item.GetContainerAt(-1), nullptr);
    // The counter holds the last number used and is raised before each container is named: from 4
    // the two get 5 and 6, and 6 is handed back for the next item to continue from.
    int counter = 4;
    item.NumberContainers(counter);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(Str(item.GetContainerAt(0)->GetName()), "ContainerSpecif__5");
    EXPECT_EQ(Str(item.GetContainerAt(1)->GetName()), "ContainerSpecif__6");
    item.GetNameForChildren(forChildren);
    EXPECT_EQ(forChildren, "ContainerSpecif__5");
    // Containers name the item itself as their parent, while the item's children name the first
    // container.
    item.PropagateNameToContainers();
    CText parent;
    item.GetContainerAt(1)->GetParentName(parent);
    EXPECT_EQ(Str(parent), "If");
    item.RemoveLastContainer();
    EXPECT_EQ(item.GetContainerCount(), 1);
}

TEST(ActionItem, AContainerThatIsTheItemsOwnSpecificationIsDeletedOnce) {
    // Run under the sanitizers a second delete would be reported.
    auto* item = new CActionItem(17, "Group");
    TContainerSpecification* own = Marker("own");
    item->SetSpecification(own);
    item->AddContainer(Marker("first"));
    // The same pointer is now both the specification and the second container, so the destructor
    // has to notice the overlap while still deleting "first".
    item->AddContainer(own);
    delete item;

    CActionItem other(17, "Group");
    TContainerSpecification* same = Marker("same");
    other.SetSpecification(same);
    other.AddContainer(same);
    // Removing the shared container may only drop it from the list, because the item still uses it
    // as its specification.
    other.RemoveLastContainer();
    EXPECT_EQ(other.GetSpecification(), same);
}

TEST(ActionItem, DatabaseActionsAndOutputFlags) {
    const std::pair<int, bool> types[] = {{-1, false}, {1, true},  {5, true},   {6, true},
                                          {7, false},  {8, false}, {16, false}, {27, true},
                                          {28, true},  {29, false}};
    for (const auto& [type, database] : types)
        EXPECT_EQ(CActionItem(type, "x").IsDatabaseAction() != FALSE, database) << type;

    CActionItem assign(corvane::editors::kActionAssign, "Assign");
    auto* spec = new TQuerySpecification;
    const CText html("<p>");
    spec->SetResultsOutput(&html);
    spec->SetErrorOutput(&html);
    assign.SetSpecification(spec);
    // Both outputs are set, yet an assign action reports only the error flag.
    EXPECT_EQ(assign.GetOutputFlags(), kOutputError);
    spec->SetPushResults(true);
    // Flags were worked out when the specification was attached, so a later change to it calls for
    // computing them again.
    assign.UpdateOutputFlags();
    EXPECT_EQ(assign.GetOutputFlags(), kOutputError | kOutputPush);
}

TEST(ActionItem, ACloneCopiesTheActionButNoWindowOrTree) {
    CActionItem item(19, "Elseif");
    auto* spec = new TQuerySpecification;
    spec->SetComments(CText("branch"));
    item.SetSpecification(spec);
    item.AddContainer(Marker("ContainerSpecif__3"));
    item.AddContainer(Marker("ContainerSpecif__4"));
    item.SetParentLink("A");
    // Two different parents give the current and the previous link distinct values, so a clone
    // that mixed them up would fail.
    item.SetParentLink("B");
    item.SetPrecedingLink("If1");
    item.SetOutputFlags(kOutputResults | kOutputPush);
    item.SetFrameRect(CRect(1, 2, 3, 4));
    item.SetChanged(TRUE);
    item.SetExpandedState(1);
    item.SetMethodName("Run");
    item.SetName("Elseif2");
    item.SetInserted(TRUE);
    CUIntArray layout;
    layout.Add(40);
    item.SetColumnLayout(1, layout);
    // The handle is a made-up non-null value used only for comparison; it makes the clone's null
    // entry meaningful.
    item.SetTreeEntry(1, reinterpret_cast<HTREEITEM>(0x10));

    std::unique_ptr<CActionItem> clone(item.Clone());
    EXPECT_EQ(clone->GetType(), 19);
    EXPECT_EQ(clone->GetName(), "Elseif2");
    EXPECT_EQ(clone->GetNameBeforeRename(), "");
    EXPECT_EQ(clone->GetParentLink(), "B");
    EXPECT_EQ(clone->GetPreviousParentLink(), "A");
    EXPECT_EQ(clone->GetPrecedingLink(), "If1");
    EXPECT_EQ(clone->GetOutputFlags(), kOutputResults | kOutputPush);
    EXPECT_EQ(clone->GetFrameRect(), CRect(1, 2, 3, 4));
    EXPECT_TRUE(clone->IsChanged());
    EXPECT_EQ(clone->GetExpandedState(), 1);
    EXPECT_EQ(clone->GetMethodName(), "Run");
    EXPECT_FALSE(clone->IsInserted());
    EXPECT_TRUE(clone->IsColumnLayoutEmpty(1));
    EXPECT_EQ(clone->GetTreeEntry(1), nullptr);
    ASSERT_NE(clone->GetSpecification(), nullptr);
    // Separate pointers matter because each item deletes its own specification.
    EXPECT_NE(clone->GetSpecification(), item.GetSpecification());
    CString comments;
    clone->GetComments(comments);
    EXPECT_EQ(comments, "branch");
    ASSERT_EQ(clone->GetContainerCount(), 2);
    EXPECT_NE(clone->GetContainerAt(1), item.GetContainerAt(1));
    EXPECT_EQ(Str(clone->GetContainerAt(1)->GetName()), "ContainerSpecif__4");
}

TEST(ActionItem, ColumnLayoutsAreCopiesPerIndex) {
    CActionItem item(1, "Search");
    CUIntArray layout;
    layout.Add(10);
    layout.Add(20);
    item.SetColumnLayout(2, layout);
    // Index 3 is not accepted: the layout is dropped and the slot still reads as empty.
    item.SetColumnLayout(3, layout);
    layout.Add(30);
    EXPECT_TRUE(item.IsColumnLayoutEmpty(0));
    EXPECT_FALSE(item.IsColumnLayoutEmpty(2));
    EXPECT_TRUE(item.IsColumnLayoutEmpty(3));
    CUIntArray out;
    out.Add(1);
    // Stored columns are appended to what the array already holds: 1 is followed by 10 and 20,
    // giving size 3. The 30 added after storing is absent because the item kept a copy.
    item.GetColumnLayout(2, out);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[1], 10u);
    EXPECT_EQ(out[2], 20u);
}

TEST(ActionItemSet, HoldsClonesAndClearsTogether) {
    CActionItemSet set;
    CActionItem item(1, "Search");
    item.SetSpecification(new TSearchSpecification);
    set.Add(&item);
    // A null item adds nothing, so the count below is 1.
    set.Add(nullptr);
    set.m_dwOpenEditor = 1;
    set.m_dwDropPoint = 7;
    ASSERT_EQ(set.m_items.GetCount(), 1);
    auto* clone = static_cast<CActionItem*>(set.m_items.GetHead());
    EXPECT_NE(clone, &item);
    EXPECT_NE(clone->GetSpecification(), item.GetSpecification());
    // Clearing empties the list and also resets the open-editor and drop-point values, so a reused
    // set carries nothing over from an earlier drop.
    set.Clear();
    EXPECT_EQ(set.m_items.GetCount(), 0);
    EXPECT_EQ(set.m_dwOpenEditor, 0u);
    EXPECT_EQ(set.m_dwDropPoint, 0u);
}

}  // namespace
