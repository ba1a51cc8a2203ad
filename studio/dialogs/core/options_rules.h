#pragma once
// The Preferences sheet's rules that need no window: the values of the General page and how
// they are read and written, the Text page's colour classes, tab size, size and face choice,
// the Source Control page's provider entries, and the Objects page's folder list with its
// toolbar state.
//
// Thread-safe (no state), except ObjectPathList, which belongs to one page.

#include <optional>
#include <span>
#include <vector>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

namespace corvane::dialogs {

// ---- The sheet ----

constexpr UINT IDS_PREFERENCES = 63847;
// "The options of %s could not be saved." with the page captions joined by ", ".
CString UnsavedPagesMessage(const std::vector<CString>& captions);

// ---- General ("GeneralOptions") ----

enum GeneralOption {
    kIncludeSystemTables,
    kNumofTables,
    kShowHelpDlg,
    kUseBuiltInEditor,
    kSaveTableSettings,
    kUnresolvedWarn,
    kCloseProgressDlg,
    kShowTipOfDay,
    kBrowserView,
    kGeneralOptionCount
};
struct GeneralOptionValue {
    GeneralOption which;
    const char* name;
    DWORD atConstruction;  // when the key is missing
    DWORD whenMissing;     // when the key exists but the value does not
    bool flag;             // a check box: only a stored 1 checks it
};
// In the order the page reads and writes them.
std::span<const GeneralOptionValue> GeneralOptionValues();
constexpr int kMinTables = 1;
constexpr int kMaxTables = 100000;
// The number stored is 20 when the member is 0.
constexpr DWORD kTablesWhenZero = 20;

struct GeneralOptions {
    DWORD values[kGeneralOptionCount] = {};
};
GeneralOptions GeneralOptionsAtConstruction();
// The member a value becomes: nullopt the value is missing (or not 4 bytes) and gets its
// per-value default; a flag becomes 1 exactly for a stored 1; the number is taken as read.
DWORD GeneralMemberFromStored(const GeneralOptionValue& value, std::optional<DWORD> stored);
DWORD GeneralValueToStore(GeneralOption which, DWORD member);

// ---- Text ("TextOptions") ----

enum SyntaxClass {
    kClassText,
    kClassHtmlTag,
    kClassMetaTag,
    kClassUnrecognized,
    kClassAttributeName,
    kClassAttributeValue,
    kClassComment,
    kSyntaxClassCount
};
struct SyntaxClassValue {
    SyntaxClass which;
    const char* caption;  // the category list's text
    const char* colorName;
    const char* boldName;
    COLORREF defaultColor;
};
// In the order the values are read and written (Text, HTML Tag, Meta Tag, Attribute Name,
// Attribute Value, Comment, Unrecognized Meta Tag).
std::span<const SyntaxClassValue> SyntaxClassValues();
// The category list's order: Unrecognized Meta Tag follows Meta Tag.
std::span<const SyntaxClass> CategoryOrder();
const SyntaxClassValue& SyntaxClassOf(SyntaxClass which);

constexpr COLORREF kAutomaticBackground = 0x01FFFFFF;
constexpr int kMinTabSize = 1;
constexpr int kMaxTabSize = 16;
// The size entries of the Size list.
std::span<const char* const> FontSizeEntries();

// The tab size as stored, brought into 1 to 16; changed tells whether it had to move.
struct TabSizeInRange {
    int size;
    bool changed;
};
TabSizeInRange BringTabSizeIntoRange(int size);
CString TabSizeMessage(int size);

// The Size list's entry for a font: "9" (entry 1), then, with a name and a size above 0, the
// first entry that begins with the size in decimal. -1 when the list is too short.
int ChooseSizeEntry(std::span<const CString> entries, const CString& fontName, int size);
// The Font list's entry: the third (2), then an entry equal to the name ignoring case; -1
// when neither exists.
int ChooseFaceEntry(std::span<const CString> faces, const CString& fontName);

// ---- Source Control ("Source Control") ----

constexpr DWORD kProviderNone = 0;
constexpr DWORD kProviderAsk = 1;
constexpr DWORD kProviderNamed = 2;
struct ProviderEntry {
    CString text;
    DWORD value;
};
// The entries in list order: "[Don't Add ...]", "[Ask Me ...]" with two providers or more,
// then the providers sorted as the sorted list shows them.
std::vector<ProviderEntry> ProviderEntries(std::span<const CString> providers);
// The entry to select for the stored default provider and add-new-projects flag; 0 when
// nothing matches.
int ChooseProviderEntry(std::span<const ProviderEntry> entries, const CString& defaultProvider,
                        DWORD addNewProjects);
// What a selected entry (-1: none) stores.
struct ProviderChoice {
    CString defaultProvider;
    DWORD addNewProjects;
};
ProviderChoice ProviderChoiceOf(std::span<const ProviderEntry> entries, int selected);
// "Show All Files" stores the opposite of "Include only selected files".
DWORD ShowAllFilesFromIncludeSelected(DWORD includeSelected);
DWORD IncludeSelectedFromShowAllFiles(DWORD showAllFiles);

// ---- Objects ("ObjectPath") ----

// The page's copy of the object path and its selection; the toolbar follows it.
class ObjectPathList {
public:
    std::vector<CString> paths;
    int selected = -1;

    // The folder equals a listed one as the file system compares names (exactly, on Linux).
    bool Contains(const CString& folder) const;
    // index -1 appends; else replaces that entry. The entry becomes the selection.
    void Put(const CString& folder, int index);
    // Removes the selection; the entry now at its place becomes selected, else none.
    void RemoveSelected();
    void MoveSelected(int step);

    bool CanRemove() const { return selected >= 0 && selected < Count(); }
    bool CanMoveUp() const { return CanRemove() && selected > 0; }
    bool CanMoveDown() const { return CanRemove() && selected < Count() - 1; }
    int Count() const { return static_cast<int>(paths.size()); }
};

// The texts of the pages, for the string table.
void RegisterOptionsStrings();

}  // namespace corvane::dialogs
