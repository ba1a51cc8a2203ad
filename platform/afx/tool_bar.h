#pragma once
// Toolbars: CToolBarCtrl, a row of buttons in a window, and CToolBar, the frame's control bar
// made from a toolbar resource (its command ids and the bitmap strip of the same id).
//
// The buttons are Qt tool buttons that the bar places itself, one after the other with the
// separators between them, so a button's rectangle (GetItemRect) is known as soon as the
// button exists, before the window is shown; a control that the studio creates over a wide
// separator (SetButtonInfo with TBBS_SEPARATOR and a width) therefore stays over it. The bar's
// children (those controls) are children of the button row, the bar's client widget.
//
// A click sends WM_COMMAND (id, BN_CLICKED, the bar's handle) to the bar's owner: the parent
// of a CToolBarCtrl, the frame of a CToolBar. Check buttons toggle first; a check group keeps
// one button checked. Tips (CBRS_TOOLTIPS, TBSTYLE_TOOLTIPS) ask the owner with TTN_NEEDTEXT;
// a toolbar falls back on the text after the '\n' of the command's string. Fly-by help
// (CBRS_FLYBY) shows the text before the '\n' in the frame's status bar while the mouse is
// over a button and the idle message when it leaves. When the application is idle the
// buttons of a CToolBar are enabled and checked through the frame's command routing.
//
// GUI thread only.

#include <memory>

#include "platform/afx/control_bar.h"
#include "platform/afx/image_list.h"

class CToolTipCtrl;
class QToolButton;

namespace corvane::afx {
class ToolButtonRow;
}

// Button styles and states of TBBUTTON.
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr BYTE TBSTYLE_NOPREFIX = 0x20;
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;
// Control styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_ALTDRAG = 0x0400;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NOMOVEY = 0x0002;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_ADJUSTABLE = 0x0020;
constexpr DWORD CCS_NODIVIDER = 0x0040;

// CToolBar button styles: the TBSTYLE_ in the low word, the TBSTATE_ in the high word, except
// that TBBS_DISABLED is set when the button is not enabled.
constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
constexpr UINT TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX;
constexpr UINT TBBS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr UINT TBBS_AUTOSIZE = TBSTYLE_AUTOSIZE;
constexpr UINT TBBS_NOPREFIX = TBSTYLE_NOPREFIX;
constexpr UINT TBBS_CHECKED = TBSTATE_CHECKED << 16;
constexpr UINT TBBS_PRESSED = TBSTATE_PRESSED << 16;
constexpr UINT TBBS_DISABLED = TBSTATE_ENABLED << 16;
constexpr UINT TBBS_INDETERMINATE = TBSTATE_INDETERMINATE << 16;
constexpr UINT TBBS_HIDDEN = TBSTATE_HIDDEN << 16;
constexpr UINT TBBS_WRAPPED = TBSTATE_WRAP << 16;

struct TBBUTTON {
    int iBitmap;  // image index; the width of a separator (0: the default)
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    CToolBarCtrl();
    ~CToolBarCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL SetButtonSize(CSize size);
    BOOL SetBitmapSize(CSize size);
    CSize GetButtonSize() const;
    // The list is the caller's and must outlive the control; images by TBBUTTON::iBitmap.
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const { return m_pImageList; }
    BOOL AddButtons(int nNumButtons, LPCTBBUTTON lpButtons);
    BOOL InsertButton(int nIndex, LPCTBBUTTON lpButton);
    BOOL DeleteButton(int nIndex);
    int GetButtonCount() const;
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
    int CommandToIndex(UINT nID) const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL PressButton(int nID, BOOL bPress = TRUE);
    BOOL HideButton(int nID, BOOL bHide = TRUE);
    BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE);
    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    BOOL IsButtonPressed(int nID) const;
    BOOL IsButtonHidden(int nID) const;
    int GetState(int nID) const;
    BOOL SetState(int nID, UINT nState);
    void SetToolTips(CToolTipCtrl* pTip) { m_pToolTip = pTip; }
    CToolTipCtrl* GetToolTips() const { return m_pToolTip; }
    void AutoSize();

    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Without CCS_NORESIZE the control takes its buttons' size whenever they change.
    void FitButtons();

    corvane::afx::ToolButtonRow* row_ = nullptr;  // the widget; null once the window is gone
    CImageList* m_pImageList = nullptr;
    CToolTipCtrl* m_pToolTip = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = 0xE800);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = 0xE800);

    // The buttons of the toolbar resource and the images of the bitmap of the same id (light
    // grey is the transparent colour of toolbar bitmaps). FALSE when either is missing.
    BOOL LoadToolBar(UINT nIDResource);
    BOOL LoadToolBar(LPCSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    // One button per id, images in order; ID_SEPARATOR (0) makes a separator. Null ids make
    // nIDCount empty separators to be set with SetButtonInfo.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    // In the bar's client coordinates (its button row).
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    // For a separator iImage is its width in pixels.
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    BOOL SetButtonText(int nIndex, LPCSTR lpszText);
    CString GetButtonText(int nIndex) const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void SetBarStyle(DWORD dwStyle) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    QWidget* ChooseClientWidget(QWidget* widget) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The Qt button of an index (null for separators and bad indexes), for tests.
    QToolButton* ButtonWidget(int nIndex) const;

private:
    corvane::afx::ToolButtonRow* row_ = nullptr;  // the button row; null once the window is gone
};
