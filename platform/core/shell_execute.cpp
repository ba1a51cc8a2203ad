// ShellExecute through xdg-open.

#include "platform/core/shell_execute.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <mutex>

#include "platform/core/codepage.h"

namespace {

// Guards g_command, where an empty text means that no command was set.
std::mutex g_commandLock;
std::string g_command;

HINSTANCE Result(int code) {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(code));
}

// A scheme of two letters or more: "C:\..." is a drive, not an address.
bool IsAddress(const QString& name) {
    // The "+" demands a second character before the colon, so "mailto:x" matches and "C:\x" does
    // not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

}  // namespace

namespace corvane::win {

void SetShellOpenCommand(const std::string& command) {
    std::lock_guard<std::mutex> guard(g_commandLock);
    g_command = command;
}

// The order is the set command, then the environment, then xdg-open. The inner block releases the
// lock before the environment is read.
std::string ShellOpenCommand() {
    {
        std::lock_guard<std::mutex> guard(g_commandLock);
        if (!g_command.empty())
            return g_command;
    }
    const QByteArray named = qgetenv("CORVANE_SHELL_OPEN");
    return named.isEmpty() ? std::string("xdg-open") : named.toStdString();
}

}  // namespace corvane::win

HINSTANCE ShellExecute(HWND, LPCSTR, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
    const QString name = QStringFromCp1252(file);
    if (name.isEmpty())
        return Result(SE_ERR_FNF);
    if (parameters != nullptr && *parameters != '\0')
        return Result(SE_ERR_NOASSOC);
    const QString folder = QStringFromCp1252(directory);
    // Checked before the file, so a bad directory is reported as SE_ERR_PNF even if the file is
    // missing too.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return Result(SE_ERR_PNF);
    QString argument = name;
    if (!IsAddress(name)) {
        // A relative name is resolved against the folder, or the current directory if none is
        // given; an absolute name ignores the folder.
        const QFileInfo info(folder.isEmpty() ? QFileInfo(name) : QFileInfo(QDir(folder), name));
        if (!info.exists())
            return Result(SE_ERR_FNF);
        argument = info.absoluteFilePath();
    }
    const QString program = QString::fromStdString(corvane::win::ShellOpenCommand());
    // The argument is passed as a list without a shell, so spaces in a path need no quoting. The
    // folder also becomes the command's working directory.
    if (!QProcess::startDetached(program, {argument}, folder))
        return Result(SE_ERR_NOASSOC);
    // Callers test for a value above 32, so this reads as success.
    return Result(42);
}
