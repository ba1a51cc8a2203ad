// The frame menus and accelerator tables of the studio program. The editors with a frame menu
// of their own (Search Builder, New Record Builder, SQL query tool) show the main menu with
// their own Attributes popup, or with the query tool's SQL popup after it, so the tables are
// assembled from the popups below once and kept for the life of the program.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/afx/win_app.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

using corvane::res::MenuItemTemplate;

// Each entry gives a depth, flags, a command and a text, and a flat run of entries spells out a
// menu tree: the children of a popup are the entries after it that lie one level deeper. Depth 0
// is a title on the menu bar, depth 1 an item below it, depth 2 an item of a submenu. This
// separator has depth 1, so after depth-2 items it also ends their submenu: the one after "New
// &Folder" belongs to Edit, not to Snippet.
constexpr MenuItemTemplate kSeparator = {1, MF_SEPARATOR, 0, nullptr};
// The same line one level down, for use between the items of a submenu. With kSeparator in its
// place the submenu would end there, and the depth-2 items that follow would have no depth-1 popup
// directly above them.
constexpr MenuItemTemplate kSubSeparator = {2, MF_SEPARATOR, 0, nullptr};

// The part of a text after the tab is only shown; the key itself works through kMainAccelerators.
// "&Save\tCtrl+S" therefore needs the row {kCtrl, 'S', ID_FILE_SAVE} there, and a changed shortcut
// has to be changed in both places. The three depth-2 entries form the New submenu, which Open at
// depth 1 closes again.
const MenuItemTemplate kFileMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_POPUP, 0, "&New"},
    {2, MF_STRING, ID_FILE_NEW, "Corvane &Application File\tCtrl+N"},
    {2, MF_STRING, ID_FILE_NEW_CLASS_FILE, "Corvane &Class File"},
    {2, MF_STRING, ID_FILE_NEW_TEXT_FILE, "&HTML,ZML or Text File"},
    {1, MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {1, MF_STRING, ID_FILE_CLOSE, "&Close"},
    kSeparator,
    {1, MF_STRING, ID_FILE_SAVE, "&Save\tCtrl+S"},
    {1, MF_STRING, ID_FILE_SAVE_AS, "Save &As..."},
    {1, MF_STRING, ID_FILE_SAVE_ALL_FILES, "Save A&ll"},
    kSeparator,
    {1, MF_STRING, ID_FILE_CONVERT_TEXT, "Convert &Text File...\tCtrl+T"},
    kSeparator,
    {1, MF_STRING, ID_FILE_PRINT, "&Print...\tCtrl+P"},
    kSeparator,
    // The class library puts the recent files in place of this item.
    {1, MF_GRAYED, ID_FILE_MRU_FIRST, "Recent File"},
    kSeparator,
    {1, MF_STRING, ID_APP_EXIT, "E&xit"},
};

// Undo, Cut, Copy and Paste each have a second key in kMainAccelerators that the text does not
// show, such as Shift+Delete for Cut. Delete and Insert are bound without a modifier, so the
// accelerator table claims the bare keys in the frames that use it. The Snippet submenu offers
// only the two commands that create something; the string table also has prompts for renaming,
// inserting, copying, deleting and editing a snippet.
const MenuItemTemplate kEditMenu[] = {
    {0, MF_POPUP, 0, "&Edit"},
    {1, MF_STRING, ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {1, MF_STRING, ID_EDIT_REDO, "&Redo\tCtrl+Y"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_CUT, "Cu&t\tCtrl+X"},
    {1, MF_STRING, ID_EDIT_COPY, "&Copy\tCtrl+C"},
    {1, MF_STRING, ID_EDIT_PASTE, "&Paste\tCtrl+V"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete\tDel"},
    {1, MF_STRING, ID_EDIT_INSERT, "&Insert\tIns"},
    {1, MF_STRING, ID_RENAME_ITEM, "Rena&me\tCtrl+Enter"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_SELECT_ALL_ITEMS, "Select &All\tCtrl+A"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_FIND, "&Find...\tCtrl+F"},
    {1, MF_STRING, ID_EDIT_REPLACE, "&Replace...\tCtrl+H"},
    {1, MF_STRING, ID_EDIT_GOTO, "G&oto..."},
    kSeparator,
    {1, MF_STRING, ID_INSERT_META_TAG, "Insert Meta Ta&g...\tCtrl+M"},
    {1, MF_POPUP, 0, "S&nippet"},
    {2, MF_STRING, ID_SNIPPET_NEW, "&New"},
    {2, MF_STRING, ID_SNIPPET_NEW_FOLDER, "New &Folder"},
    kSeparator,
    {1, MF_STRING, ID_EDIT_DEFINE_SITES, "Define &Sites..."},
    {1, MF_STRING, ID_EDIT_PREFERENCES, "Pr&eferences..."},
};

// Ctrl+1 to Ctrl+6 follow the order of the six bars here, and the accelerator table binds each
// number twice, on the digit row and on the keypad. A bar that is moved or added therefore touches
// three places. Cycling backwards with Ctrl+Shift+` has an accelerator and a prompt but no item in
// this popup.
const MenuItemTemplate kViewMenu[] = {
    {0, MF_POPUP, 0, "&View"},
    {1, MF_STRING, ID_VIEW_WORKSPACE, "&Workspace\tCtrl+1"},
    {1, MF_STRING, ID_VIEW_ACTIONS_BAR, "&Actions Bar\tCtrl+2"},
    {1, MF_STRING, ID_VIEW_ATTRIBUTES_BAR, "Attri&butes Bar\tCtrl+3"},
    {1, MF_STRING, ID_VIEW_TOOLBAR, "&Toolbar\tCtrl+4"},
    {1, MF_STRING, ID_VIEW_STATUS_BAR, "&Status Bar\tCtrl+5"},
    {1, MF_STRING, ID_VIEW_HTML_TOOLBAR, "&HTML Toolbar\tCtrl+6"},
    kSeparator,
    {1, MF_STRING, ID_VIEW_CYCLE_WORKSPACE, "&Cycle Workspace\tCtrl+`"},
    {1, MF_STRING, ID_VIEW_PROPERTIES, "P&roperties\tAlt+Enter"},
    kSeparator,
    {1, MF_STRING, ID_VIEW_WORD_WRAP, "Word W&rap"},
};

// Only MainMenu uses this popup; the three other menus put their own Attributes popup in the same
// fourth place. A command added here does not reach them by itself. ID_DATASOURCE_SET also stands
// in the DataSource popup, so both items send the same command.
const MenuItemTemplate kAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, ID_ACTION_RESULTS_HTML, "Re&sults HTML\tCtrl+R"},
    {1, MF_STRING, ID_ACTION_NO_RESULTS_HTML, "&No Results HTML\tCtrl+U"},
    {1, MF_STRING, ID_ACTION_ERROR_HTML, "&Error HTML\tCtrl+E"},
    {1, MF_STRING, ID_ACTION_PUSH, "&Push"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "Set D&ata Source..."},
    {1, MF_STRING, ID_ACTIONS_SQL_QUERY, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, ID_ACTIONS_GROUP, "&Group\tCtrl+G"},
    {1, MF_STRING, ID_ACTIONS_UNGROUP, "&Ungroup\tCtrl+Shift+G"},
    kSeparator,
    {1, MF_STRING, ID_ACTION_DEBUG_FILE, "&Debug File\tCtrl+D"},
};

// In the query tool's frame Ctrl+E runs the statement, so Error HTML shows no shortcut there.
const MenuItemTemplate kSqlQueryAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, ID_ACTION_RESULTS_HTML, "Re&sults HTML\tCtrl+R"},
    {1, MF_STRING, ID_ACTION_NO_RESULTS_HTML, "&No Results HTML\tCtrl+U"},
    {1, MF_STRING, ID_ACTION_ERROR_HTML, "&Error HTML"},
    {1, MF_STRING, ID_ACTION_PUSH, "&Push"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "Set D&ata Source..."},
    {1, MF_STRING, ID_ACTIONS_SQL_QUERY, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, ID_ACTIONS_GROUP, "&Group\tCtrl+G"},
    {1, MF_STRING, ID_ACTIONS_UNGROUP, "&Ungroup\tCtrl+Shift+G"},
    kSeparator,
    {1, MF_STRING, ID_ACTION_DEBUG_FILE, "&Debug File\tCtrl+D"},
};

// The Search Builder's own Attributes popup (its pages take the commands).
const MenuItemTemplate kSearchBuilderAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, ID_ACTION_NO_RESULTS_HTML, "&No Results HTML...\tCtrl+U"},
    {1, MF_STRING, ID_HEADER_HTML, "&Header HTML..."},
    {1, MF_STRING, ID_FOOTER_HTML, "&Footer HTML..."},
    {1, MF_STRING, ID_PAGE_FORMAT, "Page For&mat..."},
    {1, MF_STRING, ID_BUTTON_TITLES, "&Button Titles..."},
    kSeparator,
    {1, MF_STRING, ID_FIELD_PROPERTIES, "Field &Properties..."},
    kSeparator,
    {1, MF_STRING, ID_DELETE_RESPONSE, "De&lete Response HTML..."},
    {1, MF_STRING, ID_UPDATE_RESPONSE, "&Update Response HTML..."},
    kSeparator,
    {1, MF_STRING, ID_ACTION_DEBUG_FILE, "&Debug File\tCtrl+D"},
};

// The New Record Builder's own Attributes popup (its document takes the commands).
const MenuItemTemplate kRecordBuilderAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, ID_HEADER_HTML, "&Header HTML..."},
    {1, MF_STRING, ID_FOOTER_HTML, "&Footer HTML..."},
    {1, MF_STRING, ID_PAGE_FORMAT, "Page For&mat..."},
    {1, MF_STRING, ID_BUTTON_TITLES, "&Button Titles..."},
    kSeparator,
    {1, MF_STRING, ID_FIELD_PROPERTIES, "Field &Properties..."},
    kSeparator,
    {1, MF_STRING, ID_NEW_RECORD_RESPONSE_HTML, "&New Record Response HTML..."},
    kSeparator,
    {1, MF_STRING, ID_ACTION_DEBUG_FILE, "&Debug File\tCtrl+D"},
};

// The SQL query tool's popup; its document takes the commands.
const MenuItemTemplate kSqlMenu[] = {
    {0, MF_POPUP, 0, "&SQL"},
    {1, MF_STRING, ID_SQL_CONNECT, "&Connect"},
    {1, MF_STRING, ID_SQL_DISCONNECT, "Disco&nnect"},
    kSeparator,
    {1, MF_STRING, ID_SQL_COMMIT, "Co&mmit"},
    {1, MF_STRING, ID_SQL_ROLLBACK, "&Rollback"},
    kSeparator,
    {1, MF_STRING, ID_SQL_EXECUTE, "&Execute\tCtrl+E"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "&Set Data Source..."},
};

// Shared by all four menus. Reload is the one item here with a key, F5, which works without a
// modifier.
const MenuItemTemplate kDataSourceMenu[] = {
    {0, MF_POPUP, 0, "&DataSource"},
    {1, MF_STRING, ID_DATASOURCE_NEW, "&New DataSource"},
    {1, MF_STRING, ID_DATASOURCE_NEW_JDBC, "New &JDBC DataSource"},
    {1, MF_STRING, ID_DATASOURCE_NEW_ODBC, "New &ODBC DataSource"},
    {1, MF_STRING, ID_DATASOURCE_NEW_ORACLE, "New O&racle DataSource"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_MODIFY, "&Modify..."},
    {1, MF_STRING, ID_DATASOURCE_DELETE, "&Delete"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, MF_STRING, ID_DATASOURCE_SELECT_TABLES, "Select &Tables..."},
    {1, MF_STRING, ID_DATASOURCE_RELOAD, "Re&load\tF5"},
    kSeparator,
    {1, MF_STRING, ID_DATASOURCE_PRIMARY_KEY, "&Primary Key"},
};

// "&Add" is filled with one item per object handler whenever a frame merges its menus; the
// application finds it by these exact texts (strings 2057 and 2058).
const MenuItemTemplate kObjectMenu[] = {
    {0, MF_POPUP, 0, "&Object"},
    {1, MF_POPUP, 0, "&Add"},
    {1, MF_STRING, ID_OBJECT_ADD, "A&dd..."},
};

// The only popup with two submenus in a row. Source Control at depth 1 ends Build/Compile, and
// inside it the groups are parted by kSubSeparator to stay at depth 2. The popup ends on a depth-2
// item, which is fine because the next popup starts with a depth-0 title that closes both levels.
const MenuItemTemplate kProjectMenu[] = {
    {0, MF_POPUP, 0, "&Project"},
    {1, MF_STRING, ID_PROJECT_NEW, "&New..."},
    {1, MF_STRING, ID_PROJECT_OPEN, "&Open..."},
    {1, MF_STRING, ID_PROJECT_CLOSE, "&Close"},
    kSeparator,
    {1, MF_STRING, ID_PROJECT_ADD_FILES, "Add &Files..."},
    {1, MF_STRING, ID_PROJECT_ADD_SITE, "Add S&ite..."},
    {1, MF_STRING, ID_PROJECT_AST_SIGNATURE, "Modify Project AST Si&gnature..."},
    kSeparator,
    {1, MF_POPUP, 0, "B&uild/Compile"},
    {2, MF_STRING, ID_BUILD_SYNTAX_CHECK, "Syntax Chec&k\tCtrl+K"},
    {2, MF_STRING, ID_BUILD_COMPILE, "Compile for &J2EE\tCtrl+J"},
    {2, MF_STRING, ID_BUILD_CLEAN, "C&lean\tCtrl+L"},
    {1, MF_POPUP, 0, "&Source Control"},
    {2, MF_STRING, ID_SCC_GET_LATEST, "&Get Latest Version..."},
    {2, MF_STRING, ID_SCC_CHECK_OUT, "Check &Out"},
    {2, MF_STRING, ID_SCC_CHECK_IN, "Check &In..."},
    {2, MF_STRING, ID_SCC_UNDO_CHECK_OUT, "&Undo Check Out..."},
    kSubSeparator,
    {2, MF_STRING, ID_SCC_ADD, "&Add to Source Control..."},
    {2, MF_STRING, ID_SCC_REMOVE, "Re&move from Source Control..."},
    kSubSeparator,
    {2, MF_STRING, ID_SCC_REFRESH_STATUS, "Refresh &Status"},
    // The enabling handler replaces the text by the provider's name.
    {2, MF_STRING, ID_SCC_BROWSER, "Source Control &Browser..."},
};

// SQL Query here opens the query window through ID_WINDOW_SQL_QUERY, while the item of the same
// name under Attributes sends ID_ACTIONS_SQL_QUERY for the SQL of an action. Ctrl+Q belongs to
// this one only.
const MenuItemTemplate kWindowMenu[] = {
    {0, MF_POPUP, 0, "&Window"},
    {1, MF_STRING, ID_WINDOW_CASCADE, "&Cascade"},
    {1, MF_STRING, ID_WINDOW_TILE_HORZ, "&Tile"},
    {1, MF_STRING, ID_WINDOW_ARRANGE, "&Arrange Icons"},
    kSeparator,
    {1, MF_STRING, ID_WINDOW_SQL_QUERY, "SQL &Query\tCtrl+Q"},
    kSeparator,
    {1, MF_STRING, ID_WINDOW_CLOSE_ALL, "Close A&ll"},
};

// Comes last in each of the four menus. F1 is bound to ID_HELP, the first item; the other items
// have no key.
const MenuItemTemplate kHelpMenu[] = {
    {0, MF_POPUP, 0, "&Help"},
    {1, MF_STRING, ID_HELP, "&Help Home Page\tF1"},
    kSeparator,
    {1, MF_STRING, ID_HELP_PROGRAMMER_GUIDE, "&Programmer Guide"},
    {1, MF_STRING, ID_HELP_STUDIO_GUIDE, "&Dev Studio Guide"},
    {1, MF_STRING, ID_HELP_JAVASCRIPT, "&Javascript"},
    kSeparator,
    {1, MF_STRING, ID_HELP_HTML_REFERENCE, "HTML &Online Reference"},
    {1, MF_STRING, ID_HELP_CSS_REFERENCE, "&CSS Online Reference"},
    {1, MF_STRING, ID_HELP_WEB_SITE, "Corvane on the &Web"},
    kSeparator,
    {1, MF_STRING, ID_HELP_TIP_OF_DAY, "&Tip Of The Day"},
    {1, MF_STRING, ID_APP_ABOUT, "&About Corvane Studio..."},
};

using Popup = std::span<const MenuItemTemplate>;

// Puts whole popups one behind the other in the order given, which becomes their order on the menu
// bar. No depth has to be adjusted, because each popup begins with its own depth-0 title. Joining
// kFileMenu (19 entries) and kEditMenu (24) gives 43 entries, with the Edit title at index 19.
std::vector<MenuItemTemplate> Join(std::initializer_list<Popup> popups) {
    // The entries are copied, so popups shared between menus, such as kFileMenu, stay untouched
    // and each menu owns its own list. The texts are string literals and need no copy of their
    // own.
    std::vector<MenuItemTemplate> items;
    for (Popup popup : popups)
        items.insert(items.end(), popup.begin(), popup.end());
    return items;
}

// Built once; the resource table refers to them for the rest of the run.
const std::vector<MenuItemTemplate>& MainMenu() {
    // The first call builds the vector and later calls return the same one. It is allocated with
    // new and never deleted, so no destructor at program exit can take the entries away while the
    // resource table still refers to them. A plain static vector would be destroyed at exit, and a
    // local one already on return.
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kAttributesMenu, kDataSourceMenu, kObjectMenu,
              kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

// The main menu with kSearchBuilderAttributesMenu in fourth place. The other eight popups have to
// be listed again here, so a popup added to MainMenu appears in this frame only when it is added
// to this list as well.
const std::vector<MenuItemTemplate>& SearchBuilderMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kSearchBuilderAttributesMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

// Differs from SearchBuilderMenu in the Attributes popup alone: this one has the response page for
// a new record, where the Search Builder has those for deleting and updating and the No Results
// HTML.
const std::vector<MenuItemTemplate>& RecordBuilderMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kRecordBuilderAttributesMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

// The only menu with ten popups: the SQL popup is inserted after Attributes and moves DataSource
// and those after it one place to the right. Code that looks for a popup by its position would
// therefore find another one here than in the other three menus. Set Data Source stands in three
// popups of this menu, each time with the same command.
const std::vector<MenuItemTemplate>& SqlQueryMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kSqlQueryAttributesMenu, kSqlMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

// FVIRTKEY makes the key a virtual-key code instead of a character. Letters and digits can still
// be written as 'N' or '1', since their virtual-key codes equal the upper-case ASCII codes. A
// lower-case 'n' would be 0x6E, which is the decimal key of the keypad. FNOINVERT asks that no
// menu title lights up when the key is used.
constexpr BYTE kKey = FVIRTKEY | FNOINVERT;
constexpr BYTE kCtrl = kKey | FCONTROL;
// The modifiers of a row must match exactly, so Ctrl+G and Ctrl+Shift+G can be two commands: the
// row with kCtrl does not fire while Shift is held.
constexpr BYTE kCtrlShift = kKey | FCONTROL | FSHIFT;
constexpr BYTE kShift = kKey | FSHIFT;
constexpr BYTE kAlt = kKey | FALT;

// Brings the virtual-key constants to the WORD that ACCEL stores. The codes fit into one byte, so
// the cast loses nothing; VK_NUMPAD0 + 1 is 0x61, the 1 of the keypad.
constexpr WORD Vk(UINT key) {
    return static_cast<WORD>(key);
}

// Used as it stands by three of the four frames and as the source of the query tool's table. No
// two rows have the same key with the same modifiers, and a new row must keep it so, or one of the
// two commands could not be reached. The builders' frames also get the rows for Results HTML,
// Error HTML and grouping, although their Attributes popups do not list these commands. On Windows
// the keypad rows need Num Lock, as the keypad sends other codes without it.
constexpr ACCEL kMainAccelerators[] = {
    // File
    {kCtrl, 'N', ID_FILE_NEW},
    {kCtrl, 'O', ID_FILE_OPEN},
    {kCtrl, 'S', ID_FILE_SAVE},
    {kCtrl, 'P', ID_FILE_PRINT},
    {kCtrl, 'T', ID_FILE_CONVERT_TEXT},
    // Edit; the old CUA keys beside the letters
    {kCtrl, 'Z', ID_EDIT_UNDO},
    {kAlt, Vk(VK_BACK), ID_EDIT_UNDO},
    {kCtrl, 'Y', ID_EDIT_REDO},
    {kCtrl, 'X', ID_EDIT_CUT},
    {kShift, Vk(VK_DELETE), ID_EDIT_CUT},
    {kCtrl, 'C', ID_EDIT_COPY},
    {kCtrl, Vk(VK_INSERT), ID_EDIT_COPY},
    {kCtrl, 'V', ID_EDIT_PASTE},
    {kShift, Vk(VK_INSERT), ID_EDIT_PASTE},
    {kKey, Vk(VK_DELETE), ID_EDIT_CLEAR},
    {kKey, Vk(VK_INSERT), ID_EDIT_INSERT},
    {kCtrl, 'A', ID_EDIT_SELECT_ALL_ITEMS},
    {kCtrl, 'F', ID_EDIT_FIND},
    {kCtrl, 'H', ID_EDIT_REPLACE},
    {kCtrl, 'M', ID_INSERT_META_TAG},
    {kCtrl, Vk(VK_RETURN), ID_RENAME_ITEM},
    // View: the six bars, on the digit row and on the keypad
    {kCtrl, '1', ID_VIEW_WORKSPACE},
    {kCtrl, '2', ID_VIEW_ACTIONS_BAR},
    {kCtrl, '3', ID_VIEW_ATTRIBUTES_BAR},
    {kCtrl, '4', ID_VIEW_TOOLBAR},
    {kCtrl, '5', ID_VIEW_STATUS_BAR},
    {kCtrl, '6', ID_VIEW_HTML_TOOLBAR},
    {kCtrl, Vk(VK_NUMPAD0 + 1), ID_VIEW_WORKSPACE},
    {kCtrl, Vk(VK_NUMPAD0 + 2), ID_VIEW_ACTIONS_BAR},
    {kCtrl, Vk(VK_NUMPAD0 + 3), ID_VIEW_ATTRIBUTES_BAR},
    {kCtrl, Vk(VK_NUMPAD0 + 4), ID_VIEW_TOOLBAR},
    {kCtrl, Vk(VK_NUMPAD0 + 5), ID_VIEW_STATUS_BAR},
    {kCtrl, Vk(VK_NUMPAD0 + 6), ID_VIEW_HTML_TOOLBAR},
    {kCtrl, Vk(VK_OEM_3), ID_VIEW_CYCLE_WORKSPACE},
    {kCtrlShift, Vk(VK_OEM_3), ID_VIEW_CYCLE_WORKSPACE_BACK},
    {kAlt, Vk(VK_RETURN), ID_VIEW_PROPERTIES},
    {kKey, Vk(VK_F6), static_cast<WORD>(ID_NEXT_PANE)},
    {kShift, Vk(VK_F6), static_cast<WORD>(ID_PREV_PANE)},
    // Attributes
    {kCtrl, 'R', ID_ACTION_RESULTS_HTML},
    {kCtrl, 'U', ID_ACTION_NO_RESULTS_HTML},
    {kCtrl, 'E', ID_ACTION_ERROR_HTML},
    {kCtrl, 'G', ID_ACTIONS_GROUP},
    {kCtrlShift, 'G', ID_ACTIONS_UNGROUP},
    {kCtrl, 'D', ID_ACTION_DEBUG_FILE},
    // DataSource
    {kKey, Vk(VK_F5), ID_DATASOURCE_RELOAD},
    // Project
    {kCtrl, 'K', ID_BUILD_SYNTAX_CHECK},
    {kCtrl, 'J', ID_BUILD_COMPILE},
    {kCtrl, 'L', ID_BUILD_CLEAN},
    // Window
    {kCtrl, 'Q', ID_WINDOW_SQL_QUERY},
    // Help
    {kKey, Vk(VK_F1), ID_HELP},
};

// The query tool runs its statement with Ctrl+E, where the other frames open the Error HTML.
constexpr size_t kAcceleratorCount = std::size(kMainAccelerators);

// Copies the main table and changes a single command, so a key added to kMainAccelerators reaches
// the query tool without further work. The row {kCtrl, 'E', ID_ACTION_ERROR_HTML} becomes {kCtrl,
// 'E', ID_SQL_EXECUTE}; each other row is taken over unchanged.
constexpr std::array<ACCEL, kAcceleratorCount> SqlQueryAccelerators() {
    // The braces matter: before C++20 a constexpr function may not hold an uninitialised variable,
    // even when the loop fills each element afterwards.
    std::array<ACCEL, kAcceleratorCount> table{};
    for (size_t i = 0; i < kAcceleratorCount; ++i) {
        table[i] = kMainAccelerators[i];
        // The row is found by its command, not by its key. If Error HTML gets another key, Execute
        // moves to that key too, while the SQL popup would still show Ctrl+E. If Error HTML loses
        // its row, the query tool has no key for Execute, and nothing reports it.
        if (table[i].cmd == ID_ACTION_ERROR_HTML)
            table[i].cmd = ID_SQL_EXECUTE;
    }
    return table;
}

// Computed at compile time and kept for the whole run, like kMainAccelerators, so registering it
// depends on no order of start-up code.
constexpr std::array<ACCEL, kAcceleratorCount> kSqlQueryAccelerators = SqlQueryAccelerators();

}  // namespace

// Gives each of the four frames its menu and its accelerator table under one resource id, the same
// id that carries the frame's text in the string table. The menus are assembled here on the first
// call. A frame with a new menu of its own needs a row in both groups below.
void RegisterShellMenus() {
    corvane::res::RegisterMenu(IDR_MAINFRAME, MainMenu());
    corvane::res::RegisterMenu(IDR_SEARCH_BUILDER, SearchBuilderMenu());
    corvane::res::RegisterMenu(IDR_RECORD_BUILDER, RecordBuilderMenu());
    corvane::res::RegisterMenu(IDR_SQL_QUERY, SqlQueryMenu());
    corvane::res::RegisterAccelerators(IDR_MAINFRAME, kMainAccelerators);
    // The two builders have their own menus but no keys of their own, so they share the main
    // table. A key meant for one builder alone would need a separate table, as the query tool has.
    corvane::res::RegisterAccelerators(IDR_SEARCH_BUILDER, kMainAccelerators);
    corvane::res::RegisterAccelerators(IDR_RECORD_BUILDER, kMainAccelerators);
    // The one frame with a different table: Ctrl+E runs the statement here, which is also why its
    // Attributes popup shows Error HTML without a shortcut.
    corvane::res::RegisterAccelerators(IDR_SQL_QUERY, kSqlQueryAccelerators);
}

}  // namespace corvane::shell
