#pragma once
// The single-level Undo and Redo of an action tree and the rules of its edit commands: which
// step was last and what taking it back (or doing it again) does, where moved actions came from,
// the renamed action, the rules a new name must pass, the Branch actions that forbid a deletion
// and the point a paste goes to.
//
// GUI thread only (like the trees that use it); no window here.

#include <functional>
#include <utility>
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
    // A builder replaced the actions below its own: the old ones went, the built ones came.
    kUndoBuild = 10,
    // Replace All changed the names and texts of actions; what they were is kept.
    kUndoReplace = 11,
};

// What a step did, part by part in the order done.
enum class UndoPhase {
    // Items came into the tree; they are flagged inserted.
    kAdded,
    // Items left the tree; the tree keeps them, in tree order, with the links of their places.
    kRemoved,
    // Items moved; their old places are recorded.
    kMoved,
    // An item was renamed.
    kRenamed,
    // The names and texts of items changed; their other versions are kept.
    kTextsChanged,
};
// Empty for kUndoNothing and for unknown codes.
std::vector<UndoPhase> PhasesOf(int code);

// The parts that take a step back, run in the order given.
enum class UndoAction {
    // The kept items go back to their places, parents first, and are flagged inserted.
    kRestoreDeleted,
    // The items flagged inserted leave the tree and are kept, with their places.
    kRemoveInserted,
    // Moved items go back under their old parent after their old predecessor; their places
    // before are recorded in turn.
    kRestoreMoved,
    // The renamed item takes its previous name back.
    kRenameBack,
    // The changed items take their kept names and texts back; the ones they had are kept.
    kSwapTexts,
};
// The inverse of each phase, the last phase first.
std::vector<UndoAction> ReversalOf(const std::vector<UndoPhase>& phases);
// What the phases are once their reversal ran: the step that does them again.
std::vector<UndoPhase> ReversedPhases(const std::vector<UndoPhase>& phases);

// Where a moved action stood before the move: the names of its parent (empty: the file) and
// of its preceding sibling (empty: first).
struct MoveOrigin {
    CString name;
    CString parentLink;
    CString precedingLink;
};

// One tree's undo state: the last step, taken back by Undo and done again by Redo, as often as
// the user likes. A step that inserts clears the items' inserted flags first and flags what it
// inserts; a step that moves calls ClearMoves, then RecordMove for each action before moving it;
// every step ends with SetLast.
class UndoRecord {
public:
    int Last() const { return m_last; }
    bool CanUndo() const { return m_last != kUndoNothing && !m_undone; }
    bool CanRedo() const { return m_last != kUndoNothing && m_undone; }
    // The step that was taken back last, else the step done.
    bool IsUndone() const { return m_undone; }
    void SetLast(int code);
    // What to run for Undo (or, after it, for Redo).
    std::vector<UndoAction> Reversal() const { return ReversalOf(m_phases); }
    // The reversal ran: Undo and Redo trade places.
    void Reversed();

    // A move records where each action stood; the first record of a name wins (a Group moves
    // an action once, an Ungroup's moves come before its deletion).
    void ClearMoves() { m_moves.clear(); }
    void RecordMove(const CString& name, const CString& parentLink, const CString& precedingLink);
    const std::vector<MoveOrigin>& Moves() const { return m_moves; }
    // The places the moved actions stand in now, taken before they go back: in the order
    // moved, they are where doing the move again puts them.
    void SetMoves(std::vector<MoveOrigin> moves) { m_moves = std::move(moves); }
    // A moved action renamed afterwards keeps its record.
    void FollowRename(const CString& oldName, const CString& newName);

    void RecordRename(const CString& newName, const CString& previousName);
    const CString& RenamedName() const { return m_renamed; }
    const CString& PreviousName() const { return m_previousName; }
    void ForgetRename();
    // The rename taken back (or done again): the names trade places.
    void SwapRename() { std::swap(m_renamed, m_previousName); }

    // Nothing left to take back or do again.
    void Reset();

private:
    int m_last = kUndoNothing;
    bool m_undone = false;
    std::vector<UndoPhase> m_phases;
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
