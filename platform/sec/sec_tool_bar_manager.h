#pragma once
// The toolkit's toolbars: SECCustomToolBar (a docking bar on a QToolBar whose buttons are
// command ids, pictured from the manager's shared button images), SECMenuBar (the frame's menu
// as a toolbar, id 0xE8FF) and SECToolBarManager, which keeps toolbar definitions and creates,
// docks and shows the defined toolbars of its frame.
//
// Button presses reach the bar as WM_LBUTTONDOWN before the button acts, so a derived bar can
// change what a press does (the studio's fixed toolbar clears Alt there); with Alt held and a
// manager present a press picks the button up for customisation instead of clicking it.
//
// GUI thread only.

#include <map>
#include <memory>
#include <vector>

#include "platform/sec/sec_control_bar.h"

class QAction;
class QObject;
class QPixmap;
class QPoint;
class QToolBar;
class SECToolBarManager;

// The button list a toolbar keeps in its saved bar information.
class SECCustomToolBarInfoEx : public CObject {
public:
    std::vector<UINT> m_buttons;
};

// Button pictures shared by a manager and its bars, by command id.
class SECButtonImages {
public:
    // Cuts the bitmap of a toolbar resource (same id unless given) into its buttons' pictures;
    // light grey (192, 192, 192) is transparent. FALSE when the resource or bitmap is missing.
    BOOL Load(UINT nToolBarID, UINT nBitmapID = 0);
    // A null pixmap when the command has no picture.
    QPixmap Find(UINT nID) const;
    int GetCount() const { return static_cast<int>(m_images.size()); }

private:
    std::map<UINT, QPixmap> m_images;
};

class SECCustomToolBar : public SECControlBar {
    DECLARE_DYNCREATE(SECCustomToolBar)
public:
    SECCustomToolBar();
    ~SECCustomToolBar() override;

    BOOL CreateEx(DWORD dwExStyle, CWnd* pParentWnd,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, UINT nID = 0xE800,
                  LPCSTR lpszTitle = nullptr);
    // One button per id; 0 makes a separator. Texts come from the command's prompt string
    // ("status text\ntip"): the tip is its second half, the fly-by text its first.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nID) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    QAction* GetButtonAction(int nIndex) const;

    void SetManager(SECToolBarManager* pManager);
    SECToolBarManager* GetManager() const { return m_pManager; }
    // Set on bars the manager made from a definition.
    void SetDefinedBar(BOOL bDefined) { m_bDefinedBar = bDefined; }
    BOOL IsDefinedBar() const { return m_bDefinedBar; }

    // The button last pressed (-1 when none) and the button picked up for customisation.
    int GetPressedButton() const { return m_nPressed; }
    int GetDraggedButton() const { return m_nDragged; }
    // What a press, a release and a move over a button do (the index may be -1).
    virtual void OnButtonPressed(int nIndex);
    virtual void OnButtonReleased(int nIndex);
    virtual void OnButtonMoved(int nIndex);
    // The bar's button list in and out of its saved bar information.
    virtual void GetBarInfoEx(SECCustomToolBarInfoEx* pInfo);
    virtual void SetBarInfoEx(const SECCustomToolBarInfoEx* pInfo);
    // Whether a button dragged from another bar may be dropped here.
    virtual BOOL AcceptDrop() const { return TRUE; }
    // The button under a point of the bar's client area, or -1.
    int HitTest(CPoint point) const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    // Pressing a button is consumed (no click) while this is set by a press handler.
    BOOL m_bSwallowPress = FALSE;

    struct Button {
        UINT id;
        QAction* action;
    };
    std::vector<Button> m_buttons;
    QToolBar* ToolBar() const;

private:
    friend class SECButtonFilter;
    void ShowFlyBy(UINT nID);
    bool DeliverButtonEvent(int index, UINT message, UINT flags, QPoint barPos);

    SECToolBarManager* m_pManager = nullptr;
    BOOL m_bDefinedBar = FALSE;
    int m_nPressed = -1;
    int m_nDragged = -1;
    QObject* m_pButtonFilter = nullptr;
};

// The frame's menu as a toolbar: one drop-down button per popup of the frame's current menu.
class SECMenuBar : public SECCustomToolBar {
    DECLARE_DYNCREATE(SECMenuBar)
public:
    SECMenuBar() = default;
    // The ids of extra buttons after the popups (the manager's menu-bar button list).
    void SetMenuInfo(int nCount, const UINT* lpIDs);
    // Rebuilds the buttons from the frame's menu.
    void RefreshFromMenu();

private:
    std::vector<UINT> m_extraButtons;
};

// Root of the toolkit's bar managers; makes the extended records bars save with the layout.
class SECControlBarManager : public CObject {
    DECLARE_DYNAMIC(SECControlBarManager)
public:
    explicit SECControlBarManager(CFrameWnd* pFrameWnd = nullptr);
    ~SECControlBarManager() override;
    CFrameWnd* GetFrameWnd() const { return m_pFrameWnd; }
    // The extended record of a bar's saved information; null when the bar saves none.
    virtual SECCustomToolBarInfoEx* CreateControlBarInfoEx(CControlBar* pBar);

protected:
    CFrameWnd* m_pFrameWnd = nullptr;
};

// One toolbar the manager creates.
struct SECToolBarDefinition {
    UINT nID = 0;
    CString strTitle;
    std::vector<UINT> buttons;  // 0: separator
    DWORD dwAlignment = CBRS_ALIGN_ANY;
    UINT nDockBarID = 0;
    UINT nDockNextToID = 0;  // 0: none
    BOOL bDocked = TRUE;
    BOOL bVisible = TRUE;
};

class SECToolBarManager : public SECControlBarManager {
    DECLARE_DYNAMIC(SECToolBarManager)
public:
    explicit SECToolBarManager(CFrameWnd* pFrameWnd = nullptr, CWnd* pOwnerWnd = nullptr);
    ~SECToolBarManager() override;

    // Adds the button pictures of a toolbar resource to the shared store.
    BOOL LoadToolBarResource(UINT nToolBarID, UINT nBitmapID = 0);
    void DefineDefaultToolBar(UINT nID, LPCSTR lpszTitle, UINT nBtnCount, const UINT* lpBtnIDs,
                              DWORD dwAlignment = CBRS_ALIGN_ANY,
                              UINT nDockBarID = 0xE81B /* AFX_IDW_DOCKBAR_TOP */,
                              UINT nDockNextToID = 0, BOOL bDocked = TRUE, BOOL bVisible = TRUE);
    // Creates, docks and shows the menu bar (when the frame has one) and every defined
    // toolbar. FALSE when a bar could not be made.
    virtual BOOL CreateDefaultToolBars();
    // The bar object for a definition (a SECCustomToolBar unless overridden).
    virtual SECCustomToolBar* CreateToolBarObject(const SECToolBarDefinition& def);

    void EnableCoolLook(BOOL bEnable = TRUE, DWORD dwExStyle = 0x300);
    BOOL CoolLookEnabled() const { return m_bCoolLook; }
    void EnableToolTips(BOOL bEnable = TRUE) { m_bToolTips = bEnable; }
    BOOL ToolTipsEnabled() const { return m_bToolTips; }
    void EnableFlyBy(BOOL bEnable = TRUE) { m_bFlyBy = bEnable; }
    BOOL FlyByEnabled() const { return m_bFlyBy; }
    // The CBRS_* and extended styles of the bars the manager creates.
    DWORD GetBarStyle() const;
    DWORD GetBarExStyle() const { return m_bCoolLook ? m_dwCoolLookExStyle : 0; }
    void SetMenuInfo(int nCount, const UINT* lpIDs) { m_menuButtons.assign(lpIDs, lpIDs + nCount); }
    void SetOwnerWnd(CWnd* pOwner) { m_pOwnerWnd = pOwner; }
    CWnd* GetOwnerWnd() const { return m_pOwnerWnd; }

    const std::vector<SECToolBarDefinition>& GetDefinitions() const { return m_definitions; }
    std::shared_ptr<SECButtonImages> GetButtonImages() const { return m_images; }
    // The bar created for a definition id, or null.
    SECCustomToolBar* GetToolBar(UINT nID) const;

    SECCustomToolBarInfoEx* CreateControlBarInfoEx(CControlBar* pBar) override;

protected:
    std::vector<SECToolBarDefinition> m_definitions;
    std::map<UINT, SECCustomToolBar*> m_bars;
    std::vector<UINT> m_menuButtons;
    std::shared_ptr<SECButtonImages> m_images;
    CWnd* m_pOwnerWnd = nullptr;
    BOOL m_bToolTips = TRUE;
    BOOL m_bFlyBy = TRUE;
    BOOL m_bCoolLook = FALSE;
    DWORD m_dwCoolLookExStyle = 0;
};
