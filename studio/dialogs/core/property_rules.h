#pragma once
// The rules of the floating properties window that need no window: which pages an item gets and
// what the window is then called, how a sheet's tabs change from one page set to the next, the
// window's fixed size and its sheet's layout, and the value rules of the action, assignment and
// application-file pages (deployment type, cookie expiry, path and domain, scopes, signature,
// where a find match is shown).
//
// Thread-safe (no state).

#include <span>
#include <vector>

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/dialogs/core/name_dialog_rules.h"

class CProjectItem;

namespace corvane::dialogs {

// The page kinds of the properties window.
enum PageType : UINT {
    kPageNone = 0x000,
    kPageRootGeneral = 0x001,
    kPageFolderGeneral = 0x002,
    kPageProjectAdvanced = 0x004,
    kPageProjectDependencies = 0x005,
    kPageFileGeneral = 0x100,
    kPageFileComments = 0x101,
    kPageFileDependencies = 0x102,
    kPageFileAdvanced = 0x103,
    kPageObjectGeneral = 0x200,
    kPageObjectDetails = 0x201,
    kPageSnippet = 0x400,
    kPageSnippetFolder = 0x401,
    kPageOtherFile = 0x500,
    kPageDataSourceGeneral = 0x600,
    kPageDataSourceDevelopment = 0x601,
    kPageDataSourceDeployment = 0x602,
    kPageTable = 0x603,
    kPageColumn = 0x604,
    kPageActionGeneral = 0x700,
    kPageActionDeployment = 0x701,
    kPageActionDevelopment = 0x702,
    kPageClassFileMethod = 0x800,
    kPageSite = 0x900,
    kPageAssignGeneral = 0x1000,
    kPageAssignCookie = 0x1001,
};

enum class PageSet {
    kNone,
    kProjectRoot,
    kProjectFolder,
    kSnippetFolder,
    kApplicationFile,
    kOtherFile,
    kClassFileMethod,
    kObject,
    kSnippet,
    kDataSource,
    kTable,
    kColumn,
    kAction,
    kDatabaseAction,
    kAssignment,
    kCookieAssignment,
    kSite,
};

// The page kinds of a set, in tab order.
std::span<const UINT> PageTypesOf(PageSet set);

// What an action item tells of itself: no item, the file's root entry, or an action.
struct ActionFacts {
    bool hasItem = false;
    int type = 0;  // -1 the root of a file's actions
};
// The page set of one selected item (the action's facts matter only for an action item).
PageSet ClassifyItem(const CProjectItem& item, const ActionFacts& action);

// String ids of the window titles.
constexpr UINT IDS_PROPERTIES = 64031;
// The title (its string id) of a set whose first page kind is the type.
UINT TitleIdOfType(UINT firstType);
UINT TitleIdOf(PageSet set);
// The texts of the titles, for the string table.
struct TitleText {
    UINT id;
    const char* text;
};
std::span<const TitleText> TitleTexts();

// From the tabs a sheet shows (their page kinds, in order) and its active one to a new set: the
// kinds to take off, the kinds to add at the end (in the set's order) and the kind to show
// afterwards (the active one when it stays, else the first tab).
struct TabChange {
    std::vector<UINT> remove;
    std::vector<UINT> add;
    std::vector<UINT> result;
    UINT active = kPageNone;
};
TabChange ChangeTabs(const std::vector<UINT>& tabs, UINT activeTab, std::span<const UINT> set);

// The sheet's layout constants, by dialog font.
struct SheetMetrics {
    int tabMargin;
    int tabTop;
    int tabHeader;
    int pageInset;
};
SheetMetrics MetricsFor(bool largeFont);
// The window's fixed size for an active page of the template's pixel size.
CSize FixedWindowSize(const CSize& templatePixels, bool largeFont, bool multibyteCodePage);
// Where the tab row and the page go in a sheet of that size.
CRect TabRowRect(const CSize& sheet, bool largeFont);
CRect PageRect(const CSize& sheet, bool largeFont);

// --- Action pages ---
// The deployment types the Deployment DS page always offers.
std::span<const char* const> DeploymentTypes();
// Whether a deployment of the type names a database of its own.
bool DeploymentNamesDatabase(const CString& type);

// --- Assignment pages ---
enum ExpiryChoice { kExpiryAtBrowserEnd = 0, kExpiryAfter = 1, kExpiryNow = 2 };
enum ExpiryUnit { kUnitMinutes = 0, kUnitHours = 1, kUnitDays = 2, kUnitYears = 3 };
struct Expiry {
    int choice = kExpiryAtBrowserEnd;
    CString number;
    int unit = kUnitMinutes;
};
// A stored expiry (minutes in decimal) as the Cookie page shows it.
Expiry SplitExpiry(const CString& stored);
// The stored text of "After" a number of units; the hours, days and years capped alike.
CString ExpiryMinutes(const CString& number, int unit);
// The stored text of "Now".
CString ExpiryNowText();
constexpr int kExpiryDigits = 7;

// A path or domain as the radio pair and the "Other:" text show it.
struct Choice {
    int choice = 0;  // 0 the default (server root, current server), 1 "Other:"
    CString text;
};
Choice PathChoiceOf(const CString& path);
Choice DomainChoiceOf(const CString& domain);

// The scope names in the order of the scope table, and the two lists the General page offers.
std::span<const char* const> ScopeTableNames();
std::vector<CString> ScopeList(bool classFile);
// The position of a scope in the scope table (exact comparison); 0 when it is not there.
int ScopeIndex(const CString& scope);
// Whether a row of that scope is a cookie assignment (exact comparison).
bool IsCookieScope(const CString& scope);

// --- Application-file pages ---
// A signature holds kSignatureLength characters (name_dialog_rules.h).
// Whether the first characters of a signature text are letters, blanks or digits.
bool IsSignatureAllowed(const CString& text);

// --- Find and replace ---
// Where a page passes a match of a property: itself (with the control), the first or the
// third page of its sheet, the next page, or nowhere.
enum class MatchRoute { kHere, kFirstPage, kThirdPage, kNextPage, kNowhere };
struct MatchTarget {
    MatchRoute route = MatchRoute::kNowhere;
    UINT control = 0;
};
MatchTarget RouteMatch(UINT pageType, int propertyId);

}  // namespace corvane::dialogs
