// A class file's actions view over examples/two_classes.zcf: one action tree per method, shown
// one at a time, written back into the model when the method changes; the marks of nested edits;
// the method-definition windows of each class file.

#include "studio/editors/zcf_action_view.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <string>
#include <vector>

#include "model/action_node.h"
#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/view.h"
#include "platform/win32/messages.h"
#include "storage/class_definitions.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/action_windows.h"

// The parameter view of the method windows is not in the studio yet: the windows show this.
class CMethodStandInView : public CView {
    DECLARE_DYNCREATE(CMethodStandInView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CMethodStandInView, CView)

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class ZcfActionView : public EditorsStudio {
protected:
    void TearDown() override {
        for (CZCFDocument* classFile : opened)
            classFile->OnCloseDocument();
        EditorsStudio::TearDown();
    }

    // two_classes.zcf, its Cart.Total method made of Sum inside Middle inside Outer, and a Script
    // action Calc (an action with an editor of its own) beside them.
    std::string NestedCopy(const char* as) {
        std::string text = Example("two_classes.zcf");
        text = Replaced(text, "<ActionRef Ref=\"Cart.Total.Sum\" />",
                        "<ActionRef Ref=\"Cart.Total.Outer\"><ActionRef Ref=\"Cart.Total.Middle\">"
                        "<ActionRef Ref=\"Cart.Total.Sum\" /></ActionRef></ActionRef>"
                        "<ActionRef Ref=\"Cart.Total.Calc\" />");
        text = Replaced(text, "\t</Actions>",
                        "\t\t<GroupAction ID=\"Cart.Total.Outer\" Sig=\"grop\" />\n"
                        "\t\t<GroupAction ID=\"Cart.Total.Middle\" Sig=\"grop\" />\n"
                        "\t\t<ScriptAction Type=\"JavaScript\" ID=\"Cart.Total.Calc\" Sig=\"scrp\">"
                        "<Script><![CDATA[total = 0;]]></Script><Scope /></ScriptAction>\n"
                        "\t</Actions>");
        const std::string path = folder + "/" + as;
        EXPECT_TRUE(corvane::test::WriteFile(path, text));
        return path;
    }

    // The class file in a frame of its own, its actions view as the frame's view.
    CZCFDocument* OpenClassFile(const std::string& path) {
        CZCFDocument* classFile = OpenClassFileInFrame(path);
        opened.push_back(classFile);
        return classFile;
    }

    static std::vector<std::string> Names(CPtrList* list) {
        std::vector<std::string> names;
        for (POSITION pos = list != nullptr ? list->GetHeadPosition() : nullptr; pos != nullptr;)
            names.push_back(static_cast<CActionItem*>(list->GetNext(pos))->GetName().GetString());
        return names;
    }
    static CActionItem* ItemOf(CPtrList* list, const char* name) {
        for (POSITION pos = list != nullptr ? list->GetHeadPosition() : nullptr; pos != nullptr;) {
            auto* item = static_cast<CActionItem*>(list->GetNext(pos));
            if (item->GetName() == name)
                return item;
        }
        return nullptr;
    }
    // The action of that name in a method's tree.
    static TQuerySpecification* FindIn(TActionNode* root, const char* name) {
        for (TActionNode* node = root; node != nullptr;
             node = TActionNode::NextPreOrder(node, root)) {
            if (node->specification != nullptr &&
                std::string(node->specification->GetName().GetString()) == name)
                return node->specification;
        }
        return nullptr;
    }
    static std::string RootText(CZCFActionView* view) {
        CActionTreeCtrl& tree = view->GetTreeCtrl();
        return tree.GetItemText(tree.GetFileEntry()).GetString();
    }
    static std::string ShownMethod(CZCFDocument* classFile) {
        CString name;
        return classFile->GetMethodName(-1, name) == -1 ? "(none)" : name.GetString();
    }

    // Method windows come from the application's template of method-definition documents.
    void AddMethodDefinitionTemplate() {
        app->AddDocTemplate(new CMultiDocTemplate(774, RUNTIME_CLASS(CMethodDefinitionDoc),
                                                  RUNTIME_CLASS(CMethodDefMDIChild),
                                                  RUNTIME_CLASS(CMethodStandInView)));
    }

    std::vector<CZCFDocument*> opened;
};

TEST_F(ZcfActionView, OpensOnTheConstructorAndSwitchesMethodsCommittingEach) {
    CZCFDocument* classFile = OpenClassFile(CopyExample("two_classes.zcf", "cart.zcf"));
    CZCFActionView* view = classFile->GetActionView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(classFile->GetMethodTree(), view);
    EXPECT_EQ(RootText(view), "On_Create");
    EXPECT_EQ(ShownMethod(classFile), "On_Create");
    EXPECT_EQ(Names(view->GetActionItemList()), std::vector<std::string>{"Start"});
    EXPECT_EQ(classFile->GetActionItemList(), view->GetActionItemList());
    EXPECT_EQ(ItemOf(view->GetActionItemList(), "Start")->GetMethodName(), "On_Create");

    view->ShowMethod("Add");
    CActionItem* added = ItemOf(view->GetActionItemList(), "Added");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(RootText(view), "Add");
    EXPECT_EQ(ShownMethod(classFile), "Add");
    EXPECT_EQ(added->GetMethodName(), "Add");
    added->GetSpecification()->SetComments(CText("Counted twice"));

    // Showing the shown method again commits nothing: the model keeps its tree.
    TActionNode* stored = classFile->GetMethodActions("Add");
    view->ShowMethod("Add");
    EXPECT_EQ(classFile->GetMethodActions("Add"), stored);

    view->ShowMethod("Total");
    EXPECT_EQ(Names(view->GetActionItemList()), std::vector<std::string>{"Sum"});
    TActionNode* committed = classFile->GetMethodActions("Add");
    ASSERT_NE(committed, nullptr);
    TQuerySpecification* storedAdded = FindIn(committed, "Added");
    ASSERT_NE(storedAdded, nullptr);
    CText comments;
    storedAdded->GetComments(comments);
    EXPECT_STREQ(comments.GetString(), "Counted twice");
    // The model holds a copy; the item keeps its own.
    EXPECT_NE(storedAdded, added->GetSpecification());

    view->ShowMethod("Add");
    EXPECT_EQ(ItemOf(view->GetActionItemList(), "Added"), added);
    EXPECT_EQ(view->GetTreeCtrl().EntryOf(added) != nullptr, true);
}

TEST_F(ZcfActionView, AMethodSwitchClosesTheEditorsAndComesBackToTheEditedItem) {
    CZCFDocument* classFile = OpenClassFile(NestedCopy("nested.zcf"));
    CZCFActionView* view = classFile->GetActionView();
    view->ShowMethod("Total");
    CActionItem* calc = ItemOf(view->GetActionItemList(), "Calc");
    ASSERT_NE(calc, nullptr);
    view->OpenItemEditor(calc);
    corvane::win::PumpMessages();
    ASSERT_NE(calc->GetFrameEditor(), nullptr);

    view->ShowMethod("Add");
    EXPECT_EQ(calc->GetFrameEditor(), nullptr);
    view->ShowMethod("Total");
    EXPECT_EQ(ItemOf(view->GetActionItemList(), "Calc"), calc);
    EXPECT_EQ(Names(view->GetActionItemList()),
              (std::vector<std::string>{"Outer", "Middle", "Sum", "Calc"}));
}

TEST_F(ZcfActionView, ARenamedMethodKeepsItsItems) {
    CZCFDocument* classFile = OpenClassFile(CopyExample("two_classes.zcf", "cart.zcf"));
    CZCFActionView* view = classFile->GetActionView();
    view->ShowMethod("Add");
    CActionItem* added = ItemOf(view->GetActionItemList(), "Added");

    // As the methods view renames the shown method: the class, then the view and its root.
    classFile->GetClassDef()->FindMethod(CText("Add"))->name = CText("AddItem");
    view->RenameMethod("Add", "AddItem");
    view->SetTitleText("AddItem");
    EXPECT_EQ(view->GetMethodContainer("Add"), nullptr);
    EXPECT_EQ(ItemOf(view->GetMethodContainer("AddItem"), "Added"), added);
    EXPECT_EQ(ShownMethod(classFile), "AddItem");
    EXPECT_EQ(added->GetMethodName(), "AddItem");

    view->ShowMethod("Total");
    view->ShowMethod("AddItem");
    EXPECT_EQ(ItemOf(view->GetActionItemList(), "Added"), added);
    EXPECT_EQ(RootText(view), "AddItem");
    EXPECT_NE(classFile->GetMethodActions("AddItem"), nullptr);
}

TEST_F(ZcfActionView, ANestedEditMarksBothEnclosingActionsAlsoWhenTheMethodIsNotShown) {
    CZCFDocument* classFile = OpenClassFile(NestedCopy("nested.zcf"));
    CZCFActionView* view = classFile->GetActionView();
    view->ShowMethod("Total");
    CPtrList* total = view->GetActionItemList();
    view->ShowMethod("On_Create");
    ASSERT_EQ(Names(total), (std::vector<std::string>{"Outer", "Middle", "Sum", "Calc"}));

    // The editor base's call for a changed action of a class file.
    classFile->GetMethodTree()->MarkAncestorsChanged(ItemOf(total, "Sum"));
    EXPECT_TRUE(ItemOf(total, "Outer")->IsChanged());
    EXPECT_TRUE(ItemOf(total, "Middle")->IsChanged());
    EXPECT_FALSE(ItemOf(total, "Calc")->IsChanged());
    EXPECT_FALSE(ItemOf(total, "Sum")->IsChanged());
}

// Removing a method deletes its items and closes their editors: an editor left open would go on
// writing into an action that no model holds any more.
TEST_F(ZcfActionView, RemovingAMethodClosesTheEditorsOfItsItems) {
    CZCFDocument* classFile = OpenClassFile(NestedCopy("nested.zcf"));
    CZCFActionView* view = classFile->GetActionView();
    view->ShowMethod("Total");
    CActionItem* calc = ItemOf(view->GetActionItemList(), "Calc");
    ASSERT_NE(calc, nullptr);
    view->OpenItemEditor(calc);
    corvane::win::PumpMessages();
    CActionWindow* editor = calc->GetFrameEditor();
    ASSERT_NE(editor, nullptr);
    const HWND editorFrame = editor->GetParentFrame()->GetSafeHwnd();

    // As the methods view removes the shown method: from the class, then from the view.
    TMethodList& methods = *classFile->GetMethodList();
    methods.erase(std::next(methods.begin()));
    view->RemoveMethod("Total");
    corvane::win::PumpMessages();
    EXPECT_EQ(view->GetMethodContainer("Total"), nullptr);
    EXPECT_EQ(view->GetActionItemList(), nullptr);
    EXPECT_EQ(classFile->GetActionItemList(), nullptr);
    EXPECT_FALSE(::IsWindow(editorFrame));
    // The other methods are still there to show.
    view->ShowMethod("Add");
    EXPECT_EQ(Names(view->GetActionItemList()), std::vector<std::string>{"Added"});
}

TEST_F(ZcfActionView, MethodWindowsAreOnePerClassFileAndMethodAndAReloadClosesOnlyItsOwn) {
    AddMethodDefinitionTemplate();
    CZCFDocument* first = OpenClassFile(CopyExample("two_classes.zcf", "first.zcf"));
    CZCFDocument* second = OpenClassFile(CopyExample("two_classes.zcf", "second.zcf"));

    CMethodDefinitionDoc* add = first->OpenMethodDefinition("Add");
    ASSERT_NE(add, nullptr);
    CString name;
    add->GetMethodName(name);
    EXPECT_EQ(name, "Add");
    EXPECT_EQ(add->GetOwner(), first);
    EXPECT_EQ(first->OpenMethodDefinition("Add"), add);
    EXPECT_EQ(first->FindMethodDefinition("Add"), add);
    EXPECT_EQ(first->FindMethodDefinition("add"), nullptr);
    EXPECT_EQ(first->OpenMethodDefinition("NoSuchMethod"), nullptr);
    CMethodDefinitionDoc* otherAdd = second->OpenMethodDefinition("Add");
    ASSERT_NE(otherAdd, nullptr);
    EXPECT_NE(otherAdd, add);
    CMethodDefinitionDoc* total = first->OpenMethodDefinition("Total");
    EXPECT_NE(total, add);

    EXPECT_TRUE(first->ReloadFromDisk());
    corvane::win::PumpMessages();
    EXPECT_EQ(first->FindMethodDefinition("Add"), nullptr);
    EXPECT_EQ(first->FindMethodDefinition("Total"), nullptr);
    EXPECT_EQ(second->FindMethodDefinition("Add"), otherAdd);
    // The reloaded file shows its constructor again, from items made anew.
    EXPECT_EQ(RootText(first->GetActionView()), "On_Create");
    EXPECT_EQ(Names(first->GetActionView()->GetActionItemList()),
              std::vector<std::string>{"Start"});
}

// Save typed in a method window saves the class file that owns it, with the shown method's edits.
TEST_F(ZcfActionView, SaveInAMethodWindowWritesTheOwningClassFile) {
    AddMethodDefinitionTemplate();
    const std::string path = CopyExample("two_classes.zcf", "cart.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    CZCFActionView* view = classFile->GetActionView();
    view->ShowMethod("Total");
    ItemOf(view->GetActionItemList(), "Sum")->GetSpecification()->SetComments(CText("Sums <all>"));
    CMethodDefinitionDoc* total = classFile->OpenMethodDefinition("Total");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->OnCmdMsg(57603, CN_COMMAND, nullptr, nullptr));

    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, xml.etree.ElementTree as ET\n"
                             "r = ET.parse(sys.argv[1]).getroot()\n"
                             "print(r.find(\"Actions/*[@ID='Cart.Total.Sum']/Comments\").text)\n",
                             QString::fromStdString(path)});
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "Sums <all>");
    // Still the same items after the save.
    EXPECT_NE(ItemOf(view->GetActionItemList(), "Sum"), nullptr);
}

// A signature changed in the method editor reaches the class file through its services: the
// class it edits is the file's, and the file is marked changed.
TEST_F(ZcfActionView, ASignatureChangeMarksTheClassFile) {
    CZCFDocument* classFile = OpenClassFile(CopyExample("two_classes.zcf", "signature.zcf"));
    corvane::shell::CClassFileMethods& methods = *classFile;
    TClassDef* pClass = methods.GetClassDef();
    ASSERT_NE(pClass, nullptr);
    ASSERT_FALSE(pClass->methods.empty());
    ASSERT_FALSE(classFile->IsModified());
    methods.MethodChanged(&pClass->methods.front(), TRUE);
    EXPECT_TRUE(classFile->IsModified());
}

}  // namespace
