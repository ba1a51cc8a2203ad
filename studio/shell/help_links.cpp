#include "studio/shell/help_links.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/wnd.h"
#include "platform/core/file_api.h"
#include "platform/core/process.h"
#include "platform/core/shell_execute.h"
#include "platform/core/version_info.h"
#include "platform/win32/window_api.h"
#include "studio/services/product_version.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/about_dialog.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/program_files.h"
#include "studio/shell/program_version.h"
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

// An argument after the first: quoted when it has blanks or quotes (or is empty); inside the
// quotes a run of backslashes is doubled where a quote follows it, as the runtime undoes it.
std::string QuoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

// The first argument knows no escapes: it is quoted whole, and a quote in it cannot be kept.
std::string QuoteProgram(std::string_view program) {
    std::string plain;
    for (char c : program) {
        if (c != '"')
            plain += c;
    }
    if (!plain.empty() && plain.find_first_of(" \t") == std::string::npos)
        return plain;
    return "\"" + plain + "\"";
}

// The stored path with '/' separators: the file system's path, still in the studio's code page
// (CreateProcess converts its arguments).
std::string WithSlashes(const CString& stored) {
    std::string path = static_cast<LPCSTR>(stored);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

void ReportFailure(UINT sentenceId, int code) {
    CString text;
    text.LoadString(sentenceId);
    text += ShellExecuteErrorText(code);
    AfxMessageBox(text, MB_ICONINFORMATION);
}

void ReportNoBrowser(UINT sentenceId, const std::string& explanation) {
    CString text;
    text.LoadString(sentenceId);
    // The web link's sentence ends without a blank.
    if (!text.IsEmpty() && text[text.GetLength() - 1] != ' ')
        text += ' ';
    text += explanation.c_str();
    AfxMessageBox(text, MB_ICONINFORMATION);
}

// An opener that finds no browser (xdg-open on a desktop without one) ends at once with a
// failure; one that is still running after this long has shown the page, and how the browser
// it became ends later is none of the studio's business.
constexpr auto kOpenerWatch = std::chrono::seconds(20);
constexpr int kOpenerPollMilliseconds = 100;

// The opener's process until it ends or the watch is over; a failure it ends with is told.
class COpenerWatch : public QObject {
public:
    COpenerWatch(HANDLE process, UINT sentenceId, const std::string& opener)
        : QObject(QCoreApplication::instance()),
          m_process(process),
          m_sentenceId(sentenceId),
          m_opener(opener),
          m_deadline(std::chrono::steady_clock::now() + kOpenerWatch) {
        m_timer.callOnTimeout(this, &COpenerWatch::Check);
        m_timer.start(kOpenerPollMilliseconds);
    }
    ~COpenerWatch() override {
        // Closing the handle lets the layer reap the opener whenever it ends.
        CloseHandle(m_process);
    }

private:
    void Check() {
        DWORD code = STILL_ACTIVE;
        if (!::GetExitCodeProcess(m_process, &code))
            code = 0;
        if (code == STILL_ACTIVE && std::chrono::steady_clock::now() < m_deadline)
            return;
        m_timer.stop();
        deleteLater();
        if (code != STILL_ACTIVE && code != 0)
            ReportNoBrowser(m_sentenceId, NoBrowserFoundText(m_opener, code));
    }

    HANDLE m_process;
    UINT m_sentenceId;
    std::string m_opener;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timer;
};

// Starts the desktop's opener on the argument (a page's path or a web address) and watches it;
// a start that fails is told at once, a failure the opener ends with once it ends.
void StartOpener(const std::string& argument, UINT sentenceId) {
    const std::string opener = corvane::win::ShellOpenCommand();
    const std::optional<std::string> program = TryStoredPath(opener);
    if (!program || program->empty()) {
        ReportNoBrowser(sentenceId, OpenerNotStartedText(opener, ERROR_FILE_NOT_FOUND));
        return;
    }
    std::string line = JoinCommandLine({*program, argument});
    STARTUPINFO startup{};
    PROCESS_INFORMATION process{};
    if (!::CreateProcess(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                         NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        ReportNoBrowser(sentenceId,
                        OpenerNotStartedText(opener, error != 0 ? error : ERROR_FILE_NOT_FOUND));
        return;
    }
    CloseHandle(process.hThread);
    if (QCoreApplication::instance() != nullptr)
        new COpenerWatch(process.hProcess, sentenceId, opener);
    else
        CloseHandle(process.hProcess);
}

CString ReadProductVersion() {
    CString version = ReadProgramProductVersion();
    if (!version.IsEmpty())
        return version;
    // The build's version is the program's resource; a start-up that did not register it yet
    // still answers it.
    RegisterStudioVersion();
    return ReadProgramProductVersion();
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += i == 0 ? QuoteProgram(arguments[i]) : QuoteArgument(arguments[i]);
    }
    return line;
}

std::string OpenerNotStartedText(const std::string& opener, DWORD error) {
    const std::string named = "\"" + opener + "\"";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return "No web browser can be started: " + named +
               ", which opens pages in the desktop's browser, is not installed.";
    return "No web browser can be started: " + named + " cannot be run.";
}

std::string NoBrowserFoundText(const std::string& opener, DWORD exitCode) {
    return "No web browser could be started: \"" + opener +
           "\" found none to show the page (it ended with code " + std::to_string(exitCode) + ").";
}

const char* ShellExecuteErrorText(int result) {
    switch (result) {
        case 0:
            return "The operating system is out of memory or resources.";
        case SE_ERR_FNF:
            return "The specified file was not found.";
        case SE_ERR_PNF:
            return "The specified path was not found.";
        case SE_ERR_ACCESSDENIED:
            return "The operating system denied access to the specified file.";
        case SE_ERR_OOM:
            return "There was not enough memory to complete the operation.";
        case SE_ERR_SHARE:
            return "A sharing violation occurred.";
        case SE_ERR_ASSOCINCOMPLETE:
            return "The file name association is incomplete or invalid.";
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY:
            return "The request to the program could not be completed.";
        case SE_ERR_NOASSOC:
            return "There is no application associated with the given file name extension.";
        case SE_ERR_DLLNOTFOUND:
            return "The specified dynamic-link library was not found.";
        default:
            return "The program could not be started.";
    }
}

}  // namespace corvane::shell

void ShowLocalHelpPage(UINT topicId) {
    CString folder;
    CString topic;
    folder.LoadString(IDS_HELP_FOLDER);
    topic.LoadString(topicId);
    const CString page = ProgramFilePath(folder + "\\" + topic + ".htm");

    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD showDialog = 1;
    profile.GetDword(IDS_GENERAL_OPTIONS, IDS_SHOW_HELP_DIALOG_VALUE, 1, &showDialog);
    if (showDialog == 1) {
        // Without the dialog the command goes on as if OK was pressed with the box clear.
        BOOL dontShowAgain = FALSE;
        int result = IDOK;
        if (corvane::shell::Dialogs().runHelpInfo) {
            const std::string shown = corvane::shell::WithSlashes(page);
            result = corvane::shell::Dialogs().runHelpInfo(shown.c_str(), AfxGetMainWnd(),
                                                           &dontShowAgain);
        }
        if (result != IDOK)
            return;
        profile.SetDword(IDS_GENERAL_OPTIONS, IDS_SHOW_HELP_DIALOG_VALUE, dontShowAgain ? 0 : 1);
    }

    // The opener would start a browser on a missing page and show its own error there.
    if (!::StoredFileExists(page)) {
        corvane::shell::ReportFailure(IDS_HELP_FAILED, SE_ERR_FNF);
        return;
    }
    corvane::shell::StartOpener(corvane::shell::WithSlashes(page), IDS_HELP_FAILED);
}

void OpenWebLink(UINT addressId) {
    CString address;
    address.LoadString(addressId);
    if (address.IsEmpty()) {
        corvane::shell::ReportFailure(IDS_HELP_FAILED, SE_ERR_FNF);
        return;
    }
    corvane::shell::StartOpener(static_cast<LPCSTR>(address), IDS_HELP_FAILED);
}

void OpenExtraWebLink(const CMapStringToPtr& links, UINT id) {
    CString address;
    for (POSITION pos = links.GetStartPosition(); pos != nullptr;) {
        CString key;
        void* value = nullptr;
        links.GetNextAssoc(pos, key, value);
        if (static_cast<UINT>(reinterpret_cast<uintptr_t>(value)) == id) {
            address = key;
            break;
        }
    }
    if (address.IsEmpty()) {
        corvane::shell::ReportFailure(IDS_WEB_LINK_FAILED, SE_ERR_FNF);
        return;
    }
    corvane::shell::StartOpener(static_cast<LPCSTR>(address), IDS_WEB_LINK_FAILED);
}

CString GetProductVersion() {
    static const CString version = corvane::shell::ReadProductVersion();
    return version;
}

void ShowAboutBox() {
    CAboutDlg dialog;
    dialog.DoModal();
}
