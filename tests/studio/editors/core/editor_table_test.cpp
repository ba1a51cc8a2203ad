// Which view class edits an action of each type, and how a class name becomes a class.

#include "studio/editors/core/editor_table.h"

#include <cstring>

#include <gtest/gtest.h>

// Two editors of this program: the empty one and the Search editor. No other editor of the table
// is registered here, as in a program that links only some editor libraries.
class CNULLActionWindow : public CObject {
    DECLARE_DYNCREATE(CNULLActionWindow)
};
IMPLEMENT_DYNCREATE(CNULLActionWindow, CObject)
class CSearchActionWindow : public CObject {
    DECLARE_DYNCREATE(CSearchActionWindow)
};
IMPLEMENT_DYNCREATE(CSearchActionWindow, CObject)

namespace {

using namespace corvane::editors;

TEST(ActionEditorTable, NamesTheEditorOfEachType) {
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
    for (int i = 0; i < kEditorTableSize; ++i)
        EXPECT_EQ(ACTION_EDITOR_TABLE[i].type, kFirstEditorType + i);
}

TEST(ActionEditorTable, MissingEditorsOpenTheEmptyEditor) {
    struct Case {
        int type;
        CRuntimeClass* view;
    };
    const Case cases[] = {
        {1, RUNTIME_CLASS(CSearchActionWindow)},
        {2, RUNTIME_CLASS(CNULLActionWindow)},  // Insert: not in this program
        {-1, RUNTIME_CLASS(CNULLActionWindow)},
        {17, RUNTIME_CLASS(CNULLActionWindow)},
        {77, RUNTIME_CLASS(CNULLActionWindow)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorViewClass(c.type), c.view) << c.type;
}

TEST(ActionEditorTable, ClassFileRootEntriesShowTheMethodEditor) {
    struct Case {
        int type;
        bool classFile;
        const char* name;
        int shown;
    };
    const Case cases[] = {
        {-1, true, "On_Create", -1}, {-1, true, "On_Destroy", -1}, {-1, true, "on_create", 30},
        {-1, true, "Compute", 30},   {-1, true, nullptr, 30},      {-1, false, "Compute", -1},
        {1, true, "On_Create", 1},   {20, true, "Else", 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneEditorType(c.type, c.classFile, c.name), c.shown)
            << c.type << " " << c.classFile << " " << (c.name ? c.name : "(null)");
    EXPECT_STREQ(EditorViewClassName(PaneEditorType(-1, true, "On_Create")), "CPropertyWindow");
    EXPECT_STREQ(EditorViewClassName(PaneEditorType(-1, true, "Main")), "CZCFMethodBrowseView");
}

}  // namespace
