#include "studio/builders/core/builder_strings.h"

#include "platform/win32/resources.h"

namespace corvane::builders {
namespace {

void RegisterBuilderStrings() {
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
        {IDS_NO_PRIMARY_KEYS, "Can't build actions because the table \"%s\" has no primary keys."},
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
    res::RegisterStrings(strings);
}

}  // namespace

CString LoadBuilderString(UINT id) {
    static const bool registered = (RegisterBuilderStrings(), true);
    (void)registered;
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace corvane::builders
