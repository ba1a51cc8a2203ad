/*
 * Checks the rules behind the snippet tree as plain functions, without a window or files:
 * permitted actions, unique names, sort positions, inserted text, find history, searching and drop
 * effects. Most tests run a table of cases through one function and name the failing row in the
 * message. For the functions that walk a tree, the Tree class builds nodes from an indented
 * outline and offers them through the callbacks of SnippetTreeNav. These tests pass tree.nav
 * together with nodes obtained from Tree::Find, and compare labels instead of pointers.
 */
#include "studio/texteditor/core/snippet_tree_rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "studio/texteditor/core/snippet_cache.h"

namespace {

// Built as one byte because in the expected texts the mark is a single character, not a UTF-8
// sequence.
const std::string kMark(1, char(0xB4));

// Kind 0 allows the six changing actions listed for it. Kind 3 allows editing the text but no
// renaming, deleting or adding, and kind 5 refuses editing too, though its snippets can still be
// inserted and copied.
TEST(SnippetTreeRules, KindsAllowWhatTheirLibraryIsFor) {
    struct Case {
        int32_t kind;
        SnippetAction action;
        bool allowed;
    };
    const Case cases[] = {
        {0, SnippetAction::kNewSnippet, true},  {0, SnippetAction::kNewFolder, true},
        {0, SnippetAction::kRename, true},      {0, SnippetAction::kDelete, true},
        {0, SnippetAction::kEditText, true},    {0, SnippetAction::kDropInto, true},
        {3, SnippetAction::kEditText, true},    {3, SnippetAction::kRename, false},
        {3, SnippetAction::kDelete, false},     {3, SnippetAction::kDropInto, false},
        {3, SnippetAction::kNewSnippet, false}, {5, SnippetAction::kEditText, false},
        {5, SnippetAction::kNewFolder, false},  {5, SnippetAction::kInsert, true},
        {5, SnippetAction::kCopy, true},        {7, SnippetAction::kDragOut, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnippetKindAllows(c.kind, c.action), c.allowed)
            << c.kind << " " << int(c.action);
}

// An empty name never counts as unique, whatever the siblings are.
TEST(SnippetTreeRules, NamesAreUniqueIgnoringCaseAndNumberedWhenTaken) {
    const std::vector<CString> siblings = {"Login", "Untitled", "Untitled1", "Header"};
    struct Case {
        const char* name;
        // Index of the sibling to leave out of the comparison, or -1 for none. It lets an item
        // keep its own name in another case: LOGIN is fine for item 0, while header clashes with
        // item 3 unless that one is left out.
        int except;
        bool unique;
    };
    const Case cases[] = {{"login", -1, false}, {"LOGIN", 0, true},  {"Logins", -1, true},
                          {"", -1, false},      {"header", 3, true}, {"header", 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSnippetNameUnique(siblings, c.name, c.except), c.unique) << c.name;

    const auto unique = [&](const CString& name) { return IsSnippetNameUnique(siblings, name); };
    // An empty name starts from Untitled; that and Untitled1 are taken, so the number goes up to
    // 2. A free name such as Footer comes back without a number.
    EXPECT_EQ(MakeUniqueSnippetName("", unique), "Untitled2");
    EXPECT_EQ(MakeUniqueSnippetName("Login", unique), "Login1");
    EXPECT_EQ(MakeUniqueSnippetName("Footer", unique), "Footer");
}

// Folders come first and snippets after them, each group sorted by itself. The flag in an entry is
// true for a snippet, so here the folders take indexes 0 and 1 and the snippets 2 and 3.
TEST(SnippetTreeRules, NewItemsTakeTheirPlaceIgnoringCase) {
    const std::vector<SnippetChildEntry> children = {
        {"alpha", false}, {"Forms", false}, {"apple", true}, {"Cherry", true}};
    struct Case {
        const char* name;
        bool folder;
        bool sorted;
        size_t index;
    };
    // A folder that sorts last still goes before the snippets, so zeta gets 2, and a snippet that
    // sorts first still goes after the folders, so aaa gets 2 as well. An equal name goes in front
    // of the existing one: FORMS gets 1 and APPLE 2. With sorting off, a snippet is added at the
    // end, at 4.
    const Case cases[] = {
        {"Aardvark", true, true, 0},  {"beta", true, true, 1},   {"zeta", true, true, 2},
        {"FORMS", true, true, 1},     {"Banana", false, true, 3}, {"APPLE", false, true, 2},
        {"aaa", false, true, 2},      {"zulu", false, true, 4},   {"aaa", false, false, 4},
    };
    for (const Case& c : cases) {
        const size_t at = c.folder ? FolderInsertIndex(children, c.name)
                                   : SnippetInsertIndex(children, c.name, c.sorted);
        EXPECT_EQ(at, c.index) << c.name;
    }
}

// Unlike the insert position, this order respects case, so Banana comes before apple. The flag
// outranks the label: zed with it set comes before Apple without it.
TEST(SnippetTreeRules, ResortPutsUserFoldersFirstThenCaseSensitiveOrder) {
    struct Case {
        SnippetSortKey a;
        SnippetSortKey b;
        int sign;
    };
    const Case cases[] = {
        {{"Banana", false}, {"apple", false}, -1},
        {{"apple", false}, {"Banana", false}, 1},
        {{"zed", true}, {"Apple", false}, -1},
        {{"Apple", false}, {"zed", true}, 1},
        {{"b", true}, {"a", true}, 1},
        {{"same", false}, {"same", false}, 0},
    };
    for (const Case& c : cases) {
        const int result = CompareForResort(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since a comparison promises a sign and not a size: 7
        // gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.label << " " << c.b.label;
    }
}

// The characters replaced in a name include the colon shown between display labels and the
// backslash that separates labels in a path, so a cleaned name cannot be mistaken for two levels.
TEST(SnippetTreeRules, PathsAndNames) {
    EXPECT_EQ(SnippetDisplayPath({"My Snippets", "Forms", "Login"}), "My Snippets : Forms : Login");
    EXPECT_EQ(SnippetDisplayPath({"My Snippets"}), "My Snippets");
    struct Case {
        const char* text;
        const char* name;
        int beeps;
    };
    // One beep is counted per replaced character: in the second row six of the seven characters
    // become underscores and only the x stays.
    const Case cases[] = {{"a:b", "a_b", 1}, {"<x>/\\~*", "_x_____", 6}, {"plain", "plain", 0}};
    for (const Case& c : cases) {
        // Starts at -1 so that the row expecting 0 passes only if the function really writes the
        // count.
        int beeps = -1;
        EXPECT_EQ(SanitizeSnippetName(c.text, &beeps), c.name);
        EXPECT_EQ(beeps, c.beeps) << c.text;
    }
}

// Attributes are added before the closing bracket of the tag. An empty template falls back to the
// plain text, an optional attribute with an empty value is dropped, and spaces at the end of a
// value are trimmed, as "x  " becomes "x".
TEST(SnippetTreeRules, InsertTextBuildsTheTagFromTheRows) {
    struct Attr {
        const char* name;
        bool quote;
        bool placeholder;
        bool optional;
    };
    struct Case {
        std::string templ;
        std::vector<Attr> attributes;
        std::vector<std::pair<CString, CString>> rows;
        std::string expected;
    };
    // The last two rows follow the mark. In the IF row it leaves its place in the template and
    // stands as the value of EXPR, so the result holds it once. In the ASSIGN row it comes after
    // the value but inside the quotes.
    const std::vector<Case> cases = {
        {"", {}, {}, "plain text"},
        {"<@VAR>", {{"NAME", true, false, false}}, {{"NAME", "x  "}}, "<@VAR NAME=\"x\">"},
        {"<@VAR>", {{"NAME", false, false, true}}, {{"NAME", ""}}, "<@VAR>"},
        {"<@VAR>",
         {{"A", true, false, true}, {"B", false, false, false}},
         {{"A", ""}, {"B", "2"}},
         "<@VAR B=2>"},
        {"<@IF" + kMark + ">", {{"EXPR", false, true, false}}, {{"EXPR", ""}},
         "<@IF EXPR=" + kMark + ">"},
        {"<@ASSIGN>", {{"VALUE", true, true, true}}, {{"VALUE", "v"}},
         "<@ASSIGN VALUE=\"v" + kMark + "\">"},
    };
    for (const Case& c : cases) {
        SnippetTag tag;
        // The name of the tag holds the whole template, brackets and mark included, not just the
        // word.
        tag.name = c.templ;
        for (const Attr& a : c.attributes) {
            auto* attribute = new SnippetAttr;
            attribute->name = a.name;
            attribute->quote = a.quote;
            attribute->placeholder = a.placeholder;
            attribute->optional = a.optional;
            tag.AddAttribute(attribute);
        }
        EXPECT_EQ(std::string(BuildSnippetInsertText("plain text", tag, c.rows)), c.expected)
            << c.templ;
    }
}

TEST(SnippetTreeRules, TextsOfSelectionTipsAndColumns) {
    // A lone line feed or carriage return becomes a pair, while an existing pair stays as it is
    // and is not doubled.
    EXPECT_EQ(SnippetTextWithCrLf("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    const std::string hundred(100, 'x');
    // Long text is cut to 76 characters plus three dots, 79 in all. In the next check both
    // line-break characters turn into a space, hence two spaces.
    EXPECT_EQ(std::string(SnippetToolTip(hundred.c_str())), std::string(76, 'x') + "...");
    EXPECT_EQ(SnippetToolTip("one\r\ntwo"), "one  two");

    struct Case {
        const char* column;
        const char* text;
    };
    // A pair of double quotes around the whole name is removed. Quotes left inside are written as
    // <@SQ> and <@DQ>, because the result itself is enclosed in single quotes.
    const Case cases[] = {{"\"name\"", "<@COLUMN 'name'>"},
                          {"O'Brien", "<@COLUMN 'O<@SQ>Brien'>"},
                          {"a\"b", "<@COLUMN 'a<@DQ>b'>"},
                          {"", "<@COLUMN ''>"},
                          {"t.col", "<@COLUMN 't.col'>"}};
    for (const Case& c : cases)
        EXPECT_EQ(ColumnSnippetText(c.column), c.text) << c.column;
}

// A text that is already there moves to the front, but one differing in case counts as new. With
// ten entries stored, adding another drops the oldest.
TEST(SnippetTreeRules, FindHistoryKeepsTenMostRecentFirst) {
    struct Case {
        std::vector<CString> before;
        const char* text;
        std::vector<CString> after;
    };
    const std::vector<Case> cases = {
        {{}, "abc", {"abc"}},
        {{"abc", "def"}, "abc", {"abc", "def"}},
        {{"abc", "def"}, "def", {"def", "abc"}},
        {{"abc"}, "Abc", {"Abc", "abc"}},
        // The prefix search finds abc before ab: not equal, so ab goes in again.
        {{"ab", "abc"}, "ab", {"ab", "ab", "abc"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "new",
         {"new", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& c : cases) {
        std::vector<CString> history = c.before;
        UpdateFindHistory(history, c.text);
        EXPECT_EQ(history, c.after) << c.text;
    }
    // Entries are trimmed, empty ones are skipped, and one that is the beginning of an entry
    // already kept, ignoring case, is dropped. So tab falls to table and Chair to chair, while
    // TABLES is longer than table and stays.
    EXPECT_EQ(FindHistoryFromStored({"table", "tab", "", "chair  ", "TABLES", "Chair"}),
              (std::vector<CString>{"table", "chair", "TABLES"}));
}

TEST(SnippetTreeRules, MatchesLabelTextAndTagDescription) {
    struct Case {
        const char* label;
        bool record;
        const char* text;
        const char* description;
        bool match;
    };
    // The second value tells whether the item is a snippet record. Its text and description are
    // searched only then, so the fourth row fails although its text holds the word.
    const Case cases[] = {{"Login Form", false, "", "", true},
                          {"Other", true, "<form login>", "", true},
                          {"Other", true, "", "Logs the user in: LOGIN", true},
                          {"Other", false, "login", "", false},
                          {"Other", true, "nothing", "here", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SnippetItemMatches("LOGIN", c.label, c.record, c.text, c.description), c.match)
            << c.label;
}

// A small tree for the walks: "Label" lines indented by two spaces per level.
class Tree {
public:
    // While reading the outline, stack[d] holds the latest node at depth d, so the parent of a
    // line is stack[depth - 1]. A line may therefore be at most one level deeper than the one
    // before. For "    x-one" after "    Form Header" the depth is 2 and the parent is stack[1],
    // Search.
    explicit Tree(const std::vector<std::string>& outline) {
        std::vector<Node*> stack;
        for (const std::string& line : outline) {
            const size_t depth = line.find_first_not_of(' ') / 2;
            nodes_.push_back({line.substr(depth * 2), depth > 0 ? stack[depth - 1] : nullptr, {}});
            Node* node = &nodes_.back();
            // Drops the nodes at this depth and below, which belong to a finished branch, so that
            // the new node lands at index depth.
            stack.resize(depth);
            stack.push_back(node);
            (node->parent != nullptr ? node->parent->children : roots_).push_back(node);
        }
        // Asked about null, this gives the first top-level node, which is how a walk enters the
        // tree. The callbacks capture this, so a Tree must not be copied or moved while its nav is
        // in use.
        nav.firstChild = [this](SnippetNode n) -> SnippetNode {
            const auto& list = n == nullptr ? roots_ : At(n)->children;
            return list.empty() ? nullptr : list.front();
        };
        nav.nextSibling = [this](SnippetNode n) -> SnippetNode {
            const Node* node = At(n);
            const auto& list = node->parent == nullptr ? roots_ : node->parent->children;
            // Stops one short of the end, since the last node has no sibling and gives null.
            for (size_t i = 0; i + 1 < list.size(); ++i) {
                if (list[i] == node)
                    return list[i + 1];
            }
            return nullptr;
        };
        nav.parent = [this](SnippetNode n) -> SnippetNode { return At(n)->parent; };
        nav.label = [this](SnippetNode n) { return CString(At(n)->label.c_str()); };
    }
    // Returns the first node with the label in outline order, or null if there is none, so labels
    // used in the tests have to be unique within the outline.
    SnippetNode Find(const std::string& label) const {
        for (const Node& node : nodes_) {
            if (node.label == label)
                return &node;
        }
        return nullptr;
    }
    // Writes null as "-", so a table can state "nothing found" in the same column as a label.
    std::string LabelOf(SnippetNode n) const { return n == nullptr ? "-" : At(n)->label; }

    SnippetTreeNav nav;

private:
    struct Node {
        std::string label;
        Node* parent = nullptr;
        std::vector<Node*> children;
    };
    // SnippetNode carries no type of its own, so the cast is right only for non-null nodes taken
    // from the same kind of tree.
    static const Node* At(SnippetNode n) { return static_cast<const Node*>(n); }
    // A deque keeps its elements in place when more are added at the end. The parent, children and
    // stack pointers rely on that; a vector could move the nodes as it grows.
    std::deque<Node> nodes_;
    std::vector<Node*> roots_;
};

// Labels starting with x- are the targets of the search below. They lie at different depths and in
// three of the top-level branches, while Column Snippets has no children at all.
const std::vector<std::string> kLibraries = {
    "Builder Snippets", "  Search", "    Form Header", "    x-one",
    "Column Snippets",  "My Snippets", "  Forms",     "    x-two",
    "  x-three",        "Zed",         "  x-four",
};

TEST(SnippetTreeRules, FindWalksInPreOrderWithinItsBoundaryWithoutWrapping) {
    const Tree tree(kLibraries);
    // With a start position of 0, rfind can match only at the beginning, so this tests for the
    // prefix.
    const auto matchesX = [&](SnippetNode n) { return tree.LabelOf(n).rfind("x-", 0) == 0; };
    struct Case {
        const char* start;
        const char* boundary;
        bool includeStart;
        const char* found;
    };
    // From x-two the walk climbs out of Forms to reach x-three, and with no boundary it goes on
    // into the next library. A boundary confines it to one branch, so x-one within Builder
    // Snippets finds nothing more. After x-four the search ends and does not start again at the
    // top.
    const Case cases[] = {
        {"Builder Snippets", nullptr, true, "x-one"},
        {"x-one", nullptr, false, "x-two"},
        {"x-one", nullptr, true, "x-one"},
        {"x-two", nullptr, false, "x-three"},
        {"x-three", nullptr, false, "x-four"},
        {"x-four", nullptr, false, "-"},
        {"x-one", "Builder Snippets", false, "-"},
        {"x-two", "My Snippets", false, "x-three"},
        {"x-three", "My Snippets", false, "-"},
        {"Column Snippets", "Column Snippets", true, "-"},
    };
    for (const Case& c : cases) {
        const SnippetNode boundary = c.boundary != nullptr ? tree.Find(c.boundary) : nullptr;
        EXPECT_EQ(tree.LabelOf(FindSnippetNode(tree.nav, tree.Find(c.start), boundary,
                                               c.includeStart, matchesX)),
                  c.found)
            << c.start << " within " << (c.boundary != nullptr ? c.boundary : "all");
    }
    // A null start gives null even when the start is to be included, rather than searching from
    // the first library.
    EXPECT_EQ(FindSnippetNode(tree.nav, nullptr, nullptr, true, matchesX), nullptr);
}

// The path is matched level by level from the top, so an existing Search under an unknown library
// is not found, and an empty path finds nothing.
TEST(SnippetTreeRules, PathsFindItemsIgnoringCaseAtEveryLevel) {
    const Tree tree(kLibraries);
    struct Case {
        const char* path;
        const char* found;
    };
    const Case cases[] = {{"Builder Snippets\\Search\\Form Header", "Form Header"},
                          {"builder snippets\\SEARCH\\form header", "Form Header"},
                          {"Builder Snippets\\Search", "Search"},
                          {"My Snippets", "My Snippets"},
                          {"Builder Snippets\\Search\\Missing", "-"},
                          {"Nowhere\\Search", "-"},
                          {"", "-"}};
    for (const Case& c : cases)
        EXPECT_EQ(tree.LabelOf(FindSnippetNodeByPath(tree.nav, c.path)), c.found) << c.path;

    EXPECT_EQ(tree.LabelOf(SnippetTopLevelOf(tree.nav, tree.Find("x-two"))), "My Snippets");
    EXPECT_TRUE(IsSnippetNodeInBranch(tree.nav, tree.Find("x-two"), tree.Find("My Snippets")));
    // The test is one-way: a folder is not in the branch of its own descendant.
    EXPECT_FALSE(IsSnippetNodeInBranch(tree.nav, tree.Find("My Snippets"), tree.Find("Forms")));
}

TEST(SnippetTreeRules, DropEffects) {
    struct Case {
        SnippetDropQuery query;
        SnippetDropEffect effect;
    };
    // The base case, a user item dragged within the tree onto a user folder, which gives a move.
    // The rows below differ from it in the fields they change.
    SnippetDropQuery user;
    user.targetIsUserFolder = true;
    user.fromTree = true;
    user.firstIsUserItem = true;
    // Changes a copy, so that one row cannot affect the next.
    const auto with = [&](auto change) {
        SnippetDropQuery q = user;
        change(q);
        return q;
    };
    // Holding Control or dragging an item that is not the user's turns the move into a copy.
    // Dropping onto itself, its present parent or a folder inside the dragged one gives nothing,
    // as does a target that is no user folder. From outside the tree, a drop counts only when it
    // offers text, and then as a copy.
    const Case cases[] = {
        {user, SnippetDropEffect::kMove},
        {with([](auto& q) { q.control = true; }), SnippetDropEffect::kCopy},
        {with([](auto& q) { q.firstIsUserItem = false; }), SnippetDropEffect::kCopy},
        {with([](auto& q) { q.firstIsTarget = true; }), SnippetDropEffect::kNone},
        {with([](auto& q) { q.targetIsFirstsParent = true; }), SnippetDropEffect::kNone},
        {with([](auto& q) { q.targetInDraggedFolder = true; }), SnippetDropEffect::kNone},
        {with([](auto& q) { q.targetIsUserFolder = false; }), SnippetDropEffect::kNone},
        {with([](auto& q) { q.fromTree = false; q.offersText = true; }), SnippetDropEffect::kCopy},
        {with([](auto& q) { q.fromTree = false; }), SnippetDropEffect::kNone},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DropEffectFor(cases[i].query), cases[i].effect) << i;
}

}  // namespace
