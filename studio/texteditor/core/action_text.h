#pragma once
// What the action text view needs of an action without its window: the text a kind code names
// (the Results, No Results and Error HTML of any action, the page texts of the Search Builder and
// of the New Record Builder), the flag bit of the action's tree entry that follows a text, the
// editor frame's title, and the modified mark of a text file's title.
//
// Thread-safe (no state); an action is used by one thread at a time.

#include <cstdint>

#include "foundation/text.h"
#include "platform/core/afx_string.h"

class TQuerySpecification;

// Page kinds beyond the three of every action (kHtmlPageResults, ...): the Search Builder's
// page sets (Search, Record List, Record Detail) and the New Record Builder's pages.
enum HtmlBuilderPageKind : int {
    kHtmlPageSearchHeader = 5000,
    kHtmlPageSearchFooter = 5001,
    kHtmlPageSearchNoResults = 5002,
    kHtmlPageListHeader = 5010,
    kHtmlPageListFooter = 5011,
    kHtmlPageDetailHeader = 5020,
    kHtmlPageDetailFooter = 5021,
    kHtmlPageDeleteResponse = 5022,
    kHtmlPageUpdateResponse = 5023,
    kHtmlPageRecordHeader = 5101,
    kHtmlPageRecordFooter = 5102,
    kHtmlPageNewRecordResponse = 5103,
};

// Whether the kind code names a text of the specification's class: 3 to 5 of any action, the
// Search Builder's 5000 to 5023 page texts only of a Search Builder, 5101 to 5103 only of a New
// Record Builder.
bool IsActionTextKind(const TQuerySpecification* spec, int32_t kind);
// The text of the kind; empty (and false) for a null specification or a kind that is not one of
// its class.
bool GetActionText(TQuerySpecification* spec, int32_t kind, CText& out);
// Stores the text with every line break (CR, or CR LF) as CR LF; nothing (false) where
// GetActionText gives nothing.
bool SetActionText(TQuerySpecification* spec, int32_t kind, const CText& text);
// The bit of the action item's flag word that is set while the text of the kind is not empty:
// 1, 2 and 4 for the Results, No Results and Error texts; 0 for every other kind.
uint16_t ActionTextFlagBit(int32_t kind);

// "file : method : action : HTML", the method part left out when there is none.
CString ActionTextFrameTitle(const CString& fileTitle, const CString& methodName,
                             const CString& actionName, const CString& suffix);

// The marker that ends the title of a modified text document.
extern const char kTextModifiedMark[];
// The title with the mark when modified, without it otherwise: only a trailing mark is taken off,
// so a file named 'a *b' keeps its name. False (title unchanged) when the name is empty.
bool TitleWithModifiedMark(const CString& title, bool modified, CString* out);
