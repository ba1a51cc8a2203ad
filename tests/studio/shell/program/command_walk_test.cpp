// Every command the studio offers, as the program wires it: each menu item, toolbar button and
// context-menu item that is enabled in a frame or view is chosen once, in a studio started anew,
// and must show something (a modal window, a window, a document) or change something the user
// can see. An enabled command that does nothing is a command whose window is not there yet: its
// update handler must disable it. Modal windows are answered with their cancel answer.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/afx/recent_file_list.h"
#include "platform/core/shell_execute.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/actions_window.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/sample_data_source.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/texteditor_registration.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/item_view.h"
#include "support/shell_seams.h"
#include "support/source_folder.h"

namespace {

// A command as the user meets it: where it is offered and its id.
struct Command {
    std::string where;
    UINT id = 0;
    bool enabled = false;
    bool checked = false;
    bool context = false;  // chosen in the scene's context menu
};

// Commands that may change nothing the walk sees in its scenes: they read their data anew and show
// it as it was, or set what is set already.
const std::set<UINT> kRefreshCommands = {
    ID_DATASOURCE_RELOAD,  // DataSource > Reload
    ID_SCC_REFRESH_STATUS,  // Project > Source Control > Refresh Status
    ID_OBJECT_REFRESH,  // Objects context menu: Refresh
    ID_WINDOW_ARRANGE,  // Window > Arrange Icons: no window of the scene is minimised
    ID_PALETTE_SELECT,  // the palette's pointer: the tool each studio starts with
    ID_RENAME_ITEM,  // Edit > Rename over an action tree: its rename request has no receiver there
};

// A command's state as a toolbar shows it: an update handler may only set the check, and then
// the command is enabled when a handler carries it out.
class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        enabled = bOn != FALSE;
    }
    void SetCheck(int nCheck) override { checked = nCheck; }
    void Update(CWnd* frame) { DoUpdate(frame, TRUE); }
    bool enabled = false;
    int checked = 0;
};

std::string Text(const QString& text) {
    return text.toStdString();
}

// The studio as the program starts it, in a folder of its own.
class StudioProgram : public corvane::test::GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // Every modal window is answered with its cancel answer and counts as shown.
        corvane::modal::EnableScripting([](const std::string&) {});
        folder = QDir::tempPath().toStdString() + "/command_walk_" +
                 std::to_string(QCoreApplication::applicationPid());
        QDir().mkpath(QString::fromStdString(folder));
        // Addresses and files opened outside the studio land in a log instead of a browser.
        const std::string opener = folder + "/opener.sh";
        QFile script(QString::fromStdString(opener));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\necho \"$1\" >> '" + folder + "/opened.log'\n").c_str());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        corvane::win::SetShellOpenCommand(opener);
    }
    void TearDown() override {
        Stop();
        corvane::win::SetShellOpenCommand("");
        QDir(QString::fromStdString(folder)).removeRecursively();
        corvane::modal::ClearRecords();
        GuiTest::TearDown();
    }

    // Every library's windows registered, in the program's order.
    void Start() {
        corvane::texteditor::RegisterTextEditor();
        corvane::shell::RegisterStudioWindows();
        corvane::editors::RegisterActionEditors();
        corvane::dbeditors::RegisterDatabaseEditors();
        corvane::builders::RegisterBuilders();
        corvane::dialogs::RegisterDialogs();
        // No splash: it goes by itself after its time, which would read as a change the scene
        // made on its own (the walk's studios start hundreds of times).
        corvane::shell::Parts().createSplash = nullptr;
        RegisterRegistryStrings();
        RegisterShellResources();
        // The examples' data source, as the program makes it at its first start.
        std::string problem;
        EXPECT_TRUE(EnsureSampleDataSource(&problem)) << problem;
        app = std::make_unique<CAdminApplication>();
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        Settle();
    }
    void Stop() {
        if (app == nullptr)
            return;
        // As the program ends: the documents close first, their frames with them (an editor's
        // frame closing while the main window goes finds the workspace's views gone).
        if (CWnd* main = app->m_pMainWnd; main != nullptr && ::IsWindow(main->m_hWnd)) {
            app->CloseAllDocuments(TRUE);
            main->DestroyWindow();
        }
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        ClearShellSeams();
        corvane::modal::VerifyAndClear();
        // A program started anew has nothing on its action clipboard.
        corvane::editors::ActionClipboard().Clear();
    }
    // Lets posted messages and the idle updates run.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents();
            if (app != nullptr)
                for (LONG count = 0; count < 4 && app->OnIdle(count); ++count) {
                }
        }
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::WriteOnly))
            file.write(content.c_str());
        return path;
    }

    // The view of a workspace tab, in front and with the focus.
    CWnd* WorkspaceView(int kind) {
        frame->ShowWorkspaceTab(kind);
        CWnd* view = frame->GetWorkspaceWindow() != nullptr
                         ? frame->GetWorkspaceWindow()->GetView(kind)
                         : nullptr;
        if (view != nullptr)
            view->SetFocus();
        Settle();
        return view;
    }

    // The text view of a file the studio opened, with the focus.
    CWnd* OpenTextFile(const std::string& name, const std::string& content) {
        const std::string path = WriteFile(name, content);
        EXPECT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
        Settle();
        CFrameWnd* active = frame->GetActiveFrame();
        CView* view = active != nullptr && active != frame ? active->GetActiveView() : nullptr;
        if (view != nullptr)
            view->SetFocus();
        Settle();
        return view;
    }

    std::string folder;
    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
};

class CommandWalk : public StudioProgram {
public:
    // --- What the user can choose --------------------------------------------------------------

    void CollectMenu(CMenu* menu, const std::string& path, std::vector<Command>& out) {
        // The frame updates a popup's items as it opens.
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->m_hMenu), 0);
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
            CString text;
            menu->GetMenuString(i, text, MF_BYPOSITION);
            const std::string where = path + " > " + text.GetString();
            if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i))) {
                CollectMenu(sub, where, out);
                continue;
            }
            const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
            const UINT id = menu->GetMenuItemID(static_cast<int>(i));
            if ((state & MF_SEPARATOR) != 0 || id == 0)
                continue;
            out.push_back(
                {where, id, (state & (MF_GRAYED | MF_DISABLED)) == 0, (state & MF_CHECKED) != 0});
        }
    }

    std::vector<Command> Commands(CWnd* contextView) {
        std::vector<Command> out;
        if (CMenu* bar = frame->GetMenu())
            for (UINT i = 0; i < bar->GetMenuItemCount(); ++i) {
                CString text;
                bar->GetMenuString(i, text, MF_BYPOSITION);
                if (CMenu* popup = bar->GetSubMenu(static_cast<int>(i)))
                    CollectMenu(popup, std::string("menu ") + text.GetString(), out);
            }
        for (int kind : {kToolBarStandard, kToolBarAttributes, kToolBarActions, kToolBarHtml}) {
            SECCustomToolBar* bar = frame->GetToolBarByKind(kind);
            for (int i = 0; bar != nullptr && i < bar->GetButtonCount(); ++i) {
                const UINT id = bar->GetItemID(i);
                if (id == 0 || id == ID_SEPARATOR)
                    continue;
                RecordingCmdUI ui(id);
                ui.Update(frame);
                out.push_back({"toolbar " + std::to_string(kind) + " button " + std::to_string(id),
                               id, ui.enabled, ui.checked != 0});
            }
        }
        if (contextView != nullptr)
            for (Command& c : ContextMenu(contextView, 0))
                out.push_back(c);
        return out;
    }

    // Opens the view's context menu; with a command, chooses it.
    std::vector<Command> ContextMenu(CWnd* view, UINT choose) {
        std::vector<Command> entries;
        corvane::modal::Expectation e;
        e.kind = corvane::modal::Kind::kPopupMenu;
        e.answer.callback = [&](const corvane::modal::Request& request) {
            std::function<void(CMenu*, const std::string&)> walk = [&](CMenu* menu,
                                                                       const std::string& path) {
                for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
                    CString text;
                    menu->GetMenuString(i, text, MF_BYPOSITION);
                    if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i))) {
                        walk(sub, path + " > " + text.GetString());
                        continue;
                    }
                    const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
                    const UINT id = menu->GetMenuItemID(static_cast<int>(i));
                    if ((state & MF_SEPARATOR) != 0 || id == 0)
                        continue;
                    entries.push_back({path + " > " + text.GetString(), id,
                                       (state & (MF_GRAYED | MF_DISABLED)) == 0,
                                       (state & MF_CHECKED) != 0, true});
                }
            };
            walk(static_cast<CMenu*>(request.object), "context menu");
            return static_cast<int>(choose);
        };
        corvane::modal::Expect(e);
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd),
                          MAKELPARAM(10, 10));
        return entries;
    }

    // --- What the user can see -----------------------------------------------------------------

    std::vector<std::string> Snapshot(const std::vector<Command>& commands) {
        std::vector<std::string> lines;
        auto add = [&](std::string line) { lines.push_back(std::move(line)); };
        add("modal windows " + std::to_string(corvane::modal::Records().size()));
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible())
                continue;
            std::ostringstream line;
            line << w << ' ' << w->metaObject()->className() << ' ' << w->geometry().x() << ','
                 << w->geometry().y() << ' ' << w->width() << 'x' << w->height() << " \""
                 << Text(w->windowTitle()) << '"';
            if (auto* edit = qobject_cast<QTextEdit*>(w))
                line << " text " << Text(edit->toPlainText()) << " sel "
                     << edit->textCursor().selectionStart() << '-'
                     << edit->textCursor().selectionEnd();
            if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
                line << " text " << Text(edit->toPlainText()) << " sel "
                     << edit->textCursor().selectionStart() << '-'
                     << edit->textCursor().selectionEnd();
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                line << " text " << Text(edit->text());
            if (auto* label = qobject_cast<QLabel*>(w))
                line << " label " << Text(label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                line << " button " << Text(button->text()) << ' ' << button->isChecked();
            if (auto* tabs = qobject_cast<QTabBar*>(w))
                line << " tab " << tabs->currentIndex() << '/' << tabs->count();
            if (auto* items = qobject_cast<QAbstractItemView*>(w)) {
                line << " current " << items->currentIndex().row();
                if (items->selectionModel() != nullptr)
                    line << " selected " << items->selectionModel()->selectedIndexes().size();
                if (items->model() != nullptr)
                    line << " rows " << items->model()->rowCount();
            }
            add(line.str());
        }
        std::ostringstream focus;
        focus << "focus " << QApplication::focusWidget() << " active "
              << QApplication::activeWindow();
        add(focus.str());
        add("clipboard " + Text(QApplication::clipboard()->text()));
        // Actions go to the studio's own clipboard.
        add("action clipboard " +
            std::to_string(corvane::editors::ActionClipboard().m_items.GetCount()));
        for (const Command& c : commands) {
            RecordingCmdUI ui(c.id);
            ui.Update(frame);
            add("command " + std::to_string(c.id) + ' ' + std::to_string(ui.enabled) + ' ' +
                std::to_string(ui.checked));
        }
        for (UINT indicator : {ID_INDICATOR_OVR}) {
            RecordingCmdUI ui(indicator);
            ui.Update(frame);
            add("indicator " + std::to_string(indicator) + ' ' + std::to_string(ui.enabled));
        }
        SECStatusBar& status = frame->GetStatusBar();
        for (int i = 0; status.m_hWnd != nullptr && i < status.GetCount(); ++i)
            add("status " + std::to_string(i) + ' ' + status.GetPaneText(i).GetString());
        CPtrList documents;
        app->GetOpenDocuments(&documents, FALSE, TRUE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
            auto* doc = static_cast<CDocument*>(documents.GetNext(pos));
            add(std::string("document ") + doc->GetTitle().GetString() + ' ' +
                std::to_string(doc->IsModified()));
        }
        for (const QFileInfo& file : QDir(QString::fromStdString(folder))
                                         .entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            add("file " + Text(file.fileName()) + ' ' + std::to_string(file.size()) + ' ' +
                std::to_string(file.lastModified().toMSecsSinceEpoch()));
        }
        return lines;
    }

    // A recent file that is open already only comes to the front, where it may be.
    bool NamesAnOpenDocument(const Command& command) {
        if (command.id < ID_FILE_MRU_FIRST || command.id > ID_FILE_MRU_FIRST + 15)
            return false;
        CPtrList documents;
        app->GetOpenDocuments(&documents, FALSE, TRUE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
            const CString path = static_cast<CDocument*>(documents.GetNext(pos))->GetPathName();
            if (!path.IsEmpty() && command.where.find(path.GetString()) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<CString> RecentFiles() const {
        std::vector<CString> files;
        for (int i = 0; app->m_pRecentFileList != nullptr && i < app->m_pRecentFileList->GetSize();
             ++i)
            files.push_back((*app->m_pRecentFileList)[i]);
        return files;
    }
    void SetRecentFiles(const std::vector<CString>& files) {
        CRecentFileList* list = app->m_pRecentFileList;
        ASSERT_NE(list, nullptr);
        while (list->GetSize() > 0)
            list->Remove(0);
        for (auto file = files.rbegin(); file != files.rend(); ++file)
            list->Add(*file);
    }

    bool Opened() const { return QFile::exists(QString::fromStdString(folder + "/opened.log")); }

    // Every enabled command of the scene, each in a studio started anew; the scene's context
    // menu comes from the view the scene answers.
    void Walk(const std::function<CWnd*(CommandWalk*)>& scene) {
        ASSERT_EQ(app, nullptr);
        Start();
        // A chosen command may change the stored recent-file list (a missing file leaves it):
        // every studio of the walk starts from the list its commands were collected with.
        const std::vector<CString> recent = RecentFiles();
        CWnd* contextView = scene(this);
        Settle();
        const std::vector<Command> commands = Commands(contextView);
        Stop();
        ASSERT_FALSE(commands.empty());
        int chosen = 0;
        for (const Command& command : commands) {
            if (!command.enabled)
                continue;
            SCOPED_TRACE(command.where + " (" + std::to_string(command.id) + ")");
            Start();
            if (HasFatalFailure())
                return;
            SetRecentFiles(recent);
            CWnd* view = scene(this);
            Settle();
            // The first look runs the updates, which may move the focus (Find does).
            Snapshot(commands);
            Settle();
            const std::vector<std::string> before = Snapshot(commands);
            // A scene that changes by itself would hide a command that does nothing.
            Settle();
            ASSERT_EQ(Snapshot(commands), before);
            QFile::remove(QString::fromStdString(folder + "/opened.log"));
            if (command.context) {
                ASSERT_NE(view, nullptr);
                // Opening the menu is not the command: its record is left out.
                const size_t records = corvane::modal::Records().size();
                ContextMenu(view, command.id);
                EXPECT_EQ(corvane::modal::Records().size(), records + 1);
            } else {
                frame->SendMessage(WM_COMMAND, MAKEWPARAM(command.id, 0), 0);
            }
            ++chosen;
            if (app->m_pMainWnd == nullptr || !::IsWindow(app->m_pMainWnd->m_hWnd)) {
                // The command ended the studio: that is what it shows.
                app->m_pMainWnd = nullptr;
                Stop();
                continue;
            }
            Settle();
            std::vector<std::string> after = Snapshot(commands);
            if (command.context)
                after[0] = "modal windows " + std::to_string(corvane::modal::Records().size() - 1);
            const bool changed =
                before != after || corvane::test::WaitFor([&] { return Opened(); }, 300);
            EXPECT_TRUE(changed || kRefreshCommands.count(command.id) != 0 ||
                        NamesAnOpenDocument(command))
                << "the command is enabled but shows nothing and changes nothing";
            Stop();
        }
        EXPECT_GT(chosen, 0);
    }
};

// The scenes the user meets commands in; each returns the view whose context menu it offers.
using WalkScene = CWnd* (*)(CommandWalk*);

CWnd* EmptyStudio(CommandWalk*) {
    return nullptr;
}

CWnd* TextFile(CommandWalk* t) {
    t->OpenTextFile("page.html", "<p>text of the page</p>\n");
    return nullptr;
}

// A text file typed in, then a paste taken back (Undo and Redo both have work), the typed text
// selected, and text on the clipboard.
CWnd* EditedTextFile(CommandWalk* t) {
    t->OpenTextFile("notes.txt", "first line\n");
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr);
    if (focus != nullptr)
        QTest::keyClicks(focus, "a");
    QApplication::clipboard()->setText("pasted");
    t->Settle();
    t->frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_EDIT_PASTE, 0), 0);
    t->Settle();
    t->frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 0), 0);
    t->Settle();
    // What was typed selected, so that Cut, Copy and Delete have it.
    if (focus != nullptr)
        QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
    t->Settle();
    return nullptr;
}

// A copy of an example in the walk's folder (Save writes it), opened.
CDocument* OpenExample(CommandWalk* t, const char* name) {
    const std::string path = t->folder + "/" + name;
    QFile::remove(QString::fromStdString(path));
    QFile::copy(QString::fromStdString(corvane::test::RepositoryFolder() + "/examples/" + name),
                QString::fromStdString(path));
    CDocument* document = t->app->OpenDocumentFile(path.c_str());
    EXPECT_NE(document, nullptr) << name;
    return document;
}

CWnd* ApplicationFile(CommandWalk* t) {
    OpenExample(t, "catalogue.zaf");
    return nullptr;
}

// An application file with its first action picked in the tree, as from the keyboard.
CWnd* ActionPicked(CommandWalk* t) {
    CDocument* document = OpenExample(t, "catalogue.zaf");
    CActionsWindow* window = nullptr;
    for (POSITION pos = document != nullptr ? document->GetFirstViewPosition() : nullptr;
         pos != nullptr && window == nullptr;)
        window = dynamic_cast<CActionsWindow*>(document->GetNextView(pos));
    CPtrList* items = window != nullptr ? window->GetActionItemList() : nullptr;
    EXPECT_TRUE(items != nullptr && !items->IsEmpty());
    if (items == nullptr || items->IsEmpty())
        return nullptr;
    auto* first = static_cast<CActionItem*>(items->GetHead());
    window->GetTreeCtrl().SetFocus();
    window->GetTreeCtrl().SelectItem(first->GetTreeEntry(window->IsPaneWindow() ? 2 : 1));
    t->Settle();
    return &window->GetTreeCtrl();
}

CWnd* ProjectTab(CommandWalk* t) {
    // The project and every file it lists beside it, so that none of them is missing.
    const QString examples = QString::fromStdString(corvane::test::RepositoryFolder() + "/examples/");
    const QString folder = QString::fromStdString(t->folder + "/");
    QFile project(examples + "sample.zep");
    EXPECT_TRUE(project.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QByteArray& line : project.readAll().split('\n')) {
        if (const QByteArray listed = line.trimmed(); listed.startsWith("SOURCE=:")) {
            // Each studio of the walk starts from the files as they are in the repository.
            const QString name = QString::fromLatin1(listed.mid(8));
            QFile::remove(folder + name);
            EXPECT_TRUE(QFile::copy(examples + name, folder + name)) << name.toStdString();
        }
    }
    QFile::copy(examples + "sample.zep", folder + "sample.zep");
    EXPECT_TRUE(t->frame->OpenProject((t->folder + "/sample.zep").c_str()));
    return t->WorkspaceView(corvane::shell::kWorkspaceProjectView);
}

// The first entry under a top entry of the tree picked (a project's file, a data source).
void PickFirstChild(CommandWalk* t, CTreeCtrl& tree) {
    HTREEITEM child = nullptr;
    for (HTREEITEM top = tree.GetRootItem(); top != nullptr && child == nullptr;
         top = tree.GetNextSiblingItem(top)) {
        tree.Expand(top, TVE_EXPAND);
        t->Settle();
        child = tree.GetChildItem(top);
    }
    ASSERT_NE(child, nullptr);
    tree.SetFocus();
    tree.SelectItem(child);
    t->Settle();
}

CWnd* ProjectItemPicked(CommandWalk* t) {
    auto* view = dynamic_cast<CItemView*>(ProjectTab(t));
    EXPECT_NE(view, nullptr);
    if (view == nullptr)
        return nullptr;
    PickFirstChild(t, view->GetTree());
    return view;
}

CWnd* DataSourcesTab(CommandWalk* t) {
    return t->WorkspaceView(corvane::shell::kWorkspaceDataSourceView);
}

CWnd* DataSourcePicked(CommandWalk* t) {
    auto* view = dynamic_cast<CDataSourceView*>(DataSourcesTab(t));
    EXPECT_NE(view, nullptr);
    if (view == nullptr)
        return nullptr;
    PickFirstChild(t, view->GetTree());
    return view;
}

CWnd* ObjectsTab(CommandWalk* t) {
    return t->WorkspaceView(corvane::shell::kWorkspaceObjectView);
}

TEST_F(CommandWalk, EveryCommandOfTheEmptyStudioDoesSomething) {
    Walk(EmptyStudio);
}

TEST_F(CommandWalk, EveryCommandOverATextFileDoesSomething) {
    Walk(TextFile);
}

TEST_F(CommandWalk, EveryCommandOverAnEditedTextFileDoesSomething) {
    Walk(EditedTextFile);
}

TEST_F(CommandWalk, EveryCommandOverAnApplicationFileDoesSomething) {
    Walk(ApplicationFile);
}

TEST_F(CommandWalk, EveryCommandOverAPickedActionDoesSomething) {
    Walk(ActionPicked);
}

TEST_F(CommandWalk, EveryCommandOfTheProjectTabDoesSomething) {
    Walk(ProjectTab);
}

TEST_F(CommandWalk, EveryCommandOverAPickedProjectFileDoesSomething) {
    Walk(ProjectItemPicked);
}

TEST_F(CommandWalk, EveryCommandOfTheDataSourcesTabDoesSomething) {
    Walk(DataSourcesTab);
}

TEST_F(CommandWalk, EveryCommandOverAPickedDataSourceDoesSomething) {
    Walk(DataSourcePicked);
}

TEST_F(CommandWalk, EveryCommandOfTheObjectsTabDoesSomething) {
    Walk(ObjectsTab);
}

// The commands the scenes above do not enable, each with what enables it; any other command that
// is offered must be enabled in a scene, else the user may meet a command that can never be chosen.
const std::map<UINT, std::string> kNeverEnabled = {
    {32774, "Attributes > No Results HTML: a search action picked"},
    {32883, "Attributes > SQL Query: a database action picked"},
    {32929, "context menu Rename: the menu of a picked action"},
    {32931, "Attributes > Ungroup: a group of actions picked"},
    {32940, "Edit > Snippet > New: the snippets tab in front"},
    {32941, "Edit > Snippet > New Folder: the snippets tab in front"},
    {33039, "DataSource > New DataSource: a kind of data source picked"},
    {33047, "Attributes > Set Data Source: a database action picked"},
    {33048, "DataSource > Select Tables: a table of a data source picked"},
    {33051, "DataSource > Primary Key: a column picked"},
    {33137, "Source Control > Get Latest Version: a project under source control"},
    {33138, "Source Control > Check Out: a project under source control"},
    {33139, "Source Control > Check In: a file checked out"},
    {33140, "Source Control > Undo Check Out: a file checked out"},
    {33141, "Source Control > Add: a project with a source-control provider"},
    {33142, "Source Control > Remove: a project under source control"},
    {33143, "Source Control > Refresh Status: a project under source control"},
    {33144, "Source Control > Browser: a project under source control"},
    {33159, "Object > Add: an object plugin installed"},
    {33160, "objects context menu Remove: an object picked"},
    {33161, "objects context menu Refresh All: objects listed"},
    {33181, "Project > Add Site: sites defined (Define Sites)"},
    {33188, "project context menu Remove: a site picked"},
    {33221, "project context menu Browse Site: a default site"},
};

TEST_F(CommandWalk, EveryOfferedCommandIsEnabledInSomeScene) {
    std::map<UINT, std::string> offered;
    std::set<UINT> enabled;
    for (WalkScene scene : {EmptyStudio, TextFile, EditedTextFile, ApplicationFile, ActionPicked,
                            ProjectTab, ProjectItemPicked, DataSourcesTab, DataSourcePicked,
                            ObjectsTab}) {
        Start();
        ASSERT_FALSE(HasFatalFailure());
        CWnd* view = scene(this);
        Settle();
        for (const Command& c : Commands(view)) {
            offered.emplace(c.id, c.where);
            if (c.enabled)
                enabled.insert(c.id);
        }
        Stop();
    }
    std::map<UINT, std::string> never;
    for (const auto& [id, where] : offered)
        if (enabled.count(id) == 0)
            never.emplace(id, where);
    std::ostringstream listed;
    for (const auto& [id, where] : never)
        listed << id << " " << where << (kNeverEnabled.count(id) != 0 ? " (listed)" : "") << "\n";
    EXPECT_EQ(never.size(), kNeverEnabled.size()) << listed.str();
    for (const auto& [id, reason] : kNeverEnabled)
        EXPECT_EQ(never.count(id), 1u) << id << " is enabled somewhere now: " << reason;
}

// The title of each popup menu that opens while the action runs; each is closed as soon as it
// shows, as the user would with Escape.
std::vector<std::string> MenusOpenedBy(const std::function<void()>& action) {
    std::vector<std::string> titles;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&titles]() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            titles.push_back(Text(menu->title()));
            menu->close();
        }
    });
    closer.start(1);
    action();
    // The key opens the menu once it is handled; the menu closes in the timer's hands.
    corvane::test::WaitFor([&titles] { return !titles.empty(); }, 2000);
    return titles;
}

std::string ViewText(CWnd* view) {
    CString text;
    view->GetWindowText(text);
    return text.GetString();
}

TEST_F(StudioProgram, ArrangeIconsLinesTheMinimisedWindowsUpAlongTheBottom) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    frame->ShowWindow(SW_SHOW);
    OpenTextFile("one.txt", "one\n");
    OpenTextFile("two.txt", "two\n");
    OpenTextFile("three.txt", "three\n");
    auto* area = frame->GetWidget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    // Two minimised where the user left them; the third stays open and is not moved.
    windows[0]->showMinimized();
    windows[1]->showMinimized();
    windows[0]->move(120, 30);
    windows[1]->move(10, 60);
    Settle();
    const QPoint open = windows[2]->pos();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_ARRANGE, 0), 0);
    Settle();
    const int bottom = area->viewport()->height();
    EXPECT_EQ(windows[0]->geometry().bottomLeft(), QPoint(0, bottom - 1));
    EXPECT_EQ(windows[1]->geometry().topLeft(),
              QPoint(windows[0]->width(), bottom - windows[1]->height()));
    EXPECT_EQ(windows[2]->pos(), open);
}

TEST_F(StudioProgram, MenuKeysOpenTheMenusAlsoFromATextView) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    CWnd* view = OpenTextFile("notes.txt", "first line\n");
    ASSERT_NE(view, nullptr);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    const std::string before = ViewText(view);
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* menu;
    };
    const Case cases[] = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "&File"},
        {"Alt+W", Qt::Key_W, Qt::AltModifier, "&Window"},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, "&Help"},
        {"F10", Qt::Key_F10, Qt::NoModifier, "&File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typing->setFocus();
        const std::vector<std::string> opened =
            MenusOpenedBy([&] { QTest::keyClick(typing, c.key, c.modifiers); });
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.menu);
        EXPECT_EQ(ViewText(view), before) << "the key typed into the file";
    }
}

}  // namespace
