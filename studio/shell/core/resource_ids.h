#pragma once
// The program's frame, document-template, menu and toolbar resources, each number under one
// name: the templates, the kinds' registry, the string table (a template's document string is
// keyed by its id) and the libraries that register a menu or a bar name them from here. Dialog
// templates, pictures and strings stay beside the class that owns them. A new resource takes a
// free number here; tests/layering/check_command_ids.py refuses a bare one elsewhere and a second
// name for one.

#include "platform/win32/win_defs.h"

// The main frame's menu, accelerators, toolbar, button strip and icon; the templates without a
// menu of their own show this one. Its string is the program's name.
constexpr UINT IDR_MAINFRAME = 100;

// The file kinds' templates (File > New and File > Open).
constexpr UINT IDR_APPLICATION_FILE = 102;
constexpr UINT IDR_CLASS_FILE = 104;
constexpr UINT IDR_TEXT_FILE = 404;
constexpr UINT IDR_METHOD_DEFINITION = 774;

// The editor frames of the action kinds (the kinds' registry names a row's frame). The builders
// and the query tool carry their own menu and accelerators (their Attributes or SQL popup).
constexpr UINT IDR_SEARCH_BUILDER = 105;
constexpr UINT IDR_BRANCH_ACTION = 107;
constexpr UINT IDR_SEARCH_ACTION = 108;
constexpr UINT IDR_DELETE_ACTION = 109;
constexpr UINT IDR_INSERT_ACTION = 110;
constexpr UINT IDR_UPDATE_ACTION = 111;
constexpr UINT IDR_RECORD_BUILDER = 112;
constexpr UINT IDR_DIRECT_DBMS_ACTION = 113;
constexpr UINT IDR_EXTERNAL_ACTION = 115;
constexpr UINT IDR_PRESENTATION_ACTION = 123;
constexpr UINT IDR_BEGIN_TRANSACTION_ACTION = 141;
constexpr UINT IDR_END_TRANSACTION_ACTION = 142;
constexpr UINT IDR_FILE_ACTION = 143;
// If, Else If and Else share one frame.
constexpr UINT IDR_CONDITION_ACTION = 144;
constexpr UINT IDR_ASSIGN_ACTION = 146;
constexpr UINT IDR_MAIL_ACTION = 400;
constexpr UINT IDR_SCRIPT_ACTION = 401;
constexpr UINT IDR_WHILE_ACTION = 402;
constexpr UINT IDR_FOR_ACTION = 403;
constexpr UINT IDR_CALL_METHOD_ACTION = 724;
constexpr UINT IDR_CREATE_OBJECT_ACTION = 730;
constexpr UINT IDR_OBJECTS_LOOP_ACTION = 769;

// The other windows' templates: an HTML page (and a Results action, which opens its Results
// HTML there), the SQL query tool and the build output.
constexpr UINT IDR_HTML_WINDOW = 106;
constexpr UINT IDR_SQL_QUERY = 116;
constexpr UINT IDR_BUILD_OUTPUT = 911;

// Menus.
constexpr UINT IDR_SMART_EDIT_MENU = 117;
constexpr UINT IDR_ASSIGN_CONTEXT_MENU = 147;
// The right-click menus: one resource whose popups are picked by kind.
constexpr UINT IDR_CONTEXT_MENUS = 388;

// Toolbars and their button strips.
constexpr UINT IDR_SEARCH_BUILDER_TOOLBAR = 118;
constexpr UINT IDR_RECORD_BUILDER_TOOLBAR = 137;
constexpr UINT IDR_HTML_TOOLBAR = 237;
constexpr UINT IDR_SQL_QUERY_TOOLBAR = 387;
