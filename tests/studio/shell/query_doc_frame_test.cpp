// The frame of an application file: the real document of examples/every_action.zaf opened
// through the application, in its frame with the "Actions" and "Browser" tabs (the actions
// window and the meta-tag browser are the tests' doubles), the tab shown first by the per-user
// setting, and the one active actions tree as the tabs change.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/afx/doc_template.h"
#include "platform/registry/locations.h"
#include "platform/win32/window_api.h"
#include "studio/services/class_lookup.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/query_doc_frame.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/zaf_document.h"
#include "support/source_folder.h"

namespace {

using shell_doubles::Logged;

using corvane::test::RepositoryFolder;

// Opens a copy of the example application file through the running application and checks the
// frame that appears: its two tabs, its size, the active view and its closing. The fixture starts
// the application and writes the copy before a test body runs, and tests get at the frame through
// the main frame's active MDI child. SetBrowserView writes the per-user setting, so it has to run
// before the file is opened to affect the tab shown. The tab-switching test relies on the doubles'
// shared event log, which it clears before each action it judges.
void SetBrowserView(DWORD value) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.SetDword("GeneralOptions", "BrowserView", value);
}

class QueryDocFrame : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        const std::string folder = corvane::DataDir() + "/query-doc-frame";
        // The result is not looked at, since the folder may already be there from an earlier test;
        // the copy below replaces the old contents.
        mkdir(folder.c_str(), 0700);
        path = folder + "/orders.zaf";
        std::ifstream in(RepositoryFolder() + "/examples/every_action.zaf", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The output stream is a temporary that closes at the end of this statement, so the bytes
        // are on disk before a test opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.str();
    }
    void TearDown() override {
        // Put back to 0, the value that shows "Actions", so that a choice made in one test does
        // not decide the tab in the next. This comes before the base class takes the application
        // down.
        SetBrowserView(0);
        ShellStartup::TearDown();
    }

    // The file opened as a second start or a drop hands it over: as one batch.
    CMDIChildQueryDocWnd* OpenThroughBatch() {
        CStringList files;
        files.AddTail(path.c_str());
        app->OpenFileList(&files);
        // Null when no child is active or the active one is a frame of another class, so callers
        // assert on the result before using it.
        return dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
    }

    CMainFrame* frame = nullptr;
    std::string path;
};

TEST_F(QueryDocFrame, AnApplicationFileOpensInItsFrameFillingTheClientArea) {
    CDocument* pDoc = app->OpenDocumentFile(path.c_str());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(corvane::shell::IsKindOfClass(pDoc, "CZAFDocument"));
    auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetActiveDocument(), pDoc);

    // Both tabs' views belong to the document.
    SECTabWnd& tabs = child->GetTabWindow();
    ASSERT_EQ(tabs.GetTabCount(), 2);
    EXPECT_STREQ(tabs.GetTabLabel(0), "Actions");
    EXPECT_STREQ(tabs.GetTabLabel(1), "Browser");
    EXPECT_TRUE(corvane::shell::IsKindOfClass(tabs.GetTabWnd(0), "CZAFActionsWindow"));
    EXPECT_TRUE(corvane::shell::IsKindOfClass(tabs.GetTabWnd(1), "CMetatagView"));
    int views = 0;
    // GetNextView moves pos on by reference; its returned view is not needed for the count.
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr; pDoc->GetNextView(pos))
        ++views;
    EXPECT_EQ(views, 2);
    int active = -1;
    EXPECT_TRUE(tabs.GetActiveTab(active));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(child->GetActiveView(), tabs.GetTabWnd(0));

    CRect client;
    ::GetClientRect(frame->m_hWndMDIClient, &client);
    CRect placed;
    // The window rectangle is in screen coordinates while the client rectangle starts at 0,0, so
    // the checks compare widths and heights and not positions.
    child->GetWindowRect(&placed);
    EXPECT_GE(placed.Width(), std::min<int>(client.Width(), 400));
    EXPECT_GE(placed.Height(), std::min<int>(client.Height(), 350));
    EXPECT_GE(placed.Width(), client.Width());
    EXPECT_GE(placed.Height(), client.Height());
    MINMAXINFO info{};
    // Sent straight to the frame to read its smallest tracking size without having to resize it.
    child->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 400);
    EXPECT_EQ(info.ptMinTrackSize.y, 350);

    // Opened again as a batch: the same document, its frame brought forward.
    EXPECT_EQ(OpenThroughBatch(), child);
    pDoc->SetModifiedFlag(FALSE);
}

TEST_F(QueryDocFrame, TheTabShownFirstIsTheUsersSetting) {
    struct Case {
        DWORD setting;
        int tab;
    };
    // 1 selects the browser and 0 the actions. The 7 stands for a value that is neither, which
    // falls back to tab 0.
    const Case cases[] = {{0, 0}, {1, 1}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SetBrowserView(c.setting);
        CMDIChildQueryDocWnd* child = OpenThroughBatch();
        ASSERT_NE(child, nullptr);
        SECTabWnd& tabs = child->GetTabWindow();
        int active = -1;
        tabs.GetActiveTab(active);
        EXPECT_EQ(active, c.tab);
        auto* browser = dynamic_cast<DoubleMetatagView*>(tabs.GetTabWnd(1));
        ASSERT_NE(browser, nullptr);
        // With the browser shown, the active view is the actions tree inside it and not the tab's
        // own window; with the actions shown, the two are the same.
        CView* tree =
            c.tab == 1 ? browser->GetActionsTree() : static_cast<CView*>(tabs.GetTabWnd(0));
        EXPECT_EQ(child->GetActiveView(), tree);
        // The focus is in the tab's window.
        CWnd* shown = tabs.GetTabWnd(c.tab);
        // Focus may arrive a little after the open call returns, so it is polled for; it may rest
        // on the tab's window or on a child of it.
        EXPECT_TRUE(corvane::test::WaitFor([&] {
            CWnd* focus = CWnd::GetFocus();
            return focus == shown || (focus != nullptr && shown->IsChild(focus));
        }));
        CDocument* pDoc = child->GetActiveDocument();
        ASSERT_NE(pDoc, nullptr);
        // A modified document would ask about saving on WM_CLOSE. The frame must be gone before
        // the next round, because opening the same path again would bring the existing frame
        // forward and leave the new setting untested.
        pDoc->SetModifiedFlag(FALSE);
        child->SendMessage(WM_CLOSE);
        EXPECT_EQ(frame->MDIGetActive(), nullptr);
    }
}

TEST_F(QueryDocFrame, SwitchingTabsLeavesOneActionsTreeActive) {
    CMDIChildQueryDocWnd* child = OpenThroughBatch();
    ASSERT_NE(child, nullptr);
    SECTabWnd& tabs = child->GetTabWindow();
    CView* actions = dynamic_cast<CView*>(tabs.GetTabWnd(0));
    auto* browser = dynamic_cast<DoubleMetatagView*>(tabs.GetTabWnd(1));
    ASSERT_NE(browser, nullptr);
    CView* browserTree = browser->GetActionsTree();
    ASSERT_NE(browserTree, nullptr);

    struct Step {
        int tab;
        CView* tree;
        const char* event;
    };
    // Starts from the Actions tab, the default, and goes round twice, so that both directions are
    // also tried on trees that have been left before.
    const Step steps[] = {{1, browserTree, "browser tree reactivated"},
                          {0, actions, "actions reactivated"},
                          {1, browserTree, "browser tree reactivated"},
                          {0, actions, "actions reactivated"}};
    for (const Step& step : steps) {
        shell_doubles::Events().clear();
        tabs.ActivateTab(step.tab);
        EXPECT_EQ(child->GetActiveView(), step.tree) << step.tab;
        EXPECT_TRUE(Logged(step.event)) << step.tab;
        // Leaving the browser tells its tree first.
        if (step.tab == 0) {
            // An event that was not logged has a negative index, which would pass this comparison,
            // hence the check for at least 0 after it.
            EXPECT_LT(shell_doubles::IndexOf("browser tree left"),
                      shell_doubles::IndexOf("actions reactivated"));
            EXPECT_GE(shell_doubles::IndexOf("browser tree left"), 0);
        }
    }

    // A record without a previous tab, or a tab the frame does not have, changes nothing.
    shell_doubles::Events().clear();
    SECTabNotify first{1, 0, -1, browser};
    // Sent to the frame directly, without the tab window taking part. The loop ended on tab 0, so
    // the actions view has to be active still after both messages.
    child->SendMessage(TWM_TABACTIVATED, 1, reinterpret_cast<LPARAM>(&first));
    SECTabNotify other{2, 0, 0, nullptr};
    child->SendMessage(TWM_TABACTIVATED, 2, reinterpret_cast<LPARAM>(&other));
    EXPECT_TRUE(shell_doubles::Events().empty());
    EXPECT_EQ(child->GetActiveView(), actions);
}

TEST_F(QueryDocFrame, ClosingTheFrameClosesTheDocument) {
    CMDIChildQueryDocWnd* child = OpenThroughBatch();
    ASSERT_NE(child, nullptr);
    // The handle is kept because an MDI child frame deletes itself when its window is destroyed;
    // child must not be used after WM_CLOSE.
    const HWND hChild = child->m_hWnd;
    CDocTemplate* pTemplate = app->GetRegisteredTemplate(1);
    child->GetActiveDocument()->SetModifiedFlag(FALSE);
    child->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hChild));
    EXPECT_EQ(pTemplate->GetFirstDocPosition(), nullptr);
}

}  // namespace
