#pragma once
// The tip of the day: the toolkit's dialog on the tips file "tod.tip", whose Help button opens
// the studio's help at its index topic. The main frame reads and stores "ShowTipOfDay" and
// "NextTip"; this dialog only shows the tips from the number given and gives back the check
// box and the number of the tip shown last. GUI thread only.

#include "platform/sec/sec_tip_of_day.h"
#include "studio/services/startup_dialogs.h"

// The help topic of "&Help": the string "index".
constexpr UINT IDS_HELP_INDEX_TOPIC = 4256;

class CTipOfDayDlg : public SECTipOfDay {
    DECLARE_DYNAMIC(CTipOfDayDlg)
public:
    CTipOfDayDlg(LPCSTR lpszTipsFile, int nTip, BOOL bShowAtStartup, CWnd* pParentWnd);
    ~CTipOfDayDlg() override;

protected:
    void OnHelpTip() override;
};

// Runs the dialog modally for the request; FALSE when it could not be shown.
BOOL RunTipOfDay(const corvane::shell::TipOfDayRequest& request,
                 corvane::shell::TipOfDayResult* result);
