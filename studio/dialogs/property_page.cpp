/*
 * Gives the pages of the properties window their common behaviour. When a page's window is made,
 * OnInitDialog calls RefreshItems for the first load; a selection-following page then registers
 * its codes, and later broadcasts arrive through OnBroadcastMessage at the virtual OnBroadcast.
 * OnDestroy ends the registration, so it lasts exactly as long as the window. The control helpers
 * do nothing, or return an empty text, while the page has no window.
 */
#include "studio/dialogs/property_page.h"

#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/workspace/core/project_item.h"

namespace {

const corvane::res::DialogItemTemplate kNothingItems[] = {
    {"STATIC", 1001, "No properties available.", 7, 7, 150, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
};
const corvane::res::DialogTemplate kNothing = {0, 0,  200,     40, WS_CHILD | DS_CONTROL,
                                               0, "", nullptr, 0,  kNothingItems};

}  // namespace

IMPLEMENT_DYNCREATE(CPropertyDlgPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropertyDlgPage, CPropertyPage)
ON_WM_DESTROY()
ON_MESSAGE(BroadcastMessage, &CPropertyDlgPage::OnBroadcastMessage)
END_MESSAGE_MAP()

CPropertyDlgPage::CPropertyDlgPage() : CPropertyPage(kTemplate, 0) {
    corvane::res::RegisterDialogOnce(kTemplate, &kNothing);
}

CPropertyDlgPage::CPropertyDlgPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption) {}

CPropertyDlgPage::~CPropertyDlgPage() = default;

BOOL CPropertyDlgPage::ReplaceMatch(const CActionMatch*, const CString*, const CString*) {
    return FALSE;
}

BOOL CPropertyDlgPage::SetItems(CProjectItemList*) {
    return TRUE;
}

BOOL CPropertyDlgPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The list lives only for this call, so an override of RefreshItems must not keep a pointer to
    // it. The call comes after the base has set up the dialog, when the controls exist.
    CProjectItemList scratch;
    RefreshItems(scratch);
    return TRUE;
}

BOOL CPropertyDlgPage::OnSetActive() {
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    // The page may have been behind another tab while the state its controls depend on changed.
    UpdateControlStates();
    return TRUE;
}

BOOL CPropertyDlgPage::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices())
            pFrame->ShowPropertyWindow(FALSE);
        // Taken even without a main frame; passed on, Escape would reach the dialog's keyboard
        // handling as Cancel.
        return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

void CPropertyDlgPage::EnableControl(UINT nID, BOOL bEnable) {
    if (CWnd* pControl = GetSafeHwnd() != nullptr ? GetDlgItem(nID) : nullptr)
        pControl->EnableWindow(bEnable);
}

CPropertyDlgSheet* CPropertyDlgPage::GetDlgSheet() const {
    return dynamic_cast<CPropertyDlgSheet*>(GetSheet());
}

CWnd* CPropertyDlgPage::GetSelectionSource() const {
    CPropertyDlgSheet* pSheet = GetDlgSheet();
    return pSheet != nullptr ? pSheet->GetSelectionSource() : nullptr;
}

BOOL CPropertyDlgPage::IsHostVisible() const {
    // The page's parent is the sheet and the sheet's parent is the host. IsWindowVisible is also
    // false when a window above the host is hidden.
    CWnd* pSheet = GetSafeHwnd() != nullptr ? GetParent() : nullptr;
    CWnd* pHost = pSheet != nullptr ? pSheet->GetParent() : nullptr;
    return pHost != nullptr && pHost->IsWindowVisible();
}

void CPropertyDlgPage::ShowText(UINT nID, const CString& text, int) {
    // The layer's limit holds back what the user types, never a text set here, so a stored text
    // longer than the limit shows whole.
    if (CWnd* pControl = GetSafeHwnd() != nullptr ? GetDlgItem(nID) : nullptr) {
        // An edit announces its change during SetWindowText, so the scope must already be open. It
        // counts rather than flags: inside a page's own Loading scope the count goes 1, 2, 1, and
        // the page still counts as loading afterwards.
        const Loading loading(this);
        pControl->SetWindowText(text);
    }
}

CString CPropertyDlgPage::ControlText(UINT nID) const {
    CString text;
    if (CWnd* pControl = GetSafeHwnd() != nullptr ? GetDlgItem(nID) : nullptr)
        pControl->GetWindowText(text);
    return text;
}

void CPropertyDlgPage::RegisterBroadcasts(const UINT* codes) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, codes);
}

void CPropertyDlgPage::ActivateSelf() {
    if (CPropertySheet* pSheet = GetSheet(); pSheet != nullptr && pSheet->GetActivePage() != this)
        pSheet->SetActivePage(this);
}

void CPropertyDlgPage::SelectRange(UINT nID, int start, int length, BOOL bComboBox) {
    CWnd* pControl = GetSafeHwnd() != nullptr ? GetDlgItem(nID) : nullptr;
    if (pControl == nullptr)
        return;
    // The focus comes first, because gaining it can change a control's selection; the range sent
    // next then has the last word.
    pControl->SetFocus();
    if (bComboBox) {
        // Both messages take an end position, not a length: start 5 and length 3 send 5 and 8,
        // which selects the characters at 5, 6 and 7.
        pControl->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, start + length));
        return;
    }
    pControl->SendMessage(EM_SETSEL, WPARAM(start), LPARAM(start + length));
    // EM_SETSEL does not scroll, so a match further down a long text would stay out of view.
    pControl->SendMessage(EM_SCROLLCARET, 0, 0);
}

void CPropertyDlgPage::ReplaceSelection(UINT nID, const CString& text) {
    if (CWnd* pControl = GetSafeHwnd() != nullptr ? GetDlgItem(nID) : nullptr)
        pControl->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(LPCSTR(text)));
}

LRESULT CPropertyDlgPage::OnBroadcast(UINT, LPARAM) {
    return 0;
}

LRESULT CPropertyDlgPage::OnBroadcastMessage(WPARAM wParam, LPARAM lParam) {
    // The result of OnBroadcast is dropped: a page cannot answer the sender.
    OnBroadcast(static_cast<UINT>(wParam), lParam);
    return 0;
}

void CPropertyDlgPage::OnDestroy() {
    CPropertyPage::OnDestroy();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
}

IMPLEMENT_DYNAMIC(CSelectionFollowingPage, CPropertyDlgPage)

CSelectionFollowingPage::CSelectionFollowingPage(UINT nIDTemplate, UINT nIDCaption,
                                                 const UINT* codes)
    : CPropertyDlgPage(nIDTemplate, nIDCaption), m_codes(codes) {}

BOOL CSelectionFollowingPage::OnInitDialog() {
    // The first load runs before the registration, so no announcement can reach a page that has
    // not loaded yet.
    CPropertyDlgPage::OnInitDialog();
    RegisterBroadcasts(m_codes);
    return TRUE;
}

LRESULT CSelectionFollowingPage::OnBroadcast(UINT code, LPARAM data) {
    // The list belongs to the sender and is used only during the call. Other registered codes do
    // nothing here; a page that needs them overrides OnBroadcast.
    if (code == kBroadcastProjectSelectionChanged)
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    return 0;
}
