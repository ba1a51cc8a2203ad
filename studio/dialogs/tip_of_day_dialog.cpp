/*
 * Runs the toolkit's tip dialog modally for a request: the stored path is made native, the dialog
 * shown, and its final state copied to the caller. Help goes through a shell callback that may be
 * unset, and then does nothing.
 */
#include "studio/dialogs/tip_of_day_dialog.h"

#include <string>

#include "base/paths.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/startup_dialogs.h"

IMPLEMENT_DYNAMIC(CTipOfDayDlg, SECTipOfDay)

CTipOfDayDlg::CTipOfDayDlg(LPCSTR lpszTipsFile, int nTip, BOOL bShowAtStartup, CWnd* pParentWnd)
    : SECTipOfDay(lpszTipsFile, nTip, bShowAtStartup, pParentWnd) {}

CTipOfDayDlg::~CTipOfDayDlg() = default;

void CTipOfDayDlg::OnHelpTip() {
    if (corvane::shell::Dialogs().showHelpTopic)
        corvane::shell::Dialogs().showHelpTopic(IDS_HELP_INDEX_TOPIC);
}

BOOL RunTipOfDay(const corvane::shell::TipOfDayRequest& request,
                 corvane::shell::TipOfDayResult* result) {
    // The shell names the file as a stored path (backslashes); the kit opens it as given.
    const std::string path = ToNativePath(request.strTipFile.GetString());
    CTipOfDayDlg dialog(path.c_str(), request.nNextTip, request.bShowAtStartup, request.pParent);
    if (dialog.DoModal() == -1)
        return FALSE;
    // A caller that needs no answer passes null; after a failed start the result keeps its old
    // values.
    if (result != nullptr) {
        result->bShowAtStartup = dialog.GetShowAtStartup();
        result->nLastTipShown = dialog.GetTipNumber();
    }
    return TRUE;
}
