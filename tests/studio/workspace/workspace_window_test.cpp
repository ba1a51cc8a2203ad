// The studio's workspace window in a real main frame (offscreen): its tabs, tool tips, the
// Project tab, keyboard cycling, command routing and the views' right-click menu. The views are
// small workspace views of the tests' own, made through the view factories as the studio's
// libraries register theirs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/menu.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/shell_resources.h"
#include "studio/workspace/zelta_workspace_wnd.h"

namespace {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Commands of the test views: each view carries out its own and the shared one.
constexpr UINT kSharedCommand = 40100;
// The test views count up from here: project 40101, sources 40102, objects 40103, snippets 40104.
// The menu ids start at 40120, so they collide with none of these.
constexpr UINT kCommandBase = 40101;
constexpr UINT kRefreshCommand = 40120;
constexpr UINT kMoreCommand = 40121;
constexpr UINT kPropertiesCommand = 40122;

// Serves as the plain view for several tabs: the name tells instances apart in the log, and the
// command is the one id, besides the shared one, that it answers.
class TestView : public CWorkspaceView {
public:
    // In the initializers the name outside the parentheses is the member and the one inside is the
    // parameter, so the body must not read the name parameter after its move.
    TestView(std::string name, UINT command) : name(std::move(name)), command(command) {}
    // Logged when the C++ object dies, not when its window is hidden or its tab removed. The
    // closing test reads the destruction order from these entries.
    ~TestView() override { Log().push_back("gone " + name); }

    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override {
        // The edit needs this window as its parent, so a failure here returns before the edit is
        // tried. The rectangle starts empty; the view is not sized here.
        if (!CreateViewWindow(pWorkspace, name.c_str(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                              pParent, nID))
            return FALSE;
        // The main frame sends commands to the workspace while the focus is inside a view.
        return edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), this, 1);
    }
    void OnActivateView() override { Log().push_back("activate " + name); }
    void OnDeactivateView() override { Log().push_back("deactivate " + name); }
    void OnAddedToWorkspace(CWorkspaceWnd*) override { Log().push_back("added " + name); }
    void OnRemovedFromWorkspace(CWorkspaceWnd*) override { Log().push_back("removed " + name); }

    // Ids other than the view's own and the shared one go to the base class. For the two it knows,
    // the view answers an update request, a query about who handles the command, or the command
    // itself.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nID != command && nID != kSharedCommand)
            return CWorkspaceView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // An update request must not leave a trace in the log, since the routing test checks that
        // asking about a command changes nothing.
        if (nCode == CN_UPDATE_COMMAND_UI) {
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            return TRUE;
        }
        // A handler info pointer means the caller only wants to know whether the command would be
        // handled, so nothing is run or logged, yet the answer below is still TRUE.
        if (nCode == CN_COMMAND && pHandlerInfo == nullptr)
            Log().push_back("run " + name);
        // Other notification codes are refused even for the view's own ids.
        return nCode == CN_COMMAND;
    }

    // The view's own entries go in front of the shared ones, one more after them.
    void FillContextMenu(CMenu* pMenu, int, int) override {
        CMenu more;
        more.CreatePopupMenu();
        more.AppendMenu(MF_STRING, kMoreCommand, "&Deeper");
        CMenu source;
        source.CreatePopupMenu();
        // The check mark lets the menu test see that an item's state survives its insertion into
        // the shown menu, not just its text.
        source.AppendMenu(MF_STRING | MF_CHECKED, kRefreshCommand, "Re&fresh");
        source.AppendMenu(MF_SEPARATOR);
        // Detach gives the submenu's handle over to the source menu; otherwise the destructor of
        // the local object would destroy a popup that the menu still refers to.
        source.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more.Detach()), "&More");
        InsertMenuItems(pMenu, &source);
        // Appended straight to the given menu, which already holds the shared entries, so it ends
        // up after Hide, while the inserted ones come before Allow Docking.
        pMenu->AppendMenu(MF_STRING | MF_GRAYED, kPropertiesCommand, "&Properties");
    }

    std::string name;
    UINT command;
    CEdit edit;
};

// The project view answers the main frame's project operations.
class TestProjectView : public TestView, public CWorkspaceProjectOperations {
public:
    TestProjectView() : TestView("project", kCommandBase) {}

    // The path alone decides whether a project is open: opening or creating one fills it, closing
    // empties it.
    BOOL IsProjectEmpty() override { return path.IsEmpty(); }
    CString GetProjectPath() override { return path; }
    BOOL AddFileToProject(LPCSTR) override { return FALSE; }
    int SaveProject() override { return 0; }
    // The log entry proves that the close command reached the view. Emptying the path makes the
    // view report an empty project from then on, after which the test expects the close command to
    // be disabled.
    BOOL CloseProject() override {
        Log().push_back("close project");
        path.Empty();
        return TRUE;
    }
    // The caller's list is emptied even though nothing is selected, so no old entries remain
    // beside the count of 0.
    int CollectSelectedPaths(BOOL, CStringList& paths) override {
        paths.RemoveAll();
        return 0;
    }
    BOOL IsRootSelected() override { return FALSE; }
    // Accepts whatever path it is given without touching the disk, so the tests can name project
    // files that do not exist.
    BOOL OpenProjectFile(LPCSTR lpszPath) override {
        path = lpszPath;
        return TRUE;
    }
    BOOL NewProject() override {
        path = "/tmp/new.zep";
        return TRUE;
    }
    // Takes the place of asking the user for a file: it reports the preset result and leaves the
    // path as it is.
    BOOL BrowseOpenProject() override { return opens; }
    void ReloadProject() override {}
    CDocument* GetProjectDocument() override { return nullptr; }
    void ResolveDependencies(const TDependencyList&) override {}
    int CollectItemPaths(DWORD, int, BOOL, BOOL, CStringList& paths) override {
        paths.RemoveAll();
        return 0;
    }
    void SaveItemDocuments(DWORD, int, BOOL, BOOL) override {}
    int BindToSourceControl() override { return 0; }
    void RemoveSccBinding(BOOL) override {}
    void RefreshSccState(LPCSTR) override {}

    CString path;
    // Set to FALSE by a test to play an Open that ends without a project.
    BOOL opens = TRUE;
};

// The snippet page holds the snippet tree.
class TestSnippetPage : public TestView, public CSnippetPageViews {
public:
    TestSnippetPage() : TestView("snippets", kCommandBase + 3) {}

    // The tree is tried only after the base has made the page window, its parent. It takes child
    // id 2 because the edit has 1, and sits at 30 to 50, below the edit's 0 to 20.
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override {
        return TestView::CreateInWorkspace(pWorkspace, pParent, nID) &&
               tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), this, 2);
    }
    // The tree is a member, so this pointer is valid just as long as the page. The workspace is
    // expected to return the very same address for view kind 3.
    CWnd* GetSnippetTree() override { return &tree; }
    void LinkViews(CWorkspaceWnd* pWorkspace) override { linkedTo = pWorkspace; }

    // An edit control is enough here, as the tests only need some window with an identity of its
    // own.
    CEdit tree;
    CWorkspaceWnd* linkedTo = nullptr;
};

// Lets a test ask for a command's state without a menu or button behind it, by keeping what the
// handler passes to Enable.
class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    // Does not call the base class, which would try to change a menu item or control, and there is
    // none.
    void Enable(BOOL bOn) override { enabled = bOn != FALSE; }
    bool enabled = false;
};

class WorkspaceWindowFrame : public ShellStartup {
protected:
    // The order matters: the factories and the workspace registration must be in place before
    // LoadFrame, because the workspace and its views have to exist when the frame is looked up
    // below.
    void SetUp() override {
        ShellStartup::SetUp();
        Log().clear();
        // The factory keeps a pointer for the tests and hands the new view out. The fixture never
        // deletes it; the views go when the frame is destroyed.
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceProjectView, [this] {
            project = new TestProjectView;
            return project;
        });
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceDataSourceView, [this] {
            sources = new TestView("sources", kCommandBase + 1);
            return sources;
        });
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceObjectView, [this] {
            objects = new TestView("objects", kCommandBase + 2);
            return objects;
        });
        SetWorkspaceViewFactory(kWorkspaceSnippetPage, [this] {
            snippets = new TestSnippetPage;
            return snippets;
        });
        RegisterWorkspaceWindow();
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr));
        app->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        // The cast yields null for a missing window as well as for one of another class, so the
        // assertion after it covers both before the tabs are read.
        workspace = dynamic_cast<CZeltaWorkspaceWnd*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
        ASSERT_NE(workspace->m_hWnd, nullptr);
        tabs = &workspace->GetTabWnd();
    }
    // The factories capture the fixture, which is gone after the test, so they are replaced by
    // empty ones. Kind 3 is absent from the list because the snippet tree comes from its page and
    // has no factory.
    void TearDown() override {
        ShellStartup::TearDown();
        for (int kind : {1, 2, 4, 5})
            SetWorkspaceViewFactory(kind, {});
    }

    // The views of the tabs, left to right.
    std::vector<CWnd*> Strip() const {
        std::vector<CWnd*> strip;
        for (int i = 0; i < tabs->GetTabCount(); ++i)
            strip.push_back(tabs->GetTabWnd(i));
        return strip;
    }

    // The tab tools must be the given texts, each on the tab at its position.
    void ExpectTools(const std::vector<std::pair<UINT, const char*>>& expected) {
        // An assertion that fails in this helper leaves only the helper; the calling test carries
        // on.
        ASSERT_NE(workspace->GetToolTip(), nullptr);
        CToolTipCtrl& tips = *workspace->GetToolTip();
        // The exact count catches a tool left behind by a removed tab, which the loop over the
        // expected ones would miss.
        EXPECT_EQ(tips.GetToolCount(), static_cast<int>(expected.size()));
        // The index serves both as the place in the list and as the tab's position, so the
        // expected tools must be given from left to right.
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].second);
            CToolInfo info{};
            ASSERT_TRUE(tips.GetToolInfo(info, tabs, expected[i].first));
            CRect tab;
            ASSERT_TRUE(tabs->GetTabRect(static_cast<int>(i), &tab));
            EXPECT_EQ(CRect(info.rect), tab);
            CString text;
            tips.GetText(text, tabs, expected[i].first);
            EXPECT_EQ(std::string(text), expected[i].second);
            // The middle of the tab is that tool's and no other's.
            CToolInfo hit{};
            // The structure's size has to be filled in before the call, as the tool tip control's
            // interface requires.
            hit.cbSize = sizeof(TOOLINFO);
            ASSERT_TRUE(tips.HitTest(tabs, tab.CenterPoint(), &hit));
            EXPECT_EQ(hit.uId, expected[i].first);
        }
    }

    // The frame, workspace and tab pointers are set in SetUp and own nothing; once the frame is
    // destroyed they must not be followed.
    CMainFrame* frame = nullptr;
    CZeltaWorkspaceWnd* workspace = nullptr;
    SEC3DTabWnd* tabs = nullptr;
    // The four view pointers are filled by the factories, so they are null until the workspace has
    // asked for its views.
    TestProjectView* project = nullptr;
    TestView* sources = nullptr;
    TestView* objects = nullptr;
    TestSnippetPage* snippets = nullptr;
};

using Views = std::vector<CWnd*>;
using Events = std::vector<std::string>;

TEST_F(WorkspaceWindowFrame, StartsDockedRightWithThreeIconTabsAndDataSourcesInFront) {
    EXPECT_EQ(workspace->GetDlgCtrlID(), static_cast<int>(kWorkspaceBarId));
    EXPECT_EQ(frame->GetBarDockSide(workspace), static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_TRUE(workspace->IsWindowVisible());

    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));
    QTabWidget* widget = tabs->GetTabWidget();
    for (int i = 0; i < tabs->GetTabCount(); ++i) {
        EXPECT_TRUE(tabs->GetTabLabel(i).IsEmpty());
        EXPECT_FALSE(widget->tabIcon(i).isNull());
        EXPECT_TRUE(tabs->IsTabEnabled(i));
    }
    EXPECT_EQ(tabs->GetActiveWnd(), sources);
    EXPECT_EQ(workspace->GetActiveView(), sources);
    // The starting tabs report no "added" event, unlike a view inserted later; only the one
    // brought to the front is told anything.
    EXPECT_EQ(Log(), (Events{"activate sources"}));
    EXPECT_EQ(GetMainWorkspaceWnd(), workspace);
    EXPECT_EQ(GetActiveWorkspaceView(), sources);

    // The project view exists without a tab; the snippet tree comes from its page.
    EXPECT_EQ(workspace->GetView(1), project);
    EXPECT_FALSE(workspace->HasViewTab(1));
    EXPECT_EQ(workspace->GetView(2), sources);
    // Kind 3 is a window inside the snippet page, so it is compared with the address of the page's
    // member rather than with a tab.
    EXPECT_EQ(workspace->GetView(3), &snippets->tree);
    EXPECT_EQ(workspace->GetView(4), objects);
    EXPECT_EQ(workspace->GetView(5), snippets);
    EXPECT_EQ(snippets->linkedTo, workspace);
    // The snippet tree's tab is its page's.
    EXPECT_TRUE(workspace->HasViewTab(3));
    EXPECT_TRUE(workspace->HasViewTab(5));
    for (int kind : {0, 6, -1})
        EXPECT_EQ(workspace->GetView(kind), nullptr) << kind;
    EXPECT_EQ(sources->GetDlgCtrlID(), static_cast<int>(kDataSourceViewId));
    EXPECT_EQ(objects->GetDlgCtrlID(), static_cast<int>(kObjectViewId));
    EXPECT_EQ(snippets->GetDlgCtrlID(), static_cast<int>(kSnippetPageId));
    EXPECT_EQ(project->GetDlgCtrlID(), static_cast<int>(kProjectViewId));

    // Views that were never added, or none at all.
    TestView stranger("stranger", 0);
    // Removing a view that has no record counts as success, while a null pointer is refused.
    EXPECT_TRUE(workspace->RemoveView(&stranger));
    EXPECT_FALSE(workspace->RemoveView(nullptr));
    EXPECT_EQ(workspace->AddView(nullptr, 0, 0), -1);
    EXPECT_EQ(workspace->InsertView(nullptr, 0, 0, 0), -1);
    EXPECT_FALSE(workspace->ActivateView(&stranger));
    EXPECT_FALSE(workspace->EnableView(nullptr, TRUE));
    // One record for each tab: the project view exists but has no tab yet, so it is not counted.
    EXPECT_EQ(workspace->GetTrackers().GetCount(), 3);
    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));
    EXPECT_EQ(workspace->GetActiveView(), sources);

    // A position past the end puts the record at the head, and its tab first as well.
    TestView extra("extra", 0);
    ASSERT_TRUE(extra.CreateInWorkspace(workspace, tabs, 1234));
    Log().clear();
    // Three records were there before, and the expected result 4 equals the new total; the
    // position 9 is accepted rather than refused.
    EXPECT_EQ(workspace->InsertView(&extra, 9, 0, 390), 4);
    EXPECT_EQ(workspace->GetTrackers().GetHead()->view, &extra);
    EXPECT_EQ(Strip(), (Views{&extra, sources, objects, snippets}));
    EXPECT_TRUE(workspace->RemoveView(&extra));
    // No activate or deactivate appears: inserting and removing a view behind the front one leaves
    // the active view alone.
    EXPECT_EQ(Log(), (Events{"added extra", "removed extra"}));
    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));

    // The tab window fills the bar.
    CRect inside;
    workspace->GetClientRect(&inside);
    CRect strip;
    tabs->GetWindowRect(&strip);
    EXPECT_FALSE(inside.IsRectEmpty());
    // Only the sizes are compared, because one rectangle is in client coordinates and the other in
    // screen coordinates.
    EXPECT_EQ(strip.Size(), inside.Size());
}

TEST_F(WorkspaceWindowFrame, ProjectTabComesInAtTheLeftAndGoesWithTheToolTips) {
    ExpectTools({{390, "Data Sources"}, {723, "Objects"}, {391, "Snippets"}});
    Log().clear();

    EXPECT_TRUE(workspace->ShowProjectTab(TRUE));
    // The result tells whether anything changed, so a second request for a tab already shown gives
    // FALSE.
    EXPECT_FALSE(workspace->ShowProjectTab(TRUE));
    EXPECT_EQ(Strip(), (Views{project, sources, objects, snippets}));
    EXPECT_EQ(workspace->GetActiveView(), project);
    EXPECT_EQ(tabs->GetActiveWnd(), project);
    EXPECT_TRUE(workspace->HasViewTab(1));
    EXPECT_FALSE(tabs->GetTabWidget()->tabIcon(0).isNull());
    // The new view hears that it was added before the old one is deactivated, and is activated
    // last.
    EXPECT_EQ(Log(), (Events{"added project", "deactivate sources", "activate project"}));
    ExpectTools({{101, "Project"}, {390, "Data Sources"}, {723, "Objects"}, {391, "Snippets"}});

    Log().clear();
    EXPECT_TRUE(workspace->RemoveProjectTab());
    EXPECT_FALSE(workspace->ShowProjectTab(FALSE));
    EXPECT_FALSE(workspace->RemoveProjectTab());
    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));
    EXPECT_FALSE(workspace->HasViewTab(1));
    // The project view is told first; its window lives on, hidden.
    ASSERT_FALSE(Log().empty());
    // Only the first entry is fixed; which neighbour becomes active afterwards is left open by
    // this test.
    EXPECT_EQ(Log().front(), "removed project");
    EXPECT_NE(project->m_hWnd, nullptr);
    EXPECT_FALSE(project->IsWindowVisible());
    EXPECT_EQ(workspace->GetView(1), project);
    EXPECT_NE(workspace->GetActiveView(), project);
    ExpectTools({{390, "Data Sources"}, {723, "Objects"}, {391, "Snippets"}});
}

// The tabs show only icons: a pointer resting on one shows its name, also once the bar has been
// laid out anew.
TEST_F(WorkspaceWindowFrame, EachIconTabShowsItsNameUnderThePointer) {
    EXPECT_TRUE(workspace->ShowProjectTab(TRUE));
    frame->GetMainWindow()->resize(1100, 800);
    // The condition never holds, so this is a plain wait that gives the new layout time to settle;
    // its result is of no interest.
    corvane::test::WaitFor([] { return false; }, 50);
    QTabBar* bar = tabs->GetTabWidget()->tabBar();
    std::vector<std::string> shown;
    for (int i = 0; i < bar->count(); ++i) {
        const QPoint at = bar->tabRect(i).center();
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        // sendEvent delivers the event before it returns, so the tip can be read at once, without
        // waiting for a hover delay.
        QCoreApplication::sendEvent(bar, &help);
        // A tab without a tip adds an empty string, which keeps the later names at their positions
        // in the comparison.
        shown.push_back(QToolTip::isVisible() ? QToolTip::text().toStdString() : "");
        QToolTip::hideText();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Project", "Data Sources", "Objects", "Snippets"}));
}

TEST_F(WorkspaceWindowFrame, ProjectCommandsShowAndRemoveTheProjectTab) {
    // Open: the bar comes back if hidden, and the Project tab is in front.
    frame->ShowControlBar(workspace, FALSE, FALSE);
    EXPECT_TRUE(frame->OpenProject("/tmp/site.zep"));
    EXPECT_TRUE(workspace->IsWindowVisible());
    EXPECT_EQ(Strip(), (Views{project, sources, objects, snippets}));
    EXPECT_EQ(workspace->GetActiveView(), project);
    EXPECT_EQ(workspace->GetProjectPath(), "/tmp/site.zep");

    RecordingCmdUI close(ID_PROJECT_CLOSE);
    frame->OnCmdMsg(ID_PROJECT_CLOSE, CN_UPDATE_COMMAND_UI, &close, nullptr);
    EXPECT_TRUE(close.enabled);
    frame->SendMessage(WM_COMMAND, ID_PROJECT_CLOSE);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "close project"), Log().end());
    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));
    // The same object is used again and still holds true from the first request, so false proves
    // that the handler disabled the command.
    frame->OnCmdMsg(ID_PROJECT_CLOSE, CN_UPDATE_COMMAND_UI, &close, nullptr);
    EXPECT_FALSE(close.enabled);

    // New brings the tab back; an Open that opens nothing takes it away.
    frame->SendMessage(WM_COMMAND, ID_PROJECT_NEW);
    EXPECT_EQ(Strip(), (Views{project, sources, objects, snippets}));
    project->opens = FALSE;
    frame->SendMessage(WM_COMMAND, ID_PROJECT_OPEN);
    EXPECT_EQ(Strip(), (Views{sources, objects, snippets}));
}

TEST_F(WorkspaceWindowFrame, ControlGraveCyclesThroughTheTabsBothWays) {
    ASSERT_TRUE(workspace->ShowProjectTab(TRUE));
    // Showing the Project tab put it in front, so the start is moved to sources at position 1. The
    // key presses then go 1, 2, 3, 0 forward and 0, 3, 2 backward.
    ASSERT_TRUE(workspace->ActivateViewTab(corvane::shell::kWorkspaceDataSourceView));
    // Through the frame's accelerators, typed in the view in front.
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        Log().clear();
        // Looked up again for each press, since the press before has changed the view in front and
        // the key must go to that view's edit.
        auto* view = dynamic_cast<TestView*>(workspace->GetActiveView());
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view->edit.GetWidget(), Qt::Key_QuoteLeft, modifiers);
    };
    press(Qt::ControlModifier);
    EXPECT_EQ(Log(), (Events{"deactivate sources", "activate objects"}));
    press(Qt::ControlModifier);
    EXPECT_EQ(Log(), (Events{"deactivate objects", "activate snippets"}));
    // Forward from the last tab: the first.
    press(Qt::ControlModifier);
    EXPECT_EQ(Log(), (Events{"deactivate snippets", "activate project"}));
    EXPECT_EQ(tabs->GetActiveWnd(), project);
    // Backward from the first tab: the last.
    press(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Log(), (Events{"deactivate project", "activate snippets"}));
    press(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Log(), (Events{"deactivate snippets", "activate objects"}));
    EXPECT_EQ(tabs->GetActiveWnd(), objects);
    EXPECT_EQ(workspace->GetActiveView(), objects);

    // A click on a tab changes the active view the same way.
    Log().clear();
    QTabBar* bar = tabs->GetTabWidget()->tabBar();
    corvane::test::ClickAt(bar, bar->tabRect(1).center());
    EXPECT_EQ(Log(), (Events{"deactivate objects", "activate sources"}));
    EXPECT_EQ(workspace->GetActiveView(), sources);

    // While the bar is hidden the commands do nothing.
    frame->ShowControlBar(workspace, FALSE, FALSE);
    Log().clear();
    frame->SendMessage(WM_COMMAND, ID_VIEW_CYCLE_WORKSPACE);
    frame->SendMessage(WM_COMMAND, ID_VIEW_CYCLE_WORKSPACE_BACK);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(workspace->GetActiveView(), sources);
}

TEST_F(WorkspaceWindowFrame, DisabledTabsStayBehindAndTheCyclePassesThem) {
    EXPECT_TRUE(workspace->EnableViewTab(4, FALSE));
    // No view belongs to kind 0, so there is no tab to disable.
    EXPECT_FALSE(workspace->EnableViewTab(0, FALSE));
    Log().clear();
    EXPECT_FALSE(workspace->ActivateViewTab(4));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(workspace->GetActiveView(), sources);

    // FALSE goes forward: from sources at 0 past the disabled objects at 1 to snippets at 2. TRUE
    // below returns over the same gap.
    workspace->CycleTab(FALSE);
    EXPECT_EQ(Log(), (Events{"deactivate sources", "activate snippets"}));
    Log().clear();
    workspace->CycleTab(TRUE);
    EXPECT_EQ(Log(), (Events{"deactivate snippets", "activate sources"}));

    // The shell's snippet commands bring the snippet page to the front through the tree's kind.
    EXPECT_TRUE(workspace->EnableViewTab(4, TRUE));
    Log().clear();
    workspace->ActivateViewTab(3);
    EXPECT_EQ(Log(), (Events{"deactivate sources", "activate snippets"}));
    EXPECT_TRUE(workspace->ActivateViewTab(4));
    EXPECT_EQ(tabs->GetActiveWnd(), objects);
}

TEST_F(WorkspaceWindowFrame, ClosingTheFrameDestroysTheViewsInReverseOrder) {
    ASSERT_TRUE(workspace->ShowProjectTab(TRUE));
    Log().clear();
    frame->DestroyWindow();
    // The frame is gone, so the application must not keep it as its main window.
    app->m_pMainWnd = nullptr;
    EXPECT_EQ(GetMainWorkspaceWnd(), nullptr);
    std::vector<std::string> gone;
    for (const std::string& event : Log())
        if (event.rfind("gone ", 0) == 0)
            gone.push_back(event);
    // This is not the strip read backwards: there objects stands left of snippets, yet it is
    // destroyed before it.
    EXPECT_EQ(gone, (Events{"gone objects", "gone snippets", "gone sources", "gone project"}));
    // Nothing is told to a view once the views go.
    const auto first = std::find(Log().begin(), Log().end(), "gone objects");
    for (auto it = first; it != Log().end(); ++it)
        EXPECT_EQ(it->rfind("gone ", 0), 0u) << *it;
}

TEST_F(WorkspaceWindowFrame, CommandsReachTheActiveTabFirstThenTheTabThatHandlesThem) {
    // The focus in a view makes the frame pass its commands to the workspace.
    sources->edit.SetFocus();
    ASSERT_TRUE(corvane::test::WaitFor(
        [&] { return CWnd::GetFocus() == static_cast<CWnd*>(&sources->edit); }));

    // Every view handles the shared command: the tab in front gets it.
    Log().clear();
    frame->SendMessage(WM_COMMAND, kSharedCommand);
    // All the tabs' views would accept this id, so a single entry shows that routing stops at the
    // first one that does.
    EXPECT_EQ(Log(), (Events{"run sources"}));

    // Asking whether the snippets' command is enabled leaves the strip alone.
    Log().clear();
    RecordingCmdUI ui(kCommandBase + 3);
    EXPECT_TRUE(frame->OnCmdMsg(kCommandBase + 3, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.enabled);
    AFX_CMDHANDLERINFO info{};
    // With a handler info the call is only a question: it returns TRUE for the snippet page's
    // command without running it or changing tabs.
    EXPECT_TRUE(workspace->OnCmdMsg(kCommandBase + 3, CN_COMMAND, nullptr, &info));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(workspace->GetActiveView(), sources);

    // Carrying it out runs it in the snippet page and brings that tab to the front.
    frame->SendMessage(WM_COMMAND, kCommandBase + 3);
    // The command runs while sources is still active; the tab change follows it.
    EXPECT_EQ(Log(), (Events{"run snippets", "deactivate sources", "activate snippets"}));
    EXPECT_EQ(tabs->GetActiveWnd(), snippets);

    // A command nobody handles is the bar's: nothing runs, nothing moves.
    Log().clear();
    EXPECT_FALSE(workspace->OnCmdMsg(40199, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(Log().empty());
}

TEST_F(WorkspaceWindowFrame, RightClickMenuHoldsTheViewEntriesAllowDockingAndHide) {
    std::vector<std::string> items;
    bool docking_checked = false;
    bool refresh_checked = false;
    bool properties_grayed = false;
    corvane::modal::Expectation menu;
    menu.kind = corvane::modal::Kind::kPopupMenu;
    // Called when the popup menu would be shown. It reads the menu there and then, and returns 0
    // instead of a command id.
    menu.answer.callback = [&](const corvane::modal::Request& request) {
        auto* pMenu = static_cast<CMenu*>(request.object);
        for (UINT i = 0; i < pMenu->GetMenuItemCount(); ++i) {
            CString text;
            pMenu->GetMenuString(i, text, MF_BYPOSITION);
            const UINT state = pMenu->GetMenuState(i, MF_BYPOSITION);
            // Ordinary items and separators have no submenu and give null. An item with one is
            // recorded together with its first entry, as in "&More>&Deeper", and skips the id
            // checks.
            if (CMenu* sub = pMenu->GetSubMenu(static_cast<int>(i))) {
                CString inner;
                sub->GetMenuString(0, inner, MF_BYPOSITION);
                items.push_back(std::string(text) + ">" + std::string(inner));
                continue;
            }
            items.push_back((state & MF_SEPARATOR) != 0 ? "-" : std::string(text));
            const UINT id = pMenu->GetMenuItemID(static_cast<int>(i));
            if (id == SECControlBar::kCommandAllowDocking)
                docking_checked = (state & MF_CHECKED) != 0;
            if (id == kRefreshCommand)
                refresh_checked = (state & MF_CHECKED) != 0;
            if (id == kPropertiesCommand)
                properties_grayed = (state & MF_GRAYED) != 0;
        }
        return 0;
    };
    // Has to be set before the message is sent, because the menu comes up while SendMessage is
    // still running.
    corvane::modal::Expect(menu);
    CRect rect;
    objects->GetWindowRect(&rect);
    // The message carries screen coordinates, which is what GetWindowRect gives; the 5 pixels put
    // the point inside the view.
    objects->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(objects->m_hWnd),
                         MAKELPARAM(rect.left + 5, rect.top + 5));
    EXPECT_EQ(items, (std::vector<std::string>{"Re&fresh", "-", "&More>&Deeper", "-",
                                               "&Allow Docking", "&Hide", "&Properties"}));
    EXPECT_TRUE(docking_checked);
    EXPECT_TRUE(refresh_checked);
    EXPECT_TRUE(properties_grayed);

    // Without docking the item is unchecked.
    workspace->EnableDocking(0);
    // Set to true beforehand, so that false can only come from the callback having seen the item
    // unchecked.
    docking_checked = true;
    items.clear();
    corvane::modal::Expect(menu);
    objects->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(objects->m_hWnd),
                         MAKELPARAM(rect.left + 5, rect.top + 5));
    EXPECT_FALSE(docking_checked);
    // Still seven entries: the docking item loses its check mark but stays in the menu.
    EXPECT_EQ(items.size(), 7u);
}

}  // namespace
