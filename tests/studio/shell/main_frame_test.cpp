// The studio's start-up, main frame and document templates, on real windows (offscreen) with the
// other libraries' windows stood in by the doubles of shell_doubles.h.

#include "studio/shell/main_frame.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QTabBar>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "data/data_source.h"
#include "engine/vocabulary.h"
#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/sec/sec_workspace_manager.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/services/html_pages.h"
#include "studio/services/property_window.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/action_doc_template.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/toolbar_manager.h"

namespace {

using shell_doubles::IndexOf;
using shell_doubles::Logged;

// The layout a frame keeps is the login name's; tests choose the name.
class LoginFrame : public CMainFrame {
public:
    // The name is copied into a CString member, so the frame doesn't depend on the caller's string
    // staying alive.
    explicit LoginFrame(const char* login) : m_login(login) {}

protected:
    // Returning TRUE with the chosen name makes the frame file its layout under that name, whoever
    // runs the tests. A test can thus play several users in one process.
    BOOL GetLoginName(CString& name) override {
        name = m_login;
        return TRUE;
    }

private:
    CString m_login;
};

// Creates the configuration key if it isn't there and stores one value under the given root. It
// returns void because ASSERT_EQ may only be used in such functions. A failed assertion leaves
// this helper but not the calling test. Settings read at start-up have to be written before
// Start().
void WriteConfigurationDword(HKEY root, const char* name, DWORD value) {
    CString key;
    key.LoadString(IDS_REG_CONFIGURATION_KEY);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

// Reads one value back from the current user's key. A result of 0xFFFFFFFF means nothing was read,
// so a missing value can't pass for a stored 0, which is what the word wrap test looks for.
DWORD ReadConfigurationDword(const char* name) {
    CString key;
    key.LoadString(IDS_REG_CONFIGURATION_KEY);
    HKEY handle = nullptr;
    DWORD value = 0xFFFFFFFF;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return value;
    // RegQueryValueExA takes the buffer's size here and writes back the number of bytes, so it
    // can't be a constant.
    DWORD size = sizeof value;
    RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(handle);
    return value;
}

TEST_F(ShellStartup, RunsItsStepsInOrderAndBuildsTheFrame) {
    // Switched on beforehand so that the later check for "off" proves that starting resets it, not
    // merely that it was off to begin with.
    SetBindParametersSwitch(true);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsWindowVisible());

    // Cache, handlers and container come before the frame; the splash after it.
    EXPECT_EQ(IndexOf("cache limit "), 0);
    // These comparisons chain: index before load, load before workspace, workspace before splash.
    // Moving a start-up step across one of its neighbours breaks the link between them.
    EXPECT_LT(IndexOf("cache index"), IndexOf("cache load"));
    EXPECT_LT(IndexOf("cache load"), IndexOf("workspace create"));
    EXPECT_LT(IndexOf("workspace create"), IndexOf("splash 3000"));
    EXPECT_FALSE(GetBindParametersSwitch());
    EXPECT_NE(TagNameText(0), nullptr);
    // The expected tail has 16 characters, 7 for "\Cache\" and 9 for "Index.dat", so the folder in
    // front of it is left open.
    EXPECT_TRUE(app->GetCacheIndexPath().Right(16) == "\\Cache\\Index.dat");

    // Status bar: message pane (stretching), blank pane, CAP, NUM, SCRL, OVR.
    SECStatusBar& status = frame->GetStatusBar();
    // The order is the panes' order from left to right. The message pane stands first with the
    // identifier 0.
    const UINT panes[] = {0,
                          ID_INDICATOR_BLANK,
                          ID_INDICATOR_CAPS,
                          ID_INDICATOR_NUM,
                          ID_INDICATOR_SCRL,
                          ID_INDICATOR_OVR};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(status.GetItemID(i), panes[i]) << i;
    EXPECT_EQ(status.GetPaneStyle(0) & SBPS_STRETCH, SBPS_STRETCH);

    // The four toolbars found by their titles, with their buttons.
    const struct {
        int kind;
        int buttons;
        UINT id;
    } bars[] = {{kToolBarStandard, 16, AFX_IDW_TOOLBAR},
                {kToolBarActions, 29, kActionsBarId},
                {kToolBarAttributes, 3, kAttributesBarId},
                {kToolBarHtml, 28, kHtmlBarId}};
    // Each bar must be found by its kind and also carry the control identifier from the table,
    // since other code reaches bars through GetControlBar by identifier.
    for (const auto& bar : bars) {
        SECCustomToolBar* toolbar = frame->GetToolBarByKind(bar.kind);
        ASSERT_NE(toolbar, nullptr) << bar.kind;
        EXPECT_EQ(toolbar->GetButtonCount(), bar.buttons) << bar.kind;
        EXPECT_EQ(toolbar->GetDlgCtrlID(), static_cast<int>(bar.id));
    }
    // A kind that no toolbar has must give null, not some other bar.
    EXPECT_EQ(frame->GetToolBarByKind(5), nullptr);
    EXPECT_NE(frame->GetControlBar(kMenuBarId), nullptr);
    // The workspace docks on the right; no property window was registered.
    ASSERT_NE(frame->GetWorkspaceWindow(), nullptr);
    EXPECT_TRUE(frame->GetWorkspaceWindow()->IsWindowVisible());
    EXPECT_EQ(frame->GetBarDockSide(frame->GetWorkspaceWindow()), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(frame->GetPropertyWindow(), nullptr);

    // The built-in handler is listed and offered under Object > Add.
    ASSERT_EQ(app->GetHandlerList().GetCount(), 1);
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    CString text;
    EXPECT_GT(menu->GetMenuString(ID_ADD_OBJECT_FIRST, text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Corvane Class Files...");

    // The splash goes first, then the tip comes once (the tip's number is whatever NextTip says).
    auto tipShown = [] { return IndexOf("tip ") >= 0; };
    // This lambda is used twice, first to show that no tip has come and then to wait for one.
    EXPECT_FALSE(tipShown());
    app->OnIdle(0);
    // Here the wait is meant to run out: an idle call while the splash is still up must not bring
    // the tip.
    EXPECT_FALSE(corvane::test::WaitFor(tipShown, 100));
    // The double's splash ends when this flag is set, so the test needn't sit through the 3000
    // passed to the real one. The flag is only noticed at the next OnIdle.
    DoubleSplash::timeUp = true;
    app->OnIdle(0);
    ASSERT_TRUE(corvane::test::WaitFor(tipShown));
    EXPECT_LT(IndexOf("splash closed"), IndexOf("tip "));
    app->OnIdle(0);
    // The condition is never true, so this just lets time pass. A second tip set off by the extra
    // OnIdle would have come by the count below.
    corvane::test::WaitFor([] { return false; }, 50);
    int tips = 0;
    // rfind with position 0 matches only at the start of the string, so each event beginning with
    // "tip " adds one, whatever number follows.
    for (const std::string& e : shell_doubles::Events())
        tips += e.rfind("tip ", 0) == 0;
    EXPECT_EQ(tips, 1);
}

TEST_F(ShellStartup, ReadsTheCacheSizeAndWordWrapFromTheRegistry) {
    // The cache size is read from the machine's root and word wrap from the user's. Both are
    // written before Start() because they are read while the application starts.
    WriteConfigurationDword(HKEY_LOCAL_MACHINE, "CacheSize", 512);
    WriteConfigurationDword(HKEY_CURRENT_USER, "WordWrap", 1);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app->GetCacheSizeLimit(), 512u);
    EXPECT_TRUE(Logged("cache limit 512"));
    EXPECT_TRUE(frame->IsWordWrap());

    // Word wrap switched off is what the next start finds.
    frame->SetWordWrap(FALSE);
    // The registry is checked only after the close, so the test holds whether the value is written
    // by SetWordWrap or on closing.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(ReadConfigurationDword("WordWrap"), 0u);
    // The frame has been closed, so the application must not keep a pointer to it that later code
    // could follow.
    app->m_pMainWnd = nullptr;
}

TEST_F(ShellStartup, AKeyClosesTheSplashAndTheTipFollows) {
    ASSERT_NE(Start(), nullptr);
    // The message is handed straight to PreTranslateMessage, so no real key press or message loop
    // is involved. Only the window and the message kind are filled in; the rest is zero.
    MSG key{};
    key.hwnd = app->m_pMainWnd->m_hWnd;
    key.message = WM_KEYDOWN;
    app->PreTranslateMessage(&key);
    EXPECT_TRUE(Logged("splash closed by key"));
    // The key only closes the splash. The tip still needs an idle call afterwards, just as when
    // the splash runs out by itself.
    app->OnIdle(0);
    EXPECT_TRUE(corvane::test::WaitFor([] { return IndexOf("tip ") >= 0; }));
}

TEST_F(ShellStartup, CreatesAllFiftyFiveTemplates) {
    ASSERT_NE(Start(), nullptr);
    // Only the templates registered with the application are met on this walk. The total of 55 is
    // made up of these 4, 23 action windows, 26 text frames, the HTML page and the query tool.
    int registered = 0;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;
         app->GetNextDocTemplate(pos))
        ++registered;
    EXPECT_EQ(registered, 4);
    EXPECT_EQ(app->GetActionWindowTemplates().GetSize(), 23);
    EXPECT_EQ(app->GetTextFrameTemplates().GetSize(), 26);
    ASSERT_NE(app->GetHtmlPageTemplate(), nullptr);
    ASSERT_NE(app->GetQueryToolTemplate(), nullptr);
    // The build output template is no extra one: it is the last of the 23 action-window templates,
    // at index 22. Inserting a template before it shifts this index.
    EXPECT_EQ(app->GetBuildOutputTemplate(), app->GetActionWindowTemplates()[22]);

    const UINT fileResources[] = {102, 404, 104, 774};
    // GetRegisteredTemplate counts from 1, so position 1 has resource 102 and position 4 has 774.
    // The class file and method definition templates checked next have the same resources as
    // positions 3 and 4.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(app->GetRegisteredTemplate(i + 1)->m_nIDResource, fileResources[i]);
    EXPECT_EQ(app->GetClassFileTemplate()->m_nIDResource, 104u);
    EXPECT_EQ(app->GetMethodDefinitionTemplate()->m_nIDResource, 774u);

    // Action type -> text-frame template (view class).
    const struct {
        int type;
        const char* view;
    } lookups[] = {
        {-1, "CPropertyWindow"},     {1, "CSearchActionWindow"},   {4, "CDeleteActionWindow"},
        {10, "CEmailSplitter"},      {19, "CIfElseActionWindow"},  {23, "CObjectsLoopAction"},
        {25, "CBranchActionWindow"}, {27, "CSearchBuilderView"},   {28, "CRecordBuilderWindow"},
        {29, "CMetaHTMLView"},       {30, "CZCFMethodBrowseView"}, {8, "CNULLActionWindow"},
        {17, "CNULLActionWindow"},   {24, "CNULLActionWindow"},    {26, "CNULLActionWindow"},
        {99, "CNULLActionWindow"}};
    for (const auto& lookup : lookups) {
        // The lookup never gives null for the types tried. Those without a window of their own,
        // such as 8 or 17, and the out-of-range 99 all fall back to CNULLActionWindow, so callers
        // get a usable template.
        CMultiDocTemplate* t = app->GetTextFrameTemplateForActionType(lookup.type);
        ASSERT_NE(t, nullptr) << lookup.type;
        EXPECT_STREQ(t->m_pViewClass->m_lpszClassName, lookup.view) << lookup.type;
    }
    // Every action-window template shares a copy of the main menu, except the plain builder.
    for (INT_PTR i = 0; i < app->GetActionWindowTemplates().GetSize(); ++i) {
        CMultiDocTemplate* t = app->GetActionWindowTemplates()[i];
        // Index 9 is the plain builder, so the expected answer is true for every index but that
        // one. Reordering the array means changing this number too.
        EXPECT_EQ(t->IsKindOf(RUNTIME_CLASS(CActionDocTemplate)), i != 9) << i;
        if (i != 9) {
            EXPECT_NE(t->m_hMenuShared, nullptr) << i;
        }
    }
}

TEST_F(ShellStartup, OpensEditorsQueryToolAndListsDocuments) {
    ASSERT_NE(Start(), nullptr);
    // These three types have no editor to open, and the caller must be ready for null.
    EXPECT_EQ(app->OpenActionEditor(106, nullptr, nullptr), nullptr);
    EXPECT_EQ(app->OpenActionEditor(911, nullptr, nullptr), nullptr);
    EXPECT_EQ(app->OpenActionEditor(145, nullptr, nullptr), nullptr);

    // Opening with neither item nor action is allowed: the view is still created, and the events
    // below show that document and view were told there was nothing to load.
    CView* view = app->OpenActionEditor(108, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CSearchActionWindow");
    EXPECT_TRUE(Logged("doc no item"));
    EXPECT_TRUE(Logged("view no action"));
    EXPECT_TRUE(Logged("flags 8"));

    // The second call must go back to the document the first one made. The count below would be 2
    // if each call opened its own.
    app->OpenQueryTool();
    app->OpenQueryTool();
    int queries = 0;
    // GetNextDoc moves pos on and sets it to null after the last document, so the loop has no step
    // of its own.
    for (POSITION pos = app->GetQueryToolTemplate()->GetFirstDocPosition(); pos != nullptr;) {
        CDocument* doc = app->GetQueryToolTemplate()->GetNextDoc(pos);
        EXPECT_STREQ(doc->GetTitle(), "SQL Query");
        ++queries;
    }
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(app->HasQueryToolDocument());
    EXPECT_TRUE(app->IsQueryToolActive());
    // Even a null action is passed on to the query tool.
    app->PassToQueryTool(nullptr);
    EXPECT_TRUE(Logged("query takes action"));

    app->OpenActionHtmlWindow(kHtmlPageNoResults, nullptr, nullptr, 0);
    CMDIChildWnd* html = dynamic_cast<CMainFrame*>(app->m_pMainWnd)->MDIGetActive();
    ASSERT_NE(html, nullptr);
    // The class is looked up by its run-time name, so this test needs no header for it. The name
    // must match the one the class is declared with.
    EXPECT_TRUE(html->IsKindOf(CRuntimeClass::FromName("CMDIChildHTMLWnd")));
    EXPECT_NE(app->OpenBuildOutputView(), nullptr);

    // An application file beside the editors: the file is listed either way, the editors only
    // when asked for (the query tool's and the editors' templates are never walked).
    ASSERT_NE(app->GetRegisteredTemplate(1)->OpenDocumentFile(nullptr, TRUE), nullptr);
    // The same list goes into both calls and both must return 1, so the result may not grow with
    // what an earlier call left in the list.
    CPtrList documents;
    EXPECT_EQ(app->GetOpenDocuments(&documents, FALSE, FALSE), 1);
    EXPECT_EQ(app->GetOpenDocuments(&documents, FALSE, TRUE), 1);
}

TEST_F(ShellStartup, DroppedFilesAreReadWholeAndOpenedInOrder) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const std::string dir = corvane::DataDir() + "/" + std::string(150, 'd');
    std::filesystem::create_directories(dir);
    // The parts add up to 150 + 1 + 120 + 4 = 275 characters even without the data folder, which
    // is past 260. The length is split over a folder and a file because common file systems limit
    // a single name to 255.
    const std::string longPath = dir + "/" + std::string(120, 'f') + ".zcf";
    const std::string shortPath = corvane::DataDir() + "/b.zcf";
    ASSERT_GT(longPath.size(), 260u);
    for (const std::string& path : {longPath, shortPath})
        std::fclose(std::fopen(path.c_str(), "w"));
    // Minimised first, so that the check after the drop shows that dropping files brings the frame
    // back up.
    frame->ShowWindow(SW_MINIMIZE);
    HDROP drop = corvane::win::MakeDrop({longPath, shortPath}, POINT{10, 10});
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_FALSE(frame->IsIconic());
    // The first "open" event gives the place to start from. The second must follow directly, which
    // proves both the order and that nothing was logged between the two files.
    const int first = IndexOf("open ");
    ASSERT_GE(first, 0);
    EXPECT_EQ(shell_doubles::Events()[first], "open " + longPath);
    EXPECT_EQ(shell_doubles::Events()[first + 1], "open " + shortPath);
}

TEST_F(ShellStartup, TwoDdeOpensWithinTheTimerOpenTheQueueOnce) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const std::string path = corvane::DataDir() + "/queued.zcf";
    std::fclose(std::fopen(path.c_str(), "w"));
    // The file waits in the queue before the timer starts. The timer carries no path itself; it
    // only decides when the queue is worked off.
    app->m_pendingOpenFiles.AddTail(path.c_str());
    frame->StartDdeTimer();
    // Starting again while the timer runs must not lead to a second round. When it fires, the
    // timer is cleared and the queue emptied, so the file is opened once.
    frame->StartDdeTimer();
    EXPECT_NE(frame->GetDdeTimer(), 0u);
    ASSERT_TRUE(corvane::test::WaitFor([] { return Logged("open " + std::string()); }, 50) ||
                corvane::test::WaitFor([&] { return IndexOf("open ") >= 0; }, 3000));
    EXPECT_EQ(frame->GetDdeTimer(), 0u);
    EXPECT_TRUE(app->m_pendingOpenFiles.IsEmpty());
    int opens = 0;
    // The whole event is compared, path included, so only openings of this file are counted.
    for (const std::string& e : shell_doubles::Events())
        opens += e == "open " + path;
    EXPECT_EQ(opens, 1);
}

TEST_F(ShellStartup, CommandsGoToTheFocusedWorkspaceViewFirst) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // An editor is active, but the focus sits in the workspace view.
    ASSERT_NE(app->OpenActionEditor(108, nullptr, nullptr), nullptr);
    auto* workspace = static_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
    // The focus goes to an edit control inside the view, not to the view itself. The frame
    // therefore has to recognise the view from a child window that has the focus.
    workspace->view.edit.SetFocus();
    // The focus may not move at once, and the commands below depend on where it sits, so the test
    // waits for it.
    ASSERT_TRUE(corvane::test::WaitFor(
        [&] { return CWnd::GetFocus() == static_cast<CWnd*>(&workspace->view.edit); }));
    EXPECT_TRUE(frame->SendCommandToFocusedWorkspaceView(FALSE, 0, 0));
    // The same focus rule has to work through ordinary command routing. The handler and extra
    // arguments are null because the command is to be carried out, not looked up.
    EXPECT_TRUE(frame->OnCmdMsg(40001, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(Logged("workspace command"));

    // With the focus elsewhere the workspace is not asked.
    shell_doubles::Events().clear();
    frame->SetFocus();
    corvane::test::WaitFor([&] { return CWnd::GetFocus() == frame; }, 500);
    EXPECT_FALSE(frame->SendCommandToFocusedWorkspaceView(FALSE, 0, 0));
    EXPECT_FALSE(frame->OnCmdMsg(40001, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(Logged("workspace command"));
}

TEST_F(ShellStartup, BroadcastOfTheProjectShowsItsTab) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* workspace = static_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
    // With no project tab the broadcast must pass without selecting anything. The tab is added
    // afterwards so that the same broadcast can be seen to take effect.
    app->GetBroadcast().Broadcast(kBroadcastShowWorkspace, 0, FALSE);
    EXPECT_FALSE(Logged("tab 1"));  // no project tab yet
    workspace->projectTab = TRUE;
    // The workspace is visible after start-up. It is hidden here so that its being visible below
    // can only come from the broadcast.
    frame->ShowControlBar(workspace, FALSE, FALSE);
    app->GetBroadcast().Broadcast(kBroadcastShowWorkspace, 0, FALSE);
    EXPECT_TRUE(Logged("tab 1"));
    EXPECT_TRUE(workspace->IsWindowVisible());

    // Closing with a project open closes its documents and the project.
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Logged("project closed"));
    app->m_pMainWnd = nullptr;
}

TEST_F(ShellStartup, ObjectAddOffersAtMostTenHandlers) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The built-in handler is already in the list, so these ten make eleven, one more than the
    // menu has room for.
    for (int i = 0; i < 10; ++i) {
        MetaObj::CMetaObjectHandlerEnumInfo info;
        const std::string name = "Handler" + std::to_string(i);
        MetaObj::CopyField(info.m_displayName, name.c_str());
        MetaObj::CopyField(info.m_key, ("H" + std::to_string(i)).c_str());
        ASSERT_TRUE(app->GetHandlerList().AddHandler(&info));
    }
    // The handlers were added after start-up had built the menu, so it has to be built again. The
    // rebuilt popup must replace the old entries, or the count below would be more than ten.
    app->BuildAddObjectMenu();
    CMenu* menu = frame->GetMenu();
    CString text;
    // The built-in handler has the first identifier, Handler0 the next, and so on: offset 9 is
    // Handler8. Handler9 would need offset 10 and is left out.
    EXPECT_GT(menu->GetMenuString(ID_ADD_OBJECT_FIRST + 9, text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Handler8...");
    // The popup holds exactly ten entries: the eleventh handler is not offered.
    CMenu* objectMenu = nullptr;
    // Popups are searched by position and caption since they have no command identifier. The loop
    // stops at the first match, and the pointer stays null if there is none.
    for (UINT i = 0; i < menu->GetMenuItemCount() && objectMenu == nullptr; ++i) {
        menu->GetMenuString(i, text, MF_BYPOSITION);
        if (text == "&Object")
            objectMenu = menu->GetSubMenu(static_cast<int>(i));
    }
    ASSERT_NE(objectMenu, nullptr);
    CMenu* addMenu = nullptr;
    for (UINT i = 0; i < objectMenu->GetMenuItemCount() && addMenu == nullptr; ++i) {
        objectMenu->GetMenuString(i, text, MF_BYPOSITION);
        if (text == "&Add")
            addMenu = objectMenu->GetSubMenu(static_cast<int>(i));
    }
    ASSERT_NE(addMenu, nullptr);
    EXPECT_EQ(addMenu->GetMenuItemCount(), 10u);
    // Position and identifier run in step, so the tenth entry has offset 9. A command's offset
    // from the first identifier is thus its handler's place in the list.
    EXPECT_EQ(addMenu->GetMenuItemID(9), ID_ADD_OBJECT_FIRST + 9);
}

// The layout is kept per login name: the first start of a user saves one at once.
class ShellLayout : public ShellStartup {
protected:
    // Builds and shows a frame for the login name without going through Start(). It becomes the
    // main window in place of the one before, so a test closes its frame before asking for the
    // next. EXPECT_TRUE is used because a function that returns a value can't contain an ASSERT.
    LoginFrame* MakeFrame(const char* login) {
        auto* frame = new LoginFrame(login);
        EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr));
        app->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return frame;
    }
};

TEST_F(ShellLayout, EachLoginNameKeepsItsOwnLayout) {
    SECWorkspaceManager& layouts = corvane::shell::WorkspaceManager();
    LoginFrame* alice = MakeFrame("alice");
    EXPECT_TRUE(layouts.WorkspaceExists("alice"));
    SECCustomToolBar* html = alice->GetToolBarByKind(kToolBarHtml);
    ASSERT_NE(html, nullptr);
    // Hiding one bar makes this layout differ from a fresh one. Closing the frame then saves it
    // for this user.
    alice->ShowControlBar(html, FALSE, FALSE);
    alice->SendMessage(WM_CLOSE);

    LoginFrame* bob = MakeFrame("bob");
    EXPECT_TRUE(layouts.WorkspaceExists("bob"));
    // A new user starts with the bar showing. If layouts were shared, it would be hidden here by
    // the other user's close.
    EXPECT_TRUE(bob->GetToolBarByKind(kToolBarHtml)->IsWindowVisible());
    bob->SendMessage(WM_CLOSE);

    LoginFrame* again = MakeFrame("alice");
    EXPECT_FALSE(again->GetToolBarByKind(kToolBarHtml)->IsWindowVisible());
    // Hidden bars are still found by their toggles.
    EXPECT_NE(again->GetToolBarByKind(kToolBarHtml), nullptr);
}

// A first start takes most of the screen, centred; later starts stand where the last close left
// the frame, maximised or not, with the size it had before it was maximised.
TEST_F(ShellLayout, TheFrameReopensWhereItWasLeft) {
    LoginFrame* first = MakeFrame("carol");
    QWidget* window = first->GetMainWindow();
    const QRect free = window->screen()->availableGeometry();
    const QRect opened = window->geometry();
    EXPECT_TRUE(free.contains(opened)) << opened.x() << "," << opened.y();
    // Centring divides whole pixels by two, so an odd remainder can put the centre one pixel off.
    EXPECT_LE(std::abs(opened.center().x() - free.center().x()), 1);
    EXPECT_LE(std::abs(opened.center().y() - free.center().y()), 1);
    for (const auto& [size, whole] :
         {std::pair(opened.width(), free.width()), std::pair(opened.height(), free.height())}) {
        // Each side must take 60 to 90 percent of the free screen. Multiplying by ten keeps this
        // in whole numbers: for 800 free pixels, 480 to 720 pass.
        EXPECT_GE(size * 10, whole * 6) << size << " of " << whole;
        EXPECT_LE(size * 10, whole * 9) << size << " of " << whole;
    }

    // The position is off-centre and the size uneven, so the second frame can't match it by
    // opening at the default place.
    const QRect moved(37, 29, 411, 307);
    window->setGeometry(moved);
    first->SendMessage(WM_CLOSE);
    LoginFrame* second = MakeFrame("carol");
    EXPECT_EQ(second->GetMainWindow()->geometry(), moved);
    EXPECT_FALSE(second->IsZoomed());

    // The geometry isn't touched before this close. What must be saved is both the maximised state
    // and the rectangle beneath it, not the size of the maximised window.
    second->ShowWindow(SW_SHOWMAXIMIZED);
    second->SendMessage(WM_CLOSE);
    LoginFrame* third = MakeFrame("carol");
    EXPECT_TRUE(third->IsZoomed());
    // Restoring brings out the kept rectangle. Had the maximised size been saved as the normal
    // one, this comparison would fail.
    third->ShowWindow(SW_RESTORE);
    EXPECT_EQ(third->GetMainWindow()->geometry(), moved);
}

TEST_F(ShellStartup, PropertyWindowStartsHiddenAndFirstFloatsAtItsPlace) {
    // The template is registered by its address, so it is static to outlast this function.
    static const corvane::res::DialogTemplate kBar = {
        0, 0, 120, 60, WS_CHILD, 0, "Properties", nullptr, 8, {}};
    corvane::res::RegisterDialog(387, &kBar);
    class Properties : public corvane::shell::CPropertyWindowBase {
    public:
        CString GetCaption() const override { return caption; }
        void SetCaption(LPCSTR text) override { caption = text; }
        void Refresh() override {}
        CString caption;
    };
    // The factory has to be in place before Start(), which is when the frame asks for its property
    // window. Without one, GetPropertyWindow() gives null, as in the first test.
    corvane::shell::Parts().createPropertyWindow = [] { return new Properties; };
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetPropertyWindow(), nullptr);
    EXPECT_FALSE(frame->IsPropertyWindowVisible());
    CString title;
    frame->GetPropertyWindow()->GetWindowText(title);
    EXPECT_STREQ(title, "Properties");
    // Beside the documents' tabs it leaves the last tab's close button free.
    frame->GetMainWindow()->setGeometry(QRect(0, 0, 780, 560));
    // A document is needed for the tab bar to have a tab and a close button. The short wait after
    // it lets the tabs be laid out before the window picks its place.
    ASSERT_NE(app->GetRegisteredTemplate(1)->OpenDocumentFile(nullptr, TRUE), nullptr);
    corvane::test::WaitFor([] { return false; }, 50);
    frame->ShowPropertyWindow(TRUE);
    EXPECT_TRUE(frame->IsPropertyWindowVisible());
    EXPECT_TRUE(frame->IsBarFloating(frame->GetPropertyWindow()));
    QWidget* documents = corvane::win::WidgetOf(frame->m_hWndMDIClient);
    ASSERT_NE(documents, nullptr);
    // Only direct children are searched, so a tab bar inside a document can't be taken for the one
    // that lists the documents.
    auto* tabs = documents->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    QWidget* close = tabs->tabButton(tabs->count() - 1, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    // The button's position is relative to its parent, while a floating window's frame is given in
    // screen coordinates. The button is converted so that the two rectangles can be compared.
    const QRect button(close->mapToGlobal(QPoint(0, 0)), close->size());
    const QRect properties = frame->GetDockWidget(frame->GetPropertyWindow())->frameGeometry();
    EXPECT_FALSE(properties.intersects(button))
        << properties.x() << "," << properties.y() << " " << properties.width() << "x"
        << properties.height() << " over " << button.x() << "," << button.y();
    frame->ShowPropertyWindow(FALSE);
    EXPECT_FALSE(frame->IsPropertyWindowVisible());
    EXPECT_NE(frame->GetPropertyWindow()->m_nStateFlags & CControlBar::tempHide, 0u);
}

TEST_F(ShellStartup, ScreenshotShowsMenuToolbarsStatusAndWorkspace) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QWidget* window = frame->GetMainWindow();
    window->resize(1024, 700);
    corvane::test::WaitFor([] { return false; }, 100);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(corvane::DataDir() + "/main_frame.png"));
    if (const char* keep = std::getenv("CORVANE_SCREENSHOT"))
        shot.save(QString::fromUtf8(keep));
    // Not blank: many colours.
    QSet<QRgb> colours;
    // Every third pixel in each direction is enough: an image of 1024 by 700 gives 342 times 234
    // samples, about 80,000.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The four kinds are consecutive numbers, so a new kind between the first and the last would
    // be checked here as well.
    for (int kind = kToolBarStandard; kind <= kToolBarHtml; ++kind) {
        SECCustomToolBar* bar = frame->GetToolBarByKind(kind);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsWindowVisible()) << kind;
    }
    // The menu bar shows the nine popups of the main menu.
    auto* menuBar = dynamic_cast<SECCustomToolBar*>(frame->GetControlBar(kMenuBarId));
    ASSERT_NE(menuBar, nullptr);
    EXPECT_TRUE(menuBar->IsWindowVisible());
    EXPECT_EQ(menuBar->GetButtonCount(), 9);
    EXPECT_TRUE(frame->GetStatusBar().IsWindowVisible());
    EXPECT_TRUE(frame->GetWorkspaceWindow()->IsWindowVisible());
}

TEST(ActionDocTemplate, SharesTheSecondResourcesMenuAndOwnsItsCopy) {
    // This test doesn't use the start-up fixture, so it sets up the GUI and registers the
    // resources itself. LoadTemplate needs them in place.
    corvane::test::GuiApp();
    RegisterShellResources();
    // The second argument names the resource whose menu is shared; 0 means none.
    CActionDocTemplate plain(102, 0, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CMDIChildWnd),
                             RUNTIME_CLASS(CView));
    plain.LoadTemplate();
    // Resource 102 has document strings but no menu of its own.
    EXPECT_EQ(plain.m_hMenuShared, nullptr);
    CString name;
    EXPECT_TRUE(plain.GetDocString(name, CDocTemplate::filterExt));
    EXPECT_STREQ(name, ".zaf");

    // Held by pointer so that it can be destroyed while the second template is still in use.
    auto first =
        std::make_unique<CActionDocTemplate>(102, IDR_MAINFRAME, RUNTIME_CLASS(CDocument),
                                             RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CView));
    CActionDocTemplate second(104, IDR_MAINFRAME, RUNTIME_CLASS(CDocument),
                              RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CView));
    first->LoadTemplate();
    second.LoadTemplate();
    ASSERT_NE(first->m_hMenuShared, nullptr);
    ASSERT_NE(second.m_hMenuShared, nullptr);
    EXPECT_NE(first->m_hMenuShared, second.m_hMenuShared);
    EXPECT_NE(second.m_hAccelTable, nullptr);
    // Both templates took their menu from the same resource but hold different handles. Destroying
    // the first must leave the second's nine popups intact; with a shared handle they would go
    // with it.
    first.reset();
    EXPECT_EQ(CMenu::FromHandle(second.m_hMenuShared)->GetMenuItemCount(), 9u);
}

}  // namespace
