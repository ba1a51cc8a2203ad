// The Create Object editor on the Create Object action of a real application file, with its
// object's handler asked for real: the class-file handler over the example class file, the
// calculator and COM handler plug-ins listed in handlers.ini, and a handler nobody serves. What it
// shows and writes back, the file it leaves, the warning for an object outside applications
// cannot create, objects dropped on it, and find and replace in its controls.

#include "studio/editors/create_object_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "engine/class_file_handler.h"
#include "metaobj/handler_loader.h"
#include "model/object_actions.h"
#include "model/property_search.h"
#include "platform/registry/registry.h"
#include "platform/win32/messages.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/application_services.h"
#include "studio/texteditor/core/search_engine.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"
#include "support/handler_config.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using CreateObjectWindow = CCreateObjectView;

constexpr char kWarning[] = "does not appear to support being created by external applications";
// A COM class the machine does not register: its description says it cannot be created.
constexpr char kUnregisteredClass[] =
    "COM://6A1D0001-51C3-4E0B-9A11-206170000001?TypeLib=6A1D0100-51C3-4E0B-9A11-206170000100";

class CreateObjectEditor : public EditorFramesStudio {
protected:
    void BeforeStart() override {
        const std::string config = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(corvane::test::WriteFile(config + "/handlers.ini",
                                             "[Handlers]\nGOOD=\nCOM=\n\n"
                                             "[GOOD]\n"
                                             "ServerPath=" EDITORS_TEST_CALCULATOR_PLUGIN "\n"
                                             "ShortName=Calculator Objects\n\n"
                                             "[COM]\n"
                                             "ServerPath=" EDITORS_TEST_COMLINK_PLUGIN "\n"
                                             "ShortName=COM\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(config));
        pluginsInstalled = true;
    }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        // The class-file handler finds the example class file among the object paths.
        MetaObj::CMetaObjectEnvironment environment;
        environment.AddObjectPath((corvane::test::RepositoryFolder() + "/examples").c_str());
        MetaObj::SetHandlerEnvironment(&environment);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
        path = CopyExample("every_action.zaf", "objects.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        cart = Item("MakeCart");
        ASSERT_NE(cart, nullptr);
        spec = dynamic_cast<TCreateObjectSpecification*>(cart->GetSpecification());
        ASSERT_NE(spec, nullptr);
    }
    void TearDown() override {
        if (container != nullptr)
            container->RemoveAllItems();
        MetaObj::CMetaObjectEnvironment none;
        MetaObj::SetHandlerEnvironment(&none);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        EditorFramesStudio::TearDown();
        corvane::test::SetHandlerConfigFolder("");
    }

    void PointAt(const char* identity, const char* objectName) {
        spec->SetIdentityText(identity);
        spec->SetObjectName(CText(objectName));
    }
    static std::string TextOf(CWnd& form, UINT id) {
        CString text;
        form.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return std::string(text);
    }
    static bool Enabled(CWnd& form, UINT id) {
        return form.GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE;
    }
    // The user types into the control (a combo box's text field for a combo box).
    static void Type(CWnd& form, UINT id, const char* text) {
        CWnd* control = form.GetDlgItem(static_cast<int>(id));
        if (CWnd* field = control->GetDlgItem(1001))
            control = field;
        control->SetFocus();
        QTest::keyClick(control->GetWidget(), Qt::Key_End);
        QTest::keyClicks(control->GetWidget(), text);
        corvane::win::PumpMessages();
    }
    static int Warnings() {
        int shown = 0;
        for (const corvane::modal::Record& record : corvane::modal::Records())
            shown += record.kind == corvane::modal::Kind::kMessageBox &&
                     record.text.find(kWarning) != std::string::npos;
        return shown;
    }
    std::string Details() { return std::string(Tree().GetItemText(cart->GetTreeEntry(1), 2)); }
    bool WellFormed(const std::string& file) {
        return std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()) == 0;
    }

    CObjectContainer* container = nullptr;
    std::string path;
    std::string original;
    CActionItem* cart = nullptr;
    TCreateObjectSpecification* spec = nullptr;
};

TEST_F(CreateObjectEditor, ShowsItsActionAndClosedUnchangedLeavesTheFileByteIdentical) {
    spec->password = "kept-as-stored";
    CreateObjectWindow* editor = OpenAs<CreateObjectWindow>(cart);
    ASSERT_NE(editor, nullptr);
    corvane::win::PumpMessages();
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_OBJECT_LABEL),
              "  --- Drag an object from the workspace ---");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_SCOPE), "user");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_NAME), "cart");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_EXPIRY), "30");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_INIT_STRING), "");
    EXPECT_EQ(editor->IsDlgButtonChecked(CreateObjectWindow::IDC_CREATE_NEW), BST_CHECKED);
    EXPECT_EQ(editor->IsDlgButtonChecked(CreateObjectWindow::IDC_GET_EXISTING), BST_UNCHECKED);
    // No handler asked: every choice is offered.
    for (UINT id : {CreateObjectWindow::IDC_INIT_STRING, CreateObjectWindow::IDC_CREATE_NEW,
                    CreateObjectWindow::IDC_GET_EXISTING, CreateObjectWindow::IDC_EXPIRY})
        EXPECT_TRUE(Enabled(*editor, id)) << id;
    // The name box offers the file's variables, its text kept; the scope box its six scopes,
    // the stored one matched in any case.
    auto* name = static_cast<CComboBox*>(editor->GetDlgItem(CreateObjectWindow::IDC_NAME));
    EXPECT_EQ(name->GetCount(), 3);
    auto* scope = static_cast<CComboBox*>(editor->GetDlgItem(CreateObjectWindow::IDC_SCOPE));
    EXPECT_EQ(scope->GetCount(), 6);
    EXPECT_EQ(scope->GetCurSel(), 1);
    Close(editor);
    EXPECT_EQ(Str(spec->password), "kept-as-stored");
    spec->password = "";
    EXPECT_EQ(Save(path), original);

    // A stored line break the edit shows in its own way is kept as stored.
    spec->initString = "first\nsecond";
    editor = OpenAs<CreateObjectWindow>(cart);
    ASSERT_NE(editor, nullptr);
    Close(editor);
    EXPECT_EQ(Str(spec->initString), "first\nsecond");
}

TEST_F(CreateObjectEditor, EachChangeReachesTheActionAndTheDetailsColumnAndSavesReadably) {
    CreateObjectWindow* editor = OpenAs<CreateObjectWindow>(cart);
    ASSERT_NE(editor, nullptr);
    Type(*editor, CreateObjectWindow::IDC_NAME, "2");
    EXPECT_EQ(Str(spec->instanceName), "cart2");
    EXPECT_NE(Details().find("cart2"), std::string::npos) << Details();
    EXPECT_TRUE(document->IsModified());
    auto* scope = static_cast<CComboBox*>(editor->GetDlgItem(CreateObjectWindow::IDC_SCOPE));
    scope->SetCurSel(2);
    editor->SendMessage(WM_COMMAND, MAKEWPARAM(CreateObjectWindow::IDC_SCOPE, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(scope->GetSafeHwnd()));
    EXPECT_EQ(Str(spec->instanceScope), "Application");
    EXPECT_NE(Details().find("Application"), std::string::npos) << Details();
    QTest::mouseClick(editor->GetDlgItem(CreateObjectWindow::IDC_GET_EXISTING)->GetWidget(),
                      Qt::LeftButton);
    corvane::win::PumpMessages();
    EXPECT_EQ(spec->connectToExisting, 1);
    Type(*editor, CreateObjectWindow::IDC_INIT_STRING, "a&b");
    EXPECT_EQ(Str(spec->initString), "a&b");

    // Texts that need escaping in the file; the edits take them as they are.
    const char* init = "Mode=\"fast\" & <@VAR name='x'>\r\nnext";
    const char* expiry = "http://host/end?a=1&b=<@ARG c>";
    editor->GetDlgItem(CreateObjectWindow::IDC_INIT_STRING)->SetWindowText(init);
    editor->GetDlgItem(CreateObjectWindow::IDC_EXPIRY)->SetWindowText(expiry);
    corvane::win::PumpMessages();
    EXPECT_EQ(Str(spec->initString), init);
    EXPECT_EQ(Str(spec->expiry), expiry);
    Close(editor);
    Save(path);
    EXPECT_TRUE(WellFormed(path));
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* stored = dynamic_cast<TCreateObjectSpecification*>(FindAction(*model, "MakeCart"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Str(stored->instanceName), "cart2");
    EXPECT_EQ(Str(stored->instanceScope), "Application");
    EXPECT_EQ(Str(stored->initString), init);
    EXPECT_EQ(Str(stored->expiry), expiry);
    EXPECT_EQ(stored->connectToExisting, 1);
}

// The handler of the action's object says which choices it offers; the one that says outside
// applications cannot create its object is warned about.
TEST_F(CreateObjectEditor, HandlerCapabilitiesEnableTheChoices) {
    const struct {
        const char* identity;
        const char* object;
        bool choices;
        bool warns;
    } cases[] = {
        {"ZCF://two_classes.zcf?Class=Cart", "Cart", false, false},
        {"GOOD://Calculator", "Calculator", false, false},
        {kUnregisteredClass, "Widget", true, true},
        {"NOBODY://Thing", "Thing", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        PointAt(c.identity, c.object);
        corvane::modal::ClearRecords();
        if (c.warns)
            corvane::modal::ExpectMessageBox(kWarning, IDOK);
        CreateObjectWindow* editor = OpenAs<CreateObjectWindow>(cart);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(Warnings(), c.warns ? 1 : 0);
        EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_OBJECT_LABEL), c.object);
        EXPECT_EQ(Enabled(*editor, CreateObjectWindow::IDC_INIT_STRING), c.choices);
        EXPECT_EQ(Enabled(*editor, CreateObjectWindow::IDC_CREATE_NEW), c.choices);
        EXPECT_EQ(Enabled(*editor, CreateObjectWindow::IDC_GET_EXISTING), c.choices);
        EXPECT_TRUE(Enabled(*editor, CreateObjectWindow::IDC_EXPIRY));
        Close(editor);
    }
}

// The warning comes when an editor takes the action, not at each reload after the action's other
// editor wrote it back (once per keystroke there).
TEST_F(CreateObjectEditor, TheWarningComesWhenTakingTheActionNotOnEachReload) {
    PointAt(kUnregisteredClass, "Widget");
    corvane::modal::ExpectMessageBox(kWarning, IDOK);
    CreateObjectWindow* frameEditor = OpenAs<CreateObjectWindow>(cart);
    ASSERT_NE(frameEditor, nullptr);
    corvane::modal::ExpectMessageBox(kWarning, IDOK);
    CreateObjectWindow* paneEditor = OpenAs<CreateObjectWindow>(cart, true);
    ASSERT_NE(paneEditor, nullptr);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    corvane::modal::ClearRecords();
    Type(*frameEditor, CreateObjectWindow::IDC_EXPIRY, "abc");
    EXPECT_EQ(Warnings(), 0);
    EXPECT_EQ(TextOf(*paneEditor, CreateObjectWindow::IDC_EXPIRY), "30abc");
    Close(paneEditor);
    Close(frameEditor);
}

TEST_F(CreateObjectEditor, ADroppedObjectRetargetsTheActionAndAReboundEditorShowsAnother) {
    MetaObj::CAddObjectInfo info;
    info.SetIdentity("GOOD://Calculator");
    info.SetDevPath("/home/dev/calc");
    info.SetObjectName("Calculator");
    CProjectItemObject* calculator = container->AddObjectFromInfo(&info);
    ASSERT_NE(calculator, nullptr);
    CreateObjectWindow* editor = OpenAs<CreateObjectWindow>(cart, true);
    ASSERT_NE(editor, nullptr);
    // Only objects are taken.
    EXPECT_EQ(editor->SendMessage(WM_DRAGDROP_ENTER, kItemDragMethod, 0), 0);
    EXPECT_NE(editor->SendMessage(WM_DRAGDROP_ENTER, kItemDragObject | kItemDragMethod, 0), 0);
    CItemViewNode node(kItemNodeProjectItem, calculator, CWideString(""), 0);
    CObList nodes;
    nodes.AddTail(&node);
    editor->SendMessage(WM_ITEMVIEW_DROPNODES, 0, reinterpret_cast<LPARAM>(&nodes));
    EXPECT_EQ(spec->GetIdentity().GetFullText(), "GOOD://Calculator");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_OBJECT_LABEL), "Calculator");
    EXPECT_FALSE(Enabled(*editor, CreateObjectWindow::IDC_GET_EXISTING));
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_NAME), "cart");
    EXPECT_TRUE(document->IsModified());

    // The pane's editor bound to another Create Object action shows that one.
    CRect row;
    Tree().GetItemRect(Tree().FindEntryByName("Welcome"), TVXIR_ROW, &row);
    ASSERT_EQ(Tree().DropObjects(&nodes, CPoint(row.left + 40, row.bottom - 3), TRUE), 1);
    CActionItem* other = Item("Create_Calculator");
    ASSERT_NE(other, nullptr);
    auto* otherSpec = dynamic_cast<TCreateObjectSpecification*>(other->GetSpecification());
    otherSpec->instanceName = "calc";
    otherSpec->connectToExisting = 1;
    ASSERT_TRUE(editor->CanRebind());
    editor->ReleaseAction();
    other->SetPaneEditor(editor);
    editor->SetAction(other, window->GetActionItemList());
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_NAME), "calc");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_EXPIRY), "");
    EXPECT_EQ(editor->IsDlgButtonChecked(CreateObjectWindow::IDC_GET_EXISTING), BST_CHECKED);
    Close(editor);
}

TEST_F(CreateObjectEditor, FindReplaceTypingLimitsAndWidening) {
    CreateObjectWindow* editor = OpenAs<CreateObjectWindow>(cart);
    ASSERT_NE(editor, nullptr);
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindStart(match, TRUE));
    EXPECT_EQ(match.GetPropertyId(), TCreateObjectSpecification::kPropertyInstanceScope);
    // A replace inside the expiry URL replaces the selected range only, and can be undone.
    editor->GetDlgItem(CreateObjectWindow::IDC_EXPIRY)->SetWindowText("http://old/end");
    match.SetLocation(TCreateObjectSpecification::kPropertyExpiry, -1);
    match.SetRange(7, 3);
    editor->ShowMatch(match);
    editor->ReplaceMatch(match, 0, "new");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_EXPIRY), "http://new/end");
    EXPECT_EQ(Str(spec->expiry), "http://new/end");
    auto* expiry = static_cast<CEdit*>(editor->GetDlgItem(CreateObjectWindow::IDC_EXPIRY));
    expiry->Undo();
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_EXPIRY), "http://old/end");
    // The credentials have no control: showing or replacing them changes nothing.
    match.SetLocation(TCreateObjectSpecification::kPropertyPassword, -1);
    editor->ReplaceMatch(match, 0, "x");
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_EXPIRY), "http://old/end");

    // A find over the action passes its password by: from the start it finds the user name,
    // and from the password on nothing.
    spec->password = "findme";
    spec->userName = "user-findme";
    CSearchEngine engine(CText("findme"), true, false);
    spec->SetSearchEngine(&engine);
    CActionMatch found;
    EXPECT_EQ(spec->FindInProperties(found, 0, 0, 0), 0);
    EXPECT_EQ(found.GetStart(), 5);
    EXPECT_NE(spec->FindInProperties(found, TCreateObjectSpecification::kPropertyPassword, 0, 0),
              0);
    spec->ClearSearchEngine();

    // The instance variable's boxes take at most 39 characters from the keyboard; a longer
    // stored name is shown and kept whole.
    editor->GetDlgItem(CreateObjectWindow::IDC_NAME)->SetWindowText("");
    Type(*editor, CreateObjectWindow::IDC_NAME, std::string(45, 'n').c_str());
    EXPECT_EQ(Str(spec->instanceName), std::string(39, 'n'));
    editor->ReleaseAction();
    spec->instanceName = std::string(50, 'm').c_str();
    cart->SetFrameEditor(editor);
    editor->SetAction(cart, window->GetActionItemList());
    EXPECT_EQ(TextOf(*editor, CreateObjectWindow::IDC_NAME), std::string(50, 'm'));

    // Widening widens the name box, both groups, the separator and both edits.
    std::vector<CRect> before;
    const UINT widened[] = {
        CreateObjectWindow::IDC_NAME,           CreateObjectWindow::IDC_SEPARATOR,
        CreateObjectWindow::IDC_VARIABLE_GROUP, CreateObjectWindow::IDC_INSTANCE_GROUP,
        CreateObjectWindow::IDC_INIT_STRING,    CreateObjectWindow::IDC_EXPIRY};
    for (UINT id : widened) {
        CRect rect;
        editor->GetDlgItem(static_cast<int>(id))->GetWindowRect(&rect);
        before.push_back(rect);
    }
    CRect scopeBefore;
    editor->GetDlgItem(CreateObjectWindow::IDC_SCOPE)->GetWindowRect(&scopeBefore);
    CRect client;
    editor->GetClientRect(&client);
    editor->MoveWindow(client.left, client.top, client.Width() + 30, client.Height());
    corvane::win::PumpMessages();
    for (size_t i = 0; i < before.size(); ++i) {
        CRect rect;
        editor->GetDlgItem(static_cast<int>(widened[i]))->GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), before[i].Width() + 30) << widened[i];
        EXPECT_EQ(rect.Height(), before[i].Height()) << widened[i];
    }
    CRect scopeAfter;
    editor->GetDlgItem(CreateObjectWindow::IDC_SCOPE)->GetWindowRect(&scopeAfter);
    EXPECT_EQ(scopeAfter.Width(), scopeBefore.Width());
    Close(editor);
}

}  // namespace
