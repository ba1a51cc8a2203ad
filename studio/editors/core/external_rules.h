#pragma once
// What the External action editor moves between an External or Java action and its panes: the
// pane an action opens in, the kinds a choice of pane writes, the values that go with the call
// whichever pane shows it, and the write-back, which turns the action into a Java call or back
// while the action keeps its name, comments, outputs and flags.
//
// The parameters are the window's list of TExternalParam records (editor_records.h), which the
// panes' grids edit in place; the list owns them.
//
// GUI thread only (the records are the grids').

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

class TQuerySpecification;

namespace corvane::editors {

// The entries of the type box, in order.
enum ExternalPane : int {
    kExternalDllPane = 0,
    kExternalCommandPane = 1,
    kExternalJavaPane = 2,
};

// The pane an action opens in. For a non-Java action the external kind is settled too: one the
// editor does not know becomes a library call.
int ExternalPaneOnLoad(bool java, uint32_t& externalKind);

// The external kind after the user picks a pane: the library call for the DLL and Java panes,
// the command line for the command-line pane; no selection keeps the kind.
uint32_t ExternalKindForPane(int pane, uint32_t externalKind);

// The action kind written for a non-Java selection: 'adll' for the DLL pane, 'aevt' otherwise.
uint32_t ExternalActionKindWritten(int pane);

// A parameter name as written: an Apple event's keyword is its first 4 characters.
CString ExternalParamNameWritten(const CString& name, uint32_t externalKind);

// A four-character code shown in a pane: the bytes from the first zero byte on become blanks.
uint32_t PaddedEventWord(uint32_t word);

// The values of a call that the window keeps across the panes.
struct ExternalCall {
    CString server;
    CString port;
    BOOL bean = FALSE;
    CString target;
    uint32_t eventClass = 0x3F3F3F3F;  // "????"
    uint32_t eventCode = 0x3F3F3F3F;
    uint32_t externalKind = 0;
    bool java = false;
    bool operator==(const ExternalCall&) const = default;
};

// Reads the action into the values and the records (the records the list held are deleted);
// answers the pane the action opens in. An action of neither class leaves everything as it is
// and answers -1.
int LoadExternalCall(TQuerySpecification& action, ExternalCall& call, CPtrList& params);

// The texts of the records, in order (name, value).
std::vector<std::pair<CString, CString>> ExternalParamTexts(const CPtrList& params);

// Writes the values and records for the selected pane. A Java selection of a Java action writes
// in place; otherwise a fresh action of the class written replaces the old one, taking its common
// part; the old one is then the caller's to delete (returned in *replaced, else null there).
// Answers the action now holding the call.
TQuerySpecification* WriteExternalCall(TQuerySpecification& action, ExternalCall& call,
                                       const CPtrList& params, int pane,
                                       TQuerySpecification** replaced);

}  // namespace corvane::editors
