#pragma once
// The decisions of the snippet tree, kept apart from its window: what each library kind lets
// the user do, names and their places among siblings, the texts a snippet gives (insertion,
// selection, tool tip, column snippets), the find bar's walk and history, the effects of a drop
// and the lookup of an item by its path of labels.
//
// Tree walks take a SnippetTreeNav: the tree's own links, so that the window's tree control and
// the tests' small trees are walked by the same code. A null node is "none"; the children of
// the null node are the top-level items.
//
// Labels compare without regard to case by the studio's code page (CString::CompareNoCase).
//
// Thread-safety: none needed; pure functions.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/afx_string.h"

class SnippetTag;

// What an item's library kind allows.
enum class SnippetAction {
    kNewSnippet,
    kNewFolder,
    kRename,
    kDelete,
    kEditText,
    kDropInto,
    kInsert,
    kCopy,
    kDragOut,
};
bool SnippetKindAllows(int32_t kind, SnippetAction action);

// TRUE when the name is not empty and no sibling label but the one at exceptIndex (-1: none)
// equals it, case ignored.
bool IsSnippetNameUnique(const std::vector<CString>& siblings, const CString& name,
                         int exceptIndex = -1);
// An empty name becomes "Untitled"; then the name, or the name followed by 1, 2, 3, ... until
// the predicate accepts it.
CString MakeUniqueSnippetName(CString name, const std::function<bool(const CString&)>& isUnique);

// One child of a folder as the insertion rules see it.
struct SnippetChildEntry {
    CString label;
    bool isSnippet = false;
};
// Where a new folder goes among the children: before the first snippet or the first label that
// does not sort before the name (case ignored); the count when none.
size_t FolderInsertIndex(const std::vector<SnippetChildEntry>& children, const CString& name);
// Where a new snippet goes: after the leading folders; sorted, before the first item that is
// not a snippet or whose label does not sort before the name; unsorted, after the last snippet
// of that run.
size_t SnippetInsertIndex(const std::vector<SnippetChildEntry>& children, const CString& name,
                          bool sorted);

// The re-sort after a rename: user folders (not snippets, library kind 0) first, then labels in
// case-sensitive byte order. Negative when a goes first.
struct SnippetSortKey {
    CString label;
    bool userFolder = false;
};
int CompareForResort(const SnippetSortKey& a, const SnippetSortKey& b);

// The names from the top down joined by " : ".
CString SnippetDisplayPath(const std::vector<CString>& namesTopDown);
// Each of : / \ ~ * < > becomes '_'; *replaced counts them (one beep each).
CString SanitizeSnippetName(const CString& text, int* replaced);

// The text a snippet inserts: its text, or, for a tag snippet, the tag built from the rows of
// the attribute view (name and value of row i for the tag's attribute i).
CString BuildSnippetInsertText(const CString& snippetText, const SnippetTag& tag,
                               const std::vector<std::pair<CString, CString>>& rows);
// A CR before every LF that lacks one, an LF after every CR that lacks one.
CString SnippetTextWithCrLf(const CString& text);
// The tool tip of a snippet: its first 76 characters and "..." when longer; CR and LF as spaces.
CString SnippetToolTip(const CString& text);

// The text of a column snippet: the column unquoted, quotes written as <@DQ> and <@SQ>, in
// <@COLUMN '...'>.
CString ColumnSnippetText(const CString& column);

// The find bar's history, most recent first, at most 10 entries.
constexpr size_t kFindHistoryLimit = 10;
// Puts a searched text at the top: an entry found by the combo box's prefix search (case
// ignored, from position 1 on, then 0) that equals the text moves there; otherwise the text is
// inserted, the last entry leaving when the list is full.
void UpdateFindHistory(std::vector<CString>& history, const CString& text);
// The stored values "String1" to "String10" as the list: trailing white space removed, empty
// values and values that an earlier entry begins with (case ignored) skipped.
std::vector<CString> FindHistoryFromStored(const std::vector<CString>& stored);
// Whether an upper-cased search text is in the label, or in the text or tag description of an
// item with a record.
bool SnippetItemMatches(const CString& upperFind, const CString& label, bool hasRecord,
                        const CString& text, const CString& tagDescription);

using SnippetNode = const void*;
struct SnippetTreeNav {
    // First child; of null: the first top-level item.
    std::function<SnippetNode(SnippetNode)> firstChild;
    std::function<SnippetNode(SnippetNode)> nextSibling;
    std::function<SnippetNode(SnippetNode)> parent;
    std::function<CString(SnippetNode)> label;
};
// The top-level item that holds the node (the node itself at the top); null for null.
SnippetNode SnippetTopLevelOf(const SnippetTreeNav& nav, SnippetNode node);
// Whether the node is the ancestor itself or lies below it.
bool IsSnippetNodeInBranch(const SnippetTreeNav& nav, SnippetNode node, SnippetNode ancestor);
// The find bar's walk: pre-order from start (an item, its descendants, then the next sibling of
// it or of its nearest ancestor that has one), ending after the boundary's branch when there is
// a boundary, at the end of the tree otherwise; no wrap. The start is tested only when
// includeStart is set. The first node the test accepts, or null.
SnippetNode FindSnippetNode(const SnippetTreeNav& nav, SnippetNode start, SnippetNode boundary,
                            bool includeStart, const std::function<bool(SnippetNode)>& matches);
// The item named by a path of labels separated by '\' (the first naming a top-level folder),
// each compared without regard to case; null when a label is not found.
SnippetNode FindSnippetNodeByPath(const SnippetTreeNav& nav, const CString& path);

// The effect of a drag over an item of the tree.
enum class SnippetDropEffect { kNone, kCopy, kMove };
struct SnippetDropQuery {
    // The item under the point is a folder of library kind 0.
    bool targetIsUserFolder = false;
    // The drag started in this tree.
    bool fromTree = false;
    // For a drag from the tree: its first selected item is the target, or the target is that
    // item's parent; that item is of the user's library; Ctrl is held.
    bool firstIsTarget = false;
    bool targetIsFirstsParent = false;
    bool firstIsUserItem = false;
    bool control = false;
    // For a drag from elsewhere: the data offers text.
    bool offersText = false;
    // A dragged folder would land in its own branch (the target is the folder or lies below it).
    bool targetInDraggedFolder = false;
};
SnippetDropEffect DropEffectFor(const SnippetDropQuery& query);
