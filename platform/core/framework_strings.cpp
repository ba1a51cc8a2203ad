// The class library's texts in the program's string table.

#include "platform/core/afx_res.h"
#include "platform/core/resources.h"

namespace corvane::res {

// Returns a view of one constant table that pairs framework string identifiers with their English
// texts, from file dialog captions to input validation messages. Nothing is copied and the table
// lasts for the whole run, so callers may keep the span. Texts with %1 or %2 are templates: a
// number range message takes two values, the save question one.
std::span<const StringEntry> FrameworkStrings() {
    // Static because the returned span only points here; an automatic array would be gone once the
    // function returns.
    static const StringEntry kFrameworkStrings[] = {
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {AFX_IDS_OPENFILE, "Open"},
        {AFX_IDS_SAVEFILE, "Save As"},
        {AFX_IDS_ALLFILTER, "All Files (*.*)"},
        {AFX_IDS_UNTITLED, "Untitled"},
        {AFX_IDS_SAVEFILECOPY, "Save Copy As"},
        {AFX_IDP_INVALID_FILENAME, "Invalid filename."},
        {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
        {AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
        {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
        {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
        {AFX_IDP_FILE_TOO_LARGE, "The file is too large to open."},
        {AFX_IDP_COMMAND_FAILURE, "Command failed."},
        {AFX_IDP_PARSE_INT, "Please enter an integer."},
        {AFX_IDP_PARSE_REAL, "Please enter a number."},
        {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
        {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
        {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
        {AFX_IDP_PARSE_RADIO_BUTTON, "Please select a button."},
        {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
        {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
    };
    return kFrameworkStrings;
}

}  // namespace corvane::res
