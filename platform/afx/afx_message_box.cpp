#include "platform/afx/afx_message_box.h"

#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_string.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
    HWND owner = nullptr;
    if (CWnd* main = AfxGetMainWnd()) {
        owner = main->m_hWnd;
    }
    return ::MessageBox(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text.GetString(), nType,
                         nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int CException::ReportError(UINT type, UINT messageId) const {
    char message[512];
    if (GetErrorMessage(message, sizeof message)) {
        return AfxMessageBox(message, type);
    }
    return AfxMessageBox(messageId, type);
}
