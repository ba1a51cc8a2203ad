/*
 * Computes answers for the snippet tree from the values passed in and keeps no state between
 * calls; just the find history and the count of replaced characters are written through arguments.
 * Uniqueness, insertion places and path lookup ignore case, while the re-sort does not.
 * IsSnippetNameUnique can serve as the predicate that MakeUniqueSnippetName asks. The tree walks
 * know nodes only by the links in SnippetTreeNav and end on null.
 */
#include "studio/texteditor/core/snippet_tree_rules.h"

#include "foundation/text.h"
#include "studio/texteditor/core/snippet_cache.h"

namespace {

// Has two uses in BuildSnippetInsertText: in a tag's template it marks where the attributes go,
// and it is appended to the value of a placeholder attribute.
constexpr char kPlaceholder = char(0xB4);
constexpr char kUntitled[] = "Untitled";
// The dots come on top of this, so the longest tip has 79 characters.
constexpr int kToolTipLength = 76;

bool SortsBefore(const CString& label, const CString& name) {
    return label.CompareNoCase(name) < 0;
}

bool EqualsNoCase(const CString& a, const CString& b) {
    return a.CompareNoCase(b) == 0;
}

CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

}  // namespace

bool SnippetKindAllows(int32_t kind, SnippetAction action) {
    switch (action) {
        case SnippetAction::kInsert:
        case SnippetAction::kCopy:
        case SnippetAction::kDragOut:
            return true;
        case SnippetAction::kEditText:
            // Builders' text can be edited, yet their items cannot be renamed, deleted or added
            // to: the cases below take the user's kind alone.
            return kind == kSnippetKindUser || kind == kSnippetKindBuilders;
        case SnippetAction::kNewSnippet:
        case SnippetAction::kNewFolder:
        case SnippetAction::kRename:
        case SnippetAction::kDelete:
        case SnippetAction::kDropInto:
            return kind == kSnippetKindUser;
    }
    return false;
}

bool IsSnippetNameUnique(const std::vector<CString>& siblings, const CString& name,
                         int exceptIndex) {
    if (name.IsEmpty())
        return false;
    for (size_t i = 0; i < siblings.size(); ++i) {
        // A rename passes the item's own index, so changing only the case of its label is
        // accepted. The default -1 equals no index and leaves every sibling compared.
        if (int(i) != exceptIndex && EqualsNoCase(siblings[i], name))
            return false;
    }
    return true;
}

CString MakeUniqueSnippetName(CString name, const std::function<bool(const CString&)>& isUnique) {
    if (name.IsEmpty())
        name = kUntitled;
    CString candidate = name;
    // The number is put after the original name, not the last candidate: Untitled, Untitled1,
    // Untitled2. There is no upper limit, so the predicate must accept some number in the end.
    for (int n = 1; !isUnique(candidate); ++n)
        candidate.Format("%s%d", static_cast<LPCSTR>(name), n);
    return candidate;
}

// Relies on the folders standing first and in order. With folders Alpha and Gamma and then a
// snippet, Delta gives 1 and Zeta gives 2, the snippet's place. A folder with an equal label ends
// up after the new one.
size_t FolderInsertIndex(const std::vector<SnippetChildEntry>& children, const CString& name) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].isSnippet || !SortsBefore(children[i].label, name))
            return i;
    }
    return children.size();
}

// With two folders and then snippets c and e, the name d gives 3 when sorted and 4 when not.
size_t SnippetInsertIndex(const std::vector<SnippetChildEntry>& children, const CString& name,
                          bool sorted) {
    size_t i = 0;
    while (i < children.size() && !children[i].isSnippet)
        ++i;
    while (i < children.size() && children[i].isSnippet &&
           (!sorted || SortsBefore(children[i].label, name)))
        ++i;
    return i;
}

int CompareForResort(const SnippetSortKey& a, const SnippetSortKey& b) {
    if (a.userFolder != b.userFolder)
        return a.userFolder ? -1 : 1;
    // Case counts here, unlike in the insertion functions: Zeta goes before alpha, because
    // capitals have the lower byte values.
    return a.label.Compare(b.label);
}

CString SnippetDisplayPath(const std::vector<CString>& namesTopDown) {
    CString path;
    for (size_t i = 0; i < namesTopDown.size(); ++i) {
        if (i > 0)
            path += " : ";
        path += namesTopDown[i];
    }
    return path;
}

CString SanitizeSnippetName(const CString& text, int* replaced) {
    CString out = text;
    int count = 0;
    for (int i = 0; i < out.GetLength(); ++i) {
        const char c = out[i];
        // The backslash has to go because FindSnippetNodeByPath splits paths at it. Each character
        // is replaced by exactly one, so the length and the index stay valid.
        if (c == ':' || c == '/' || c == '\\' || c == '~' || c == '*' || c == '<' || c == '>') {
            out.SetAt(i, '_');
            ++count;
        }
    }
    if (replaced != nullptr)
        *replaced = count;
    return out;
}

CString BuildSnippetInsertText(const CString& snippetText, const SnippetTag& tag,
                               const std::vector<std::pair<CString, CString>>& rows) {
    if (tag.name.empty())
        return snippetText;
    CString attributes;
    for (size_t i = 0; i < tag.attributes.size(); ++i) {
        const SnippetAttr* attribute = tag.attributes[i];
        CString name;
        CString value;
        // An attribute beyond the last row keeps an empty name and value.
        if (i < rows.size()) {
            name = rows[i].first;
            value = rows[i].second;
        }
        value.TrimRight();
        // Added after the trim and before the test for emptiness, so an optional attribute with a
        // placeholder is never left out.
        if (attribute->placeholder)
            value += kPlaceholder;
        if (attribute->optional && value.IsEmpty())
            continue;
        // Quoting waits until after that test, since a quoted empty value would no longer count as
        // empty.
        if (attribute->quote)
            value = "\"" + value + "\"";
        attributes += " " + name + "=" + value;
    }
    const CString templ(tag.name.c_str());
    if (templ.Find(kPlaceholder) >= 0) {
        CString text = templ;
        text.Replace(CString(kPlaceholder), attributes);
        return text;
    }
    if (templ.IsEmpty())
        return attributes;
    // Without a marker the attributes go before the template's last character, taken to be its
    // closing bracket: <@X> with a quoted attribute A of value 1 becomes <@X A="1">.
    return templ.Left(templ.GetLength() - 1) + attributes + templ.Right(1);
}

CString SnippetTextWithCrLf(const CString& text) {
    std::string out;
    const std::string& in = text.Str();
    out.reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Both tests look at the input and not at what was written, so an existing pair stays one
        // pair: a, LF, b, CR, LF gives a, CR, LF, b, CR, LF.
        if (c == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += c;
        if (c == '\r' && (i + 1 == in.size() || in[i + 1] != '\n'))
            out += '\n';
    }
    return CString(std::string_view(out));
}

CString SnippetToolTip(const CString& text) {
    CString tip = text;
    // Cut before the line ends are replaced; a CR and LF pair counts as two characters and shows
    // as two spaces.
    if (tip.GetLength() > kToolTipLength)
        tip = tip.Left(kToolTipLength) + "...";
    tip.Replace('\r', ' ');
    tip.Replace('\n', ' ');
    return tip;
}

CString ColumnSnippetText(const CString& column) {
    CText unquoted(static_cast<LPCSTR>(column));
    // Must come before the replacements, which would turn the enclosing quotes into <@DQ> or <@SQ>
    // as well.
    unquoted.Unquote();
    CString t(TextOrEmpty(unquoted));
    if (!t.IsEmpty()) {
        t.Replace("\"", "<@DQ>");
        // The name stands between single quotes below, where a bare one would end it early: O'Neil
        // becomes O<@SQ>Neil.
        t.Replace("'", "<@SQ>");
    }
    CString text;
    text.Format("<@COLUMN '%s'>", static_cast<LPCSTR>(t));
    return text;
}

// The text must not refer to an entry of the history itself, because the erase shifts the entries
// before the text is inserted.
void UpdateFindHistory(std::vector<CString>& history, const CString& text) {
    // The combo box's prefix search: from position 1 to the end, then position 0.
    int found = -1;
    for (size_t k = 0; k < history.size() && found < 0; ++k) {
        // Three entries are tried in the order 1, 2, 0, and a single entry at 0. An empty history
        // never reaches the division.
        const size_t i = (k + 1) % history.size();
        if (history[i].GetLength() >= text.GetLength() &&
            history[i].Left(text.GetLength()).CompareNoCase(text) == 0)
            found = int(i);
    }
    // Only the first prefix match is considered, and here case counts: finding Foo for foo inserts
    // foo as a new entry.
    if (found >= 0 && history[size_t(found)] != text)
        found = -1;
    if (found == 0)
        return;
    if (found > 0) {
        history.erase(history.begin() + found);
    } else if (history.size() >= kFindHistoryLimit) {
        // Makes room first, so that the insertion brings the list back to the limit and not past
        // it.
        history.resize(kFindHistoryLimit - 1);
    }
    history.insert(history.begin(), text);
}

std::vector<CString> FindHistoryFromStored(const std::vector<CString>& stored) {
    std::vector<CString> history;
    for (CString value : stored) {
        value.TrimRight();
        if (value.IsEmpty())
            continue;
        bool known = false;
        for (const CString& entry : history) {
            // After select, the value sel is dropped but select x is kept. The order of the stored
            // values is preserved, and their number is not limited here.
            if (entry.GetLength() >= value.GetLength() &&
                entry.Left(value.GetLength()).CompareNoCase(value) == 0)
                known = true;
        }
        if (!known)
            history.push_back(value);
    }
    return history;
}

bool SnippetItemMatches(const CString& upperFind, const CString& label, bool hasRecord,
                        const CString& text, const CString& tagDescription) {
    // Only the label and texts are upper-cased here; a search text passed with small letters would
    // not match them.
    if (Upper(label).Find(upperFind) >= 0)
        return true;
    return hasRecord &&
           (Upper(text).Find(upperFind) >= 0 || Upper(tagDescription).Find(upperFind) >= 0);
}

SnippetNode SnippetTopLevelOf(const SnippetTreeNav& nav, SnippetNode node) {
    if (node == nullptr)
        return nullptr;
    for (SnippetNode up = nav.parent(node); up != nullptr; up = nav.parent(node))
        node = up;
    return node;
}

bool IsSnippetNodeInBranch(const SnippetTreeNav& nav, SnippetNode node, SnippetNode ancestor) {
    // A null node is in no branch, not even that of a null ancestor.
    for (; node != nullptr; node = nav.parent(node)) {
        if (node == ancestor)
            return true;
    }
    return false;
}

SnippetNode FindSnippetNode(const SnippetTreeNav& nav, SnippetNode start, SnippetNode boundary,
                            bool includeStart, const std::function<bool(SnippetNode)>& matches) {
    SnippetNode node = start;
    bool test = includeStart;
    while (node != nullptr) {
        if (test && matches(node))
            return node;
        // Only the start can go untested; its children are visited either way. Passing the last
        // hit with includeStart off therefore goes on to the next one.
        test = true;
        if (SnippetNode child = nav.firstChild(node)) {
            node = child;
            continue;
        }
        // Up to the nearest item with a next sibling, never past the boundary's branch.
        SnippetNode next = nullptr;
        // With A holding B and C, and D after A, a walk from B visits B, C, D. With A as boundary
        // it ends after C, since the climb stops at A before asking for its sibling.
        for (SnippetNode up = node; up != nullptr && up != boundary; up = nav.parent(up)) {
            next = nav.nextSibling(up);
            if (next != nullptr)
                break;
        }
        node = next;
    }
    return nullptr;
}

SnippetNode FindSnippetNodeByPath(const SnippetTreeNav& nav, const CString& path) {
    CString rest = path;
    SnippetNode level = nullptr;
    for (;;) {
        const int slash = rest.Find('\\');
        const CString label = slash >= 0 ? rest.Left(slash) : rest;
        SnippetNode found = nullptr;
        for (SnippetNode node = nav.firstChild(level); node != nullptr;
             node = nav.nextSibling(node)) {
            // The first sibling with the label is the one followed; a later one of the same name
            // is not tried when the rest of the path fails.
            if (EqualsNoCase(nav.label(node), label)) {
                found = node;
                break;
            }
        }
        if (found == nullptr || slash < 0)
            return found;
        rest = rest.Mid(slash + 1);
        level = found;
    }
}

SnippetDropEffect DropEffectFor(const SnippetDropQuery& query) {
    // Checked first, so no other field can permit a drop on anything but a user folder.
    if (!query.targetIsUserFolder)
        return SnippetDropEffect::kNone;
    if (!query.fromTree)
        return query.offersText ? SnippetDropEffect::kCopy : SnippetDropEffect::kNone;
    if (query.firstIsTarget || query.targetIsFirstsParent || query.targetInDraggedFolder)
        return SnippetDropEffect::kNone;
    // Items of other libraries are copied even without Ctrl, in keeping with SnippetKindAllows,
    // which permits deletion only in the user's library.
    return query.firstIsUserItem && !query.control ? SnippetDropEffect::kMove
                                                   : SnippetDropEffect::kCopy;
}
