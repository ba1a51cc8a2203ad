// CWnd's tool tips for areas of a window: while enabled, a rest of the mouse over the client
// area (Qt's QEvent::ToolTip, which also reaches the window from children that have no tip of
// their own) asks OnToolHitTest which tool is there; its text comes from the TOOLINFO or, for
// LPSTR_TEXTCALLBACK, from TTN_NEEDTEXTA/W sent to the tool's window and up its owners. The
// tip is Qt's tool tip over the tool's area; moving onto another tool while it shows asks
// again.

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <map>

#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"
#include "platform/win32/tool_tips_control.h"

namespace {

// The tool a hit test named, as far as telling tools apart goes.
struct HitTool {
    INT_PTR hit = -1;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};

    bool Same(const HitTool& other) const {
        return hit == other.hit && hwnd == other.hwnd && id == other.id &&
               rect.left == other.rect.left && rect.top == other.rect.top &&
               rect.right == other.rect.right && rect.bottom == other.rect.bottom;
    }
};

class AreaTips;
QPointer<AreaTips> g_showing;

class AreaTips : public QObject {
public:
    AreaTips(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

    void Watch(QWidget* client) {
        if (client == client_)
            return;
        if (client_)
            client_->removeEventFilter(this);
        client_ = client;
        if (client_)
            client_->installEventFilter(this);
    }

    void Hide() {
        if (shown_)
            QToolTip::hideText();
        shown_ = false;
        if (g_showing == this)
            g_showing = nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != client_)
            return false;
        switch (event->type()) {
            case QEvent::ToolTip: {
                const auto* help = static_cast<QHelpEvent*>(event);
                if (!Show(client_->mapFromGlobal(help->globalPos())))
                    return false;
                event->accept();
                return true;
            }
            case QEvent::MouseMove:
                if (shown_) {
                    const auto* move = static_cast<QMouseEvent*>(event);
                    const QPoint point = move->position().toPoint();
                    HitTool tool;
                    TOOLINFO ti{};
                    HitTest(point, &tool, &ti);
                    if (!tool.Same(current_))
                        Show(point);
                }
                return false;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
                Hide();
                return false;
            default:
                return false;
        }
    }

private:
    // The tool at a client point; ti keeps what OnToolHitTest filled in.
    void HitTest(QPoint point, HitTool* tool, TOOLINFO* ti) const {
        CWnd* wnd = CWnd::FromHandle(hwnd_);
        if (wnd == nullptr)
            return;
        *ti = TOOLINFO{};
        ti->cbSize = sizeof(TOOLINFO);
        tool->hit = wnd->OnToolHitTest(CPoint(point.x(), point.y()), ti);
        if (tool->hit == -1)
            return;
        tool->hwnd = ti->hwnd;
        tool->id = ti->uId;
        tool->rect = ti->rect;
    }

    // The tool's area in the client: a window tool is that window's rectangle.
    QRect AreaOf(const TOOLINFO& ti) const {
        if (ti.uFlags & TTF_IDISHWND) {
            RECT r{};
            const HWND child = reinterpret_cast<HWND>(ti.uId);
            if (::GetWindowRect(child, &r)) {
                POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
                ::MapWindowPoints(nullptr, hwnd_, corners, 2);
                return QRect(QPoint(corners[0].x, corners[0].y),
                             QPoint(corners[1].x - 1, corners[1].y - 1));
            }
            return QRect();
        }
        return QRect(QPoint(ti.rect.left, ti.rect.top),
                     QPoint(ti.rect.right - 1, ti.rect.bottom - 1));
    }

    bool Show(QPoint point) {
        const QPointer<AreaTips> self(this);
        HitTool tool;
        TOOLINFO ti{};
        HitTest(point, &tool, &ti);
        if (self.isNull())
            return false;
        if (tool.hit == -1) {
            Hide();
            current_ = HitTool{};
            return false;
        }
        if (ti.hwnd == nullptr)
            ti.hwnd = hwnd_;
        // Asking may run any code, this window's end included.
        const std::string text = corvane::win::ToolInfoText(ti, hwnd_);
        if (self.isNull() || !client_)
            return false;
        current_ = tool;
        if (text.empty()) {
            Hide();
            return false;
        }
        QRect area = AreaOf(ti);
        if (!area.isValid() || !area.contains(point))
            area = QRect(point, QSize(1, 1));
        if (g_showing && g_showing != this)
            g_showing->Hide();
        QString tip = QStringFromCp1252(text);
        tip.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QToolTip::showText(client_->mapToGlobal(point), tip, client_, area);
        shown_ = true;
        g_showing = this;
        return true;
    }

    HWND hwnd_;
    QPointer<QWidget> client_;
    bool shown_ = false;
    HitTool current_;
};

// Windows whose area tips are on; the helper goes with the window's widget.
std::map<HWND, QPointer<AreaTips>>& Enabled() {
    static std::map<HWND, QPointer<AreaTips>> windows;
    return windows;
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL bEnable) {
    auto& enabled = Enabled();
    std::erase_if(enabled, [](const auto& entry) { return entry.second.isNull(); });
    if (m_hWnd == nullptr)
        return FALSE;
    auto it = enabled.find(m_hWnd);
    if (!bEnable) {
        if (it != enabled.end()) {
            it->second->Hide();
            delete it->second.data();
            enabled.erase(it);
        }
        return TRUE;
    }
    QWidget* widget = GetWidget();
    QWidget* client = GetClientWidget();
    if (widget == nullptr || client == nullptr)
        return FALSE;
    if (it == enabled.end())
        it = enabled.emplace(m_hWnd, new AreaTips(m_hWnd, widget)).first;
    it->second->Watch(client);
    return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    // The visible child with a control id under the point, named by its handle.
    HWND found = nullptr;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
        if (point.x >= corners[0].x && point.x < corners[1].x && point.y >= corners[0].y &&
            point.y < corners[1].y) {
            found = child;
            break;
        }
    }
    if (found == nullptr)
        return -1;
    const int id = ::GetDlgCtrlID(found);
    if (id == 0 || static_cast<WORD>(id) == 0xFFFF)
        return -1;
    if (pTI != nullptr && pTI->cbSize >= TTTOOLINFOA_V1_SIZE) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(found);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    return id;
}

void CWnd::CancelToolTips(BOOL) {
    if (g_showing)
        g_showing->Hide();
}
