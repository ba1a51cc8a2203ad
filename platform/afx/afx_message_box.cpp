/*
 * Shows message boxes owned by the main window; the overload taking a string id loads its text and
 * calls the other.
 */
#include "platform/afx/afx_message_box.h"

#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_string.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
    HWND owner = nullptr;
    // Without a main window the box is shown with no owner.
    if (CWnd* main = AfxGetMainWnd()) {
        owner = main->m_hWnd;
    }
    return ::MessageBox(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    // A help id of -1 is replaced by the prompt's own id.
    return AfxMessageBox(text.GetString(), nType,
                         nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

namespace {

// The value classes ask the user through this.
const UserPrompt kPreviousPrompt = SetUserPrompt(
    [](const char* text, UINT type, UINT helpId) { return AfxMessageBox(text, type, helpId); });

}  // namespace
