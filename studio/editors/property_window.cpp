/*
 * Hosts a property sheet inside an action editor and keeps it as large as the editor's client
 * area, and supplies an empty form for actions without anything to edit. The sheet object is made
 * in the constructor, but its window only in OnCreate, so the code in between and after tests for
 * both. An editor that has no action yet takes the owner document's selected one when it is
 * activated.
 */
#include "studio/editors/property_window.h"

#include "platform/afx/dc.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/core/resources.h"
#include "studio/editors/action_item.h"
#include "studio/services/zelta_document.h"

namespace {

constexpr const char* kSheetCaption = "PropertyDlg";

const corvane::res::DialogTemplate kPropertiesForm = {0, 0,  200,     150, WS_CHILD,
                                                      0, "", nullptr, 0,   {}};
const corvane::res::DialogTemplate kNothingForm = {0, 0, 200, 150, WS_CHILD, 0, "", nullptr, 0, {}};

}  // namespace

// --- CPropertyWindow ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CPropertyWindow, CActionWindow)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CPropertyWindow::CPropertyWindow() : CActionWindow(kFormTemplate) {
    corvane::res::RegisterDialogOnce(kFormTemplate, &kPropertiesForm);
    // The factory is optional. When it is set but returns null there is no sheet at all, and
    // OnCreate then fails the creation of the window.
    const auto& create = corvane::shell::EditorSheets().createPropertySheet;
    if (create)
        m_pSheet = create(kSheetCaption);
    else
        m_pSheet = std::make_unique<CPropertySheet>(kSheetCaption, nullptr, 0);
}

CPropertyWindow::~CPropertyWindow() = default;

int CPropertyWindow::OnCreate(LPCREATESTRUCT lpcs) {
    if (CActionWindow::OnCreate(lpcs) == -1)
        return -1;
    // The sheet's window is a child of this one, so it can be created only after the base class
    // has finished its own creation.
    if (m_pSheet == nullptr || !m_pSheet->Create(this, WS_CHILD | WS_VISIBLE, 0))
        return -1;
    return 0;
}

void CPropertyWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    FitSheet();
    if (m_pSheet != nullptr && m_pSheet->GetSafeHwnd() != nullptr)
        m_pSheet->ShowWindow(SW_SHOW);
}

void CPropertyWindow::FitSheet() {
    if (m_pSheet == nullptr || m_pSheet->GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_pSheet->SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
    // Selecting page 0 of a sheet without pages is avoided here, since the fallback sheet has
    // none.
    if (m_pSheet->GetPageCount() > 0)
        m_pSheet->SetActivePage(0);
}

void CPropertyWindow::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    // A size message can arrive before the sheet has a window. Unlike FitSheet, this leaves the
    // active page alone, so resizing does not throw the user back to the first page.
    if (m_pSheet != nullptr && m_pSheet->GetSafeHwnd() != nullptr)
        m_pSheet->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertyWindow::OnShowWindow(BOOL bShow, UINT nStatus) {
    CActionWindow::OnShowWindow(bShow, nStatus);
    if (bShow)
        EnableControls();
}

void CPropertyWindow::EnableControls() {
    // The plain fallback sheet is not of this class; for it the cast gives null and nothing
    // happens.
    if (auto* pSheet = dynamic_cast<corvane::shell::CPropertyWindowSheetBase*>(m_pSheet.get()))
        pSheet->EnableControls();
}

CWnd* CPropertyWindow::GetTreePane() const {
    auto* pSplitter = dynamic_cast<CSplitterWnd*>(GetParent());
    return pSplitter != nullptr ? pSplitter->GetPane(0, 0) : nullptr;
}

void CPropertyWindow::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    // The view's own activation only: the sheet follows the tree's selection itself, so the
    // editor announces nothing and selects no data source.
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    // Only an editor without an action binds itself here; later activations keep the action it
    // has. The item is told of its pane editor after SetAction has loaded it.
    if (m_pActionItem == nullptr && pOwner != nullptr) {
        if (CActionItem* pItem = pOwner->GetSelectedAction()) {
            SetAction(pItem, pOwner->GetActionItemList());
            pItem->SetPaneEditor(this);
        }
    }
    UpdateFrameTitle();
}

// --- CNULLActionWindow -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNULLActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CNULLActionWindow, CActionWindow)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CNULLActionWindow::CNULLActionWindow() : CActionWindow(kFormTemplate) {
    corvane::res::RegisterDialogOnce(kFormTemplate, &kNothingForm);
}

CNULLActionWindow::~CNULLActionWindow() = default;

void CNULLActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(-1, 360), CPoint(-1, -1), CPoint(470, 220));
    // Nothing to scroll to: a pane smaller than the template shows no scroll bars.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
}

void CNULLActionWindow::OnPaint() {
    // Nothing is drawn, but the paint DC must be constructed: it validates the update region, and
    // without that Windows would go on sending WM_PAINT.
    CPaintDC dc(this);
}

void CNULLActionWindow::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
}
