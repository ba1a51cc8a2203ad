#pragma once
// The rules of the Insert Meta Tag dialog that need no window: the request parameters and the
// date and time patterns it offers, the sampled format entries, the assigned names of the name
// list, and the tag built from the dialog's choices.
//
// Texts are 8-bit. GUI thread only.

#include <ctime>
#include <functional>
#include <span>
#include <vector>

#include "platform/core/afx_string.h"

class TAssignSpecification;

namespace corvane::dialogs {

enum MetaTagCategory { kMetaArgument, kMetaVariable, kMetaDateTime, kMetaRequest, kMetaResult };
enum MetaTagTimeKind { kMetaDate, kMetaTime, kMetaTimestamp };

// At most this many assigned names fill the variable list.
constexpr int kMaxAssignedNames = 32;
constexpr char kResultSetName[] = "resultSet";
constexpr char kDefaultEntry[] = "Default";

// A request parameter: the text shown and the tag body inserted.
struct RequestParameter {
    const char* display;
    const char* body;
};
std::span<const RequestParameter> RequestParameters();

// The date, time or timestamp patterns, in the order the format box shows them.
std::span<const char* const> MetaTagPatterns(MetaTagTimeKind kind);

// The format box entries at a moment: "Default", then each pattern followed by " (" + the
// moment in that pattern + ")". A pattern the value formatter cannot show is reported with its
// message(s) ("GetType Failed.", "strftime Failed.", "FormatString failed") and left out.
std::vector<CString> MetaTagFormatEntries(std::span<const char* const> patterns, std::time_t now,
                                          const std::function<void(LPCSTR)>& report = {});

// The item names the Assign specifications set: each non-empty name once (exact comparison).
std::vector<CString> CollectAssignedNames(const std::vector<TAssignSpecification*>& assigns);
// The variable list's entries: at most kMaxAssignedNames of the names, then "resultSet" unless
// one of them equals it ignoring case.
std::vector<CString> VariableNameEntries(const std::vector<CString>& names);

// The dialog's choices as the controls stand.
struct MetaTagChoice {
    int category = kMetaArgument;
    // Form field or URL argument.
    BOOL either = TRUE;
    BOOL formField = FALSE;
    BOOL arrayOfValues = FALSE;
    CString argumentName;
    // Variable.
    CString variable;
    BOOL arrayElement = FALSE;
    CString row;
    CString column;
    CString scope = kDefaultEntry;
    // Current date or time: the selected format entry (0 "Default", -1 none: the typed format).
    MetaTagTimeKind timeKind = kMetaDate;
    int formatEntry = 0;
    CString typedFormat;
    // Request parameter: the body of the selected entry.
    CString parameterBody;
    // Action result item.
    CString action;
    CString itemNumber;
};

// The complete tag, "<@" + body + ">"; names and formats go in as typed.
CString BuildMetaTag(const MetaTagChoice& choice);

}  // namespace corvane::dialogs
