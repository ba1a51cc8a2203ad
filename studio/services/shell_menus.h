#pragma once
// The studio's right-click menus: one menu resource whose popups are picked by kind.

#include "platform/win32/win_defs.h"
#include "studio/shell/core/resource_ids.h"

class CMenu;

// The index of a popup in the context menu resource.
enum ContextMenuKind : int {
    kContextMenuApplicationFile = 0,
    kContextMenuAction = 1,
    kContextMenuHtmlEdit = 2,
    kContextMenuDataSource = 3,
    kContextMenuGridList = 4,
    kContextMenuExpGridList = 5,
    kContextMenuDragActions = 6,
    kContextMenuValueList = 7,
    kContextMenuProject = 8,
    kContextMenuObjects = 9,
    kContextMenuClassFileMethod = 10,
    kContextMenuSnippetAttributes = 11,
    kContextMenuCompileInfo = 12,
    kContextMenuKindCount = 13,
};

// Puts the context menu resource into the program's module; the program calls it at start-up
// (a static library's registrar alone may be dropped by the linker). Safe to call again.
void RegisterContextMenus();

// Loads the context menu resource into `menu` and returns its popup of the kind, a temporary
// menu object the caller tracks (the caller destroys `menu`). Null when the resource cannot be
// loaded, for a null menu and for a kind outside 0 .. 12.
CMenu* LoadContextMenu(int kind, CMenu* menu);
