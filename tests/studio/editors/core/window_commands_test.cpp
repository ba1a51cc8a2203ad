// The actions window's command rules: what each selection offers, the result-page and Push
// items, the Go To Destination label and where the context menu opens.

#include "studio/editors/core/window_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/command_flags.h"

namespace {

using namespace corvane::editors;

// Opening, the SQL query and renaming each need exactly one selected entry, so two Searches get
// none of them, while Set Data Source still applies to both. Begin Transaction counts as a
// database action for the data source but has no SQL query. The application file and the class
// file share the kind kActionRoot; the flag after the kind tells them apart, and only the class
// file opens.
TEST(WindowCommands, TheSelectionDecidesWhatIsOffered) {
    struct Case {
        const char* what;
        TreeSelection selection;
        bool open, sqlQuery, renameItem;
    };
    const Case cases[] = {
        {"nothing", {0, 0, false, false}, false, false, false},
        {"a Search", {1, kActionSearch, false, true}, true, true, true},
        {"a Direct DBMS", {1, kActionDirectDBMS, false, true}, true, true, true},
        {"a Begin Transaction", {1, kActionBeginTransaction, false, true}, true, false, true},
        {"an Assign", {1, kActionAssign, false, false}, true, false, true},
        {"a Results action", {1, kActionResults, false, false}, false, false, true},
        {"a Group", {1, kActionGroup, false, false}, false, false, true},
        {"a Break", {1, kActionBreak, false, false}, false, false, true},
        {"a Return", {1, kActionReturn, false, false}, true, false, true},
        {"a Branch", {1, kActionBranch, false, false}, true, false, true},
        {"the application file", {1, kActionRoot, false, false}, false, false, true},
        {"the class file", {1, kActionRoot, true, false}, true, false, true},
        {"two Searches", {2, 0, false, true}, false, false, false},
    };
    for (const Case& c : cases) {
        // Names the table row in each failure message, since the checks in the loop share the same
        // source lines.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CanOpenSelection(c.selection), c.open);
        EXPECT_EQ(IsSingleDatabaseActionSelected(c.selection), c.sqlQuery);
        EXPECT_EQ(CanRenameWorkspaceItem(c.selection), c.renameItem);
        // Set Data Source wants a database action somewhere in the selection and the owner's
        // leave to change the file.
        EXPECT_EQ(CanSetDataSource(c.selection, true), c.selection.databaseAction);
        // Without the owner's leave the command is refused for every row, whatever is selected.
        EXPECT_FALSE(CanSetDataSource(c.selection, false));
    }
}

// Each state is a copy of an earlier one with one member changed, so a differing result can be
// traced to that member. The order of the copies matters: the class-file state comes from the
// pushed one and so still has its push members set.
TEST(WindowCommands, ResultPagesAndPushFollowTheCurrentAction) {
    HtmlCommandState search;
    search.hasDocument = true;
    search.resultsHtml = search.noResultsHtml = search.errorHtml = search.pushResults = true;
    search.hasSpecification = true;
    HtmlCommandState pushed = search;
    pushed.pushFlag = true;
    HtmlCommandState classFile = pushed;
    classFile.classFile = true;
    // Built from the defaults, not from the Search: only the error page is turned on, and the rows
    // for Results, No Results and Push expect those commands to be disabled.
    HtmlCommandState branch;
    branch.hasDocument = true;
    branch.errorHtml = true;
    branch.hasSpecification = true;
    // The push members stay set, and Push is still expected to be enabled, but the row gives no
    // value for the second part of the update.
    HtmlCommandState noItem = search;
    noItem.hasSpecification = false;
    // The page flags stay true here, so the disabled result comes from the absent document alone.
    HtmlCommandState noDocument = search;
    noDocument.hasDocument = false;

    struct Case {
        const char* what;
        HtmlCommandState state;
        UINT command;
        // The second part is given a value only in the Push rows that have a specification and are
        // not in a class file: false for a plain Search or a Branch, true for a pushed Search.
        CommandUpdate update;
    };
    const Case cases[] = {
        {"Results of a Search", search, ID_ACTION_RESULTS_HTML, {true, {}}},
        {"No Results of a Search", search, ID_ACTION_NO_RESULTS_HTML, {true, {}}},
        {"Error of a Branch", branch, ID_ACTION_ERROR_HTML, {true, {}}},
        {"Results of a Branch", branch, ID_ACTION_RESULTS_HTML, {false, {}}},
        {"No Results of a Branch", branch, ID_ACTION_NO_RESULTS_HTML, {false, {}}},
        {"Push of a Search", search, ID_ACTION_PUSH, {true, false}},
        {"Push of a pushed Search", pushed, ID_ACTION_PUSH, {true, true}},
        {"Push of a Branch", branch, ID_ACTION_PUSH, {false, false}},
        {"Push without a specification", noItem, ID_ACTION_PUSH, {true, {}}},
        {"Push in a class file", classFile, ID_ACTION_PUSH, {false, {}}},
        {"Results in a class file", classFile, ID_ACTION_RESULTS_HTML, {true, {}}},
        {"Results without a document", noDocument, ID_ACTION_RESULTS_HTML, {false, {}}},
        {"another command", search, ID_ACTION_DEBUG_FILE, {false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HtmlCommandUpdate(c.command, c.state), c.update);
    }
}

// A target is local when it names no file, when its file equals the document's path, or when there
// is no document at all. A local target is labelled with the action alone, another file's with the
// file, a colon and the action. An empty action leaves just the text and its trailing blank.
TEST(WindowCommands, GoToDestinationNamesItsTarget) {
    const char* own = "/home/ann/apps/shop.zaf";
    struct Case {
        const char* fullName;
        const char* action;
        bool hasDocument;
        const char* path;
        bool local;
        const char* label;
    };
    const Case cases[] = {
        {"", "Done", true, own, true, "Go To Destination (Done)"},
        {own, "Done", true, own, true, "Go To Destination (Done)"},
        {"C:\\apps\\other.zaf", "Done", true, own, false,
         "Go To Destination (C:\\apps\\other.zaf:Done)"},
        // Paths compare byte for byte: another case is another file.
        {"/home/ann/apps/Shop.zaf", "Done", true, own, false,
         "Go To Destination (/home/ann/apps/Shop.zaf:Done)"},
        // A file not saved yet has no path: any named file is another.
        {own, "Done", true, "", false, "Go To Destination (/home/ann/apps/shop.zaf:Done)"},
        {own, "Done", false, "", true, "Go To Destination (Done)"},
        // No target action: the bare text, whatever the file.
        {"C:\\apps\\other.zaf", "", true, own, false, "Go To Destination "},
        {"", "", true, own, true, "Go To Destination "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fullName) + ":" + c.action);
        // The computed value, not the expected one, goes on to the label, so the two functions are
        // checked together as a chain.
        const bool local = IsBranchTargetLocal(c.fullName, c.hasDocument, c.path);
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(std::string(GoToDestinationLabel(kGoToDestination, c.fullName, c.action, local)),
                  c.label);
    }
}

// The point (-1, -1) stands for the menu key. The menu then opens at the middle of the selected
// entry, or 5 pixels in from the given origin if the entry's rectangle is empty: (100, 200) gives
// (105, 205). For the rectangle 130, 240, 181, 257 the middle is 155.5, 248.5, cut down to (155,
// 248). A right click uses its own point, but only if the flag after it is set.
TEST(WindowCommands, TheContextMenuOpensWhereTheUserLooks) {
    struct Case {
        const char* what;
        ContextMenuRequest request;
        // No value means that no menu opens, as for a click beside the tree.
        std::optional<CPoint> point;
    };
    const Case cases[] = {
        {"menu key, nothing selected", {{-1, -1}, false, {100, 200}, CRect()}, CPoint(105, 205)},
        {"menu key, an entry selected",
         {{-1, -1}, false, {100, 200}, CRect(130, 240, 181, 257)},
         CPoint(155, 248)},
        {"menu key, selected entry not shown",
         {{-1, -1}, true, {0, 0}, CRect(10, 10, 10, 30)},
         CPoint(5, 5)},
        {"right click the tree marked", {{300, 310}, true, {100, 200}, CRect()}, CPoint(300, 310)},
        {"right click beside the tree", {{300, 310}, false, {100, 200}, CRect(1, 1, 9, 9)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CPoint> point = ContextMenuPoint(c.request);
        // This must be an ASSERT: it ends the test on a mismatch, so the expected point below is
        // not read when it has no value.
        ASSERT_EQ(point.has_value(), c.point.has_value());
        if (point.has_value()) {
            EXPECT_EQ(point->x, c.point->x);
            EXPECT_EQ(point->y, c.point->y);
        }
    }
}

}  // namespace
