/*
 * Defines the studio's right-click menus as one table and loads them on request.
 * RegisterContextMenus has to run first: it files the table under IDR_CONTEXT_MENUS, the id that
 * LoadContextMenu then asks for. Each load builds the whole menu, attaches it to the caller's
 * CMenu and returns one popup of it, picked by position. The table's order and the ContextMenuKind
 * values therefore have to change together.
 */
#include "studio/services/shell_menus.h"

#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "studio/shell/core/command_ids.h"

namespace {

using corvane::res::MenuItemTemplate;

// For depth 1 only; a separator inside a nested popup is written out with depth 2.
constexpr MenuItemTemplate kSeparator = {1, MF_SEPARATOR, 0, nullptr};

// The first field of a row is its depth: 0 starts a right-click popup, 1 is an entry of it, 2 an
// entry of a popup nested at depth 1. ContextMenuKind counts the depth 0 rows from the top, so
// HTMLEdit is 2 and DataSource is 3, although Format Selection lies between them at depth 1. A
// popup inserted or moved shifts the kinds after it; the popup names take no part in the lookup.
// One command id may carry different labels: ID_EDIT_CLEAR is Delete in GridList and Delete
// Criterion in ExpGridList.
const MenuItemTemplate kContextMenus[] = {
    {0, MF_POPUP, 0, "ApplicationFile"},
    {1, MF_STRING, ID_ACTIONS_OPEN, "&Open"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_CUT, "Cu&t"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
    {1, MF_STRING, ID_EDIT_PASTE, "&Paste"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete"},
    {1, MF_STRING, ID_RENAME_SELECTED, "Rena&me"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "Set D&ata Source"},
    {1, MF_STRING, ID_ACTION_RESULTS_HTML, "Re&sults HTML"},
    {1, MF_STRING, ID_ACTION_NO_RESULTS_HTML, "&No Results HTML"},
    {1, MF_STRING, ID_ACTION_ERROR_HTML, "&Error HTML"},
    {1, MF_STRING, ID_ACTION_PUSH, "&Push"},
    kSeparator,
    {1, MF_STRING, ID_ACTION_DEBUG_FILE, "De&bug File"},
    {1, MF_STRING, ID_ACTIONS_SQL_QUERY, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, ID_ACTIONS_GROUP, "&Group"},
    {1, MF_STRING, ID_ACTIONS_UNGROUP, "&Ungroup"},
    kSeparator,
    {1, MF_STRING, ID_VIEW_PROPERTIES, "P&roperties"},

    {0, MF_POPUP, 0, "Action"},
    {1, MF_STRING, ID_ACTION_RESULTS_HTML, "Re&sults HTML"},
    {1, MF_STRING, ID_ACTION_NO_RESULTS_HTML, "&No Results HTML"},
    {1, MF_STRING, ID_ACTION_ERROR_HTML, "&Error HTML"},
    {1, MF_STRING, ID_ACTION_PUSH, "&Push"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "Set &Data Source..."},
    {1, MF_STRING, ID_ACTIONS_SQL_QUERY, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, ID_VIEW_PROPERTIES, "P&roperties"},

    {0, MF_POPUP, 0, "HTMLEdit"},
    {1, MF_STRING, ID_EDIT_UNDO, "&Undo"},
    {1, MF_STRING, ID_EDIT_REDO, "&Redo"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_CUT, "Cu&t"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
    {1, MF_STRING, ID_EDIT_PASTE, "&Paste"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_SELECT_ALL_ITEMS, "Select &All"},
    kSeparator,
    {1, MF_POPUP, 0, "&Format Selection"},
    {2, MF_STRING, ID_FORMAT_ORDERED_LIST, "To &Ordered List"},
    {2, MF_STRING, ID_FORMAT_UNORDERED_LIST, "To &Unordered List"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, ID_FORMAT_TABLE, "To &Table"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, ID_FORMAT_LINE_BREAKS, "Add Line &Breaks<BR>"},
    {2, MF_STRING, ID_FORMAT_COMMENT_OUT, "Co&mment out Code"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, ID_FORMAT_REMOVE_TAGS, "&Remove Tags "},
    {2, MF_STRING, ID_FORMAT_REMOVE_OUTMOST_TAG, "R&emove Outmost Tag"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, ID_FORMAT_UPPER_CASE, "To &Upper Case"},
    {2, MF_STRING, ID_FORMAT_LOWER_CASE, "To &Lower Case"},
    {2, MF_STRING, ID_FORMAT_CAPITALIZE, "C&apitalize"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, ID_FORMAT_TOGGLE_QUOTES, "&Toggle Quotes"},
    kSeparator,
    {1, MF_STRING, ID_PRINT_TEXT, "&Print"},
    kSeparator,
    {1, MF_STRING, ID_INSERT_META_TAG, "Insert &Meta Tag..."},
    {1, MF_STRING, ID_INSERT_PLACEHOLDER, "&Insert Placeholder"},

    {0, MF_POPUP, 0, "DataSource"},
    {1, MF_STRING, ID_DATASOURCE_NEW, "&New DataSource"},
    {1, MF_STRING, ID_DATASOURCE_MODIFY, "&Modify..."},
    {1, MF_STRING, ID_DATASOURCE_DELETE, "&Delete"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, MF_STRING, ID_DATASOURCE_SELECT_TABLES, "Select &Tables..."},
    {1, MF_STRING, ID_DATASOURCE_RELOAD, "Re&load"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_PRIMARY_KEY, "&Primary Key"},

    {0, MF_POPUP, 0, "GridList"},
    {1, MF_STRING, ID_GRID_EDIT_CELL, "&Edit"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_INSERT, "&Insert"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete"},

    {0, MF_POPUP, 0, "ExpGridList"},
    {1, MF_STRING, ID_GRID_EDIT_CELL, "&Edit"},
    {1, MF_STRING, ID_EDIT_INSERT, "&Insert Criterion"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete Criterion"},

    {0, MF_POPUP, 0, "DragActions"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
    {1, MF_STRING, ID_DRAG_MOVE, "&Move"},
    kSeparator,
    {1, MF_STRING, ID_DRAG_CANCEL, "C&ancel"},

    {0, MF_POPUP, 0, "ValueList"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
    {1, MF_STRING, ID_EDIT_PASTE, "&Paste"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete"},

    {0, MF_POPUP, 0, "Project"},
    {1, MF_STRING, ID_OBJECT_ADD, "&Add..."},
    {1, MF_STRING, ID_OBJECT_REMOVE, "Remo&ve"},

    {0, MF_POPUP, 0, "Objects"},
    {1, MF_STRING, ID_OBJECT_ADD, "&Add..."},
    {1, MF_STRING, ID_OBJECT_REMOVE, "Remo&ve"},
    kSeparator,
    {1, MF_STRING, ID_OBJECT_REFRESH, "Re&fresh"},

    {0, MF_POPUP, 0, "ZCFMethod"},
    {1, MF_STRING, ID_METHOD_NEW, "&New Method"},
    {1, MF_STRING, ID_METHOD_OPEN, "&Open"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_CUT, "Cu&t"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
    {1, MF_STRING, ID_EDIT_PASTE, "&Paste"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete"},
    {1, MF_STRING, ID_RENAME_SELECTED, "Rena&me"},
    kSeparator,
    {1, MF_STRING, ID_VIEW_PROPERTIES, "P&roperties"},

    {0, MF_POPUP, 0, "SnippetAttrlist"},
    {1, MF_STRING, ID_ATTR_INSERT, "&Insert"},
    {1, MF_STRING, ID_ATTR_CLEAR, "&Clear"},
    {1, MF_STRING, ID_ATTR_DEFAULT, "&Default"},

    {0, MF_POPUP, 0, "CompileInfo"},
    {1, MF_STRING, ID_EDIT_SELECT_ALL_ITEMS, "Select &All"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy"},
};

}  // namespace

// The table has static storage, so its rows and strings stay valid for the whole run, whenever a
// menu is loaded from them.
void RegisterContextMenus() {
    corvane::res::RegisterMenu(IDR_CONTEXT_MENUS, kContextMenus);
}

CMenu* LoadContextMenu(int kind, CMenu* menu) {
    // Checked before anything is loaded, so a bad kind leaves the caller's menu as it was. Kinds 0
    // to 12 pass; 13, the count itself, is refused.
    if (menu == nullptr || kind < 0 || kind >= kContextMenuKindCount)
        return nullptr;
    const LPCSTR name = MAKEINTRESOURCE(IDR_CONTEXT_MENUS);
    const HINSTANCE module = AfxFindResourceHandle(name, RT_MENU);
    const HMENU loaded = ::LoadMenu(module, name);
    // The caller's old menu is still attached here, so a failed load leaves it usable.
    if (loaded == nullptr)
        return nullptr;
    // Whatever the object held before is the caller's old menu; it goes like on reuse.
    if (menu->GetSafeHmenu() != nullptr)
        menu->DestroyMenu();
    // From here the caller's object holds the whole menu with its 13 popups, not just the one
    // asked for.
    menu->Attach(loaded);
    // The popup belongs to the menu attached above and goes with it, so tracking must be finished
    // before the caller destroys the menu or loads into it again.
    return menu->GetSubMenu(kind);
}
