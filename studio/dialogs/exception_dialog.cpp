/*
 * Shows a crash record to the user and turns it into an exit code. RunCrashReport reads the record
 * into CrashFacts, then either prints the report text to stderr or opens CExceptionDialog, which
 * builds the same kind of text once in its constructor and shows it in a read-only edit. The exit
 * code comes from the facts alone, whichever way the report is shown.
 */
#include "studio/dialogs/exception_dialog.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/afx/ddx.h"
#include "platform/afx/win_app.h"
#include "platform/core/resources.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

const res::DialogItemTemplate kItems[] = {
    {"BUTTON", IDOK, "E&xit Corvane Studio", 61, 137, 100, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"EDIT", CExceptionDialog::IDC_REPORT, "", 7, 32, 209, 98,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC),
     "Corvane Studio has encountered an unexpected error from which it can not recover.", 7, 7,
     209, 20, WS_CHILD | WS_VISIBLE, 0},
};
const res::DialogTemplate kTemplate = {0, 0, 223, 158, kDialogStyle, 0, "Unhandled Exception",
                                       "MS Sans Serif", 8, kItems};

// A variable that is set but empty counts as not set.
bool HasValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

CExceptionDialog::CExceptionDialog(const dlg::CrashFacts& facts, const CString& version,
                                   CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTemplate), parent),
      m_strReport(dlg::ExceptionReportText(std::time(nullptr), version, dlg::SystemText(), facts)) {}

void CExceptionDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REPORT, m_strReport);
}

// The close is posted, not sent, so that the main window handles it after this handler has
// returned. Without a main window only the dialog ends.
void CExceptionDialog::OnOK() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr &&
                                    app->m_pMainWnd->m_hWnd != nullptr)
        app->m_pMainWnd->PostMessage(WM_CLOSE);
    EndDialog(IDOK);
}

namespace corvane::dialogs {

int RunCrashReport(const char* recordPath, const CString& version, int argc, char** argv) {
    std::ifstream in(recordPath != nullptr ? recordPath : "", std::ios::binary);
    std::stringstream record;
    record << in.rdbuf();
    CrashFacts facts;
    // The stream state tells only whether the file opened, which a null path turned into "" does
    // not; an empty file gets as far as ReadCrashRecord.
    if (!in || !ReadCrashRecord(record.str(), &facts)) {
        std::fprintf(stderr, "corvane-studio: the crash record \"%s\" cannot be read.\n",
                     recordPath != nullptr ? recordPath : "");
        return 1;
    }
    // Keeps the low byte: 0x10B gives 0x0B, which is 11.
    const int code = static_cast<int>(facts.code & 0xFF);
    // An offscreen dialog could be neither read nor closed.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::strcmp(platform, "offscreen") == 0;
    if (offscreen || (!HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY") && !HasValue("QT_QPA_PLATFORM"))) {
        const CString report =
            ExceptionReportText(std::time(nullptr), version, SystemText(), facts);
        std::fputs(report.GetString(), stderr);
        return code;
    }
    std::unique_ptr<QApplication> owned;
    // QApplication keeps a reference to its argc, so the count is static and outlives it.
    static int s_argc = 0;
    if (QApplication::instance() == nullptr) {
        s_argc = argc;
        // Qt needs the application object before any widget; declared before the dialog, it is
        // also destroyed after it.
        owned = std::make_unique<QApplication>(s_argc, argv);
    }
    CExceptionDialog dialog(facts, version, nullptr);
    dialog.DoModal();
    return code;
}

}  // namespace corvane::dialogs
