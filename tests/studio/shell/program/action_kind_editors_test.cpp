// The editors the program's libraries register for the action kinds: after the registrations the
// program's main makes, every kind that opens an editor frame has its editor, and each type opens
// the view the user knows.

#include <gtest/gtest.h>

#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/editors/core/editor_table.h"
#include "support/shell_seams.h"

namespace action_kind_editors_test {

namespace ed = corvane::editors;

// The fixture registers the libraries' editors before each test and clears the shell seams
// afterwards, so the registry holds what the program would have after main. The first test walks
// the rows of the registry and compares each with what the lookup by type returns. The second pins
// the class name each type number leads to, so a kind moved to another editor fails there even
// when the first test still passes.
class RegisteredEditors : public ::testing::Test {
protected:
    void SetUp() override {
        // As the program's main does before the application starts.
        corvane::editors::RegisterActionEditors();
        corvane::dbeditors::RegisterDatabaseEditors();
        corvane::builders::RegisterBuilders();
    }
    void TearDown() override { ClearShellSeams(); }
};

TEST_F(RegisteredEditors, EveryKindWithAnEditorFrameHasItsEditor) {
    for (const ed::ActionKindRow& row : ed::ActionKindRows()) {
        SCOPED_TRACE(row.type);
        // A kind without a frame must have no editor of its own, and its lookup falls back to the
        // class of the kActionNone pane.
        if (row.frame == ed::EditorFrameKind::kNone) {
            EXPECT_EQ(row.editor, nullptr);
            EXPECT_EQ(ed::EditorViewClass(row.type), ed::PaneEditorClass(ed::kActionNone));
            continue;
        }
        ASSERT_NE(row.editor, nullptr) << "no library registered the kind's editor";
        EXPECT_EQ(ed::EditorViewClass(row.type), row.editor);
        // Without this, a kind registered with the fallback class itself would pass both checks
        // above.
        EXPECT_NE(row.editor, ed::PaneEditorClass(ed::kActionNone));
    }
    // The braced list needs one element type, so kActionRoot is brought to int to match the
    // others.
    for (int pane : {int{ed::kActionRoot}, ed::kActionNone, ed::kActionClassMethod})
        EXPECT_NE(ed::PaneEditorClass(pane), nullptr) << pane;
}

TEST_F(RegisteredEditors, NamesTheEditorOfEachType) {
    using namespace corvane::editors;
    struct Case {
        int type;
        const char* view;
    };
    const Case cases[] = {
        {-1, "CPropertyWindow"},      {0, "CNULLActionWindow"},
        {1, "CSearchActionWindow"},   {5, "CCustomSQLActionWindow"},
        {8, "CNULLActionWindow"},                                 // Results
        {10, "CEmailSplitter"},       {17, "CNULLActionWindow"},  // Group
        {18, "CIfElseActionWindow"},  {19, "CIfElseActionWindow"},
        {20, "CIfElseActionWindow"},  {23, "CObjectsLoopAction"},
        {24, "CNULLActionWindow"},                                // Break
        {25, "CBranchActionWindow"},  {26, "CNULLActionWindow"},  // Return
        {27, "CSearchBuilderView"},   {28, "CRecordBuilderWindow"},
        {29, "CNULLActionWindow"},  // result HTML
        {30, "CZCFMethodBrowseView"}, {-2, "CNULLActionWindow"},
        {31, "CNULLActionWindow"},    {1000, "CNULLActionWindow"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(EditorViewClassName(c.type), c.view) << c.type;
    // The same type, -1, leads to different editors by name: On_Create stays with the property
    // window, while Main gets the view that type 30 has.
    EXPECT_STREQ(EditorViewClassName(PaneEditorType(-1, true, "On_Create")), "CPropertyWindow");
    EXPECT_STREQ(EditorViewClassName(PaneEditorType(-1, true, "Main")), "CZCFMethodBrowseView");
}

}  // namespace action_kind_editors_test
