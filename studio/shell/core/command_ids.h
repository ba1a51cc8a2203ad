#pragma once
// Every command id of the studio, each number under one name: the menus, accelerators,
// toolbars, prompt strings and message maps of every library name their commands from here.
// The class library's standard ids (File, Edit, Window, Help, the bars and the status panes)
// come with it from the platform. A new command takes a free number here; a range is written as
// its first and last command, and a command inside a range that a message map hands to one
// handler is declared between them. tests/layering/check_command_ids.py refuses a bare command
// number elsewhere, a second name for a number and a command inside a range but outside its
// block.

#include "platform/core/afx_command_ids.h"
#include "platform/win32/win_defs.h"

// File
constexpr UINT ID_FILE_NEW_CLASS_FILE = 33179;
constexpr UINT ID_FILE_NEW_TEXT_FILE = 33125;
constexpr UINT ID_FILE_SAVE_ALL_FILES = 33148;
constexpr UINT ID_FILE_SAVE_AS_RUN_ONLY = 32808;
constexpr UINT ID_FILE_CONVERT_TEXT = 33106;

// Edit
constexpr UINT ID_EDIT_INSERT = 33064;
constexpr UINT ID_RENAME_ITEM = 32810;
// Rename of what a view has selected: an action, a method, a snippet, a project item.
constexpr UINT ID_RENAME_SELECTED = 32929;
constexpr UINT ID_EDIT_SELECT_ALL_ITEMS = 24634;
constexpr UINT ID_EDIT_GOTO = 887;
constexpr UINT ID_INSERT_META_TAG = 32937;
constexpr UINT ID_INSERT_EXPRESSION_AS_ABOVE = 32935;
constexpr UINT ID_INSERT_PLACEHOLDER = 33092;
constexpr UINT ID_INSERT_CUSTOM_COLUMN = 33089;
constexpr UINT ID_INSERT_SEPARATOR = 33090;
constexpr UINT ID_GRID_EDIT_CELL = 33088;
constexpr UINT ID_EDIT_DEFINE_SITES = 33180;
constexpr UINT ID_EDIT_PREFERENCES = 32783;
constexpr UINT ID_PRINT_SQL_TEXT = 33234;
constexpr UINT ID_PRINT_TEXT = 33235;

// The snippets window.
constexpr UINT ID_SNIPPET_NEW = 32940;
constexpr UINT ID_SNIPPET_NEW_FOLDER = 32941;
constexpr UINT ID_SNIPPET_NEW_FOLDER_SELECTED = 32943;
constexpr UINT ID_SNIPPET_RENAME = 32980;
constexpr UINT ID_SNIPPET_INSERT = 32981;
constexpr UINT ID_SNIPPET_COPY = 32982;
constexpr UINT ID_SNIPPET_DELETE = 32983;
constexpr UINT ID_SNIPPET_EDIT = 32984;
constexpr UINT ID_SNIPPET_DELETE_SELECTED = 32785;
constexpr UINT ID_SNIPPET_EDIT_SELECTED = 154;
constexpr UINT ID_SNIPPET_FIND_NEXT = 64338;
constexpr UINT ID_SNIPPET_FIND_FROM_TOP = 64339;
constexpr UINT ID_ATTR_INSERT = 33238;
constexpr UINT ID_ATTR_CLEAR = 33239;
constexpr UINT ID_ATTR_DEFAULT = 33240;

// The text editor's Format Selection popup.
constexpr UINT ID_FORMAT_ORDERED_LIST = 33117;
constexpr UINT ID_FORMAT_UNORDERED_LIST = 33118;
constexpr UINT ID_FORMAT_TABLE = 33119;
constexpr UINT ID_FORMAT_LINE_BREAKS = 33084;
constexpr UINT ID_FORMAT_COMMENT_OUT = 33086;
constexpr UINT ID_FORMAT_REMOVE_TAGS = 885;
constexpr UINT ID_FORMAT_REMOVE_OUTMOST_TAG = 33120;
constexpr UINT ID_FORMAT_UPPER_CASE = 33241;
constexpr UINT ID_FORMAT_LOWER_CASE = 33242;
constexpr UINT ID_FORMAT_CAPITALIZE = 33243;
constexpr UINT ID_FORMAT_TOGGLE_QUOTES = 33245;

// View
constexpr UINT ID_VIEW_WORKSPACE = 32909;
constexpr UINT ID_VIEW_ACTIONS_BAR = 32805;
constexpr UINT ID_VIEW_ATTRIBUTES_BAR = 32802;
constexpr UINT ID_VIEW_HTML_TOOLBAR = 32803;
constexpr UINT ID_VIEW_CYCLE_WORKSPACE = 33147;
constexpr UINT ID_VIEW_CYCLE_WORKSPACE_BACK = 33192;
// Properties of the selected item, from the View menu and every context menu.
constexpr UINT ID_VIEW_PROPERTIES = 32888;
constexpr UINT ID_VIEW_WORD_WRAP = 32936;

// Attributes: the action's pages and flags.
constexpr UINT ID_ACTION_RESULTS_HTML = 32772;
constexpr UINT ID_ACTION_ERROR_HTML = 32773;
constexpr UINT ID_ACTION_NO_RESULTS_HTML = 32774;
constexpr UINT ID_ACTION_PUSH = 32775;
constexpr UINT ID_ACTION_DEBUG_FILE = 33135;
constexpr UINT ID_ACTIONS_OPEN = 32882;
constexpr UINT ID_ACTIONS_SQL_QUERY = 32883;
constexpr UINT ID_ACTIONS_GO_TO_DESTINATION = 32885;
constexpr UINT ID_ACTIONS_GROUP = 32930;
constexpr UINT ID_ACTIONS_UNGROUP = 32931;
// The actions window's New popup: one command per action kind it offers.
constexpr UINT ID_NEW_ACTION_SEARCH = 32945;
constexpr UINT ID_NEW_ACTION_INSERT = 32946;
constexpr UINT ID_NEW_ACTION_UPDATE = 32947;
constexpr UINT ID_NEW_ACTION_DELETE = 32948;
constexpr UINT ID_NEW_ACTION_DIRECT_DBMS = 32949;
constexpr UINT ID_NEW_ACTION_EXTERNAL = 32950;
constexpr UINT ID_NEW_ACTION_RESULTS = 32951;
constexpr UINT ID_NEW_ACTION_BRANCH = 32955;
constexpr UINT ID_NEW_ACTION_LAST = 32957;
// The Assign editor's Document Variable popup: one command per variable, the ids after the first
// up to the last kept for them.
constexpr UINT ID_DOCUMENT_VARIABLE_FIRST = 0x1100;
constexpr UINT ID_DOCUMENT_VARIABLE_LAST = 0x1120;
constexpr UINT ID_ASSIGN_PLACEHOLDER = 33085;
// Drag and drop of actions with the right button.
constexpr UINT ID_DRAG_MOVE = 33115;
constexpr UINT ID_DRAG_CANCEL = 33116;

// The builders' Attributes popups.
constexpr UINT ID_BUTTON_TITLES = 32796;
constexpr UINT ID_FOOTER_HTML = 32797;
constexpr UINT ID_PAGE_FORMAT = 32798;
constexpr UINT ID_HEADER_HTML = 32799;
constexpr UINT ID_NEW_RECORD_RESPONSE_HTML = 32800;
constexpr UINT ID_FIELD_PROPERTIES = 32807;
constexpr UINT ID_BUILD_ACTIONS = 64060;
// The Search Builder's own page commands.
constexpr UINT ID_SEARCH_PAGE_FIRST = 600;
constexpr UINT ID_DELETE_RESPONSE = 605;
constexpr UINT ID_UPDATE_RESPONSE = 606;
constexpr UINT ID_SEARCH_PAGE_LAST = 607;

// The class editor's methods.
constexpr UINT ID_METHOD_NEW = 33183;
constexpr UINT ID_METHOD_OPEN = 33187;
constexpr UINT ID_METHOD_SHOW_SELECTED = 33182;

// The SQL query tool.
constexpr UINT ID_SQL_DATA_SOURCE = 32864;
constexpr UINT ID_SQL_CONNECT = 32865;
constexpr UINT ID_SQL_DISCONNECT = 32866;
constexpr UINT ID_SQL_COMMIT = 32867;
constexpr UINT ID_SQL_ROLLBACK = 32868;
constexpr UINT ID_SQL_EXECUTE = 32869;

// DataSource
constexpr UINT ID_DATASOURCE_NEW = 33039;
constexpr UINT ID_DATASOURCE_NEW_JDBC = 33041;
constexpr UINT ID_DATASOURCE_NEW_ODBC = 33042;
constexpr UINT ID_DATASOURCE_NEW_ORACLE = 33043;
constexpr UINT ID_DATASOURCE_MODIFY = 33045;
constexpr UINT ID_DATASOURCE_DELETE = 33046;
// Set Data Source of an action, of the query tool and of the data-source tab.
constexpr UINT ID_DATASOURCE_SET = 33047;
constexpr UINT ID_DATASOURCE_SELECT_TABLES = 33048;
constexpr UINT ID_DATASOURCE_RELOAD = 33049;
constexpr UINT ID_DATASOURCE_PRIMARY_KEY = 33051;

// Object: the items of Add, one per object handler, Add... and the objects tab.
constexpr UINT ID_ADD_OBJECT_FIRST = 33149;
constexpr UINT ID_ADD_OBJECT_LAST = 33158;
constexpr UINT ID_OBJECT_ADD = 33159;
constexpr UINT ID_OBJECT_REMOVE = 33160;
constexpr UINT ID_OBJECT_REFRESH = 33161;

// Project
constexpr UINT ID_PROJECT_NEW = 33126;
constexpr UINT ID_PROJECT_OPEN = 33127;
constexpr UINT ID_PROJECT_CLOSE = 33128;
constexpr UINT ID_PROJECT_ADD_FILES = 33130;
constexpr UINT ID_PROJECT_AST_SIGNATURE = 33171;
constexpr UINT ID_PROJECT_ADD_SITE = 33181;
constexpr UINT ID_PROJECT_NEW_FOLDER = 33129;
constexpr UINT ID_PROJECT_ADD_FILES_TO_FOLDER = 33131;
constexpr UINT ID_PROJECT_OPEN_ITEM = 33133;
constexpr UINT ID_PROJECT_DEPLOY = 33184;
constexpr UINT ID_PROJECT_DEPLOY_TO = 33185;
constexpr UINT ID_PROJECT_DEFAULT_SITE = 33186;
constexpr UINT ID_PROJECT_REMOVE = 33188;
constexpr UINT ID_PROJECT_DOWNLOAD_FROM = 33189;
constexpr UINT ID_PROJECT_DOWNLOAD = 33190;
constexpr UINT ID_PROJECT_RESOLVE_DEPENDENCY = 33191;
constexpr UINT ID_PROJECT_PRESENTATION_PAGE = 33220;
constexpr UINT ID_PROJECT_BROWSE_SITE = 33221;
constexpr UINT ID_BUILD_SYNTAX_CHECK = 890;
constexpr UINT ID_BUILD_COMPILE = 891;
constexpr UINT ID_BUILD_CLEAN = 892;
// The compile window's filter buttons.
constexpr UINT ID_BUILD_SHOW_INFORMATION = 894;
constexpr UINT ID_BUILD_SHOW_WARNINGS = 895;
constexpr UINT ID_BUILD_SHOW_ERRORS = 896;
constexpr UINT ID_SCC_GET_LATEST = 33137;
constexpr UINT ID_SCC_CHECK_OUT = 33138;
constexpr UINT ID_SCC_CHECK_IN = 33139;
constexpr UINT ID_SCC_UNDO_CHECK_OUT = 33140;
constexpr UINT ID_SCC_ADD = 33141;
constexpr UINT ID_SCC_REMOVE = 33142;
constexpr UINT ID_SCC_REFRESH_STATUS = 33143;
constexpr UINT ID_SCC_BROWSER = 33144;

// Window
constexpr UINT ID_WINDOW_SQL_QUERY = 32863;
constexpr UINT ID_WINDOW_CLOSE_ALL = 33175;

// Help
constexpr UINT ID_HELP_PROGRAMMER_GUIDE = 915;
constexpr UINT ID_HELP_STUDIO_GUIDE = 916;
constexpr UINT ID_HELP_JAVASCRIPT = 33114;
constexpr UINT ID_HELP_HTML_REFERENCE = 33236;
constexpr UINT ID_HELP_CSS_REFERENCE = 33237;
constexpr UINT ID_HELP_WEB_SITE = 33233;
constexpr UINT ID_HELP_TIP_OF_DAY = 33222;
// The extra web links of the Help menu, read from the profile.
constexpr UINT ID_HELP_WEB_LINK_FIRST = 5000;
constexpr UINT ID_HELP_WEB_LINK_LAST = 5025;

// The options dialog's object-path buttons.
constexpr UINT ID_INSERT_PATH = 2147;
constexpr UINT ID_REMOVE_PATH = 2148;
constexpr UINT ID_PATH_UP = 2149;
constexpr UINT ID_PATH_DOWN = 2150;

// The status-bar pane sized by its prompt (25 blanks).
constexpr UINT ID_INDICATOR_BLANK = 59142;

// The actions palette: the pointer, then one tool per action kind, the pointer's id plus the
// kind's action type (the registry of action kinds derives them). The ids after the pointer up
// to the last are kept for the kinds' tools, so a new kind takes the next one.
constexpr UINT ID_PALETTE_SELECT = 32820;
constexpr UINT ID_PALETTE_LAST_KIND = 32862;

// The HTML toolbar, in button order.
constexpr UINT ID_HTML_PAGE_TEMPLATE = 33251;
constexpr UINT ID_HTML_MIX_FRAME = 33252;
constexpr UINT ID_HTML_VERTICAL_FRAME = 33253;
constexpr UINT ID_HTML_HORIZONTAL_FRAME = 33254;
constexpr UINT ID_HTML_FONT = 33255;
constexpr UINT ID_HTML_HEADING = 33256;
constexpr UINT ID_HTML_BOLD = 33257;
constexpr UINT ID_HTML_ITALIC = 33258;
constexpr UINT ID_HTML_UNDERLINE = 33259;
constexpr UINT ID_HTML_LEFT = 33260;
constexpr UINT ID_HTML_CENTER = 33261;
constexpr UINT ID_HTML_RIGHT = 33262;
constexpr UINT ID_HTML_UNORDERED_LIST = 33263;
constexpr UINT ID_HTML_ORDERED_LIST = 33264;
constexpr UINT ID_HTML_LIST_ITEM = 33265;
constexpr UINT ID_HTML_PARAGRAPH = 33266;
constexpr UINT ID_HTML_LINE_BREAK = 33267;
constexpr UINT ID_HTML_HORIZONTAL_RULE = 33268;
constexpr UINT ID_HTML_EMAIL = 33269;
constexpr UINT ID_HTML_HYPERLINK = 33270;
constexpr UINT ID_HTML_IMAGE = 33271;
constexpr UINT ID_HTML_TABLE = 33272;
constexpr UINT ID_HTML_TABLE_ROW = 33273;
constexpr UINT ID_HTML_TABLE_DATA = 33274;
