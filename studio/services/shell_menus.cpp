#include "studio/services/shell_menus.h"

#include "platform/afx/menu.h"
#include "platform/core/resources.h"

namespace {

using corvane::res::MenuItemTemplate;

constexpr MenuItemTemplate kSeparator = {1, MF_SEPARATOR, 0, nullptr};

const MenuItemTemplate kContextMenus[] = {
    {0, MF_POPUP, 0, "ApplicationFile"},
    {1, MF_STRING, 32882, "&Open"},
    kSeparator,
    {1, MF_STRING, 57635, "Cu&t"},
    {1, MF_STRING, 57634, "&Copy"},
    {1, MF_STRING, 57637, "&Paste"},
    {1, MF_STRING, 57632, "&Delete"},
    {1, MF_STRING, 32929, "Rena&me"},
    kSeparator,
    {1, MF_STRING, 33047, "Set D&ata Source"},
    {1, MF_STRING, 32772, "Re&sults HTML"},
    {1, MF_STRING, 32774, "&No Results HTML"},
    {1, MF_STRING, 32773, "&Error HTML"},
    {1, MF_STRING, 32775, "&Push"},
    kSeparator,
    {1, MF_STRING, 33135, "De&bug File"},
    {1, MF_STRING, 32883, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, 32930, "&Group"},
    {1, MF_STRING, 32931, "&Ungroup"},
    kSeparator,
    {1, MF_STRING, 32888, "P&roperties"},

    {0, MF_POPUP, 0, "Action"},
    {1, MF_STRING, 32772, "Re&sults HTML"},
    {1, MF_STRING, 32774, "&No Results HTML"},
    {1, MF_STRING, 32773, "&Error HTML"},
    {1, MF_STRING, 32775, "&Push"},
    kSeparator,
    {1, MF_STRING, 33047, "Set &Data Source..."},
    {1, MF_STRING, 32883, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, 32888, "P&roperties"},

    {0, MF_POPUP, 0, "HTMLEdit"},
    {1, MF_STRING, 57643, "&Undo"},
    {1, MF_STRING, 57644, "&Redo"},
    kSeparator,
    {1, MF_STRING, 57635, "Cu&t"},
    {1, MF_STRING, 57634, "&Copy"},
    {1, MF_STRING, 57637, "&Paste"},
    {1, MF_STRING, 57632, "&Delete"},
    kSeparator,
    {1, MF_STRING, 24634, "Select &All"},
    kSeparator,
    {1, MF_POPUP, 0, "&Format Selection"},
    {2, MF_STRING, 33117, "To &Ordered List"},
    {2, MF_STRING, 33118, "To &Unordered List"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, 33119, "To &Table"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, 33084, "Add Line &Breaks<BR>"},
    {2, MF_STRING, 33086, "Co&mment out Code"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, 885, "&Remove Tags "},
    {2, MF_STRING, 33120, "R&emove Outmost Tag"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, 33241, "To &Upper Case"},
    {2, MF_STRING, 33242, "To &Lower Case"},
    {2, MF_STRING, 33243, "C&apitalize"},
    {2, MF_SEPARATOR, 0, nullptr},
    {2, MF_STRING, 33245, "&Toggle Quotes"},
    kSeparator,
    {1, MF_STRING, 33235, "&Print"},
    kSeparator,
    {1, MF_STRING, 32937, "Insert &Meta Tag..."},
    {1, MF_STRING, 33092, "&Insert Placeholder"},

    {0, MF_POPUP, 0, "DataSource"},
    {1, MF_STRING, 33039, "&New DataSource"},
    {1, MF_STRING, 33045, "&Modify..."},
    {1, MF_STRING, 33046, "&Delete"},
    kSeparator,
    {1, MF_STRING, 33047, "&Set Data Source..."},
    {1, MF_STRING, 33048, "Select &Tables..."},
    {1, MF_STRING, 33049, "Re&load"},
    kSeparator,
    {1, MF_STRING, 33051, "&Primary Key"},

    {0, MF_POPUP, 0, "GridList"},
    {1, MF_STRING, 33088, "&Edit"},
    kSeparator,
    {1, MF_STRING, 33064, "&Insert"},
    {1, MF_STRING, 57632, "&Delete"},

    {0, MF_POPUP, 0, "ExpGridList"},
    {1, MF_STRING, 33088, "&Edit"},
    {1, MF_STRING, 33064, "&Insert Criterion"},
    {1, MF_STRING, 57632, "&Delete Criterion"},

    {0, MF_POPUP, 0, "DragActions"},
    {1, MF_STRING, 57634, "&Copy"},
    {1, MF_STRING, 33115, "&Move"},
    kSeparator,
    {1, MF_STRING, 33116, "C&ancel"},

    {0, MF_POPUP, 0, "ValueList"},
    {1, MF_STRING, 57634, "&Copy"},
    {1, MF_STRING, 57637, "&Paste"},
    {1, MF_STRING, 57632, "&Delete"},

    {0, MF_POPUP, 0, "Project"},
    {1, MF_STRING, 33159, "&Add..."},
    {1, MF_STRING, 33160, "Remo&ve"},

    {0, MF_POPUP, 0, "Objects"},
    {1, MF_STRING, 33159, "&Add..."},
    {1, MF_STRING, 33160, "Remo&ve"},
    kSeparator,
    {1, MF_STRING, 33161, "Re&fresh"},

    {0, MF_POPUP, 0, "ZCFMethod"},
    {1, MF_STRING, 33183, "&New Method"},
    {1, MF_STRING, 33187, "&Open"},
    kSeparator,
    {1, MF_STRING, 57635, "Cu&t"},
    {1, MF_STRING, 57634, "&Copy"},
    {1, MF_STRING, 57637, "&Paste"},
    {1, MF_STRING, 57632, "&Delete"},
    {1, MF_STRING, 32929, "Rena&me"},
    kSeparator,
    {1, MF_STRING, 32888, "P&roperties"},

    {0, MF_POPUP, 0, "SnippetAttrlist"},
    {1, MF_STRING, 33238, "&Insert"},
    {1, MF_STRING, 33239, "&Clear"},
    {1, MF_STRING, 33240, "&Default"},

    {0, MF_POPUP, 0, "CompileInfo"},
    {1, MF_STRING, 24634, "Select &All"},
    {1, MF_STRING, 57634, "&Copy"},
};

}  // namespace

void RegisterContextMenus() {
    corvane::res::RegisterMenu(IDR_CONTEXT_MENUS, kContextMenus);
}

CMenu* LoadContextMenu(int kind, CMenu* menu) {
    if (menu == nullptr || kind < 0 || kind >= kContextMenuKindCount)
        return nullptr;
    const LPCSTR name = MAKEINTRESOURCE(IDR_CONTEXT_MENUS);
    const HINSTANCE module = AfxFindResourceHandle(name, RT_MENU);
    const HMENU loaded = ::LoadMenu(module, name);
    if (loaded == nullptr)
        return nullptr;
    // Whatever the object held before is the caller's old menu; it goes like on reuse.
    if (menu->GetSafeHmenu() != nullptr)
        menu->DestroyMenu();
    menu->Attach(loaded);
    return menu->GetSubMenu(kind);
}
