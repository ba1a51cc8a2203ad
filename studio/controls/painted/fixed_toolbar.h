#pragma once
// The studio's toolbars: the toolkit's customisable toolbars with the customisation taken away.
// A press with Alt held clicks the button instead of picking it up, no button dragged from
// another bar can be dropped on one, and a saved bar layout keeps no button list for them, so
// each start shows the buttons the program gives each bar. Docking, floating, tips, the cool
// look and large buttons stay the toolkit's.
//
// GUI thread only.

#include "platform/sec/sec_tool_bar_manager.h"

// Adds no data and no run-time class: it reports itself as the toolkit's toolbar.
class CFixedToolbar : public SECCustomToolBar {
public:
    CFixedToolbar() = default;

    // The button list never goes into, or comes back from, saved bar information.
    void GetBarInfoEx(SECCustomToolBarInfoEx* pInfo) override;
    void SetBarInfoEx(const SECCustomToolBarInfoEx* pInfo) override;
    BOOL AcceptDrop() const override { return FALSE; }

protected:
    // Forgets Alt for the thread before the toolkit sees the press, which then clicks.
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The manager of the studio's toolbars; the studio's own manager derives from it and makes its
// bars as CFixedToolbar objects. Bar positions, docking sides and visibility are still saved
// and restored by the toolkit.
class CFixedToolbarManager : public SECToolBarManager {
    DECLARE_DYNAMIC(CFixedToolbarManager)
public:
    explicit CFixedToolbarManager(CFrameWnd* pFrameWnd);

    // No bar gets an extended record, so no button list is written or read with a layout.
    SECCustomToolBarInfoEx* CreateControlBarInfoEx(CControlBar* pBar) override;
};
