/*
 * Works out what the action trees show and store: output flags, unique names, links, cell texts,
 * column widths, and the conversion between a file's nested nodes and the tree's entries.
 * LoadActionTree clones the nodes' specifications into a flat list in which If, Else If and Else
 * become siblings; CollectSpecifications goes the other way and hangs each continuation from the
 * second container of the action before it. Names join the pieces, so UniqueNames and
 * MakeUniqueName number the duplicates. The clones in either list are left to the caller to
 * delete.
 */
#include "studio/editors/core/action_tree_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/block_actions.h"
#include "model/presentation_action.h"
#include "model/query_specification.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

namespace {

// ContainerMarkerName adds a second underscore after this one, so marker 12 is named
// ContainerSpecif__12. ContainerMarkerNumber counts on both, and the two functions must change
// together.
constexpr char kContainerPrefix[] = "ContainerSpecif_";

// A text counts when it holds a character before its terminator.
bool HasText(const CText& text) {
    return text.GetLength() > 0 && text.GetString()[0] != '\0';
}

}  // namespace

// Packs the outputs into bits: 1 results, 2 no results, 4 error, 8 push. A Search with results
// that also pushes them gives 1 + 8 = 9, while an Assign or Presentation with the same input gives
// 8, since these two never get the results bit.
WORD OutputFlagsFor(int actionType, bool hasResults, bool hasNoResults, bool hasError,
                    bool pushResults) {
    WORD flags = 0;
    if (hasResults && actionType != kActionAssign && actionType != kActionPresentation)
        flags |= 0x1;
    if (hasNoResults)
        flags |= 0x2;
    if (hasError)
        flags |= 0x4;
    if (pushResults)
        flags |= 0x8;
    return flags;
}

WORD OutputFlagsOf(int actionType, TQuerySpecification* spec) {
    if (spec == nullptr)
        return 0;
    // Every item of a file asks once: the texts are read where they are stored, and only a
    // presentation, which makes its results text when asked, has it made.
    bool hasResults = HasText(spec->GetStoredResultsOutput());
    if (auto* presentation = dynamic_cast<TPresentationSpecification*>(spec)) {
        CText results;
        presentation->GetResultsOutput(results);
        hasResults = HasText(results);
    }
    return OutputFlagsFor(actionType, hasResults, HasText(spec->GetNoResultsOutput()),
                          HasText(spec->GetErrorOutput()), spec->GetPushResults());
}

// Goes by the row's properties pages, not by its palette family, so End Transaction does not count
// although Begin Transaction does.
bool IsDatabaseActionType(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr && row->pages == ActionPageSet::kDatabase;
}

bool IsContainerActionType(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr && row->container;
}

// If and Else If need two markers: the first holds their own children, the second holds the Else
// If or Else that continues them (see CollectSpecifications). Else ends a chain and has one, like
// the loops, Group and the file itself.
int ContainerMarkerCount(int actionType) {
    if (actionType == kActionIf || actionType == kActionElseIf)
        return 2;
    return actionType == kActionRoot || IsContainerActionType(actionType) ? 1 : 0;
}

// The model is asked only about types that have a row; the file itself and type 0 get an empty
// name.
CString ActionTypeName(int actionType) {
    if (FindActionKindRow(actionType) == nullptr)
        return CString();
    return CString(GetActionTypeDisplayName(actionType));
}

CString ContainerMarkerName(int number) {
    CString name;
    name.Format("%s_%d", kContainerPrefix, number);
    return name;
}

// The prefix and the second underscore, 17 characters, are skipped by length and not compared.
// ContainerSpecif__12 gives 12; null, or a name with nothing after those characters, gives 0.
int ContainerMarkerNumber(LPCSTR lpszName) {
    const size_t skip = std::strlen(kContainerPrefix) + 1;
    if (lpszName == nullptr || std::strlen(lpszName) <= skip)
        return 0;
    // Read as atoi reads: blanks, one sign, the leading digits.
    return std::atoi(lpszName + skip);
}

namespace {

// A name's stem: its trailing digits taken off while one other character stays.
CString NameStem(const CString& name) {
    // Search12 becomes Search, but 123 stops at 1, so a non-empty name never loses its whole stem.
    int length = name.GetLength();
    while (length > 1 && std::isdigit(static_cast<unsigned char>(name[length - 1])))
        --length;
    return name.Left(length);
}

// The stem and the number, the stem cut so that both stay within 31 characters.
CString NumberedName(const CString& stem, unsigned n) {
    // With the limit of 31, a stem of 31 characters and the number 12 keep 29 characters of the
    // stem and then the two digits.
    const std::string number = std::to_string(n);
    const int digits = static_cast<int>(number.size());
    return (stem.GetLength() + digits > kMaxActionName ? stem.Left(kMaxActionName - digits)
                                                       : stem) +
           number.c_str();
}

constexpr unsigned kLastNameNumber = 0xFFFF;

}  // namespace

// Blanks become underscores before the first test, so the name tested is the name returned. If
// Search12 is taken, the stem Search is tried as Search1, Search2 and so on up to 65535, and the
// first free one wins. A proposal that is free at once is returned as long as it is; only numbered
// names are cut.
CString MakeUniqueName(LPCSTR lpszProposed, const std::function<bool(const CString&)>& isTaken) {
    CString name(lpszProposed != nullptr ? lpszProposed : "");
    name.Replace(" ", "_");
    if (!isTaken(name))
        return name;
    const CString stem = NameStem(name);
    for (unsigned n = 1; n <= kLastNameNumber; ++n) {
        CString candidate = NumberedName(stem, n);
        if (!isTaken(candidate))
            return candidate;
    }
    // Every number taken: the caller refuses the insertion.
    return CString();
}

namespace {

// The slots of an open-addressed table kept at most half full for that many names.
size_t SlotsFor(size_t count) {
    // The size must stay a power of two, because the tables turn a hash into a slot by masking
    // with size - 1. For 100 names it doubles 16, 32, 64, 128 and stops at 256, the first size not
    // below 200.
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    return slots;
}

// tolower's answers, asked once rather than per character of thousands of names.
// Fetched once per name by the loops below: a call per character was most of their cost.
const std::array<char, 256>& FoldedTable() {
    // Filled at the first call with the locale in force then; a later change of locale does not
    // alter it, so the stored names and the look-ups keep folding alike.
    static const auto folded = [] {
        std::array<char, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = static_cast<char>(std::tolower(i));
        return table;
    }();
    return folded;
}

// The cast keeps characters above 127 from becoming negative indexes where char is signed.
char Fold(const std::array<char, 256>& table, char c) {
    return table[static_cast<unsigned char>(c)];
}

// Hashes the folded characters, so names that differ only in case start their search at the same
// slot.
size_t FoldedHash(const char* name, size_t length) {
    const std::array<char, 256>& table = FoldedTable();
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(Fold(table, name[i]))) * 1099511628211ull;
    // The mask uses only the low bits of the hash, so higher bits are mixed into them.
    return static_cast<size_t>(hash ^ (hash >> 29));
}

}  // namespace

// The count is that of all the names the table is to hold, not of those still to come; up to it,
// TryAdd has no need to rebuild the slots. The table is never shrunk, and 12 characters a name is
// only an estimate, since the text can grow beyond it.
void UniqueNames::Reserve(size_t count) {
    const size_t slots = SlotsFor(count);
    if (slots > m_slots.size())
        Grow(slots);
    m_text.reserve(count * 12);
}

// Gives the slot that holds the name or, failing that, the free slot where it belongs. It needs a
// table that is not empty and has a free slot, or the loop would never end; TryAdd sees to both by
// keeping the table at most half full.
size_t UniqueNames::SlotOf(const char* name, size_t length, size_t hash) const {
    const std::array<char, 256>& table = FoldedTable();
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        // A slot holds the offset of its name in m_text plus one, which leaves 0 to mean free even
        // though the first name starts at offset 0.
        const uint32_t start = m_slots[at];
        if (start == 0)
            return at;
        const char* kept = m_text.data() + (start - 1);
        size_t i = 0;
        // Stored names are folded already, so only the name asked for is folded here.
        while (i < length && kept[i] != '\0' && kept[i] == Fold(table, name[i]))
            ++i;
        // Both must end together: without the terminator test, Search would match a stored
        // Search1.
        if (i == length && kept[i] == '\0')
            return at;
    }
}

// Places every kept name anew, because its slot depends on the table's size. Only the offsets
// move; the text stays where it is. The new size must be a power of two.
void UniqueNames::Grow(size_t slots) {
    std::vector<uint32_t> old(slots, 0);
    old.swap(m_slots);
    for (const uint32_t start : old) {
        if (start == 0)
            continue;
        const char* kept = m_text.data() + (start - 1);
        const size_t length = std::strlen(kept);
        m_slots[SlotOf(kept, length, FoldedHash(kept, length))] = start;
    }
}

void UniqueNames::Add(const CString& name) {
    TryAdd(name.GetString(), static_cast<size_t>(name.GetLength()));
}

// Adds the name unless it is there already in any case, and tells whether it did. One look-up
// serves both the test and the insertion.
bool UniqueNames::TryAdd(const char* text, size_t length) {
    // Grown before the look-up: SlotOf needs a table with a free slot, and a slot found earlier
    // would mean nothing after the rebuild.
    if (2 * (m_count + 1) > m_slots.size())
        Grow(std::max<size_t>(16, 2 * m_slots.size()));
    const size_t at = SlotOf(text, length, FoldedHash(text, length));
    if (m_slots[at] != 0)
        return false;
    const size_t start = m_text.size();
    m_slots[at] = static_cast<uint32_t>(start + 1);
    // The one extra character is zeroed by the resize and becomes the terminator that SlotOf and
    // Grow rely on.
    m_text.resize(start + length + 1);
    const std::array<char, 256>& table = FoldedTable();
    for (size_t i = 0; i < length; ++i)
        m_text[start + i] = Fold(table, text[i]);
    ++m_count;
    return true;
}

// With no slots yet, SlotOf's mask would wrap around and it would read outside the table, so an
// empty table answers first.
bool UniqueNames::IsTaken(const CString& name) const {
    if (m_slots.empty())
        return false;
    const char* text = name.GetString();
    const auto length = static_cast<size_t>(name.GetLength());
    return m_slots[SlotOf(text, length, FoldedHash(text, length))] != 0;
}

CString UniqueNames::MakeUnique(LPCSTR lpszProposed) {
    // MakeUniqueName's steps on buffers kept from one name to the next, each candidate looked up
    // once and added where the look-up left off: a paste of thousands of copies makes as many.
    std::string& name = m_proposal;
    name.assign(lpszProposed != nullptr ? lpszProposed : "");
    std::replace(name.begin(), name.end(), ' ', '_');
    if (TryAdd(name.data(), name.size()))
        return CString(name.c_str());
    size_t stemLength = name.size();
    while (stemLength > 1 && std::isdigit(static_cast<unsigned char>(name[stemLength - 1])))
        --stemLength;
    name.resize(stemLength);
    // Remembers for each stem the number to try next. If Search is taken, three more proposals of
    // Search give Search1, Search2 and Search3, each found without trying the earlier numbers
    // again.
    unsigned& next = m_nextNumber.try_emplace(name, 1).first->second;
    // next is a reference into the map, so every number passed over here is remembered as well.
    for (; next <= kLastNameNumber; ++next) {
        char digits[16];
        const auto count =
            static_cast<size_t>(std::to_chars(std::begin(digits), std::end(digits), next).ptr -
                                std::begin(digits));
        // The stem cut so that both stay within the longest name.
        m_candidate.assign(name, 0, std::min(stemLength, static_cast<size_t>(kMaxActionName) - count));
        m_candidate.append(digits, count);
        if (TryAdd(m_candidate.data(), m_candidate.size())) {
            // The return skips the loop's own increment, so the number just used is stepped over
            // here.
            ++next;
            return CString(m_candidate.c_str());
        }
    }
    return CString();
}

// At least 16 slots even for a count of 0, so the searches below always have a table to mask into.
FirstIndexByName::FirstIndexByName(size_t count) {
    m_slots.resize(SlotsFor(count));
}

// Compares names exactly, case included, unlike UniqueNames. A negative index marks a free slot
// and ends the search; the table being at most half full guarantees that there is one.
size_t FirstIndexByName::SlotOf(std::string_view name) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = std::hash<std::string_view>()(name) & mask;; at = (at + 1) & mask) {
        if (m_slots[at].index < 0 || m_slots[at].name == name)
            return at;
    }
}

// A name not found ends at a free slot, so the answer is that slot's negative index.
int FirstIndexByName::Find(std::string_view name) const {
    return m_slots[SlotOf(name)].index;
}

// The table keeps only a view of the name, so the characters must outlive it and stay in place.
// The index must not be negative, or the slot would still look free. A name already present keeps
// its first index.
void FirstIndexByName::Add(std::string_view name, int index) {
    if (2 * (m_count + 1) > m_slots.size())
        Grow();
    Slot& slot = m_slots[SlotOf(name)];
    if (slot.index >= 0)
        return;
    slot = {name, index};
    ++m_count;
}

// Doubling keeps the size a power of two; the used slots are placed anew because the mask has
// changed.
void FirstIndexByName::Grow() {
    std::vector<Slot> old(2 * m_slots.size());
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if (slot.index >= 0)
            m_slots[SlotOf(slot.name)] = slot;
    }
}

void SetLink(CString& current, CString& previous, LPCSTR lpszNew) {
    // Compared before any copy: a sync sets every link again and most stay as they are.
    if (current == (lpszNew != nullptr ? lpszNew : ""))
        return;
    // Copied before either string is assigned, so that lpszNew may point into one of them.
    const CString value(lpszNew != nullptr ? lpszNew : "");
    // The previous link changes only when the current one really does, so setting the same link
    // again does not lose the older value.
    previous = current;
    current = value;
}

// Takes whichever separator comes last, so a path that mixes both kinds works too; a path without
// any is returned whole.
CString LastPathPart(LPCSTR lpszPath) {
    const CString path(lpszPath != nullptr ? lpszPath : "");
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

namespace {

// The file part of a server reference: what follows its meta tags (the server's own folders,
// "<@CGIPATH><@APPFILEPATH>" the holder's among them) is taken against the holder's folder.
std::string ServerReferenceFile(const char* reference) {
    // A reference without a tag is returned unchanged. Otherwise everything up to the last closing
    // bracket goes, and then any leading separators: <@CGIPATH><@APPFILEPATH>/sub/b.taf gives
    // sub/b.taf, which CompleteBranchTarget can then take as relative.
    std::string text = reference != nullptr ? reference : "";
    if (text.find("<@") == std::string::npos)
        return text;
    const size_t tagsEnd = text.rfind('>');
    text = tagsEnd == std::string::npos ? std::string() : text.substr(tagsEnd + 1);
    const size_t start = text.find_first_not_of("\\/");
    return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

// The full name wins over the server reference when it has text. A relative target is joined to
// the folder of the own path and its dots are resolved: ..\b.taf seen from C:\web\app\a.taf splits
// into C:, web and app, drops app, and gives C:\web\b.taf.
CString CompleteBranchTarget(LPCSTR lpszFullName, LPCSTR lpszDocumentName, LPCSTR lpszOwnPath) {
    const std::string target = lpszFullName != nullptr && *lpszFullName != '\0'
                                   ? lpszFullName
                                   : ServerReferenceFile(lpszDocumentName);
    const std::string own = lpszOwnPath != nullptr ? lpszOwnPath : "";
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = target.size() >= 2 && std::isalpha(static_cast<unsigned char>(target[0])) &&
                       target[1] == ':';
    // A target that starts at a root or a drive is complete already, and without an own path there
    // is no folder to complete it with; either way it is returned as it stands.
    if (target.empty() || isSeparator(target[0]) || drive || own.empty())
        return CString(target.c_str());
    const size_t folderEnd = own.find_last_of("\\/");
    if (folderEnd == std::string::npos)
        return CString(target.c_str());
    // The parts are joined with the last separator of the own path, so the result follows that
    // path's style whatever the target uses.
    const char separator = own[folderEnd];
    std::vector<std::string> parts;
    std::string part;
    const auto split = [&](const std::string& text) {
        // The separator added at the end flushes the last part; without it the file name would
        // never reach the list.
        for (const char c : text + separator) {
            if (!isSeparator(c)) {
                part += c;
                continue;
            }
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        }
    };
    split(own.substr(0, folderEnd));
    split(target);
    // Splitting drops a leading separator, so it is put back here when the own path starts with
    // one.
    std::string full = own.substr(0, own.find_first_not_of("\\/") == 0 ? 0 : 1);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            full += separator;
        full += parts[i];
    }
    return CString(full.c_str());
}

CString SummaryLine(const CString& summary) {
    CString line = summary;
    line.Replace("\r\n", " ");
    line.Replace("\t", " ");
    return line;
}

// Flattens the file's nodes into a list of cloned specifications in file order, with each marker
// attached to the action that owns it. The counter is only ever raised, to the highest marker
// number met, so that numbers after it are new to this file. A null root gives an empty list.
std::vector<LoadedAction> LoadActionTree(TActionNode* root, int& containerCounter) {
    std::vector<LoadedAction> actions;
    if (root == nullptr)
        return actions;
    // Room for every action up front: the list never moves, so the index below can refer to the
    // names it holds instead of copying each, and neither grows step by step in a large file.
    size_t specifications = 0;
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root))
        specifications += node->specification != nullptr ? 1 : 0;
    // The reserved room is a rule and not just a gain in speed: positions holds views of the names
    // inside the list, and a reallocation would leave them pointing at freed memory.
    actions.reserve(specifications);
    // Containers and continued Ifs look their owner up by name: an index keeps a file of many
    // actions from searching the whole list for each. The first action of a name wins.
    std::unordered_map<std::string_view, size_t> positions;
    positions.reserve(specifications);
    const auto findAction = [&actions, &positions](const CString& name) -> LoadedAction* {
        const auto found = positions.find(std::string_view(name.Str()));
        return found != positions.end() ? &actions[found->second] : nullptr;
    };
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        if (node->specification == nullptr)
            continue;
        TQuerySpecification* copy = node->specification->Clone(nullptr);
        if (copy == nullptr)
            continue;
        // A marker makes no entry of its own. Its owner must come earlier in the walk, because
        // only actions already listed can be found.
        if (copy->GetKind() == kKindContainer) {
            const int number = ContainerMarkerNumber(copy->GetName().GetString());
            // Counted before the owner is looked up, so the number of a marker that is dropped
            // below is not given out again.
            if (number > containerCounter)
                containerCounter = number;
            const CString owner = ToCString(copy->GetParentName());
            LoadedAction* action = owner.IsEmpty() ? nullptr : findAction(owner);
            // Nobody would hold a marker without a listed owner, so its clone is deleted here.
            if (action == nullptr) {
                delete copy;
                continue;
            }
            action->containers.push_back(static_cast<TContainerSpecification*>(copy));
            continue;
        }
        LoadedAction action;
        action.type = GetActionTypeOfKind(copy->GetKind());
        action.name = ToCString(copy->GetName());
        action.spec = copy;
        // The action that owns the container the specification stands in; the root container
        // names itself, and its actions stand under the file entry.
        const TActionNode* container =
            node->IsRoot() || node->parent->IsRoot() ? nullptr : node->parent;
        CString owner;
        if (container != nullptr && container->specification != nullptr)
            owner = ToCString(container->specification->GetParentName());
        // In the file a continuation stands inside the action it continues; in the tree it is that
        // action's sibling. With If1 in group G, Else If1 in If1 and Else1 in Else If1, the owner
        // If1 has the link G, so Else If1 takes G, and Else1 takes G from Else If1 in turn.
        if (action.type == kActionElseIf || action.type == kActionElse) {
            // The continued If or ElseIf carries the link of the chain's head already.
            const LoadedAction* before = owner.IsEmpty() ? nullptr : findAction(owner);
            if (before == nullptr)
                action.parentLink.Empty();
            else if (before->type == kActionIf || before->type == kActionElseIf)
                action.parentLink = before->parentLink;
            else
                action.parentLink = before->name;
        } else {
            action.parentLink = std::move(owner);
        }
        actions.push_back(std::move(action));
        // Indexed only after the move into the list, because the key must view the name that stays
        // there and not the local one. emplace leaves an existing key alone.
        positions.emplace(std::string_view(actions.back().name.Str()), actions.size() - 1);
    }
    return actions;
}

// Counts the specification and the markers of every entry, then adds one, so the result is one
// more than the length of the list CollectSpecifications makes. A file entry with one marker and
// no specification that holds an If with two gives 1 + 3 + 1 = 5.
int CountSpecifications(const TreeEntry& root) {
    int count = 0;
    const std::function<void(const TreeEntry&)> walk = [&](const TreeEntry& entry) {
        if (entry.spec != nullptr)
            ++count;
        count += static_cast<int>(entry.containers.size());
        for (const TreeEntry* child : entry.children)
            walk(*child);
    };
    walk(root);
    return count + 1;
}

// Writes names and parent names into the tree's own specifications first and then clones them, so
// the tree is brought up to date as well. An If with markers 1 and 2 followed by an Else with
// marker 3 comes out as If, 1, the If's children, 2, Else, 3, the Else's children, with 2 as the
// Else's parent.
std::vector<TQuerySpecification*> CollectSpecifications(const TreeEntry& root) {
    std::vector<TQuerySpecification*> out;
    const std::function<void(const TreeEntry&, const CText&, const TreeEntry*)> walk =
        [&](const TreeEntry& entry, const CText& parentName, const TreeEntry* before) {
            if (entry.spec != nullptr) {
                const CText name(entry.name.GetString());
                // The entry's name is the one that counts; the specification and its markers are
                // made to follow it.
                entry.spec->SetName(name);
                for (TContainerSpecification* marker : entry.containers)
                    marker->SetParentName(name);
                CText ownParent = parentName;
                // Only the sibling directly before can be continued. After any other action, or an
                // If without its second marker, the entry keeps the parent it was given.
                const bool continues = entry.type == kActionElseIf || entry.type == kActionElse;
                if (continues && before != nullptr &&
                    (before->type == kActionIf || before->type == kActionElseIf) &&
                    before->containers.size() > 1) {
                    ownParent = before->containers[1]->GetName();
                }
                entry.spec->SetParentName(ownParent);
                out.push_back(entry.spec->Clone(nullptr));
            }
            CText childParent = parentName;
            // An entry without markers passes its own parent on to its children.
            if (!entry.containers.empty()) {
                out.push_back(entry.containers[0]->Clone(nullptr));
                childParent = entry.containers[0]->GetName();
            }
            const TreeEntry* previous = nullptr;
            for (const TreeEntry* child : entry.children) {
                walk(*child, childParent, previous);
                previous = child;
            }
            // The other markers follow the children, so the second one of an If stands in the list
            // just before the continuation that names it as parent.
            for (size_t i = 1; i < entry.containers.size(); ++i)
                out.push_back(entry.containers[i]->Clone(nullptr));
        };
    walk(root, CText(), nullptr);
    return out;
}

// Columns 0 to 4 are name, output flags, summary, data source and comments; any other column is
// empty. The file entry shows no summary and takes its comments from rootComments.
CString CellText(const CellSource& source, int column) {
    switch (column) {
        case 0:
            return source.name;
        case 1: {
            CString text;
            text.Format("%d", static_cast<int>(source.outputFlags));
            return text;
        }
        case 2:
            return source.isRoot ? CString() : source.summary;
        case 3:
            // These two kinds work on an object, so the data source column shows its name instead.
            if (source.type == kActionCreateObject || source.type == kActionCallMethod)
                return source.hasSpec ? source.objectName : CString("Unknown Object");
            return source.dataSourceName;
        case 4:
            return source.isRoot ? source.rootComments : source.comments;
        default:
            return CString();
    }
}

// The file is left out when it is empty or the own file in any case, and the action's name then
// stands alone. A text of more than 77 characters is cut to 77 and three dots, so the tip never
// exceeds 80.
CString BranchTipText(LPCSTR lpszTargetFile, LPCSTR lpszTargetAction, LPCSTR lpszOwnFile) {
    const CString file(lpszTargetFile != nullptr ? lpszTargetFile : "");
    const CString action(lpszTargetAction != nullptr ? lpszTargetAction : "");
    const CString own(lpszOwnFile != nullptr ? lpszOwnFile : "");
    CString tip = file.IsEmpty() || file.CompareNoCase(own) == 0 ? action : file + ":" + action;
    if (tip.GetLength() > 80)
        tip = tip.Left(80);
    if (tip.GetLength() > 77)
        tip = tip.Left(77) + "...";
    tip.Replace('\r', ' ');
    tip.Replace('\n', ' ');
    return tip;
}

// Takes one character at a time off the end until the rest and the dots fit. One character is kept
// in any case, so in a very narrow cell the result can still be wider than the limit.
CString FitCellText(const CString& text, int limit,
                    const std::function<int(const CString&)>& measure) {
    if (measure(text) <= limit)
        return text;
    CString kept = text;
    while (kept.GetLength() > 1 && measure(kept + "...") > limit)
        kept = kept.Left(kept.GetLength() - 1);
    return kept + "...";
}

// The first four columns take fixed shares and the last takes what is left beside the scroll bar.
// A client of 1000 with a bar of 17 gives 300, 80, 300 and 170, then 1000 - 850 - 17 = 133;
// whatever the divisions round off goes to the last column too.
ColumnWidths InitialColumnWidths(int clientWidth, int scrollBar) {
    static const int kPercent[4] = {30, 8, 30, 17};
    ColumnWidths widths;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        widths.width[i] = clientWidth * kPercent[i] / 100;
        used += widths.width[i];
    }
    widths.width[4] = clientWidth - used - scrollBar;
    return widths;
}

// Scales the first four columns with the client and rounds to the nearest pixel; the last again
// takes the rest. The widths above, taken from 1000 to 1200, become 360, 96, 360 and 204, then
// 1200 - 1020 - 17 = 163. Without a previous client width they stay as they were.
ColumnWidths ResizeColumnWidths(const ColumnWidths& previous, int previousClient, int newClient,
                                int scrollBar) {
    ColumnWidths widths;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        const double scaled =
            previousClient > 0 ? static_cast<double>(previous.width[i]) * newClient / previousClient
                               : previous.width[i];
        widths.width[i] = static_cast<int>(scaled + 0.5);
        // A column of width 0 is still counted as one pixel, which comes off the last column.
        used += widths.width[i] > 0 ? widths.width[i] : 1;
    }
    widths.width[4] = newClient - used - scrollBar;
    return widths;
}

// Asks whether to reload, with at most one question open at a time. A refusal is remembered: while
// m_refused is set, calls answer FALSE and ask nothing. With runOnly the state is left untouched.
BOOL ReloadQuestion::Ask(bool runOnly, const std::function<void()>& beforeAsking,
                         const std::function<BOOL()>& ask) {
    if (runOnly)
        return FALSE;
    // A call that arrives while the question is still open, say from the message loop of its box,
    // gets the answer so far, which is the FALSE set below, instead of a second question.
    if (!m_armed)
        return m_answer;
    m_armed = false;
    m_answer = FALSE;
    // This runs even when an earlier refusal keeps the question itself from being asked.
    if (beforeAsking)
        beforeAsking();
    if (!m_refused) {
        m_answer = ask() ? TRUE : FALSE;
        if (!m_answer)
            m_refused = true;
    }
    // Armed again only after the answer is stored, so a nested call never starts a question of its
    // own.
    m_armed = true;
    return m_answer;
}

}  // namespace corvane::editors
