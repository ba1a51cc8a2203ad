/*
 * Describes an editor operation as an ordered list of phases and works out from that list how to
 * take the operation back. SetLast stores the phases PhasesOf gives for a code, ReversalOf turns
 * phases into the steps that undo them, and Reversed flips the stored phases so that the same path
 * leads forward again. Where moved actions came from and the last rename are kept beside the
 * phases. The free functions at the end check names, find branches that block a deletion and place
 * the paste point.
 */
#include "studio/editors/core/action_undo.h"

#include <algorithm>
#include <cctype>

namespace corvane::editors {

// The phases stand in the order they happen, which ReversalOf relies on when it walks them
// backwards. An unlisted code gives an empty list, so there is nothing to reverse.
std::vector<UndoPhase> PhasesOf(int code) {
    switch (code) {
        case kUndoDelete:
        case kUndoCut:
            return {UndoPhase::kRemoved};
        case kUndoPaste:
        case kUndoDrop:
            return {UndoPhase::kAdded};
        case kUndoMove:
            return {UndoPhase::kMoved};
        case kUndoGroup:
            // The group first, then its actions move in.
            return {UndoPhase::kAdded, UndoPhase::kMoved};
        // The group goes last, so undoing brings it back before the actions return to it.
        case kUndoUngroup:
            return {UndoPhase::kMoved, UndoPhase::kRemoved};
        case kUndoRename:
            return {UndoPhase::kRenamed};
        case kUndoBuild:
            return {UndoPhase::kRemoved, UndoPhase::kAdded};
        case kUndoReplace:
            return {UndoPhase::kTextsChanged};
        default:
            return {};
    }
}

// The last phase is taken back first: a group's {kAdded, kMoved} gives {kRestoreMoved,
// kRemoveInserted}, so its actions are out before the group is removed.
std::vector<UndoAction> ReversalOf(const std::vector<UndoPhase>& phases) {
    std::vector<UndoAction> actions;
    for (auto it = phases.rbegin(); it != phases.rend(); ++it) {
        switch (*it) {
            case UndoPhase::kAdded:
                actions.push_back(UndoAction::kRemoveInserted);
                break;
            case UndoPhase::kRemoved:
                actions.push_back(UndoAction::kRestoreDeleted);
                break;
            case UndoPhase::kMoved:
                actions.push_back(UndoAction::kRestoreMoved);
                break;
            case UndoPhase::kRenamed:
                actions.push_back(UndoAction::kRenameBack);
                break;
            case UndoPhase::kTextsChanged:
                actions.push_back(UndoAction::kSwapTexts);
                break;
        }
    }
    return actions;
}

// Order and direction both flip: {kAdded, kMoved} becomes {kMoved, kRemoved}. The other phases are
// their own opposites, so reversing twice restores the list.
std::vector<UndoPhase> ReversedPhases(const std::vector<UndoPhase>& phases) {
    std::vector<UndoPhase> reversed;
    for (auto it = phases.rbegin(); it != phases.rend(); ++it) {
        reversed.push_back(*it == UndoPhase::kAdded     ? UndoPhase::kRemoved
                           : *it == UndoPhase::kRemoved ? UndoPhase::kAdded
                                                        : *it);
    }
    return reversed;
}

// Leaves the recorded moves and the rename alone; only Reset clears everything.
void UndoRecord::SetLast(int code) {
    m_last = code;
    m_undone = false;
    m_phases = PhasesOf(code);
}

void UndoRecord::Reversed() {
    m_phases = ReversedPhases(m_phases);
    m_undone = !m_undone;
}

void UndoRecord::RecordMove(const CString& name, const CString& parentLink,
                            const CString& precedingLink) {
    // The first origin wins: an action moved from A to B and then to C still goes back to A.
    const bool known = std::any_of(m_moves.begin(), m_moves.end(),
                                   [&](const MoveOrigin& origin) { return origin.name == name; });
    if (!known)
        m_moves.push_back({name, parentLink, precedingLink});
}

// One name can be a moved action in one origin and a parent or predecessor in others, so all three
// fields are tested independently.
void UndoRecord::FollowRename(const CString& oldName, const CString& newName) {
    for (MoveOrigin& origin : m_moves) {
        if (origin.name == oldName)
            origin.name = newName;
        if (origin.parentLink == oldName)
            origin.parentLink = newName;
        if (origin.precedingLink == oldName)
            origin.precedingLink = newName;
    }
}

void UndoRecord::RecordRename(const CString& newName, const CString& previousName) {
    m_renamed = newName;
    m_previousName = previousName;
}

void UndoRecord::ForgetRename() {
    m_renamed.Empty();
    m_previousName.Empty();
}

void UndoRecord::Reset() {
    m_last = kUndoNothing;
    m_undone = false;
    m_phases.clear();
    m_moves.clear();
    ForgetRename();
}

const char kNameTooLongMessage[] =
    "The text could not be replaced because the maximum length would be exceeded.";
const char kNameCharactersMessage[] =
    "The action name can only include alphabetic charactesr, digits or underscores.";
// The first %s takes the action to delete, the second the branch pointing at it.
const char kBranchTargetDeleteMessage[] =
    "Couldn't delete the selected action \"%s\" because this action is the destination of a "
    "branch action \"%s\".";

NameVerdict CheckActionName(const CString& name) {
    if (name.IsEmpty())
        return NameVerdict::kEmpty;
    if (name.GetLength() > 31)
        return NameVerdict::kTooLong;
    for (int i = 0; i < name.GetLength(); ++i) {
        // A negative char would be undefined behaviour in isalpha, hence the cast.
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isalpha(c) == 0 && c != '_' && (c < '0' || c > '9'))
            return NameVerdict::kBadCharacter;
    }
    return NameVerdict::kAccepted;
}

// Gives the index of the first unselected branch whose target is covered and lies in this file (an
// empty target file counts as this one), or -1.
int FindBlockingBranch(const std::vector<BranchTarget>& branches, const CString& ownPath,
                       const std::function<bool(const CString&)>& covered) {
    for (size_t i = 0; i < branches.size(); ++i) {
        const BranchTarget& branch = branches[i];
        if (branch.selected || branch.targetAction.IsEmpty())
            continue;
        if (!branch.targetFile.IsEmpty() && branch.targetFile != ownPath)
            continue;
        if (covered(branch.targetAction))
            return static_cast<int>(i);
    }
    return -1;
}

// A rectangle's right edge is exclusive: with left 10 and width 4, x = 14 would fall outside the
// label, so 13 is used.
CPoint PastePoint(const CRect& label) {
    return CPoint(label.left + (label.Width() == 4 ? 3 : 4), label.top + 10);
}

}  // namespace corvane::editors
