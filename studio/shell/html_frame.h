#pragma once
// The frame in which the HTML texts of one action are edited: the Results, No Results and Error
// pages of the ordinary actions and the header, footer and response pages of the two builders,
// one page view per tab of a tab control at the bottom. The frame titles itself after the
// document, the action and the page set, remembers where it was (each action's frame reopens
// where it was closed; new frames of other actions cascade by 20 pixels), and keeps the snippet
// view's column snippets in step with the action it shows while it is active.
//
// The page views are all made from the run-time class "CHTMLView"; only the view of the tab in
// front belongs to the frame's document, the others wait hidden without one.
//
// GUI thread only.

#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/image_list.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/tab_ctrl.h"
#include "platform/core/afx_collections.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/html_pages.h"
#include "studio/texteditor/core/action_text.h"

class CActionItem;
class CView;
class CZeltaActionDocument;

// Texts of the page tabs and the title.
constexpr UINT IDS_HTML_PAGE_HEADER = 63640;
constexpr UINT IDS_HTML_PAGE_FOOTER = 63641;
constexpr UINT IDS_HTML_PAGE_NEW_RECORD_RESPONSE = 63642;
constexpr UINT IDS_HTML_PAGE_NO_RESULTS = 63643;
constexpr UINT IDS_HTML_PAGE_DELETE_RESPONSE = 63644;
constexpr UINT IDS_HTML_PAGE_UPDATE_RESPONSE = 63645;
constexpr UINT IDS_HTML_PAGE_RESULTS = 63646;
constexpr UINT IDS_HTML_PAGE_ERROR = 63647;
constexpr UINT IDS_HTML_TITLE_SUFFIX = 2116;

// The tab of a page kind: its title's string id and its icon; null for an unknown kind.
struct HtmlPageTab {
    int kind;
    UINT titleId;
    UINT iconId;
};
const HtmlPageTab* FindHtmlPageTab(int pageKind);
// The title of a page kind's tab; empty for an unknown kind.
CString HtmlPageTitle(int pageKind);
// The pages of an action type in tab order (none for a type without HTML). The Search Builder's
// two pages are the set of the requested kind: its Search, Record List or Record Detail set.
std::vector<int> HtmlPagesOfActionType(int actionType, int requestedKind);
// The name of the Search Builder's page set whose first page is the kind ("Search", "Record
// List", "Record Detail"); empty for any other kind.
CString HtmlPageSetName(int firstPageKind);
// "document : [method : ]action : [page set : ]HTML".
CString MakeHtmlFrameTitle(LPCSTR lpszDocument, LPCSTR lpszMethod, LPCSTR lpszAction,
                           LPCSTR lpszPageSet);
// Where a new frame goes without a remembered rectangle: the next rectangle, moved to the free
// area's top-left corner when its bottom-right corner lies outside that area.
CRect PlaceNewHtmlFrame(const CRect& next, const CRect& freeArea);
// One column snippet: "table.column", or the column alone without a table.
CString MakeColumnSnippetName(LPCSTR lpszTable, LPCSTR lpszColumn);

class CMDIChildHTMLWnd : public CMDIChildWnd, public corvane::shell::CHtmlPageFrame {
    DECLARE_DYNCREATE(CMDIChildHTMLWnd)
public:
    CMDIChildHTMLWnd();
    ~CMDIChildHTMLWnd() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Position and size from the next-HTML-window rectangle (see PlaceNewHtmlFrame).
    virtual void GetDefaultPlacement(CREATESTRUCT& cs);

    // Fixes the frame's pages for the action and selects the requested one; extra (the
    // builders') adds the Record Detail set's response pages.
    void BindToAction(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                      LPARAM extra);
    void AttachPage(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                    LPARAM extra) override {
        BindToAction(pageKind, pDocument, pItem, extra);
    }
    // Brings the frame forward with the tab of the kind in front.
    void ShowPage(int pageKind) override;
    // Puts the tab in front; FALSE when the tab has no view.
    BOOL SelectPage(int index);
    void LoadAllPages() override;
    void StoreAllPages() override;
    void ApplyTextOptions();
    void UpdateTitle() override;
    // The path of the file that holds the action (the title begins with its title).
    CString GetTitlePath() override;
    void ForgetAction() override;
    void AddDeleteResponsePage(CActionItem* pItem, CZeltaActionDocument* pDocument, BOOL bSelect);
    void RemoveDeleteResponsePage();
    void AddUpdateResponsePage(CActionItem* pItem, CZeltaActionDocument* pDocument, BOOL bSelect);
    void RemoveUpdateResponsePage();
    void SetResponsePages(BOOL deleteResponse, BOOL updateResponse, int selectKind) override;
    void AddNoResultsPage(int pageKind, CActionItem* pItem, CZeltaActionDocument* pDocument);
    void ReplaceSelection(LPCSTR lpszText);
    void SelectSourceRange(long nStart, long nLength);

    CTabCtrl& GetTabs() { return m_tabs; }
    int GetPageCount() const;
    CString GetPageTitle(int index) const;
    // The view of a tab; null for a bad index.
    CView* GetPageView(int index) const;
    const CStringList& GetColumnNames() const { return m_columnNames; }
    CActionItem* GetActionItem() const { return m_pItem; }
    CZeltaActionDocument* GetDocument() const { return m_pDocument; }

    int m_nMinTrackWidth = 300;
    int m_nMinTrackHeight = 200;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // A new page view's tab at the index (appended when negative); its index, -1 when the kind
    // has no title or no view could be made.
    int AddPage(int pageKind, int index);
    // Takes the tab away and destroys its view, which then belongs to no document.
    void DeletePage(int index);
    void BindPage(int index, int pageKind, CActionItem* pItem, CZeltaActionDocument* pDocument);
    void LayoutPages();
    // Both builders rebuild their columns on binding; activation rebuilds only the Search's.
    void RefreshColumnSnippets(BOOL bBothBuilders);
    void CollectSearchColumns();
    void CollectInsertColumns();
    // The window rectangle in MDI-client coordinates.
    CRect GetPlacementRect();
    void RememberNextPlacement();
    int ActionType() const;
    template <class Fn>
    void ForEachPageView(Fn fn);

    CTabCtrl m_tabs;
    CStringList m_columnNames;
    CActionItem* m_pItem = nullptr;
    CZeltaActionDocument* m_pDocument = nullptr;
    CFont m_tabFont;
    CImageList m_tabImages;
};
