#pragma once
// CPropertyDlgSheet: the sheet of the properties window. It learns the selection from the
// broadcasts of the workspace views, the actions windows and the action editors, picks the page
// set of the one selected item (several items, or none, give the plain page), makes each page
// once and keeps it for the rest of its life, swaps only the tabs that change (the active tab
// stays when the new set has it) and titles the window.
//
// CPropertyWindowSheet: the same sheet with the application file's four pages built in, as an
// editor's properties pane hosts it: it follows no broadcast; the pages load at their start and
// activation.
//
// GUI thread only.

#include <functional>
#include <map>
#include <memory>
#include <span>

#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/file_pages.h"
#include "studio/dialogs/property_page.h"
#include "studio/services/editor_sheets.h"

class CProjectItemList;
class CPropertyDlg;

class CPropertyDlgSheet : public corvane::shell::CPropertyWindowSheetBase {
    DECLARE_DYNAMIC(CPropertyDlgSheet)
public:
    CPropertyDlgSheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage);
    ~CPropertyDlgSheet() override;

    // Makes sure the page of the type exists and is a tab; TRUE when it added the tab. With
    // bOnlyNew a page made before adds nothing.
    BOOL AddPageOfType(UINT type, BOOL bOnlyNew);
    // The tabs become exactly the pages of the set.
    void SetPageSet(std::span<const UINT> set);
    void ShowItems(CProjectItemList* pItems);
    // The window's title for a set whose first page kind is the type.
    static CString GetPageSetTitle(UINT firstType);
    // Titles the floating window; nothing while the window does not float.
    void SetTitle(const CString& title);
    void RemoveAllPages(BOOL bAddEmpty);
    void Reset();
    // Sizes the window to the active page's template.
    void FitToActivePage();
    // The floating frame above the sheet; null while it does not float.
    CWnd* FindFloatingFrame() const;
    virtual void UpdateActivePageStates();
    void EnableControls() override { UpdateActivePageStates(); }

    // The window of the last selection broadcast while it still is a window; null otherwise.
    CWnd* GetSelectionSource() const;
    void SetSelectionSource(CWnd* pSource);
    // The page of the type made so far; null when none.
    CPropertyDlgPage* PageOfType(UINT type) const;
    // The kind of a tab's page; 0xFFFF for a page of no kind.
    virtual UINT TypeOfPage(const CPropertyPage* pPage) const;
    // Whether the sheet sits in an action editor's properties pane.
    BOOL IsInEditorPane() const;

    BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1),
                DWORD dwExStyle = 0) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Fills the page table of the types a library provides.
    using PageFactory = std::function<std::unique_ptr<CPropertyDlgPage>()>;
    static void RegisterPageType(UINT type, PageFactory factory);

protected:
    virtual LRESULT OnBroadcast(UINT code, LPARAM data);
    LRESULT OnBroadcastMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

    // Places the tab row and the active page in the sheet's client area.
    void PlaceChildren();
    // The list a selection source gives for code, shown, then freed.
    void ShowSelectionOf(UINT code, CWnd* pSource);

    std::map<UINT, std::unique_ptr<CPropertyDlgPage>> m_pageMap;
    CWnd* m_pSelectionSource = nullptr;
    HWND m_hSelectionSource = nullptr;
};

class CPropertyWindowSheet : public CPropertyDlgSheet {
    DECLARE_DYNAMIC(CPropertyWindowSheet)
public:
    CPropertyWindowSheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage);
    ~CPropertyWindowSheet() override;

    // Every tab off, then the four built-in pages in their order.
    void AddBuiltInPages();
    UINT TypeOfPage(const CPropertyPage* pPage) const override;
    BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1),
                DWORD dwExStyle = 0) override;

    CPropertyFileGeneralPage m_general;
    CPropertyFileCommentsPage m_comments;
    CPropertyFileDependenciesPage m_dependencies;
    CPropertyFileAdvancedPage m_advanced;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
