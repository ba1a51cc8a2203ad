#include "platform/afx/tool_tip_ctrl.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cstring>

#include "platform/win32/codepage.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace corvane::afx {

CString RequestToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags) {
    if (!::IsWindow(hwndAsk))
        return CString();
    TOOLTIPTEXTA request{};
    request.hdr.hwndFrom = hwndFrom;
    request.hdr.idFrom = id;
    request.hdr.code = TTN_NEEDTEXTA;
    request.lpszText = request.szText;
    request.uFlags = flags;
    ::SendMessage(hwndAsk, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&request));
    if (request.lpszText == nullptr || request.lpszText == LPSTR_TEXTCALLBACK)
        return CString();
    if (IS_INTRESOURCE(request.lpszText)) {
        const char* text = corvane::res::FindString(
            static_cast<UINT>(reinterpret_cast<uintptr_t>(request.lpszText)), request.hinst);
        return CString(text ? text : "");
    }
    if (request.lpszText == request.szText) {
        // A handler may fill all 80 bytes; the tip never reads past them.
        return CString(request.szText,
                       static_cast<int>(strnlen(request.szText, sizeof request.szText)));
    }
    return CString(request.lpszText);
}

}  // namespace corvane::afx

// Sees the tool tip requests Qt makes of the tool windows.
class CToolTipCtrl::Watcher : public QObject {
public:
    explicit Watcher(CToolTipCtrl* control) : control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        HWND hwnd = corvane::win::HandleOfWidget(widget);
        // The client widget of a scrolling window has no handle of its own.
        for (QWidget* w = widget; hwnd == nullptr && w != nullptr; w = w->parentWidget())
            hwnd = corvane::win::HandleOfWidget(w);
        auto* help = static_cast<QHelpEvent*>(event);
        if (!control_->OnToolTipEvent(hwnd, watched, help->pos(), help->globalPos()))
            return false;
        event->accept();
        return true;
    }

private:
    CToolTipCtrl* control_;
};

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() {
    delete watcher_.data();
}

QWidget* CToolTipCtrl::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    // Only a handle to talk to; the tip shown is Qt's.
    auto* widget = new QWidget(parent);
    widget->hide();
    return widget;
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    if (pParentWnd == nullptr)
        return FALSE;
    if (!CreateEx(0, nullptr, nullptr, WS_CHILD | (dwStyle & 0xFFFF), 0, 0, 0, 0,
                  pParentWnd->GetSafeHwnd(), nullptr))
        return FALSE;
    SetOwner(pParentWnd);
    return TRUE;
}

CToolTipCtrl::Tool* CToolTipCtrl::FindTool(HWND hwnd, UINT_PTR id) {
    for (Tool& tool : tools_) {
        if (tool.hwnd == hwnd && tool.id == id)
            return &tool;
    }
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::FindTool(HWND hwnd, UINT_PTR id) const {
    return const_cast<CToolTipCtrl*>(this)->FindTool(hwnd, id);
}

void CToolTipCtrl::Watch(HWND hwnd) {
    if (!watcher_)
        watcher_ = new Watcher(this);
    QWidget* widget = corvane::win::WidgetOf(hwnd);
    QWidget* client = corvane::gdi::ClientWidgetOf(hwnd);
    if (widget != nullptr)
        widget->installEventFilter(watcher_);
    if (client != nullptr && client != widget)
        client->installEventFilter(watcher_);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (m_hWnd == nullptr || pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
        return FALSE;
    Tool tool{};
    tool.hwnd = pWnd->GetSafeHwnd();
    tool.id = nIDTool;
    if (lpRectTool != nullptr && nIDTool != 0) {
        tool.rect = *lpRectTool;
    } else {
        tool.flags = TTF_IDISHWND;
        tool.id = reinterpret_cast<UINT_PTR>(tool.hwnd);
    }
    tool.callback = lpszText == LPSTR_TEXTCALLBACK;
    if (!tool.callback && lpszText != nullptr) {
        if (IS_INTRESOURCE(lpszText))
            tool.textId = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszText));
        else
            tool.text = lpszText;
    }
    if (Tool* existing = FindTool(tool.hwnd, tool.id))
        *existing = tool;
    else
        tools_.push_back(tool);
    Watch(tool.hwnd);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    return AddTool(pWnd, MAKEINTRESOURCE(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr)
        return;
    const HWND hwnd = pWnd->GetSafeHwnd();
    const UINT_PTR id = nIDTool == 0 ? reinterpret_cast<UINT_PTR>(hwnd) : nIDTool;
    std::erase_if(tools_, [&](const Tool& t) { return t.hwnd == hwnd && t.id == id; });
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr)
        return;
    const HWND hwnd = pWnd->GetSafeHwnd();
    Tool* tool = FindTool(hwnd, nIDTool == 0 ? reinterpret_cast<UINT_PTR>(hwnd) : nIDTool);
    if (tool == nullptr)
        return;
    tool->callback = lpszText == LPSTR_TEXTCALLBACK;
    tool->text.Empty();
    tool->textId = 0;
    if (!tool->callback && lpszText != nullptr) {
        if (IS_INTRESOURCE(lpszText))
            tool->textId = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszText));
        else
            tool->text = lpszText;
    }
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    UpdateTipText(MAKEINTRESOURCE(nIDText), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    if (pWnd == nullptr || lpRect == nullptr)
        return;
    if (Tool* tool = FindTool(pWnd->GetSafeHwnd(), nIDTool))
        tool->rect = *lpRect;
}

CString CToolTipCtrl::TextOf(const Tool& tool) const {
    if (tool.callback)
        return corvane::afx::RequestToolText(tool.hwnd, m_hWnd, tool.id, tool.flags);
    if (tool.textId != 0) {
        const char* text = corvane::res::FindString(tool.textId);
        return CString(text ? text : "");
    }
    return tool.text;
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    str.Empty();
    if (pWnd == nullptr)
        return;
    const HWND hwnd = pWnd->GetSafeHwnd();
    if (const Tool* tool =
            FindTool(hwnd, nIDTool == 0 ? reinterpret_cast<UINT_PTR>(hwnd) : nIDTool))
        str = TextOf(*tool);
}

const CToolTipCtrl::Tool* CToolTipCtrl::ToolAt(HWND hwnd, POINT client) const {
    for (const Tool& tool : tools_) {
        if (tool.hwnd != hwnd)
            continue;
        if (tool.flags & TTF_IDISHWND)
            return &tool;
        if (client.x >= tool.rect.left && client.x < tool.rect.right && client.y >= tool.rect.top &&
            client.y < tool.rect.bottom)
            return &tool;
    }
    return nullptr;
}

bool CToolTipCtrl::OnToolTipEvent(HWND hwnd, QObject*, const QPoint&, const QPoint& globalPos) {
    if (hwnd == nullptr || m_hWnd == nullptr)
        return false;
    QWidget* client = corvane::gdi::ClientWidgetOf(hwnd);
    if (client == nullptr)
        return false;
    const QPoint local = client->mapFromGlobal(globalPos);
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (wnd == nullptr || ToolAt(hwnd, POINT{local.x(), local.y()}) == nullptr)
        return false;
    return ShowTipAt(wnd, CPoint(local.x(), local.y())) != FALSE;
}

BOOL CToolTipCtrl::ShowTipAt(CWnd* pWnd, CPoint point) {
    if (!active_ || pWnd == nullptr || m_hWnd == nullptr)
        return FALSE;
    const HWND hwnd = pWnd->GetSafeHwnd();
    const Tool* tool = ToolAt(hwnd, point);
    if (tool == nullptr)
        return FALSE;
    // Asking may run any code; the tool is looked up again afterwards.
    const UINT_PTR id = tool->id;
    const CString text = TextOf(*tool);
    tool = FindTool(hwnd, id);
    QWidget* client = corvane::gdi::ClientWidgetOf(hwnd);
    if (tool == nullptr || client == nullptr || text.IsEmpty()) {
        Pop();
        return FALSE;
    }
    const QRect area = (tool->flags & TTF_IDISHWND)
                           ? client->rect()
                           : QRect(QPoint(tool->rect.left, tool->rect.top),
                                   QPoint(tool->rect.right - 1, tool->rect.bottom - 1));
    shownText_ = text;
    QToolTip::showText(client->mapToGlobal(QPoint(point.x, point.y)), text.ToQString(), client,
                       area);
    return TRUE;
}

void CToolTipCtrl::Activate(BOOL bActivate) {
    active_ = bActivate != FALSE;
    if (!active_)
        Pop();
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    if (lpMsg == nullptr || shownText_.IsEmpty())
        return;
    switch (lpMsg->message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            Pop();
            break;
        case WM_MOUSEMOVE: {
            const POINT pt{GET_X_LPARAM(lpMsg->lParam), GET_Y_LPARAM(lpMsg->lParam)};
            if (ToolAt(lpMsg->hwnd, pt) == nullptr)
                Pop();
            break;
        }
        default:
            break;
    }
}

void CToolTipCtrl::Pop() {
    if (!shownText_.IsEmpty())
        QToolTip::hideText();
    shownText_.Empty();
}

void CToolTipCtrl::Update() {}

int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
    const int old = maxWidth_;
    maxWidth_ = iWidth;
    return old;
}

void CToolTipCtrl::SetDelayTime(UINT nDelay) {
    SetDelayTime(TTDT_INITIAL, static_cast<int>(nDelay));
}

void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
    if (dwDuration == TTDT_AUTOMATIC) {
        // As on Windows: the others follow the initial delay.
        delays_[TTDT_INITIAL] = iTime;
        delays_[TTDT_RESHOW] = iTime / 5;
        delays_[TTDT_AUTOPOP] = iTime * 10;
        return;
    }
    if (dwDuration <= TTDT_INITIAL)
        delays_[dwDuration] = iTime;
}

int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
    return dwDuration <= TTDT_INITIAL ? delays_[dwDuration] : 0;
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case TTM_ACTIVATE:
            Activate(static_cast<BOOL>(wParam));
            return 0;
        case TTM_POP:
            Pop();
            return 0;
        case TTM_RELAYEVENT:
            RelayEvent(reinterpret_cast<LPMSG>(lParam));
            return 0;
        case TTM_GETTOOLCOUNT:
            return GetToolCount();
        case TTM_SETMAXTIPWIDTH:
            return SetMaxTipWidth(static_cast<int>(lParam));
        case TTM_GETMAXTIPWIDTH:
            return maxWidth_;
        case TTM_SETDELAYTIME:
            SetDelayTime(static_cast<DWORD>(wParam), static_cast<int>(LOWORD(lParam)));
            return 0;
        case TTM_UPDATE:
            return 0;
        case WM_DESTROY:
            Pop();
            delete watcher_.data();
            break;
        default:
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
