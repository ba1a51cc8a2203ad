/*
 * Holds the option tables and the conversions between stored values, page members and list
 * entries. For General options, the table drives construction and reading, while
 * GeneralValueToStore adjusts a member before it is written. For source control, ProviderEntries
 * builds the list, ChooseProviderEntry finds the entry for the stored settings, and
 * ProviderChoiceOf turns a selection back into settings. ObjectPathList keeps its selection valid
 * as entries are added, removed and moved.
 */
#include "studio/dialogs/core/options_rules.h"

#include <algorithm>
#include <cstring>

#include "platform/core/resources.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"

namespace corvane::dialogs {

namespace {

// The two defaults can differ: IncludeSystemTables is 0 when the key is missing but 1 when only
// the value is. NumofTables is the one entry that is a number, not a flag.
constexpr GeneralOptionValue kGeneralValues[] = {
    {kIncludeSystemTables, "IncludeSystemTables", 0, 1, true},
    {kNumofTables, "NumofTables", 25, 25, false},
    {kShowHelpDlg, "ShowHelpDlg", 1, 1, true},
    {kUseBuiltInEditor, "REG_useBuiltInEditor", 1, 1, true},
    {kSaveTableSettings, "SaveTableSettings", 0, 1, true},
    {kUnresolvedWarn, "UnresolvedWarn", 0, 1, true},
    {kCloseProgressDlg, "CloseProgressDlg", 0, 0, true},
    {kShowTipOfDay, "ShowTipOfDay", 1, 1, true},
    {kBrowserView, "BrowserView", 0, 0, true},
};

// A COLORREF holds blue in its high byte and red in its low one, so 0xFF0000 is blue and 0x0000FF
// is red.
constexpr SyntaxClassValue kClasses[] = {
    {kClassText, "Text", "DefaultTextCRF", "DefaultTextBold", 0x000000},
    {kClassHtmlTag, "HTML Tag", "HTMKeywordCRF", "HTMKeywordBold", 0xFF0000},
    {kClassMetaTag, "Meta Tag", "MetaTagKeywordCRF", "MetaTagKeywordBold", 0x008000},
    {kClassAttributeName, "Attribute Name", "AttributeNameCRF", "AttributeNameBold", 0x800080},
    {kClassAttributeValue, "Attribute Value", "AttributeValueCRF", "AttributeValueBold", 0x0000FF},
    {kClassComment, "Comment", "CommentCRF", "CommentBold", 0x808080},
    {kClassUnrecognized, "Unrecognized Meta Tag", "UnrecognizedTagCRF", "UnrecognizedTagBold",
     0xFF00FF},
};

// Kept apart from kClasses, where the unrecognized class comes last, so the display order can
// change without moving the stored values.
constexpr SyntaxClass kCategoryOrder[] = {
    kClassText,          kClassHtmlTag,        kClassMetaTag, kClassUnrecognized,
    kClassAttributeName, kClassAttributeValue, kClassComment};

// "9" has to stay at index 1, the entry ChooseSizeEntry falls back to.
constexpr const char* kSizes[] = {"8", "9", "10", "11", "12", "14", "16"};

constexpr UINT IDS_ASK_FOR_PROVIDER = 12104;
constexpr UINT IDS_NO_PROVIDER = 12105;

// An id without a string gives an empty text.
CString Load(UINT id) {
    const char* text = res::FindString(id);
    return text != nullptr ? CString(text) : CString();
}

}  // namespace

CString UnsavedPagesMessage(const std::vector<CString>& captions) {
    CString joined;
    for (const CString& caption : captions) {
        if (!joined.IsEmpty())
            joined += ", ";
        joined += caption;
    }
    CString message;
    message.Format("The options of %s could not be saved.", joined.GetString());
    return message;
}

std::span<const GeneralOptionValue> GeneralOptionValues() {
    return kGeneralValues;
}

GeneralOptions GeneralOptionsAtConstruction() {
    GeneralOptions options;
    // Indexed by the option itself, so the table's order need not follow the enum.
    for (const GeneralOptionValue& value : kGeneralValues)
        options.values[value.which] = value.atConstruction;
    return options;
}

DWORD GeneralMemberFromStored(const GeneralOptionValue& value, std::optional<DWORD> stored) {
    const DWORD read = stored.value_or(value.whenMissing);
    if (!value.flag)
        return read;
    // Applies to the default as well as to a stored value; a stored 2 clears the flag although it
    // is not zero.
    return read == 1 ? 1 : 0;
}

DWORD GeneralValueToStore(GeneralOption which, DWORD member) {
    if (which == kNumofTables && member == 0)
        return kTablesWhenZero;
    return member;
}

std::span<const SyntaxClassValue> SyntaxClassValues() {
    return kClasses;
}

std::span<const SyntaxClass> CategoryOrder() {
    return kCategoryOrder;
}

const SyntaxClassValue& SyntaxClassOf(SyntaxClass which) {
    for (const SyntaxClassValue& value : kClasses)
        if (value.which == which)
            return value;
    // An unlisted class gets the Text entry, so the returned reference always points into the
    // static table.
    return kClasses[0];
}

std::span<const char* const> FontSizeEntries() {
    return kSizes;
}

TabSizeInRange BringTabSizeIntoRange(int size) {
    // A size of 20 becomes 16 with changed set; 8 stays 8 with changed clear.
    const int kept = std::clamp(size, kMinTabSize, kMaxTabSize);
    return {kept, kept != size};
}

CString TabSizeMessage(int size) {
    CString message;
    message.Format("The tab size must be between 1 and 16.  The tab size has been changed to %d.",
                   size);
    return message;
}

int ChooseSizeEntry(std::span<const CString> entries, const CString& fontName, int size) {
    // The fallback holds when the font is unset or no entry matches, such as size 13 in the
    // standard list.
    int chosen = entries.size() > 1 ? 1 : -1;
    if (fontName.IsEmpty() || size <= 0)
        return chosen;
    CString prefix;
    prefix.Format("%d", size);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Only the leading digits are compared and the first hit in list order wins, so size 1
        // would select "10".
        if (std::strncmp(entries[i].GetString(), prefix.GetString(),
                         static_cast<size_t>(prefix.GetLength())) == 0)
            return static_cast<int>(i);
    }
    return chosen;
}

int ChooseFaceEntry(std::span<const CString> faces, const CString& fontName) {
    // The fallback is an index, not a face name, so it depends on the order of the list.
    int chosen = faces.size() > 2 ? 2 : -1;
    if (fontName.IsEmpty())
        return chosen;
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i].CompareNoCase(fontName) == 0)
            return static_cast<int>(i);
    return chosen;
}

std::vector<ProviderEntry> ProviderEntries(std::span<const CString> providers) {
    std::vector<ProviderEntry> entries;
    entries.push_back({Load(IDS_NO_PROVIDER), kProviderNone});
    // Asking makes sense only when there is a choice, so with one provider this entry is absent.
    if (providers.size() >= 2)
        entries.push_back({Load(IDS_ASK_FOR_PROVIDER), kProviderAsk});
    // Sorting a copy leaves the caller's list alone; the stable sort keeps names that differ only
    // in case in their given order.
    std::vector<CString> sorted(providers.begin(), providers.end());
    // The list is sorted as a sorted combo box sorts: ignoring case.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    for (const CString& name : sorted)
        entries.push_back({name, kProviderNamed});
    return entries;
}

int ChooseProviderEntry(std::span<const ProviderEntry> entries, const CString& defaultProvider,
                        DWORD addNewProjects) {
    if (defaultProvider.IsEmpty()) {
        // Without a default provider the flag decides. If it asks for the ask entry but fewer than
        // two providers are installed, the search fails and entry 0, the one for no provider, is
        // selected.
        const DWORD wanted = addNewProjects == 1 ? kProviderAsk : kProviderNone;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].value == wanted)
                return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text.CompareNoCase(defaultProvider) == 0)
            return static_cast<int>(i);
    return 0;
}

// Asking and a named provider both store the flag 1; the empty or filled provider name tells them
// apart when the settings are read again. No selection stores the same as no provider.
ProviderChoice ProviderChoiceOf(std::span<const ProviderEntry> entries, int selected) {
    if (selected < 0 || selected >= static_cast<int>(entries.size()))
        return {CString(), 0};
    const ProviderEntry& entry = entries[static_cast<size_t>(selected)];
    switch (entry.value) {
        case kProviderAsk:
            return {CString(), 1};
        case kProviderNamed:
            return {entry.text, 1};
        default:
            return {CString(), 0};
    }
}

DWORD ShowAllFilesFromIncludeSelected(DWORD includeSelected) {
    // Any nonzero input gives 0, so the two conversions undo each other exactly only for 0 and 1.
    return includeSelected == 0 ? 1 : 0;
}

DWORD IncludeSelectedFromShowAllFiles(DWORD showAllFiles) {
    return showAllFiles == 0 ? 1 : 0;
}

bool ObjectPathList::Contains(const CString& folder) const {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const CString& path) { return path == folder; });
}

void ObjectPathList::Put(const CString& folder, int index) {
    // Any index outside the list appends, not just -1. Duplicates are not looked for here;
    // Contains answers that question.
    if (index < 0 || index >= Count()) {
        paths.push_back(folder);
        selected = Count() - 1;
        return;
    }
    paths[static_cast<size_t>(index)] = folder;
    selected = index;
}

void ObjectPathList::RemoveSelected() {
    if (!CanRemove())
        return;
    paths.erase(paths.begin() + selected);
    // After the erase the same index names the following entry. With three entries, removing index
    // 1 selects the former third, while removing index 2 leaves no selection.
    if (selected >= Count())
        selected = -1;
}

void ObjectPathList::MoveSelected(int step) {
    // Only the sign of step counts: a negative one moves up, anything else down, by one place each
    // time. The test also keeps target inside the list for the swap.
    if (step < 0 ? !CanMoveUp() : !CanMoveDown())
        return;
    const int target = selected + (step < 0 ? -1 : 1);
    std::swap(paths[static_cast<size_t>(selected)], paths[static_cast<size_t>(target)]);
    selected = target;
}

// ProviderEntries reads two of these texts back through Load, so they must stay registered under
// the ids it uses.
void RegisterOptionsStrings() {
    static const res::StringEntry strings[] = {
        {IDS_PREFERENCES, "Preferences"},
        {IDR_MAINFRAME, "Corvane Studio"},
        {2143, "Select Object Path Directory"},
        {2144, "The specified path does not exist.  Do you wish to add it anyway?"},
        {ID_INSERT_PATH, "Insert a path"},
        {ID_REMOVE_PATH, "Remove selected path"},
        {ID_PATH_UP, "Move selected path up in priority"},
        {ID_PATH_DOWN, "Move selected path down in priority"},
        {12004, "An error occurred accessing the source code control system"},
        {IDS_ASK_FOR_PROVIDER, "[Ask Me To Select A Provider When Adding]"},
        {IDS_NO_PROVIDER, "[Don't Add New Projects To Source Control]"},
        {12107, "<Not Logged In>"},
    };
    res::RegisterStrings(strings);
}

}  // namespace corvane::dialogs
