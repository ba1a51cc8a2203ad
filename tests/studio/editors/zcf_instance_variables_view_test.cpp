// The instance-variable view of a class file over examples/class_editor.zcf: the variables its
// Assign, Create Object and Call Method actions use in scope Instance, with use counts that follow
// edits, deleted methods and refreshes; a dragged name; saving the class unchanged.

#include "studio/editors/zcf_instance_variables_view.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <string>
#include <vector>

#include "model/assign_action.h"
#include "model/object_actions.h"
#include "platform/win32/modal_service.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"

namespace {

using Names = std::vector<std::string>;

class ZcfInstanceVariablesView : public EditorsStudio {
protected:
    void TearDown() override {
        if (classFile != nullptr)
            classFile->OnCloseDocument();
        EditorsStudio::TearDown();
    }

    // The class file with its actions view in one frame and the instance variables in another.
    void OpenClassFile(const std::string& path) {
        classFile = new CZCFDocument;
        ASSERT_TRUE(classFile->OnOpenDocument(path.c_str()));
        classFile->SetPathName(path.c_str(), FALSE);
        Frame(RUNTIME_CLASS(CZCFActionView), CRect(10, 10, 400, 300));
        CFrameWnd* child =
            Frame(RUNTIME_CLASS(CZCFInstanceVariablesView), CRect(400, 10, 600, 300));
        view = dynamic_cast<CZCFInstanceVariablesView*>(child->GetActiveView());
        if (view == nullptr)
            view = dynamic_cast<CZCFInstanceVariablesView*>(
                child->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE));
        ASSERT_NE(view, nullptr);
    }
    CFrameWnd* Frame(CRuntimeClass* viewClass, const CRect& rect) {
        return ClassFileFrame(classFile, viewClass, rect);
    }

    // "name=uses" per entry, and the tree's rows, which must be the same names.
    Names Listed() {
        Names listed;
        Names rows;
        for (const auto& entry : view->GetCounts().Entries())
            listed.push_back(entry.name + "=" + std::to_string(entry.uses));
        CZCFInstVarTreeCtrl& tree = view->GetTreeCtrl();
        for (HTREEITEM hItem = tree.GetRootItem(); hItem != nullptr;
             hItem = tree.GetNextSiblingItem(hItem))
            rows.emplace_back(tree.GetItemText(hItem).GetString());
        Names names;
        for (const auto& entry : view->GetCounts().Entries())
            names.push_back(entry.name);
        EXPECT_EQ(rows, names);
        return listed;
    }

    CActionItem* ItemOf(const char* method, const char* name) {
        CPtrList* list = classFile->GetMethodItemList(method);
        for (POSITION pos = list != nullptr ? list->GetHeadPosition() : nullptr; pos != nullptr;) {
            auto* item = static_cast<CActionItem*>(list->GetNext(pos));
            if (item->GetName() == name)
                return item;
        }
        ADD_FAILURE() << method << "." << name;
        return nullptr;
    }

    CZCFDocument* classFile = nullptr;
    CZCFInstanceVariablesView* view = nullptr;
};

const Names kExampleNames = {"lastProduct=1", "lineCount=1", "lines=1", "status=1", "total=3"};

TEST_F(ZcfInstanceVariablesView, OpeningListsEachNameOnceAndSavingChangesNoByte) {
    const std::string path = CopyExample("class_editor.zcf", "order.zcf");
    OpenClassFile(path);
    // On_Create's items come from the actions view, the other methods from their trees; the
    // "user" assignment and the called object's own variable are not listed.
    EXPECT_EQ(Listed(), kExampleNames);

    view->CommitToClass();
    ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));
    EXPECT_EQ(corvane::test::ReadFile(path), Example("class_editor.zcf"));
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
}

TEST_F(ZcfInstanceVariablesView, EditsRefreshesAndDeletedMethodsKeepCountsExact) {
    OpenClassFile(CopyExample("class_editor.zcf", "order.zcf"));
    CActionItem* start = ItemOf("On_Create", "Start");
    ASSERT_NE(start, nullptr);
    auto* assign = static_cast<TAssignSpecification*>(start->GetSpecification());

    // The editors' seam after a save: the item's noted names give way to its current ones.
    view->CollectItemNames(start);
    std::strcpy(assign->AssignItems()->GetItem(1)->scope, "instance");  // other letter case
    classFile->RefreshInstanceVariables(start);
    EXPECT_EQ(Listed(), (Names{"lastProduct=1", "lineCount=1", "lines=1", "total=3"}));
    // Saved again by the same editor: still exact.
    std::strcpy(assign->AssignItems()->GetItem(0)->scope, "user");
    classFile->RefreshInstanceVariables(start);
    EXPECT_EQ(Listed(), (Names{"lastProduct=1", "lineCount=1", "lines=1", "total=2"}));

    // Without an item, or for an item whose names were never noted: counted once each.
    for (CActionItem* item : {static_cast<CActionItem*>(nullptr), start}) {
        view->CollectItemNames(nullptr);
        view->RefreshItem(item);
        view->RefreshItem(item);
        EXPECT_EQ(Listed(), (Names{"lastProduct=1", "lineCount=1", "lines=1", "total=2"}));
    }

    // A method about to be deleted takes the names only it used.
    TMethodDef* addLine = classFile->GetClassDef()->FindMethod("AddLine");
    ASSERT_NE(addLine, nullptr);
    AfxGetBroadcast()->Broadcast(kBroadcastMethodDeleted, reinterpret_cast<LPARAM>(addLine), FALSE);
    EXPECT_EQ(Listed(), (Names{"lines=1", "total=1"}));
    // A changed action rebuilds the whole list.
    AfxGetBroadcast()->Broadcast(kBroadcastDataSourceDefined, reinterpret_cast<LPARAM>(start),
                                 FALSE);
    EXPECT_EQ(Listed(), (Names{"lastProduct=1", "lineCount=1", "lines=1", "total=2"}));
}

TEST_F(ZcfInstanceVariablesView, LongNamesStayWholeInTheListAndTheSavedClass) {
    const std::string path = CopyExample("class_editor.zcf", "long.zcf");
    OpenClassFile(path);
    const std::string longName = "basket" + std::string(300, 'x');
    CActionItem* make = ItemOf("On_Create", "MakeLines");
    ASSERT_NE(make, nullptr);
    view->CollectItemNames(make);
    static_cast<TCreateObjectSpecification*>(make->GetSpecification())->instanceName =
        longName.c_str();
    view->RefreshItem(make);
    EXPECT_EQ(Listed(), (Names{"basket" + std::string(300, 'x') + "=1", "lastProduct=1",
                               "lineCount=1", "status=1", "total=3"}));

    view->CommitToClass();
    ASSERT_TRUE(classFile->OnSaveDocument(path.c_str()));
    std::unique_ptr<TZeltaFile> saved = Read(path);
    ASSERT_NE(saved, nullptr);
    TClassDef* pClass = saved->FindClass("Order");
    ASSERT_NE(pClass, nullptr);
    TVariableDef* variable = pClass->FindInstanceVariable(longName.c_str());
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(std::string(variable->name.GetString()), longName);
    // Declared variables keep their types, used or not.
    ASSERT_NE(pClass->FindInstanceVariable("lines"), nullptr);
    EXPECT_EQ(pClass->FindInstanceVariable("lines")->type, kParamTypeObject);
    ASSERT_NE(pClass->FindInstanceVariable("currency"), nullptr);
}

TEST_F(ZcfInstanceVariablesView, ADraggedNameArrivesAsAnAssignTagAndDropsChangeNothing) {
    OpenClassFile(CopyExample("class_editor.zcf", "drag.zcf"));
    CZCFInstVarTreeCtrl& tree = view->GetTreeCtrl();
    HTREEITEM total = tree.GetNextSiblingItem(tree.GetNextSiblingItem(
        tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetRootItem()))));
    ASSERT_NE(total, nullptr);
    tree.SelectItem(total);

    std::string dragged;
    DROPEFFECT dropped = DROPEFFECT_COPY;
    corvane::modal::Expectation drag;
    drag.kind = corvane::modal::Kind::kDragDrop;
    drag.answer.callback = [&](const corvane::modal::Request& request) {
        auto* source = static_cast<COleDataSource*>(request.object);
        if (const std::string* bytes = source->CachedBytes(CF_TEXT))
            dragged = *bytes;
        // Dropped back on the view itself.
        dropped = corvane::ole::DropOnto(view->GetSafeHwnd(), source, POINT{5, 5}, MK_LBUTTON,
                                         request.flags);
        return static_cast<int>(dropped);
    };
    corvane::modal::Expect(drag);
    EXPECT_EQ(view->SendMessage(WM_DRAGDROP_BEGIN, 0, 0), 0);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());

    EXPECT_EQ(dragged,
              std::string("<@ASSIGN NAME=\"total\" VALUE=\"\" SCOPE=\"Instance\">") + '\0');
    EXPECT_EQ(dropped, DROPEFFECT_NONE);
    EXPECT_EQ(Listed(), kExampleNames);
}

}  // namespace
