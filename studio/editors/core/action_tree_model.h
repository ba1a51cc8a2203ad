#pragma once
// The window-free rules of the action trees: what an item's output flags become, how container
// markers are named and numbered, how new names are made unique, how a loaded action tree turns
// into a flat list of actions with their parent links and how a tree of actions turns back into
// the file's flat list of specifications, what the five columns show and how wide they are, and
// the reload question of an actions window.
//
// GUI thread only (like the windows that use it); no window here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/editors/core/action_kind_registry.h"

class TContainerSpecification;
class TQuerySpecification;
struct TActionNode;

namespace corvane::editors {

// Names never exceed this many characters.
constexpr int kMaxActionName = 31;

// The bits of the output flags that a specification's texts call for. Assign and Presentation
// keep their Results HTML elsewhere, so their Results text never sets bit 1.
WORD OutputFlagsFor(int actionType, bool hasResults, bool hasNoResults, bool hasError,
                    bool pushResults);
// The output flags of a specification's texts (see OutputFlagsFor); 0 for null.
WORD OutputFlagsOf(int actionType, TQuerySpecification* spec);

// The kinds whose actions reach a data source (their row's database page set).
bool IsDatabaseActionType(int actionType);
// Types whose entries take children (their row says so).
bool IsContainerActionType(int actionType);
// How many container markers a new action of the type gets (the file counts as one).
int ContainerMarkerCount(int actionType);
// The default name of a kind's type (the model's display name: "Search", "Begin_Transaction",
// ...); empty for other types.
CString ActionTypeName(int actionType);

// "ContainerSpecif__<n>".
CString ContainerMarkerName(int number);
// The number a marker's name carries: after the prefix and one more character, blanks and a
// sign are skipped and the leading digits read; 0 when there is nothing after them.
int ContainerMarkerNumber(LPCSTR lpszName);

// Blanks become underscores; a taken name loses its trailing digits (keeping one character)
// and gets the first free number, the stem cut so that the whole stays within 31 characters.
// Empty when every number up to 65535 is taken.
CString MakeUniqueName(LPCSTR lpszProposed, const std::function<bool(const CString&)>& isTaken);

// The names of a file while a batch of actions (a paste of thousands) is named: looked up, case
// ignored, in a hash index rather than against every item. Names only come in while it lives, so
// a stem's search for a free number goes on where the stem's last one stopped; the names made
// are MakeUniqueName's over the names added so far.
class UniqueNames {
public:
    // Room for that many names, so that a big file's names go in without rehashing.
    void Reserve(size_t count);
    void Add(const CString& name);
    bool IsTaken(const CString& name) const;
    // MakeUniqueName's name for the proposal, added; empty when no number is free.
    CString MakeUnique(LPCSTR lpszProposed);

private:
    // The slot of the name (folded on the fly), or the free slot where it would go.
    size_t SlotOf(const char* name, size_t length, size_t hash) const;
    void Grow(size_t slots);
    // Adds the name unless it is taken; false when it was.
    bool TryAdd(const char* name, size_t length);

    // The folded names one after another, each ended by a zero, and an open-addressed table of
    // where each starts (plus one; 0 is a free slot), at most half full: thousands of names
    // without an allocation each.
    std::string m_text;
    std::vector<uint32_t> m_slots;
    size_t m_count = 0;
    // By stem, the lowest number not yet known to be taken.
    std::unordered_map<std::string, unsigned> m_nextNumber;
    // MakeUnique's proposal (then its stem) and numbered candidates, built in place.
    std::string m_proposal;
    std::string m_candidate;
};

// The index first given with each name, names matched exactly, while names come in one by one:
// a paste of thousands of copies finds each one's parent copy without an allocation per name.
// The texts named stay the caller's and must outlive the index.
class FirstIndexByName {
public:
    // Room for that many names without growing.
    explicit FirstIndexByName(size_t count);
    // -1 when the name was never added.
    int Find(std::string_view name) const;
    // A name added before keeps its first index.
    void Add(std::string_view name, int index);

private:
    struct Slot {
        std::string_view name;
        int index = -1;  // -1: free
    };
    size_t SlotOf(std::string_view name) const;
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// The new value of a link pair: the current one moves to the previous one only when it changes.
void SetLink(CString& current, CString& previous, LPCSTR lpszNew);

// The part of a path after its last backslash or slash (the whole text without one).
CString LastPathPart(LPCSTR lpszPath);
// A Branch action's target file as a full path: its full name, else the file its document name
// (the server's reference) names after any meta tags, taken against the folder of the file that
// holds it unless already absolute ("..\\" steps resolved, the holder's separator used); empty
// for a target in the same file.
CString CompleteBranchTarget(LPCSTR lpszFullName, LPCSTR lpszDocumentName, LPCSTR lpszOwnPath);

// The summary on one line: every "\r\n" and every "\t" becomes a blank.
CString SummaryLine(const CString& summary);

// One action of a loaded tree, in file order: the copy of its specification, its markers (the
// copies of the containers whose parent name names it) and the name of the action its entry
// stands under (empty: under the file entry).
struct LoadedAction {
    int type = 0;
    CString name;
    CString parentLink;
    TQuerySpecification* spec = nullptr;
    std::vector<TContainerSpecification*> containers;
};
// Walks the model's tree in pre-order (the root included, its siblings never) and copies every
// specification. Containers go to the first action of exactly their parent name (dropped when
// none) and raise the counter to the number in their names. An ElseIf or Else stands beside
// the If it continues: its link is the If's own link. The caller owns the copies.
std::vector<LoadedAction> LoadActionTree(TActionNode* root, int& containerCounter);

// One entry of a tree on its way back into the file: the item's specification (may be null),
// its markers, its type and name and its children in order.
struct TreeEntry {
    int type = 0;
    CString name;
    TQuerySpecification* spec = nullptr;
    std::vector<TContainerSpecification*> containers;
    std::vector<const TreeEntry*> children;
};
// 1 for the root marker, plus every entry's specification and marker.
int CountSpecifications(const TreeEntry& root);
// The file's flat list: each action (named after its item, its markers re-parented to it),
// then its first marker, its children and its other markers; an ElseIf or Else after an If or
// ElseIf takes that sibling's second marker as parent. Copies; the caller owns them.
std::vector<TQuerySpecification*> CollectSpecifications(const TreeEntry& root);

// What a cell of the five columns shows.
struct CellSource {
    int type = 0;
    CString name;
    WORD outputFlags = 0;
    bool hasSpec = false;
    CString summary;
    CString objectName;
    CString dataSourceName;
    CString comments;
    bool isRoot = false;
    CString rootComments;
};
CString CellText(const CellSource& source, int column);
// The tip of a Branch entry: the target action, or "file:action" when the target lies in
// another file; at most 80 characters ("..." in 77 to 79), line ends turned into blanks.
CString BranchTipText(LPCSTR lpszTargetFile, LPCSTR lpszTargetAction, LPCSTR lpszOwnFile);
// A text cut from its end until it and "..." fit the width (one character at least stays);
// measure gives a text's width.
CString FitCellText(const CString& text, int limit,
                    const std::function<int(const CString&)>& measure);

// The five columns' widths for a client width, in per cent: 30, 8, 30, 17 and the rest.
struct ColumnWidths {
    int width[5] = {0, 0, 0, 0, 0};
};
// scrollBar: the width the vertical scroll bar takes, 0 when it is not shown.
ColumnWidths InitialColumnWidths(int clientWidth, int scrollBar);
// Columns 0 to 3 scaled by the new to the previous width (rounded), column 4 the rest (a column
// of 0 pixels counting as 1).
ColumnWidths ResizeColumnWidths(const ColumnWidths& previous, int previousClient, int newClient,
                                int scrollBar);

// The reload question of an actions window: on screen at most once; after No never again.
class ReloadQuestion {
public:
    // ask puts the question to the user (TRUE for Yes); onArm runs before asking.
    BOOL Ask(bool runOnly, const std::function<void()>& beforeAsking,
             const std::function<BOOL()>& ask);
    bool IsArmed() const { return m_armed; }
    bool IsRefused() const { return m_refused; }

private:
    bool m_armed = true;
    BOOL m_answer = FALSE;
    bool m_refused = false;
};

}  // namespace corvane::editors
