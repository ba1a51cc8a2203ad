#pragma once
// The window-free rules of the data-source selection dialog: the picture of each data-source
// kind and back, which controls are enabled for the checks the user made, what OK keeps of the
// definition the dialog started from, how the dialog is cut to its development column, and how a
// stored deployment type finds its entry in the type list.
//
// Thread-safe (no state).

#include <span>

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"

class CDSPref;

namespace corvane::dialogs {

// The picture of a kind in the selection list, and the kind of a picture (kSourceDefault for a
// picture no kind has).
int DataSourceKindImage(DWORD kind);
DWORD DataSourceKindOfImage(int image);

// The checks of the selection dialog and the type it shows.
struct SelectionChecks {
    bool development = true;  // "Set development data source"
    bool deployment = true;   // "Set deployment data source"
    bool specify = false;     // "Specify" rather than "Use data source default"
    bool same = false;        // "Same as development"
    bool full = true;         // the dialog has its deployment column
    CString type;             // the deployment type shown
};
// What is enabled for them.
struct SelectionStates {
    bool list = false;
    bool deployment = false;
    bool useDefault = false;
    bool specify = false;
    bool same = false;
    bool fields = false;    // type, name, user name, password
    bool database = false;  // only a type that names a database of its own
    bool operator==(const SelectionStates&) const = default;
};
SelectionStates SelectionControlStates(const SelectionChecks& checks);

// The deployment settings typed into the dialog.
struct DeploymentEntry {
    CString type;
    CString name;
    CString database;
    CString user;
    CString password;
    BOOL same = FALSE;
};
// OK of the selection dialog once the list's choice is in the working definition: without the
// development check the starting definition comes back; typed settings replace the deployment
// part, and without the deployment check it is the starting one's.
void ApplySelectionChoice(CDSPref* working, const CDSPref& starting, const SelectionChecks& checks,
                          const DeploymentEntry& typed);

// The window rectangles of the selection dialog's parts that move when it is cut down to its
// development column (one coordinate space, the dialog's own included).
struct SelectionLayout {
    CRect dialog;
    CRect developmentCheck;
    CRect group;
    CRect label;
    CRect list;
    CRect ok;
    CRect cancel;
};
SelectionLayout DevelopmentColumnLayout(const SelectionLayout& full);

// The entry of the list that is the stored type, the whole text compared without regard to case;
// -1 when none is.
int FindDeploymentType(std::span<const CString> entries, const CString& stored);

}  // namespace corvane::dialogs
