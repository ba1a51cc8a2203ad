#pragma once
// Control bars of frames. CStatusBar is a QStatusBar with one label per pane; pane texts of
// indicator panes come from the string table and are updated through the command-UI routing
// when the application is idle (a disabled indicator shows no text).
//
// GUI thread only.

#include <vector>

#include "platform/afx/wnd.h"

class QLabel;

// Bar styles (CBRS_*): the low word and CBRS_GRIPPER are the bar's own (GetBarStyle); the rest
// of a Create style is the window's.
constexpr DWORD CBRS_NOALIGN = 0x0000;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ALL = 0x0040FFFF;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;

// CalcDynamicLayout modes.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

// The base of the bars a frame lays out around its client area. What the docking side uses:
// the bar's widget (GetWidget: a QToolBar for toolbars, a plain widget for the others), its
// window text as title, GetBarStyle, CalcFixedLayout / CalcDynamicLayout for the size it
// wants, and IsFloating. The owner (the frame that made the bar) receives the bar's commands
// and notifications and drives its idle command-UI update, also while the bar floats in
// another parent.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    // Updates the bar's elements through the frame's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The size of the bar docked along a horizontal (bHorz) or vertical side; bStretch makes
    // it as long as the frame allows. The default is the widget's size hint.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The size for a length along the side (LM_* mode); the default is the fixed layout.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }
    // The sides the bar may dock on (CBRS_ALIGN_*), as the frame's docking reads them.
    void EnableDocking(DWORD dwDockStyle) {
        m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    }
    BOOL IsVisible() const { return IsWindowVisible(); }
    // Whether the bar sits in a floating dock widget or is a floating toolbar.
    BOOL IsFloating() const;
    // The frame the bar was created in (stays the same while the bar floats).
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }
    int GetCount() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // Show and hide states the program keeps on a bar: tempHide marks a bar the program hid
    // for now and will show again itself, unlike a bar the user closed.
    enum StateFlags : UINT {
        delayHide = 0x0001,
        delayShow = 0x0002,
        tempHide = 0x0004,
    };
    UINT m_nStateFlags = 0;

    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    // Deletes the object when its window is destroyed (bars made with new by a manager).
    BOOL m_bAutoDelete = FALSE;

protected:
    CControlBar() = default;
    // Records the frame and sets it as owner; the Create functions of the bars call it once
    // the window exists.
    void AttachToFrame(CWnd* pParentWnd);
    // Puts a bar whose widget is a QToolBar in its frame's toolbar area on the side its bar
    // style names (top when none), until the frame docks it elsewhere.
    void PlaceOnStyleSide(CWnd* pParentWnd);
    // What belongs in m_dwStyle of a Create style, and what belongs to the window.
    static DWORD BarStyleOf(DWORD dwStyle) { return dwStyle & CBRS_ALL; }
    static DWORD WindowStyleOf(DWORD dwStyle) { return (dwStyle & ~CBRS_ALL) | WS_CHILD; }
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwStyle = 0;
    int m_nCount = 0;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;
    ~CStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = 0xE801);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = 0xE801);
    // One pane per id; ID_SEPARATOR (0) makes an empty stretching pane. Null ids make nCount
    // empty panes.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

private:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        CString text;
        QLabel* label;
    };
    void ApplyPane(int index);
    std::vector<Pane> m_panes;
};

namespace corvane::afx {

// The part of a command's string resource before the "\n" (the prompt the status bar shows) or
// after it (the tool tip); empty when the command has no string or no such part.
CString CommandStringPart(UINT id, bool tip);

}  // namespace corvane::afx
