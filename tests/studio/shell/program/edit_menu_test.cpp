// The Edit commands over each kind of editor, in the studio as the program assembles it: the Edit
// popup, opened by a click on its title as the user opens it, offers what the toolbar offers, and
// what they offer is carried out from the keys too.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QtTest/QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/afx/view.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/goto_dialogs.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/texteditor_registration.h"
#include "support/corvane_home.h"
#include "support/shell_seams.h"
#include "support/source_folder.h"

namespace {

// Runs the studio in-process once for each scene, brings one kind of editor to the front, and
// checks which Edit commands are enabled. The fixture builds and tears down the application.
// Helpers open documents, send keys to whatever has the focus and read command states as maps from
// command id to enabled. A table of scenes feeds one test, which compares the popup with fixed
// expectations and with the toolbar. The other tests follow single commands through to their
// effect. Posted messages and idle updates must have run before a state is read, so most helpers
// end by settling.
constexpr UINT kUndo = 57643;
constexpr UINT kRedo = 57644;
constexpr UINT kCut = 57635;
constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
constexpr UINT kDelete = 57632;
constexpr UINT kFind = 57636;
constexpr UINT kReplace = 57641;
constexpr UINT kGoto = 887;
constexpr UINT kDebugFile = 33135;
// The Edit commands a table row gives a state for, in its order.
constexpr UINT kEditCommands[] = {kUndo, kRedo, kCut, kCopy, kPaste, kDelete, kFind, kReplace,
                                  kGoto};

using States = std::map<UINT, bool>;

// The studio as its program starts it, every library's windows registered.
class EditMenu : public corvane::test::GuiTest {
protected:
    // The windows and resources are registered before the application is constructed and started,
    // because InitInstance already builds the main frame. Some tests also call this by hand after
    // TearDown, so it has to work repeatedly within one process.
    void SetUp() override {
        GuiTest::SetUp();
        CAdminApplication::ResetStartupTip();
        CMainFrame::ResetPropertyWindowFirstShow();
        ClearShellSeams();
        RegisterRegistryStrings();
        RegisterShellResources();
        corvane::texteditor::RegisterTextEditor();
        corvane::shell::RegisterStudioWindows();
        corvane::editors::RegisterActionEditors();
        corvane::dbeditors::RegisterDatabaseEditors();
        corvane::builders::RegisterBuilders();
        corvane::dialogs::RegisterDialogs();
        // Written before InitInstance runs, so that a start which reads the setting finds the tip
        // turned off.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "ShowTipOfDay", 0);
        app = std::make_unique<CAdminApplication>();
        // The answer is queued before the start, since a box raised inside InitInstance would come
        // too early for any later line to deal with it.
        corvane::modal::ExpectMessageBox("No external object plugins", IDOK);
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        // The studio is the active program, as the user's keys and clicks find it.
        QWidget* top = frame->GetWidget()->window();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        folder = corvane::test::MakeTempDir("edit_menu");
        // Paste has text to offer.
        QApplication::clipboard()->setText("pasted");
        // Opening and activating the frame leaves messages and idle work behind; they are run here
        // so that a test starts from a settled window.
        Settle();
    }
    // Works from the outside in: search windows, modified flags, documents, main window,
    // application object. Tests that go through several cases call it in mid-test, so it must
    // leave nothing that the next SetUp would trip over.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The search windows are top-level windows of their own, so they are picked out by
            // title among the visible ones and closed while the application still exists.
            if (w->isVisible() && (w->windowTitle() == "Find" || w->windowTitle() == "Replace"))
                ::SendMessage(corvane::win::HandleOfWidget(w), WM_CLOSE, 0, 0);
        }
        // Both loops advance their position inside the GetNext call. Clearing the modified flag on
        // each document keeps the typing done by a test from raising a question about saving when
        // the documents close.
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        // The documents close first, as File > Exit closes them.
        app->CloseAllDocuments(FALSE);
        // The handle is tested as well as the pointer, because a main window that is already gone
        // must not be destroyed a second time.
        if (CWnd* main = app->m_pMainWnd; main != nullptr && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        // Cleared before ExitInstance, so that the application does not reach for a window that
        // has just been destroyed.
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        app.reset();
        ClearShellSeams();
        GuiTest::TearDown();
    }

    // Lets posted messages and the idle updates run.
    void Settle() {
        // One round is not enough when idle work posts messages or a message brings new idle work,
        // so there are three. Within a round OnIdle gets the counts 0 to 3 and stops early once it
        // reports nothing left, which bounds the whole at twelve idle calls.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents();
            for (LONG count = 0; count < 4 && app->OnIdle(count); ++count) {
            }
        }
    }

    // --- Scenes -------------------------------------------------------------------------------

    std::string CopyExample(const std::string& name) {
        // Tests work on a copy in the temporary folder, so edits and deletions do not reach the
        // repository's example.
        const std::string path = folder + "/" + name;
        // QFile::copy refuses to overwrite, so a copy left from an earlier call with the same name
        // has to go first.
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(QFile::copy(
            QString::fromStdString(corvane::test::RepositoryFolder() + "/examples/" + name),
            QString::fromStdString(path)));
        return path;
    }

    // With no child window active, GetActiveFrame gives the main frame itself. That case returns
    // null here, so a result is the view of a document's own frame.
    CView* ActiveView() {
        CFrameWnd* active = frame->GetActiveFrame();
        return active != nullptr && active != frame ? active->GetActiveView() : nullptr;
    }

    // The text view of an HTML file, with the focus.
    CView* OpenHtmlFile() {
        const std::string path = folder + "/page.html";
        EXPECT_TRUE(corvane::test::WriteFile(path, "<p>first line</p>\r\n<p>second</p>\r\n"));
        EXPECT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
        Settle();
        CView* view = ActiveView();
        // The focus matters because Key types into the focused widget, not into a view it is
        // given. With no active view the result is null, and the callers assert on it.
        if (view != nullptr)
            view->SetFocus();
        Settle();
        return view;
    }

    // Null stands both for a file that did not open and for one that opened as another type of
    // document. Class files go through here too, and their caller casts further.
    CZeltaActionDocument* OpenActionFile(const std::string& example) {
        auto* document =
            dynamic_cast<CZeltaActionDocument*>(app->OpenDocumentFile(CopyExample(example).c_str()));
        Settle();
        return document;
    }

    // A document may have several views; the first that is an actions window is taken, and null
    // means there is none.
    static CActionsWindow* ActionsWindowOf(CDocument* document) {
        for (POSITION pos = document->GetFirstViewPosition(); pos != nullptr;) {
            if (auto* window = dynamic_cast<CActionsWindow*>(document->GetNextView(pos)))
                return window;
        }
        return nullptr;
    }

    // A missing list starts the loop at a null position, so it gives null just as an unknown name
    // does. The tests use that null to see that a deleted action is gone.
    static CActionItem* ItemNamed(CActionsWindow* window, const char* name) {
        CPtrList* items = window->GetActionItemList();
        for (POSITION pos = items != nullptr ? items->GetHeadPosition() : nullptr; pos != nullptr;) {
            auto* item = static_cast<CActionItem*>(items->GetNext(pos));
            if (item->GetName() == name)
                return item;
        }
        return nullptr;
    }

    // The tree's entry of the action, picked as from the keyboard (a click on a label may start
    // its renaming).
    void PickEntry(CActionsWindow* window, const char* name) {
        // An assertion that fails here leaves this helper only; the caller carries on unless it
        // checks for a fatal failure itself.
        CActionTreeCtrl& tree = window->GetTreeCtrl();
        CActionItem* item = ItemNamed(window, name);
        ASSERT_NE(item, nullptr) << name;
        // The entry asked for depends on the kind of window, 2 for a pane window and 1 otherwise,
        // so the handle must be fetched for the window whose tree is about to select it.
        HTREEITEM entry = item->GetTreeEntry(window->IsPaneWindow() ? 2 : 1);
        ASSERT_NE(entry, nullptr) << name;
        tree.SetFocus();
        tree.SelectItem(entry);
        Settle();
    }

    // The editor of an action of every_action.zaf, in its own frame.
    CActionWindow* OpenEditor(const char* name) {
        // Each step passes a null on to the next, so a file, window or action that is not found
        // ends in a null result instead of a crash. The last cast also gives null when the view in
        // front is not an action's editor.
        CZeltaActionDocument* document = OpenActionFile("every_action.zaf");
        CActionsWindow* window = document != nullptr ? ActionsWindowOf(document) : nullptr;
        CActionItem* item = window != nullptr ? ItemNamed(window, name) : nullptr;
        if (item == nullptr)
            return nullptr;
        window->OpenItemEditor(item);
        Settle();
        return dynamic_cast<CActionWindow*>(ActiveView());
    }

    // --- What the user sees --------------------------------------------------------------------

    // The Edit popup's items as a click on its title in the menu bar opens it.
    States MenuStates() {
        // The states are read while the popup is open, by a timer set up before the click. Reading
        // them after the click would be too late or impossible, as an open popup can hold the
        // click in an event loop of its own.
        QToolButton* title = nullptr;
        for (QToolButton* button : frame->GetWidget()->window()->findChildren<QToolButton*>()) {
            // Buttons without a default action or without a menu cannot be menu titles. The
            // mnemonic mark is removed before comparing, so "&Edit" matches "Edit".
            QAction* popup = button->defaultAction();
            if (button->isVisible() && popup != nullptr && popup->menu() != nullptr &&
                button->text().remove('&') == "Edit")
                title = button;
        }
        States states;
        if (title == nullptr) {
            ADD_FAILURE() << "no Edit title in the menu bar";
            return states;
        }
        // A local object, so it stops ticking when the function returns and its callback cannot
        // touch the captured map after that.
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&states]() {
            // A tick may come before the popup is up; it then does nothing and the next one tries
            // again.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions()) {
                // Entries that give no command id, such as separators, are left out of the map.
                if (const UINT id = corvane::afx::ActionCommand(action))
                    states[id] = action->isEnabled();
            }
            // Closing the popup lets a click that is waiting on it return.
            menu->close();
        });
        reader.start(1);
        QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
        // Covers the case where the click returns before the timer has seen the popup. A popup
        // without a single command would leave the map empty and fail here.
        EXPECT_TRUE(corvane::test::WaitFor([&states] { return !states.empty(); }));
        // The offscreen platform leaves the closed popup the active window; a window manager
        // gives the main window back its activation, and with it the focus it kept.
        if (QWidget* top = frame->GetWidget()->window(); QApplication::activeWindow() != top)
            QApplication::setActiveWindow(top);
        Settle();
        return states;
    }

    // The standard toolbar's buttons after the idle update.
    States ToolbarStates() {
        // Button states are refreshed by the idle update, so without this they could describe the
        // editor that was active before.
        Settle();
        States states;
        SECCustomToolBar* bar = frame->GetToolBarByKind(kToolBarStandard);
        for (int i = 0; bar != nullptr && i < bar->GetButtonCount(); ++i) {
            // Separators and empty ids carry no command. A missing toolbar skips the loop and
            // gives an empty map.
            if (const UINT id = bar->GetItemID(i); id != 0 && id != ID_SEPARATOR)
                states[id] = bar->GetButtonAction(i)->isEnabled();
        }
        return states;
    }

    // A key as the user types it, into the window with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        // The focus is looked up anew for each key, so a key goes wherever the one before it left
        // the focus.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        Settle();
    }

    static bool Shows(const char* title) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title)
                return true;
        }
        return false;
    }

    static std::string TextOf(CWnd* view) {
        CString text;
        view->GetWindowText(text);
        return text.GetString();
    }

    // Owns the application. The frame pointer below is borrowed from it and is valid from SetUp
    // until TearDown destroys the main window.
    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
    std::string folder;
};

// One kind of active editor: how the test brings it forward, and the state of each Edit
// command there (-1: not fixed by the scene).
struct Scene {
    const char* name;
    // A plain function pointer, so each opener is a static function that is handed the running
    // test.
    void (*open)(EditMenu*);
    // The size follows the command list, so a new command needs a column in each row; a row left
    // short would be filled with 0, which means expected disabled.
    int expected[std::size(kEditCommands)];
};

// The openers take the base type because Scene is declared before this class. They cast down to
// reach the fixture's protected members, which C++ allows here only through this class's own type.
// The cast holds because the test that runs the table is built on this class.
class EditMenuScenes : public EditMenu {
public:
    static void TextFile(EditMenu* t) {
        // Typing gives Undo something to take back, and the selection made afterwards gives Cut
        // and Copy something to act on.
        CView* view = static_cast<EditMenuScenes*>(t)->OpenHtmlFile();
        ASSERT_NE(view, nullptr);
        static_cast<EditMenuScenes*>(t)->Key(Qt::Key_X, Qt::NoModifier);
        view->SendMessage(EM_SETSEL, 0, 3);
    }
    // The key and its undo leave Redo available and Undo used up. Nothing is selected, so the row
    // expects Cut and Copy disabled, yet Delete enabled.
    static void TextFileAfterUndo(EditMenu* t) {
        auto* self = static_cast<EditMenuScenes*>(t);
        ASSERT_NE(self->OpenHtmlFile(), nullptr);
        self->Key(Qt::Key_X, Qt::NoModifier);
        self->Key(Qt::Key_Z);
    }
    static void ResultsHtml(EditMenu* t) {
        auto* self = static_cast<EditMenuScenes*>(t);
        CZeltaActionDocument* document = self->OpenActionFile("every_action.zaf");
        ASSERT_NE(document, nullptr);
        CActionsWindow* window = ActionsWindowOf(document);
        // EditResultsHtml is not told which action to edit, so the action must be selected in the
        // tree first.
        self->PickEntry(window, "FindProducts");
        document->EditResultsHtml();
        self->Settle();
        CView* view = self->ActiveView();
        ASSERT_NE(view, nullptr);
        view->SetFocus();
        self->Key(Qt::Key_X, Qt::NoModifier);
        // One character is enough, and the key typed just before makes sure there is one.
        view->SendMessage(EM_SETSEL, 0, 1);
    }
    static void ScriptEditor(EditMenu* t) {
        auto* self = static_cast<EditMenuScenes*>(t);
        ASSERT_NE(self->OpenEditor("PageScript"), nullptr);
        // The script text sits in a control inside the editor, so the selection message goes to
        // the window with the focus and not to the view that OpenEditor returns.
        CWnd* script = CWnd::GetFocus();
        ASSERT_NE(script, nullptr);
        self->Key(Qt::Key_X, Qt::NoModifier);
        script->SendMessage(EM_SETSEL, 0, 3);
    }
    static void ActionsTree(EditMenu* t) {
        auto* self = static_cast<EditMenuScenes*>(t);
        CZeltaActionDocument* document = self->OpenActionFile("every_action.zaf");
        ASSERT_NE(document, nullptr);
        CActionsWindow* window = ActionsWindowOf(document);
        self->PickEntry(window, "SetDefaults");
        // SetUp leaves plain text on the clipboard; copying the action gives the tree something of
        // its own kind to paste.
        self->Key(Qt::Key_C);
    }
    static void ClassFileTree(EditMenu* t) {
        auto* self = static_cast<EditMenuScenes*>(t);
        auto* document = dynamic_cast<CZCFDocument*>(self->OpenActionFile("two_classes.zcf"));
        ASSERT_NE(document, nullptr);
        CActionsWindow* window = document->GetActionView();
        ASSERT_NE(window, nullptr);
        CPtrList* items = window->GetActionItemList();
        ASSERT_TRUE(items != nullptr && !items->IsEmpty());
        // The head of the list is used, so the scene does not depend on the name of an action in
        // the class file.
        auto* first = static_cast<CActionItem*>(items->GetHead());
        // Picked from the keyboard: the class file's outer view stays the frame's active view.
        window->GetTreeCtrl().SetFocus();
        window->GetTreeCtrl().SelectItem(first->GetTreeEntry(window->IsPaneWindow() ? 2 : 1));
        self->Settle();
        self->Key(Qt::Key_C);
    }
    // Nothing is typed or selected in the builders, so their rows leave the clipboard commands and
    // Delete open with -1 and fix the rest.
    static void SearchBuilder(EditMenu* t) {
        ASSERT_NE(static_cast<EditMenuScenes*>(t)->OpenEditor("BrowseProducts"), nullptr);
    }
    static void RecordBuilder(EditMenu* t) {
        ASSERT_NE(static_cast<EditMenuScenes*>(t)->OpenEditor("NewProduct"), nullptr);
    }
};

//                                             Undo Redo Cut Copy Paste Del Find Repl Goto
const Scene kScenes[] = {
    {"HTML file, text typed and selected", &EditMenuScenes::TextFile,
     {1, 0, 1, 1, 1, 1, 1, 1, 1}},
    {"HTML file, typing undone", &EditMenuScenes::TextFileAfterUndo,
     {0, 1, 0, 0, 1, 1, 1, 1, 1}},
    {"action's Results HTML, text typed and selected", &EditMenuScenes::ResultsHtml,
     {1, 0, 1, 1, 1, 1, 1, 1, 1}},
    {"Script editor, script typed and selected", &EditMenuScenes::ScriptEditor,
     {-1, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"actions tree, an action copied", &EditMenuScenes::ActionsTree,
     {0, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"class file's actions tree, an action copied", &EditMenuScenes::ClassFileTree,
     {0, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"Search Builder", &EditMenuScenes::SearchBuilder, {0, 0, -1, -1, -1, -1, 1, 1, 0}},
    {"New Record Builder", &EditMenuScenes::RecordBuilder, {0, 0, -1, -1, -1, -1, 1, 1, 0}},
};

TEST_F(EditMenuScenes, TheMenuOffersWhatTheToolbarOffersAndFindOpensFromItsKey) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        // The framework has already run SetUp once, so each round first takes down the studio that
        // is standing and starts a fresh one. The last studio is left for the framework's own
        // TearDown.
        TearDown();
        SetUp();
        scene.open(this);
        // An assertion inside SetUp or an opener returns from that function only; this check is
        // what ends the test.
        if (HasFatalFailure())
            return;
        // The toolbar is read before the popup opens, since the popup takes the keyboard and could
        // disturb the states being compared.
        const States toolbar = ToolbarStates();
        const States menu = MenuStates();
        for (size_t i = 0; i < std::size(kEditCommands); ++i) {
            const UINT id = kEditCommands[i];
            SCOPED_TRACE("command " + std::to_string(id));
            // Has to be fatal, because at() below throws for a command that the menu lacks.
            ASSERT_EQ(menu.count(id), 1u);
            // A state of -1 skips only the fixed expectation; the comparison with the toolbar
            // still applies.
            if (scene.expected[i] >= 0) {
                EXPECT_EQ(menu.at(id), scene.expected[i] != 0);
            }
            // Commands without a toolbar button have nothing to be compared with.
            if (toolbar.count(id) != 0) {
                EXPECT_EQ(toolbar.at(id), menu.at(id)) << "the toolbar offers otherwise";
            }
        }
        // The popup took the keyboard for a moment; the editor still has it, and its Ctrl+F
        // opens the Find window.
        EXPECT_FALSE(Shows("Find"));
        Key(Qt::Key_F);
        EXPECT_TRUE(Shows("Find"));
    }
}

TEST_F(EditMenu, TheKeysOfAnHtmlEditorReplaceUndoRedoAndPaste) {
    CView* view = OpenHtmlFile();
    ASSERT_NE(view, nullptr);
    // Taken from the view and not from the text written to the file, so both sides of the later
    // comparisons treat line breaks alike.
    const std::string original = TextOf(view);
    // Puts an empty selection at the very start, so the paste lands in front of the text and
    // replaces nothing.
    view->SendMessage(EM_SETSEL, 0, 0);
    Key(Qt::Key_V);
    EXPECT_EQ(TextOf(view), "pasted" + original);
    Key(Qt::Key_Z);
    EXPECT_EQ(TextOf(view), original);
    Key(Qt::Key_Y);
    EXPECT_EQ(TextOf(view), "pasted" + original);
    Key(Qt::Key_H);
    EXPECT_TRUE(Shows("Replace"));
}

TEST_F(EditMenu, GotoPutsTheCaretOnTheChosenLine) {
    CView* view = OpenHtmlFile();
    ASSERT_NE(view, nullptr);
    // Queued before the command is sent, because the dialog runs inside that SendMessage. The
    // callback fills in the line number and its return value serves as the dialog's result.
    corvane::modal::ExpectDialog(CGotoLineDialog::IDD, [](const corvane::modal::Request& request) {
        static_cast<CDialog*>(request.object)->SetDlgItemText(CGotoLineDialog::IDC_LINE, "2");
        return IDOK;
    });
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(kGoto, 0), 0);
    Settle();
    // Confirms that the dialog really came up; without it, a command that did nothing would show
    // only as a wrong caret position.
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    DWORD start = 0;
    DWORD end = 0;
    view->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 18u);  // after "<p>first line</p>" and its line break
    EXPECT_EQ(end, start);
}

TEST_F(EditMenu, TheActionsTreeUndoesADeletionAndRedoesIt) {
    CZeltaActionDocument* document = OpenActionFile("every_action.zaf");
    ASSERT_NE(document, nullptr);
    CActionsWindow* window = ActionsWindowOf(document);
    PickEntry(window, "SetDefaults");
    // The deletion asks first, so the Yes must be waiting before the key is pressed.
    corvane::modal::ExpectMessageBox("Are you sure you want to delete", IDYES);
    Key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(ItemNamed(window, "SetDefaults"), nullptr);
    States menu = MenuStates();
    EXPECT_TRUE(menu[kUndo]);
    EXPECT_FALSE(menu[kRedo]);
    EXPECT_EQ(ToolbarStates()[kUndo], true);
    // One deletion is one step: a single undo brings the action back, empties Undo and fills Redo.
    Key(Qt::Key_Z);
    EXPECT_NE(ItemNamed(window, "SetDefaults"), nullptr);
    menu = MenuStates();
    EXPECT_FALSE(menu[kUndo]);
    EXPECT_TRUE(menu[kRedo]);
    // Redo deletes the action again with no answer queued for a question, and the two states swap
    // back.
    Key(Qt::Key_Y);
    EXPECT_EQ(ItemNamed(window, "SetDefaults"), nullptr);
    menu = MenuStates();
    EXPECT_TRUE(menu[kUndo]);
    EXPECT_FALSE(menu[kRedo]);
}

TEST_F(EditMenu, DebugFileIsOfferedOverAnApplicationFileOnly) {
    struct Case {
        const char* scene;
        bool offered;
    };
    for (const Case& c : {Case{"text", false}, Case{"application", true}}) {
        SCOPED_TRACE(c.scene);
        TearDown();
        SetUp();
        if (c.offered)
            ASSERT_NE(OpenActionFile("every_action.zaf"), nullptr);
        else
            ASSERT_NE(OpenHtmlFile(), nullptr);
        // Stands in for a menu item or button and records the state the frame's update handler
        // sets, so the command can be checked without opening a menu.
        struct Ui : CCmdUI {
            void Enable(BOOL on) override {
                enabled = on != FALSE;
                // This override replaces the base method that would set the flag. In MFC, DoUpdate
                // takes an unset flag to mean that no handler decided, and then calls Enable
                // itself according to whether a command handler exists, which would overwrite the
                // recorded state.
                m_bEnableChanged = TRUE;
            }
            bool enabled = false;
        } ui;
        ui.m_nID = kDebugFile;
        // TRUE asks for a command without a handler to be disabled, so both an absent handler and
        // one that declines count as not offered.
        ui.DoUpdate(frame, TRUE);
        EXPECT_EQ(ui.enabled, c.offered);
    }
}

}  // namespace
