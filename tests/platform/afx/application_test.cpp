// A small application on the layer: an MDI main frame with menu, accelerators and status bar,
// documents from a template, command routing and command UI, private messages, the message
// loop with idle processing, the profile and the recent-file list.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <string>
#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/form_view.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_res.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "support/corvane_home.h"

namespace application_test {
namespace {

using corvane::test::GuiTest;

// One id serves several kinds of resource: IDR_MAINFRAME names the frame's title string and its
// menu, IDR_TESTTYPE the documents' template string, menu and accelerators. LoadFrame and the
// document template are each given just that one id, so the tables below must be registered under
// the same numbers.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_TESTTYPE = 129;
constexpr UINT ID_TEST_CMD = 32771;
constexpr UINT ID_TEST_UPDATE = 32772;
constexpr UINT ID_TEST_NOHANDLER = 32773;
constexpr UINT UM_SHOWTIP = 0x17B2;  // the studio's private start-up tip message
constexpr UINT UM_PRIVATE = WM_USER + 5;

// The IDR_TESTTYPE string is the document template's seven fields, separated by newlines. The
// first is empty, and the second, "TestDoc", is the base of a new document's title, hence
// "TestDoc1" in the tests. The order of the fields carries their meaning, so an empty field must
// keep its newline.
const corvane::res::StringEntry kStrings[] = {
    {IDR_MAINFRAME, "Test Studio"},
    {IDR_TESTTYPE,
     "\nTestDoc\nTest Document\nTest Files (*.tst)\n.tst\nTestDoc.Document\nTest Document"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
};

// The first number of an item is its depth: items of depth 1 belong to the popup of depth 0 before
// them. "Recent File" only holds a place; once a file is in the recent list, opening the popup
// puts the numbered entries there.
const corvane::res::MenuItemTemplate kMainMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_STRING, ID_FILE_NEW, "&New\tCtrl+N"},
    {1, MF_STRING, ID_FILE_MRU_FIRST, "Recent File"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_STRING, ID_APP_EXIT, "E&xit"},
};

// Shown in place of kMainMenu while a document is open. "&Nobody" lies one popup deeper than the
// rest, so a search must descend twice to find it, and it gets its state when "&More" opens, not
// when "&Test" does.
const corvane::res::MenuItemTemplate kDocMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_STRING, ID_FILE_NEW, "&New\tCtrl+N"},
    {1, MF_STRING, ID_FILE_CLOSE, "&Close"},
    {1, MF_STRING, ID_FILE_MRU_FIRST, "Recent File"},
    {1, MF_STRING, ID_APP_EXIT, "E&xit"},
    {0, MF_POPUP, 0, "&Test"},
    {1, MF_STRING, ID_TEST_CMD, "&Command\tCtrl+T"},
    {1, MF_STRING, ID_TEST_UPDATE, "&Updated"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_POPUP, 0, "&More"},
    {2, MF_STRING, ID_TEST_NOHANDLER, "&Nobody"},
};

// With FVIRTKEY the key is a virtual key code, which for a letter is its upper-case character, so
// 'T' here means the key and not a typed capital.
const ACCEL kDocAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'T', ID_TEST_CMD},
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
};

// Must run before the template and the frame are made, since both look their resources up by id.
// The fixture starts a new application for each test, so the same tables are registered again
// under the same ids.
void RegisterResources() {
    corvane::res::RegisterStrings(kStrings);
    corvane::res::RegisterMenu(IDR_MAINFRAME, kMainMenu);
    corvane::res::RegisterMenu(IDR_TESTTYPE, kDocMenu);
    corvane::res::RegisterAccelerators(IDR_TESTTYPE, kDocAccelerators);
}

// Where each target saw the command; targets pass it on unless told to take it.
std::vector<std::string> g_route;
// Must equal one of the names the handlers give to Route; left empty, every target declines.
std::string g_taker;

// The result is what an ON_COMMAND_EX handler answers: FALSE lets the command travel on, TRUE ends
// it. With g_taker "document", the view is recorded and declines, the document is recorded and
// takes it, and g_route ends as {"view", "document"}.
BOOL Route(const char* who) {
    g_route.push_back(who);
    return g_taker == who ? TRUE : FALSE;
}

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    CString m_text;
    // One string is the whole file format. OpenWrittenFile writes the same single CString by hand,
    // so a field added here must be added there too, or loading runs past the end of the file.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading())
            ar >> m_text;
        else
            ar << m_text;
    }
    BOOL OnTestCmd(UINT) { return Route("document"); }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND_EX(ID_TEST_CMD, &CTestDoc::OnTestCmd)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    // Counted so that a test can tell one initial update from none or from a repeated one.
    int initialUpdates = 0;
    // The white fill has to come first, as it covers the whole client area. The block is 40 by 30
    // pixels; the screenshot test looks at every second pixel both ways, which finds about 20 * 15
    // = 300 red ones, well over the 50 it asks for. Its colour test is exact, so the two must
    // change together.
    void OnDraw(CDC* pDC) override {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, RGB(255, 255, 255));
        pDC->FillSolidRect(10, 10, 40, 30, RGB(200, 30, 30));
    }
    void OnInitialUpdate() override {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    BOOL OnTestCmd(UINT) { return Route("view"); }
    // Changes state, check mark and text at once, each of which the test reads back from the
    // menu's action. Only the active view is on the command route, so the item follows the view of
    // the active document.
    void OnUpdateTest(CCmdUI* pCmdUI) {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetCheck(1);
        pCmdUI->SetText("&Updated by view");
    }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND_EX(ID_TEST_CMD, &CTestView::OnTestCmd)
ON_UPDATE_COMMAND_UI(ID_TEST_UPDATE, &CTestView::OnUpdateTest)
END_MESSAGE_MAP()

class COtherView : public CTestView {
    // Inherits drawing and command handling unchanged. Its own runtime class is the point: the
    // splitter test uses it to tell the replacing view from the CTestView that was there before.
    DECLARE_DYNCREATE(COtherView)
};
IMPLEMENT_DYNCREATE(COtherView, CTestView)

class CTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestChild)
public:
    BOOL OnTestCmd(UINT) { return Route("child frame"); }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
ON_COMMAND_EX(ID_TEST_CMD, &CTestChild::OnTestCmd)
END_MESSAGE_MAP()

class CTestMainFrame : public CMDIFrameWnd {
public:
    CStatusBar m_wndStatusBar;
    // Filled by the two message handlers below in the order they run, which is how the tests see
    // sent messages overtaking posted ones.
    std::vector<std::string> messages;
    // Set before Run is called, it makes the tip message end the message loop.
    BOOL closeOnTip = FALSE;

    BOOL OnTestCmd(UINT) { return Route("main frame"); }
    void OnUpdateCaps(CCmdUI* pCmdUI) { pCmdUI->SetText("CAPS"); }
    // The close is posted, not sent, so this handler has returned before the window begins to go
    // away.
    LRESULT OnShowTip(WPARAM, LPARAM) {
        messages.push_back("tip");
        if (closeOnTip)
            PostMessage(WM_CLOSE);
        return 0;
    }
    // The answer differs from the argument, so a sender can see that it came from this handler:
    // sending 2 returns 3. For a posted message the answer is lost and only the entry in messages
    // remains.
    LRESULT OnPrivate(WPARAM wParam, LPARAM) {
        messages.push_back("private" + std::to_string(wParam));
        return static_cast<LRESULT>(wParam) + 1;
    }

protected:
    // The base class goes first, as the status bar needs a frame that is set up. Answering -1
    // makes the creation of the window fail, which LoadFrame reports and InitInstance turns into
    // FALSE.
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The order gives the pane numbers used in the tests: 0 is the message pane, made by the
        // separator, 1 is CAPS and 2 is NUM. The count passed to SetIndicators is written out and
        // must follow the length of this array.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 3))
            return -1;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND_EX(ID_TEST_CMD, &CTestMainFrame::OnTestCmd)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, &CTestMainFrame::OnUpdateCaps)
ON_MESSAGE(UM_SHOWTIP, &CTestMainFrame::OnShowTip)
ON_MESSAGE(UM_PRIVATE, &CTestMainFrame::OnPrivate)
END_MESSAGE_MAP()

// The application shaped like the studio's: start-up in InitInstance, the tip posted from the
// idle handler once, a pre-translation check and clean-up in ExitInstance.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Test Studio") {}

    CMultiDocTemplate* docTemplate = nullptr;
    // Not cleared when the window is destroyed, so code that may run after the main window has
    // closed must go by m_pMainWnd instead.
    CTestMainFrame* frame = nullptr;
    // One entry for each idle call, holding the count it was given; the first tells whether the
    // loop began its idle time at 0.
    std::vector<LONG> idleCounts;
    // True until the tip message has been posted.
    bool tipPending = true;
    int exitCalls = 0;
    int preTranslated = 0;

    // The order matters. The registry key and profile name come before LoadStdProfileSettings,
    // which reads the recent files from that place, and the resources come before anything that
    // loads them by id.
    BOOL InitInstance() override {
        RegisterResources();
        SetRegistryKey("Ostrander\\CorvaneEditor\\5.5\\Configuration");
        SetProfileName("Profile");
        // The recent-file list keeps at most 4 entries.
        LoadStdProfileSettings(4);
        // Ties the three classes together: opening a document makes a CTestDoc, a CTestChild
        // around it and a CTestView inside that, each through its runtime class. This is why they
        // all need IMPLEMENT_DYNCREATE and a default constructor.
        docTemplate = new CMultiDocTemplate(IDR_TESTTYPE, RUNTIME_CLASS(CTestDoc),
                                            RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
        AddDocTemplate(docTemplate);
        frame = new CTestMainFrame;
        if (!frame->LoadFrame(IDR_MAINFRAME))
            return FALSE;
        // Set only once the frame has loaded. If loading fails it stays null, OnIdle then posts
        // nothing and TearDown has no window to destroy.
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        frame->GetWidget()->activateWindow();
        return TRUE;
    }

    // The base class does its idle work first, and its wish for more idle time is kept unless the
    // tip overrides it. A TRUE result asks the loop to call again with a higher count before it
    // waits for messages.
    BOOL OnIdle(LONG lCount) override {
        BOOL more = CWinApp::OnIdle(lCount);
        idleCounts.push_back(lCount);
        // While the tip is pending, another idle call is always asked for, so without a main
        // window the tip waits for a later pass instead of being lost. The flag drops as the
        // message is posted, which keeps it to one tip.
        if (tipPending) {
            more = TRUE;
            if (m_pMainWnd != nullptr) {
                tipPending = false;
                m_pMainWnd->PostMessage(UM_SHOWTIP, 0, 0);
            }
        }
        return more;
    }

    // A message may outlive its window, and one posted to the thread has none. Both answer FALSE
    // here, which leaves them to normal dispatch, and neither is counted in preTranslated.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (!::IsWindow(pMsg->hwnd))
            return FALSE;
        ++preTranslated;
        return CWinApp::PreTranslateMessage(pMsg);
    }

    // Counted to show that Run calls it exactly once. The base class must still be called: it
    // saves the recent files and gives Run its exit code.
    int ExitInstance() override {
        ++exitCalls;
        return CWinApp::ExitInstance();
    }

    BOOL OnTestCmd(UINT) { return Route("application"); }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND_EX(ID_TEST_CMD, &CTestApp::OnTestCmd)
END_MESSAGE_MAP()

// The action of a command in the frame's menu bar (searched through the popups).
QAction* MenuAction(CFrameWnd* frame, UINT id) {
    // A std::function and not a plain lambda, because the body calls itself by name. Popups are
    // only descended into and never compared, so an id of 0 cannot match the action that opens a
    // popup.
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu() != nullptr) {
                if (QAction* found = find(a->menu()->actions()))
                    return found;
            } else if (corvane::afx::ActionCommand(a) == id) {
                return a;
            }
        }
        // The cast gives this return the type of the others; a bare nullptr would break the
        // deduction of the lambda's return type.
        return static_cast<QAction*>(nullptr);
    };
    // Searches the menu bar as it is now, and the first match in menu order wins. ID_TEST_CMD is
    // in kDocMenu alone, so it is found only while a document is open; otherwise the result is
    // null.
    return find(frame->GetMainWindow()->menuBar()->actions());
}

// Looks at the top level only and compares the title with its '&' included, so "&File" is found
// but "File" or the nested "&More" is not.
QMenu* PopupOf(CFrameWnd* frame, const QString& title) {
    for (QAction* a : frame->GetMainWindow()->menuBar()->actions()) {
        if (a->menu() != nullptr && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

class ApplicationTest : public GuiTest {
protected:
    // The globals outlive a test, so they are cleared before the application starts. A failed
    // ASSERT here skips the test body, though TearDown still runs.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::win::ResetKeyState();
        g_route.clear();
        g_taker.clear();
        // Each test starts from an empty profile.
        RegDeleteKeyA(HKEY_CURRENT_USER,
                      "Software\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Profile");
        ASSERT_TRUE(app.InitApplication());
        ASSERT_TRUE(app.InitInstance());
        // Delivers what start-up has posted, so a test does not begin with those messages still in
        // the queue.
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        // The run-loop test has closed the main window already, and a failed start never set it;
        // both skip this block. The documents are closed before the frame that holds their
        // windows.
        if (app.m_pMainWnd != nullptr && ::IsWindow(app.m_pMainWnd->m_hWnd)) {
            app.CloseAllDocuments(FALSE);
            app.m_pMainWnd->DestroyWindow();
        }
        corvane::win::PumpMessages();
        // Destroying the main window can leave a request to quit behind. Taking it here keeps it
        // from ending the message loop of a later test; its exit code is of no interest.
        int ignored = 0;
        corvane::win::TakeQuitRequest(&ignored);
        GuiTest::TearDown();
    }

    // Opens a document file written with the template's own Serialize.
    CDocument* OpenWrittenFile(const std::string& name, const char* text) {
        const std::string path = corvane::test::MakeTempDir("docs") + "/" + name;
        {
            // The inner scope closes the file before the application opens it by path. The archive
            // is declared after the file, so it is also destroyed before it and never writes to a
            // closed one.
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << CString(text);
            ar.Close();
        }
        // Null when the document could not be opened; callers check for it before use.
        return app.OpenDocumentFile(path.c_str());
    }

    CTestApp app;
};

TEST_F(ApplicationTest, OpensTwoDocumentsIntoTabbedChildFrames) {
    CMenu* menu = app.frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_hMenu, app.frame->m_hMenuDefault);  // no document: the main menu
    EXPECT_EQ(app.frame->GetMainWindow()->windowTitle(), "Test Studio");

    // File > New through the menu, then a file through the application.
    QAction* fileNew = MenuAction(app.frame, ID_FILE_NEW);
    ASSERT_NE(fileNew, nullptr);
    // Triggering the action takes the same way as a click on the item, so this covers the menu,
    // the command routing and the template together.
    fileNew->trigger();
    CDocument* second = OpenWrittenFile("second.tst", "stored text");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<CTestDoc*>(second)->m_text, "stored text");
    EXPECT_EQ(second->GetTitle(), "second.tst");
    EXPECT_FALSE(second->IsModified());

    // GetNextDoc returns the document at pos and moves pos on, making it null after the last, so
    // the loop needs no step of its own. The documents come in the order they were opened.
    std::vector<CDocument*> docs;
    for (POSITION pos = app.docTemplate->GetFirstDocPosition(); pos != nullptr;)
        docs.push_back(app.docTemplate->GetNextDoc(pos));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->GetTitle(), "TestDoc1");
    EXPECT_EQ(app.frame->GetMdiArea()->viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(app.frame->GetMdiArea()->subWindowList().size(), 2);

    // The newest child is active and the main frame shows the documents' menu.
    CMDIChildWnd* active = app.frame->MDIGetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetActiveDocument(), second);
    EXPECT_EQ(app.frame->GetMenu()->m_hMenu, app.docTemplate->m_hMenuShared);
    // "second.tst" has 10 characters: the child frame's title is the document's title alone.
    EXPECT_EQ(active->GetWindowTextLength(), 10);
    auto* view = DYNAMIC_DOWNCAST(CTestView, active->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(view->GetDocument(), second);
    EXPECT_EQ(view->GetParentFrame(), active);
    EXPECT_EQ(view->GetTopLevelFrame(), app.frame);

    // Opening the same path again activates the open document instead.
    CString path = second->GetPathName();
    // The first document is brought to the front so that opening the second path again has a
    // visible effect. GetNextView advances the position it is given, so it needs a variable and
    // not the bare result of the call before.
    POSITION first = docs[0]->GetFirstViewPosition();
    app.frame->MDIActivate(docs[0]->GetNextView(first)->GetParentFrame());
    EXPECT_EQ(app.frame->MDIGetActive()->GetActiveDocument(), docs[0]);
    EXPECT_EQ(app.OpenDocumentFile(path), second);
    EXPECT_EQ(app.frame->MDIGetActive()->GetActiveDocument(), second);
    EXPECT_EQ(app.frame->GetMdiArea()->subWindowList().size(), 2);

    // Closing the last frame of a document deletes it; the other child becomes active.
    app.frame->MDIGetActive()->SendMessage(WM_CLOSE);
    // From here on second points to a deleted document and must not be used.
    corvane::win::PumpMessages();
    ASSERT_NE(app.frame->MDIGetActive(), nullptr);
    EXPECT_EQ(app.frame->MDIGetActive()->GetActiveDocument(), docs[0]);
    EXPECT_EQ(app.docTemplate->GetFirstDocPosition() != nullptr, true);
    POSITION pos = app.docTemplate->GetFirstDocPosition();
    // GetNextDoc is called only for its effect on pos: a null afterwards means there is no further
    // document.
    app.docTemplate->GetNextDoc(pos);
    EXPECT_EQ(pos, nullptr);  // one document left
}

// The tabbed children share one state: each shown maximised while the others are, and all
// restored with the one shown. Going from one maximised child to another neither restores the
// one left nor lays either out again.
TEST_F(ApplicationTest, TabbedChildrenStayMaximisedAndAreRestoredTogether) {
    CDocument* first = OpenWrittenFile("first.tst", "one");
    CDocument* second = OpenWrittenFile("second.tst", "two");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Goes through the document's first view, which is enough here as each document has one child
    // frame with one view.
    const auto frameOf = [](CDocument* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return static_cast<CMDIChildWnd*>(doc->GetNextView(pos)->GetParentFrame());
    };
    CMDIChildWnd* one = frameOf(first);
    CMDIChildWnd* two = frameOf(second);
    // The child frame's widget sits inside a QMdiSubWindow, which carries the geometry and the
    // maximised state. The cast gives null if the parent is something else, which the checks below
    // catch.
    const auto subOf = [](CMDIChildWnd* child) {
        return qobject_cast<QMdiSubWindow*>(child->GetWidget()->parentWidget());
    };
    ASSERT_NE(subOf(one), nullptr);
    ASSERT_NE(subOf(two), nullptr);
    EXPECT_EQ(app.frame->MDIGetActive(), two);
    EXPECT_TRUE(one->IsZoomed());
    EXPECT_TRUE(two->IsZoomed());

    // Counts resize events without taking them: returning false lets each go on to its window. It
    // is installed only after both files are open, so the layout done while opening is not
    // counted.
    struct Resizes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                ++count;
            return false;
        }
    } resizes;
    subOf(one)->installEventFilter(&resizes);
    subOf(two)->installEventFilter(&resizes);
    // The second child is active at the start, so each of the three steps is a real change of
    // window: to one, to two and back to one.
    for (CMDIChildWnd* child : {one, two, one}) {
        app.frame->MDIActivate(child);
        corvane::win::PumpMessages();
        EXPECT_EQ(app.frame->MDIGetActive(), child);
        EXPECT_TRUE(one->IsZoomed());
        EXPECT_TRUE(two->IsZoomed());
    }
    EXPECT_EQ(resizes.count, 0);

    // Restoring the shown child restores the other; the next one shown stays as it is.
    one->MDIRestore();
    corvane::win::PumpMessages();
    EXPECT_FALSE(one->IsZoomed());
    EXPECT_FALSE(two->IsZoomed());
    app.frame->MDIActivate(two);
    corvane::win::PumpMessages();
    EXPECT_FALSE(two->IsZoomed());
    // Maximised again, it takes the others with it as they are shown, as does a new child.
    two->MDIMaximize();
    // At this point one is still restored from before; showing it is what brings it back to the
    // maximised state of two.
    app.frame->MDIActivate(one);
    corvane::win::PumpMessages();
    EXPECT_TRUE(one->IsZoomed());
    CDocument* third = OpenWrittenFile("third.tst", "three");
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(frameOf(third)->IsZoomed());
}

// A maximised child fills its tab whatever place and largest size it is given meanwhile (a
// frame sizing itself for its form after it was shown); restored, it takes them.
TEST_F(ApplicationTest, AMaximisedChildKeepsItsRestoredPlaceAside) {
    ASSERT_NE(OpenWrittenFile("first.tst", "one"), nullptr);
    CDocument* second = OpenWrittenFile("second.tst", "two");
    ASSERT_NE(second, nullptr);
    POSITION pos = second->GetFirstViewPosition();
    auto* child = static_cast<CMDIChildWnd*>(second->GetNextView(pos)->GetParentFrame());
    auto* sub = qobject_cast<QMdiSubWindow*>(child->GetWidget()->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(child->IsZoomed());
    // While maximised, the window covers all of its parent's contents area, so this is the
    // geometry to compare with.
    const QRect tab = sub->parentWidget()->contentsRect();
    EXPECT_EQ(sub->geometry(), tab);

    // All three settings are made while the child is maximised and must have no effect yet. The
    // size of 150 by 100 lies between the limits of 100 by 90 and 300 by 120, so after the restore
    // it can be taken exactly, without being cut to either.
    child->MoveWindow(5, 6, 150, 100);
    child->SetMaxTrackSize(CSize(300, 120));
    child->SetMinTrackSize(CSize(100, 90));
    corvane::win::PumpMessages();
    EXPECT_TRUE(child->IsZoomed());
    EXPECT_EQ(sub->geometry(), tab);
    // The area grows: the child with it.
    app.frame->GetMainWindow()->resize(app.frame->GetMainWindow()->size() + QSize(80, 60));
    corvane::win::PumpMessages();
    // The parent's area is read again, because tab still holds the size from before the main
    // window grew.
    EXPECT_EQ(sub->geometry(), sub->parentWidget()->contentsRect());

    child->MDIRestore();
    corvane::win::PumpMessages();
    ASSERT_FALSE(child->IsZoomed());
    EXPECT_EQ(sub->geometry(), QRect(5, 6, 150, 100));
    EXPECT_EQ(sub->maximumSize(), QSize(300, 120));
    EXPECT_EQ(sub->minimumSize(), QSize(100, 90));
    // Maximised again, the child must outgrow its own largest size of 300 by 120, which applies to
    // the restored window only.
    child->MDIMaximize();
    corvane::win::PumpMessages();
    EXPECT_EQ(sub->geometry(), sub->parentWidget()->contentsRect());
}

// Window > Tile and Cascade show every document window whole in the area, each a good part of
// it, also those that sized themselves while maximised; the active window and its tab stay the
// current ones. A document opened afterwards comes at a place of the cascade, in sight.
TEST_F(ApplicationTest, TileAndCascadeShowEveryWindowAndTheTabsAgree) {
    // In order of opening. The same index then picks a child here, its sub-window in creation
    // order and its tab.
    std::vector<CMDIChildWnd*> children;
    for (const char* name : {"one.tst", "two.tst", "three.tst"}) {
        CDocument* doc = OpenWrittenFile(name, "text");
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        children.push_back(static_cast<CMDIChildWnd*>(doc->GetNextView(pos)->GetParentFrame()));
        // A frame sizing itself for its form, as the editors do.
        children.back()->MoveWindow(0, 0, 150, 100);
    }
    corvane::win::PumpMessages();
    QMdiArea* area = app.frame->GetMdiArea();
    // Only a direct child of the area is wanted, so that a tab bar inside some document window
    // cannot be picked instead.
    auto* tabs = area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    const QRect room = area->viewport()->rect();
    // Demands a window that is neither maximised nor minimised, lies wholly inside the viewport
    // and has at least a third of its width and height. The last part rejects windows left at the
    // small 150 by 100 they gave themselves if the area is large.
    const auto inSight = [&](QMdiSubWindow* sub) {
        return sub->isVisible() && !sub->isMaximized() && !sub->isMinimized() &&
               room.contains(sub->geometry()) && sub->width() >= room.width() / 3 &&
               sub->height() >= room.height() / 3;
    };
    // The middle window is made active, so that keeping it active cannot be mistaken for simply
    // choosing the first or the newest.
    app.frame->MDIActivate(children[1]);
    corvane::win::PumpMessages();
    for (const UINT command : {ID_WINDOW_TILE_HORZ, ID_WINDOW_CASCADE}) {
        SCOPED_TRACE(command == ID_WINDOW_CASCADE ? "cascade" : "tile");
        // Sent to the main frame as a menu item would send it. The cascade runs on the windows as
        // the tiling left them, so it must also undo that arrangement.
        app.frame->SendMessage(WM_COMMAND, command, 0);
        corvane::win::PumpMessages();
        // Creation order keeps subs[i] the window of children[i], whatever has been activated
        // since.
        const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(subs.size(), 3);
        for (int i = 0; i < subs.size(); ++i) {
            const QRect at = subs[i]->geometry();
            EXPECT_TRUE(inSight(subs[i])) << i << ": " << at.x() << "," << at.y() << " "
                                          << at.width() << "x" << at.height();
            // Compares each pair once: for three windows these are 1 with 0, 2 with 0 and 2 with
            // 1.
            for (int j = 0; j < i; ++j) {
                // Tiles do not overlap; cascaded windows each show their own title bar.
                if (command == ID_WINDOW_TILE_HORZ)
                    EXPECT_FALSE(at.intersects(subs[j]->geometry())) << i << " " << j;
                else
                    EXPECT_NE(at.topLeft(), subs[j]->geometry().topLeft()) << i << " " << j;
            }
        }
        EXPECT_EQ(app.frame->MDIGetActive(), children[1]);
        EXPECT_EQ(area->activeSubWindow(), subs[1]);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }
    CDocument* later = OpenWrittenFile("four.tst", "text");
    ASSERT_NE(later, nullptr);
    corvane::win::PumpMessages();
    // The newest window is last in creation order, and its tab has index 3, counted from 0.
    QMdiSubWindow* fourth = area->subWindowList(QMdiArea::CreationOrder).last();
    const QRect at = fourth->geometry();
    EXPECT_TRUE(inSight(fourth)) << at.x() << "," << at.y() << " " << at.width() << "x"
                                 << at.height();
    EXPECT_EQ(tabs->currentIndex(), 3);
}

// A document's tab names its file; its tool tip gives the file's path.
TEST_F(ApplicationTest, ATabNamesItsFileAndTipsItsPath) {
    CDocument* doc = OpenWrittenFile("named.tst", "text");
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CFrameWnd* child = doc->GetNextView(pos)->GetParentFrame();
    auto* sub = qobject_cast<QMdiSubWindow*>(child->GetWidget()->parentWidget());
    QMdiArea* area = app.frame->GetMdiArea();
    auto* tabs = area->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // The list's default is creation order, the order in which the tabs stand, so the position in
    // it is also the index of the tab.
    const int index = static_cast<int>(area->subWindowList().indexOf(sub));
    ASSERT_GE(index, 0);
    // A title that is a path (as the studio's documents show theirs) is cut to its file name.
    doc->SetTitle("/some/folder/named.tst");
    EXPECT_EQ(tabs->tabText(index).toStdString(), "named.tst");
    // The tip comes from the document's path and not from the title, which now names a folder the
    // file is not in.
    EXPECT_EQ(tabs->tabToolTip(index), doc->GetPathName().ToQString());
    doc->SetTitle("named.tst");
    EXPECT_EQ(tabs->tabText(index).toStdString(), "named.tst");
    EXPECT_EQ(tabs->tabToolTip(index), doc->GetPathName().ToQString());
}

TEST_F(ApplicationTest, MenuCommandRoutesThroughViewDocumentFramesAndApplication) {
    // Two documents are open so that the route also shows who is left out: only the active one's
    // view, document and child frame see the command.
    app.docTemplate->OpenDocumentFile(nullptr);
    app.docTemplate->OpenDocumentFile(nullptr);
    QAction* command = MenuAction(app.frame, ID_TEST_CMD);
    ASSERT_NE(command, nullptr);

    // Every target declines: the class library's order, where the application (reached from
    // the child frame's routing) comes before the main frame, which then asks it again.
    command->trigger();
    EXPECT_EQ(g_route, (std::vector<std::string>{"view", "document", "child frame", "application",
                                                 "main frame", "application"}));

    struct Case {
        const char* taker;
        std::vector<std::string> route;
    };
    // Each expected route is the full one cut off after the target that takes the command; nobody
    // behind it may be asked.
    const Case cases[] = {
        {"view", {"view"}},
        {"document", {"view", "document"}},
        {"child frame", {"view", "document", "child frame"}},
        {"application", {"view", "document", "child frame", "application"}},
    };
    for (const Case& c : cases) {
        g_route.clear();
        g_taker = c.taker;
        command->trigger();
        EXPECT_EQ(g_route, c.route) << c.taker;
    }

    // The accelerator of the documents' template sends the same command.
    g_route.clear();
    g_taker = "view";
    QWidget* viewWidget = app.frame->MDIGetActive()->GetActiveView()->GetWidget();
    // Ctrl+T carries the control character 20, T being the twentieth letter, as a keyboard would
    // deliver it. The event goes to the view's widget, where it must be turned into the command
    // before it is treated as typing.
    QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, QString(QChar(20)));
    QCoreApplication::sendEvent(viewWidget, &ctrlT);
    EXPECT_EQ(g_route, (std::vector<std::string>{"view"}));
    EXPECT_GT(app.preTranslated, 0);
}

TEST_F(ApplicationTest, CommandUiUpdatesMenuItemsAndStatusPanes) {
    app.docTemplate->OpenDocumentFile(nullptr);
    QMenu* test = PopupOf(app.frame, "&Test");
    ASSERT_NE(test, nullptr);
    QAction* updated = MenuAction(app.frame, ID_TEST_UPDATE);
    QAction* nobody = MenuAction(app.frame, ID_TEST_NOHANDLER);
    QAction* command = MenuAction(app.frame, ID_TEST_CMD);
    ASSERT_TRUE(updated && nobody && command);
    // Still enabled although its handler disables it: a popup's items are updated when it opens,
    // and this one has not been opened yet.
    EXPECT_TRUE(updated->isEnabled());

    // Emitting the signal stands for opening the popup, so the update runs without a menu
    // appearing on the screen.
    emit test->aboutToShow();
    EXPECT_FALSE(updated->isEnabled());
    EXPECT_TRUE(updated->isChecked());
    EXPECT_EQ(updated->text(), "&Updated by view");
    EXPECT_TRUE(command->isEnabled());  // it has handlers
    // PopupOf sees only the top level, so the nested popup is looked for by hand. Opening the
    // outer one does not update its items; it needs a signal of its own.
    QMenu* more = nullptr;
    for (QAction* a : test->actions()) {
        if (a->menu() != nullptr)
            more = a->menu();
    }
    ASSERT_NE(more, nullptr);
    emit more->aboutToShow();
    EXPECT_FALSE(nobody->isEnabled());  // no handler anywhere

    // A disabled command is not run, even when sent directly.
    g_taker = "view";
    app.frame->SendMessage(WM_COMMAND, ID_TEST_UPDATE);
    EXPECT_TRUE(g_route.empty());

    // Idle time updates the status bar's indicators through the same routing.
    app.OnIdle(0);
    EXPECT_EQ(app.frame->m_wndStatusBar.GetPaneText(1), "CAPS");
    EXPECT_EQ(app.frame->m_wndStatusBar.GetPaneText(2), "NUM");
    app.frame->SetMessageText("Working");
    EXPECT_EQ(app.frame->m_wndStatusBar.GetPaneText(0), "Working");
    app.frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(app.frame->m_wndStatusBar.GetPaneText(0), "Ready");
    auto* bar = app.frame->GetMainWindow()->statusBar();
    ASSERT_NE(bar, nullptr);
    // One label for each of the three panes.
    EXPECT_EQ(bar->findChildren<QLabel*>().size(), 3);
}

// A sent message runs its handler before the call returns, and a posted one waits for the pump. So
// 2 arrives before 1 although it came later, and the posted ones keep their order among
// themselves.
TEST_F(ApplicationTest, PrivateMessagesKeepSendAndPostOrder) {
    CWnd* frame = app.frame;
    frame->PostMessage(UM_PRIVATE, 1);
    EXPECT_EQ(frame->SendMessage(UM_PRIVATE, 2), 3);
    frame->PostMessage(UM_SHOWTIP);
    frame->PostMessage(UM_PRIVATE, 3);
    // Checked before pumping, to show that none of the three posted messages has been handled yet.
    EXPECT_EQ(app.frame->messages, (std::vector<std::string>{"private2"}));
    corvane::win::PumpMessages();
    EXPECT_EQ(app.frame->messages,
              (std::vector<std::string>{"private2", "private1", "tip", "private3"}));
}

TEST_F(ApplicationTest, RunLoopIdlesPostsTheTipAndEndsWhenTheMainWindowCloses) {
    app.docTemplate->OpenDocumentFile(nullptr);
    // The paths need not exist, as they are only listed and not opened. The empty one must leave
    // no entry, which the missing "File3" shows below.
    app.AddToRecentFileList("/tmp/one.tst");
    app.AddToRecentFileList("");  // ignored
    app.AddToRecentFileList("/tmp/two.tst");
    // Without this Run would not return. The chain is: idle time posts the tip, the tip's handler
    // posts WM_CLOSE, closing destroys the main window, and that ends the loop.
    app.frame->closeOnTip = TRUE;
    const int code = app.Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.exitCalls, 1);
    // The frame is gone after Run, so app.frame must not be used below this point.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    ASSERT_FALSE(app.idleCounts.empty());
    EXPECT_EQ(app.idleCounts.front(), 0);
    EXPECT_FALSE(app.tipPending);
    // ExitInstance saved the recent files, most recent first.
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "/tmp/two.tst");
    EXPECT_EQ(app.GetProfileString("Recent File List", "File2"), "/tmp/one.tst");
    // The default "none" tells an absent entry from an empty one.
    EXPECT_EQ(app.GetProfileString("Recent File List", "File3", "none"), "none");
    // Opens the key by its full path, apart from the profile functions, to show that the section
    // really is a subkey of the profile and not merely that reading agrees with writing.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                            "Software\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Profile\\"
                            "Recent File List",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(ApplicationTest, RecentFilesShowInTheMenu) {
    app.AddToRecentFileList("/data/a.tst");
    app.AddToRecentFileList("/data/b.tst");
    app.AddToRecentFileList("/data/a.tst");  // moves to the top
    QMenu* file = PopupOf(app.frame, "&File");
    ASSERT_NE(file, nullptr);
    // The entries are put into the menu when the popup opens. No document is open, so this is the
    // File popup of kMainMenu, whose placeholder gives way to one item for each file.
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* a : file->actions())
        texts << a->text();
    EXPECT_EQ(texts,
              (QStringList{"&New\tCtrl+N", "&1 /data/a.tst", "&2 /data/b.tst", "", "E&xit"}));

    // A file is listed once whichever separators named it, and shown with '/'; an '&' of a name
    // is shown, not taken for a mnemonic.
    app.AddToRecentFileList("\\data\\b.tst");
    // After these two calls the order is c, b, a. The file b was already listed under its '/'
    // spelling, so it moves up instead of appearing twice, and three entries stay below the limit
    // of 4.
    app.AddToRecentFileList("\\data\\R&D\\c.tst");
    emit file->aboutToShow();
    texts.clear();
    for (QAction* a : file->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&New\tCtrl+N", "&1 /data/R&&D/c.tst", "&2 /data/b.tst",
                                  "&3 /data/a.tst", "", "E&xit"}));
    // Takes c.tst off, leaving b and a.
    app.m_pRecentFileList->Remove(0);
    // Choosing one that cannot be opened drops it from the list (after the failure message).
    corvane::modal::ExpectMessageBox("", IDOK);
    // The command id less ID_FILE_MRU_FIRST is the index in the list, so this chooses the second
    // entry, a.tst. Opening it fails and one entry remains.
    MenuAction(app.frame, ID_FILE_MRU_FIRST + 1)->trigger();
    EXPECT_EQ(app.m_pRecentFileList->GetSize(), 1);
}

TEST_F(ApplicationTest, ClosingAModifiedDocumentAsksToSave) {
    CDocument* doc = app.docTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // An unmodified document would close without a question.
    doc->SetModifiedFlag();
    CFrameWnd* child = app.frame->MDIGetActive();
    // Cancel keeps everything open; No closes without saving.
    corvane::modal::ExpectMessageBox("Save changes to TestDoc1?", IDCANCEL);
    // SendMessage returns only when the close is finished, so the message box opens and is
    // answered inside this call. That is why the expected answer must be set beforehand. After
    // Cancel the document is still modified, and the second close asks again.
    child->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(child->m_hWnd));
    corvane::modal::ExpectMessageBox("Save changes to TestDoc1?", IDNO);
    child->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.docTemplate->GetFirstDocPosition(), nullptr);
    // With no child left the main frame shows its own menu again.
    EXPECT_EQ(app.frame->GetMenu()->m_hMenu, app.frame->m_hMenuDefault);
}

TEST_F(ApplicationTest, ScreenshotOfTheMainFrameIsNotBlank) {
    app.docTemplate->OpenDocumentFile(nullptr);
    // A fixed size large enough to have the view's block in the picture.
    app.frame->GetWidget()->resize(640, 480);
    corvane::win::PumpMessages();
    const QImage shot = app.frame->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is kept in the test's home directory, where it can be looked at after a run.
    const std::string path = corvane::test::Home() + "/main-frame.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));
    // The view painted its red block: a colour that only the layer's drawing puts there.
    int red = 0;
    QSet<QRgb> colours;
    // Every second pixel in both directions is a quarter of the picture, which is quicker and
    // still plenty for both counts.
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb c = shot.pixel(x, y);
            colours.insert(c);
            if (qRed(c) == 200 && qGreen(c) == 30 && qBlue(c) == 30)
                ++red;
        }
    }
    EXPECT_GT(colours.size(), 3);
    EXPECT_GT(red, 50);
}

TEST_F(ApplicationTest, ProfileValuesRoundTripThroughTheRegistry) {
    // Nothing has been written yet, so the default comes back.
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 5), 5u);
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Count", -2));
    // GetProfileInt returns an unsigned value, so -2 arrives as 4294967294 and needs the cast to
    // compare as -2.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Settings", "Count", 5)), -2);
    // The last character is a single byte above the ASCII range, which must come back as the same
    // byte and not as a converted sequence.
    EXPECT_TRUE(app.WriteProfileString("Settings", "Name", "caf\xE9"));
    EXPECT_EQ(app.GetProfileString("Settings", "Name"), "caf\xE9");
    // A value of another type answers the default.
    EXPECT_EQ(app.GetProfileInt("Settings", "Name", 9), 9u);
    EXPECT_EQ(app.GetProfileString("Settings", "Count", "d"), "d");
    BYTE data[] = {0, 1, 2, 255};
    EXPECT_TRUE(app.WriteProfileBinary("Settings", "Blob", data, sizeof data));
    // GetProfileBinary allocates the buffer and hands it over, so the caller frees it with
    // delete[].
    BYTE* read = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Blob", &read, &size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(read[3], 255);
    delete[] read;
    EXPECT_FALSE(app.GetProfileBinary("Settings", "Missing", &read, &size));
    // A null value deletes the entry, a null entry the section.
    EXPECT_TRUE(app.WriteProfileString("Settings", "Name", nullptr));
    EXPECT_EQ(app.GetProfileString("Settings", "Name", "gone"), "gone");
    EXPECT_TRUE(app.WriteProfileString("Settings", nullptr, nullptr));
    // Count was -2 until now; getting the default shows that deleting the section took all its
    // entries, not just Name.
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 5), 5u);
}

constexpr UINT IDD_FORM = 300;
// Positions and sizes are in dialog units. The label has the id -1 because nothing looks it up,
// while 1001 and 1002 are the ids DoDataExchange uses and must agree with it.
const corvane::res::DialogItemTemplate kFormItems[] = {
    {"STATIC", static_cast<UINT>(-1), "Name:", 5, 5, 40, 10, WS_VISIBLE, 0},
    {"EDIT", 1001, "", 50, 5, 100, 12, WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", 1002, "Enabled", 5, 25, 80, 12, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
};
// WS_CHILD because the form lives inside a frame and is no window of its own. It refers to
// kFormItems by address, so both have to stay in place while the template is in use.
const corvane::res::DialogTemplate kForm = {0, 0,       200,     60, WS_CHILD,
                                            0, nullptr, nullptr, 8,  kFormItems};

class CTestForm : public CFormView {
    DECLARE_DYNCREATE(CTestForm)
public:
    // The view is made through its runtime class, which calls the default constructor, so the
    // template's id has to be fixed here.
    CTestForm() : CFormView(IDD_FORM) {}
    CString m_name = "first";
    int m_enabled = 1;
    // Runs in both directions: on the initial update from the members to the controls, with
    // UpdateData(TRUE) back again. The length check must directly follow the exchange of its own
    // field, since a failed check refers to the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 8);
        DDX_Check(pDX, 1002, m_enabled);
    }
};
IMPLEMENT_DYNCREATE(CTestForm, CFormView)

TEST_F(ApplicationTest, FormViewExchangesDataWithItsTemplateControls) {
    // Must come before the document is opened, as the view creates its controls from this
    // template.
    corvane::res::RegisterDialog(IDD_FORM, &kForm);
    auto* formTemplate = new CMultiDocTemplate(IDR_TESTTYPE, RUNTIME_CLASS(CTestDoc),
                                               RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestForm));
    app.AddDocTemplate(formTemplate);
    // Opened through this template itself, because the application also has the one for CTestView
    // under the same resource id.
    CDocument* doc = formTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    auto* form = DYNAMIC_DOWNCAST(CTestForm, doc->GetNextView(pos));
    ASSERT_NE(form, nullptr);
    // The initial update filled the controls from the members.
    CString text;
    form->GetDlgItemText(1001, text);
    EXPECT_EQ(text, "first");
    EXPECT_EQ(form->IsDlgButtonChecked(1002), BST_CHECKED);
    form->SetDlgItemText(1001, "second");
    form->CheckDlgButton(1002, BST_UNCHECKED);
    ASSERT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->m_name, "second");
    EXPECT_EQ(form->m_enabled, 0);
    // The limit holds for typing only: a longer text set by the program fails validation.
    form->SetDlgItemText(1001, "much too long");
    form->GetDlgItemText(1001, text);
    EXPECT_EQ(text, "much too long");
    corvane::modal::ExpectMessageBox("no more than 8", IDOK);
    EXPECT_FALSE(form->UpdateData(TRUE));
}

class CTestScrollView : public CScrollView {
    DECLARE_DYNCREATE(CTestScrollView)
public:
    void OnDraw(CDC*) override {}
    // MM_TEXT makes a logical unit one pixel, so scroll positions and the client size can be
    // subtracted from each other directly in the test.
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(2000, 1500)); }
};
IMPLEMENT_DYNCREATE(CTestScrollView, CScrollView)

TEST_F(ApplicationTest, ScrollViewScrollsItsLogicalArea) {
    // Made without a template. The context carries it to the frame's creation, which builds the
    // view of the given class and attaches it to this document. The test must not delete it, as it
    // goes with its last view.
    auto* doc = new CTestDoc;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = RUNTIME_CLASS(CTestScrollView);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Scroll", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300),
                              nullptr, nullptr, 0, &context));
    // Triggers the view's OnInitialUpdate, where the scroll sizes are set; before that there is no
    // area to scroll.
    frame->InitialUpdateFrame(doc, TRUE);
    auto* view = DYNAMIC_DOWNCAST(CTestScrollView, frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    corvane::win::PumpMessages();
    EXPECT_EQ(view->GetTotalSize(), CSize(2000, 1500));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    view->ScrollToPosition(CPoint(100, 200));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(100, 200));
    // Positions past the end stop at the last page.
    view->ScrollToPosition(CPoint(5000, 5000));
    CRect client;
    view->GetClientRect(&client);
    // The furthest position is the total size less the visible part. With a client area of 380 by
    // 260, for example, 5000,5000 would end at 1620,1240.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(2000 - client.Width(), 1500 - client.Height()));
    frame->DestroyWindow();
}

// A frame with a static splitter whose right pane is replaced at run time.
class CSplitFrame : public CFrameWnd {
public:
    CSplitterWnd splitter;

protected:
    // Runs while the frame is being created, and FALSE makes that creation fail. A static splitter
    // needs a view in each pane before it is shown, so both are made here, with the document taken
    // from the context.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
        if (!splitter.CreateStatic(this, 1, 2))
            return FALSE;
        if (!splitter.CreateView(0, 0, RUNTIME_CLASS(CTestView), CSize(120, 100), pContext) ||
            !splitter.CreateView(0, 1, RUNTIME_CLASS(CTestView), CSize(100, 100), pContext))
            return FALSE;
        // Replaces the width of 120 given when the view was created by 150, with a least width of
        // 40. RecalcLayout is what applies it to the panes.
        splitter.SetColumnInfo(0, 150, 40);
        splitter.RecalcLayout();
        return TRUE;
    }
};

TEST_F(ApplicationTest, SplitterPanesCanBeSwapped) {
    auto* doc = new CTestDoc;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    auto* frame = new CSplitFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr,
                              nullptr, 0, &context));
    frame->ShowWindow(SW_SHOW);
    CSplitterWnd& splitter = frame->splitter;
    CWnd* left = splitter.GetPane(0, 0);
    CWnd* right = splitter.GetPane(0, 1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetDlgCtrlID(), splitter.IdFromRowCol(0, 0));
    // Pane ids count up from AFX_IDW_PANE_FIRST along the row, so the pane at row 0, column 1 has
    // the first id plus 1.
    EXPECT_EQ(right->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST) + 1);
    EXPECT_EQ(left->GetParentFrame(), frame);
    EXPECT_EQ(frame->GetMainWindow()->centralWidget(), splitter.GetWidget());
    corvane::win::PumpMessages();
    int cx = 0;
    int cxMin = 0;
    splitter.GetColumnInfo(0, cx, cxMin);
    EXPECT_EQ(cxMin, 40);
    EXPECT_EQ(cx, 150);

    // The pane has to be emptied first, since a view can only be created where none is. The left
    // view still holds the document, so it survives the deletion.
    splitter.DeleteView(0, 1);
    EXPECT_EQ(splitter.GetPane(0, 1), nullptr);
    ASSERT_TRUE(splitter.CreateView(0, 1, RUNTIME_CLASS(COtherView), CSize(100, 100), &context));
    CWnd* replaced = splitter.GetPane(0, 1);
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->IsKindOf(RUNTIME_CLASS(COtherView)));
    int row = -1;
    int col = -1;
    EXPECT_TRUE(splitter.IsChildPane(replaced, &row, &col));
    EXPECT_EQ(col, 1);
    // Both views show the same document.
    POSITION pos = doc->GetFirstViewPosition();
    int views = 0;
    while (pos != nullptr) {
        doc->GetNextView(pos);
        ++views;
    }
    // Two and not three: the deleted view has left the document's list and the new one has joined
    // it through the context.
    EXPECT_EQ(views, 2);
    frame->DestroyWindow();  // the last view going deletes the document
}

// A program that registers its strings in InitInstance: InitApplication found no title yet, and
// its message boxes still carry the application's name, not the program file's.
class ApplicationName : public GuiTest {};

TEST_F(ApplicationName, MessageBoxesCarryATitleRegisteredAfterInitApplication) {
    // No name is passed, so the title can only come from the string registered below, after
    // InitApplication has already run.
    CWinApp unnamed(nullptr);
    ASSERT_TRUE(unnamed.InitApplication());
    static const corvane::res::StringEntry kTitle[] = {{AFX_IDS_APP_TITLE, "Named Later"}};
    corvane::res::RegisterStrings(kTitle);
    CWnd owner;
    // The two expectations are met in the order they are set, which must be the order of the calls
    // below. Those cover both ways to a box without a caption, one through the application and one
    // through a window object.
    corvane::modal::ExpectMessageBox("From the application", IDOK);
    corvane::modal::ExpectMessageBox("From a window", IDOK);
    AfxMessageBox("From the application");
    owner.MessageBox("From a window");
    const std::vector<corvane::modal::Record> records = corvane::modal::Records();
    // Stops the test if a box is missing, since the loop below would pass on an empty list.
    ASSERT_EQ(records.size(), 2u);
    for (const corvane::modal::Record& record : records)
        EXPECT_EQ(record.caption, "Named Later") << record.text;
}

}  // namespace
}  // namespace application_test
