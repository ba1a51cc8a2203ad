#pragma once
// What the Assign editor does between its grid rows and the action's assignments: a loaded
// assignment shows its value's line breaks as single CRs; a written one has its name trimmed of
// blanks and is left out when nothing remains. The model keeps names, scopes and the cookie
// settings in fixed fields; a row whose text does not fit is refused as a whole rather than cut.
// Also the names the file's Assign actions set, offered as document variables.
//
// Thread-safe (no state).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/afx_string.h"
#include "studio/editors/core/object_variables.h"
#include "studio/shell/core/command_ids.h"

struct TAssignItem;

namespace corvane::editors {

// The most characters each fixed field of an assignment holds.
constexpr int kAssignNameWidth = 255;
constexpr int kAssignScopeWidth = 127;
constexpr int kAssignExpiryWidth = 127;
constexpr int kAssignPathWidth = 255;
constexpr int kAssignDomainWidth = 255;

// The document-variable menu lists at most this many names, one command each from
// ID_DOCUMENT_VARIABLE_FIRST.
constexpr int kMaxDocumentVariables = 32;
static_assert(ID_DOCUMENT_VARIABLE_FIRST + kMaxDocumentVariables == ID_DOCUMENT_VARIABLE_LAST,
              "the variables' commands fill the ids kept for them");

// One assignment as a grid row holds it.
struct AssignRowTexts {
    CString name;
    CString value;
    CString scope;
    CString expiry;
    CString path;
    CString domain;
    bool secure = false;
};

// The row an assignment shows: every CR LF pair of the value a single CR; secure exactly when
// the stored flag is 1.
AssignRowTexts AssignRowOf(const TAssignItem& item);

// The name a row is written with: the blanks (spaces only) at both ends removed. Empty: the row
// is not written.
CString AssignNameToWrite(const CString& name);

// A field of an assignment and the most characters the model holds of it.
struct AssignField {
    const char* name = nullptr;  // "name", "scope", "expiry", "path" or "domain"
    int width = 0;
};

// The first field of the row (the name as written) longer than the model holds; a field without
// a name when every field fits.
AssignField OverlongAssignField(const AssignRowTexts& row);

// The assignment a row is written as; null when its name is empty once trimmed. Every field
// must fit (OverlongAssignField).
std::unique_ptr<TAssignItem> AssignItemOf(const AssignRowTexts& row);

// The names the file's Assign actions set, each once (letter case counts), at most
// kMaxDocumentVariables of them, in no particular order.
std::vector<std::string> CollectDocumentVariables(const std::vector<FileAction>& actions);

}  // namespace corvane::editors
