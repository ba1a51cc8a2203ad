// Closing modified documents, in the studio as the program assembles it: each kind of document,
// changed as a user changes it, closed by each way the studio offers and the save question
// answered each way. Yes writes what Ctrl+S would have written, No leaves the file as it was,
// Cancel leaves the studio open with the document open and still modified, so that a Ctrl+S
// afterwards still writes the change.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QWidget>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/view.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/site_dialogs.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/texteditor_registration.h"
#include "support/corvane_home.h"
#include "support/shell_seams.h"
#include "support/source_folder.h"

namespace close_test {

// The file holds the bytes; on a difference, the first line that differs (a whole file would
// bury the report).
testing::AssertionResult Holds(const std::string& path, const std::string& expected,
                               const char* what) {
    const std::string actual = corvane::test::ReadFile(path);
    if (actual == expected)
        return testing::AssertionSuccess();
    // Stops at the first byte that differs, or at the end of the shorter text when one is the
    // start of the other.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Steps back to the start of the line with the difference. For "ab\ncd" against "ab\ncx", at
    // is 4, the newline is found at 2 and from becomes 3. At 0 the search starts at 0, since at -
    // 1 would wrap round to the largest size_t.
    const size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    return testing::AssertionFailure()
           << "the file is not " << what << " (" << actual.size() << " bytes, not "
           << expected.size() << "); from byte " << from << " it holds \""
           << actual.substr(from, 120) << "\" where \"" << expected.substr(from, 120)
           << "\" was expected";
}

// The studio as its program starts it, every library's windows registered, with a copy of the
// examples' project in the test's folder.
class Closing : public corvane::test::GuiTest {
public:
    // Runs before the test and again at each Restart, so everything a start depends on is set here
    // anew. The registrations and the profile value come before the application is made, and the
    // application before its frame is shown.
    void SetUp() override {
        GuiTest::SetUp();
        // These two states are not part of the application object, so a new one does not reset
        // them; without the calls a restarted studio would not behave like a first start.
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
        // Written before InitInstance, so that the start does not bring up a tip that no
        // expectation answers.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "ShowTipOfDay", 0);
        app = std::make_unique<CAdminApplication>();
        // The box comes up inside InitInstance, so its answer has to be waiting before the call.
        corvane::modal::ExpectMessageBox("No external object plugins", IDOK);
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        // The handle is kept beside the pointer because ::IsWindow can still be asked about it
        // once the studio has closed and frame must no longer be used.
        mainWindow = frame->GetSafeHwnd();
        frame->ShowWindow(SW_SHOW);
        QWidget* top = frame->GetWidget()->window();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        // TearDown leaves folder set, so the restarts within one test share a single temporary
        // folder, and files written before a restart are still there after it.
        if (folder.empty())
            folder = corvane::test::MakeTempDir("close");
        Settle();
    }
    void TearDown() override {
        // A test that ended the studio has already destroyed the window and its documents, and
        // then this part is skipped.
        if (::IsWindow(mainWindow)) {
            for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
                CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
                // With the modified flags cleared, closing the documents below raises no save
                // question, which nothing would be waiting to answer.
                for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                    pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
            }
            app->CloseAllDocuments(FALSE);
            frame->DestroyWindow();
        }
        // Cleared before ExitInstance, so the application does not go on holding a window that is
        // gone.
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        app.reset();
        ClearShellSeams();
        GuiTest::TearDown();
    }
    // A new studio, as a new start of the program.
    void Restart() {
        // Calls the fixture's own steps in the middle of a test. The pairs stay balanced: the
        // framework's SetUp is matched by this TearDown, and this SetUp by the framework's
        // TearDown.
        TearDown();
        SetUp();
    }

    void Settle() {
        // Handling events can leave idle work, and idle work can post new events, so the two
        // alternate. The bounds, three rounds with at most four idle calls each, keep a handler
        // that always asks for more from hanging the test.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents();
            for (LONG count = 0; count < 4 && app->OnIdle(count); ++count) {
            }
        }
    }

    // A key as the user types it, into the window with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes wherever the focus is at this moment, so a caller must first put it in the
        // right window. With no focus the assertion leaves only this method, and the caller
        // carries on.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        Settle();
    }
    void Command(UINT id) {
        // SendMessage returns after the command has been handled, including any message box it
        // raised. Settle then deals with what the command posted.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Settle();
    }

    // The project folder: a fresh copy of the examples.
    std::string Project() {
        const std::string project = folder + "/project";
        // QFile::copy does not overwrite an existing file, so a folder left from the previous
        // round would keep its changed files.
        QDir(QString::fromStdString(project)).removeRecursively();
        QDir().mkpath(QString::fromStdString(project));
        const std::string examples = corvane::test::RepositoryFolder() + "/examples";
        for (const QString& name : QDir(QString::fromStdString(examples)).entryList(QDir::Files))
            QFile::copy(QString::fromStdString(examples) + "/" + name,
                        QString::fromStdString(project) + "/" + name);
        return project;
    }

    // Compares addresses and does not look into the document, so it may be given the pointer of
    // one that has been closed and freed.
    bool IsOpen(CDocument* document) const {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;) {
                if (pTemplate->GetNextDoc(d) == document)
                    return true;
            }
        }
        return false;
    }

    static CView* FirstViewOf(CDocument* document) {
        POSITION pos = document->GetFirstViewPosition();
        return pos != nullptr ? document->GetNextView(pos) : nullptr;
    }
    // A class file's document hands out its action view directly. For the others the views are
    // searched and pane windows passed over. The result is null for a document without such a
    // window, such as an HTML file, and callers then fall back to FirstViewOf.
    static CActionsWindow* ActionsWindowOf(CDocument* document) {
        if (auto* classFile = dynamic_cast<CZCFDocument*>(document))
            return classFile->GetActionView();
        for (POSITION pos = document->GetFirstViewPosition(); pos != nullptr;) {
            auto* window = dynamic_cast<CActionsWindow*>(document->GetNextView(pos));
            if (window != nullptr && !window->IsPaneWindow())
                return window;
        }
        return nullptr;
    }
    static CActionItem* ItemNamed(CActionsWindow* window, const char* name) {
        // A null list gives a null position, so the loop does not run and the result is null, as
        // for a name that is not found. With equal names the first in the list is returned.
        CPtrList* items = window->GetActionItemList();
        for (POSITION pos = items != nullptr ? items->GetHeadPosition() : nullptr;
             pos != nullptr;) {
            auto* item = static_cast<CActionItem*>(items->GetNext(pos));
            if (item->GetName() == name)
                return item;
        }
        return nullptr;
    }
    // The entry of the action picked as from the keyboard.
    void PickEntry(CActionsWindow* window, const char* name) {
        CActionItem* item = ItemNamed(window, name);
        ASSERT_NE(item, nullptr) << name;
        // An item has more than one tree entry, and the number picks the one for this sort of
        // window: 2 in a pane window, 1 otherwise.
        HTREEITEM entry = item->GetTreeEntry(window->IsPaneWindow() ? 2 : 1);
        ASSERT_NE(entry, nullptr) << name;
        // The focus is moved as well as the selection, because Key sends its keystroke to the
        // focused widget.
        window->GetTreeCtrl().SetFocus();
        window->GetTreeCtrl().SelectItem(entry);
        Settle();
    }
    // The document's own frame brought to the front with the focus in its view, as a click on
    // its tab does.
    void Front(CDocument* document) {
        CView* view = ActionsWindowOf(document);
        if (view == nullptr)
            view = FirstViewOf(document);
        ASSERT_NE(view, nullptr);
        // The frame is activated before the focus is set, so that the focus ends up in the view
        // chosen here and a following Ctrl+S or File > Close meets this document.
        view->GetParentFrame()->ActivateFrame();
        if (auto* actions = dynamic_cast<CActionsWindow*>(view))
            actions->GetTreeCtrl().SetFocus();
        else
            view->SetFocus();
        Settle();
    }

    // Only app is owned. frame is the application's main window and is set anew by each SetUp, so
    // a copy of it must not be kept across Restart.
    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
    HWND mainWindow = nullptr;
    std::string folder;
};

// --- The documents -------------------------------------------------------------------------------

// An action deleted in an application file's tree.
CDocument* DeleteActionOf(Closing* t, const std::string& path, const char* action) {
    // The cast gives null both when the file does not open and when it opens as another type of
    // document. The caller asserts on the result.
    auto* document = dynamic_cast<CZeltaActionDocument*>(t->app->OpenDocumentFile(path.c_str()));
    if (document == nullptr)
        return nullptr;
    t->Settle();
    CActionsWindow* window = Closing::ActionsWindowOf(document);
    t->PickEntry(window, action);
    // The question appears while the key is being handled, so its answer is set up first.
    corvane::modal::ExpectMessageBox("Are you sure you want to delete", IDYES);
    t->Key(Qt::Key_Delete);
    EXPECT_EQ(Closing::ItemNamed(window, action), nullptr);
    return document;
}

CDocument* DeleteInTree(Closing* t, const std::string& project) {
    return DeleteActionOf(t, project + "/every_action.zaf", "SetDefaults");
}

// A builder's file: the New Record Builder's example, an action of its built group deleted.
CDocument* DeleteInBuilderFile(Closing* t, const std::string& project) {
    return DeleteActionOf(t, project + "/new_record.zaf", "InvalidFunction");
}

// Text typed into an action's editor, which stays open with the focus.
CDocument* TypeInEditor(Closing* t, const std::string& project) {
    // The action's editor is left open on purpose: the typed text is still in it when the document
    // is saved or closed, so the save has to fetch it from there.
    auto* document = dynamic_cast<CZeltaActionDocument*>(
        t->app->OpenDocumentFile((project + "/every_action.zaf").c_str()));
    if (document == nullptr)
        return nullptr;
    t->Settle();
    CActionsWindow* window = Closing::ActionsWindowOf(document);
    CActionItem* item = Closing::ItemNamed(window, "PageScript");
    EXPECT_NE(item, nullptr);
    // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and null is returned for the caller to assert on.
    if (item == nullptr)
        return nullptr;
    window->OpenItemEditor(item);
    t->Settle();
    t->Key(Qt::Key_X);
    t->Key(Qt::Key_Y);
    return document;
}

// An action deleted in a class file's tree.
CDocument* DeleteInClassFile(Closing* t, const std::string& project) {
    auto* document = dynamic_cast<CZCFDocument*>(
        t->app->OpenDocumentFile((project + "/two_classes.zcf").c_str()));
    if (document == nullptr)
        return nullptr;
    t->Settle();
    CActionsWindow* window = document->GetActionView();
    CPtrList* items = window != nullptr ? window->GetActionItemList() : nullptr;
    EXPECT_TRUE(items != nullptr && !items->IsEmpty());
    if (items == nullptr || items->IsEmpty())
        return nullptr;
    // The first action is taken, whatever its name, so the test does not depend on what the
    // example's class contains.
    auto* first = static_cast<CActionItem*>(items->GetHead());
    window->GetTreeCtrl().SetFocus();
    window->GetTreeCtrl().SelectItem(first->GetTreeEntry(1));
    t->Settle();
    corvane::modal::ExpectMessageBox("Are you sure you want to delete", IDYES);
    t->Key(Qt::Key_Delete);
    return document;
}

// Text typed into an HTML file.
CDocument* TypeInHtmlFile(Closing* t, const std::string& project) {
    const std::string path = project + "/page.html";
    // Written only when absent, so a second call in one round keeps the file. Project() empties
    // the folder, so the next round starts from fresh text.
    if (!QFile::exists(QString::fromStdString(path)))
        corvane::test::WriteFile(path, "<p>first line</p>\r\n<p>second</p>\r\n");
    CDocument* document = t->app->OpenDocumentFile(path.c_str());
    if (document == nullptr)
        return nullptr;
    t->Settle();
    Closing::FirstViewOf(document)->SetFocus();
    t->Settle();
    t->Key(Qt::Key_X);
    return document;
}

// One way of changing a document. change opens the named file in the project folder, modifies it
// without saving and returns the document, or null if that failed.
struct DocumentKind {
    const char* name;
    const char* file;
    CDocument* (*change)(Closing*, const std::string&);
    // Whether the sample project lists the file (its closing then also closes the file).
    bool inProject;
};

// Two rows share every_action.zaf but change it differently, so the expected bytes are worked out
// per row and not per file.
const DocumentKind kKinds[] = {
    {"application file, an action deleted in its tree", "every_action.zaf", &DeleteInTree, true},
    {"application file, text typed into an action's editor", "every_action.zaf", &TypeInEditor,
     true},
    {"class file, an action deleted in its tree", "two_classes.zcf", &DeleteInClassFile, true},
    {"a builder's file, an action deleted in its tree", "new_record.zaf", &DeleteInBuilderFile,
     true},
    {"HTML file, text typed", "page.html", &TypeInHtmlFile, false},
};

// --- The ways of closing -------------------------------------------------------------------------

enum class Way {
    kFileClose,
    kTabClose,
    kCloseAll,
    kExit,
    kMainWindowClose,
    kProjectClose,
    kOtherProject,
};

// One row of closings and what should follow from it. The test works out its checks from these
// flags, so a new way needs a row here and a case in CloseBy.
struct ClosingWay {
    const char* name;
    Way way;
    // Whether it ends the studio when nothing is cancelled.
    bool ends;
    // Whether it works on the project's files, the project open.
    bool project;
    // Whether it closes the document (and so asks about it); the document otherwise stays open
    // and modified.
    bool asks = true;
};

// File > Exit appears twice, without and with a project open. Only the last row sets asks, which
// is true by default.
const ClosingWay kWays[] = {
    {"File > Close", Way::kFileClose, false, false},
    {"the document tab's close button", Way::kTabClose, false, false},
    {"Window > Close All", Way::kCloseAll, false, false},
    {"File > Exit", Way::kExit, true, false},
    {"the main window closed by the window manager", Way::kMainWindowClose, true, false},
    {"File > Exit with the project open", Way::kExit, true, true},
    {"Project > Close", Way::kProjectClose, false, true},
    // The documents of the project left stay open.
    {"opening another project", Way::kOtherProject, false, true, false},
};

class ClosingMatrix : public Closing {
protected:
    // Closes by the way, the save question answered so.
    void CloseBy(const ClosingWay& way, CDocument* document, const std::string& project,
                 int answer) {
        // The expectations are set before the command, because the boxes come up while it runs.
        // Project > Close has a question of its own besides the save question.
        if (way.way == Way::kProjectClose)
            corvane::modal::ExpectMessageBox("Close all open documents", IDYES);
        if (way.asks)
            corvane::modal::ExpectMessageBox("Save changes to", answer);
        switch (way.way) {
            case Way::kFileClose:
                Front(document);
                Command(ID_FILE_CLOSE);
                break;
            case Way::kTabClose: {
                CView* view = ActionsWindowOf(document);
                if (view == nullptr)
                    view = FirstViewOf(document);
                // The frame's widget sits inside a QMdiSubWindow, and closing that is what the
                // tab's button does. ID_FILE_CLOSE would take the command route instead.
                QWidget* inner = view->GetParentFrame()->GetWidget();
                auto* sub = qobject_cast<QMdiSubWindow*>(inner->parentWidget());
                ASSERT_NE(sub, nullptr);
                sub->close();
                Settle();
                break;
            }
            case Way::kCloseAll:
                Command(ID_WINDOW_CLOSE_ALL);
                break;
            case Way::kExit:
                Command(ID_APP_EXIT);
                break;
            case Way::kMainWindowClose:
                // Sends the top window a close event, as a window manager does, so this route does
                // not start from ID_APP_EXIT.
                frame->GetWidget()->window()->close();
                Settle();
                break;
            case Way::kProjectClose:
                Command(ID_PROJECT_CLOSE);
                break;
            case Way::kOtherProject: {
                // A copy of the sample under another name has a path of its own, which makes it
                // another project. Opening it raises the same dependencies dialog as the sample
                // does.
                const std::string other = project + "/other.zep";
                QFile::copy(QString::fromStdString(project + "/sample.zep"),
                            QString::fromStdString(other));
                corvane::modal::ExpectDialog(IDD_UNRESOLVED_DEPENDENCIES, IDOK);
                frame->OpenProject(other.c_str());
                Settle();
                break;
            }
        }
    }
};

// What Ctrl+S writes after the change, the file's original, and each closing checked against
// them.
TEST_F(ClosingMatrix, YesWritesWhatCtrlSWouldNoKeepsTheFileCancelKeepsTheChange) {
    // Each kind first gets a round saved with Ctrl+S to learn the expected bytes, then a fresh
    // studio for each closing. A kind in the project has seven asking ways with three answers and
    // one way that does not ask, 22 closings; the HTML file has five ways, 15 closings. That makes
    // 4 * 22 + 15 = 103.
    for (const DocumentKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Restart();
        std::string project = Project();
        const std::string path = project + "/" + kind.file;
        CDocument* document = kind.change(this, project);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->IsModified());
        // Read after the change, which is so far only in memory. page.html may not exist before
        // change has written it.
        const std::string original = corvane::test::ReadFile(path);
        Front(document);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(document->IsModified());
        const std::string expected = corvane::test::ReadFile(path);
        // If saving altered nothing, Yes and No would leave the same bytes and the checks below
        // could not tell them apart.
        ASSERT_NE(expected, original);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());

        for (const ClosingWay& way : kWays) {
            if (way.project && !kind.inProject)
                continue;
            for (const int answer : {IDYES, IDNO, IDCANCEL}) {
                // A way that asks nothing has no answer to vary. It runs once, under IDCANCEL,
                // because its outcome is the same: the document stays open and modified.
                if (!way.asks && answer != IDCANCEL)
                    continue;
                const char* said = answer == IDYES ? "Yes" : answer == IDNO ? "No" : "Cancel";
                SCOPED_TRACE(way.asks ? std::string(way.name) + ", answered " + said : way.name);
                Restart();
                // An earlier round may have saved its change, so the files are copied again before
                // the next one.
                project = Project();
                if (way.project) {
                    // The examples' data sources are not defined here.
                    corvane::modal::ExpectDialog(IDD_UNRESOLVED_DEPENDENCIES, IDOK);
                    ASSERT_TRUE(frame->OpenProject((project + "/sample.zep").c_str()));
                }
                Settle();
                // Made after the project is opened, so the document already belongs to an open
                // project when it is closed.
                document = kind.change(this, project);
                ASSERT_NE(document, nullptr);
                ASSERT_TRUE(document->IsModified());
                // From here on the document may be gone. It is used again only on the branch where
                // IsOpen has confirmed it.
                CloseBy(way, document, project, answer);
                EXPECT_TRUE(corvane::modal::VerifyAndClear());
                if (answer == IDCANCEL || !way.asks) {
                    ASSERT_TRUE(::IsWindow(mainWindow));
                    ASSERT_TRUE(IsOpen(document));
                    EXPECT_TRUE(document->IsModified());
                    // Checked before the save below: the closing must not have written anything
                    // yet.
                    EXPECT_TRUE(Holds(path, original, "the original"));
                    // A cancelled Project > Close keeps the project open with its document.
                    if (way.way == Way::kProjectClose && answer == IDCANCEL) {
                        corvane::shell::CWorkspaceWindowBase* workspace =
                            frame->GetWorkspaceWindow();
                        ASSERT_NE(workspace, nullptr);
                        EXPECT_FALSE(workspace->GetProjectPath().IsEmpty());
                    }
                    // The later save must give the full expected bytes, which shows that the
                    // change itself survived and not just the modified flag.
                    Front(document);
                    Key(Qt::Key_S, Qt::ControlModifier);
                    EXPECT_FALSE(document->IsModified());
                    EXPECT_TRUE(Holds(path, expected, "what Ctrl+S writes"));
                    continue;
                }
                // Checks both directions: a way that ends the studio must destroy the window, and
                // any other must leave it standing.
                EXPECT_EQ(::IsWindow(mainWindow) == FALSE, way.ends);
                if (!way.ends) {
                    EXPECT_FALSE(IsOpen(document));
                }
                if (answer == IDYES) {
                    EXPECT_TRUE(Holds(path, expected, "what Ctrl+S writes"));
                } else {
                    EXPECT_TRUE(Holds(path, original, "the original"));
                }
            }
        }
    }
}

}  // namespace close_test

namespace close_test {

// Two modified files at one exit: each is asked about once, in turn, and each answer holds for
// its own file; Cancel on the first keeps the studio and both files as they were, unasked about
// the second.
TEST_F(Closing, TwoModifiedFilesAtExitEachTakeTheirOwnAnswer) {
    // Four rounds: each of the two commands with Yes then No, and with Cancel. The UINT casts give
    // the list one element type.
    for (const UINT way : {UINT(ID_APP_EXIT), UINT(ID_WINDOW_CLOSE_ALL)}) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(way == ID_APP_EXIT ? "File > Exit" : "Window > Close All") +
                         (cancel ? ", Cancel first" : ", Yes then No"));
            Restart();
            const std::string project = Project();
            const std::string page = project + "/page.html";
            CDocument* html = TypeInHtmlFile(this, project);
            ASSERT_NE(html, nullptr);
            // Both originals are read after the changes, which stay in memory until a save.
            const std::string pageBefore = corvane::test::ReadFile(page);
            CDocument* actions = DeleteInTree(this, project);
            ASSERT_NE(actions, nullptr);
            const std::string zaf = project + "/every_action.zaf";
            const std::string zafBefore = corvane::test::ReadFile(zaf);
            // The order in which the two documents are asked about is not fixed here. The texts
            // are recorded, and the checks below follow the order that was met.
            std::vector<std::string> asked;
            // Makes a handler that notes the question's text and returns the given answer. asked
            // is held by reference, which holds because the command runs within the same round.
            const auto answer = [&asked](int result) {
                return [&asked, result](const corvane::modal::Request& request) {
                    asked.push_back(request.text);
                    return result;
                };
            };
            corvane::modal::Expect({corvane::modal::Kind::kMessageBox,
                                    0,
                                    "Save changes to",
                                    {0, {}, 0, {}, 0, answer(cancel ? IDCANCEL : IDYES)}});
            // After Cancel no second question may come, so none is expected, and the count below
            // must then be 1.
            if (!cancel)
                corvane::modal::Expect({corvane::modal::Kind::kMessageBox,
                                        0,
                                        "Save changes to",
                                        {0, {}, 0, {}, 0, answer(IDNO)}});
            Command(way);
            EXPECT_TRUE(corvane::modal::VerifyAndClear());
            // An assertion and not an expectation, because the lines below index asked.
            ASSERT_EQ(asked.size(), cancel ? 1u : 2u);
            // The first question names one of the two files, and that decides which file got the
            // Yes.
            const bool zafFirst = asked[0].find("every_action.zaf") != std::string::npos;
            if (cancel) {
                EXPECT_TRUE(::IsWindow(mainWindow));
                EXPECT_TRUE(IsOpen(html) && html->IsModified());
                EXPECT_TRUE(IsOpen(actions) && actions->IsModified());
                EXPECT_TRUE(Holds(page, pageBefore, "the original"));
                EXPECT_TRUE(Holds(zaf, zafBefore, "the original"));
                continue;
            }
            // The second question must be about the other file; the same file asked about twice
            // would also give a count of 2.
            EXPECT_NE(asked[1].find(zafFirst ? "page.html" : "every_action.zaf"),
                      std::string::npos);
            EXPECT_EQ(::IsWindow(mainWindow) == FALSE, way == ID_APP_EXIT);
            // Yes for the first asked about, No for the other.
            const std::string& saved = zafFirst ? zaf : page;
            const std::string& kept = zafFirst ? page : zaf;
            // Differing from the original shows only that something was written. The checks at the
            // end look for the change itself.
            EXPECT_NE(corvane::test::ReadFile(saved), zafFirst ? zafBefore : pageBefore);
            EXPECT_TRUE(Holds(kept, zafFirst ? pageBefore : zafBefore, "the original"));
            // The saved application file must no longer mention the deleted action. In the page,
            // the typed x must stand before the first tag, so "x<p>" is found at byte 0.
            if (zafFirst)
                EXPECT_EQ(corvane::test::ReadFile(zaf).find("SetDefaults"), std::string::npos);
            else
                EXPECT_EQ(corvane::test::ReadFile(page).find("x<p>"), 0u);
        }
    }
}

}  // namespace close_test
