#pragma once
// The two editors that complete the editor table. CPropertyWindow shows the file entry of a
// tree: the application file's properties or, in a class file, those of the methods "On_Create"
// and "On_Destroy". It hosts the studio's property sheet, which does the editing, and binds
// itself to the owner's current action the first time it is activated. CNULLActionWindow is the
// editor of the actions with nothing to edit: an empty form that only gives its frame a size.
//
// GUI thread only.

#include <memory>

#include "studio/editors/action_window.h"
#include "studio/services/editor_sheets.h"

class CPropertyWindow : public CActionWindow {
    DECLARE_DYNCREATE(CPropertyWindow)
public:
    static constexpr UINT kFormTemplate = 387;

    CPropertyWindow();
    ~CPropertyWindow() override;

    void OnInitialUpdate() override;
    // Passed on to the sheet.
    void EnableControls() override;
    // The sheet takes the whole client area and shows its first page.
    virtual void FitSheet();
    // The actions tree beside the editor when it sits in a splitter pane; null otherwise.
    CWnd* GetTreePane() const;
    CPropertySheet* GetSheet() const { return m_pSheet.get(); }

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

    // The studio's sheet when a library provides it; a sheet without pages until then.
    std::unique_ptr<CPropertySheet> m_pSheet;
};

class CNULLActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CNULLActionWindow)
public:
    static constexpr UINT kFormTemplate = 855;

    CNULLActionWindow();
    ~CNULLActionWindow() override;

    void OnInitialUpdate() override;
    // Nothing of the action is shown: any action may take the form over.
    BOOL CanRebind() const override { return TRUE; }

protected:
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
