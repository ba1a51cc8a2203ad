/*
 * Implements the Win32 menu calls and the CMenu class on top of Qt: a table gives each HMENU its
 * own QMenu, and the items are that menu's QActions. The global functions and the CMenu methods
 * resolve the handle through MenuOf, find an item with FindItem, and build new ones with MakeItem
 * and InsertItem. The table also records which CMenu object stands for a handle, so FromHandle
 * returns the same object until the menu is destroyed or another object is attached.
 * DestroyMenuHandle ends a menu: it detaches the objects, destroys nested popups and drops the
 * table entries. Popups shown with TrackPopupMenu first go to the modal service, which may answer
 * in place of the user.
 */
#include "platform/afx/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"
#include "platform/win32/modal_service.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

struct MenuEntry {
    // Becomes null when Qt deletes the QMenu by another path; MenuOf then returns null and the
    // handle reads as unknown.
    QPointer<QMenu> menu;
    // The CMenu that took the handle through Attach. Not owned: DestroyMenuHandle just clears its
    // m_hMenu.
    CMenu* attached = nullptr;
    // The object FromHandle made for a handle without an attached CMenu. Owned by the table and
    // deleted together with the menu.
    CMenu* layerObject = nullptr;
};

// Two maps for the two directions, handle to menu and menu to handle. NewMenuHandle fills both and
// DestroyMenuHandle must clear both, or a later QMenu at the same address would be found under a
// dead handle.
struct MenuTable {
    std::map<HMENU, MenuEntry> byHandle;
    std::map<const QMenu*, HMENU> byMenu;
    // Handles run 0x20000, 0x20004, 0x20008 and are not handed out again after a menu is
    // destroyed. They start above 0xFFFF, so a popup's handle used as an item id cannot equal a
    // 16-bit command id.
    uintptr_t next = 0x20000;
};

MenuTable& Menus() {
    static MenuTable table;
    return table;
}

// Name of the dynamic property that carries an item's command id; ActionCommand reads it back.
const char* const kCommandProperty = "corvaneCommand";

HMENU NewMenuHandle() {
    MenuTable& t = Menus();
    auto* menu = new QMenu;
    const auto handle = reinterpret_cast<HMENU>(t.next);
    t.next += 4;
    t.byHandle[handle].menu = menu;
    t.byMenu[menu] = handle;
    return handle;
}

HMENU HandleOfMenu(const QMenu* menu) {
    MenuTable& t = Menus();
    auto it = t.byMenu.find(menu);
    return it == t.byMenu.end() ? nullptr : it->second;
}

// Unknown or null handles are ignored, which the recursion relies on: a popup whose QMenu is not
// in the table yields a null handle here.
void DestroyMenuHandle(HMENU handle) {
    MenuTable& t = Menus();
    auto it = t.byHandle.find(handle);
    if (it == t.byHandle.end())
        return;
    QMenu* menu = it->second.menu.data();
    CMenu* layerObject = it->second.layerObject;
    // The attached object outlives the menu, so its handle is cleared here; otherwise its
    // destructor would try to destroy the menu again.
    if (it->second.attached != nullptr)
        it->second.attached->m_hMenu = nullptr;
    // The entry goes before anything is deleted. The destructor of layerObject calls DestroyMenu
    // with this same handle, and that nested call must find nothing to do.
    t.byHandle.erase(it);
    if (menu != nullptr) {
        t.byMenu.erase(menu);
        // Popups are destroyed through their handles, not left to Qt, so that their table entries
        // and CMenu objects go too. actions() returns a copy of the list, so actions vanishing
        // during the loop do not disturb it.
        for (QAction* a : menu->actions()) {
            if (a->menu() != nullptr)
                DestroyMenuHandle(HandleOfMenu(a->menu()));
        }
        delete menu;
    }
    delete layerObject;
}

// Depth-first search in item order; the first match wins. owner receives the menu that directly
// holds the item, which may be a nested popup, and position is the index within that menu. Both
// stay untouched when nothing is found.
QAction* FindByCommand(QMenu* menu, UINT id, QMenu** owner, int* position) {
    if (menu == nullptr)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (a->menu() == nullptr && !a->isSeparator() && corvane::afx::ActionCommand(a) == id) {
            if (owner)
                *owner = menu;
            if (position)
                *position = i;
            return a;
        }
        if (a->menu() != nullptr) {
            // A popup may also be addressed by its menu handle as the "id".
            if (reinterpret_cast<uintptr_t>(HandleOfMenu(a->menu())) == id) {
                if (owner)
                    *owner = menu;
                if (position)
                    *position = i;
                return a;
            }
            if (QAction* found = FindByCommand(a->menu(), id, owner, position))
                return found;
        }
    }
    return nullptr;
}

// With MF_BYPOSITION just the given menu is looked at; otherwise the position argument is a
// command id and the search enters the popups. The comparison is unsigned, so a position of -1
// becomes a huge number and is rejected.
QAction* FindItem(QMenu* menu, UINT position, UINT flags, QMenu** owner = nullptr,
                  int* index = nullptr) {
    if (menu == nullptr)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        const QList<QAction*> actions = menu->actions();
        if (position >= static_cast<UINT>(actions.size()))
            return nullptr;
        if (owner)
            *owner = menu;
        if (index)
            *index = static_cast<int>(position);
        return actions[static_cast<int>(position)];
    }
    return FindByCommand(menu, position, owner, index);
}

// Makes the action of a new item (not yet inserted).
QAction* MakeItem(QMenu* parent, UINT flags, UINT_PTR idOrMenu, LPCSTR text) {
    QAction* action = nullptr;
    if (flags & MF_SEPARATOR) {
        action = new QAction(parent);
        action->setSeparator(true);
        return action;
    }
    if (flags & MF_POPUP) {
        QMenu* sub = corvane::afx::MenuOf(reinterpret_cast<HMENU>(idOrMenu));
        if (sub == nullptr)
            return nullptr;
        // A popup's item is the action that belongs to the sub-menu itself. It lives and dies with
        // that QMenu, so callers must not delete it as they do a plain item's action.
        action = sub->menuAction();
        sub->setTitle(QStringFromCp1252(text));
    } else {
        action = new QAction(QStringFromCp1252(text), parent);
        action->setProperty(kCommandProperty, static_cast<uint>(idOrMenu));
    }
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

// An index outside the list, such as -1 or the item count, appends. A null action, from MakeItem
// with an unknown popup handle, makes the insertion fail.
bool InsertItem(QMenu* menu, int index, QAction* action) {
    if (menu == nullptr || action == nullptr)
        return false;
    const QList<QAction*> actions = menu->actions();
    if (index < 0 || index >= actions.size())
        menu->addAction(action);
    else
        menu->insertAction(actions[index], action);
    return true;
}

// For a popup the item count sits above the low byte: an enabled popup with 5 items gives 0x500 |
// MF_POPUP = 0x510. A separator reports just MF_SEPARATOR, without its enabled state.
UINT StateOf(const QAction* a) {
    UINT state = 0;
    if (a->isSeparator())
        return MF_SEPARATOR;
    if (!a->isEnabled())
        state |= MF_GRAYED;
    if (a->isChecked())
        state |= MF_CHECKED;
    if (a->menu() != nullptr)
        state |= MF_POPUP | (static_cast<UINT>(a->menu()->actions().size()) << 8);
    return state;
}

}  // namespace

namespace corvane::afx {

QMenu* MenuOf(HMENU hMenu) {
    MenuTable& t = Menus();
    auto it = t.byHandle.find(hMenu);
    return it == t.byHandle.end() ? nullptr : it->second.menu.data();
}

UINT ActionCommand(const QAction* action) {
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr)
        return 0;
    // An action without the property gives an invalid QVariant, which converts to 0, the same
    // answer as for no command.
    return action->property(kCommandProperty).toUInt();
}

// The template is a flat list in which each item carries its nesting level. levels[n] is the menu
// open at level n: after a popup at level 0 the vector holds root and the popup, so items at level
// 1 go into the popup. The caller owns the returned handle.
HMENU MenuFromResource(UINT id, HINSTANCE module) {
    const auto items = corvane::res::FindMenu(id, module);
    if (items.empty())
        return nullptr;
    const HMENU root = NewMenuHandle();
    // The menu being filled at each nesting level.
    std::vector<HMENU> levels{root};
    for (const corvane::res::MenuItemTemplate& item : items) {
        const size_t level = static_cast<size_t>(std::max(0, item.level));
        if (level >= levels.size())
            continue;  // a malformed table: an item deeper than any open popup
        // Closes popups deeper than this item. With root, A and B open, an item at level 1 shrinks
        // the vector to root and A and lands in A.
        levels.resize(level + 1);
        const HMENU parent = levels[level];
        if (item.flags & MF_POPUP) {
            const HMENU sub = NewMenuHandle();
            AppendMenu(parent, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text);
            levels.push_back(sub);
        } else {
            AppendMenu(parent, item.flags, item.id, item.text);
        }
    }
    return root;
}

}  // namespace corvane::afx

CMenu::~CMenu() {
    if (m_hMenu != nullptr)
        DestroyMenu();
}

// An attached CMenu has priority. Otherwise an object is created once and kept in the table, so
// repeated calls return the same pointer; callers must not delete it, and it is gone once the menu
// is destroyed.
CMenu* CMenu::FromHandle(HMENU hMenu) {
    MenuTable& t = Menus();
    auto it = t.byHandle.find(hMenu);
    if (it == t.byHandle.end())
        return nullptr;
    if (it->second.attached != nullptr)
        return it->second.attached;
    if (it->second.layerObject == nullptr) {
        auto* object = new CMenu;
        object->m_hMenu = hMenu;
        it->second.layerObject = object;
    }
    return it->second.layerObject;
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    const HMENU menu = corvane::afx::MenuFromResource(nIDResource, nullptr);
    return menu ? Attach(menu) : FALSE;
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    return LoadMenu(corvane::res::IdFromName(lpszResourceName));
}

// The links between object and table are cut before the menu goes. When this is the table's own
// object, DestroyMenuHandle deletes it, so no member may be touched after that call; the handle is
// kept in a local for this reason.
BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr)
        return FALSE;
    const HMENU handle = m_hMenu;
    m_hMenu = nullptr;
    auto it = Menus().byHandle.find(handle);
    if (it != Menus().byHandle.end() && it->second.attached == this)
        it->second.attached = nullptr;
    DestroyMenuHandle(handle);
    return TRUE;
}

// Fails for an unknown handle and when this object already holds a menu; call Detach or
// DestroyMenu first.
BOOL CMenu::Attach(HMENU hMenu) {
    MenuTable& t = Menus();
    auto it = t.byHandle.find(hMenu);
    if (it == t.byHandle.end() || m_hMenu != nullptr)
        return FALSE;
    it->second.attached = this;
    m_hMenu = hMenu;
    return TRUE;
}

// The menu stays alive in the table and the caller becomes responsible for destroying it.
HMENU CMenu::Detach() {
    const HMENU handle = m_hMenu;
    auto it = Menus().byHandle.find(handle);
    if (it != Menus().byHandle.end() && it->second.attached == this)
        it->second.attached = nullptr;
    m_hMenu = nullptr;
    return handle;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

// 0xFFFFFFFF appends. By command, the new item goes in front of the found one, inside whichever
// popup holds it, and a missing id fails. By position, an index past the end appends to this menu
// instead of failing.
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    QMenu* menu = GetQMenu();
    if (menu == nullptr)
        return FALSE;
    QMenu* owner = menu;
    int index = -1;
    if (nPosition != 0xFFFFFFFF) {
        if (FindItem(menu, nPosition, nFlags, &owner, &index) == nullptr) {
            if (!(nFlags & MF_BYPOSITION))
                return FALSE;
            owner = menu;
            index = -1;
        }
    }
    return InsertItem(owner, index, MakeItem(owner, nFlags, nIDNewItem, lpszNewItem));
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    QMenu* owner = nullptr;
    int index = -1;
    QAction* old = FindItem(GetQMenu(), nPosition, nFlags, &owner, &index);
    if (old == nullptr)
        return FALSE;
    const UINT kind = nFlags & (MF_POPUP | MF_SEPARATOR);
    if (kind == 0 && old->menu() == nullptr && !old->isSeparator()) {
        // The same kind of item: change it in place (its place in groups stays).
        old->setText(QStringFromCp1252(lpszNewItem));
        old->setProperty(kCommandProperty, static_cast<uint>(nIDNewItem));
        old->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
        old->setChecked((nFlags & MF_CHECKED) != 0);
        return TRUE;
    }
    // A change to or from a popup or separator needs a new action. It is made first, so a bad
    // popup handle leaves the menu unchanged, then inserted in front of the old one to take over
    // its place.
    QAction* replacement = MakeItem(owner, nFlags, nIDNewItem, lpszNewItem);
    if (replacement == nullptr)
        return FALSE;
    owner->insertAction(old, replacement);
    owner->removeAction(old);
    // A popup's action belongs to its QMenu, which remains in the table under its handle.
    if (old->menu() == nullptr)
        delete old;
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    QMenu* owner = nullptr;
    QAction* item = FindItem(GetQMenu(), nPosition, nFlags, &owner);
    if (item == nullptr)
        return FALSE;
    owner->removeAction(item);
    // Destroying the sub-menu also destroys item, its menu action, which is why only the other
    // branch deletes it directly.
    if (item->menu() != nullptr)
        DestroyMenuHandle(HandleOfMenu(item->menu()));
    else
        delete item;
    return TRUE;
}

// A removed popup keeps its handle and QMenu; the caller can insert it elsewhere and otherwise has
// to destroy it.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    QMenu* owner = nullptr;
    QAction* item = FindItem(GetQMenu(), nPosition, nFlags, &owner);
    if (item == nullptr)
        return FALSE;
    owner->removeAction(item);
    if (item->menu() == nullptr)
        delete item;
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}

// Emulates a radio group by checking one item and clearing the rest of the inclusive range: with
// 100 to 102 and nIDItem 101, items 100 and 102 lose their mark. Ids missing from the menu are
// passed over.
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    if (nFlags & MF_BYPOSITION) {
        for (UINT i = nIDFirst; i <= nIDLast; ++i)
            CheckMenuItem(i, MF_BYPOSITION | (i == nIDItem ? MF_CHECKED : MF_UNCHECKED));
        return TRUE;
    }
    for (UINT id = nIDFirst; id <= nIDLast; ++id)
        CheckMenuItem(id, id == nIDItem ? MF_CHECKED : MF_UNCHECKED);
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const {
    QMenu* menu = GetQMenu();
    return menu ? static_cast<UINT>(menu->actions().size()) : 0xFFFFFFFF;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    QAction* item = FindItem(GetQMenu(), nID, nFlags);
    return item ? StateOf(item) : 0xFFFFFFFF;
}

// Lengths count Windows-1252 bytes without the NUL. Without a buffer the full length is returned;
// with one, the text is cut to nMaxCount - 1 bytes: "Open" with nMaxCount 3 gives "Op" and returns
// 2.
int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
    QAction* item = FindItem(GetQMenu(), nIDItem, nFlags);
    if (lpString != nullptr && nMaxCount > 0)
        lpString[0] = '\0';
    if (item == nullptr || item->isSeparator())
        return 0;
    const std::string text = Cp1252FromQString(item->text());
    if (lpString == nullptr || nMaxCount <= 0)
        return static_cast<int>(text.size());
    const size_t n = std::min(text.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpString, text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    QAction* item = FindItem(GetQMenu(), nIDItem, nFlags);
    rString = item ? CString::FromQString(item->text()) : CString();
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
    QMenu* menu = GetQMenu();
    if (menu == nullptr)
        return FALSE;
    // Sent before the texts are collected and the menu is shown, so the window can still enable,
    // check or change items.
    if (pWnd != nullptr && !(nFlags & TPM_NONOTIFY))
        pWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kPopupMenu;
    request.flags = nFlags;
    request.cancelResult = 0;
    request.object = this;
    // One line per item that is not a separator, so line numbers in the request differ from item
    // positions once a separator precedes. Popups add their title but not their items.
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            request.text += Cp1252FromQString(a->text());
            request.text += '\n';
        }
    }
    int command = 0;
    if (auto answer = corvane::modal::Consult(request)) {
        command = answer->callback ? answer->callback(request) : answer->result;
    } else {
        // exec blocks until the menu closes and returns null when it is dismissed, which
        // ActionCommand turns into 0.
        QAction* chosen = menu->exec(QPoint(x, y));
        command = static_cast<int>(corvane::afx::ActionCommand(chosen));
        corvane::modal::SetLastResult(command);
    }
    if (nFlags & TPM_RETURNCMD)
        return command;
    // Posted, not sent: the command is handled after this call has returned, when the caller may
    // already have destroyed the menu. A dismissed menu posts nothing.
    if (command != 0 && pWnd != nullptr)
        pWnd->PostMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    return TRUE;
}

QMenu* CMenu::GetQMenu() const {
    return corvane::afx::MenuOf(m_hMenu);
}

HMENU CreateMenu() {
    return NewMenuHandle();
}

HMENU CreatePopupMenu() {
    return NewMenuHandle();
}

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName) {
    return corvane::afx::MenuFromResource(corvane::res::IdFromName(lpMenuName), hInstance);
}

BOOL DestroyMenu(HMENU hMenu) {
    if (corvane::afx::MenuOf(hMenu) == nullptr)
        return FALSE;
    DestroyMenuHandle(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
    return corvane::afx::MenuOf(hMenu) != nullptr;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    QMenu* menu = corvane::afx::MenuOf(hMenu);
    if (menu == nullptr || nPos < 0 || nPos >= menu->actions().size())
        return nullptr;
    QAction* a = menu->actions()[nPos];
    return a->menu() ? HandleOfMenu(a->menu()) : nullptr;
}

int GetMenuItemCount(HMENU hMenu) {
    QMenu* menu = corvane::afx::MenuOf(hMenu);
    return menu ? static_cast<int>(menu->actions().size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    QMenu* menu = corvane::afx::MenuOf(hMenu);
    if (menu == nullptr || nPos < 0 || nPos >= menu->actions().size())
        return 0;
    QAction* a = menu->actions()[nPos];
    if (a->menu() != nullptr)
        return 0xFFFFFFFF;
    return corvane::afx::ActionCommand(a);
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    QMenu* menu = corvane::afx::MenuOf(hMenu);
    if (menu == nullptr)
        return FALSE;
    return InsertItem(menu, -1, MakeItem(menu, uFlags, uIDNewItem, lpNewItem));
}

// uEnable carries two things at once: how to find the item (MF_BYPOSITION or by command) and its
// new state. Grayed and disabled are treated alike.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    QAction* item = FindItem(corvane::afx::MenuOf(hMenu), uIDEnableItem, uEnable);
    if (item == nullptr)
        return 0xFFFFFFFF;
    const UINT previous = item->isEnabled() ? MF_ENABLED : MF_GRAYED;
    item->setEnabled(!(uEnable & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

UINT CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    QAction* item = FindItem(corvane::afx::MenuOf(hMenu), uIDCheckItem, uCheck);
    if (item == nullptr)
        return 0xFFFFFFFF;
    const UINT previous = item->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // Qt shows a mark just for checkable actions, so the item becomes checkable on its first call,
    // even when that call clears the mark.
    item->setCheckable(true);
    item->setChecked((uCheck & MF_CHECKED) != 0);
    return previous;
}

// Uses whichever CMenu stands for the handle, so the C call and the method share one path,
// including the modal service.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT* prcRect) {
    CMenu* menu = CMenu::FromHandle(hMenu);
    return menu ? menu->TrackPopupMenu(uFlags, x, y, CWnd::FromHandle(hWnd), prcRect) : FALSE;
}

HMENU GetMenu(HWND hWnd) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    CMenu* menu = wnd ? wnd->GetMenu() : nullptr;
    return menu ? menu->m_hMenu : nullptr;
}

BOOL DrawMenuBar(HWND hWnd) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (wnd == nullptr)
        return FALSE;
    wnd->DrawMenuBar();
    return TRUE;
}
