// The Objects Loop editor on the Objects Loop action of a real application file: the six fields
// shown, each change in the action and the tree at once, the scope boxes by file kind and without
// repeats however often the action is loaded, fields that take no more than they validate, and
// edits that save into a well-formed file that reads back equal; opened and closed unchanged the
// editor leaves the file byte for byte.

#include "studio/editors/objects_loop_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/loop_actions.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/zcf_class_file.h"

namespace {

using ObjectsLoopWindow = CObjectsLoopAction;
using Spec = TObjectsLoopSpecification;

class ObjectsLoopEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "loops.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("EachItem");
        ASSERT_NE(item, nullptr);
        loop = dynamic_cast<Spec*>(item->GetSpecification());
        ASSERT_NE(loop, nullptr);
    }

    std::string Field(int property) const {
        const CText* text = loop->Member(property);
        return std::string(text->GetString(), text->GetCharCount());
    }
    static std::string TextOf(CWnd& form, UINT id) {
        CString text;
        form.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return std::string(text);
    }
    static std::vector<std::string> Entries(CWnd& form, UINT id) {
        auto* combo = static_cast<CComboBox*>(form.GetDlgItem(static_cast<int>(id)));
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.emplace_back(text);
        }
        return entries;
    }
    static std::string Selected(CWnd& form, UINT id) {
        auto* combo = static_cast<CComboBox*>(form.GetDlgItem(static_cast<int>(id)));
        CString text;
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), text);
        return std::string(text);
    }
    // The user picks the entry of a scope box.
    static void Pick(CWnd& form, UINT id, const char* entry) {
        auto* combo = static_cast<CComboBox*>(form.GetDlgItem(static_cast<int>(id)));
        const int index = combo->FindStringExact(-1, entry);
        ASSERT_GE(index, 0) << entry;
        combo->SetCurSel(index);
        form.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    }
    // The user replaces the text of an edit, or of a scope box's edit part, by typing.
    static void Type(CWnd& form, UINT id, const std::string& text) {
        CWnd* control = form.GetDlgItem(static_cast<int>(id));
        CWnd* edit = control->GetDlgItem(1001) != nullptr ? control->GetDlgItem(1001) : control;
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        QTest::keyClick(edit->GetWidget(), Qt::Key_Delete);
        QTest::keyClicks(edit->GetWidget(), QString::fromLatin1(text.c_str()));
        corvane::win::PumpMessages();
    }
    std::string Details() { return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2)); }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
    Spec* loop = nullptr;
};

TEST_F(ObjectsLoopEditor, ShowsTheActionAndWritesEachChangeAtOnce) {
    ObjectsLoopWindow* editor = OpenAs<ObjectsLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    // A stored scope in another case shows as its entry; an empty one as the default.
    EXPECT_EQ(Selected(*editor, ObjectsLoopWindow::IDC_OBJECT_SCOPE), "User");
    EXPECT_EQ(Selected(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE), "Default");
    EXPECT_EQ(TextOf(*editor, ObjectsLoopWindow::IDC_OBJECT_NAME), "cart");
    EXPECT_EQ(TextOf(*editor, ObjectsLoopWindow::IDC_ITEM_NAME), "item");
    EXPECT_EQ(TextOf(*editor, ObjectsLoopWindow::IDC_START), "1");
    EXPECT_EQ(TextOf(*editor, ObjectsLoopWindow::IDC_STOP), "10");
    EXPECT_EQ(::GetFocus(), editor->GetDlgItem(ObjectsLoopWindow::IDC_OBJECT_NAME)->m_hWnd);
    EXPECT_FALSE(document->IsModified());

    struct Case {
        UINT id;
        const char* typed;  // typed, or picked from a scope box when `pick`
        bool pick;
        int property;
        const char* stored;
    };
    const Case cases[] = {
        {ObjectsLoopWindow::IDC_START, "2", false, Spec::kPropertyStart, "2"},
        {ObjectsLoopWindow::IDC_STOP, "<@VAR count>", false, Spec::kPropertyStop, "<@VAR count>"},
        {ObjectsLoopWindow::IDC_OBJECT_NAME, "basket", false, Spec::kPropertyObjectName, "basket"},
        {ObjectsLoopWindow::IDC_ITEM_NAME, "line", false, Spec::kPropertyItemName, "line"},
        {ObjectsLoopWindow::IDC_ITEM_SCOPE, "Request", true, Spec::kPropertyItemScope, "Request"},
        {ObjectsLoopWindow::IDC_OBJECT_SCOPE, "Session", false, Spec::kPropertyObjectScope,
         "Session"},
        // Back to the entry the stored text chose: the text is the user's now.
        {ObjectsLoopWindow::IDC_OBJECT_SCOPE, "Domain", true, Spec::kPropertyObjectScope, "Domain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.pick)
            Pick(*editor, c.id, c.typed);
        else
            Type(*editor, c.id, c.typed);
        EXPECT_EQ(Field(c.property), c.stored);
        EXPECT_NE(Details().find(c.stored), std::string::npos) << Details();
    }
    EXPECT_TRUE(document->IsModified());
    Close(editor);
    EXPECT_EQ(Field(Spec::kPropertyObjectScope), "Domain");
}

// Every load fills the boxes anew: an edit in one editor reloads the other, and a rebound editor
// shows the new action's scopes only.
TEST_F(ObjectsLoopEditor, ScopeBoxesHoldEachScopeOnceHoweverOftenLoaded) {
    loop->Member(Spec::kPropertyItemScope)->AssignString("Page");
    ObjectsLoopWindow* frameEditor = OpenAs<ObjectsLoopWindow>(item);
    ObjectsLoopWindow* paneEditor = OpenAs<ObjectsLoopWindow>(item, true);
    ASSERT_NE(frameEditor, nullptr);
    ASSERT_NE(paneEditor, nullptr);
    const std::vector<std::string> known = {"Default",     "Request", "User",  "Cookie",
                                            "Application", "Domain",  "System"};
    std::vector<std::string> withPage = known;
    withPage.push_back("Page");
    for (int edit = 0; edit < 3; ++edit)
        Type(*frameEditor, ObjectsLoopWindow::IDC_START, std::to_string(edit));
    for (ObjectsLoopWindow* editor : {frameEditor, paneEditor}) {
        EXPECT_EQ(Entries(*editor, ObjectsLoopWindow::IDC_OBJECT_SCOPE), known);
        EXPECT_EQ(Entries(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE), withPage);
        EXPECT_EQ(Selected(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE), "Page");
        EXPECT_EQ(TextOf(*editor, ObjectsLoopWindow::IDC_START), "2");
    }
    EXPECT_EQ(Field(Spec::kPropertyItemScope), "Page");

    // The pane's editor taken by another Objects Loop: what it shows is that action's.
    ASSERT_TRUE(paneEditor->CanRebind());
    paneEditor->ReleaseAction();
    loop->Member(Spec::kPropertyItemScope)->AssignString("cookie");
    loop->Member(Spec::kPropertyObjectName)->AssignString("orders");
    paneEditor->SetAction(item, window->GetActionItemList());
    EXPECT_EQ(Entries(*paneEditor, ObjectsLoopWindow::IDC_ITEM_SCOPE), known);
    EXPECT_EQ(Selected(*paneEditor, ObjectsLoopWindow::IDC_ITEM_SCOPE), "Cookie");
    EXPECT_EQ(TextOf(*paneEditor, ObjectsLoopWindow::IDC_OBJECT_NAME), "orders");
    Close(paneEditor);
    Close(frameEditor);
}

// Texts longer than a field validates cannot be typed, so the validation never speaks up at a
// keystroke.
TEST_F(ObjectsLoopEditor, FieldsTakeNoMoreThanTheyValidate) {
    ObjectsLoopWindow* editor = OpenAs<ObjectsLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    const std::string longer(ObjectsLoopWindow::kFieldLimit + 3, '7');
    const std::string kept(ObjectsLoopWindow::kFieldLimit, '7');
    const struct {
        UINT id;
        int property;
    } fields[] = {
        {ObjectsLoopWindow::IDC_START, Spec::kPropertyStart},
        {ObjectsLoopWindow::IDC_STOP, Spec::kPropertyStop},
        {ObjectsLoopWindow::IDC_OBJECT_NAME, Spec::kPropertyObjectName},
        {ObjectsLoopWindow::IDC_ITEM_NAME, Spec::kPropertyItemName},
        {ObjectsLoopWindow::IDC_OBJECT_SCOPE, Spec::kPropertyObjectScope},
        {ObjectsLoopWindow::IDC_ITEM_SCOPE, Spec::kPropertyItemScope},
    };
    corvane::modal::ClearRecords();
    for (const auto& field : fields) {
        Type(*editor, field.id, longer);
        EXPECT_EQ(Field(field.property), kept) << field.id;
    }
    EXPECT_TRUE(corvane::modal::Records().empty());
    Close(editor);
}

TEST_F(ObjectsLoopEditor, AClassFileActionOffersTheMethodAndInstanceScopes) {
    ClassFile classFile;
    CDocument* own = window->m_pDocument;
    // Until the class-file editor exists, the window is lent to a class-file document.
    window->m_pDocument = &classFile;
    ObjectsLoopWindow* editor = OpenAs<ObjectsLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    const std::vector<std::string> scopes = {"Default",     "Method", "Instance",
                                             "Request",     "User",   "Cookie",
                                             "Application", "Domain", "System"};
    EXPECT_EQ(Entries(*editor, ObjectsLoopWindow::IDC_OBJECT_SCOPE), scopes);
    EXPECT_EQ(Entries(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE), scopes);
    Pick(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE, "Instance");
    EXPECT_EQ(Field(Spec::kPropertyItemScope), "Instance");
    Close(editor);
    window->m_pDocument = own;
}

TEST_F(ObjectsLoopEditor, EditsSaveWellFormedAndReadBackEqual) {
    ObjectsLoopWindow* editor = OpenAs<ObjectsLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    Type(*editor, ObjectsLoopWindow::IDC_OBJECT_NAME, "a&b \"q\" 'r'");
    Type(*editor, ObjectsLoopWindow::IDC_START, "<@VAR first>");
    Type(*editor, ObjectsLoopWindow::IDC_STOP, "<@CALC \"1 < 2\">");
    Pick(*editor, ObjectsLoopWindow::IDC_ITEM_SCOPE, "Application");
    Type(*editor, ObjectsLoopWindow::IDC_OBJECT_SCOPE, "Page & co");
    Close(editor);

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<Spec*>(FindAction(*model, "EachItem"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEqual(loop));
    EXPECT_EQ(std::string(read->Member(Spec::kPropertyObjectName)->GetString()), "a&b \"q\" 'r'");
    EXPECT_EQ(std::string(read->Member(Spec::kPropertyObjectScope)->GetString()), "Page & co");
}

// Each find property of the action names its control: a search starts where the focus was, a
// match is selected there alone, and a replacement goes into the action.
TEST_F(ObjectsLoopEditor, FindAndReplaceReachEachField) {
    ObjectsLoopWindow* editor = OpenAs<ObjectsLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    const struct {
        int property;
        UINT id;
    } places[] = {
        {Spec::kPropertyObjectScope, ObjectsLoopWindow::IDC_OBJECT_SCOPE},
        {Spec::kPropertyObjectName, ObjectsLoopWindow::IDC_OBJECT_NAME},
        {Spec::kPropertyItemScope, ObjectsLoopWindow::IDC_ITEM_SCOPE},
        {Spec::kPropertyItemName, ObjectsLoopWindow::IDC_ITEM_NAME},
        {Spec::kPropertyStart, ObjectsLoopWindow::IDC_START},
        {Spec::kPropertyStop, ObjectsLoopWindow::IDC_STOP},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.property);
        CWnd* control = editor->GetDlgItem(static_cast<int>(place.id));
        CWnd* edit = control->GetDlgItem(1001) != nullptr ? control->GetDlgItem(1001) : control;
        edit->SetFocus();
        CActionMatch match;
        ASSERT_TRUE(editor->GetFindStart(match, FALSE));
        EXPECT_EQ(match.GetPropertyId(), place.property);
        ASSERT_TRUE(editor->GetFindStart(match, TRUE));
        EXPECT_EQ(match.GetPropertyId(), Spec::kPropertyObjectScope);

        match.SetLocation(place.property, -1);
        match.SetRange(0, 1);
        editor->ShowMatch(match);
        int start = -1;
        int end = -1;
        edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 1));
        editor->ReplaceMatch(match, 0, "Z");
        EXPECT_EQ(Field(place.property).substr(0, 1), "Z");
    }
    Close(editor);
}

TEST_F(ObjectsLoopEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    Close(OpenAs<ObjectsLoopWindow>(item));
    Close(OpenAs<ObjectsLoopWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

}  // namespace
