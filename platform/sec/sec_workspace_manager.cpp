/*
 * Stores a frame's dock and toolbar layout under a name, one file per workspace, and restores it
 * later. Saving takes the state bytes from the frame's QMainWindow and writes them behind a fixed
 * header; opening checks that header before giving the rest back to Qt. WorkspaceFile turns names
 * into paths for every operation, and an empty path means the name was refused. The current name
 * changes only after a save or open has succeeded.
 */
#include "platform/sec/sec_workspace_manager.h"

#include <sys/stat.h>
#include <QByteArray>
#include <QMainWindow>
#include <fstream>
#include <iterator>

#include "base/percent_coding.h"
#include "platform/afx/frame_wnd.h"
#include "platform/registry/locations.h"

IMPLEMENT_DYNAMIC(SECWorkspaceManager, CObject)

namespace {

constexpr char kHeader[] = "CorvaneWorkspace 1\n";
// Given to both saveState and restoreState; Qt rejects a state whose version differs, so changing
// it makes saved layouts unreadable.
constexpr int kStateVersion = 1;

std::string Folder() {
    return corvane::ConfigDir() + "/workspaces";
}

// An empty file still counts as read; the header check in OpenWorkspace turns it away.
bool ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteLayout(const std::string& path, const QByteArray& state) {
    if (!corvane::EnsureDirectory(Folder()))
        return false;
    std::string bytes(kHeader);
    // The length is explicit because the state is binary and may contain zero bytes.
    bytes.append(state.constData(), static_cast<size_t>(state.size()));
    return corvane::WriteFileAtomically(path, bytes);
}

}  // namespace

std::string SECWorkspaceManager::WorkspaceFile(LPCSTR lpszName) {
    if (lpszName == nullptr || *lpszName == '\0')
        return std::string();
    // Letters, digits, '-' and '_' stay; every other byte (the separators, dots, bytes above
    // 0x7F) becomes %XX, so no name reaches outside the folder or collides with another.
    std::string file = Folder() + "/";
    // The percent sign is encoded too, which keeps names distinct. "My Desk" becomes
    // "My%20Desk.layout".
    AppendPercentEncoded(file, lpszName, kAsciiAlphanumerics.With("-_"));
    return file + ".layout";
}

CFrameWnd* SECWorkspaceManager::GetFrameWnd() const {
    if (m_pFrame != nullptr)
        return m_pFrame;
    // Yields null when the main window is missing or is not a frame; callers then fail.
    return DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
}

BOOL SECWorkspaceManager::WorkspaceExists(LPCSTR lpszName) const {
    const std::string path = WorkspaceFile(lpszName);
    struct stat st {};
    // A directory of that name does not count as a workspace.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BOOL SECWorkspaceManager::AddWorkspace(LPCSTR lpszName) {
    const std::string path = WorkspaceFile(lpszName);
    if (path.empty() || WorkspaceExists(lpszName))
        return FALSE;
    // Writes the header alone, a valid workspace with no layout yet.
    return WriteLayout(path, QByteArray()) ? TRUE : FALSE;
}

BOOL SECWorkspaceManager::SaveWorkspace(LPCSTR lpszName) {
    const std::string path = WorkspaceFile(lpszName);
    CFrameWnd* frame = GetFrameWnd();
    QMainWindow* window = frame ? frame->GetMainWindow() : nullptr;
    if (path.empty() || window == nullptr)
        return FALSE;
    if (!WriteLayout(path, window->saveState(kStateVersion)))
        return FALSE;
    m_strCurrent = lpszName;
    return TRUE;
}

BOOL SECWorkspaceManager::OpenWorkspace(LPCSTR lpszName) {
    const std::string path = WorkspaceFile(lpszName);
    CFrameWnd* frame = GetFrameWnd();
    QMainWindow* window = frame ? frame->GetMainWindow() : nullptr;
    std::string bytes;
    if (path.empty() || window == nullptr || !ReadFile(path, &bytes))
        return FALSE;
    // Leaves out the terminating zero: 20 - 1 = 19 bytes.
    const size_t header = sizeof kHeader - 1;
    if (bytes.size() < header || bytes.compare(0, header, kHeader) != 0)
        return FALSE;
    // A header-only file opens successfully and leaves the window arranged as it is.
    if (bytes.size() > header) {
        const QByteArray state(bytes.data() + header,
                               static_cast<qsizetype>(bytes.size() - header));
        if (!window->restoreState(state, kStateVersion))
            return FALSE;
    }
    m_strCurrent = lpszName;
    return TRUE;
}
