// Which view class edits an action of each type: the registered editors, and the empty editor
// for the rest. (The editors the program's libraries register are checked with the program.)

#include "studio/editors/core/editor_table.h"

#include <cstring>

#include <gtest/gtest.h>

// Two editors of this program: the empty one and the Search editor. No other editor is
// registered here, as in a program that registers only some editor libraries.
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

TEST(ActionEditorTable, MissingEditorsOpenTheEmptyEditor) {
    struct Case {
        int type;
        CRuntimeClass* view;
    };
    RegisterActionEditorClass(kActionSearch, RUNTIME_CLASS(CSearchActionWindow));
    RegisterPaneEditorClass(kActionNone, RUNTIME_CLASS(CNULLActionWindow));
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
}

}  // namespace
