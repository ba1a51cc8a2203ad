#pragma once
// The toolkit's tab windows: one window per tab, shown one at a time above (3-D) or below
// (2-D) a strip of tabs, on a QTabWidget. A tab's window is a child of the tab window (a view
// made from a run-time class and creation context, or any window handed in).
//
// Whenever another tab becomes the active one (a click, ActivateTab, the first tab added,
// the active tab removed), the tab window's parent is sent TWM_TABACTIVATED: wParam is the new
// tab's index, lParam a SECTabNotify whose nPrevTab is the tab active before, -1 when none.
//
// GUI thread only.

#include <vector>

#include "platform/afx/wnd.h"

class CFont;
class QTabWidget;

constexpr UINT TWM_TABACTIVATED = 0x07E8;

// The record of TWM_TABACTIVATED. The third 32-bit field is the previous tab.
struct SECTabNotify {
    int nNewTab;
    int nTabWndID;
    int nPrevTab;
    CWnd* pWndNew;
};

class SECTabWndBase : public CWnd {
    DECLARE_DYNAMIC(SECTabWndBase)
public:
    ~SECTabWndBase() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                        UINT nID = 0xE900 /* AFX_IDW_PANE_FIRST */);
    // A view of the class, made with the context (its document); nID 0 picks a free pane id.
    // Null when the view cannot be made.
    CWnd* AddTab(CRuntimeClass* pViewClass, LPCSTR lpszLabel, CCreateContext* pContext = nullptr,
                 UINT nID = 0);
    void AddTab(CWnd* pWnd, LPCSTR lpszLabel);
    // Inserted before the tab at nIndex (appended when nIndex is past the end).
    CWnd* InsertTab(CRuntimeClass* pViewClass, int nIndex, LPCSTR lpszLabel,
                    CCreateContext* pContext = nullptr, UINT nID = 0);
    void InsertTab(CWnd* pWnd, int nIndex, LPCSTR lpszLabel);
    // Takes the tab away; its window stays (hidden) and is still the caller's.
    void RemoveTab(int nIndex);
    void RemoveTab(CWnd* pWnd);
    BOOL FindTab(const CWnd* pWnd, int& nTab) const;
    // A disabled tab cannot be activated, by the user or by ActivateTab.
    void EnableTab(int nIndex, BOOL bEnable = TRUE);
    void EnableTab(CWnd* pWnd, BOOL bEnable = TRUE);
    BOOL IsTabEnabled(int nIndex) const;
    void ActivateTab(int nIndex);
    void ActivateTab(CWnd* pWnd);
    BOOL GetActiveTab(int& nIndex) const;
    BOOL GetActiveTab(CWnd*& pWnd) const;
    CWnd* GetActiveWnd() const;
    // The window of a tab, null for a bad index.
    CWnd* GetTabWnd(int nIndex) const;
    int GetTabCount() const;
    CString GetTabLabel(int nIndex) const;
    void RenameTab(int nIndex, LPCSTR lpszLabel);
    // The tab's rectangle in the tab window's client coordinates.
    BOOL GetTabRect(int nIndex, LPRECT lpRect) const;
    // A 16 x 16 picture before the label; a null icon removes it.
    void SetTabIcon(int nIndex, HICON hIcon);
    void SetTabIcon(int nIndex, UINT nIDIcon);
    // Fonts of the labels of the active tab and of the others (the caller keeps them alive).
    void SetFontActiveTab(CFont* pFont, BOOL bRedraw = TRUE);
    void SetFontInactiveTab(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFontActiveTab() const { return m_pFontActive; }
    CFont* GetFontInactiveTab() const { return m_pFontInactive; }

    QTabWidget* GetTabWidget() const;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

protected:
    SECTabWndBase() = default;
    // Where the strip sits: above the windows (3-D look) or below them (2-D look).
    virtual bool TabsOnTop() const = 0;

private:
    CWnd* CreateTabView(CRuntimeClass* pViewClass, CCreateContext* pContext, UINT nID);
    void OnCurrentChanged(int index);
    void ApplyFonts();

    QWidget* m_pActiveWidget = nullptr;
    CFont* m_pFontActive = nullptr;
    CFont* m_pFontInactive = nullptr;
    // Windows of removed tabs wait here, hidden, still children of this window.
    QWidget* m_pParking = nullptr;
};

// The 2-D tab window: tabs below the windows.
class SECTabWnd : public SECTabWndBase {
    DECLARE_DYNCREATE(SECTabWnd)
public:
    SECTabWnd() = default;

protected:
    bool TabsOnTop() const override { return false; }
};

// The 3-D tab window: tabs above the windows.
class SEC3DTabWnd : public SECTabWndBase {
    DECLARE_DYNCREATE(SEC3DTabWnd)
public:
    SEC3DTabWnd() = default;

protected:
    bool TabsOnTop() const override { return true; }
};
