/*
 * Implements an animation control whose state lives in a map keyed by window handle, not in
 * CAnimateCtrl. The class methods only send messages, and AnimateProc does the work. Opening a
 * clip creates the map entry, playing sets the frame range and starts a timer, and each tick moves
 * the frame and asks for a repaint. A clip must therefore be open before it can be played or
 * stopped.
 */
#include "platform/afx/animate_ctrl.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <map>

#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

namespace {

constexpr UINT_PTR kFrameTimer = 0x414E;
// Serves as both the number of dots and the number of frames, so that each frame darkens one dot
// and a full cycle goes round once.
constexpr int kDrawnFrames = 8;

// Frames count from 0, and the range from `from` to `to` includes both ends. A default Clip has no
// frames, which Paint takes as nothing to draw.
struct Clip {
    QImage strip;  // null: the drawn stand-in
    int frames = 0;
    int frame = 0;
    int from = 0;
    int to = 0;
    int repeats = 0;  // -1: until stopped
    bool playing = false;
};

// The map is allocated once and never deleted, so windows destroyed during program exit can still
// reach it.
std::map<HWND, Clip>& Clips() {
    static auto* clips = new std::map<HWND, Clip>;
    return *clips;
}

// SendMessage runs the parent's handler before it returns, and that handler may reopen or destroy
// the control and so erase its entry. Callers must not use their clip pointer afterwards.
void Notify(HWND hwnd, WORD code) {
    const HWND parent = ::GetParent(hwnd);
    if (parent != nullptr)
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd), code),
                      reinterpret_cast<LPARAM>(hwnd));
}

// The old clip is dropped first, so a failed open leaves the control empty. A null name just
// closes the clip and counts as success.
bool OpenClip(HWND hwnd, HINSTANCE module, LPCSTR name) {
    Clips().erase(hwnd);
    ::KillTimer(hwnd, kFrameTimer);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    if (name == nullptr)
        return true;
    const UINT id = corvane::res::IdFromName(name);
    const std::span<const unsigned char> bytes = corvane::res::FindData("AVI", id, module);
    if (id == 0 || bytes.empty())
        return false;
    Clip clip;
    // The strip holds square frames side by side: 320 by 32 pixels gives 10 frames, and a strip
    // narrower than its height still counts as 1. Data that QImage cannot decode gets the drawn
    // dots instead.
    if (clip.strip.loadFromData(bytes.data(), static_cast<int>(bytes.size())) &&
        clip.strip.height() > 0)
        clip.frames = std::max(1, clip.strip.width() / clip.strip.height());
    else
        clip.frames = kDrawnFrames;
    // Must come before the autoplay message, whose handler looks the entry up in the map.
    Clips()[hwnd] = clip;
    if (::GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_AUTOPLAY)
        ::SendMessage(hwnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    return true;
}

void Paint(HWND hwnd, const Clip& clip) {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    if (clip.frames > 0 && dc != nullptr) {
        QImage picture;
        if (!clip.strip.isNull()) {
            const int side = clip.strip.height();
            // Frame 3 of a strip 32 pixels high starts at x = 96.
            picture = clip.strip.copy(clip.frame * side, 0, side, side);
        } else {
            // Eight dots, one of them dark, going round.
            picture = QImage(32, 32, QImage::Format_RGB32);
            picture.fill(corvane::gdi::ColorOf(::GetSysColor(COLOR_BTNFACE)));
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // With the origin at the centre, each 45-degree turn moves the next dot round the
            // circle. Dot 0 is at the top and dot 2 at the right.
            painter.translate(16, 16);
            for (int i = 0; i < kDrawnFrames; ++i) {
                painter.setBrush(i == clip.frame ? QColor(Qt::darkBlue) : QColor(Qt::lightGray));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(0, -11), 3.5, 3.5);
                painter.rotate(360.0 / kDrawnFrames);
            }
        }
        int x = 0;
        int y = 0;
        // A client area 100 wide puts a 32-wide picture at x = 34. A picture larger than the area
        // gets a negative offset and is cut on both sides.
        if (::GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_CENTER) {
            x = (client.right - picture.width()) / 2;
            y = (client.bottom - picture.height()) / 2;
        }
        HBITMAP bitmap = corvane::gdi::BitmapFromImage(picture);
        HDC memory = ::CreateCompatibleDC(dc);
        // The old object is kept so that it can be selected back, because a bitmap must not be
        // deleted while a device context holds it.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(dc, x, y, picture.width(), picture.height(), memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        ::DeleteObject(bitmap);
    }
    ::EndPaint(hwnd, &ps);
}

LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = Clips().find(hwnd);
    Clip* clip = it == Clips().end() ? nullptr : &it->second;
    switch (message) {
        case ACM_OPEN:
            return OpenClip(hwnd, reinterpret_cast<HINSTANCE>(wParam),
                            reinterpret_cast<LPCSTR>(lParam))
                       ? TRUE
                       : FALSE;
        case ACM_PLAY: {
            if (clip == nullptr)
                return FALSE;
            const int last = clip->frames - 1;
            // Limits are clamped to the clip: with 10 frames, a start of 12 becomes 9. An end of
            // 0xFFFF means the last frame.
            clip->from = std::min<int>(LOWORD(lParam), last);
            clip->to = HIWORD(lParam) == 0xFFFF ? last : std::min<int>(HIWORD(lParam), last);
            // Going through UINT keeps the low 32 bits, so -1 arrives as -1 whether or not the
            // sender widened it with its sign.
            clip->repeats = static_cast<int>(static_cast<UINT>(wParam));
            clip->frame = clip->from;
            // Zero repeats only sets the position, without starting the timer or telling the
            // parent. Seek relies on this.
            if (clip->repeats == 0)
                return TRUE;
            clip->playing = true;
            ::SetTimer(hwnd, kFrameTimer, 100, nullptr);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            Notify(hwnd, ACN_START);
            return TRUE;
        }
        case ACM_STOP:
            if (clip == nullptr)
                return FALSE;
            if (clip->playing) {
                clip->playing = false;
                ::KillTimer(hwnd, kFrameTimer);
                Notify(hwnd, ACN_STOP);
            }
            return TRUE;
        case ACM_ISPLAYING:
            return clip != nullptr && clip->playing ? TRUE : FALSE;
        case WM_TIMER:
            // A timer message already queued can arrive after the timer is killed, hence the check
            // of the playing flag.
            if (wParam != kFrameTimer || clip == nullptr || !clip->playing)
                break;
            // With range 0 to 2 and two repeats the frames run 0, 1, 2, 0, 1, 2 and then stop,
            // leaving frame 2 in place. The test for -1 comes first, so an endless clip is never
            // counted down.
            if (clip->frame < clip->to) {
                ++clip->frame;
            } else if (clip->repeats == -1 || --clip->repeats > 0) {
                clip->frame = clip->from;
            } else {
                ::SendMessage(hwnd, ACM_STOP, 0, 0);
                return 0;
            }
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT:
            // Painting goes ahead without a clip too, because BeginPaint and EndPaint must
            // validate the window or WM_PAINT would keep coming.
            Paint(hwnd, clip ? *clip : Clip{});
            return 0;
        case WM_NCDESTROY:
            // Erased with the window, so that a later window given the same handle does not
            // inherit its clip.
            Clips().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

namespace corvane::afx {

void RegisterAnimateClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = AnimateProc;
    wc.lpszClassName = ANIMATE_CLASS;
    ::RegisterClass(&wc);
}

// A result of -1 means that no clip is open.
int AnimateFrame(HWND hwnd) {
    auto it = Clips().find(hwnd);
    return it == Clips().end() ? -1 : it->second.frame;
}

}  // namespace corvane::afx

namespace {
// Dialog templates name the class before any CAnimateCtrl exists.
const corvane::res::Registrar kAnimateClass([] { corvane::afx::RegisterAnimateClass(); });
}  // namespace

BOOL CAnimateCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The registration result is not checked, so repeating it for each control does no harm.
    corvane::afx::RegisterAnimateClass();
    return CWnd::Create(ANIMATE_CLASS, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CAnimateCtrl::Open(LPCSTR lpszFileName) {
    return static_cast<BOOL>(
        SendMessage(ACM_OPEN, reinterpret_cast<WPARAM>(AfxFindResourceHandle(lpszFileName, "AVI")),
                    reinterpret_cast<LPARAM>(lpszFileName)));
}

BOOL CAnimateCtrl::Open(UINT nID) {
    // The number travels inside the pointer value, and OpenClip turns it back into an id.
    return Open(MAKEINTRESOURCE(nID));
}

BOOL CAnimateCtrl::Play(UINT nFrom, UINT nTo, UINT nRep) {
    // Each limit keeps only its low 16 bits, so an nTo of -1 becomes 0xFFFF, the last frame.
    return static_cast<BOOL>(SendMessage(ACM_PLAY, nRep, MAKELPARAM(nFrom, nTo)));
}

BOOL CAnimateCtrl::Stop() {
    // TRUE means that a clip is open, even if it was not playing.
    return static_cast<BOOL>(SendMessage(ACM_STOP, 0, 0));
}

BOOL CAnimateCtrl::Seek(UINT nTo) {
    return Play(nTo, nTo, 0);
}

BOOL CAnimateCtrl::IsPlaying() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, ACM_ISPLAYING, 0, 0));
}
