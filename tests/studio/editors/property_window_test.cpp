// The properties editor of a real application file's Browser tab: made unbound beside the markup
// tree, it binds itself to the file's current action the first time it is activated and keeps
// that binding; it finds the tree beside it, and outside a splitter there is none.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "model/query_specification.h"
#include "platform/afx/frame_wnd.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/property_window.h"

namespace {

class PropertyWindow : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        Open(CopyExample("every_action.zaf", "properties.zaf"));
        ASSERT_NE(window, nullptr);
        child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        // The Browser tab is made with the frame; until the tab is shown nothing is selected in
        // it and its properties editor is as the pane made it.
        pane = dynamic_cast<CMetatagView*>(
            child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
        ASSERT_NE(pane, nullptr);
        tree = dynamic_cast<CActionsTree*>(pane->GetActionsTree());
        ASSERT_NE(tree, nullptr);
    }

    // The properties editor the markup pane made beside its tree.
    CPropertyWindow* PaneEditor() { return dynamic_cast<CPropertyWindow*>(pane->GetEditorPane()); }
    // The frame makes the view active, coming from the markup tree, while the file's current
    // action is the one given.
    void Activate(CView* view, CActionItem* current) {
        child->SetActiveView(tree);
        document->SetSelectedAction(current);
        child->SetActiveView(view);
        QApplication::processEvents();
    }
    static CString TitleOf(CView* view) {
        return view->GetDocument() != nullptr ? view->GetDocument()->GetTitle() : CString("-");
    }

    CMDIChildQueryDocWnd* child = nullptr;
    CMetatagView* pane = nullptr;
    CActionsTree* tree = nullptr;
};

TEST_F(PropertyWindow, BindsToTheCurrentActionOnItsFirstActivationOnly) {
    CPropertyWindow* properties = PaneEditor();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetActionItem(), nullptr);

    // No current action: it stays unbound and keeps its title.
    const CString title = TitleOf(properties);
    Activate(properties, nullptr);
    EXPECT_EQ(properties->GetActionItem(), nullptr);
    EXPECT_EQ(TitleOf(properties), title);

    CActionItem* file = window->GetTreeCtrl().GetFileItem();
    ASSERT_NE(file, nullptr);
    Activate(properties, file);
    EXPECT_EQ(properties->GetActionItem(), file);
    EXPECT_EQ(file->GetPaneEditor(), properties);
    EXPECT_NE(TitleOf(properties), title);

    // Later activations keep the first binding.
    CActionItem* other = Item("FindProducts");
    ASSERT_NE(other, nullptr);
    Activate(properties, other);
    EXPECT_EQ(properties->GetActionItem(), file);
    EXPECT_EQ(other->GetPaneEditor(), nullptr);
}

TEST_F(PropertyWindow, FindsTheTreeBesideItOnlyInASplitter) {
    CPropertyWindow* properties = PaneEditor();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetTreePane(), tree);

    // A view deletes itself with its window.
    auto* loose = new CPropertyWindow;
    CWnd* created = loose;
    ASSERT_TRUE(created->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 200, 150), child,
                                AFX_IDW_PANE_FIRST + 40, nullptr));
    EXPECT_EQ(loose->GetTreePane(), nullptr);
    created->DestroyWindow();
}

}  // namespace
