#pragma once
// Menus. An HMENU is a handle of the layer's menu table; each menu is a QMenu whose actions
// are its items (the command id in the action's data, separators and popups as Qt makes them).
// A menu bar is a menu whose items are popups; a frame shows it in its QMenuBar.
//
// Items are addressed by command id (MF_BYCOMMAND, searched through the popups too) or by
// position (MF_BYPOSITION). Texts are Windows-1252; '&' marks the mnemonic and a tab starts the
// shortcut text.
//
// GUI thread only.

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/resources.h"

class CWnd;
class QAction;
class QMenu;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    // Destroys the menu it holds (Detach first to keep it).
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    operator HMENU() const { return m_hMenu; }  // NOLINT
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // The object holding the handle, or the layer's own object for it; null when unknown.
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // A copy of the menu resource; FALSE when it does not exist.
    BOOL LoadMenu(UINT nIDResource);
    BOOL LoadMenu(LPCSTR lpszResourceName);
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                    LPCSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                    LPCSTR lpszNewItem = nullptr);
    // DeleteMenu destroys a popup item's menu, RemoveMenu keeps it.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    // Both return the previous state (MF_GRAYED / MF_CHECKED), or 0xFFFFFFFF when missing.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);

    UINT GetMenuItemCount() const;
    // The command id; 0xFFFFFFFF for a popup, 0 for a separator or a missing item.
    UINT GetMenuItemID(int nPos) const;
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;

    // Shows the menu at the screen point and sends the chosen command to pWnd as WM_COMMAND
    // (with TPM_RETURNCMD it returns the command instead). Goes through the modal service, so
    // tests pick the command.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    QMenu* GetQMenu() const;
};

namespace corvane::afx {
// The QMenu of a handle (null when unknown).
QMenu* MenuOf(HMENU hMenu);
// The command id of an action (0 for separators and popups).
UINT ActionCommand(const QAction* action);
// Builds a menu from a resource template; null when the resource does not exist.
HMENU MenuFromResource(UINT id, HINSTANCE module = nullptr);
}  // namespace corvane::afx

HMENU CreateMenu();
HMENU CreatePopupMenu();
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
UINT CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                    const RECT* prcRect);
HMENU GetMenu(HWND hWnd);
BOOL DrawMenuBar(HWND hWnd);
