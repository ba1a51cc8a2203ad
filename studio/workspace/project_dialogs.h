#pragma once
// The dialogs that the project file and the project document show: the questions before an
// older project or application file is converted, the list of files that failed to convert, the
// progress dialog of a conversion and the list of unresolved dependencies. The dialog library
// fills these at start-up; tests fill them with answers of their own. An empty entry behaves as
// the user's Cancel, or as no dialog at all where there is nothing to answer.
//
// GUI thread only.

#include <functional>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CProjectItemList;

// "Convert Application File?": what the dialog is given and what it answers.
struct ConvertForProjectFields {
    DWORD fileVersion = 0;
    CString path;
    int fileCount = 1;        // with 1 file "Apply to all" is disabled
    BOOL applyToAll = FALSE;  // out
    BOOL convert = FALSE;     // out: "Convert" was chosen
};

struct ProjectDialogs {
    // The convert-project question (template 734) with its two texts; IDOK for "Convert".
    std::function<INT_PTR(const CString& question, const CString& warning)> runConvertProject;
    // The conversion-failed dialog (template 735) listing the paths under the message, with the
    // caption (empty: the template's "File Open Failed").
    std::function<void(const CStringList& paths, const CString& message, const CString& caption)>
        showConversionFailed;
    // The per-file conversion question; IDOK or IDCANCEL.
    std::function<INT_PTR(ConvertForProjectFields& fields)> runConvertForProject;
    // The modeless progress dialog (template 770) under the title, and its end. It follows the
    // progress broadcasts while it is open.
    std::function<void(const CString& title)> openProgress;
    std::function<void()> closeProgress;
    // The modal unresolved-dependencies dialog listing the unresolved items.
    std::function<void(const CProjectItemList& items)> showUnresolvedDependencies;
};

// The one set of the process.
ProjectDialogs& ProjectDialogServices();
