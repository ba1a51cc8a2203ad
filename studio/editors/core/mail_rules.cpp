/*
 * Translates mail settings between their stored form and what the editor's fields show. Two fixed
 * tables pair display names with MIME names, and the lookups search them in either direction,
 * passing an unknown name through unchanged. The wrap functions build on each other: digits are
 * read first, then checked against the range, then replaced by the default if they fail. The
 * line-end functions convert between single carriage returns and CR LF pairs.
 */
#include "studio/editors/core/mail_rules.h"

#include <strings.h>

namespace corvane::editors {

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

const std::vector<MailCode>& MailCharacterSets() {
    // The order of rows matters: MailWrapApplies takes the first one as US ASCII, and the box
    // lists its entries in this order.
    static const std::vector<MailCode> table = {
        {"US ASCII", "us-ascii"},       {"ISO 8859-1 (Latin-1)", "iso-8859-1"},
        {"ISO 8859-2", "iso-8859-2"},   {"ISO 8859-3", "iso-8859-3"},
        {"ISO 8859-4", "iso-8859-4"},   {"ISO 8859-5", "iso-8859-5"},
        {"ISO 8859-6", "iso-8859-6"},   {"ISO 8859-7", "iso-8859-7"},
        {"ISO 8859-8", "iso-8859-8"},   {"ISO 8859-9", "iso-8859-9"},
        {"ISO 8859-10", "iso-8859-10"},
    };
    return table;
}

const std::vector<MailCode>& MailContentTypes() {
    static const std::vector<MailCode> table = {{"Plain Text", "text/plain"},
                                                {"HTML", "text/html"}};
    return table;
}

std::string MailDisplayName(const std::vector<MailCode>& table, const std::string& stored) {
    for (const MailCode& row : table) {
        if (SameIgnoringCase(stored, row.stored))
            return row.display;
    }
    return stored;
}

std::string MailStoredName(const std::vector<MailCode>& table, const std::string& display) {
    for (const MailCode& row : table) {
        if (SameIgnoringCase(display, row.display))
            return row.stored;
    }
    return display;
}

std::vector<std::string> MailCharacterSetEntries() {
    std::vector<std::string> entries;
    for (const MailCode& row : MailCharacterSets())
        entries.emplace_back(row.display);
    // With no row in the table, this name passes through MailStoredName and MailDisplayName
    // unchanged.
    entries.emplace_back("Macintosh");
    return entries;
}

bool IsMailWrapValid(unsigned wrap) {
    return wrap >= kMailWrapMinimum && wrap <= kMailWrapMaximum;
}

unsigned MailWrapNumber(const std::string& text) {
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // A run of digits too long for any width stays out of range rather than wrapping round.
        if (number < 100000)
            number = number * 10 + unsigned(c - '0');
    }
    return number;
}

unsigned MailWrapShown(const std::string& stored) {
    const unsigned wrap = MailWrapNumber(stored);
    return IsMailWrapValid(wrap) ? wrap : kMailWrapDefault;
}

bool MailWrapApplies(const std::string& characterSetDisplay) {
    return SameIgnoringCase(characterSetDisplay, MailCharacterSets().front().display);
}

std::string MailLinesForEdit(const std::string& stored) {
    std::string shown;
    shown.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        shown += stored[i];
        // Only a lone carriage return gets a line feed, so "a\rb" becomes "a\r\nb", and text that
        // already has pairs comes out unchanged.
        if (stored[i] == '\r' && (i + 1 == stored.size() || stored[i + 1] != '\n'))
            shown += '\n';
    }
    return shown;
}

std::string MailHeaderLinesToStore(const std::string& shown) {
    std::string stored;
    stored.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        stored += shown[i];
        // The line feed of a pair is skipped here; one without a carriage return before it is
        // kept.
        if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')
            ++i;
    }
    return stored;
}

MailPane MailPaneOf(int propertyId) {
    if (propertyId >= 185 && propertyId <= 188)
        return MailPane::kOptions;
    if (propertyId == 189)
        return MailPane::kAttachments;
    if (propertyId == 190)
        return MailPane::kBody;
    return MailPane::kGeneral;
}

}  // namespace corvane::editors
