/*
 * Puts frame control bars on top of Qt widgets and builds the status bar from one label per pane.
 * A bar's window is created first, then AttachToFrame ties it to its owner and frame. On idle,
 * OnIdleUpdateCmdUI finds the target frame and calls the bar's OnUpdateCmdUI; the status bar then
 * runs a CStatusCmdUI over its panes, whose calls come back through SetPaneStyle and SetPaneText.
 * The state lives in m_panes and the labels only display it.
 */
#include "platform/afx/control_bar.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

int CControlBar::GetCount() const {
    return m_nCount;
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return CSize(0, 0);
    // The larger value wins in each direction: a hint of 80x20 with a minimum of 100x10 gives
    // 100x20.
    const QSize hint = widget->sizeHint().expandedTo(widget->minimumSize());
    return CSize(hint.width(), hint.height());
}

CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode) {
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

BOOL CControlBar::IsFloating() const {
    QWidget* widget = GetWidget();
    if (auto* toolBar = qobject_cast<QToolBar*>(widget);
        toolBar != nullptr && toolBar->isFloating())
        return TRUE;
    // The nearest dock widget decides, so a bar nested deeper inside a floating dock also counts
    // as floating.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            return dock->isFloating() ? TRUE : FALSE;
    }
    return FALSE;
}

void CControlBar::AttachToFrame(CWnd* pParentWnd) {
    SetOwner(pParentWnd);
    m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    // When the parent is not itself a frame, its enclosing frame becomes the dock site, while the
    // owner stays the direct parent.
    if (m_pDockSite == nullptr && pParentWnd != nullptr)
        m_pDockSite = pParentWnd->GetParentFrame();
    // The frame lists its bars in the order they were made, hidden ones too.
    if (m_pDockSite != nullptr)
        m_pDockSite->AddControlBar(this);
    // A caption given at creation did not pass WM_SETTEXT.
    CString title;
    GetWindowText(title);
    if (QWidget* widget = GetWidget(); widget != nullptr && !title.IsEmpty())
        widget->setWindowTitle(title.ToQString());
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM: {
            // The controls on a bar talk to the bar; what the bar does not take is the owner's
            // (the frame routes it as its own command), as if the controls were the frame's.
            LRESULT result = 0;
            if (OnWndMsg(message, wParam, lParam, &result))
                return result;
            CWnd* owner = GetOwner();
            // A bar that owns itself would send the message back to this same procedure without
            // end.
            if (owner == nullptr || owner == this)
                return 0;
            return owner->SendMessage(message, wParam, lParam);
        }
        case WM_SETTEXT: {
            // The title shows on the bar's dock widget or floating caption.
            const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
            if (QWidget* widget = GetWidget(); widget != nullptr && lParam != 0)
                widget->setWindowTitle(QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam)));
            return result;
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CControlBar::PostNcDestroy() {
    // Only an object made with new may set the flag, and nothing may touch a member after this
    // line.
    if (m_bAutoDelete)
        delete this;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // A hidden bar is skipped, so its elements catch up at the first idle update after it is
    // shown.
    if (!IsWindowVisible())
        return 0;
    CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    if (target == nullptr)
        target = GetParentFrame();
    if (target != nullptr)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

namespace {

// Updates one status pane: enabled panes show their text, disabled ones show none.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusBar* bar = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!bOn)
            style |= SBPS_DISABLED;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override {
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (nCheck != 0)
            style |= SBPS_POPOUT;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // On a disabled pane the text is stored but not shown until the pane is enabled again.
    void SetText(LPCSTR lpszText) override {
        bar->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }
};

}  // namespace

CStatusBar::~CStatusBar() = default;

QWidget* CStatusBar::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* bar = new QStatusBar(parent);
    bar->setSizeGripEnabled(false);
    return bar;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr)
        return FALSE;
    // The style is split in two: the default 0x50008200 leaves 0x8200 (CBRS_BOTTOM) in m_dwStyle
    // and gives the window 0x50000000 (WS_CHILD and WS_VISIBLE).
    m_dwStyle = BarStyleOf(dwStyle);
    if (!CWnd::CreateEx(0, nullptr, nullptr, WindowStyleOf(dwStyle), 0, 0, 0, 0, pParentWnd->m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    AttachToFrame(pParentWnd);
    // The main window takes ownership of the widget and lays it out; under another kind of parent
    // the bar stays an ordinary child. The cast holds because CreateWidget makes a QStatusBar.
    if (auto* window = qobject_cast<QMainWindow*>(pParentWnd->GetWidget()))
        window->setStatusBar(static_cast<QStatusBar*>(GetWidget()));
    return TRUE;
}

// Replaces the whole set of panes. An id without a string still gets a pane, with empty text, so
// indexes keep matching the caller's array; only the result turns FALSE.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (bar == nullptr || nIDCount < 0)
        return FALSE;
    for (Pane& p : m_panes) {
        // removeWidget only takes the label out of the layout and hides it, so the delete is
        // needed too.
        bar->removeWidget(p.label);
        delete p.label;
    }
    m_panes.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane{};
        pane.id = lpIDArray ? lpIDArray[i] : 0;
        pane.style = pane.id == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL;
        if (pane.id != 0) {
            const char* text = corvane::res::FindString(pane.id);
            if (text == nullptr)
                ok = FALSE;
            pane.text = text ? text : "";
        }
        pane.label = new QLabel(bar);
        // The string's width becomes the pane's minimum width, so the pane keeps its room while
        // its text is blanked or replaced by something shorter.
        pane.width = pane.label->fontMetrics().horizontalAdvance(pane.text.ToQString());
        bar->addWidget(pane.label, (pane.style & SBPS_STRETCH) ? 1 : 0);
        m_panes.push_back(pane);
        ApplyPane(i);
    }
    m_nCount = nIDCount;
    return ok;
}

void CStatusBar::ApplyPane(int index) {
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.label->setText((p.style & SBPS_DISABLED) ? QString() : p.text.ToQString());
    if (!(p.style & SBPS_STRETCH) && p.width > 0)
        p.label->setMinimumWidth(p.width);
    if (auto* bar = qobject_cast<QStatusBar*>(GetWidget())) {
        // QStatusBar has no call to change the stretch factor of a widget it already holds, so the
        // label is taken out and put back at the same index. Removal hides it, hence the show() at
        // the end.
        bar->removeWidget(p.label);
        bar->insertWidget(index, p.label, (p.style & SBPS_STRETCH) ? 1 : 0);
        p.label->show();
    }
}

// Returns the first match: with two separators, looking up 0 finds the earlier one. -1 means no
// pane has the id.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return 0;
    return m_panes[static_cast<size_t>(nIndex)].id;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    // RECT excludes its right and bottom edges, while QRect::right() is the last column inside: a
    // label at 10 with width 50 must give 60, not 59.
    const QRect r = m_panes[static_cast<size_t>(nIndex)].label->geometry();
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

CString CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return CString();
    return m_panes[static_cast<size_t>(nIndex)].text;
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
    rString = GetPaneText(nIndex);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL) {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return FALSE;
    Pane& p = m_panes[static_cast<size_t>(nIndex)];
    const CString text(lpszNewText);
    // Repeated idle updates with the same text end here and leave the label untouched.
    if (p.text == text)
        return TRUE;
    p.text = text;
    p.label->setText((p.style & SBPS_DISABLED) ? QString() : p.text.ToQString());
    return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    nID = 0;
    nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    const Pane& p = m_panes[static_cast<size_t>(nIndex)];
    nID = p.id;
    nStyle = p.style;
    cxWidth = p.width;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    Pane& p = m_panes[static_cast<size_t>(nIndex)];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    ApplyPane(nIndex);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return 0;
    return m_panes[static_cast<size_t>(nIndex)].style;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    Pane& p = m_panes[static_cast<size_t>(nIndex)];
    if (p.style == nStyle)
        return;
    // XOR leaves the bits that differ. Going from 0 to SBPS_DISABLED does not touch the stretch
    // bit, so only the text is refreshed; a changed stretch bit needs the label inserted again.
    const bool stretchChanged = ((p.style ^ nStyle) & SBPS_STRETCH) != 0;
    p.style = nStyle;
    if (stretchChanged)
        ApplyPane(nIndex);
    else
        p.label->setText((p.style & SBPS_DISABLED) ? QString() : p.text.ToQString());
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CStatusCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    // The bound is fixed before the loop, so a handler must not reduce the number of panes during
    // the update.
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].id;
        // Indicator panes without a handler stay as they are.
        if (state.m_nID != 0)
            state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xE700);
    }
}

void CControlBar::PlaceOnStyleSide(CWnd* pParentWnd) {
    auto* window = qobject_cast<QMainWindow*>(pParentWnd->GetWidget());
    auto* toolBar = qobject_cast<QToolBar*>(GetWidget());
    if (window == nullptr || toolBar == nullptr)
        return;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    // When several align bits are set the first test wins: bottom, then left, then right.
    // CBRS_ALIGN_TOP needs no test, as top is the preset.
    if (m_dwStyle & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (m_dwStyle & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (m_dwStyle & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    window->addToolBar(area, toolBar);
}

// Only the first newline splits the text: "Save the document\nSave" gives the prompt "Save the
// document" and the tip "Save". Without a newline the whole string is the prompt and the tip is
// empty.
CString corvane::afx::CommandStringPart(UINT id, bool tip) {
    const char* text = corvane::res::FindString(id);
    if (text == nullptr)
        return CString();
    const CString all(text);
    const int newline = all.Find('\n');
    if (tip)
        return newline < 0 ? CString() : all.Mid(newline + 1);
    return newline < 0 ? all : all.Left(newline);
}
