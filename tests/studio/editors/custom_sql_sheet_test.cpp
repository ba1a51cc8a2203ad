// The Direct DBMS editor's sheet with three small real pages: it lays its tab row and active page
// out only once the editor is ready, moves only the active page, enables pages never shown yet
// through the flag they apply when they come up, and opens the editor's menu on a right click.

#include "studio/editors/custom_sql_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/services/shell_menus.h"

namespace {

namespace sh = corvane::shell;

// SetUp registers the form under this id and EditPage passes it to its base, so registration has
// to come before a page's window is created.
constexpr UINT kPageTemplate = 29001;
constexpr UINT kPageEdit = 1100;
const corvane::res::DialogItemTemplate kPageItems[] = {
    {"EDIT", kPageEdit, "", 4, 4, 120, 12, WS_CHILD | WS_VISIBLE | WS_BORDER, 0}};
const corvane::res::DialogTemplate kPageForm = {0, 0,  160,     80, WS_CHILD,
                                                0, "", nullptr, 0,  kPageItems};

// A page with one edit that follows the page's editable flag whenever it comes up.
class EditPage : public sh::CSqlActionPageBase {
public:
    EditPage() : sh::CSqlActionPageBase(kPageTemplate) {}
    // A page that has not been shown has no window and so no edit. The call then changes nothing,
    // and the flag waits in m_bEditable for OnSetActive.
    void EnableControls() override {
        if (CWnd* edit = GetDlgItem(kPageEdit))
            edit->EnableWindow(m_bEditable);
    }
    // The form creates its edit enabled, so without this second step a page first shown after the
    // flag was cleared would come up editable.
    BOOL OnSetActive() override {
        const BOOL result = sh::CSqlActionPageBase::OnSetActive();
        EnableControls();
        return result;
    }
    // A missing edit counts as not enabled, so a page without a window also gives FALSE.
    BOOL EditEnabled() {
        CWnd* edit = GetDlgItem(kPageEdit);
        return edit != nullptr && edit->IsWindowEnabled();
    }
};

// The Direct DBMS editor as far as its sheet sees it: its editable flag.
class SheetHost : public CActionWindow {
    DECLARE_DYNCREATE(SheetHost)
public:
    // Only stores the flag; the pages learn of it when the sheet's EnableControls runs.
    void SetEditable(BOOL editable) { m_bEditable = editable; }
};
IMPLEMENT_DYNCREATE(SheetHost, CActionWindow)

class DirectDbmsSheet : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (corvane::res::FindDialog(kPageTemplate) == nullptr)
            corvane::res::RegisterDialog(kPageTemplate, &kPageForm);
        // Must be set before the sheet is made. Every page kind yields an EditPage, which is what
        // makes the static_cast in Page() valid.
        sh::EditorSheets().createSqlActionPage = [](sh::SqlActionPageKind) {
            return std::make_unique<EditPage>();
        };
        CCreateContext context;
        context.m_pCurrentDoc = new CActionWindowDoc;
        context.m_pNewViewClass = RUNTIME_CLASS(SheetHost);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Direct DBMS", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 600, 450), nullptr, nullptr, 0, &context));
        // Makes the new view the active one, which GetActiveView on the next line relies on.
        frame->InitialUpdateFrame(context.m_pCurrentDoc, TRUE);
        editor = dynamic_cast<SheetHost*>(frame->GetActiveView());
        ASSERT_NE(editor, nullptr);
        sheet = std::make_unique<CCustomSQLActionSheet>("Custom SQL", nullptr, 0);
        ASSERT_TRUE(sheet->Create(editor, WS_CHILD | WS_VISIBLE, 0));
        QApplication::processEvents();
    }
    void TearDown() override {
        // The sheet is a child of the editor's window, so it goes before the frame that holds
        // both.
        sheet.reset();
        if (frame != nullptr)
            frame->DestroyWindow();
        sh::EditorSheets().createSqlActionPage = nullptr;
        GuiTest::TearDown();
    }
    EditPage* Page(int index) { return static_cast<EditPage*>(sheet->GetPage(index)); }
    CRect RectInSheet(CWnd* window) {
        CRect rect;
        window->GetWindowRect(&rect);
        // Sheet coordinates keep the expected numbers independent of where the frame stands on the
        // screen.
        sheet->ScreenToClient(&rect);
        return rect;
    }
    static std::string Text(const CRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    void Resize(int cx, int cy) {
        sheet->MoveWindow(0, 0, cx, cy, TRUE);
        QApplication::processEvents();
    }

    CFrameWnd* frame = nullptr;
    SheetHost* editor = nullptr;
    std::unique_ptr<CCustomSQLActionSheet> sheet;
};

TEST_F(DirectDbmsSheet, LaysOutTheActivePageOnlyOnceTheEditorIsReady) {
    ASSERT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetPage(0), sheet->GetSQLTextPage());
    EXPECT_EQ(sheet->GetPage(1), sheet->GetResultsPage());
    EXPECT_EQ(sheet->GetPage(2), sheet->GetOutputPage());
    ASSERT_NE(sheet->GetActivePage(), nullptr);
    // Two different sizes before the editor is ready: a layout at either resize would make the
    // rectangles differ.
    Resize(300, 200);
    const CRect tabsBefore = RectInSheet(sheet->GetTabControl());
    const CRect pageBefore = RectInSheet(Page(0));
    Resize(420, 320);
    EXPECT_EQ(Text(RectInSheet(sheet->GetTabControl())), Text(tabsBefore));
    EXPECT_EQ(Text(RectInSheet(Page(0))), Text(pageBefore));

    sheet->m_bReady = TRUE;
    // Setting the flag is followed by a new size, since the layout is checked as the answer to a
    // resize.
    Resize(440, 330);
    const CRect tabs = RectInSheet(sheet->GetTabControl());
    const int row = tabs.Height();
    EXPECT_EQ(Text(tabs), Text(CRect(0, 0, 440, row)));
    // The page fills the area under the tabs less 2 on each side: right is 440 - 2 = 438, bottom
    // 330 - 2 = 328.
    EXPECT_EQ(Text(RectInSheet(Page(0))), Text(CRect(2, row + 2, 438, 328)));

    // After a tab change only the page shown moves with the sheet.
    ASSERT_TRUE(sheet->SetActivePage(2));
    QApplication::processEvents();
    // Taken after the tab change, so that only the resize to 500 x 360 could alter it.
    const CRect firstPage = RectInSheet(Page(0));
    Resize(500, 360);
    EXPECT_EQ(Text(RectInSheet(Page(2))), Text(CRect(2, row + 2, 498, 358)));
    EXPECT_EQ(Text(RectInSheet(Page(0))), Text(firstPage));
}

TEST_F(DirectDbmsSheet, PagesNeverShownComeUpWithTheEditorsEditableFlag) {
    EXPECT_TRUE(Page(0)->EditEnabled());
    ASSERT_EQ(Page(1)->GetSafeHwnd(), nullptr);
    editor->SetEditable(FALSE);
    // Hands the flag to all three pages, but only page 0 has an edit to disable at this point.
    sheet->EnableControls();
    EXPECT_FALSE(Page(0)->EditEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(static_cast<sh::CSqlActionPageBase*>(sheet->GetPage(i))->m_bEditable) << i;
    ASSERT_TRUE(sheet->SetActivePage(1));
    EXPECT_FALSE(Page(1)->EditEnabled());

    editor->SetEditable(TRUE);
    // Page 0 is no longer the active page but still has its window, so both edits follow at once.
    sheet->EnableControls();
    EXPECT_TRUE(Page(0)->EditEnabled());
    EXPECT_TRUE(Page(1)->EditEnabled());
}

TEST_F(DirectDbmsSheet, ARightClickOutsideThePagesOpensTheEditorsMenu) {
    sheet->m_bReady = TRUE;
    Resize(420, 320);
    const int row = RectInSheet(sheet->GetTabControl()).Height();
    RegisterContextMenus();  // the editor's menu
    corvane::modal::ExpectPopupMenu(0);
    // The point lies in the margin of 2 between tabs and page: x = 1 is left of the page's edge at
    // 2, and y = row + 1 is below the tabs but above the page's top at row + 2. SendMessage
    // returns after the click is handled, so the expectation, queued beforehand, must be used up
    // by then.
    sheet->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(1, row + 1));
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
}

}  // namespace
