#include "studio/editors/core/action_undo.h"

#include <algorithm>
#include <cctype>

namespace corvane::editors {

std::vector<UndoAction> UndoActionsFor(int code) {
    switch (code) {
        case kUndoDelete:
        case kUndoCut:
            return {UndoAction::kRestoreDeleted};
        case kUndoPaste:
        case kUndoDrop:
            return {UndoAction::kRemoveInserted};
        case kUndoMove:
            return {UndoAction::kRestoreMoved};
        case kUndoGroup:
            return {UndoAction::kUngroupInserted};
        case kUndoUngroup:
            return {UndoAction::kClearSelection, UndoAction::kRestoreDeleted,
                    UndoAction::kRestoreMoved};
        case kUndoRename:
            return {UndoAction::kRenameBack};
        default:
            return {};
    }
}

void UndoRecord::RecordMove(const CString& name, const CString& parentLink,
                            const CString& precedingLink) {
    const bool known = std::any_of(m_moves.begin(), m_moves.end(),
                                   [&](const MoveOrigin& origin) { return origin.name == name; });
    if (!known)
        m_moves.push_back({name, parentLink, precedingLink});
}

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
    m_moves.clear();
    ForgetRename();
}

const char kNameTooLongMessage[] =
    "The text could not be replaced because the maximum length would be exceeded.";
const char kNameCharactersMessage[] =
    "The action name can only include alphabetic charactesr, digits or underscores.";
const char kBranchTargetDeleteMessage[] =
    "Couldn't delete the selected action \"%s\" because this action is the destination of a "
    "branch action \"%s\".";

NameVerdict CheckActionName(const CString& name) {
    if (name.IsEmpty())
        return NameVerdict::kEmpty;
    if (name.GetLength() > 31)
        return NameVerdict::kTooLong;
    for (int i = 0; i < name.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isalpha(c) == 0 && c != '_' && (c < '0' || c > '9'))
            return NameVerdict::kBadCharacter;
    }
    return NameVerdict::kAccepted;
}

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

CPoint PastePoint(const CRect& label) {
    return CPoint(label.left + (label.Width() == 4 ? 3 : 4), label.top + 10);
}

}  // namespace corvane::editors
