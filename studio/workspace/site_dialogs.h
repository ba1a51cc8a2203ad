#pragma once
// The two dialogs the site FTP connection shows: the log-in (dialog 761 "Login") and the
// replace question of a download (dialog 764). The dialogs' library fills these at start-up;
// tests fill them with answers of their own. An empty entry behaves as a dialog the user
// cancelled: no log-in, and No without "Apply to all" for a replacement.
//
// The connection calls the entries on the GUI thread, also for a transfer running on a worker
// thread, and waits for the answer.

#include <functional>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

// Dialog template ids.
constexpr UINT IDD_SITE_LOGIN = 761;
constexpr UINT IDD_REPLACE_FILE = 764;

// "Login": the user name (and a caption) are set before the dialog runs; after OK the user name,
// password and remember flag are read. With a user name given the password has the focus.
struct SiteLoginFields {
    CString userName;       // "&Username:" (edit 1461)
    CString password;       // "&Password:" (edit 1462)
    BOOL remember = FALSE;  // "&Remember password" (check box 1463)
    CString caption;        // replaces "Login" when not empty
};

// The replace question: "&Yes" ends the dialog with 1 (IDOK), "&No" with 2.
struct ReplaceFileFields {
    // Replaces the default question of static 1776 when not empty.
    CString question;
    // The button that becomes the default and gets the focus when not 0 (2 for read-only files).
    UINT defaultButton = 0;
    BOOL applyToAll = FALSE;  // "&Apply to all" (check box 1774), read after the dialog
};

struct SiteDialogs {
    // IDOK or IDCANCEL.
    std::function<INT_PTR(SiteLoginFields& fields)> runLogin;
    // 1 for Yes, 2 for No.
    std::function<INT_PTR(ReplaceFileFields& fields)> runReplaceFile;
};

// The one set of the process.
SiteDialogs& SiteDialogServices();
