#pragma once
// The studio program's own resources: the main menu and the menus of the editors with their own
// frame menus, the accelerator tables, the string table (document strings, prompts, messages),
// the two toolbars with their button strips and the program icon.
//
// RegisterShellResources puts all of it into the program's module. The program calls it once at
// start-up, after the QGuiApplication exists (the button strips and the icon are painted then,
// once per process); calling it again registers the same tables again. GUI thread only.

#include <span>

#include "platform/win32/win_defs.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/shell/core/window_messages.h"

class QImage;

// The standard toolbar's buttons as the bar shows them (0: a separator).
inline constexpr UINT kStandardToolBarButtons[] = {
    ID_FILE_NEW,
    ID_FILE_NEW_CLASS_FILE,
    ID_PROJECT_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_FILE_SAVE_ALL_FILES,
    0,
    ID_EDIT_UNDO,
    ID_EDIT_REDO,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    ID_EDIT_CLEAR,
    ID_EDIT_INSERT,
    0,
    ID_HELP,
};
// The Attributes toolbar's buttons.
inline constexpr UINT kAttributeToolBarButtons[] = {
    ID_ACTION_RESULTS_HTML, ID_ACTION_NO_RESULTS_HTML, ID_ACTION_ERROR_HTML};
// The HTML toolbar's buttons (0: a separator), for its button strip and for the bar itself.
inline constexpr UINT kHtmlToolBarButtons[] = {
    ID_HTML_PAGE_TEMPLATE,
    ID_HTML_MIX_FRAME,
    ID_HTML_VERTICAL_FRAME,
    ID_HTML_HORIZONTAL_FRAME,
    0,
    ID_HTML_FONT,
    ID_HTML_HEADING,
    ID_HTML_BOLD,
    ID_HTML_ITALIC,
    ID_HTML_UNDERLINE,
    ID_HTML_LEFT,
    ID_HTML_CENTER,
    ID_HTML_RIGHT,
    0,
    ID_HTML_UNORDERED_LIST,
    ID_HTML_ORDERED_LIST,
    ID_HTML_LIST_ITEM,
    ID_HTML_PARAGRAPH,
    ID_HTML_LINE_BREAK,
    0,
    ID_HTML_HORIZONTAL_RULE,
    ID_HTML_EMAIL,
    ID_HTML_HYPERLINK,
    ID_HTML_IMAGE,
    0,
    ID_HTML_TABLE,
    ID_HTML_TABLE_ROW,
    ID_HTML_TABLE_DATA,
};
// Texts found by id.
constexpr UINT IDS_OBJECT_MENU = 2057;          // "&Object"
constexpr UINT IDS_ADD_MENU = 2058;             // "&Add"
constexpr UINT IDS_HELP_FOLDER = 2128;          // "help"
constexpr UINT IDS_OBJECT_PATH_SECTION = 2145;  // "ObjectPath"
constexpr UINT IDS_HELP_TOPIC_INDEX = 4256;
constexpr UINT IDS_HELP_CSS_REFERENCE = 4257;
constexpr UINT IDS_HELP_HTML_REFERENCE = 4258;
constexpr UINT IDS_HELP_TOPIC_JAVASCRIPT = 4265;
constexpr UINT IDS_HELP_TOPIC_PROGRAMMER = 4501;
constexpr UINT IDS_HELP_TOPIC_STUDIO = 4502;
constexpr UINT IDS_SCC_ERROR = 12004;
constexpr UINT IDS_SCC_REMOVE_QUESTION = 12202;
constexpr UINT IDS_SCC_RECONNECT_QUESTION = 12205;
constexpr UINT IDS_SCC_RECONNECT_FAILED = 12208;
constexpr UINT IDS_SCC_PROJECT_READ_ONLY = 12209;
constexpr UINT IDS_MENU_BAR_TITLE = 20619;
constexpr UINT IDS_FILE_CHANGED_OUTSIDE = 32776;
constexpr UINT IDS_NO_OBJECT_PLUGINS = 33172;
constexpr UINT IDS_COMPILER_FILE_MISSING = 33174;
constexpr UINT IDS_JAVA_VM_ERROR = 33176;
constexpr UINT IDS_PRODUCT_WEB_SITE = 33182;
constexpr UINT IDS_ONLY_DATA_ACTIONS = 61356;
constexpr UINT IDS_ADD_FILE_TO_PROJECT = 61358;
constexpr UINT IDS_ADD_OPEN_FILES = 61366;
constexpr UINT IDS_HTML_TITLE = 61374;
constexpr UINT IDS_ATTRIBUTES_TITLE = 63650;
constexpr UINT IDS_ACTIONS_TITLE = 63651;
constexpr UINT IDS_TOOLBAR_TITLE = 63672;
constexpr UINT IDS_PREFERENCES_CAPTION = 63847;
constexpr UINT IDS_OBJECT_HANDLERS_KEY = 63884;
constexpr UINT IDS_SQL_QUERY_TITLE = 63953;
constexpr UINT IDS_HELP_FAILED = 64017;
constexpr UINT IDS_WEB_LINK_FAILED = 64018;
constexpr UINT IDS_PROPERTIES_TITLE = 64031;
constexpr UINT IDS_CONVERT_TITLE = 64100;
constexpr UINT IDS_CONVERT_FILTER = 64101;
constexpr UINT IDS_CONVERT_TOO_MANY = 64102;
constexpr UINT IDS_CONVERT_BACKUP_EXISTS = 64103;
constexpr UINT IDS_CONVERT_DONE = 64105;
constexpr UINT IDS_CONVERT_NO_MEMORY = 64106;
constexpr UINT IDS_CONVERT_CANNOT_OPEN = 64107;
constexpr UINT IDS_CONVERT_FAILED = 64108;
constexpr UINT IDS_CONVERT_CANNOT_WRITE = 64109;
constexpr UINT IDS_GENERAL_OPTIONS = 64164;
constexpr UINT IDS_SHOW_HELP_DIALOG_VALUE = 64167;
// The file types the shell registers: extensions and the classes that name them.
constexpr UINT IDS_EXT_APPLICATION = 64300;
constexpr UINT IDS_EXT_PROJECT = 64301;
constexpr UINT IDS_EXT_CLASS = 64302;
constexpr UINT IDS_EXT_QUERY = 64303;
constexpr UINT IDS_PROGID_APPLICATION = 64304;
constexpr UINT IDS_PROGID_CLASS = 64305;
constexpr UINT IDS_PROGID_PROJECT = 64306;
constexpr UINT IDS_PROGID_QUERY = 64307;
constexpr UINT IDS_PROGID_HTML = 917;
constexpr UINT IDS_PROGID_INCLUDE = 918;

// The main frame's timer that opens the files queued by DDE.
constexpr UINT IDT_DDE = 676;

void RegisterShellResources();

namespace corvane::shell {

// The button strip of a toolbar resource: one 16x15 cell per button (separators take none) on
// the transparent light grey. Painted on every call; RegisterShellResources keeps its own copy.
QImage PaintButtonStrip(std::span<const UINT> commands);
// The 32x32 program icon (transparent around the picture).
QImage PaintProgramIcon();

}  // namespace corvane::shell
