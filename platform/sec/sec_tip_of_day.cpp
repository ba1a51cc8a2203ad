/*
 * Reads a tips file each time the dialog opens, turns it into a list of texts and steps through
 * that list with wrap-around. The constructor only stores its arguments and makes sure a template
 * is registered; OnInitDialog loads the tips and corrects the starting number, and the buttons
 * then move m_nTip and show the text again. The results stay in m_nTip and m_bShowAtStartup for
 * the caller to read after DoModal.
 */
#include "platform/sec/sec_tip_of_day.h"

#include <fstream>
#include <sstream>

#include "platform/core/codepage.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"

IMPLEMENT_DYNAMIC(SECTipOfDay, CDialog)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = kChild | WS_TABSTOP;

const corvane::res::DialogItemTemplate kTipItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Did you know...", 10, 8, 150, 10, kChild, 0},
    {"STATIC", IDC_SEC_TIP_TEXT, "", 10, 22, 211, 78, kChild | SS_LEFT | WS_BORDER, 0},
    {"BUTTON", IDC_SEC_TIP_STARTUP, "&Show Tips at Startup", 10, 108, 100, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDOK, "OK", 10, 124, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDC_SEC_TIP_NEXT, "&Next Tip", 64, 124, 50, 14, kTab, 0},
    {"BUTTON", IDC_SEC_TIP_PREVIOUS, "&Previous Tip", 118, 124, 50, 14, kTab, 0},
    {"BUTTON", IDHELP, "&Help", 172, 124, 50, 14, kTab, 0},
};

const corvane::res::DialogTemplate kTipTemplate = {
    0,
    0,
    231,
    146,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    "Tip of the Day",
    nullptr,
    0,
    kTipItems};

// The toolkit's own template, unless the program brought one.
void EnsureTemplate() {
    // A template already registered under the id wins. kTipTemplate has static storage, so the
    // registered pointer stays valid.
    if (corvane::res::FindDialog(IDD_SEC_TIPOFDAY) == nullptr)
        corvane::res::RegisterDialog(IDD_SEC_TIPOFDAY, &kTipTemplate);
}

// A file that cannot be opened and an empty one give the same empty text; ShowTip then says there
// are no tips.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

namespace corvane::sec {

std::vector<std::string> ParseTips(std::string_view utf8) {
    std::vector<std::string> tips;
    size_t start = 0;
    // Each pass moves start past the end of its line, so the loop stops even with <=: for a text
    // of A, line feed, B (size 3), start goes 0, 2, 4.
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The leading blanks only count for this test; a tip that is kept keeps its indentation.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        std::string tip =
            Cp1252FromQString(QString::fromUtf8(line.data(), static_cast<int>(line.size())));
        // Two characters are replaced by two, so the tip keeps its length and the search goes on
        // just after the new break.
        for (size_t at = tip.find("\\n"); at != std::string::npos; at = tip.find("\\n", at + 2))
            tip.replace(at, 2, "\r\n");
        tips.push_back(std::move(tip));
    }
    return tips;
}

int StepTip(int number, int step, int count) {
    if (count <= 0)
        return 0;
    if (number < 1 || number > count)
        number = 1;
    // The remainder of a negative number is negative or zero in C++, hence the second + count.
    // From tip 1 of 5 with step -1, -1 % 5 is -1, plus 5 is 4, which gives tip 5; from tip 5 with
    // step 1, 5 % 5 is 0, which gives tip 1.
    const int index = ((number - 1 + step) % count + count) % count;
    return index + 1;
}

}  // namespace corvane::sec

BEGIN_MESSAGE_MAP(SECTipOfDay, CDialog)
ON_BN_CLICKED(IDC_SEC_TIP_NEXT, &SECTipOfDay::OnNext)
ON_BN_CLICKED(IDC_SEC_TIP_PREVIOUS, &SECTipOfDay::OnPrevious)
ON_BN_CLICKED(IDHELP, &SECTipOfDay::OnHelpButton)
ON_WM_DESTROY()
END_MESSAGE_MAP()

SECTipOfDay::SECTipOfDay(LPCSTR lpszTipsFile, int nTip, BOOL bShowAtStartup, CWnd* pParentWnd)
    : CDialog(IDD_SEC_TIPOFDAY, pParentWnd),
      m_strTipsFile(lpszTipsFile),
      m_nTip(nTip),
      m_bShowAtStartup(bShowAtStartup) {
    EnsureTemplate();
}

SECTipOfDay::~SECTipOfDay() = default;

BOOL SECTipOfDay::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tips = corvane::sec::ParseTips(ReadFile(m_strTipsFile.GetString()));
    // Step 0 moves nowhere and only brings the number into range.
    if (!m_tips.empty())
        m_nTip = corvane::sec::StepTip(m_nTip, 0, GetTipCount());
    CheckDlgButton(IDC_SEC_TIP_STARTUP, m_bShowAtStartup ? BST_CHECKED : BST_UNCHECKED);
    const BOOL several = GetTipCount() > 1;
    if (CWnd* next = GetDlgItem(IDC_SEC_TIP_NEXT))
        next->EnableWindow(several);
    if (CWnd* previous = GetDlgItem(IDC_SEC_TIP_PREVIOUS))
        previous->EnableWindow(several);
    ShowTip();
    return TRUE;
}

CString SECTipOfDay::GetTipText(int nTip) const {
    if (nTip < 1 || nTip > GetTipCount())
        return CString();
    return CString(m_tips[static_cast<size_t>(nTip - 1)].c_str());
}

// The temporary CString lives until the whole call has ended, so the pointer into it is good for
// SetDlgItemText.
void SECTipOfDay::ShowTip() {
    SetDlgItemText(IDC_SEC_TIP_TEXT,
                   m_tips.empty() ? "There are no tips to show." : GetTipText(m_nTip).GetString());
}

// Without the check for an empty list, StepTip would return 0 and overwrite the number the caller
// gave.
void SECTipOfDay::ShowNextTip() {
    if (m_tips.empty())
        return;
    m_nTip = corvane::sec::StepTip(m_nTip, 1, GetTipCount());
    ShowTip();
}

void SECTipOfDay::ShowPreviousTip() {
    if (m_tips.empty())
        return;
    m_nTip = corvane::sec::StepTip(m_nTip, -1, GetTipCount());
    ShowTip();
}

void SECTipOfDay::OnHelpTip() {}

// WM_DESTROY reaches the dialog before its child windows are destroyed, so the check box can still
// be read.
void SECTipOfDay::OnDestroy() {
    // Every way out (OK, Escape, EndDialog) keeps what the check box says.
    m_bShowAtStartup = IsDlgButtonChecked(IDC_SEC_TIP_STARTUP) == BST_CHECKED ? TRUE : FALSE;
    CDialog::OnDestroy();
}
