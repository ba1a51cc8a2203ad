#pragma once
// The string-table texts of the Search Builder's models and writers: the snippet paths of the
// page texts, the profile sections and entries of the page formats, and the messages.

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

namespace corvane::builders {

// Snippet paths of the page texts.
constexpr UINT IDS_SNIPPET_DELETE_RESPONSE = 9003;
constexpr UINT IDS_SNIPPET_SEARCH_FOOTER = 9004;
constexpr UINT IDS_SNIPPET_SEARCH_HEADER = 9005;
constexpr UINT IDS_SNIPPET_NO_MATCHES = 9006;
constexpr UINT IDS_SNIPPET_NEXT_PREVIOUS = 9007;
constexpr UINT IDS_SNIPPET_DETAIL_HEADER = 9008;
constexpr UINT IDS_SNIPPET_DETAIL_FOOTER = 9009;
constexpr UINT IDS_SNIPPET_LIST_FOOTER = 9010;
constexpr UINT IDS_SNIPPET_LIST_HEADER = 9011;
constexpr UINT IDS_SNIPPET_UPDATE_RESPONSE = 9012;
constexpr UINT IDS_SNIPPET_NEW_RECORD_FOOTER = 9000;
constexpr UINT IDS_SNIPPET_NEW_RECORD_HEADER = 9001;
constexpr UINT IDS_SNIPPET_NEW_RECORD_RESPONSE = 9002;

// The New Record Builder: button titles, boolean choices, messages and generated texts.
constexpr UINT IDS_SAVE_TITLE = 63735;
constexpr UINT IDS_RESET_VALUES_TITLE = 63733;
constexpr UINT IDS_NEW_RECORD_TRUE = 63455;
constexpr UINT IDS_NEW_RECORD_FALSE = 63454;
constexpr UINT IDS_NO_INSERT_COLUMNS = 61317;
constexpr UINT IDS_KEY_VALUES_UNKNOWN = 61334;
constexpr UINT IDS_INVALID_FUNCTION = 63711;
constexpr UINT IDS_SQL_ACTION_SUFFIX = 63906;
constexpr UINT IDS_ACTION_NOT_MADE = 61341;
// Meta tags of the fixed values taken from the request or the server clock.
constexpr UINT IDS_TAG_CURRENT_DATE = 506;
constexpr UINT IDS_TAG_CURRENT_TIME = 507;
constexpr UINT IDS_TAG_CURRENT_TIMESTAMP = 508;
constexpr UINT IDS_TAG_USERNAME = 510;
constexpr UINT IDS_TAG_CLIENT_ADDRESS = 511;
constexpr UINT IDS_TAG_CLIENT_IP = 512;
constexpr UINT IDS_TAG_USER_AGENT = 513;
constexpr UINT IDS_TAG_SERVER_NAME = 514;
constexpr UINT IDS_TAG_SERVER_PORT = 515;
constexpr UINT IDS_TAG_REFERER = 516;
constexpr UINT IDS_TAG_METHOD = 517;

constexpr UINT IDS_NO_PRIMARY_KEYS = 61333;
// The Search Builder's generation.
constexpr UINT IDS_NOT_ENOUGH_TO_BUILD = 61320;
constexpr UINT IDS_REMOVE_DETAIL_LINKS = 61322;
constexpr UINT IDS_JOIN_NAME_TOO_LONG = 61343;
constexpr UINT IDS_UPDATE_ACTION_NAME = 63905;
constexpr UINT IDS_FUNCTION_DETAIL = 63882;
constexpr UINT IDS_FUNCTION_UPDATE = 63883;

// Boolean choices: labels and values.
constexpr UINT IDS_BOOL_TRUE = 63795;
constexpr UINT IDS_BOOL_FALSE = 63796;
constexpr UINT IDS_BOOL_IGNORE = 63797;
constexpr UINT IDS_BOOL_TRUE_VALUE = 63798;
constexpr UINT IDS_BOOL_FALSE_VALUE = 63799;

// The page-format store: gate, sections and entries.
constexpr UINT IDS_GENERAL_OPTIONS_KEY = 64164;
constexpr UINT IDS_SAVE_TABLE_SETTINGS = 64173;
constexpr UINT IDS_RECORD_BUILDER_FORMAT = 64174;
constexpr UINT IDS_FORMAT_BORDER_WIDTH = 64175;
constexpr UINT IDS_FORMAT_BORDER_COLOR = 64176;
constexpr UINT IDS_FORMAT_BACKGROUND_COLOR = 64177;
constexpr UINT IDS_FORMAT_CELL_SPACING = 64178;
constexpr UINT IDS_FORMAT_CELL_PADDING = 64179;
constexpr UINT IDS_SEARCH_PAGE_FORMAT = 64180;
constexpr UINT IDS_LIST_PAGE_FORMAT = 64181;
constexpr UINT IDS_DETAIL_PAGE_FORMAT = 64182;

// The text of one of the ids above (registered on first use).
CString LoadBuilderString(UINT id);

}  // namespace corvane::builders
