// The Find dialog's window-free rules: the history, the stored position, the end texts, the
// scope a target gives and when Find Next runs.

#include "studio/dialogs/core/find_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlg = corvane::dialogs;

namespace {

// Covers the state the Find dialog remembers and the choices it makes from it. AddToHistory
// changes a list in place and HistoryFromStored rebuilds one from stored texts, so a history must
// come through both unchanged. Position packing, message texts, scope choice and the Find Next
// rule are independent functions checked by tables. Plain and Texts convert between CString lists
// and standard strings, which keeps the tables short and failures readable.
std::vector<std::string> Plain(const std::vector<CString>& entries) {
    std::vector<std::string> texts;
    for (const CString& entry : entries)
        texts.emplace_back(entry.GetString());
    return texts;
}

std::vector<CString> Texts(const std::vector<std::string>& texts) {
    std::vector<CString> entries;
    for (const std::string& text : texts)
        entries.emplace_back(text.c_str());
    return entries;
}

}  // namespace

// An entry counts as known only if the whole text matches, case included; it then moves to the top
// instead of being added again. The list holds ten texts, so an eleventh drops the last one, while
// a known text leaves the count as it is.
TEST(FindHistory, AddingMatchesWholeTextsExactly) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        const char* added;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a new text goes on top", {"b", "c"}, "a", {"a", "b", "c"}},
        {"the same text moves up once", {"b", "a", "c"}, "a", {"a", "b", "c"}},
        {"already on top stays alone", {"a", "b"}, "a", {"a", "b"}},
        {"a prefix of another entry is its own entry", {"abcd"}, "abc", {"abc", "abcd"}},
        {"a prefix added twice is there once", {"abc", "abcd"}, "abc", {"abc", "abcd"}},
        {"a longer text than an entry is its own entry", {"abc"}, "abcd", {"abcd", "abc"}},
        {"a case variant is a second entry", {"Abc"}, "abc", {"abc", "Abc"}},
        {"an empty text changes nothing", {"a"}, "", {"a"}},
        {"the eleventh text pushes out the oldest",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "11",
         {"11", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"a known text in a full history pushes out nothing",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "10",
         {"10", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& c : cases) {
        std::vector<CString> entries = Texts(c.before);
        dlg::AddToHistory(entries, c.added);
        EXPECT_EQ(Plain(entries), c.after) << c.what;
    }
}

// Blanks are trimmed before the other rules apply: " \t" becomes empty and is skipped, and "a  "
// is kept as "a". Of repeated texts the first keeps its place. Case variants and prefixes are
// separate texts, as they are when adding.
TEST(FindHistory, LoadingKeepsEveryStoredTextInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> stored;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"stored order kept", {"x", "a", "m"}, {"x", "a", "m"}},
        {"an entry another begins with survives", {"abcd", "abc", "ABC"}, {"abcd", "abc", "ABC"}},
        {"trailing blanks go, empty values are skipped", {"a  ", "", " \t", "b"}, {"a", "b"}},
        {"an exact repeat is kept once", {"a", "b", "a"}, {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plain(dlg::HistoryFromStored(Texts(c.stored))), c.loaded) << c.what;
}

// Adding puts the newest first, so the list is x, Abc, abc, abcd, and loading must not reorder or
// merge it. Passing the entries straight on stands for the save.
TEST(FindHistory, SurvivesASaveAndALoad) {
    std::vector<CString> entries;
    for (const char* text : {"abcd", "abc", "Abc", "x"})
        dlg::AddToHistory(entries, text);
    EXPECT_EQ(Plain(dlg::HistoryFromStored(entries)), Plain(entries));
}

// The left edge goes into the high 16 bits and the top into the low 16, both as two's complement:
// 300 is 0x012C and -200 is 0xFF38, giving 0x012CFF38. Unpacking has to restore the sign, or a
// window left of or above the main screen would come back far away.
TEST(FindPosition, PacksSignedEdges) {
    struct Case {
        int left;
        int top;
        DWORD packed;
    };
    const Case cases[] = {
        {10, 20, 0x000A0014},
        {-1, 5, 0xFFFF0005},
        {300, -200, 0x012CFF38},
        {-1920, -1080, 0xF880FBC8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlg::PackPosition(c.left, c.top), c.packed) << c.left << "," << c.top;
        CPoint back;
        ASSERT_TRUE(dlg::UnpackPosition(c.packed, &back));
        EXPECT_EQ(back.x, c.left);
        EXPECT_EQ(back.y, c.top);
    }
    // The preset point shows that a refused value leaves the caller's point alone, so defaults set
    // beforehand survive.
    CPoint untouched(7, 7);
    EXPECT_FALSE(dlg::UnpackPosition(0, &untouched)) << "0 means no position stored";
    EXPECT_EQ(untouched.x, 7);
}

TEST(FindEndText, CutsAfterThirtyOneCharacters) {
    // This is the longest text shown whole. One character more and the message shows the first 31
    // followed by three dots, inside the quotes.
    const std::string thirtyOne(31, 'a');
    struct Case {
        std::string find;
        std::string message;
    };
    const Case cases[] = {
        {"abc", "Finished searching for \"abc\"."},
        {thirtyOne, "Finished searching for \"" + thirtyOne + "\"."},
        {thirtyOne + "b", "Finished searching for \"" + thirtyOne + "...\"."},
        {thirtyOne + "bcdefgh", "Finished searching for \"" + thirtyOne + "...\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(dlg::FinishedSearchingText(c.find.c_str()).GetString()), c.message);
    // Only the pattern and the reason are looked for, so the wording around them can change
    // without breaking this test.
    const CString invalid = dlg::InvalidPatternText("a(b", "missing )");
    EXPECT_NE(std::string(invalid.GetString()).find("a(b"), std::string::npos);
    EXPECT_NE(std::string(invalid.GetString()).find("missing )"), std::string::npos);
}

// The fourth scope is enabled exactly when a project is available, the third for class files and
// the second for a document target. A scope can be chosen while its button is disabled: with
// nothing open and no project the result is still 4, and the focus goes to the workspace.
TEST(FindScope, ATargetGivesItsScopeAndTheButtonsThatApply) {
    using F = dlg::ScopeFacts;
    struct Case {
        const char* what;
        F facts;
        int scope;
        // 0 means that no button is checked, which happens when the previous scope is kept.
        int checked;
        std::vector<bool> enabled;  // scopes 1 to 4
        bool focusWorkspace;
    };
    F editor;
    editor.hasTitle = true, editor.editorTarget = true, editor.documentTarget = true;
    editor.openDocuments = 1, editor.projectAvailable = true;
    // Each set of facts starts as a copy of an earlier one and changes only what its case is
    // about, so an edit to editor also reaches appTree, methodTree and classView.
    F appTree = editor;
    appTree.editorTarget = false, appTree.actionsTreeActive = true;
    F methodTree = appTree;
    methodTree.classFile = true;
    // Still a class file, but without the active tree the choice falls back from scope 3 to 2,
    // while button 3 stays enabled.
    F classView = methodTree;
    classView.actionsTreeActive = false;
    F nothing;
    nothing.previousScope = dlg::kScopeFile;
    F nothingWithProject = nothing;
    nothingWithProject.projectAvailable = true;
    F workspace;
    workspace.inWorkspace = true, workspace.projectAvailable = true, workspace.openDocuments = 2;
    F workspaceEditor = workspace;
    workspaceEditor.editorTarget = true;
    F sqlText;
    sqlText.textViewTarget = true, sqlText.openDocuments = 1;
    F lonelyEdit;
    lonelyEdit.textViewTarget = true, lonelyEdit.projectAvailable = true;
    F workspaceNoProject = workspace;
    // The previous scope is set to the window scope so that keeping it can be told from choosing
    // 4, which the same facts give with a project.
    workspaceNoProject.projectAvailable = false, workspaceNoProject.previousScope = dlg::kScopeWindow;
    const Case cases[] = {
        {"an action editor", editor, 1, 1, {true, true, false, true}, false},
        {"an application file's tree", appTree, 2, 2, {true, true, false, true}, false},
        {"a class file's method tree", methodTree, 3, 3, {true, true, true, true}, false},
        {"another view of a class file", classView, 2, 2, {true, true, true, true}, false},
        {"nothing open, no project", nothing, 4, 4, {false, false, false, false}, true},
        {"nothing open, a project", nothingWithProject, 4, 4, {false, false, false, true}, true},
        {"the focus in the workspace", workspace, 4, 4, {false, false, false, true}, false},
        {"the workspace with an editor target", workspaceEditor, 4, 4, {true, false, false, true},
         false},
        {"the SQL text outside any file", sqlText, 1, 1, {true, false, false, false}, false},
        {"an edit control with nothing open", lonelyEdit, 1, 1, {true, false, false, true},
         false},
        {"the workspace without a project keeps the scope", workspaceNoProject, 1, 0,
         {true, false, false, false}, false},
    };
    for (const Case& c : cases) {
        const dlg::ScopeChoice choice = dlg::ChooseScope(c.facts);
        EXPECT_EQ(choice.scope, c.scope) << c.what;
        EXPECT_EQ(choice.checked, c.checked) << c.what;
        // The enabled array is indexed by scope number, so the four buttons sit at 1 to 4 and
        // element 0 is left out of the comparison.
        EXPECT_EQ(std::vector<bool>(choice.enabled + 1, choice.enabled + 5), c.enabled) << c.what;
        EXPECT_EQ(choice.focusWorkspace, c.focusWorkspace) << c.what;
    }
}

// An empty text blocks the search whatever else holds. Otherwise a target is enough, and without
// one the project scope must be both checked and enabled; either alone gives false.
TEST(FindScope, FindNextNeedsATextAndSomethingToSearch) {
    struct Case {
        const char* text;
        bool target;
        bool projectChecked;
        bool projectEnabled;
        bool can;
    };
    const Case cases[] = {
        {"", true, true, true, false},     {"x", true, false, false, true},
        {"x", false, true, true, true},    {"x", false, true, false, false},
        {"x", false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg::CanFindNext(c.text, c.target, c.projectChecked, c.projectEnabled), c.can)
            << c.text << c.target << c.projectChecked << c.projectEnabled;
}
