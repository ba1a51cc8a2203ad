#pragma once
// The Mail action editor's rules: the display names of the content types and character sets
// beside the MIME names the action stores, the wrap width, the line ends of the header lines and
// the body as the edits show them, and the pane that shows each mail property.
//
// Thread-safe (no state).

#include <string>
#include <vector>

namespace corvane::editors {

// One name as the page shows it and as the action stores it.
struct MailCode {
    const char* display;
    const char* stored;
};

// The character sets, "US ASCII" first; "Macintosh" is offered by the box but has no row.
const std::vector<MailCode>& MailCharacterSets();
// "Plain Text" and "HTML".
const std::vector<MailCode>& MailContentTypes();

// The display name of a stored name (letter case ignored); a name no row knows is shown as it is.
std::string MailDisplayName(const std::vector<MailCode>& table, const std::string& stored);
// The stored name of a display name (letter case ignored); a name no row knows is stored as it is.
std::string MailStoredName(const std::vector<MailCode>& table, const std::string& display);

// The entries of the character-set box: the table's display names, then "Macintosh".
std::vector<std::string> MailCharacterSetEntries();

// The wrap width accepted in the field.
constexpr unsigned kMailWrapMinimum = 30;
constexpr unsigned kMailWrapMaximum = 132;
// The width shown for a stored wrap outside the range.
constexpr unsigned kMailWrapDefault = 72;
bool IsMailWrapValid(unsigned wrap);
// The number of the text's leading digits; 0 when it starts with none.
unsigned MailWrapNumber(const std::string& text);
// The width shown for the stored wrap text.
unsigned MailWrapShown(const std::string& stored);
// Only a US ASCII message is wrapped by the engine, so only then does the width count.
bool MailWrapApplies(const std::string& characterSetDisplay);

// The text an edit shows for stored lines: every carriage return gets its line feed.
std::string MailLinesForEdit(const std::string& stored);
// Header lines as the action stores them: single carriage returns.
std::string MailHeaderLinesToStore(const std::string& shown);

// Where a mail property is shown.
enum class MailPane { kGeneral, kOptions, kAttachments, kBody };
// 180-184 General, 185-188 Options, 189 Attachments, 190 the body; any other id General.
MailPane MailPaneOf(int propertyId);

}  // namespace corvane::editors
