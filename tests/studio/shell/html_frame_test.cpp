// The result-HTML frame opened through the application's HTML page template for actions of an
// application file: the tabs of each action type, the builders' response pages, the title, the
// page views and the document, the placement memory and the column snippets. The page views and
// the snippet view are the tests' doubles; the actions are records of the tests' own, reached
// through the action-item services as the actions windows reach theirs.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/builder_pages.h"
#include "model/new_record_builder_action.h"
#include "model/search_action.h"
#include "platform/afx/doc_template.h"
#include "platform/win32/window_api.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/html_frame.h"
#include "studio/shell/shell_fixture.h"

namespace {

using shell_doubles::Logged;

// What the tests' actions windows keep of an action.
struct HtmlTestAction {
    // Read through the actionTypeOf hook that SetUp installs; it decides which pages the frame
    // gets. The default, 1, is a type with all three of Results, No Results and Error.
    int type = 1;
    std::string name;
    CRect htmlRect;
    // Written by the frame itself through SetHtmlFrame: the open frame, and null again once that
    // frame has closed.
    CFrameWnd* htmlFrame = nullptr;
    // Borrowed, like the editor below: both point at locals of a test, so the frames that reach
    // them through this record are closed before that test returns.
    TQuerySpecification* spec = nullptr;
    CView* editor = nullptr;
};

// No real CActionItem exists in these tests: the pointer is the address of an HtmlTestAction under
// another type. Only pointers made by HtmlActionItem may come in here, and nothing may use one as
// a CActionItem.
HtmlTestAction& HtmlActionOf(CActionItem* pItem) {
    return *reinterpret_cast<HtmlTestAction*>(pItem);
}
// The same record gives the same address each time, so tests can compare a page's item or the
// selected action with this result by pointer.
CActionItem* HtmlActionItem(HtmlTestAction& action) {
    return reinterpret_cast<CActionItem*>(&action);
}

// Carries the frame's calls over to the HtmlTestAction behind the pointer. Name, rectangle, frame,
// specification and editor are kept there; flags, text refresh and editor frames have no effect in
// these tests and get fixed answers.
class TestItems : public corvane::shell::CActionItemOperations {
public:
    TQuerySpecification* GetSpecification(CActionItem* p) override { return HtmlActionOf(p).spec; }
    WORD GetStateFlags(CActionItem*) override { return 0; }
    void SetStateFlags(CActionItem*, WORD) override {}
    void RefreshText(CActionItem*) override {}
    BOOL ShowEditorFrame(CActionItem*, int) override { return FALSE; }
    void ShowEditorModified(CActionItem*) override {}
    void ApplyTextOptions(CActionItem*) override {}
    CString GetName(CActionItem* p) override { return HtmlActionOf(p).name.c_str(); }
    CRect GetHtmlFrameRect(CActionItem* p) override { return HtmlActionOf(p).htmlRect; }
    void SetHtmlFrameRect(CActionItem* p, const CRect& rect) override {
        HtmlActionOf(p).htmlRect = rect;
    }
    void SetHtmlFrame(CActionItem* p, CFrameWnd* pFrame) override {
        HtmlActionOf(p).htmlFrame = pFrame;
    }
    CView* GetEditorView(CActionItem* p) override { return HtmlActionOf(p).editor; }
};

// A class file's document names its selected method.
class ClassFileDocument : public CZeltaActionDocument, public corvane::shell::CClassFileMethods {
public:
    // Index -1 asks for the selected method, the one name this class file has. Any other index
    // returns -1 and leaves name untouched.
    int GetMethodName(int index, CString& name) override {
        if (index != -1)
            return -1;
        name = "getName";
        return 0;
    }
};

// An editor of an action: the frame asks it to refresh or save before reading the action.
class RecordingEditor : public DoubleEditorView {
public:
    // The two calls log different texts, so the snippet test can tell which one a frame made: a
    // search action's frame logs the refresh, a new-record builder's the save.
    void SaveAction() override { shell_doubles::Log("editor saved"); }
    void SavePages() override { shell_doubles::Log("editor refreshed"); }
};

std::vector<std::string> Titles(CMDIChildHTMLWnd* child) {
    std::vector<std::string> titles;
    for (int i = 0; i < child->GetPageCount(); ++i)
        titles.emplace_back(child->GetPageTitle(i).GetString());
    return titles;
}

// GetNextView returns the view at pos and moves pos on, with null after the last one. A null
// document gives an empty list.
std::vector<CView*> ViewsOf(CDocument* pDoc) {
    std::vector<CView*> views;
    for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr; pos != nullptr;)
        views.push_back(pDoc->GetNextView(pos));
    return views;
}

}  // namespace

// CRect in failure messages.
void PrintTo(const CRect& rect, std::ostream* os) {
    *os << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

namespace {

// Taking the array by reference makes the compiler refuse a field of another size. strncpy fills
// the rest of a short text with zeros but never writes the last byte, so the field must already
// end in zero, which is why callers start from EmptyRecord.
void SetText(char (&field)[kRecordFieldSize], const char* text) {
    std::strncpy(field, text, kRecordFieldSize - 1);
}

// Starts the application with the action services replaced by the records above and one
// application-file document open. Tests make a record with Action, open its frame with Open, and
// then look at the frame, the record and the snippet double.
class HtmlFrame : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        // The hook passes a const item while HtmlActionOf takes a plain one, hence the cast; the
        // type is only read.
        corvane::shell::Editors().actionTypeOf = [](const CActionItem* p) {
            return HtmlActionOf(const_cast<CActionItem*>(p)).type;
        };
        corvane::shell::Editors().actionItems = std::make_shared<TestItems>();
        // Started only after the type hook and the item services are in place, so no frame can be
        // opened without them.
        frame = Start();
        ASSERT_NE(frame, nullptr);
        auto* workspace = static_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
        // The workspace gets the fixture's own view double, so tests read in snippets.columns what
        // a frame has put there.
        workspace->snippetView = &snippets;
        // A null path makes a new, empty document instead of reading a file. If the template makes
        // another class of document, the cast gives null and the assertion below stops the test.
        document = dynamic_cast<CZeltaActionDocument*>(
            app->GetRegisteredTemplate(1)->OpenDocumentFile(nullptr, TRUE));
        ASSERT_NE(document, nullptr);
        // The expected frame titles begin with this text.
        document->SetTitle("orders.zaf");
    }
    // Clears the modified flag of each open document of each template first, because closing a
    // modified document would ask whether to save it, and no one is there to answer.
    void TearDown() override {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        ShellStartup::TearDown();
    }

    HtmlTestAction& Action(int type, const std::string& name) {
        HtmlTestAction& action = actions.emplace_back();
        action.type = type;
        action.name = name;
        return action;
    }
    // The frame is found as the active MDI child after the call, not as its result; null means
    // that a child of another class, or none, is in front. Without pDocument the fixture's
    // document is used.
    CMDIChildHTMLWnd* Open(HtmlTestAction& action, int pageKind, LPARAM extra = 0,
                           CZeltaActionDocument* pDocument = nullptr) {
        app->OpenActionHtmlWindow(pageKind, pDocument != nullptr ? pDocument : document,
                                  HtmlActionItem(action), extra);
        return dynamic_cast<CMDIChildHTMLWnd*>(frame->MDIGetActive());
    }
    CDocument* FrameDocument(CMDIChildHTMLWnd* child) { return child->GetActiveDocument(); }
    // -1 stands for a view that is not an HTML page double, so it cannot be mistaken for a page
    // kind.
    int ActiveKind(CMDIChildHTMLWnd* child) {
        auto* page = dynamic_cast<DoubleHtmlView*>(child->GetActiveView());
        return page != nullptr ? page->kind : -1;
    }
    // The frame's document holds the page in front and no other.
    void ExpectOnlyTheFrontPageInTheDocument(CMDIChildHTMLWnd* child) {
        const std::vector<CView*> views = ViewsOf(FrameDocument(child));
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0], child->GetActiveView());
        // The document's view, the active view and the view of the current tab must be one and the
        // same; a switch that updates only some of them fails here.
        EXPECT_EQ(views[0], child->GetPageView(child->GetTabs().GetCurSel()));
        for (int i = 0; i < child->GetPageCount(); ++i) {
            // Each page keeps its view while another is in front, so visibility is checked both
            // ways: shown for the document's view, hidden for the others.
            CView* view = child->GetPageView(i);
            EXPECT_EQ(view->IsWindowVisible() != FALSE, view == views[0]) << i;
        }
    }

    // The page in front covers the tabs' display area, the tabs the whole frame.
    void ExpectThePageOverTheTabs(CMDIChildHTMLWnd* child) {
        CRect client;
        child->GetClientRect(&client);
        CRect display = client;
        // With FALSE, AdjustRect turns the tab control's whole rectangle into the area left for a
        // page below the tabs.
        child->GetTabs().AdjustRect(FALSE, &display);
        CRect tabs;
        child->GetTabs().GetWindowRect(&tabs);
        // GetWindowRect answers in screen coordinates and the client rectangle starts at zero, so
        // only the sizes can be compared here; the page's rectangle is mapped to the frame before
        // its comparison.
        EXPECT_EQ(tabs.Size(), client.Size());
        CRect page;
        child->GetActiveView()->GetWindowRect(&page);
        child->ScreenToClient(&page);
        EXPECT_EQ(page, display);
    }

    CMainFrame* frame = nullptr;
    CZeltaActionDocument* document = nullptr;
    DoubleSnippetView snippets;
    // A deque because frames hold the addresses of these records: emplace_back leaves existing
    // elements where they are, while a growing vector would move them.
    std::deque<HtmlTestAction> actions;
};

TEST_F(HtmlFrame, EachActionTypeGetsItsPagesWithTheRequestedOneInFront) {
    using Titles_ = std::vector<std::string>;
    struct Case {
        int type;
        int kind;
        // Handed on to OpenActionHtmlWindow. Only the 5023 row sets it, and only that row gets the
        // Delete Response and Update Response tabs when the frame opens.
        LPARAM extra;
        Titles_ titles;
        // The tab index expected in front, then the kind of its view. They differ from the request
        // when the type has no such page: type 27 asked for kind 3 falls back to tab 0 of the
        // search set, kind 5000.
        int front;
        int frontKind;
    };
    const Case cases[] = {
        {18, 5, 0, {"Error"}, 0, 5},
        {1, 4, 0, {"Results", "No Results", "Error"}, 1, 4},
        {1, 3, 0, {"Results", "No Results", "Error"}, 0, 3},
        {2, 5, 0, {"Results", "Error"}, 1, 5},
        {14, 3, 0, {"Results", "Error"}, 0, 3},
        {17, 3, 0, {"Result"}, 0, 0},  // no HTML of its own
        {28, 5102, 0, {"Header", "Footer", "New Record Response"}, 1, 5102},
        {27, 5000, 0, {"Header", "Footer", "No Results"}, 0, 5000},
        {27, 5002, 0, {"Header", "Footer", "No Results"}, 2, 5002},
        {27, 5011, 0, {"Header", "Footer"}, 1, 5011},
        {27, 5021, 0, {"Header", "Footer"}, 1, 5021},
        {27, 5023, 1, {"Header", "Footer", "Delete Response", "Update Response"}, 3, 5023},
        {27, 3, 0, {"Header", "Footer"}, 0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.kind));
        HtmlTestAction& action = Action(c.type, "Act");
        CMDIChildHTMLWnd* child = Open(action, c.kind, c.extra);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(Titles(child), c.titles);
        EXPECT_EQ(child->GetTabs().GetCurSel(), c.front);
        EXPECT_EQ(ActiveKind(child), c.frontKind);
        ExpectOnlyTheFrontPageInTheDocument(child);
        ExpectThePageOverTheTabs(child);
        // Every page is bound to the action.
        for (int i = 0; i < child->GetPageCount() && c.frontKind != 0; ++i) {
            // Type 17, whose front kind is 0, is kept out by the loop's condition, as its one page
            // shows no HTML of the action.
            auto* page = dynamic_cast<DoubleHtmlView*>(child->GetPageView(i));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->item, HtmlActionItem(action));
        }
        EXPECT_EQ(action.htmlFrame, child);
        EXPECT_EQ(app->m_pActiveActionDocument, document);
        EXPECT_EQ(document->GetSelectedAction(), HtmlActionItem(action));
        // SendMessage returns after the close has been handled, so the record can be checked at
        // once; child must not be used from here on.
        child->SendMessage(WM_CLOSE);
        EXPECT_EQ(action.htmlFrame, nullptr);
    }
}

// The pages of every action type, outside a frame: the three of a kind that reaches a data
// source or a script, Results and Error of the kinds without No Results HTML, Error alone, none,
// and the builders' own sets.
TEST(HtmlFramePages, EveryActionTypeHasItsPages) {
    const std::vector<int> all = {kHtmlPageResults, kHtmlPageNoResults, kHtmlPageError};
    const std::vector<int> resultsAndError = {kHtmlPageResults, kHtmlPageError};
    const std::vector<int> error = {kHtmlPageError};
    // The fourth row also holds numbers outside the known types, 0, -1 and 29, which must give an
    // empty list rather than some default set.
    const struct {
        std::vector<int> types;
        std::vector<int> pages;
    } cases[] = {
        {{1, 5, 12, 13}, all},
        {{2, 3, 4, 8, 10, 14, 15}, resultsAndError},
        {{6, 7, 9, 11, 16, 18, 19, 21, 22, 23, 25}, error},
        {{17, 20, 24, 26, 0, -1, 29}, {}},
        {{28}, {kHtmlPageRecordHeader, kHtmlPageRecordFooter, kHtmlPageNewRecordResponse}},
    };
    for (const auto& c : cases) {
        for (const int type : c.types) {
            // Asked with two different kinds, since for these types the requested kind must not
            // change the set; only type 27 chooses its set by the kind.
            EXPECT_EQ(HtmlPagesOfActionType(type, kHtmlPageResults), c.pages) << type;
            EXPECT_EQ(HtmlPagesOfActionType(type, kHtmlPageError), c.pages) << type;
        }
    }
    // A kind that belongs to none of the builder's sets gives the search pages.
    EXPECT_EQ(HtmlPagesOfActionType(27, kHtmlPageResults),
              (std::vector<int>{kHtmlPageSearchHeader, kHtmlPageSearchFooter}));
    EXPECT_EQ(HtmlPagesOfActionType(27, kHtmlPageListFooter),
              (std::vector<int>{kHtmlPageListHeader, kHtmlPageListFooter}));
    // A response kind leads to the record detail set, but the response page itself is not in the
    // list: the frame adds those separately.
    EXPECT_EQ(HtmlPagesOfActionType(27, kHtmlPageUpdateResponse),
              (std::vector<int>{kHtmlPageDetailHeader, kHtmlPageDetailFooter}));
}

TEST_F(HtmlFrame, TheTitleNamesDocumentMethodActionAndPageSet) {
    struct Case {
        int type;
        int kind;
        bool classFile;
        // The parts are joined by " : ". The method name appears only for a class file, and the
        // page set only for type 27, where kind 5021 gives Record Detail, 5010 Record List and
        // 5002 Search.
        const char* title;
    };
    const Case cases[] = {
        {1, 3, false, "orders.zaf : Find : HTML"},
        {27, 5021, false, "orders.zaf : Find : Record Detail : HTML"},
        {27, 5010, false, "orders.zaf : Find : Record List : HTML"},
        {27, 5002, false, "orders.zaf : Find : Search : HTML"},
        {1, 5, true, "two.zcf : getName : Find : HTML"},
    };
    // Lives outside the templates, on the stack, so each frame on it is closed within its round of
    // the loop.
    ClassFileDocument classFile;
    classFile.SetTitle("two.zcf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HtmlTestAction& action = Action(c.type, "Find");
        CMDIChildHTMLWnd* child = Open(action, c.kind, 0, c.classFile ? &classFile : nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(FrameDocument(child)->GetTitle(), c.title);
        CString shown;
        // The title is kept in two places, the document and the frame window, and both must agree.
        child->GetWindowText(shown);
        EXPECT_STREQ(shown, c.title);
        // Another page keeps the title.
        child->SelectPage(child->GetPageCount() - 1);
        EXPECT_STREQ(FrameDocument(child)->GetTitle(), c.title);
        child->SendMessage(WM_CLOSE);
    }
    // The last case made the local classFile the active document; the pointer must not outlast it.
    app->m_pActiveActionDocument = nullptr;
}

TEST_F(HtmlFrame, TheResponsePagesComeAndGoByTheirTitles) {
    HtmlTestAction& builder = Action(27, "Browse");
    CMDIChildHTMLWnd* child = Open(builder, 5020);
    ASSERT_NE(child, nullptr);
    using T = std::vector<std::string>;
    // Opened with extra 0, so the detail set comes without response pages. The parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(Titles(child), (T{"Header", "Footer"}));

    // The last argument says whether the page comes to the front. The delete page does so here;
    // the update page below is added with FALSE and leaves it there.
    child->AddDeleteResponsePage(HtmlActionItem(builder), document, TRUE);
    EXPECT_EQ(Titles(child), (T{"Header", "Footer", "Delete Response"}));
    EXPECT_EQ(ActiveKind(child), 5022);
    // Adding a page that is already there must not make a second tab, whether it is asked for in
    // front or behind.
    child->AddDeleteResponsePage(HtmlActionItem(builder), document, TRUE);
    child->AddUpdateResponsePage(HtmlActionItem(builder), document, FALSE);
    child->AddUpdateResponsePage(HtmlActionItem(builder), document, FALSE);
    EXPECT_EQ(Titles(child), (T{"Header", "Footer", "Delete Response", "Update Response"}));
    EXPECT_EQ(ActiveKind(child), 5022);

    // The page in front goes: the first page comes forward and the document keeps one view;
    // the view that went with its tab is gone too.
    const HWND deleteResponse = child->GetPageView(2)->m_hWnd;
    // The window handle was taken beforehand, because the view cannot be asked for it once its tab
    // is gone. Update Response moves from tab 3 to tab 2.
    child->RemoveDeleteResponsePage();
    EXPECT_FALSE(::IsWindow(deleteResponse));
    EXPECT_EQ(Titles(child), (T{"Header", "Footer", "Update Response"}));
    EXPECT_EQ(ActiveKind(child), 5020);
    ExpectOnlyTheFrontPageInTheDocument(child);
    // Tab 2 now carries another title: nothing goes.
    child->RemoveDeleteResponsePage();
    EXPECT_EQ(Titles(child), (T{"Header", "Footer", "Update Response"}));

    // Brings Update Response to the front, so that its removal too has to move the first page
    // forward.
    child->SelectPage(2);
    child->RemoveUpdateResponsePage();
    EXPECT_EQ(Titles(child), (T{"Header", "Footer"}));
    EXPECT_EQ(ActiveKind(child), 5020);
    ExpectOnlyTheFrontPageInTheDocument(child);
    child->RemoveUpdateResponsePage();
    EXPECT_EQ(Titles(child), (T{"Header", "Footer"}));

    // Bound again from a response page in front: the pages of the other set, the first in front.
    child->AddUpdateResponsePage(HtmlActionItem(builder), document, TRUE);
    EXPECT_EQ(ActiveKind(child), 5023);
    // Binding the open frame again replaces its whole set: the Update Response tab goes as well,
    // and the title changes from the detail to the list pages.
    child->BindToAction(5010, document, HtmlActionItem(builder), 0);
    EXPECT_EQ(Titles(child), (T{"Header", "Footer"}));
    EXPECT_EQ(ActiveKind(child), 5010);
    ExpectOnlyTheFrontPageInTheDocument(child);
    EXPECT_STREQ(FrameDocument(child)->GetTitle(), "orders.zaf : Browse : Record List : HTML");
}

TEST_F(HtmlFrame, APickedTabBringsItsPageOverTheTabs) {
    HtmlTestAction& search = Action(1, "Find");
    CMDIChildHTMLWnd* child = Open(search, 3);
    ASSERT_NE(child, nullptr);
    MINMAXINFO info{};
    // Windows asks this of a frame while it is being resized; the answer is the smallest size the
    // user can drag it to.
    child->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 300);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);

    // Tab 0 is in front at first, so starting from 2 makes each step a real change of page. The
    // kinds run in tab order from 3, so tab 2 shows kind 5.
    for (int tab : {2, 1, 0}) {
        child->GetTabs().SetCurFocus(tab);  // as the user's click: with notifications
        EXPECT_EQ(ActiveKind(child), 3 + tab);
        ExpectOnlyTheFrontPageInTheDocument(child);
        ExpectThePageOverTheTabs(child);
    }

    // A page asked for again comes to the front.
    child->ShowPage(5);
    EXPECT_EQ(child->GetTabs().GetCurSel(), 2);
    // Drops what opening and switching have logged, so that the list below holds these five calls
    // alone.
    shell_doubles::Events().clear();
    child->StoreAllPages();
    child->LoadAllPages();
    child->ApplyTextOptions();
    child->ReplaceSelection("<b>");
    child->SelectSourceRange(3, 4);
    // Store, load and text options reach each page in tab order; replacing and selecting text go
    // only to the page in front, kind 5 since ShowPage.
    const std::vector<std::string> expected = {
        "store 3",   "store 4",   "store 5",   "load 3",        "load 4",      "load 5",
        "options 3", "options 4", "options 5", "replace 5 <b>", "select 5 3 4"};
    EXPECT_EQ(shell_doubles::Events(), expected);
}

TEST_F(HtmlFrame, NewFramesCascadeAndEachActionsFrameReopensWhereItWas) {
    struct Case {
        CRect next;
        CRect area;
        CRect placed;
    };
    // A rectangle that fits the area is kept; one that passes an edge keeps its size and moves to
    // the area's corner. In the second row right 890 is beyond 800, so 390 by 400 starts at (0,
    // 0); in the last only the right edge is over, and that is enough.
    const Case cases[] = {
        {{20, 20, 410, 420}, {0, 0, 800, 600}, {20, 20, 410, 420}},
        {{500, 300, 890, 700}, {0, 0, 800, 600}, {0, 0, 390, 400}},
        {{500, 300, 890, 700}, {10, 5, 1000, 800}, {500, 300, 890, 700}},
        {{700, 30, 1090, 430}, {0, 0, 800, 600}, {0, 0, 390, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceNewHtmlFrame(c.next, c.area), c.placed);

    // A new frame takes the next rectangle and leaves its own, 20 pixels on, as the next.
    app->m_htmlPlacementRect = CRect(20, 20, 410, 420);
    // Never created as a window: PreCreateWindow alone fills in the position, so the placement can
    // be asked for repeatedly without opening frames.
    CMDIChildHTMLWnd probe;
    CREATESTRUCT cs{};
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    EXPECT_EQ(CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy), CRect(20, 20, 410, 420));

    HtmlTestAction& first = Action(1, "First");
    CMDIChildHTMLWnd* child = Open(first, 3);
    ASSERT_NE(child, nullptr);
    CRect placed;
    // These are screen coordinates, while the application keeps its placement rectangle in those
    // of the MDI client area, so both corners are mapped before comparing.
    child->GetWindowRect(&placed);
    ::ScreenToClient(frame->m_hWndMDIClient, reinterpret_cast<LPPOINT>(&placed.left));
    ::ScreenToClient(frame->m_hWndMDIClient, reinterpret_cast<LPPOINT>(&placed.right));
    CRect next = placed;
    next.OffsetRect(20, 20);
    EXPECT_EQ(app->m_htmlPlacementRect, next);

    // Outside the free area the next one starts at its corner.
    CRect area;
    frame->GetFreeClientRect(&area);
    // 390 wide and starting 100 before the right edge, it ends 290 beyond it, so the corner is
    // expected with the width unchanged.
    app->m_htmlPlacementRect = CRect(area.right - 100, 10, area.right + 290, 410);
    // Without an active document there is no selected action whose remembered rectangle could be
    // used in place of the next one.
    app->m_pActiveActionDocument = nullptr;
    cs = CREATESTRUCT{};
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    EXPECT_EQ(cs.x, area.left);
    EXPECT_EQ(cs.y, area.top);
    EXPECT_EQ(cs.cx, 390);

    // Closed, the frame leaves its rectangle with its action, which opens there again.
    child->SendMessage(WM_CLOSE);
    EXPECT_EQ(first.htmlRect, placed);
    // The remembered rectangle is found through the active document's selected action, so both
    // must be set before asking again.
    document->SetSelectedAction(HtmlActionItem(first));
    app->m_pActiveActionDocument = document;
    cs = CREATESTRUCT{};
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    EXPECT_EQ(CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy), placed);
    app->m_pActiveActionDocument = nullptr;
}

TEST_F(HtmlFrame, ColumnSnippetsFollowTheActiveFrame) {
    TSearchSpecification search;
    CSearchColumnArray columns;
    TSearchColumnRec column = EmptyRecord<TSearchColumnRec>();
    SetText(column.tableName, "\"Orders\"");
    SetText(column.columnName, "\"Order ID\"");
    columns.Append(column);
    // A fresh record clears the table name of the previous column; with no table the snippet is
    // the bare column name, without a dot.
    column = EmptyRecord<TSearchColumnRec>();
    SetText(column.columnName, "'Total'");
    columns.Append(column);
    column = EmptyRecord<TSearchColumnRec>();
    SetText(column.tableName, "\"Orders'");  // mixed quotes stay
    SetText(column.columnName, "Day");
    columns.Append(column);
    search.SetSearchColumns(&columns);
    HtmlTestAction& find = Action(1, "Find");
    find.spec = &search;
    RecordingEditor editor;
    find.editor = &editor;

    TInsertGroupSpecification group;
    TInsertColumnInfoArray inserts;
    TInsertColumnRec insert = EmptyRecord<TInsertColumnRec>();
    // Owner and table are joined for the data source query, which is asked for dbo.Orders.
    SetText(insert.tableOwner, "dbo");
    SetText(insert.tableName, "Orders");
    inserts.Append(insert);
    group.SetInsertColumns(&inserts);
    HtmlTestAction& record = Action(28, "Add");
    record.spec = &group;
    record.editor = &editor;
    std::string askedTable;
    corvane::shell::Editors().currentDataSourceTableColumns =
        [&askedTable](LPCSTR table, CStringArray* tables, CStringArray* names) {
            askedTable = table;
            // Three cases in one answer: quotes around both names are removed, giving
            // Orders.Customer; the <@USER> row is left out of the list; an empty table name gives
            // Note alone.
            const char* const rows[][2] = {
                {"\"Orders\"", "\"Customer\""}, {"Orders", "<@USER>"}, {"", "Note"}};
            for (const auto& row : rows) {
                tables->Add(row[0]);
                names->Add(row[1]);
            }
            return TRUE;
        };

    CMDIChildHTMLWnd* findFrame = Open(find, 3);
    ASSERT_NE(findFrame, nullptr);
    using S = std::vector<std::string>;
    // Matching quotes around a name go, double or single, and a space inside stays. The table name
    // that opens with a double quote and ends with a single one is kept as it is.
    const S findColumns = {"Orders.Order ID", "Total", "\"Orders'.Day"};
    EXPECT_EQ(snippets.columns, findColumns);
    EXPECT_TRUE(Logged("editor refreshed"));

    CMDIChildHTMLWnd* recordFrame = Open(record, 5101);
    ASSERT_NE(recordFrame, nullptr);
    EXPECT_EQ(askedTable, "dbo.Orders");
    EXPECT_TRUE(Logged("editor saved"));
    const S recordColumns = {"Orders.Customer", "Note"};
    EXPECT_EQ(snippets.columns, recordColumns);

    // Back to the Search frame: its columns; to the builder's: the names it holds.
    findFrame->MDIActivate();
    // Activating a frame does two things, both checked here: it puts that frame's columns into the
    // snippet view and makes its action the document's selected one.
    EXPECT_EQ(snippets.columns, findColumns);
    EXPECT_EQ(document->GetSelectedAction(), HtmlActionItem(find));
    recordFrame->MDIActivate();
    EXPECT_EQ(snippets.columns, recordColumns);
    EXPECT_EQ(document->GetSelectedAction(), HtmlActionItem(record));

    // Another kind of frame in front: none.
    ASSERT_NE(app->GetRegisteredTemplate(2)->OpenDocumentFile(nullptr, TRUE), nullptr);
    EXPECT_TRUE(snippets.columns.empty());
    // Closed here because the specifications and the editor that the two records point at are
    // locals, gone before the fixture's TearDown runs.
    findFrame->SendMessage(WM_CLOSE);
    recordFrame->SendMessage(WM_CLOSE);
}

}  // namespace
