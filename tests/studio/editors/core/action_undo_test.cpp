// The single undo step of an action tree and the rules of its edit commands.

#include "studio/editors/core/action_undo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "studio/editors/core/action_tree_model.h"

namespace ed = corvane::editors;

namespace {

// Undo runs each part's inverse, last part first; Redo runs the inverse of what Undo did.
TEST(ActionUndo, EachStepIsTakenBackAndDoneAgainByItsParts) {
    using A = ed::UndoAction;
    const struct {
        int code;
        std::vector<A> undo;
        std::vector<A> redo;
    } cases[] = {
        {ed::kUndoNothing, {}, {}},
        {ed::kUndoDelete, {A::kRestoreDeleted}, {A::kRemoveInserted}},
        {ed::kUndoCut, {A::kRestoreDeleted}, {A::kRemoveInserted}},
        {3, {}, {}},
        {ed::kUndoPaste, {A::kRemoveInserted}, {A::kRestoreDeleted}},
        {ed::kUndoDrop, {A::kRemoveInserted}, {A::kRestoreDeleted}},
        {ed::kUndoMove, {A::kRestoreMoved}, {A::kRestoreMoved}},
        // The group's actions move out before it goes; it comes back before they move in.
        {ed::kUndoGroup,
         {A::kRestoreMoved, A::kRemoveInserted},
         {A::kRestoreDeleted, A::kRestoreMoved}},
        {ed::kUndoUngroup,
         {A::kRestoreDeleted, A::kRestoreMoved},
         {A::kRestoreMoved, A::kRemoveInserted}},
        {ed::kUndoRename, {A::kRenameBack}, {A::kRenameBack}},
        // The built actions go before the old ones come back.
        {ed::kUndoBuild,
         {A::kRemoveInserted, A::kRestoreDeleted},
         {A::kRemoveInserted, A::kRestoreDeleted}},
        {ed::kUndoReplace, {A::kSwapTexts}, {A::kSwapTexts}},
        {12, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ed::UndoRecord record;
        record.SetLast(c.code);
        EXPECT_EQ(record.CanUndo(), c.code == ed::kUndoNothing ? false : true);
        EXPECT_FALSE(record.CanRedo());
        EXPECT_EQ(record.Reversal(), c.undo);
        record.Reversed();
        EXPECT_FALSE(record.CanUndo());
        EXPECT_EQ(record.CanRedo(), c.code != ed::kUndoNothing);
        EXPECT_EQ(record.Reversal(), c.redo);
        // Undo again after Redo: the first reversal.
        record.Reversed();
        EXPECT_EQ(record.Reversal(), c.undo);
        EXPECT_EQ(record.CanUndo(), c.code != ed::kUndoNothing);
    }
}

TEST(ActionUndo, MovesKeepTheFirstOriginAndFollowRenames) {
    ed::UndoRecord record;
    record.RecordMove("A", "", "");
    record.RecordMove("B", "Group", "A");
    record.RecordMove("A", "Group", "B");  // moved again in the same step: the first stays
    record.FollowRename("A", "A1");
    ASSERT_EQ(record.Moves().size(), 2u);
    EXPECT_EQ(record.Moves()[0].name, "A1");
    EXPECT_EQ(record.Moves()[0].parentLink, "");
    EXPECT_EQ(record.Moves()[1].precedingLink, "A1");
    record.RecordRename("New", "Old");
    record.SetLast(ed::kUndoRename);
    EXPECT_TRUE(record.CanUndo());
    // Taken back, the rename is done again from the old name to the new.
    record.SwapRename();
    EXPECT_EQ(record.RenamedName(), "Old");
    EXPECT_EQ(record.PreviousName(), "New");
    record.Reset();
    EXPECT_FALSE(record.CanUndo());
    EXPECT_TRUE(record.Moves().empty());
    EXPECT_TRUE(record.RenamedName().IsEmpty());
}

TEST(ActionUndo, NamesFromOutsideAreChecked) {
    const struct {
        const char* name;
        ed::NameVerdict verdict;
    } cases[] = {
        {"", ed::NameVerdict::kEmpty},
        {"Search_2", ed::NameVerdict::kAccepted},
        {"_", ed::NameVerdict::kAccepted},
        {"1st", ed::NameVerdict::kAccepted},
        {"has blank", ed::NameVerdict::kBadCharacter},
        {"dash-ed", ed::NameVerdict::kBadCharacter},
        {"abcdefghijabcdefghijabcdefghij1", ed::NameVerdict::kAccepted},  // 31
        {"abcdefghijabcdefghijabcdefghij12", ed::NameVerdict::kTooLong},  // 32
        {"abcdefghijabcdefghijabcdefghij1 ", ed::NameVerdict::kTooLong},  // length first
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed::CheckActionName(c.name), c.verdict) << c.name;
}

TEST(ActionUndo, ABranchIntoTheSelectionForbidsTheDeletion) {
    // Actions Target and Inner are selected (Inner through its selected parent).
    const std::set<std::string> covered = {"Target", "Inner"};
    const auto isCovered = [&covered](const CString& name) {
        return covered.count(name.GetString()) != 0;
    };
    const struct {
        ed::BranchTarget branch;
        int expected;
    } cases[] = {
        {{"Jump", "Target", "", false}, 0},
        {{"Jump", "Inner", "/apps/own.zaf", false}, 0},
        {{"Jump", "Target", "/apps/other.zaf", false}, -1},
        {{"Jump", "Target", "", true}, -1},  // selected with its target
        {{"Jump", "Elsewhere", "", false}, -1},
        {{"Jump", "", "", false}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed::FindBlockingBranch({c.branch}, "/apps/own.zaf", isCovered), c.expected)
            << c.branch.targetAction.GetString() << " " << c.branch.targetFile.GetString();
    // The first blocking one is named.
    EXPECT_EQ(
        ed::FindBlockingBranch(
            {{"A", "Elsewhere", "", false}, {"B", "Target", "", false}, {"C", "Inner", "", false}},
            "/apps/own.zaf", isCovered),
        1);
}

TEST(ActionUndo, APasteLandsInsideTheAnchorsLabel) {
    EXPECT_EQ(ed::PastePoint(CRect(40, 18, 120, 36)), CPoint(44, 28));
    EXPECT_EQ(ed::PastePoint(CRect(40, 18, 44, 36)), CPoint(43, 28));
}

TEST(ActionUndo, NoFreeNameRefusesInsteadOfLooping) {
    // Every numbered name taken: the 16-bit counter runs out and the caller is told.
    int asked = 0;
    const CString name = ed::MakeUniqueName("Search", [&asked](const CString&) {
        ++asked;
        return true;
    });
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(asked, 65536);
    // The last number is still found.
    const CString last =
        ed::MakeUniqueName("Search", [](const CString& n) { return n != "Search65535"; });
    EXPECT_EQ(last, "Search65535");
}

}  // namespace
