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

// What both views of the editor are: the empty form holding one static splitter, which fills the
// client area less a margin and follows its panes' ideal sizes at its first layout at the real
// size. The panes are made at the first initial update, with the context the view was made with.
class CZCFSplitterForm : public CFormView {
    DECLARE_DYNAMIC(CZCFSplitterForm)
public:
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;

    CWackyAssSplitter& GetSplitter() { return m_splitter; }
    // 0 stands for the client's size.
    void ResizeSplitter(int cx, int cy);

protected:
    explicit CZCFSplitterForm(int margin);
    // The context the view was made with, for its document.
    CCreateContext PaneContext() const;
    // After the panes are made: the view's context goes and the splitter is laid out.
    void PanesMade();
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CWackyAssSplitter m_splitter;
    bool m_bInitialised = false;

private:
    std::unique_ptr<CCreateContext> m_pContext;
    const int m_margin;
    bool m_bLaidOut = false;
};

class CZCFView : public CZCFSplitterForm {
    DECLARE_DYNCREATE(CZCFView)
public:
    CZCFView();
    ~CZCFView() override;

    void OnInitialUpdate() override;

    class CZCFMethodVarSplitter* GetLeftPane() const {
        return m_pLeftPane;
    }
    CZCFActionView* GetActionView() const { return m_pActionView; }
    class CZCFPage* GetPage() const;

    // The find dialog's scope in a class file: no action item, no item list, the document.
    void GetFindContext(CWnd*& pItem, CPtrList*& pList, CZeltaActionDocument*& pDocument);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    void OnEditFind();
    void OnEditReplace();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionEditQuery(WPARAM wParam, LPARAM lParam);
    void OnNewMethod();
    void OnUpdateNewMethod(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    class CZCFMethodVarSplitter* m_pLeftPane = nullptr;
    CZCFActionView* m_pActionView = nullptr;
};

class CZCFMethodVarSplitter : public CZCFSplitterForm {
    DECLARE_DYNCREATE(CZCFMethodVarSplitter)
public:
    CZCFMethodVarSplitter();
    ~CZCFMethodVarSplitter() override;

    void OnInitialUpdate() override;

    // Null while the class is not in the program.
    CView* GetMethodsView() const { return m_pMethodsView; }
    CView* GetInstanceVariablesView() const { return m_pInstanceVariablesView; }

private:
    CView* m_pMethodsView = nullptr;
    CView* m_pInstanceVariablesView = nullptr;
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
    // Leaves the tab in front and comes back to it, as the user would by clicking the other tab
    // and back: the editor on it loses the focus and writes back what it holds. The focus stays
    // where it was unless it was on the tab.
    void ReactivateActiveTab();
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
