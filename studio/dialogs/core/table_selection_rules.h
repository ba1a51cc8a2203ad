#pragma once
// The window-free rules of "Select Tables": the filter lists and what passes them, the available
// list, restoring and saving the remembered choice (the preferences file's 'mTbl' records under
// TableChoiceKey), the preselection of a small catalogue and moving the chosen records out of
// the caller's catalogue. The dialog keeps its entries in two list boxes and hands their texts
// to these functions. GUI thread only (the preferences file is not locked).

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// A catalogue of this many tables or fewer is chosen whole when nothing is remembered.
constexpr int kPreselectAllTables = 25;

// The owners and the types of the catalogue's CTableInfo records: each non-empty text once (a
// text differing only in letter case from one already taken is left out), in catalogue order.
void CollectTableFilters(const CObList* catalogue, std::vector<CString>& owners,
                         std::vector<CString>& types);

// Whether a record's field passes a filter: the filter is the "All" entry, or equals the field
// exactly (an empty filter passes only an empty field).
bool PassesTableFilter(const CString& filter, const CString& all, const CString& field);

// The available list: the qualified names of the records, in catalogue order, that pass both
// filters, are not empty and are not in the use list (compared ignoring case).
std::vector<CString> AvailableTableNames(const CObList* catalogue, const CString& owner,
                                         const CString& type, const CString& all,
                                         const std::vector<CString>& use);

// Restores a remembered choice: for each remembered name, the available entry equal to it
// ignoring case leaves `available` and the name, as stored, joins `use`. Names not available
// are dropped. Nothing changes when nothing is remembered; otherwise `use` starts empty.
void RestoreTableChoice(const CStringList& remembered, std::vector<CString>& available,
                        std::vector<CString>& use);

// With an empty use list and 1 to 25 available entries, every entry moves to the use list.
void PreselectSmallCatalogue(std::vector<CString>& available, std::vector<CString>& use);

// The remembered names of the key; false when the preferences file cannot be opened or no
// record is kept under the key.
bool LoadTableChoice(const CString& key, CStringList& names);
// Replaces the key's record by one naming the non-empty entries of the use list, each followed
// by a TAB. A key over 128 characters does not fit the record's key area: nothing is written,
// and neither is anything when the file cannot be opened; false then.
bool SaveTableChoice(const CString& key, const std::vector<CString>& use);

// A new list (the caller's) of the records whose qualified names the use list holds, in its
// order: each the first catalogue record equal to an entry ignoring case, taken out of the
// catalogue. Entries without a record are skipped; a null catalogue gives an empty list.
CObList* CollectChosenTables(CObList* catalogue, const std::vector<CString>& use);

}  // namespace corvane::dialogs
