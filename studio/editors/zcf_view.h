#pragma once
// The class-file editor: the view a class-file window shows. A splitter puts the class's methods
// over its instance variables on the left (CZCFMethodVarSplitter) and a page with the Actions and
// Browser tabs on the right (CZCFPage). The panes are made by class name, so a pane whose class is
// not in the program leaves its place empty.
//
// The trees below rely on the nesting: the action tree sits three windows below the page's
// splitter parent and the left column's views four windows below this view.
//
// GUI thread only.

#include <memory>

#include "platform/afx/form_view.h"
#include "platform/sec/sec_tab_wnd.h"
#include "studio/controls/edits/min_size_splitter.h"

class CZCFActionView;
class CPtrList;
class CZeltaActionDocument;

// The empty form both views stand on.
constexpr UINT kClassFileFormTemplate = 743;

// The column and row sizes of the class-file editor for a window W x H: a left column of 27% and
// a right one of 73% of what the bars leave, and two equal rows in the left column.
struct ClassFileLayout {
    int leftWidth;
    int rightWidth;
    int columnHeight;
    int rowWidth;
    int rowHeight;
};
ClassFileLayout ClassFileLayoutFor(int width, int height);
// The smallest column or row: larger with large dialog fonts.
int ClassFilePaneMinimum();

class CZCFView : public CFormView {
    DECLARE_DYNCREATE(CZCFView)
public:
    CZCFView();
    ~CZCFView() override;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    void OnInitialUpdate() override;

    class CZCFMethodVarSplitter* GetLeftPane() const {
        return m_pLeftPane;
    }
    CZCFActionView* GetActionView() const { return m_pActionView; }
    class CZCFPage* GetPage() const;
    CWackyAssSplitter& GetSplitter() { return m_splitter; }

    // The find dialog's scope in a class file: no action item, no item list, the document.
    void GetFindContext(CWnd*& pItem, CPtrList*& pList, CZeltaActionDocument*& pDocument);
    // The splitter takes the client area less 4 pixels each way; 0 stands for the client's size.
    void ResizeSplitter(int cx, int cy);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionEditQuery(WPARAM wParam, LPARAM lParam);
    void OnNewMethod();
    void OnUpdateNewMethod(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CCreateContext> m_pContext;
    class CZCFMethodVarSplitter* m_pLeftPane = nullptr;
    CZCFActionView* m_pActionView = nullptr;
    CWackyAssSplitter m_splitter;
    bool m_bInitialised = false;
    bool m_bLaidOut = false;
};

class CZCFMethodVarSplitter : public CFormView {
    DECLARE_DYNCREATE(CZCFMethodVarSplitter)
public:
    CZCFMethodVarSplitter();
    ~CZCFMethodVarSplitter() override;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    void OnInitialUpdate() override;

    // Null while the class is not in the program.
    CView* GetMethodsView() const { return m_pMethodsView; }
    CView* GetInstanceVariablesView() const { return m_pInstanceVariablesView; }
    CWackyAssSplitter& GetSplitter() { return m_splitter; }
    void ResizeSplitter(int cx, int cy);

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CCreateContext> m_pContext;
    CView* m_pMethodsView = nullptr;
    CView* m_pInstanceVariablesView = nullptr;
    CWackyAssSplitter m_splitter;
    bool m_bInitialised = false;
    bool m_bLaidOut = false;
};

class CZCFPage : public CWnd {
    DECLARE_DYNCREATE(CZCFPage)
public:
    static constexpr int kActionsTab = 0;
    static constexpr int kBrowserTab = 1;

    CZCFPage() = default;
    ~CZCFPage() override;

    // The view of the tab; null when there is no such tab.
    CWnd* GetTabView(int index);
    SECTabWnd& GetTabWnd() { return m_tabWnd; }
    // The Browser tab lets go of the Actions view's items, which are about to go.
    void ReleaseActionItems();
    // The tab a new page shows: the user's BrowserView choice, "Actions" for any value but 1.
    static int FirstTab();

protected:
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnTabSelected(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    SECTabWnd m_tabWnd;
};
