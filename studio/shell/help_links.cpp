#include "studio/shell/help_links.h"

#include <cstdint>
#include <optional>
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

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// Starts the desktop's opener on the page; 0 when it runs, else the system's error code.
DWORD StartOpener(const CString& page) {
    const std::optional<std::string> program = TryStoredPath(corvane::win::ShellOpenCommand());
    if (!program || program->empty())
        return ERROR_FILE_NOT_FOUND;
    std::string line = JoinCommandLine({*program, WithSlashes(page)});
    STARTUPINFO startup{};
    PROCESS_INFORMATION process{};
    if (!::CreateProcess(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                         NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        return error != 0 ? error : ERROR_FILE_NOT_FOUND;
    }
    // The opener is not waited for; closing the handles lets the layer reap it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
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
    if (const DWORD error = corvane::shell::StartOpener(page); error != 0)
        corvane::shell::ReportFailure(IDS_HELP_FAILED, static_cast<int>(error));
}

void OpenWebLink(UINT addressId) {
    CString address;
    address.LoadString(addressId);
    const HINSTANCE started =
        ShellExecute(corvane::shell::MainWindow(), "open", address, nullptr, nullptr, SW_RESTORE);
    const int result = static_cast<int>(reinterpret_cast<intptr_t>(started));
    if (result <= 32)
        corvane::shell::ReportFailure(IDS_HELP_FAILED, result);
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
    const HINSTANCE started = ShellExecute(nullptr, "open", address, nullptr, nullptr, SW_RESTORE);
    const int result = static_cast<int>(reinterpret_cast<intptr_t>(started));
    if (result <= 32)
        corvane::shell::ReportFailure(IDS_WEB_LINK_FAILED, result);
}

CString GetProductVersion() {
    static const CString version = corvane::shell::ReadProductVersion();
    return version;
}

void ShowAboutBox() {
    CAboutDlg dialog;
    dialog.DoModal();
}
