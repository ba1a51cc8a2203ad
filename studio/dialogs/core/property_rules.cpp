/*
 * Decides what the properties window shows for a selected item and how its pages read and write
 * their values. ClassifyItem maps an item to a PageSet, PageTypesOf turns that into page kinds in
 * tab order, and from these ChangeTabs works out the tab changes and TitleIdOf the caption. The
 * layout functions share MetricsFor, so the window size, tab row and page rectangle agree with
 * each other. The remaining functions convert stored texts to and from control values, and
 * RouteMatch tells a page where to send a find match. The shared data are constant tables, several
 * of which depend on each other's order.
 */
#include "studio/dialogs/core/property_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "model/query_specification.h"
#include "storage/zelta_file.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/property_tables.h"
#include "studio/workspace/core/project_item.h"

namespace corvane::dialogs {

namespace {

constexpr UINT kNoneSet[] = {kPageNone};
constexpr UINT kRootSet[] = {kPageRootGeneral, kPageProjectDependencies, kPageProjectAdvanced};
constexpr UINT kFolderSet[] = {kPageFolderGeneral};
constexpr UINT kSnippetFolderSet[] = {kPageSnippetFolder};
// RouteMatch relies on this order: General hands a match on to the next page, Comments, and
// Comments hands one back to the first.
constexpr UINT kFileSet[] = {kPageFileGeneral, kPageFileComments, kPageFileDependencies,
                             kPageFileAdvanced};
constexpr UINT kOtherFileSet[] = {kPageOtherFile};
constexpr UINT kMethodSet[] = {kPageClassFileMethod};
constexpr UINT kObjectSet[] = {kPageObjectGeneral, kPageObjectDetails};
constexpr UINT kSnippetSet[] = {kPageSnippet};
constexpr UINT kDataSourceSet[] = {kPageDataSourceGeneral, kPageDataSourceDevelopment,
                                   kPageDataSourceDeployment};
constexpr UINT kTableSet[] = {kPageTable};
constexpr UINT kColumnSet[] = {kPageColumn};
constexpr UINT kActionSet[] = {kPageActionGeneral};
// Deployment must stay third, because RouteMatch sends a match from the General page to the third
// page, and only the Deployment case there looks up data source properties.
constexpr UINT kDatabaseActionSet[] = {kPageActionGeneral, kPageActionDevelopment,
                                       kPageActionDeployment};
constexpr UINT kAssignmentSet[] = {kPageAssignGeneral};
constexpr UINT kCookieSet[] = {kPageAssignGeneral, kPageAssignCookie};
constexpr UINT kSiteSet[] = {kPageSite};

// Each id that TitleIdOfType can return needs a row here, so a new title has to be added in both
// places.
constexpr TitleText kTitles[] = {
    {64029, "Project Root Properties"},
    {64030, "Project Folder Properties"},
    {64034, "Application File Properties"},
    {64045, "Object Properties"},
    {63689, "Snippet Properties"},
    {63705, "Snippet Folder Properties"},
    {64044, "File Properties"},
    {64041, "Data Source Properties"},
    {64040, "Table Properties"},
    {64033, "Column Properties"},
    {64032, "Action Properties"},
    {64263, "ZCF Method Properties"},
    {64255, "Project Site Properties"},
    {64042, "Assign Properties"},
    {IDS_PROPERTIES, "Properties"},
};

constexpr const char* kDeploymentTypes[] = {"ODBC", "Oracle", "JDBC"};
constexpr const char* kScopes[] = {"Default", "Request", "User",     "Cookie", "Application",
                                   "Domain",  "System",  "Instance", "Method"};
// The first seven scopes, Default to System; Instance and Method are offered for class files only.
constexpr int kOrdinaryScopeCount = 7;
// Positions in kScopes, giving Default, Method, Instance, Request and so on to System. Inserting a
// scope in the middle of kScopes would shift what these numbers select.
constexpr int kClassFileScopes[] = {0, 8, 7, 1, 2, 3, 4, 5, 6};

constexpr long kMinutesPerYear = 525600;
constexpr long kMinutesPerDay = 1440;
constexpr long kMinutesPerHour = 60;
// Every capped unit reaches the same longest expiry.
constexpr long kMaxHours = 166440;
// The three caps agree: 166440 * 60, 6935 * 1440 and 19 * 525600 are each 9986400 minutes, which
// also fits in kExpiryDigits digits.
constexpr long kMaxDays = 6935;
constexpr long kMaxYears = 19;

// A text read as a decimal integer as the C library reads it: 0 when it is no number.
long DecimalOf(const CString& text) {
    // Reading stops at the first character that is no digit, so "12x" gives 12.
    return std::strtol(text.IsEmpty() ? "" : static_cast<LPCSTR>(text), nullptr, 10);
}

CString Decimal(long value) {
    return CString(std::to_string(value).c_str());
}

bool EqualNoCase(const CString& a, const char* b) {
    return a.CompareNoCase(b) == 0;
}

}  // namespace

std::span<const UINT> PageTypesOf(PageSet set) {
    switch (set) {
        case PageSet::kNone:
            return kNoneSet;
        case PageSet::kProjectRoot:
            return kRootSet;
        case PageSet::kProjectFolder:
            return kFolderSet;
        case PageSet::kSnippetFolder:
            return kSnippetFolderSet;
        case PageSet::kApplicationFile:
            return kFileSet;
        case PageSet::kOtherFile:
            return kOtherFileSet;
        case PageSet::kClassFileMethod:
            return kMethodSet;
        case PageSet::kObject:
            return kObjectSet;
        case PageSet::kSnippet:
            return kSnippetSet;
        case PageSet::kDataSource:
            return kDataSourceSet;
        case PageSet::kTable:
            return kTableSet;
        case PageSet::kColumn:
            return kColumnSet;
        case PageSet::kAction:
            return kActionSet;
        case PageSet::kDatabaseAction:
            return kDatabaseActionSet;
        case PageSet::kAssignment:
            return kAssignmentSet;
        case PageSet::kCookieAssignment:
            return kCookieSet;
        case PageSet::kSite:
            return kSiteSet;
    }
    // Reached only by a value outside the enumeration. No path returns an empty span, which
    // TitleIdOf needs for its front() call.
    return kNoneSet;
}

// The order of the tests is part of the rule, since an item may answer yes to several of them and
// the first match wins. The downcasts depend on the kind test just before them.
PageSet ClassifyItem(const CProjectItem& item, const ActionFacts& action) {
    if (item.IsFolder()) {
        const auto& folder = static_cast<const CProjectItemFolder&>(item);
        // The key is checked before the parent, so a folder with one of these two keys is never
        // taken for the root, even without a parent.
        if (folder.m_strKey == "snippet")
            return PageSet::kSnippetFolder;
        if (folder.m_strKey == "datasrctype")
            return PageSet::kNone;
        return folder.m_pParent == nullptr ? PageSet::kProjectRoot : PageSet::kProjectFolder;
    }
    if (item.IsZCF())
        return PageSet::kOtherFile;
    if (item.IsZCFMethod())
        return PageSet::kClassFileMethod;
    // Asked before IsFile, so that an item for which both hold gets the four application-file
    // pages and not the single page of other files.
    if (item.IsZAF())
        return PageSet::kApplicationFile;
    if (item.IsFile())
        return PageSet::kOtherFile;
    if (item.IsObject())
        return PageSet::kObject;
    if (item.IsSnippet())
        return PageSet::kSnippet;
    if (item.IsDataSource()) {
        const auto& source = static_cast<const CProjectItemDataSource&>(item);
        // A column item is a table item too: the column is asked first.
        if (source.IsDataSourceColumn())
            return PageSet::kColumn;
        if (source.IsDataSourceTable())
            return PageSet::kTable;
        return PageSet::kDataSource;
    }
    if (item.IsAction()) {
        const auto& row = static_cast<const CProjectItemAction&>(item);
        // Both assignment forms are settled from the row alone; the action facts are not consulted
        // for them.
        if (row.IsFormA())
            return PageSet::kAssignment;
        if (row.IsFormB())
            return PageSet::kCookieAssignment;
        if (!action.hasItem)
            return PageSet::kNone;
        // The root entry of a file's actions shows the file's own pages. It must be caught here,
        // because -1 is not an action kind to look up in the registry.
        if (action.type == -1)
            return PageSet::kApplicationFile;
        // The kinds' registry says which pages an action of each kind shows.
        return corvane::editors::ActionPageSetOf(action.type) ==
                       corvane::editors::ActionPageSet::kDatabase
                   ? PageSet::kDatabaseAction
                   : PageSet::kAction;
    }
    if (item.IsSite())
        return PageSet::kSite;
    return PageSet::kNone;
}

UINT TitleIdOf(PageSet set) {
    // The first page alone decides the title, so plain and database actions share one, as do both
    // kinds of assignment. kNone yields kPageNone, which falls to the default title.
    return TitleIdOfType(PageTypesOf(set).front());
}

UINT TitleIdOfType(UINT firstType) {
    switch (firstType) {
        case kPageRootGeneral:
            return 64029;
        case kPageFolderGeneral:
            return 64030;
        case kPageFileGeneral:
            return 64034;
        case kPageObjectGeneral:
            return 64045;
        case kPageSnippet:
            return 63689;
        case kPageSnippetFolder:
            return 63705;
        case kPageOtherFile:
            return 64044;
        case kPageDataSourceGeneral:
            return 64041;
        case kPageTable:
            return 64040;
        case kPageColumn:
            return 64033;
        case kPageActionGeneral:
        case kPageActionDeployment:
        case kPageActionDevelopment:
            return 64032;
        case kPageClassFileMethod:
            return 64263;
        case kPageSite:
            return 64255;
        case kPageAssignGeneral:
            return 64042;
        default:
            return IDS_PROPERTIES;
    }
}

std::span<const TitleText> TitleTexts() {
    return kTitles;
}

// Tabs that stay keep their present order, and missing ones go to the end, so the result may
// differ from the set's order. With tabs {0x702, 0x700} and set {0x700, 0x702, 0x701}, nothing is
// removed, 0x701 is added and the result is {0x702, 0x700, 0x701}.
TabChange ChangeTabs(const std::vector<UINT>& tabs, UINT activeTab, std::span<const UINT> set) {
    TabChange change;
    for (UINT tab : tabs) {
        if (std::find(set.begin(), set.end(), tab) == set.end())
            change.remove.push_back(tab);
        else
            change.result.push_back(tab);
    }
    for (UINT type : set) {
        // Searching the growing result, not the old tabs, also keeps a kind listed twice in the
        // set from being added twice.
        if (std::find(change.result.begin(), change.result.end(), type) == change.result.end()) {
            change.add.push_back(type);
            change.result.push_back(type);
        }
    }
    const bool kept =
        std::find(change.result.begin(), change.result.end(), activeTab) != change.result.end();
    // The result is empty only when the set is empty; then no page is active.
    change.active = kept ? activeTab : (change.result.empty() ? kPageNone : change.result[0]);
    return change;
}

SheetMetrics MetricsFor(bool largeFont) {
    return largeFont ? SheetMetrics{5, 8, 28, 5} : SheetMetrics{4, 6, 22, 4};
}

// Adds to the page the same margins that PageRect takes off again, so the two must change
// together. In the small font a 200 x 100 page needs 200 + 2 * (4 + 4) = 216 by 100 + 6 + 22 + 4 +
// 2 = 134 pixels. A multibyte code page widens the window by 60 more, which PageRect then gives to
// the page.
CSize FixedWindowSize(const CSize& templatePixels, bool largeFont, bool multibyteCodePage) {
    const SheetMetrics m = MetricsFor(largeFont);
    const LONG width =
        templatePixels.cx + 2 * (m.tabMargin + m.pageInset) + (multibyteCodePage ? 60 : 0);
    const LONG height = templatePixels.cy + m.tabTop + m.tabHeader + m.pageInset + 2;
    return CSize(width, height);
}

CRect TabRowRect(const CSize& sheet, bool largeFont) {
    const SheetMetrics m = MetricsFor(largeFont);
    // The rectangle covers the whole tab control, header and page area together: a 216 x 134 sheet
    // in the small font gives (4, 6) to (212, 132).
    return CRect(m.tabMargin, m.tabTop, sheet.cx - m.tabMargin, sheet.cy - 2);
}

CRect PageRect(const CSize& sheet, bool largeFont) {
    const SheetMetrics m = MetricsFor(largeFont);
    const int left = m.tabMargin + m.pageInset;
    const int top = m.tabTop + m.tabHeader;
    // The sizes are added to left and top because CRect takes edges, not extents. For a 216 x 134
    // sheet in the small font this gives (8, 28) to (208, 128), the 200 x 100 page that
    // FixedWindowSize started from.
    return CRect(left, top, left + sheet.cx - 2 * m.tabMargin - 2 * m.pageInset,
                 top + sheet.cy - 2 - m.tabTop - m.tabHeader - m.pageInset);
}

std::span<const char* const> DeploymentTypes() {
    return kDeploymentTypes;
}

bool DeploymentNamesDatabase(const CString& type) {
    if (type.IsEmpty())
        return false;
    if (EqualNoCase(type, "FileMaker") || EqualNoCase(type, "DAM"))
        return true;
    // A type outside the table counts as naming a database. Case is ignored, so "oracle" gives
    // false just as "Oracle" does.
    return std::none_of(std::begin(kDeploymentTypes), std::end(kDeploymentTypes),
                        [&](const char* known) { return EqualNoCase(type, known); });
}

// Picks the largest unit that divides the minutes evenly: 2880 becomes 2 days, 120 becomes 2 hours
// and 90 stays 90 minutes. An empty text keeps the defaults, which mean the end of the browser
// session.
Expiry SplitExpiry(const CString& stored) {
    Expiry expiry;
    if (stored.IsEmpty())
        return expiry;
    const long n = DecimalOf(stored);
    // Zero divides evenly by a year, so "0", like a text that is no number, shows as 0 years.
    if (n % kMinutesPerYear == 0) {
        expiry.unit = kUnitYears;
        expiry.number = Decimal(n / kMinutesPerYear);
    } else if (n % kMinutesPerDay == 0) {
        expiry.unit = kUnitDays;
        expiry.number = Decimal(n / kMinutesPerDay);
    } else if (n % kMinutesPerHour == 0) {
        expiry.unit = kUnitHours;
        expiry.number = Decimal(n / kMinutesPerHour);
    } else {
        expiry.unit = kUnitMinutes;
        expiry.number = stored;
    }
    // Minus one of whichever unit was chosen means "Now": -525600, -1440, -60 and -1 all end here.
    // The number and unit are reset so that the page does not show them.
    if (expiry.number == "-1") {
        expiry.choice = kExpiryNow;
        expiry.number.Empty();
        expiry.unit = kUnitMinutes;
    } else {
        expiry.choice = kExpiryAfter;
    }
    return expiry;
}

// The inverse of SplitExpiry in minutes, though not always in unit: 24 hours are stored as 1440
// and read back as 1 day. Capping comes before multiplying, so 200000 hours become 166440 and are
// stored as 9986400. Plain minutes are not capped, and negative numbers pass through.
CString ExpiryMinutes(const CString& number, int unit) {
    const long n = DecimalOf(number);
    switch (unit) {
        case kUnitHours:
            return Decimal(std::min(n, kMaxHours) * kMinutesPerHour);
        case kUnitDays:
            return Decimal(std::min(n, kMaxDays) * kMinutesPerDay);
        case kUnitYears:
            return Decimal(std::min(n, kMaxYears) * kMinutesPerYear);
        default:
            return Decimal(n);
    }
}

CString ExpiryNowText() {
    // Gives "-525600", minus one year, which SplitExpiry recognizes as "Now".
    return Decimal(-kMinutesPerYear);
}

Choice PathChoiceOf(const CString& path) {
    // Only the exact text "/" is the default. An empty path is shown as "Other:" with an empty
    // text, unlike an empty domain, which is the default.
    if (path == "/")
        return Choice{0, CString()};
    return Choice{1, path};
}

Choice DomainChoiceOf(const CString& domain) {
    if (domain.IsEmpty())
        return Choice{0, CString()};
    return Choice{1, domain};
}

std::span<const char* const> ScopeTableNames() {
    return kScopes;
}

std::vector<CString> ScopeList(bool classFile) {
    std::vector<CString> names;
    if (classFile) {
        for (int index : kClassFileScopes)
            names.emplace_back(kScopes[index]);
    } else {
        for (int i = 0; i < kOrdinaryScopeCount; ++i)
            names.emplace_back(kScopes[i]);
    }
    return names;
}

// The result is a position in kScopes, not in the list from ScopeList(true): "Method" gives 8
// although it stands second in that list. An unknown scope gives 0, the same as "Default".
int ScopeIndex(const CString& scope) {
    for (int i = 0; i < static_cast<int>(std::size(kScopes)); ++i) {
        if (scope == kScopes[i])
            return i;
    }
    return 0;
}

bool IsCookieScope(const CString& scope) {
    return scope == "Cookie";
}

bool IsSignatureAllowed(const CString& text) {
    // Characters past the signature length are not examined, and an empty text is allowed.
    const int count = std::min(text.GetLength(), kSignatureLength);
    for (int i = 0; i < count; ++i) {
        // isalpha is undefined for negative values, which a plain char above 127 can be. Which of
        // those bytes count as letters depends on the C locale.
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalpha(c) && c != ' ' && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

MatchTarget RouteMatch(UINT pageType, int propertyId) {
    namespace ed = corvane::editors;
    // The row's control when the properties window shows the property; 0 otherwise (a secret
    // has a row without a control).
    const auto control = [](const ed::PropertyRow* row) -> UINT {
        return row != nullptr && row->place == ed::PropertyPlace::kPropertiesWindow ? row->control
                                                                                    : 0;
    };
    // Compared with the action's comments id; the file pages below have a comments id of their own
    // and must not use this flag.
    const bool comments = propertyId == TQuerySpecification::kPropertyComments;
    switch (pageType) {
        case kPageActionGeneral:
            if (comments)
                return {MatchRoute::kHere, control(ed::FindRow(ed::CommonPropertyRows(), propertyId))};
            // Sent on without checking that the property has a control; the Deployment page does
            // that when the match reaches it.
            return {MatchRoute::kThirdPage, 0};
        case kPageActionDeployment:
            if (comments)
                return {MatchRoute::kFirstPage, 0};
            if (const UINT id = control(ed::FindRow(ed::DataSourcePropertyRows(), propertyId)))
                return {MatchRoute::kHere, id};
            return {MatchRoute::kNowhere, 0};
        case kPageFileGeneral:
        case kPageFileComments: {
            // The title, author and version are on the General page, the comments on theirs.
            const UINT id = control(ed::FindRow(ed::FilePropertyRows(), propertyId));
            // The page that owns the property. A match on the title found from the Comments page
            // thus goes to the first page, and one on the comments found from the General page
            // goes to the next.
            const UINT page =
                propertyId == TZeltaFile::kPropertyComments ? kPageFileComments : kPageFileGeneral;
            if (id != 0 && page == pageType)
                return {MatchRoute::kHere, id};
            // General also passes on properties it does not know. The Comments page then answers
            // kNowhere for them, which ends the search for a page.
            if (pageType == kPageFileGeneral)
                return {MatchRoute::kNextPage, 0};
            return {id != 0 ? MatchRoute::kFirstPage : MatchRoute::kNowhere, 0};
        }
        default:
            return {MatchRoute::kNowhere, 0};
    }
}

}  // namespace corvane::dialogs
