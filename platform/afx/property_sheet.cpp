/*
 * Shows a set of pages one at a time under a tab row, as a child window or as a modal dialog with
 * buttons. Tab clicks, keys, SetActivePage and page removal all switch pages through Activate,
 * where the page being left may refuse. A page gets its window when it is first activated, so OK,
 * Apply and Cancel pass over pages that have none. The sheet keeps plain pointers to its pages and
 * does not delete them. A modal run builds the window, takes a prepared answer or runs Qt's dialog
 * loop, and reads m_nModalResult, where -1 means not ended yet.
 */
#include "platform/afx/property_sheet.h"

#include <QDialog>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/modal_windows.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr UINT kTabControlId = 0x3020;

// The tab row of a sheet.
class CSheetTabs : public CWnd {
protected:
    QWidget* CreateWidget(const CREATESTRUCT&, QWidget* parent) override {
        auto* bar = new QTabBar(parent);
        bar->setDrawBase(true);
        // Keeps tabs at their own width; otherwise the style may stretch them across the whole
        // row.
        bar->setExpanding(false);
        return bar;
    }
};

// Null while no tab window exists, which lets callers such as RemovePage run before the sheet is
// built.
QTabBar* TabBarOf(CWnd* tabs) {
    return tabs ? qobject_cast<QTabBar*>(tabs->GetWidget()) : nullptr;
}

}  // namespace

// The widget of a modal sheet: Qt's ways of closing it become the Cancel button.
class CSheetDialogWidget : public QDialog {
public:
    explicit CSheetDialogWidget(QWidget* parent) : QDialog(parent) {}

    // Escape and the title bar's close button end up here. Unless EndDialog is at work (ending_),
    // the call becomes a Cancel command, so the active page can still refuse in OnQueryCancel and
    // keep the dialog open. If it agrees, EndDialog calls done again with ending_ set, and that
    // second call really closes. A widget without a sheet object closes directly.
    void done(int result) override {
        auto* sheet =
            DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandle(corvane::win::HandleOfWidget(this)));
        if (!sheet || sheet->ending_) {
            QDialog::done(result);
            return;
        }
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
};

// =============================================================================================
// CPropertyPage

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) {
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName) {
    m_psp.pszTemplate = lpszTemplateName;
    m_nIDCaption = nIDCaption;
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
    // The number is carried inside the pointer value, so this "name" must not be read as text.
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_psp.pszTemplate = m_lpszTemplateName;
    m_nIDCaption = nIDCaption;
}

// While firstSetActive_ is set, activation moves no data; later activations copy the members to
// the controls again. RemovePage and the end of a modal run set the flag anew, because the page's
// next window counts as a first one.
BOOL CPropertyPage::OnSetActive() {
    if (firstSetActive_) {
        firstSetActive_ = false;
        return TRUE;
    }
    UpdateData(FALSE);
    return TRUE;
}

// Copies the controls to the members. A failed validation returns FALSE, which makes Activate,
// Apply and PressOk stop and leaves the page in front.
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

// An override that does not call this one leaves the page marked as modified.
void CPropertyPage::OnOK() {
    modified_ = false;
}

void CPropertyPage::OnCancel() {}

// Goes through OnOK, so a page that overrides only OnOK stores its data for both Apply and OK.
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged) {
    modified_ = bChanged != FALSE;
    if (sheet_ && sheet_->m_hWnd) {
        if (HWND apply = ::GetDlgItem(sheet_->m_hWnd, ID_APPLY_NOW)) {
            // The button serves all pages, so clearing one page's mark must not disable it while
            // another is still modified. Child sheets and sheets with PSH_NOAPPLYNOW have no such
            // button and skip this.
            bool any = false;
            for (int i = 0; i < sheet_->GetPageCount(); ++i) {
                any = any || sheet_->GetPage(i)->IsModified();
            }
            ::EnableWindow(apply, any);
        }
    }
}

void CPropertyPage::CancelToClose() {
    if (sheet_ && sheet_->m_hWnd) {
        ::SetDlgItemText(sheet_->m_hWnd, IDOK, "Close");
        if (HWND cancel = ::GetDlgItem(sheet_->m_hWnd, IDCANCEL)) {
            ::EnableWindow(cancel, FALSE);
        }
    }
}

// The first source that yields a caption wins: the member text, the title if PSP_USETITLE is set,
// the string resource, then the template's own caption. A string that fails to load falls through
// to the template, and the last resort is an empty text.
CString CPropertyPage::GetCaption() const {
    if (!m_strCaption.IsEmpty()) {
        return m_strCaption;
    }
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) {
        return CString(m_psp.pszTitle);
    }
    CString caption;
    if (m_nIDCaption != 0 && caption.LoadString(m_nIDCaption)) {
        return caption;
    }
    const corvane::res::DialogTemplate* t = FindTemplate();
    return CString(t && t->caption ? t->caption : "");
}

// =============================================================================================
// CPropertySheet

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(pszCaption, pParentWnd, iSelectPage);
}

// The window goes while the pages are still linked. Clearing the back pointers afterwards keeps
// pages that outlive the sheet from reaching it through sheet_.
CPropertySheet::~CPropertySheet() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    for (CPropertyPage* page : pages_) {
        page->sheet_ = nullptr;
    }
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    m_strCaption.LoadString(nIDCaption);
    m_pParentWnd = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::Construct(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    m_strCaption = pszCaption;
    m_pParentWnd = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

// PSH_PROPTITLE is only ever added here: after SetTitle("Disk", PSH_PROPTITLE), a call
// SetTitle("Net", 0) still shows "Properties for Net". m_strCaption keeps the bare text, and the
// prefix is added whenever a title is made, here and in Build.
void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle) {
    m_strCaption = lpszText;
    if (nStyle & PSH_PROPTITLE) {
        m_psh.dwFlags |= PSH_PROPTITLE;
    }
    if (m_hWnd) {
        const CString title = (m_psh.dwFlags & PSH_PROPTITLE)
                                  ? CString("Properties for ") + m_strCaption
                                  : m_strCaption;
        SetWindowText(title);
    }
}

// Out-of-range indexes give null. That includes -1, which is both "no active page" in active_ and
// "not found" from GetPageIndex, so callers can pass either straight in.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    if (nPage < 0 || nPage >= GetPageCount()) {
        return nullptr;
    }
    return pages_[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
    const auto it = std::find(pages_.begin(), pages_.end(), pPage);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(active_);
}

// Null and pages already in the sheet are ignored. On a live sheet the tab appears at once, a
// first page is activated, and the layout is redone because the new page may be the largest.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (!pPage || GetPageIndex(pPage) >= 0) {
        return;
    }
    pPage->sheet_ = this;
    pages_.push_back(pPage);
    if (m_hWnd) {
        AddTab(pPage);
        if (active_ < 0) {
            Activate(0);
        }
        Layout();
    }
}

void CPropertySheet::AddTab(CPropertyPage* page) {
    if (QTabBar* bar = TabBarOf(tabs_)) {
        // QTabBar makes the first tab added current and signals it. Unblocked, that would activate
        // page 0 during Build, before the start page is chosen.
        const QSignalBlocker block(bar);
        bar->addTab(page->GetCaption().ToQString());
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
    RemovePage(GetPageIndex(pPage));
}

// The page is not asked through OnKillActive; it is unlinked, its window is destroyed, and the
// object stays with the caller. pages_ and the tab row must lose the same index, since a tab's
// position is its page's index.
void CPropertySheet::RemovePage(int nPage) {
    CPropertyPage* page = GetPage(nPage);
    if (!page) {
        return;
    }
    const bool wasActive = nPage == active_;
    pages_.erase(pages_.begin() + nPage);
    page->sheet_ = nullptr;
    if (page->m_hWnd && ::IsWindow(page->m_hWnd)) {
        page->DestroyWindow();
    }
    page->firstSetActive_ = true;
    if (QTabBar* bar = TabBarOf(tabs_)) {
        // Removing the current tab makes Qt pick another and signal it; the choice of the next
        // page is made below instead.
        const QSignalBlocker block(bar);
        bar->removeTab(nPage);
    }
    if (!wasActive) {
        // The active page stays; its index moves down when an earlier page went.
        if (nPage < active_) {
            // With page 2 active, removing page 0 makes it page 1.
            --active_;
        }
        if (QTabBar* bar = TabBarOf(tabs_)) {
            const QSignalBlocker block(bar);
            bar->setCurrentIndex(active_);
        }
        return;
    }
    // Cleared first so that Activate finds no leaving page and does not take an equal index for
    // "already active".
    active_ = -1;
    if (m_hWnd && !pages_.empty()) {
        // The page that moved into the gap is shown, or the new last one: removing page 2 of 3
        // gives min(2, 1) = 1.
        Activate(std::min(nPage, GetPageCount() - 1));
    }
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
    return SetActivePage(GetPageIndex(pPage));
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) {
        return FALSE;
    }
    // Without a window the index is only remembered; Build activates it later.
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return Activate(nPage) ? TRUE : FALSE;
}

// Each step that can fail comes before anything visible changes: the leaving page's consent, the
// new page's window, then its OnSetActive. On false, active_ and the page on screen are therefore
// unchanged, and OnTabSelected relies on this to put the tab back.
bool CPropertySheet::Activate(int index) {
    if (index == active_) {
        return true;
    }
    CPropertyPage* leaving = GetActivePage();
    if (leaving && leaving->m_hWnd && !leaving->OnKillActive()) {
        return false;
    }
    CPropertyPage* page = GetPage(index);
    if (!page) {
        return false;
    }
    if (!page->m_hWnd && !page->CreateChild(this)) {
        return false;
    }
    if (!page->OnSetActive()) {
        return false;
    }
    if (leaving && leaving->m_hWnd) {
        leaving->ShowWindow(SW_HIDE);
    }
    active_ = index;
    // A page created just now has not been placed yet, so it is laid out before it is shown.
    Layout();
    page->ShowWindow(SW_SHOW);
    if (QTabBar* bar = TabBarOf(tabs_)) {
        const QSignalBlocker block(bar);
        bar->setCurrentIndex(index);
    }
    return true;
}

// Handles Ctrl+Tab and Ctrl+Page Down (next), Ctrl+Shift+Tab and Ctrl+Page Up (previous) for the
// sheet and its child windows. A negative GetKeyState means the key is down.
BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || m_hWnd == nullptr || ::GetKeyState(VK_CONTROL) >= 0 ||
        (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return CWnd::PreTranslateMessage(pMsg);
    int step = 0;
    if (pMsg->wParam == VK_TAB)
        step = ::GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    else if (pMsg->wParam == VK_NEXT)
        step = 1;
    else if (pMsg->wParam == VK_PRIOR)
        step = -1;
    const int count = GetPageCount();
    if (step == 0 || count < 2)
        return CWnd::PreTranslateMessage(pMsg);
    const int from = std::max(active_, 0);
    // Adding count keeps the left side of % from going negative: from page 0 of 3 a step of -1
    // gives (0 - 1 + 3) % 3 = 2.
    if (Activate((from + step + count) % count) && tabs_ != nullptr)
        tabs_->SetFocus();
    // The key is used up even when a page refused the switch, so the focused control does not act
    // on it too.
    return TRUE;
}

void CPropertySheet::OnTabSelected(int index) {
    if (!Activate(index)) {
        // Refused: the tab row shows the page that stayed.
        if (QTabBar* bar = TabBarOf(tabs_)) {
            const QSignalBlocker block(bar);
            bar->setCurrentIndex(active_);
        }
    }
}

// Takes the largest width and the largest height separately: 300x200 and 250x260 give 300x260. It
// measures templates rather than windows, so pages not opened yet count and the sheet keeps its
// size when pages change.
CSize CPropertySheet::PageSize() const {
    CSize size(0, 0);
    for (CPropertyPage* page : pages_) {
        const CSize s = CDialog::TemplateSize(page->FindTemplate());
        size.cx = std::max(size.cx, s.cx);
        size.cy = std::max(size.cy, s.cy);
    }
    return size;
}

QWidget* CPropertySheet::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    if (cs.style & WS_CHILD) {
        return new QWidget(parent);
    }
    // RunModal and EndDialog look for a QDialog by cast; only sheets without WS_CHILD have one.
    return new CSheetDialogWidget(parent);
}

// Creates the sheet, its tabs and, for a modal run, its buttons, then activates the start page.
// Returns FALSE if a window already exists or if the sheet or its tab row cannot be created.
BOOL CPropertySheet::Build(CWnd* pParent, DWORD style, DWORD exStyle, bool modal) {
    if (m_hWnd) {
        return FALSE;
    }
    modal_ = modal;
    m_nModalResult = -1;
    const CString title =
        (m_psh.dwFlags & PSH_PROPTITLE) ? CString("Properties for ") + m_strCaption : m_strCaption;
    const bool child = (style & WS_CHILD) != 0;
    // Created hidden and with a provisional size; Layout sets the real one, and the widget is
    // shown at the very end.
    if (!CreateEx(exStyle, nullptr, title, style & ~static_cast<DWORD>(WS_VISIBLE),
                  child ? 0 : CW_USEDEFAULT, child ? 0 : CW_USEDEFAULT, 100, 100,
                  pParent ? pParent->m_hWnd : nullptr, nullptr, nullptr)) {
        return FALSE;
    }
    auto tabs = std::make_unique<CSheetTabs>();
    if (!tabs->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kTabControlId)), nullptr)) {
        DestroyWindow();
        return FALSE;
    }
    // tabsWnd_ owns the object and tabs_ is a plain pointer to it, so the two must be cleared
    // together, as RunModal does.
    tabsWnd_ = std::move(tabs);
    tabs_ = tabsWnd_.get();
    // The handler keeps the window handle instead of this and looks the sheet up on each signal,
    // so a sheet that is no longer found gets no call.
    const HWND self = m_hWnd;
    QObject::connect(TabBarOf(tabs_), &QTabBar::currentChanged, TabBarOf(tabs_), [self](int index) {
        if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandle(self))) {
            sheet->OnTabSelected(index);
        }
    });
    for (CPropertyPage* page : pages_) {
        AddTab(page);
    }
    if (modal) {
        struct Button {
            UINT id;
            const char* text;
            DWORD style;
        };
        std::vector<Button> buttons = {{IDOK, "OK", BS_DEFPUSHBUTTON},
                                       {IDCANCEL, "Cancel", BS_PUSHBUTTON}};
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) {
            // Apply starts disabled; SetModified enables it once a page reports a change.
            buttons.push_back({ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON | WS_DISABLED});
        }
        if (m_psh.dwFlags & PSH_HASHELP) {
            buttons.push_back({static_cast<UINT>(IDHELP), "Help", BS_PUSHBUTTON});
        }
        for (const Button& b : buttons) {
            ::CreateWindowEx(0, "BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, 0,
                             0, kButtonWidth, kButtonHeight, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.id)), nullptr,
                             nullptr);
        }
    }
    // A start page of 7 in a sheet of 3 becomes 2. The inner max keeps the upper bound at 0 for an
    // empty sheet, since std::clamp needs bounds in order.
    const int start =
        std::clamp(static_cast<int>(m_psh.nStartPage), 0, std::max(0, GetPageCount() - 1));
    if (!pages_.empty()) {
        Activate(start);
    }
    // Activate lays out only when it succeeds, so an empty sheet or a refused start page needs
    // this call.
    Layout();
    if (!child) {
        CenterWindow(pParent);
    }
    GetWidget()->show();
    return TRUE;
}

// Places the tabs, every page window and the buttons. A size message can come before the tab row
// exists, hence the early return.
void CPropertySheet::Layout() {
    QWidget* widget = GetWidget();
    QTabBar* bar = TabBarOf(tabs_);
    if (!widget || !bar) {
        return;
    }
    const int tabHeight = bar->sizeHint().height();
    const bool child = (GetStyle() & WS_CHILD) != 0;
    CSize page = PageSize();
    if (child) {
        // A child sheet fills the area its parent gave it.
        page.cx = std::max<LONG>(page.cx, widget->width() - 2 * kMargin);
        page.cy = std::max<LONG>(page.cy, widget->height() - 2 * kMargin - tabHeight);
    } else {
        const int buttons = modal_ ? kMargin + kButtonHeight : 0;
        // A 400x200 page with 24-pixel tabs and buttons gives a width of 414 and a height of 7 +
        // 24 + 200 + 30 + 7 = 268.
        widget->setFixedSize(page.cx + 2 * kMargin,
                             kMargin + tabHeight + page.cy + buttons + kMargin);
    }
    ::MoveWindow(tabs_->m_hWnd, kMargin, kMargin, page.cx, tabHeight, TRUE);
    for (CPropertyPage* p : pages_) {
        if (p->m_hWnd) {
            ::MoveWindow(p->m_hWnd, kMargin, kMargin + tabHeight, page.cx, page.cy, TRUE);
        }
    }
    if (modal_) {
        // Buttons are placed from the right edge leftwards, so Help ends up rightmost and OK
        // leftmost. For a 400-pixel page x starts at 407 and the buttons land at 332, 251, 170 and
        // 89; an absent button leaves no gap.
        int x = kMargin + page.cx;
        const int y = kMargin + tabHeight + page.cy + kMargin;
        for (UINT id : {static_cast<UINT>(IDHELP), ID_APPLY_NOW, static_cast<UINT>(IDCANCEL),
                        static_cast<UINT>(IDOK)}) {
            if (HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id))) {
                x -= kButtonWidth;
                ::MoveWindow(button, x, y, kButtonWidth, kButtonHeight, TRUE);
                x -= kButtonGap;
            }
        }
    }
}

void CPropertySheet::OnSize(UINT, int, int) {
    Layout();
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    // A null parent keeps the one given at construction.
    if (pParentWnd) {
        m_pParentWnd = pParentWnd;
    }
    // -1 stands for the default style, a visible child sheet. Sheets made this way get no buttons,
    // whatever the style.
    if (dwStyle == static_cast<DWORD>(-1)) {
        dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    }
    return Build(m_pParentWnd, dwStyle, dwExStyle, false);
}

INT_PTR CPropertySheet::DoModal() {
    INT_PTR result = -1;
    // The lambda writes to a local by reference, so it must have finished before DoModal returns.
    corvane::modal::RunOnGuiThread([&] { result = RunModal(); });
    return result;
}

// Returns the id that ended the sheet, IDCANCEL if it closed without one, or -1 if the window
// could not be built.
INT_PTR CPropertySheet::RunModal() {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kDialog;
    request.caption = m_strCaption.GetString();
    request.cancelResult = IDCANCEL;
    request.object = this;
    const std::optional<corvane::modal::Answer> answer = corvane::modal::Consult(request);
    // An answer that did not match ends the run as Cancel before any window or page is made.
    if (answer && !answer->matched) {
        return IDCANCEL;
    }
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!Build(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, true)) {
        corvane::modal::SetLastResult(-1);
        return -1;
    }
    const corvane::win::ModalWindowScope modalScope(m_hWnd);
    if (answer) {
        const int chosen = answer->callback ? answer->callback(request) : answer->result;
        // The callback runs against the live sheet and may have ended it already; its return value
        // counts only if no result is set.
        if (m_nModalResult == -1 && ::IsWindow(m_hWnd)) {
            if (chosen == IDOK) {
                PressOk();
            } else if (chosen == IDCANCEL) {
                PressCancel();
            } else {
                EndDialog(chosen);
            }
        }
        // Still -1 means a page refused OK or Cancel, or the answer itself was -1. With an answer
        // in place the dialog loop is not run, so this is reported and the run ends as Cancel.
        if (m_nModalResult == -1) {
            corvane::modal::ReportFailure("property sheet \"" + request.caption +
                                          "\" stayed open after answer " + std::to_string(chosen));
            m_nModalResult = IDCANCEL;
        }
    } else if (auto* dialog = dynamic_cast<QDialog*>(GetWidget()); dialog && m_nModalResult == -1) {
        // Reached only without a result: page code run during Build may have called EndDialog
        // already, and then the loop must not start. Being modal is also what tells EndDialog to
        // leave the loop through done.
        dialog->setModal(true);
        dialog->exec();
    }
    if (m_nModalResult == -1) {
        m_nModalResult = IDCANCEL;
    }
    const INT_PTR result = m_nModalResult;
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    // Resets the sheet for another DoModal. If active_ kept its old index, Activate would take the
    // start page for already shown and not create its window.
    tabs_ = nullptr;
    tabsWnd_.reset();
    active_ = -1;
    for (CPropertyPage* page : pages_) {
        page->firstSetActive_ = true;
        page->modified_ = false;
    }
    modal_ = false;
    corvane::modal::SetLastResult(static_cast<int>(result));
    return result;
}

// Records the result, then closes in the way that fits. A running modal dialog gets done, with
// ending_ set so that CSheetDialogWidget does not turn it into Cancel. A modal sheet answered
// without the loop is only hidden, and RunModal destroys it. For other sheets only the result is
// stored.
void CPropertySheet::EndDialog(int nEndID) {
    m_nModalResult = nEndID;
    QWidget* widget = GetWidget();
    auto* dialog = dynamic_cast<QDialog*>(widget);
    if (dialog && dialog->isModal()) {
        ending_ = true;
        dialog->done(nEndID);
        ending_ = false;
    } else if (widget && modal_) {
        widget->hide();
    }
}

void CPropertySheet::Apply() {
    CPropertyPage* active = GetActivePage();
    // OnKillActive is used here to fetch and validate the page's data, although the page stays in
    // front. The other pages went through it when they were left.
    if (active && active->m_hWnd && !active->OnKillActive()) {
        return;
    }
    for (CPropertyPage* page : pages_) {
        if (page->m_hWnd && page->IsModified()) {
            page->OnApply();
        }
    }
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) {
        ::EnableWindow(apply, FALSE);
    }
}

// Only the active page can refuse. Then every page with a window gets OnOK, modified or not,
// unlike Apply, which picks the modified ones.
void CPropertySheet::PressOk() {
    CPropertyPage* active = GetActivePage();
    if (active && active->m_hWnd && !active->OnKillActive()) {
        return;
    }
    for (CPropertyPage* page : pages_) {
        if (page->m_hWnd) {
            page->OnOK();
        }
    }
    EndDialog(IDOK);
}

void CPropertySheet::PressCancel() {
    CPropertyPage* active = GetActivePage();
    // Only the active page is asked; once it agrees, every opened page is told through OnCancel.
    if (active && active->m_hWnd && !active->OnQueryCancel()) {
        return;
    }
    for (CPropertyPage* page : pages_) {
        if (page->m_hWnd) {
            page->OnCancel();
        }
    }
    EndDialog(IDCANCEL);
}

// Takes the same paths as the real buttons. TRUE means the button is known, not that the sheet
// closed: a page may have refused.
BOOL CPropertySheet::PressButton(int nButton) {
    switch (nButton) {
        case PSBTN_OK:
            PressOk();
            return TRUE;
        case PSBTN_CANCEL:
            PressCancel();
            return TRUE;
        case PSBTN_APPLYNOW:
            Apply();
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word holds the control id. Button clicks arrive here, and so does the Cancel command
    // sent by CSheetDialogWidget::done.
    switch (LOWORD(wParam)) {
        case IDOK:
            PressOk();
            return TRUE;
        case IDCANCEL:
            PressCancel();
            return TRUE;
        case ID_APPLY_NOW:
            Apply();
            return TRUE;
        default:
            return CWnd::OnCommand(wParam, lParam);
    }
}
