// What the object editors share, on a real application file: the variable names its actions
// assign, gathered afresh from the file, and the change handler that marks the action modified.

#include "studio/editors/object_action_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/object_actions.h"
#include "platform/afx/combo_box.h"
#include "platform/core/afx_collections.h"
#include "studio/editors/editor_frames.h"

namespace {

class ObjectActionView : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "objects.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        cart = Item("MakeCart");
        ASSERT_NE(cart, nullptr);
        view = dynamic_cast<CObjectActionView*>(
            OpenEditor(cart, false, RUNTIME_CLASS(CObjectActionView)));
        ASSERT_NE(view, nullptr);
    }

    std::set<std::string> Collected() {
        CStringList names;
        const int count = view->CollectObjectVariables(names);
        EXPECT_EQ(count, int(names.GetCount()));
        std::set<std::string> out;
        for (POSITION pos = names.GetHeadPosition(); pos != nullptr;)
            out.insert(std::string(names.GetNext(pos)));
        return out;
    }

    std::string path;
    CActionItem* cart = nullptr;
    CObjectActionView* view = nullptr;
};

// The instance name, the call's result and the Assign name; a name given since appears at the
// next gathering, and one differing only in case from a listed one does not.
TEST_F(ObjectActionView, OffersTheNamesTheFileAssigns) {
    EXPECT_EQ(Collected(), (std::set<std::string>{"cart", "itemCount", "pageSize"}));

    auto* call = dynamic_cast<TCallMethodSpecification*>(Item("AddToCart")->GetSpecification());
    ASSERT_NE(call, nullptr);
    call->resultName = "total";
    auto* create = dynamic_cast<TCreateObjectSpecification*>(cart->GetSpecification());
    ASSERT_NE(create, nullptr);
    create->instanceName = "PAGESIZE";
    EXPECT_EQ(Collected(), (std::set<std::string>{"PAGESIZE", "total"}));

    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | CBS_DROPDOWN | CBS_SORT, CRect(0, 0, 100, 100), view, 4001));
    combo.AddString("stale");
    EXPECT_EQ(view->FillObjectVariableCombo(combo), 2);
    CString first;
    combo.GetLBText(0, first);
    EXPECT_EQ(std::string(first), "PAGESIZE");
}

TEST_F(ObjectActionView, AnEditorWithoutAFileOffersNothing) {
    view->SetOwnerDocument(nullptr);
    CStringList names;
    names.AddTail("left over");
    EXPECT_EQ(view->CollectObjectVariables(names), 0);
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(ObjectActionView, AControlChangeMarksTheActionModified) {
    ASSERT_FALSE(document->IsModified());
    view->OnControlChanged();
    EXPECT_TRUE(document->IsModified());
}

TEST(ObjectActionViewNames, AddUniqueNameIgnoresCase) {
    CStringList names;
    EXPECT_TRUE(CObjectActionView::AddUniqueName(names, "Cart"));
    EXPECT_FALSE(CObjectActionView::AddUniqueName(names, "CART"));
    EXPECT_TRUE(CObjectActionView::AddUniqueName(names, "Carts"));
    EXPECT_EQ(names.GetCount(), 2);
}

}  // namespace
