// The actions a builder generates, placed below its own action in a real application file: the
// New Record Builder runs over examples/every_action.zaf through an editor document, its actions
// appear under the group, the file saves, passes xmllint and reads back the same; a group changed
// by hand is only replaced when the user says so. And what an edit marks when the action belongs
// to a class file: the enclosing actions, found through the class file's actions tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/action_kind.h"
#include "platform/afx/frame_wnd.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_class_file.h"
#include "studio/workspace/core/ds_pref.h"

namespace {

// The generated actions of the form below, in tree order, with their parent entries.
const std::vector<std::pair<std::string, std::string>> kBuiltShape = {
    {"IfForm", "NewProduct"},
    {"Form", "IfForm"},
    {"ElseIfInsert", "NewProduct"},
    {"IfMissingRequiredField", "ElseIfInsert"},
    {"MissingFieldsMessage", "IfMissingRequiredField"},
    {"ElseDoInsert", "ElseIfInsert"},
    {"Insert", "ElseDoInsert"},
    {"InsertResponse", "ElseDoInsert"},
    {"ElseError", "NewProduct"},
    {"InvalidFunction", "ElseError"},
    {"Return", "NewProduct"},
};

class BuilderGroup : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "builder.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        CCreateContext context;
        editorDocument = new CActionWindowDoc;
        context.m_pCurrentDoc = editorDocument;
        context.m_pNewViewClass = RUNTIME_CLASS(CActionWindow);
        editorFrame = new CFrameWnd;
        ASSERT_TRUE(editorFrame->Create(nullptr, "builder", WS_OVERLAPPEDWINDOW,
                                        CRect(0, 0, 300, 200), nullptr, nullptr, 0, &context));
        editorFrame->InitialUpdateFrame(editorDocument, FALSE);
        editor = dynamic_cast<CActionWindow*>(editorFrame->GetActiveView());
        ASSERT_NE(editor, nullptr);
        editorDocument->SetItem(Item("NewProduct"), window->GetActionItemList());
        editor->SetOwnerDocument(document);
        editor->SetTreeCtrl(&Tree());
    }
    void TearDown() override {
        if (editorFrame != nullptr)
            editorFrame->DestroyWindow();
        EditorsStudio::TearDown();
    }

    // The New Record Builder's actions for a form of a required key, a name and a quantity.
    std::unique_ptr<CBuiltActionList> Build() {
        CRecordBuilder builder(editorDocument);
        builder.GetForm().SetHeaderHtml("");
        builder.GetForm().SetFooterHtml("");
        builder.GetForm().SetResponseHtml("Thanks");
        builder.GetDataSource().m_dwKind = MakeKind("odbc");
        builder.GetDataSource().m_strName = "shopdb";
        builder.GetDataSource().m_strHost = "shopdb";
        for (const char* name : {"product_id", "name", "qty"}) {
            auto* column = new CNRFormColumnInfo;
            column->SetColumnName(name);
            column->SetTableName("products");
            column->SetDataType(std::string(name) == "name" ? MakeKind("vcha") : MakeKind("long"));
            column->SetLength(10);
            column->InitDefaults();
            column->SetRequired(std::string(name) == "product_id");
            builder.GetForm().AddColumn(column);
        }
        CUserMessage message;
        EXPECT_TRUE(builder.CanBuildActions(message));
        std::unique_ptr<CBuiltActionList> built(builder.BuildActions(message));
        EXPECT_TRUE(message.IsEmpty()) << message.text.Str();
        return built;
    }

    // Every entry below the group as (name, parent entry's name), in tree order.
    std::vector<std::pair<std::string, std::string>> GroupShape(HTREEITEM hEntry) {
        std::vector<std::pair<std::string, std::string>> shape;
        for (HTREEITEM hChild = Tree().GetChildItem(hEntry); hChild != nullptr;
             hChild = Tree().GetNextSiblingItem(hChild)) {
            shape.emplace_back(Tree().GetItemText(hChild).GetString(),
                               Tree().GetItemText(hEntry).GetString());
            const auto below = GroupShape(hChild);
            shape.insert(shape.end(), below.begin(), below.end());
        }
        return shape;
    }
    HTREEITEM Group() { return Item("NewProduct")->GetTreeEntry(1); }

    std::string path;
    CActionWindowDoc* editorDocument = nullptr;
    CFrameWnd* editorFrame = nullptr;
    CActionWindow* editor = nullptr;
};

TEST_F(BuilderGroup, TheBuiltActionsStandUnderTheGroupAndSaveAndReadBack) {
    std::unique_ptr<CBuiltActionList> built = Build();
    ASSERT_NE(built, nullptr);
    document->SetModifiedFlag(FALSE);
    ASSERT_TRUE(editorDocument->ClearBuilderGroup("NewProduct"));
    ASSERT_TRUE(editorDocument->FillBuilderGroup(*built, "NewProduct"));
    EXPECT_TRUE(built->IsEmpty());
    EXPECT_EQ(GroupShape(Group()), kBuiltShape);
    EXPECT_TRUE(Tree().IsExpanded(Group()));
    EXPECT_EQ(window->GetActionItemList()->GetCount(), 30 + static_cast<int>(kBuiltShape.size()));
    EXPECT_FALSE(Item("NewProduct")->IsChanged());
    EXPECT_FALSE(Item("Insert")->IsChanged());
    EXPECT_TRUE(document->IsModified());

    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    const std::string saved = corvane::test::ReadFile(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    // The file as storage reads it: every generated action below the group, ElseIf and Else
    // continuing the If before them.
    std::unique_ptr<TZeltaFile> model = Read(path);
    for (const auto& [name, parent] : kBuiltShape)
        EXPECT_NE(FindAction(*model, name.c_str()), nullptr) << name;

    // Opened again, the file shows the same group and saves to the same bytes.
    document->OnCloseDocument();
    Open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GroupShape(Group()), kBuiltShape);
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    EXPECT_EQ(corvane::test::ReadFile(path), saved);
    editorFrame->DestroyWindow();
    editorFrame = nullptr;
}

TEST_F(BuilderGroup, AGroupChangedByHandIsReplacedOnlyWhenTheUserSaysSo) {
    std::unique_ptr<CBuiltActionList> built = Build();
    ASSERT_TRUE(editorDocument->ClearBuilderGroup("NewProduct"));
    ASSERT_TRUE(editorDocument->FillBuilderGroup(*built, "NewProduct"));
    // An edit of a generated action marks the actions that enclose it.
    Tree().MarkAncestorsChanged(Item("Form")->GetTreeEntry(1));
    ASSERT_TRUE(Item("NewProduct")->IsChanged());

    struct Case {
        int answer;
        BOOL cleared;
    };
    for (const Case c : {Case{IDNO, FALSE}, Case{IDYES, TRUE}}) {
        SCOPED_TRACE(c.answer);
        CActionItem* pForm = Item("Form");
        const size_t shown = corvane::modal::Records().size();
        corvane::modal::ExpectMessageBox("The actions in the builder group have been modified.",
                                         c.answer);
        EXPECT_EQ(editorDocument->ClearBuilderGroup("NewProduct"), c.cleared);
        ASSERT_EQ(corvane::modal::Records().size(), shown + 1);
        const corvane::modal::Record asked = corvane::modal::Records()[shown];
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(asked.caption, "Corvane Studio");
        EXPECT_EQ(asked.text,
                  "The actions in the builder group have been modified. Are you sure you want to "
                  "replace the actions in the builder group and lose your changes?");
        EXPECT_EQ(asked.flags & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK),
                  static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
        if (!c.cleared) {
            // No: the group keeps every action, the item included.
            EXPECT_EQ(GroupShape(Group()), kBuiltShape);
            EXPECT_EQ(Item("Form"), pForm);
        } else {
            EXPECT_EQ(Tree().GetChildItem(Group()), nullptr);
            EXPECT_EQ(Item("Form"), nullptr);
            EXPECT_EQ(window->GetActionItemList()->GetCount(), 30);
        }
    }
    // Replaced: the new actions take the names the old ones had, and unchanged since, the
    // group is replaced without a question.
    built = Build();
    ASSERT_TRUE(editorDocument->FillBuilderGroup(*built, "NewProduct"));
    EXPECT_EQ(GroupShape(Group()), kBuiltShape);
    EXPECT_TRUE(editorDocument->ClearBuilderGroup("NewProduct"));
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
}

// An edit marks every action around the edited one: in an application file through the tree
// that opened the editor, in a class file through the class file's actions tree, by name.
TEST_F(BuilderGroup, AnEditMarksEveryEnclosingAction) {
    std::unique_ptr<CBuiltActionList> built = Build();
    ASSERT_TRUE(editorDocument->ClearBuilderGroup("NewProduct"));
    ASSERT_TRUE(editorDocument->FillBuilderGroup(*built, "NewProduct"));
    ClassFile classFile;
    struct Case {
        const char* owner;
        bool classFile;
    };
    for (const Case c : {Case{"application file", false}, Case{"class file", true}}) {
        SCOPED_TRACE(c.owner);
        for (POSITION pos = window->GetActionItemList()->GetHeadPosition(); pos != nullptr;)
            static_cast<CActionItem*>(window->GetActionItemList()->GetNext(pos))->SetChanged(FALSE);
        classFile.methodTree = c.classFile ? window : nullptr;
        editor->SetOwnerDocument(c.classFile ? static_cast<CZeltaActionDocument*>(&classFile)
                                             : document);
        // The class file's window is reached only through the class file.
        editor->SetTreeCtrl(c.classFile ? nullptr : &Tree());
        editorDocument->SetItem(Item("Insert"), window->GetActionItemList());
        editor->SetAction(Item("Insert"), window->GetActionItemList());
        Item("Insert")->SetFrameEditor(editor);
        editor->SetModified();
        for (const char* name : {"Insert", "ElseDoInsert", "ElseIfInsert", "NewProduct"})
            EXPECT_TRUE(Item(name)->IsChanged()) << name;
        for (const char* name : {"IfForm", "Form", "InsertResponse", "Welcome", "ElseError"})
            EXPECT_FALSE(Item(name)->IsChanged()) << name;
    }
    Item("Insert")->SetFrameEditor(nullptr);
    editor->SetOwnerDocument(document);
}

}  // namespace
