#include "studio/editors/core/action_undo.h"

#include <algorithm>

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

}  // namespace corvane::editors
