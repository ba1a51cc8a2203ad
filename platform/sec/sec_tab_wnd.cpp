/*
 * Wraps a QTabWidget as a window whose pages are themselves windows of the layer, and tells the
 * parent when the front page changes. A page is known by its QWidget: lookups go from window to
 * widget to index, and back through the widget's window record. Inserting, removing or activating
 * a tab can raise Qt's currentChanged signal, which OnCurrentChanged checks against
 * m_pActiveWidget before it refreshes the fonts and sends the message. That signal is connected in
 * Create, once the widget exists. Removed pages are moved under a hidden widget instead of being
 * destroyed.
 */
#include "platform/sec/sec_tab_wnd.h"

#include <QFontInfo>
#include <QIcon>
#include <QTabBar>
#include <QTabWidget>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(SECTabWndBase, CWnd)
IMPLEMENT_DYNCREATE(SECTabWnd, SECTabWndBase)
IMPLEMENT_DYNCREATE(SEC3DTabWnd, SECTabWndBase)

SECTabWndBase::~SECTabWndBase() = default;

// The parking widget is a child of the tab widget, so Qt deletes both together; pages put under it
// stay out of sight because it is hidden.
QWidget* SECTabWndBase::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    tabs->setTabPosition(TabsOnTop() ? QTabWidget::North : QTabWidget::South);
    tabs->setDocumentMode(!TabsOnTop());
    tabs->setIconSize(QSize(16, 16));
    m_pParking = new QWidget(tabs);
    m_pParking->hide();
    return tabs;
}

QTabWidget* SECTabWndBase::GetTabWidget() const {
    return qobject_cast<QTabWidget*>(GetWidget());
}

BOOL SECTabWndBase::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr)
        return FALSE;
    if (!CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // The lambda keeps the window handle, not this, and looks the object up each time the signal
    // fires. The tab widget is the context object, so the connection ends with it.
    const HWND self = m_hWnd;
    QObject::connect(GetTabWidget(), &QTabWidget::currentChanged, GetTabWidget(),
                     [self](int index) {
                         if (auto* tabs = DYNAMIC_DOWNCAST(SECTabWndBase, CWnd::FromHandle(self)))
                             tabs->OnCurrentChanged(index);
                     });
    return TRUE;
}

void SECTabWndBase::OnCurrentChanged(int index) {
    QTabWidget* tabs = GetTabWidget();
    QWidget* now = index >= 0 ? tabs->widget(index) : nullptr;
    // Tabs inserted or removed before the active one move it without changing it.
    if (now == m_pActiveWidget)
        return;
    // The new tab is already current here, so indexOf gives the previous page's index as it is
    // now, or -1 if that page has just been removed. With pages A, B and C, going from A to C
    // sends nNewTab 2 and nPrevTab 0.
    int previous = -1;
    if (m_pActiveWidget != nullptr)
        previous = tabs->indexOf(m_pActiveWidget);
    // Stored before the message goes out, so that a parent which switches tabs inside its handler
    // is compared with the right page.
    m_pActiveWidget = now;
    ApplyFonts();
    if (now == nullptr)
        return;
    // The record lives on the stack: the parent must read it while handling the message and not
    // keep the pointer.
    SECTabNotify info{index, GetDlgCtrlID(), previous, GetTabWnd(index)};
    if (CWnd* parent = GetParent())
        parent->SendMessage(TWM_TABACTIVATED, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&info));
}

CWnd* SECTabWndBase::CreateTabView(CRuntimeClass* pViewClass, CCreateContext* pContext, UINT nID) {
    if (pViewClass == nullptr || m_hWnd == nullptr)
        return nullptr;
    CObject* object = pViewClass->CreateObject();
    // A class whose objects are not CWnds is refused. A null object also casts to null, and
    // deleting null does nothing.
    auto* view = dynamic_cast<CWnd*>(object);
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    // Id 0 asks for the first free pane id above AFX_IDW_PANE_FIRST: with 0xE901 and 0xE902 taken,
    // the new view gets 0xE903. The search goes no further than AFX_IDW_PANE_LAST.
    if (nID == 0) {
        nID = AFX_IDW_PANE_FIRST + 1;
        while (GetDlgItem(static_cast<int>(nID)) != nullptr && nID < AFX_IDW_PANE_LAST)
            ++nID;
    }
    CCreateContext context;
    if (pContext != nullptr)
        context = *pContext;
    context.m_pNewViewClass = pViewClass;
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID,
                      &context)) {
        if (view->m_hWnd == nullptr)
            delete view;
        return nullptr;
    }
    return view;
}

CWnd* SECTabWndBase::AddTab(CRuntimeClass* pViewClass, LPCSTR lpszLabel, CCreateContext* pContext,
                            UINT nID) {
    return InsertTab(pViewClass, GetTabCount(), lpszLabel, pContext, nID);
}

void SECTabWndBase::AddTab(CWnd* pWnd, LPCSTR lpszLabel) {
    InsertTab(pWnd, GetTabCount(), lpszLabel);
}

CWnd* SECTabWndBase::InsertTab(CRuntimeClass* pViewClass, int nIndex, LPCSTR lpszLabel,
                               CCreateContext* pContext, UINT nID) {
    CWnd* view = CreateTabView(pViewClass, pContext, nID);
    if (view != nullptr)
        InsertTab(view, nIndex, lpszLabel);
    return view;
}

// A null window, one without a widget, or one that is already a page is ignored without notice.
// The first page becomes current inside insertTab, so the parent gets its message before this
// returns.
void SECTabWndBase::InsertTab(CWnd* pWnd, int nIndex, LPCSTR lpszLabel) {
    QTabWidget* tabs = GetTabWidget();
    QWidget* widget = pWnd ? pWnd->GetWidget() : nullptr;
    if (tabs == nullptr || widget == nullptr || tabs->indexOf(widget) >= 0)
        return;
    if (nIndex < 0 || nIndex > tabs->count())
        nIndex = tabs->count();
    tabs->insertTab(nIndex, widget, QStringFromCp1252(lpszLabel));
    // Only the tab in front is shown (a parked page comes back hidden); shown behind it, a
    // page would draw through the one in front.
    if (tabs->currentWidget() == widget)
        widget->show();
}

void SECTabWndBase::RemoveTab(int nIndex) {
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr || nIndex < 0 || nIndex >= tabs->count())
        return;
    // The page is fetched before removeTab, after which nIndex would name its right-hand
    // neighbour. Qt's removeTab does not delete the page, so it can be given a new parent here.
    QWidget* widget = tabs->widget(nIndex);
    tabs->removeTab(nIndex);
    widget->setParent(m_pParking);
    widget->hide();
    if (tabs->count() == 0)
        m_pActiveWidget = nullptr;
}

void SECTabWndBase::RemoveTab(CWnd* pWnd) {
    int index = -1;
    if (FindTab(pWnd, index))
        RemoveTab(index);
}

BOOL SECTabWndBase::FindTab(const CWnd* pWnd, int& nTab) const {
    QTabWidget* tabs = GetTabWidget();
    QWidget* widget = pWnd ? pWnd->GetWidget() : nullptr;
    nTab = (tabs != nullptr && widget != nullptr) ? tabs->indexOf(widget) : -1;
    return nTab >= 0;
}

void SECTabWndBase::EnableTab(int nIndex, BOOL bEnable) {
    if (QTabWidget* tabs = GetTabWidget())
        tabs->setTabEnabled(nIndex, bEnable != FALSE);
}

void SECTabWndBase::EnableTab(CWnd* pWnd, BOOL bEnable) {
    int index = -1;
    if (FindTab(pWnd, index))
        EnableTab(index, bEnable);
}

BOOL SECTabWndBase::IsTabEnabled(int nIndex) const {
    QTabWidget* tabs = GetTabWidget();
    return tabs != nullptr && nIndex >= 0 && nIndex < tabs->count() && tabs->isTabEnabled(nIndex);
}

// IsTabEnabled checks the range as well. Choosing the tab that is already current raises no
// signal, so the parent hears nothing.
void SECTabWndBase::ActivateTab(int nIndex) {
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr || !IsTabEnabled(nIndex))
        return;
    tabs->setCurrentIndex(nIndex);
}

void SECTabWndBase::ActivateTab(CWnd* pWnd) {
    int index = -1;
    if (FindTab(pWnd, index))
        ActivateTab(index);
}

BOOL SECTabWndBase::GetActiveTab(int& nIndex) const {
    QTabWidget* tabs = GetTabWidget();
    nIndex = tabs ? tabs->currentIndex() : -1;
    return nIndex >= 0;
}

BOOL SECTabWndBase::GetActiveTab(CWnd*& pWnd) const {
    pWnd = GetActiveWnd();
    return pWnd != nullptr;
}

CWnd* SECTabWndBase::GetActiveWnd() const {
    int index = -1;
    return GetActiveTab(index) ? GetTabWnd(index) : nullptr;
}

CWnd* SECTabWndBase::GetTabWnd(int nIndex) const {
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr || nIndex < 0 || nIndex >= tabs->count())
        return nullptr;
    corvane::win::WindowRecord* rec = corvane::win::FindRecordOfWidget(tabs->widget(nIndex));
    return rec ? CWnd::FromHandle(rec->hwnd) : nullptr;
}

int SECTabWndBase::GetTabCount() const {
    QTabWidget* tabs = GetTabWidget();
    return tabs ? tabs->count() : 0;
}

CString SECTabWndBase::GetTabLabel(int nIndex) const {
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr || nIndex < 0 || nIndex >= tabs->count())
        return CString();
    return CString(Cp1252FromQString(tabs->tabText(nIndex)).c_str());
}

void SECTabWndBase::RenameTab(int nIndex, LPCSTR lpszLabel) {
    if (QTabWidget* tabs = GetTabWidget())
        tabs->setTabText(nIndex, QStringFromCp1252(lpszLabel));
}

BOOL SECTabWndBase::GetTabRect(int nIndex, LPRECT lpRect) const {
    *lpRect = RECT{0, 0, 0, 0};
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr || nIndex < 0 || nIndex >= tabs->count())
        return FALSE;
    QTabBar* bar = tabs->tabBar();
    // tabRect is in the tab bar's coordinates; mapTo gives the shift to the tab window's.
    // QRect::right() is left + width - 1, so the Win32 right edge is computed from the width: a
    // tab at 0 that is 80 wide gives 80, not 79.
    const QRect r = bar->tabRect(nIndex).translated(bar->mapTo(tabs, QPoint(0, 0)));
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

void SECTabWndBase::SetTabIcon(int nIndex, HICON hIcon) {
    if (QTabWidget* tabs = GetTabWidget())
        tabs->setTabIcon(nIndex, hIcon ? corvane::win::IconOf(hIcon) : QIcon());
}

void SECTabWndBase::SetTabIcon(int nIndex, UINT nIDIcon) {
    SetTabIcon(nIndex, ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDIcon)));
}

void SECTabWndBase::SetFontActiveTab(CFont* pFont, BOOL) {
    m_pFontActive = pFont;
    ApplyFonts();
}

void SECTabWndBase::SetFontInactiveTab(CFont* pFont, BOOL) {
    m_pFontInactive = pFont;
    ApplyFonts();
}

// Runs on a change of page as well as from the two setters, so the CFont objects are read again
// long after the setters have returned.
void SECTabWndBase::ApplyFonts() {
    QTabWidget* tabs = GetTabWidget();
    if (tabs == nullptr)
        return;
    QTabBar* bar = tabs->tabBar();
    // Setting a style sheet re-styles the bar even when it is the same: the same fonts given
    // again (a view re-applies its fonts each time it is filled) cost nothing.
    if (m_pFontInactive != nullptr) {
        const QFont inactive = corvane::gdi::FontOf(static_cast<HFONT>(*m_pFontInactive));
        if (bar->font() != inactive)
            bar->setFont(inactive);
    }
    // Stays empty when there is no active font, which takes an earlier rule away.
    QString sheet;
    if (m_pFontActive != nullptr) {
        // A tab bar has one font; the selected tab's label gets the active font's face, size
        // and weight through the style sheet.
        const QFont active = corvane::gdi::FontOf(static_cast<HFONT>(*m_pFontActive));
        // QFontInfo describes the font really used; QFont::pixelSize() is -1 for a font set in
        // points and could not go into the rule. A bold font shown at 12 pixels yields font-size
        // 12px and weight 700.
        const QFontInfo info(active);
        sheet = QStringLiteral(
                    "QTabBar::tab:selected { font-family: \"%1\"; "
                    "font-size: %2px; font-weight: %3; }")
                    .arg(info.family())
                    .arg(info.pixelSize())
                    .arg(active.bold() ? 700 : 400);
    }
    if (bar->styleSheet() != sheet)
        bar->setStyleSheet(sheet);
}
