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
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

using corvane::res::MenuItemTemplate;

constexpr MenuItemTemplate kSeparator = {1, MF_SEPARATOR, 0, nullptr};
constexpr MenuItemTemplate kSubSeparator = {2, MF_SEPARATOR, 0, nullptr};

const MenuItemTemplate kFileMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_POPUP, 0, "&New"},
    {2, MF_STRING, 57600, "Corvane &Application File\tCtrl+N"},
    {2, MF_STRING, 33179, "Corvane &Class File"},
    {2, MF_STRING, 33125, "&HTML,ZML or Text File"},
    {1, MF_STRING, 57601, "&Open...\tCtrl+O"},
    {1, MF_STRING, 57602, "&Close"},
    kSeparator,
    {1, MF_STRING, 57603, "&Save\tCtrl+S"},
    {1, MF_STRING, 57604, "Save &As..."},
    {1, MF_STRING, 33148, "Save A&ll"},
    kSeparator,
    {1, MF_STRING, 33106, "Convert &Text File...\tCtrl+T"},
    kSeparator,
    {1, MF_STRING, 57607, "&Print...\tCtrl+P"},
    kSeparator,
    // The class library puts the recent files in place of this item.
    {1, MF_GRAYED, 57616, "Recent File"},
    kSeparator,
    {1, MF_STRING, 57665, "E&xit"},
};

const MenuItemTemplate kEditMenu[] = {
    {0, MF_POPUP, 0, "&Edit"},
    {1, MF_STRING, 57643, "&Undo\tCtrl+Z"},
    {1, MF_STRING, 57644, "&Redo\tCtrl+Y"},
    kSeparator,
    {1, MF_STRING, 57635, "Cu&t\tCtrl+X"},
    {1, MF_STRING, 57634, "&Copy\tCtrl+C"},
    {1, MF_STRING, 57637, "&Paste\tCtrl+V"},
    {1, MF_STRING, 57632, "&Delete\tDel"},
    {1, MF_STRING, 33064, "&Insert\tIns"},
    {1, MF_STRING, 32810, "Rena&me\tCtrl+Enter"},
    kSeparator,
    {1, MF_STRING, 24634, "Select &All\tCtrl+A"},
    kSeparator,
    {1, MF_STRING, 57636, "&Find...\tCtrl+F"},
    {1, MF_STRING, 57641, "&Replace...\tCtrl+H"},
    {1, MF_STRING, 887, "G&oto..."},
    kSeparator,
    {1, MF_STRING, 32937, "Insert Meta Ta&g...\tCtrl+M"},
    {1, MF_POPUP, 0, "S&nippet"},
    {2, MF_STRING, 32940, "&New"},
    {2, MF_STRING, 32941, "New &Folder"},
    kSeparator,
    {1, MF_STRING, 33180, "Define &Sites..."},
    {1, MF_STRING, 32783, "Pr&eferences..."},
};

const MenuItemTemplate kViewMenu[] = {
    {0, MF_POPUP, 0, "&View"},
    {1, MF_STRING, 32909, "&Workspace\tCtrl+1"},
    {1, MF_STRING, 32805, "&Actions Bar\tCtrl+2"},
    {1, MF_STRING, 32802, "Attri&butes Bar\tCtrl+3"},
    {1, MF_STRING, 59392, "&Toolbar\tCtrl+4"},
    {1, MF_STRING, 59393, "&Status Bar\tCtrl+5"},
    {1, MF_STRING, 32803, "&HTML Toolbar\tCtrl+6"},
    kSeparator,
    {1, MF_STRING, 33147, "&Cycle Workspace\tCtrl+`"},
    {1, MF_STRING, 32888, "P&roperties\tAlt+Enter"},
    kSeparator,
    {1, MF_STRING, 32936, "Word W&rap"},
};

const MenuItemTemplate kAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, 32772, "Re&sults HTML\tCtrl+R"},
    {1, MF_STRING, 32774, "&No Results HTML\tCtrl+U"},
    {1, MF_STRING, 32773, "&Error HTML\tCtrl+E"},
    {1, MF_STRING, 32775, "&Push"},
    kSeparator,
    {1, MF_STRING, 33047, "Set D&ata Source..."},
    {1, MF_STRING, 32883, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, 32930, "&Group\tCtrl+G"},
    {1, MF_STRING, 32931, "&Ungroup\tCtrl+Shift+G"},
    kSeparator,
    {1, MF_STRING, 33135, "&Debug File\tCtrl+D"},
};

// In the query tool's frame Ctrl+E runs the statement, so Error HTML shows no shortcut there.
const MenuItemTemplate kSqlQueryAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, 32772, "Re&sults HTML\tCtrl+R"},
    {1, MF_STRING, 32774, "&No Results HTML\tCtrl+U"},
    {1, MF_STRING, 32773, "&Error HTML"},
    {1, MF_STRING, 32775, "&Push"},
    kSeparator,
    {1, MF_STRING, 33047, "Set D&ata Source..."},
    {1, MF_STRING, 32883, "SQL &Query"},
    kSeparator,
    {1, MF_STRING, 32930, "&Group\tCtrl+G"},
    {1, MF_STRING, 32931, "&Ungroup\tCtrl+Shift+G"},
    kSeparator,
    {1, MF_STRING, 33135, "&Debug File\tCtrl+D"},
};

// The Search Builder's own Attributes popup (its pages take the commands).
const MenuItemTemplate kSearchBuilderAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, 32774, "&No Results HTML...\tCtrl+U"},
    {1, MF_STRING, 32799, "&Header HTML..."},
    {1, MF_STRING, 32797, "&Footer HTML..."},
    {1, MF_STRING, 32798, "Page For&mat..."},
    {1, MF_STRING, 32796, "&Button Titles..."},
    kSeparator,
    {1, MF_STRING, 32807, "Field &Properties..."},
    kSeparator,
    {1, MF_STRING, 605, "De&lete Response HTML..."},
    {1, MF_STRING, 606, "&Update Response HTML..."},
    kSeparator,
    {1, MF_STRING, 33135, "&Debug File\tCtrl+D"},
};

// The New Record Builder's own Attributes popup (its document takes the commands).
const MenuItemTemplate kRecordBuilderAttributesMenu[] = {
    {0, MF_POPUP, 0, "&Attributes"},
    {1, MF_STRING, 32799, "&Header HTML..."},
    {1, MF_STRING, 32797, "&Footer HTML..."},
    {1, MF_STRING, 32798, "Page For&mat..."},
    {1, MF_STRING, 32796, "&Button Titles..."},
    kSeparator,
    {1, MF_STRING, 32807, "Field &Properties..."},
    kSeparator,
    {1, MF_STRING, 32800, "&New Record Response HTML..."},
    kSeparator,
    {1, MF_STRING, 33135, "&Debug File\tCtrl+D"},
};

// The SQL query tool's popup; its document takes the commands.
const MenuItemTemplate kSqlMenu[] = {
    {0, MF_POPUP, 0, "&SQL"},
    {1, MF_STRING, 32865, "&Connect"},
    {1, MF_STRING, 32866, "Disco&nnect"},
    kSeparator,
    {1, MF_STRING, 32867, "Co&mmit"},
    {1, MF_STRING, 32868, "&Rollback"},
    kSeparator,
    {1, MF_STRING, 32869, "&Execute\tCtrl+E"},
    kSeparator,
    {1, MF_STRING, 33047, "&Set Data Source..."},
};

const MenuItemTemplate kDataSourceMenu[] = {
    {0, MF_POPUP, 0, "&DataSource"},
    {1, MF_STRING, 33039, "&New DataSource"},
    {1, MF_STRING, 33041, "New &JDBC DataSource"},
    {1, MF_STRING, 33042, "New &ODBC DataSource"},
    {1, MF_STRING, 33043, "New O&racle DataSource"},
    kSeparator,
    {1, MF_STRING, 33045, "&Modify..."},
    {1, MF_STRING, 33046, "&Delete"},
    kSeparator,
    {1, MF_STRING, 33047, "&Set Data Source..."},
    {1, MF_STRING, 33048, "Select &Tables..."},
    {1, MF_STRING, 33049, "Re&load\tF5"},
    kSeparator,
    {1, MF_STRING, 33051, "&Primary Key"},
};

// "&Add" is filled with one item per object handler whenever a frame merges its menus; the
// application finds it by these exact texts (strings 2057 and 2058).
const MenuItemTemplate kObjectMenu[] = {
    {0, MF_POPUP, 0, "&Object"},
    {1, MF_POPUP, 0, "&Add"},
    {1, MF_STRING, ID_OBJECT_ADD, "A&dd..."},
};

const MenuItemTemplate kProjectMenu[] = {
    {0, MF_POPUP, 0, "&Project"},
    {1, MF_STRING, 33126, "&New..."},
    {1, MF_STRING, 33127, "&Open..."},
    {1, MF_STRING, 33128, "&Close"},
    kSeparator,
    {1, MF_STRING, 33130, "Add &Files..."},
    {1, MF_STRING, 33181, "Add S&ite..."},
    {1, MF_STRING, 33171, "Modify Project AST Si&gnature..."},
    kSeparator,
    {1, MF_POPUP, 0, "B&uild/Compile"},
    {2, MF_STRING, 890, "Syntax Chec&k\tCtrl+K"},
    {2, MF_STRING, 891, "Compile for &J2EE\tCtrl+J"},
    {2, MF_STRING, 892, "C&lean\tCtrl+L"},
    {1, MF_POPUP, 0, "&Source Control"},
    {2, MF_STRING, 33137, "&Get Latest Version..."},
    {2, MF_STRING, 33138, "Check &Out"},
    {2, MF_STRING, 33139, "Check &In..."},
    {2, MF_STRING, 33140, "&Undo Check Out..."},
    kSubSeparator,
    {2, MF_STRING, 33141, "&Add to Source Control..."},
    {2, MF_STRING, 33142, "Re&move from Source Control..."},
    kSubSeparator,
    {2, MF_STRING, 33143, "Refresh &Status"},
    // The enabling handler replaces the text by the provider's name.
    {2, MF_STRING, 33144, "Source Control &Browser..."},
};

const MenuItemTemplate kWindowMenu[] = {
    {0, MF_POPUP, 0, "&Window"},
    {1, MF_STRING, 57650, "&Cascade"},
    {1, MF_STRING, 57651, "&Tile"},
    {1, MF_STRING, 57649, "&Arrange Icons"},
    kSeparator,
    {1, MF_STRING, 32863, "SQL &Query\tCtrl+Q"},
    kSeparator,
    {1, MF_STRING, 33175, "Close A&ll"},
};

const MenuItemTemplate kHelpMenu[] = {
    {0, MF_POPUP, 0, "&Help"},
    {1, MF_STRING, 57670, "&Help Home Page\tF1"},
    kSeparator,
    {1, MF_STRING, 915, "&Programmer Guide"},
    {1, MF_STRING, 916, "&Dev Studio Guide"},
    {1, MF_STRING, 33114, "&Javascript"},
    kSeparator,
    {1, MF_STRING, 33236, "HTML &Online Reference"},
    {1, MF_STRING, 33237, "&CSS Online Reference"},
    {1, MF_STRING, 33233, "Corvane on the &Web"},
    kSeparator,
    {1, MF_STRING, 33222, "&Tip Of The Day"},
    {1, MF_STRING, 57664, "&About Corvane Studio..."},
};

using Popup = std::span<const MenuItemTemplate>;

std::vector<MenuItemTemplate> Join(std::initializer_list<Popup> popups) {
    std::vector<MenuItemTemplate> items;
    for (Popup popup : popups)
        items.insert(items.end(), popup.begin(), popup.end());
    return items;
}

// Built once; the resource table refers to them for the rest of the run.
const std::vector<MenuItemTemplate>& MainMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kAttributesMenu, kDataSourceMenu, kObjectMenu,
              kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

const std::vector<MenuItemTemplate>& SearchBuilderMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kSearchBuilderAttributesMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

const std::vector<MenuItemTemplate>& RecordBuilderMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kRecordBuilderAttributesMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

const std::vector<MenuItemTemplate>& SqlQueryMenu() {
    static const auto* menu = new std::vector<MenuItemTemplate>(
        Join({kFileMenu, kEditMenu, kViewMenu, kSqlQueryAttributesMenu, kSqlMenu, kDataSourceMenu,
              kObjectMenu, kProjectMenu, kWindowMenu, kHelpMenu}));
    return *menu;
}

constexpr BYTE kKey = FVIRTKEY | FNOINVERT;
constexpr BYTE kCtrl = kKey | FCONTROL;
constexpr BYTE kCtrlShift = kKey | FCONTROL | FSHIFT;
constexpr BYTE kShift = kKey | FSHIFT;
constexpr BYTE kAlt = kKey | FALT;

constexpr WORD Vk(UINT key) {
    return static_cast<WORD>(key);
}

constexpr WORD kExecuteQuery = 32869;
constexpr WORD kErrorHtml = 32773;

constexpr ACCEL kMainAccelerators[] = {
    // File
    {kCtrl, 'N', 57600},
    {kCtrl, 'O', 57601},
    {kCtrl, 'S', 57603},
    {kCtrl, 'P', 57607},
    {kCtrl, 'T', 33106},
    // Edit; the old CUA keys beside the letters
    {kCtrl, 'Z', 57643},
    {kAlt, Vk(VK_BACK), 57643},
    {kCtrl, 'Y', 57644},
    {kCtrl, 'X', 57635},
    {kShift, Vk(VK_DELETE), 57635},
    {kCtrl, 'C', 57634},
    {kCtrl, Vk(VK_INSERT), 57634},
    {kCtrl, 'V', 57637},
    {kShift, Vk(VK_INSERT), 57637},
    {kKey, Vk(VK_DELETE), 57632},
    {kKey, Vk(VK_INSERT), 33064},
    {kCtrl, 'A', 24634},
    {kCtrl, 'F', 57636},
    {kCtrl, 'H', 57641},
    {kCtrl, 'M', 32937},
    {kCtrl, Vk(VK_RETURN), 32810},
    // View: the six bars, on the digit row and on the keypad
    {kCtrl, '1', 32909},
    {kCtrl, '2', 32805},
    {kCtrl, '3', 32802},
    {kCtrl, '4', 59392},
    {kCtrl, '5', 59393},
    {kCtrl, '6', 32803},
    {kCtrl, Vk(VK_NUMPAD0 + 1), 32909},
    {kCtrl, Vk(VK_NUMPAD0 + 2), 32805},
    {kCtrl, Vk(VK_NUMPAD0 + 3), 32802},
    {kCtrl, Vk(VK_NUMPAD0 + 4), 59392},
    {kCtrl, Vk(VK_NUMPAD0 + 5), 59393},
    {kCtrl, Vk(VK_NUMPAD0 + 6), 32803},
    {kCtrl, Vk(VK_OEM_3), 33147},
    {kCtrlShift, Vk(VK_OEM_3), 33192},
    {kAlt, Vk(VK_RETURN), 32888},
    {kKey, Vk(VK_F6), static_cast<WORD>(ID_NEXT_PANE)},
    {kShift, Vk(VK_F6), static_cast<WORD>(ID_PREV_PANE)},
    // Attributes
    {kCtrl, 'R', 32772},
    {kCtrl, 'U', 32774},
    {kCtrl, 'E', kErrorHtml},
    {kCtrl, 'G', 32930},
    {kCtrlShift, 'G', 32931},
    {kCtrl, 'D', 33135},
    // DataSource
    {kKey, Vk(VK_F5), 33049},
    // Project
    {kCtrl, 'K', 890},
    {kCtrl, 'J', 891},
    {kCtrl, 'L', 892},
    // Window
    {kCtrl, 'Q', 32863},
    // Help
    {kKey, Vk(VK_F1), 57670},
};

// The query tool runs its statement with Ctrl+E, where the other frames open the Error HTML.
constexpr size_t kAcceleratorCount = std::size(kMainAccelerators);

constexpr std::array<ACCEL, kAcceleratorCount> SqlQueryAccelerators() {
    std::array<ACCEL, kAcceleratorCount> table{};
    for (size_t i = 0; i < kAcceleratorCount; ++i) {
        table[i] = kMainAccelerators[i];
        if (table[i].cmd == kErrorHtml)
            table[i].cmd = kExecuteQuery;
    }
    return table;
}

constexpr std::array<ACCEL, kAcceleratorCount> kSqlQueryAccelerators = SqlQueryAccelerators();

}  // namespace

void RegisterShellMenus() {
    corvane::res::RegisterMenu(IDR_MAINFRAME, MainMenu());
    corvane::res::RegisterMenu(IDR_SEARCH_BUILDER, SearchBuilderMenu());
    corvane::res::RegisterMenu(IDR_RECORD_BUILDER, RecordBuilderMenu());
    corvane::res::RegisterMenu(IDR_SQL_QUERY, SqlQueryMenu());
    corvane::res::RegisterAccelerators(IDR_MAINFRAME, kMainAccelerators);
    corvane::res::RegisterAccelerators(IDR_SEARCH_BUILDER, kMainAccelerators);
    corvane::res::RegisterAccelerators(IDR_RECORD_BUILDER, kMainAccelerators);
    corvane::res::RegisterAccelerators(IDR_SQL_QUERY, kSqlQueryAccelerators);
}

}  // namespace corvane::shell
