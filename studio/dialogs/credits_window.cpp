/*
 * Opens and runs the single credits window: a rendered scene above, scrolling credits below.
 * Opening writes the media resources into a new temporary folder, reads the scene back from there,
 * and only then creates the window. Arrow keys move the scene and a timer repaints it, both by way
 * of ApplyPendingMotion and the paint message. All of this shares one static state, which is
 * filled while opening and emptied by CleanUpCreditsWindow when the window is destroyed or cannot
 * be created.
 */
#include "studio/dialogs/credits_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/log.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/painted/credits_ctrl.h"
#include "studio/dialogs/core/credits_media.h"
#include "studio/dialogs/core/credits_scene.h"
#include "studio/shell/core/resource_ids.h"

namespace dlg = corvane::dialogs;

namespace {

// What exists exactly while the window is open.
struct CreditsWindowState {
    // Set only after CreateWindowEx has returned, so it is still null while WM_CREATE is handled.
    HWND hWnd = nullptr;
    // The folder to delete on closing; empty when there is none.
    std::string folder;
    std::unique_ptr<dlg::CreditsScene> scene;
    // Owned here and deleted in CleanUpCreditsWindow; null when the control could not be created.
    CCreditStatic* pCredits = nullptr;
    // Set by an arrow key and used up at once by ApplyPendingMotion, so a timer tick normally
    // finds kNone.
    dlg::CreditsMotion pending = dlg::CreditsMotion::kNone;
};

CreditsWindowState& State() {
    static CreditsWindowState state;
    return state;
}

void LogCredits(const std::string& reason) {
    LogLine("CREDITS", "The credits window does not open: %s", reason.c_str());
}

std::string MediaPath(const std::string& folder, const char* fileName) {
    return folder + "/" + fileName;
}

// Writes one "MEDIA" resource to a new file; a partly written file is removed.
bool ExtractMediaResource(const std::string& path, unsigned resourceId, std::string* reason) {
    // A resource with a numeric id can be looked up by the text "#" and its decimal digits; id 12
    // becomes "#12".
    const std::string name = "#" + std::to_string(resourceId);
    HRSRC found = FindResource(nullptr, name.c_str(), dlg::kMediaResourceType);
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const auto* bytes =
        static_cast<const char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    // A failure in finding, loading or locking ends up here as a null pointer, so one test covers
    // all three.
    if (bytes == nullptr) {
        *reason = "the media resource " + std::to_string(resourceId) + " is missing";
        return false;
    }
    const DWORD size = SizeofResource(nullptr, found);
    // O_EXCL makes the call fail when the path already exists, so nothing is overwritten or
    // followed through a link; mode 0600 keeps the file to its owner.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from what is done. An
    // interrupted call is repeated; any other error, or a write of nothing, ends the loop with
    // done short of size.
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == size && fsync(fd) == 0;
    // Saved at once, because close and unlink may change errno before the message is built.
    const int error = errno;
    close(fd);
    if (!written) {
        unlink(path.c_str());
        *reason = "cannot write " + path + ": " + std::strerror(error);
        return false;
    }
    return true;
}

void DeleteCreditsMedia(const std::string& folder) {
    // Without this test MediaPath would turn an empty folder into "/name", a path in the root
    // directory.
    if (folder.empty())
        return;
    // rmdir removes only an empty folder, so the files go first. Failures are ignored, since after
    // a broken extraction some files were never written.
    for (const dlg::CreditsMediaFile& file : dlg::CreditsMediaFiles())
        unlink(MediaPath(folder, file.fileName).c_str());
    rmdir(folder.c_str());
}

// A folder of the window's own; empty, with the reason, when none can be made.
std::string MakeMediaFolder(std::string* reason) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/corvane-credits-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        *reason = "cannot make a folder for the media in " + pattern + ": " + std::strerror(errno);
        return std::string();
    }
    return std::string(buffer.data());
}

// The scene read back from the media written into a new folder; null, with the folder gone and
// the reason logged, when any step fails.
std::unique_ptr<dlg::CreditsScene> OpenSceneFromMedia(std::string* folder) {
    std::string reason;
    // The resource for slot -1 stands for the whole set: when it is found, the media count as
    // registered and are not registered again.
    if (corvane::res::FindData(dlg::kMediaResourceType, dlg::CreditsMediaForSlot(-1).resourceId)
            .empty())
        dlg::RegisterCreditsMedia();
    *folder = MakeMediaFolder(&reason);
    if (folder->empty()) {
        LogCredits(reason);
        return nullptr;
    }
    // The first file that fails takes the whole folder with it, and clearing the name keeps the
    // caller from holding a path that is gone.
    for (const dlg::CreditsMediaFile& file : dlg::CreditsMediaFiles()) {
        if (!ExtractMediaResource(MediaPath(*folder, file.fileName), file.resourceId, &reason)) {
            LogCredits(reason);
            DeleteCreditsMedia(*folder);
            folder->clear();
            return nullptr;
        }
    }
    std::unique_ptr<dlg::CreditsScene> scene = dlg::CreditsScene::Open(*folder, &reason);
    if (!scene) {
        LogCredits(reason);
        DeleteCreditsMedia(*folder);
        folder->clear();
    }
    return scene;
}

// The header and colour table of the scene's bitmap description, read field by field.
struct FrameBitmapInfo {
    BITMAPINFOHEADER header{};
    // Directly behind the 40-byte header, as in a BITMAPINFO, which is what PaintCreditsFrame
    // passes this structure as.
    RGBQUAD colors[256]{};
};

// Starts at the highest byte and shifts it up: the bytes 2C 01 with count 2 give 0x01, then
// 0x012C, which is 300. The range is not checked, so the caller must have tested the size.
uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    return value;
}

bool ReadFrameBitmapInfo(const std::vector<uint8_t>& bytes, FrameBitmapInfo* info) {
    // The header's 40 bytes and 256 colours of 4 bytes make 1064, so the last colour, at offset
    // 1060, still lies inside.
    if (bytes.size() < 40 + 256 * 4)
        return false;
    BITMAPINFOHEADER& h = info->header;
    h.biSize = LittleEndian(bytes, 0, 4);
    h.biWidth = static_cast<LONG>(LittleEndian(bytes, 4, 4));
    h.biHeight = static_cast<LONG>(LittleEndian(bytes, 8, 4));
    h.biPlanes = static_cast<WORD>(LittleEndian(bytes, 12, 2));
    h.biBitCount = static_cast<WORD>(LittleEndian(bytes, 14, 2));
    h.biCompression = LittleEndian(bytes, 16, 4);
    h.biSizeImage = LittleEndian(bytes, 20, 4);
    // Offsets 24 to 31, the two resolution fields, are passed over and stay zero.
    h.biClrUsed = LittleEndian(bytes, 32, 4);
    h.biClrImportant = LittleEndian(bytes, 36, 4);
    for (size_t i = 0; i < 256; ++i) {
        const size_t at = 40 + i * 4;
        info->colors[i] = RGBQUAD{bytes[at], bytes[at + 1], bytes[at + 2], 0};
    }
    return true;
}

void PaintCreditsFrame(HWND hWnd) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hWnd, &paint);
    CreditsWindowState& state = State();
    // Without a scene nothing is drawn, but BeginPaint and EndPaint still run as a pair; otherwise
    // the area would stay invalid and the paint message would keep coming.
    if (dc != nullptr && state.scene) {
        // Renders into the frame buffer first; the lines below then copy that buffer unscaled to
        // the window's top left corner.
        state.scene->PaintFrame();
        const dlg::BFrameBuffer& frame = state.scene->Frame();
        FrameBitmapInfo info;
        if (ReadFrameBitmapInfo(state.scene->Display().Info(), &info))
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frame.width),
                              static_cast<DWORD>(frame.height), 0, 0, 0,
                              static_cast<UINT>(frame.height), frame.pixels.data(),
                              reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    }
    EndPaint(hWnd, &paint);
}

void ApplyPendingMotion(HWND hWnd) {
    CreditsWindowState& state = State();
    if (state.scene && state.pending != dlg::CreditsMotion::kNone)
        state.scene->Apply(state.pending);
    // Cleared after use, so that the next timer tick does not repeat the motion.
    state.pending = dlg::CreditsMotion::kNone;
    // Done even without a motion, which is how the timer gets a repaint. FALSE leaves the
    // background unerased and so avoids flicker.
    InvalidateRect(hWnd, nullptr, FALSE);
}

void CleanUpCreditsWindow() {
    CreditsWindowState& state = State();
    // Each member is reset as it is released, so a second call finds nothing left to do. The scene
    // goes before the folder it was read from is deleted.
    state.scene.reset();
    if (state.pCredits != nullptr) {
        CCreditStatic* pCredits = state.pCredits;
        // Cleared before the window is destroyed, so CreditsWindowControl no longer returns a
        // control that is going away.
        state.pCredits = nullptr;
        if (pCredits->GetSafeHwnd() != nullptr)
            pCredits->DestroyWindow();
        delete pCredits;
    }
    DeleteCreditsMedia(state.folder);
    state.folder.clear();
    state.pending = dlg::CreditsMotion::kNone;
    state.hWnd = nullptr;
}

// The credits below the scene; the lower part keeps the class background when it fails.
void CreateCreditsControl(HWND hWnd) {
    auto* pCredits = new CCreditStatic;
    if (!pCredits->Create("Credits", WS_CHILD | WS_VISIBLE, CRect(0, 300, 480, 500),
                          CWnd::FromHandle(hWnd), kCreditsControlId)) {
        delete pCredits;
        return;
    }
    State().pCredits = pCredits;
    // The text is built with the same separator that the control is told to split it at.
    pCredits->SetCredits(CString(dlg::CreditText('|').c_str()), '|');
    pCredits->SetSpeed(1);
    pCredits->SetColor(0, RGB(0, 0, 255));
    pCredits->SetGradient(1);
    pCredits->SetTransparent(TRUE);
    pCredits->StartScrolling();
}

}  // namespace

CEasterEgg::CEasterEgg(const CRect& arming) : m_trigger(arming) {}

CEasterEgg::~CEasterEgg() = default;

BOOL CEasterEgg::FilterMessage(const MSG* pMsg) {
    if (pMsg == nullptr)
        return FALSE;
    // Every left double-click is consumed, even one that does not arm the trigger.
    if (pMsg->message == WM_LBUTTONDBLCLK) {
        const auto x = static_cast<unsigned>(LOWORD(pMsg->lParam));
        const auto y = static_cast<unsigned>(HIWORD(pMsg->lParam));
        m_trigger.DoubleClick((pMsg->wParam & MK_SHIFT) != 0, x, y);
        return TRUE;
    }
    // For letter keys the virtual key code equals the upper-case character, so the letter matches
    // whether or not Shift is held. Other keys are passed on and leave the trigger's state alone.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam >= 'A' && pMsg->wParam <= 'Z') {
        OnLetter(static_cast<char>(pMsg->wParam));
        return TRUE;
    }
    return FALSE;
}

void CEasterEgg::OnLetter(char letter) {
    if (m_trigger.Letter(letter))
        RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL);
}

BOOL RunCreditsWindow(HINSTANCE hInstance, int nCmdShow) {
    CreditsWindowState& state = State();
    // At most one window exists; a further request brings it to the front, and nCmdShow is not
    // used then.
    if (state.hWnd != nullptr && IsWindow(state.hWnd)) {
        ShowWindow(state.hWnd, SW_SHOWNORMAL);
        BringWindowToTop(state.hWnd);
        SetForegroundWindow(state.hWnd);
        return TRUE;
    }
    std::string folder;
    // Comes before the window is created, so a failure, already logged, leaves neither a window
    // nor a folder behind.
    std::unique_ptr<dlg::CreditsScene> scene = OpenSceneFromMedia(&folder);
    if (!scene)
        return FALSE;

    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CreditsWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDR_MAINFRAME));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kCreditsWindowClass;
    RegisterClass(&wc);  // already there from an earlier opening

    // The scene is in place before the window's first paint.
    state.scene = std::move(scene);
    // Stored before the window is created, so that CleanUpCreditsWindow can delete the folder if
    // creation fails.
    state.folder = folder;
    // The window manager puts the caption outside the size given here, so the size is the
    // client area's: the scene above and the credits below.
    HWND hWnd = CreateWindowEx(0, kCreditsWindowClass, kCreditsWindowClass,
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, 50, 200, 480, 500, nullptr,
                               nullptr, hInstance, nullptr);
    if (hWnd == nullptr) {
        LogCredits("the window cannot be created");
        // Needed here because state.hWnd is still null: a WM_DESTROY sent during a failed creation
        // does not match it and cleans up nothing.
        CleanUpCreditsWindow();
        return FALSE;
    }
    state.hWnd = hWnd;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    // The result does not depend on this control; without it the window still shows the scene.
    CreateCreditsControl(hWnd);
    return TRUE;
}

LRESULT CreditsWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Once a second, the timer has the scene painted again.
            SetTimer(hWnd, kCreditsTimerId, 1000, nullptr);
            break;
        case WM_PAINT:
            PaintCreditsFrame(hWnd);
            break;
        case WM_DESTROY:
            KillTimer(hWnd, kCreditsTimerId);
            // Tells the open window from one whose creation failed, which RunCreditsWindow cleans
            // up itself.
            if (hWnd == State().hWnd)
                CleanUpCreditsWindow();
            break;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_ESCAPE:
                case VK_F12:
                    // Posted, so the window closes only after this key message has been dealt
                    // with.
                    PostMessage(hWnd, WM_CLOSE, 0, 0);
                    break;
                case VK_LEFT:
                    State().pending = dlg::CreditsMotion::kTurnLeft;
                    ApplyPendingMotion(hWnd);
                    break;
                case VK_UP:
                    State().pending = dlg::CreditsMotion::kForward;
                    ApplyPendingMotion(hWnd);
                    break;
                case VK_RIGHT:
                    State().pending = dlg::CreditsMotion::kTurnRight;
                    ApplyPendingMotion(hWnd);
                    break;
                case VK_DOWN:
                    State().pending = dlg::CreditsMotion::kBack;
                    ApplyPendingMotion(hWnd);
                    break;
                default:
                    break;
            }
            break;
        case WM_TIMER:
            if (wParam == kCreditsTimerId)
                ApplyPendingMotion(hWnd);
            break;
        default:
            break;
    }
    // Handled messages come here too. Default processing answers WM_CLOSE by destroying the
    // window, which leads to the cleanup under WM_DESTROY.
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// Null while no window is open, and also during creation.
HWND CreditsWindow() {
    return State().hWnd;
}

std::string CreditsMediaFolder() {
    return State().folder;
}

// The scene stays the window's own; the pointer is valid only until the window is destroyed.
dlg::CreditsScene* CreditsWindowScene() {
    return State().scene.get();
}

CCreditStatic* CreditsWindowControl() {
    return State().pCredits;
}
