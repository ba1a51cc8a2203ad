/*
 * Keeps the builders' texts in one table of ids and strings and gives them to the resource layer
 * when the first of them is asked for. LoadBuilderString is the only way into the registration: it
 * runs it once and then loads the text by id. No set-up call is therefore needed before using it.
 */
#include "studio/builders/core/builder_strings.h"

#include "platform/core/resources.h"

namespace corvane::builders {
namespace {

void RegisterBuilderStrings() {
    // Entries with %s or %d are formats: "Update%d" with 3 gives Update3, so the placeholders must
    // stay in step with the arguments callers pass. The IDS_TAG_ entries hold only the inside of a
    // meta tag, without <@ and >. Section and entry names of the page formats are keys in the
    // profile, so rewording one loses sight of the settings saved under the old wording. The
    // boolean labels and values belong in pairs: TColumnInfo::InitFromType makes the choice True
    // with value 1 and False with value 0.
    static const res::StringEntry strings[] = {
        {IDS_SNIPPET_DELETE_RESPONSE, "Builder Snippets\\Search\\Delete Response"},
        {IDS_SNIPPET_SEARCH_FOOTER, "Builder Snippets\\Search\\Form Footer"},
        {IDS_SNIPPET_SEARCH_HEADER, "Builder Snippets\\Search\\Form Header"},
        {IDS_SNIPPET_NO_MATCHES, "Builder Snippets\\Search\\No Matches"},
        {IDS_SNIPPET_NEXT_PREVIOUS, "Builder Snippets\\Search\\Next_Previous Buttons"},
        {IDS_SNIPPET_DETAIL_HEADER, "Builder Snippets\\Search\\Record Detail Header"},
        {IDS_SNIPPET_DETAIL_FOOTER, "Builder Snippets\\Search\\Record Detail Footer"},
        {IDS_SNIPPET_LIST_FOOTER, "Builder Snippets\\Search\\Record List Footer"},
        {IDS_SNIPPET_LIST_HEADER, "Builder Snippets\\Search\\Record List Header"},
        {IDS_SNIPPET_UPDATE_RESPONSE, "Builder Snippets\\Search\\Update Response"},
        {IDS_SNIPPET_NEW_RECORD_FOOTER, "Builder Snippets\\New Record\\Form Footer"},
        {IDS_SNIPPET_NEW_RECORD_HEADER, "Builder Snippets\\New Record\\Form Header"},
        {IDS_SNIPPET_NEW_RECORD_RESPONSE, "Builder Snippets\\New Record\\New Record Response"},
        {IDS_SAVE_TITLE, "Save"},
        {IDS_RESET_VALUES_TITLE, "Reset Values"},
        {IDS_NEW_RECORD_TRUE, "true"},
        {IDS_NEW_RECORD_FALSE, "false"},
        {IDS_NO_INSERT_COLUMNS,
         "There is not enough information to build actions.\n\nYou must specify at least one "
         "column to insert.\n"},
        {IDS_KEY_VALUES_UNKNOWN,
         "Can't build actions because you are using columns in the Response HTML which require a "
         "search to be performed, but the primary key values for the table are unknown."},
        {IDS_INVALID_FUNCTION, "<b>Error: Invalid function value specified in CGI call.</b>"},
        {IDS_SQL_ACTION_SUFFIX, "_SQL"},
        {IDS_ACTION_NOT_MADE, "Can't build actions because the action \"%s\" could not be made."},
        {IDS_TAG_CURRENT_DATE, "CURRENTDATE"},
        {IDS_TAG_CURRENT_TIME, "CURRENTTIME"},
        {IDS_TAG_CURRENT_TIMESTAMP, "CURRENTTIMESTAMP"},
        {IDS_TAG_USERNAME, "CGIPARAM USERNAME"},
        {IDS_TAG_CLIENT_ADDRESS, "CGIPARAM CLIENT_ADDRESS"},
        {IDS_TAG_CLIENT_IP, "CGIPARAM CLIENT_IP"},
        {IDS_TAG_USER_AGENT, "CGIPARAM USER_AGENT"},
        {IDS_TAG_SERVER_NAME, "CGIPARAM SERVER_NAME"},
        {IDS_TAG_SERVER_PORT, "CGIPARAM SERVER_PORT"},
        {IDS_TAG_REFERER, "CGIPARAM REFERER"},
        {IDS_TAG_METHOD, "CGIPARAM METHOD"},
        {IDS_NO_PRIMARY_KEYS, "Can't build actions because the table \"%s\" has no primary keys."},
        {IDS_NOT_ENOUGH_TO_BUILD,
         "There is not enough information to build actions.\nYou must specify at least one "
         "Record List or Detail column.\n"},
        {IDS_REMOVE_DETAIL_LINKS,
         "Some of your Record List columns specify link to a detail record, but you have not "
         "supplied any Detail columns. Do you want to remove the links now?"},
        {IDS_JOIN_NAME_TOO_LONG,
         "Can't build actions because the joined name %s is longer than 127 characters."},
        {IDS_UPDATE_ACTION_NAME, "Update%d"},
        {IDS_FUNCTION_DETAIL, "detail"},
        {IDS_FUNCTION_UPDATE, "update"},
        {IDS_BOOL_TRUE, "True"},
        {IDS_BOOL_FALSE, "False"},
        {IDS_BOOL_IGNORE, "Ignore"},
        {IDS_BOOL_TRUE_VALUE, "1"},
        {IDS_BOOL_FALSE_VALUE, "0"},
        {IDS_GENERAL_OPTIONS_KEY, "GeneralOptions"},
        {IDS_SAVE_TABLE_SETTINGS, "SaveTableSettings"},
        {IDS_RECORD_BUILDER_FORMAT, "Record Builder Page Format"},
        {IDS_FORMAT_BORDER_WIDTH, "Border Width"},
        {IDS_FORMAT_BORDER_COLOR, "Border Color"},
        {IDS_FORMAT_BACKGROUND_COLOR, "Background Color"},
        {IDS_FORMAT_CELL_SPACING, "Cell Spacing"},
        {IDS_FORMAT_CELL_PADDING, "Cell Padding"},
        {IDS_SEARCH_PAGE_FORMAT, "Search Builder Page Format - Search Page"},
        {IDS_LIST_PAGE_FORMAT, "Search Builder Page Format - Record List Page"},
        {IDS_DETAIL_PAGE_FORMAT, "Search Builder Page Format - Record Detail Page"},
    };
    // The array is static, so its entries stay valid after this function returns, even if the
    // registry keeps pointers to them.
    res::RegisterStrings(strings);
}

}  // namespace

CString LoadBuilderString(UINT id) {
    // The initialiser of a local static runs on the first call only. The comma expression gives
    // the bool a value, since the registration itself returns none.
    static const bool registered = (RegisterBuilderStrings(), true);
    (void)registered;
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace corvane::builders
