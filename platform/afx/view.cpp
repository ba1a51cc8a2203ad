#include "platform/afx/view.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= static_cast<LONG>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    CFrameWnd* frame = GetParentFrame();
    if (frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
    // Views belong to their frame's window tree and go with it.
    delete this;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this) {
        // The focus follows the active view unless it is already inside it.
        CWnd* focus = GetFocus();
        if (focus != this && !IsChild(focus))
            SetFocus();
    }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::IsSelected(const CObject*) const {
    return FALSE;
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    CFrameWnd* frame = GetParentFrame();
    if (frame != nullptr) {
        frame->SetActiveView(this);
        // An MDI child clicked while another is active comes to the front.
        CFrameWnd* top = frame->GetTopLevelFrame();
        if (top != nullptr && top != frame && top->GetActiveFrame() != frame)
            frame->ActivateFrame();
    }
    return result;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {

// A view repaints on a focus change only where its own handlers ask, as a window does: Qt's
// handlers would repaint the whole view, with every parent under it, each time the focus enters
// or leaves (a pane editor takes the focus on activation and gives it back at once).
class ScrollViewArea : public QAbstractScrollArea {
public:
    using QAbstractScrollArea::QAbstractScrollArea;

protected:
    void focusInEvent(QFocusEvent* event) override { event->accept(); }
    void focusOutEvent(QFocusEvent* event) override { event->accept(); }
};

}  // namespace

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

QWidget* CScrollView::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* area = new ScrollViewArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Scrolling repaints the client area; OnPrepareDC moves the origin.
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area->viewport(),
                     qOverload<>(&QWidget::update));
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area->viewport(),
                     qOverload<>(&QWidget::update));
    return area;
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_bScaleToFit = FALSE;
    m_pageDev = sizePage;
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalLog.cy / 10;
    m_lineDev = sizeLine;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    if (m_lineDev.cy == 0)
        m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    UpdateBars();
}

void CScrollView::SetScaleToFitSize(SIZE sizeTotal) {
    m_totalLog = sizeTotal;
    m_bScaleToFit = TRUE;
    UpdateBars();
}

void CScrollView::UpdateBars() {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (area == nullptr)
        return;
    if (m_bScaleToFit) {
        area->horizontalScrollBar()->setRange(0, 0);
        area->verticalScrollBar()->setRange(0, 0);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    const QSize view = area->viewport()->size();
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    h->setRange(0, std::max(0, static_cast<int>(m_totalLog.cx) - view.width()));
    v->setRange(0, std::max(0, static_cast<int>(m_totalLog.cy) - view.height()));
    h->setPageStep(std::max<int>(1, m_pageDev.cx));
    v->setPageStep(std::max<int>(1, m_pageDev.cy));
    h->setSingleStep(std::max<int>(1, m_lineDev.cx));
    v->setSingleStep(std::max<int>(1, m_lineDev.cy));
    // Setting the policies after the ranges shows or hides the bars for the new ranges at once:
    // Qt otherwise does it in a queued call, after the view may have been painted with bars it
    // no longer needs, and then paints the view again at its new size.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CPoint CScrollView::GetScrollPosition() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (area == nullptr)
        return CPoint(0, 0);
    return CPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

void CScrollView::ScrollToPosition(POINT pt) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (area == nullptr)
        return;
    area->horizontalScrollBar()->setValue(pt.x);
    area->verticalScrollBar()->setValue(pt.y);
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                                       SIZE& sizeLine) const {
    nMapMode = m_nMapMode;
    sizeTotal = m_totalLog;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    CView::OnPrepareDC(pDC, pInfo);
    if (pDC == nullptr || m_bScaleToFit)
        return;
    const CPoint pos = GetScrollPosition();
    pDC->SetViewportOrg(-pos.x, -pos.y);
}
