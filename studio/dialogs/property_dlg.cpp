/*
 * Hosts the properties sheet in a dialog bar and keeps window, caption and size in step with it.
 * OnCreate makes the sheet as a child, and OnSize stretches it over the client area. The active
 * page's size comes back from the sheet through SetFixedSize, and CalcFixedLayout hands it to the
 * bar's layout. Match requests go to whichever page is active.
 */
#include "studio/dialogs/property_dlg.h"

#include "platform/core/resources.h"
#include "studio/shell/core/broadcast_codes.h"

namespace {

constexpr const char* kSheetCaption = "PropertyDlg";

// An empty template: the bar has no controls of its own, since the sheet made in OnCreate fills
// it.
const corvane::res::DialogTemplate kBar = {0,       0, 200, 150, WS_CHILD, 0, "Properties",
                                           nullptr, 0, {}};

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyDlg, SECDialogBar)

BEGIN_MESSAGE_MAP(CPropertyDlg, SECDialogBar)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertyDlg::CPropertyDlg() : m_sheet(kSheetCaption, nullptr, 0) {
    corvane::res::RegisterDialogOnce(kTemplate, &kBar);
}

CPropertyDlg::~CPropertyDlg() {
    if (m_sheet.GetSafeHwnd() != nullptr && ::IsWindow(m_sheet.m_hWnd))
        m_sheet.DestroyWindow();
}

int CPropertyDlg::OnCreate(LPCREATESTRUCT lpcs) {
    if (SECDialogBar::OnCreate(lpcs) == -1)
        return -1;
    // A return of -1 makes window creation fail, so the bar does not exist without its sheet.
    if (!m_sheet.Create(this, WS_CHILD | WS_VISIBLE, 0))
        return -1;
    LayoutSheet();
    return 0;
}

CString CPropertyDlg::GetCaption() const {
    if (m_hWnd == nullptr)
        return m_strTitle;
    CString text;
    GetWindowText(text);
    return text;
}

void CPropertyDlg::SetCaption(LPCSTR lpszText) {
    const CString text = lpszText != nullptr ? lpszText : "";
    // A text already held is not written again to the three windows below.
    if (text == m_strTitle || m_hWnd == nullptr)
        return;
    m_strTitle = text;
    if (CWnd* pParent = GetParent())
        pParent->SetWindowText(text);
    SetWindowText(text);
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetWindowText(text);
}

CPropertyDlgPage* CPropertyDlg::GetActivePropertyPage() {
    if (m_sheet.GetSafeHwnd() == nullptr || !::IsWindow(m_sheet.m_hWnd))
        return nullptr;
    return dynamic_cast<CPropertyDlgPage*>(m_sheet.GetActivePage());
}

void CPropertyDlg::ShowMatch(const CActionMatch& match) {
    if (CPropertyDlgPage* pPage = GetActivePropertyPage())
        pPage->ShowMatch(&match);
}

BOOL CPropertyDlg::ReplaceMatch(const CActionMatch& match, LPCSTR lpszWhole,
                                LPCSTR lpszReplacement) {
    CPropertyDlgPage* pPage = GetActivePropertyPage();
    if (pPage == nullptr)
        return FALSE;
    const CString whole = lpszWhole != nullptr ? lpszWhole : "";
    const CString replacement = lpszReplacement != nullptr ? lpszReplacement : "";
    return pPage->ReplaceMatch(&match, &whole, &replacement);
}

void CPropertyDlg::RefreshActivePage() {
    m_sheet.UpdateActivePageStates();
}

void CPropertyDlg::LayoutSheet() {
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_sheet.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

CSize CPropertyDlg::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // Until a page has asked for a size, m_fixedSize is (0, 0) and the base computes the layout.
    if (m_fixedSize.cx > 0 && m_fixedSize.cy > 0)
        return m_fixedSize;
    return SECDialogBar::CalcFixedLayout(bStretch, bHorz);
}

void CPropertyDlg::SetFixedSize(const CSize& size) {
    if (size == m_fixedSize)
        return;
    m_fixedSize = size;
    // A docked bar only stores the size, which the next call of CalcFixedLayout returns; a
    // floating one is laid out at once.
    if (m_hWnd != nullptr && IsFloating())
        RecalcFixedSize();
}

void CPropertyDlg::OnSize(UINT nType, int cx, int cy) {
    SECDialogBar::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the bar is being created, before the sheet has a window.
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertyDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    SECDialogBar::OnShowWindow(bShow, nStatus);
    if (bShow) {
        // The sheet is a child: it learns of the showing from here.
        m_sheet.SendMessage(WM_SHOWWINDOW, TRUE, 0);
        // Control states may have gone stale while the window was hidden.
        RefreshActivePage();
    }
}

void CPropertyDlg::OnClose() {
    Default();
}
