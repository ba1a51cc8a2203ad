#pragma once
// Property sheets: a window of tabs, one per CPropertyPage, each page a child dialog built
// from its template the first time it is shown. A sheet runs modally (DoModal, with OK,
// Cancel, Apply unless PSH_NOAPPLYNOW, and Help with PSH_HASHELP) or as a modeless child of
// another window (Create), whose pages can be added and removed while the active page stays.
//
// Changing pages asks the leaving page (OnKillActive, which validates its data) and the new
// one (OnSetActive); either may refuse, and the active page stays then. OK asks the active
// page to leave, then runs OnOK on every page that was shown; Cancel runs OnCancel on them.
// DoModal goes through the modal service like CDialog::DoModal (Request::object is the
// CPropertySheet*; an answer of IDOK presses OK).
//
// GUI thread only.

#include <memory>
#include <vector>

#include "platform/afx/dialog.h"

class CPropertySheet;

constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;
// The Apply button's command id.
constexpr UINT ID_APPLY_NOW = 0x3021;

struct PROPSHEETHEADER {
    DWORD dwSize = sizeof(PROPSHEETHEADER);
    DWORD dwFlags = 0;
    HWND hwndParent = nullptr;
    LPCSTR pszCaption = nullptr;
    UINT nPages = 0;
    UINT nStartPage = 0;
};

struct PROPSHEETPAGE {
    DWORD dwSize = sizeof(PROPSHEETPAGE);
    DWORD dwFlags = 0;
    LPCSTR pszTemplate = nullptr;
    LPCSTR pszTitle = nullptr;
};

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)

public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);

    // The first activation only creates the page; later ones reload the controls.
    virtual BOOL OnSetActive();
    // Validates and saves the controls (UpdateData(TRUE)); FALSE keeps the page.
    virtual BOOL OnKillActive();
    void OnOK() override;
    void OnCancel() override;
    // Apply: OnOK, and the page is no longer modified.
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();

    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return modified_; }
    void CancelToClose();
    // The tab's text: the caption id's string, PSP_USETITLE's title, else the template's.
    CString GetCaption() const;
    CPropertySheet* GetSheet() const { return sheet_; }

    PROPSHEETPAGE m_psp;
    UINT m_nIDCaption = 0;
    CString m_strCaption;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
    bool firstSetActive_ = true;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)

public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // Pages belong to the caller; the sheet never deletes them.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return active_; }
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    // The window of the tab row.
    CWnd* GetTabControl() const { return tabs_; }
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);

    virtual INT_PTR DoModal();
    // Modeless: a child window of the parent by default.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1),
                        DWORD dwExStyle = 0);
    void EndDialog(int nEndID);
    BOOL PressButton(int nButton);

    PROPSHEETHEADER m_psh;
    CWnd* m_pParentWnd = nullptr;
    CString m_strCaption;
    int m_nModalResult = -1;

    // Ctrl+Tab and Ctrl+PgDn bring the next page forward, Ctrl+Shift+Tab and Ctrl+PgUp the one
    // before (wrapping round), for keys of the sheet or of a window inside it; the tab row
    // takes the focus as the hidden page loses it.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    friend class CSheetDialogWidget;
    INT_PTR RunModal();
    BOOL Build(CWnd* pParent, DWORD style, DWORD exStyle, bool modal);
    void AddTab(CPropertyPage* page);
    void Layout();
    void OnTabSelected(int index);
    bool Activate(int index);
    void PressOk();
    void PressCancel();
    void Apply();
    CSize PageSize() const;

    std::vector<CPropertyPage*> pages_;
    std::unique_ptr<CWnd> tabsWnd_;
    CWnd* tabs_ = nullptr;
    int active_ = -1;
    bool modal_ = false;
    bool ending_ = false;
};
