#pragma once
// SECTipOfDay: the toolkit's tip-of-the-day dialog. It shows one tip of a tips file at a
// time, with "&Next Tip" and "&Previous Tip" (both wrap around), "&Help" (calls OnHelpTip,
// which does nothing here; a derived dialog opens its help) and the check box "&Show Tips at
// Startup". After DoModal, however the dialog closed, m_bShowAtStartup holds the check box
// and m_nTip the number of the tip shown last (numbers start at 1).
//
// The tips file is UTF-8 text with one tip per line; blank lines and lines whose first
// non-blank character is '#' are skipped, and a "\n" (backslash, n) inside a tip breaks its
// line. A missing or empty file shows that there are no tips and leaves m_nTip as given. A
// starting number outside 1..count starts at the first tip.
//
// The window is the template IDD_SEC_TIPOFDAY (20500), registered by the toolkit unless the
// program registered its own. GUI thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"

constexpr UINT IDD_SEC_TIPOFDAY = 20500;
constexpr UINT IDC_SEC_TIP_TEXT = 20501;
constexpr UINT IDC_SEC_TIP_STARTUP = 20502;
constexpr UINT IDC_SEC_TIP_PREVIOUS = 20503;
constexpr UINT IDC_SEC_TIP_NEXT = 20504;
// "&Help" is IDHELP.

class SECTipOfDay : public CDialog {
    DECLARE_DYNAMIC(SECTipOfDay)

public:
    SECTipOfDay(LPCSTR lpszTipsFile, int nTip = 1, BOOL bShowAtStartup = TRUE,
                CWnd* pParentWnd = nullptr);
    ~SECTipOfDay() override;

    BOOL OnInitDialog() override;

    // The tips read from the file (Windows-1252), and the one shown.
    int GetTipCount() const { return static_cast<int>(m_tips.size()); }
    CString GetTipText(int nTip) const;
    BOOL GetShowAtStartup() const { return m_bShowAtStartup; }
    int GetTipNumber() const { return m_nTip; }

    // Moves to the next or previous tip and shows it.
    void ShowNextTip();
    void ShowPreviousTip();

    CString m_strTipsFile;
    int m_nTip;
    BOOL m_bShowAtStartup;

protected:
    // "&Help" pressed: nothing here.
    virtual void OnHelpTip();

    void OnNext() { ShowNextTip(); }
    void OnPrevious() { ShowPreviousTip(); }
    void OnHelpButton() { OnHelpTip(); }
    void OnDestroy();
    void ShowTip();

    std::vector<std::string> m_tips;

    DECLARE_MESSAGE_MAP()
};

namespace corvane::sec {

// The tips of a tips file's text (UTF-8), as Windows-1252 texts with CR LF line breaks.
std::vector<std::string> ParseTips(std::string_view utf8);
// The number of the tip `step` places from `number` among `count` tips, wrapping around;
// a number outside 1..count counts as 1 before stepping. 0 when there are none.
int StepTip(int number, int step, int count);

}  // namespace corvane::sec
