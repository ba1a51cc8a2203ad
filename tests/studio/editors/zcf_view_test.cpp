// The class-file editor's window: the shell's class-file template makes it for File > New and for
// opened class files; methods over instance variables on the left, the Actions and Browser tabs
// on the right, in the nesting the trees' drag code relies on.

#include "studio/editors/zcf_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>

#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace {

TEST(ClassFileLayout, ColumnsAndRowsOfTheWindow) {
    struct Case {
        int width, height;
        ClassFileLayout expected;
    } const cases[] = {
        {513, 408, {135, 365, 400, 509, 200}},
        {1013, 608, {270, 730, 600, 1009, 300}},
        // A narrow window: the sums drop their fractions; the splitter's minimums hold later.
        {200, 100, {50, 136, 92, 196, 46}},
    };
    for (const Case& c : cases) {
        const ClassFileLayout got = ClassFileLayoutFor(c.width, c.height);
        EXPECT_EQ(got.leftWidth, c.expected.leftWidth) << c.width;
        EXPECT_EQ(got.rightWidth, c.expected.rightWidth) << c.width;
        EXPECT_EQ(got.columnHeight, c.expected.columnHeight) << c.height;
        EXPECT_EQ(got.rowWidth, c.expected.rowWidth) << c.width;
        EXPECT_EQ(got.rowHeight, c.expected.rowHeight) << c.height;
    }
}

class ZcfView : public EditorsStudio {
protected:
    void TearDown() override {
        SetBrowserView(-1);
        EditorsStudio::TearDown();
    }

    // -1 removes the value.
    static void SetBrowserView(long value) {
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        if (value < 0)
            profile.DeleteValue("GeneralOptions", "BrowserView");
        else
            profile.SetDword("GeneralOptions", "BrowserView", static_cast<DWORD>(value));
    }

    static CZCFView* ViewOf(CDocument* document) {
        POSITION pos = document != nullptr ? document->GetFirstViewPosition() : nullptr;
        while (pos != nullptr) {
            if (auto* view = dynamic_cast<CZCFView*>(document->GetNextView(pos)))
                return view;
        }
        return nullptr;
    }

    static CWnd* Up(CWnd* window, int levels) {
        for (int i = 0; i < levels && window != nullptr; ++i)
            window = window->GetParent();
        return window;
    }
};

TEST_F(ZcfView, NewClassFileShowsTheClassInThreePanes) {
    // A class-file window fills the main window's client area as it opens.
    frame->MoveWindow(0, 0, 1024, 768, TRUE);
    QApplication::processEvents();
    app->OnFileNewClassFile();
    QApplication::processEvents();
    auto* classFile = dynamic_cast<CZCFDocument*>(frame->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(classFile, nullptr);
    EXPECT_EQ(std::string(classFile->GetClassName().GetString()), "DefaultClass");
    CZCFView* view = ViewOf(classFile);
    ASSERT_NE(view, nullptr);

    // Left column over the page; the rows' views are not in this program yet, so they stay
    // empty and the document answers null for them.
    CZCFMethodVarSplitter* left = view->GetLeftPane();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(view->GetSplitter().GetPane(0, 0), left);
    EXPECT_EQ(left->GetSplitter().GetRowCount(), 2);
    EXPECT_EQ(classFile->GetMethodsView(), left->GetMethodsView());
    CZCFPage* page = view->GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTabWnd().GetTabCount(), 2);
    EXPECT_NE(dynamic_cast<CMetatagView*>(page->GetTabView(CZCFPage::kBrowserTab)), nullptr);
    ASSERT_NE(view->GetActionView(), nullptr);
    EXPECT_EQ(page->GetTabView(CZCFPage::kActionsTab), view->GetActionView());
    EXPECT_EQ(classFile->GetActionView(), view->GetActionView());
    CString shown;
    // The methods view answers: the constructor's row, the first.
    ASSERT_EQ(classFile->GetMethodName(-1, shown), 1);
    EXPECT_EQ(std::string(shown.GetString()), kConstructorName);

    // The nesting the trees' drag code walks: the left column's views (the rows of its
    // splitter) four windows below the view; the action tree inside the Actions tab of the page.
    EXPECT_EQ(Up(&left->GetSplitter(), 3), view);
    CWnd* tree = &view->GetActionView()->GetTreeCtrl();
    EXPECT_EQ(Up(tree, 3), page);
    EXPECT_EQ(Up(tree, 5), view);

    // A grab of the window holds both columns side by side at their laid-out sizes.
    QApplication::processEvents();
    const QPixmap grab = view->GetWidget()->grab();
    CRect leftRect, pageRect, viewRect;
    left->GetWindowRect(&leftRect);
    page->GetWindowRect(&pageRect);
    view->GetWindowRect(&viewRect);
    EXPECT_EQ(grab.width(), viewRect.Width());
    EXPECT_GE(leftRect.Width(), ClassFilePaneMinimum());
    EXPECT_GE(pageRect.Width(), ClassFilePaneMinimum());
    EXPECT_LT(leftRect.right, pageRect.left + 1);
    EXPECT_GT(pageRect.Width(), leftRect.Width());
    EXPECT_FALSE(grab.toImage().isNull());
}

TEST_F(ZcfView, BrowserViewChoosesTheFirstTab) {
    struct Case {
        long value;
        int tab;
    } const cases[] = {{-1, CZCFPage::kActionsTab},
                       {0, CZCFPage::kActionsTab},
                       {1, CZCFPage::kBrowserTab},
                       {7, CZCFPage::kActionsTab}};
    for (const Case& c : cases) {
        SetBrowserView(c.value);
        app->OnFileNewClassFile();
        QApplication::processEvents();
        CDocument* document = frame->MDIGetActive()->GetActiveDocument();
        CZCFView* view = ViewOf(document);
        ASSERT_NE(view, nullptr) << c.value;
        int active = -1;
        ASSERT_TRUE(view->GetPage()->GetTabWnd().GetActiveTab(active)) << c.value;
        EXPECT_EQ(active, c.tab) << c.value;
        document->OnCloseDocument();
    }
}

TEST_F(ZcfView, OpenedClassFileGetsTheEditorAndSwitchingTabsKeepsTheActions) {
    const std::string path = CopyExample("two_classes.zcf", "two_classes.zcf");
    CDocument* document = app->OpenDocumentFile(path.c_str());
    QApplication::processEvents();
    auto* classFile = dynamic_cast<CZCFDocument*>(document);
    ASSERT_NE(classFile, nullptr);
    CZCFView* view = ViewOf(classFile);
    ASSERT_NE(view, nullptr);
    CZCFActionView* actions = view->GetActionView();
    ASSERT_NE(actions, nullptr);

    // The Browser tree takes the Actions view's items when its tab comes up.
    SECTabWnd& tabs = view->GetPage()->GetTabWnd();
    tabs.ActivateTab(CZCFPage::kBrowserTab);
    auto* browser = dynamic_cast<CMetatagView*>(view->GetPage()->GetTabView(CZCFPage::kBrowserTab));
    ASSERT_NE(browser, nullptr);
    auto* browserTree = dynamic_cast<CActionsTree*>(browser->GetActionsTree());
    ASSERT_NE(browserTree, nullptr);
    EXPECT_EQ(browserTree->GetActionItemList(), actions->GetActionItemList());
    tabs.ActivateTab(CZCFPage::kActionsTab);
    int active = -1;
    ASSERT_TRUE(tabs.GetActiveTab(active));
    EXPECT_EQ(active, CZCFPage::kActionsTab);

    // Edit commands: Delete is the workspace's business only; New Method is always offered.
    EXPECT_EQ(UpdatedState(view, 57632), 0);
    EXPECT_EQ(UpdatedState(view, ID_METHOD_NEW), 1);
    // An editor's change marks the file.
    EXPECT_EQ(view->SendMessage(0x179A, 0, 0), 1);
    EXPECT_TRUE(classFile->IsModified());
    EXPECT_EQ(view->SendMessage(0x17EC, FALSE, 0), 1);
    EXPECT_FALSE(classFile->IsModified());
    EXPECT_EQ(view->SendMessage(0x179F, 0, 0), 1);
}

}  // namespace
