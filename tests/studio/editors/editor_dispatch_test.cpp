// Which editor an action opens: the shell's pane templates follow the editor table by view
// class, whatever editors the program links; the two editors with nothing of their own to edit.

#include <gtest/gtest.h>

#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "studio/editors/core/editor_table.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/property_window.h"

namespace {

namespace ed = corvane::editors;

using EditorDispatch = EditorsStudio;

TEST_F(EditorDispatch, PaneTemplatesFollowTheEditorTableByViewClass) {
    // This program links only some editors: a missing one leaves no template and must not move
    // another type onto a neighbour's editor.
    for (int type = ed::kFirstEditorType - 1; type <= ed::kLastEditorType + 1; ++type) {
        CMultiDocTemplate* pTemplate = app->GetTextFrameTemplateForActionType(type);
        ASSERT_NE(pTemplate, nullptr) << type;
        CRuntimeClass* expected = ed::EditorViewClass(type);
        if (type == ed::kActionResultHtml && CRuntimeClass::FromName("CMetaHTMLView") != nullptr)
            expected = CRuntimeClass::FromName("CMetaHTMLView");
        EXPECT_EQ(pTemplate->m_pViewClass, expected)
            << type << " opens " << pTemplate->m_pViewClass->m_lpszClassName;
    }
    const struct {
        int type;
        CRuntimeClass* view;
    } fixed[] = {
        {-1, RUNTIME_CLASS(CPropertyWindow)},   {0, RUNTIME_CLASS(CNULLActionWindow)},
        {8, RUNTIME_CLASS(CNULLActionWindow)},  {17, RUNTIME_CLASS(CNULLActionWindow)},
        {24, RUNTIME_CLASS(CNULLActionWindow)}, {26, RUNTIME_CLASS(CNULLActionWindow)},
        {99, RUNTIME_CLASS(CNULLActionWindow)},
    };
    for (const auto& c : fixed)
        EXPECT_EQ(app->GetTextFrameTemplateForActionType(c.type)->m_pViewClass, c.view) << c.type;
}

}  // namespace

namespace {

class PlaceDispatch : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        Open(CopyExample("every_action.zaf", "every_action.zaf"));
        ASSERT_NE(window, nullptr);
    }
};

TEST_F(PlaceDispatch, AFoundNameSelectsItsEntryAndAFoundPropertyShowsThePropertiesWindow) {
    CActionItem* assign = Item("SetDefaults");
    CActionItem* search = Item("FindProducts");
    ASSERT_NE(assign, nullptr);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(window->OpenActionEditor(nullptr, 1), nullptr);

    EXPECT_EQ(window->OpenActionEditor(assign, 1), window);
    EXPECT_EQ(Tree().GetSelectedCount(), 1u);
    EXPECT_EQ(Tree().GetFirstSelectedItem(), assign->GetTreeEntry(1));
    EXPECT_EQ(document->GetSelectedAction(), assign);

    for (int id : {2, 21}) {
        frame->ShowPropertyWindow(FALSE);
        EXPECT_EQ(window->OpenActionEditor(search, id), window) << id;
        EXPECT_EQ(document->GetSelectedAction(), search) << id;
        if (frame->GetPropertyWindow() != nullptr) {
            EXPECT_TRUE(frame->IsPropertyWindowVisible()) << id;
        }
    }
    // The entry found before keeps the selection: only the current action changed.
    EXPECT_EQ(Tree().GetFirstSelectedItem(), assign->GetTreeEntry(1));
}

}  // namespace
