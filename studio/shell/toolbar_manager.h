#pragma once
// The main frame's toolbar manager: makes the Actions bar as the actions palette and every
// other defined toolbar as a fixed toolbar, and holds the four toolbar definitions of the
// studio.
//
// GUI thread only.

#include "studio/controls/painted/fixed_toolbar.h"

class CToolBarManager : public CFixedToolbarManager {
    DECLARE_DYNAMIC(CToolBarManager)
public:
    explicit CToolBarManager(CFrameWnd* pFrameWnd);
    ~CToolBarManager() override;

    // The Actions bar comes from the actions palette's library when it is there; a plain fixed
    // toolbar takes its place otherwise.
    SECCustomToolBar* CreateToolBarObject(const SECToolBarDefinition& def) override;

    // Loads the button images and defines the standard, Actions, Attributes and HTML toolbars.
    void DefineStudioToolBars();
};
