#pragma once
// The single-level Undo of an action tree and the rules of its edit commands: which step was
// last and what taking it back does, where moved actions came from, the renamed action, the
// rules a new name must pass, the Branch actions that forbid a deletion and the point a paste
// goes to.
//
// GUI thread only (like the trees that use it); no window here.

#include <functional>
#include <vector>

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"

namespace corvane::editors {

// The last step of a tree: what Undo takes back.
enum UndoCode : int {
    kUndoNothing = 0,
    kUndoDelete = 1,
    kUndoCut = 2,
    kUndoPaste = 4,
    kUndoDrop = 5,
    kUndoMove = 6,
    kUndoGroup = 7,
    kUndoUngroup = 8,
    kUndoRename = 9,
};

// The parts Undo is made of, run in the order given.
enum class UndoAction {
    kClearSelection,
    // The deleted items go back to their places, parents first.
    kRestoreDeleted,
    // The items flagged as inserted by the step are destroyed.
    kRemoveInserted,
    // Moved items go back under their old parent after their old predecessor.
    kRestoreMoved,
    // The group the step made gives its children back to its parent and goes.
    kUngroupInserted,
    // The renamed item takes its previous name back.
    kRenameBack,
};
// Empty for kUndoNothing and for unknown codes.
std::vector<UndoAction> UndoActionsFor(int code);

// Where a moved action stood before the move: the names of its parent (empty: the file) and
// of its preceding sibling (empty: first).
struct MoveOrigin {
    CString name;
    CString parentLink;
    CString precedingLink;
};

// One tree's undo state. A step that inserts clears the items' inserted flags first and flags
// what it inserts; a step that moves calls ClearMoves, then RecordMove for each action before
// moving it; every step ends with SetLast.
class UndoRecord {
public:
    int Last() const { return m_last; }
    bool CanUndo() const { return m_last != kUndoNothing; }
    void SetLast(int code) { m_last = code; }

    // A move records where each action stood; the first record of a name wins (a Group moves
    // an action once, an Ungroup's moves come before its deletion).
    void ClearMoves() { m_moves.clear(); }
    void RecordMove(const CString& name, const CString& parentLink, const CString& precedingLink);
    const std::vector<MoveOrigin>& Moves() const { return m_moves; }
    // A moved action renamed afterwards keeps its record.
    void FollowRename(const CString& oldName, const CString& newName);

    void RecordRename(const CString& newName, const CString& previousName);
    const CString& RenamedName() const { return m_renamed; }
    const CString& PreviousName() const { return m_previousName; }
    void ForgetRename();

    // After an Undo: nothing left to take back.
    void Reset();

private:
    int m_last = kUndoNothing;
    std::vector<MoveOrigin> m_moves;
    CString m_renamed;
    CString m_previousName;
};

// A name asked for from outside the tree (find and replace): the in-place editor lets through
// only what passes, so only this path checks.
enum class NameVerdict { kAccepted, kEmpty, kTooLong, kBadCharacter };
NameVerdict CheckActionName(const CString& name);
extern const char kNameTooLongMessage[];
extern const char kNameCharactersMessage[];

// A Branch action of the file as the delete rule sees it.
struct BranchTarget {
    CString branchName;
    CString targetAction;
    // The target file completed against the file's path; empty for this file.
    CString targetFile;
    bool selected = false;
};
// The first Branch action outside the selection whose target lies in this file (its file empty
// or the file's own path) and is deleted with the selection (covered: the named action exists
// and it or an ancestor is selected); -1 when the deletion may go ahead.
int FindBlockingBranch(const std::vector<BranchTarget>& branches, const CString& ownPath,
                       const std::function<bool(const CString&)>& covered);
extern const char kBranchTargetDeleteMessage[];

// Where a paste lands in the anchor's label: 4 pixels in (3 in a label 4 pixels wide), 10 down.
CPoint PastePoint(const CRect& label);

}  // namespace corvane::editors
