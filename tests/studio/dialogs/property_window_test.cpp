// The floating properties window as the program makes it, following the selection of a real
// application file's actions tree: hidden at start, its tabs by the selected item (the page
// objects and the active tab kept across changes), its title, "No properties available." for
// two items, Escape, a tab swap painted once, and a selection that changes nothing in the
// document.

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QWidget>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/services/dialog_layout.h"

namespace {

using TabList = std::vector<std::string>;
const TabList kActionTabs = {"General"};
const TabList kDatabaseTabs = {"General", "Development DS", "Deployment DS"};
const TabList kFileTabs = {"General", "Comments", "Dependencies", "Advanced"};

class PropertyWindow : public PropertiesStudio {};

TEST_F(PropertyWindow, StartsHiddenWithThePlainPage) {
    EXPECT_FALSE(frame->IsPropertyWindowVisible());
    EXPECT_EQ(Tabs(), TabList{""});
    EXPECT_EQ(std::string(properties->GetCaption()), "Properties");
    frame->ShowPropertyWindow(TRUE);
    EXPECT_TRUE(frame->IsPropertyWindowVisible());
    CPropertyPage* page = Sheet().GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(*page, 1001), "No properties available.");
}

TEST_F(PropertyWindow, FollowsTheTreeKeepingPagesAndTheActiveTab) {
    OpenExample("properties.zaf");
    Select("AnyOrders");
    EXPECT_EQ(Tabs(), kActionTabs);
    EXPECT_EQ(std::string(properties->GetCaption()), "Action Properties");
    CPropertyPage* general = Sheet().GetPage(0);

    Select("FindOrders");
    EXPECT_EQ(Tabs(), kDatabaseTabs);
    EXPECT_EQ(Sheet().GetPage(0), general);
    Show(Sheet().GetPage(2));
    Select("RemoveOld");
    EXPECT_EQ(Tabs(), kDatabaseTabs);
    EXPECT_EQ(ActiveTab(), "Deployment DS");

    Select("AnyOrders");
    EXPECT_EQ(Tabs(), kActionTabs);
    EXPECT_EQ(ActiveTab(), "General");
    EXPECT_EQ(Sheet().GetPage(0), general);

    SelectFile();
    EXPECT_EQ(Tabs(), kFileTabs);
    EXPECT_EQ(std::string(properties->GetCaption()), "Application File Properties");

    // Two items selected in the project: the plain page, the title as it was.
    CProjectItemZAF first(nullptr, 0x8);
    CProjectItemZAF second(nullptr, 0x8);
    CProjectItemList two;
    two.AddTail(&first);
    two.AddTail(&second);
    app->GetBroadcast().Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&two),
                                  FALSE);
    EXPECT_EQ(Tabs(), TabList{""});
    EXPECT_EQ(std::string(properties->GetCaption()), "Application File Properties");

    // Showing every page of every selection wrote nothing back.
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Comments("FindOrders"), "Looks up the open orders");
}

TEST_F(PropertyWindow, TheWindowHasTheSizeOfItsActivePage) {
    OpenExample("properties.zaf");
    Select("FindOrders");
    CDialogTemplate dialogTemplate;
    ASSERT_TRUE(dialogTemplate.Load(CPropertyActionGeneralPage::kTemplate));
    SIZE pixels{};
    dialogTemplate.GetSizeInPixels(&pixels);
    const CSize fixed = properties->CalcFixedLayout(FALSE, TRUE);
    const bool large = IsLargeDialogFont() != FALSE;
    EXPECT_EQ(fixed.cx - pixels.cx, large ? 20 : 16);
    EXPECT_EQ(fixed.cy - pixels.cy, large ? 43 : 34);

    // A grab over a database action: three tabs, the page drawn.
    const QImage shot = properties->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

TEST_F(PropertyWindow, ATabSwapIsPaintedOnceWithRedrawOnAfterwards) {
    OpenExample("properties.zaf");
    Select("AnyOrders");
    for (const char* action : {"FindOrders", "AnyOrders"}) {
        SCOPED_TRACE(action);
        corvane::win::MessageSpy spy(Sheet().m_hWnd);
        Select(action);
        std::vector<WPARAM> redraws;
        for (const MSG& msg : spy.Messages())
            if (msg.message == WM_SETREDRAW)
                redraws.push_back(msg.wParam);
        EXPECT_EQ(redraws, (std::vector<WPARAM>{FALSE, TRUE}));
        EXPECT_TRUE(Sheet().GetWidget()->updatesEnabled());
    }
}

TEST_F(PropertyWindow, EscapeHidesTheWindowAndKeepsThePages) {
    OpenExample("properties.zaf");
    Select("AnyOrders");
    CPropertyPage* general = Sheet().GetPage(0);
    CWnd& comments = Control(*general, CPropertyActionGeneralPage::IDC_COMMENTS);
    comments.SetFocus();
    QTest::keyClick(comments.GetWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsPropertyWindowVisible());
    frame->ShowPropertyWindow(TRUE);
    EXPECT_EQ(Sheet().GetPage(0), general);
    EXPECT_EQ(Comments("AnyOrders"), "Chooses what to show");
}

TEST_F(PropertyWindow, AClosedDocumentEmptiesTheWindow) {
    OpenExample("properties.zaf");
    Select("FindOrders");
    app->GetBroadcast().Broadcast(kBroadcastDocumentClosed, 0, FALSE);
    EXPECT_EQ(Tabs(), TabList{""});
    EXPECT_EQ(std::string(properties->GetCaption()), "Properties");
}

// The program's frame deletes its properties window when it closes: the sheet's pages must not
// be touched after they are gone (found by a sanitized run of File > Exit).
class PropertySheetLifetime : public corvane::test::GuiTest {};

TEST_F(PropertySheetLifetime, ASheetDiesWithThePagesItMade) {
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        auto sheet = std::make_unique<CPropertyDlgSheet>("Properties", nullptr, 0);
        if (window) {
            ASSERT_TRUE(sheet->Create(nullptr, WS_POPUP));
        }
        namespace dlg = corvane::dialogs;
        const UINT set[] = {dlg::kPageActionGeneral, dlg::kPageFileGeneral};
        sheet->SetPageSet(set);
        sheet.reset();
    }
}

// Alt+Enter on an action picked while the window is hidden: the window comes up with the
// action's page filled, at the top of the documents' area below their tabs against the
// workspace's tree, inside the screen and clear of the menu bar and tool bars.
TEST_F(PropertyWindow, OpensFilledForTheSelectedActionBesideTheTree) {
    path = CopyExample("properties.zaf", "properties.zaf");
    Open(path);
    ASSERT_FALSE(frame->IsPropertyWindowVisible());
    Select("FindOrders");
    QTest::keyClick(Tree().GetWidget(), Qt::Key_Return, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(frame->IsPropertyWindowVisible());

    CPropertyPage* page = Sheet().GetActivePage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Text(*page, CPropertyActionGeneralPage::IDC_NAME), "FindOrders");
    QWidget* pageWidget = page->GetWidget();
    EXPECT_TRUE(pageWidget->isVisible());
    const QRect sheetArea = Sheet().GetWidget()->rect();
    EXPECT_FALSE(pageWidget->geometry().isEmpty());
    EXPECT_TRUE(sheetArea.contains(pageWidget->geometry())) << pageWidget->geometry().x();
    EXPECT_EQ(Sheet().GetWidget()->size(), properties->GetWidget()->size());

    QDockWidget* floating = frame->GetDockWidget(properties);
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->isFloating());
    const QRect place = floating->frameGeometry();
    EXPECT_TRUE(floating->screen()->availableGeometry().contains(place));
    QWidget* documents = CWnd::FromHandle(frame->m_hWndMDIClient)->GetWidget();
    const QPoint documentsTop = documents->mapToGlobal(QPoint(0, 0));
    // Below the documents' tab strip, whose last close button stays free.
    auto* tabs = documents->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_EQ(place.top(), tabs->mapToGlobal(QPoint(0, tabs->height())).y());
    QDockWidget* workspace =
        frame->GetDockWidget(frame->GetWorkspaceWindow());
    ASSERT_NE(workspace, nullptr);
    ASSERT_FALSE(workspace->isFloating());
    const QRect tree(workspace->mapToGlobal(QPoint(0, 0)), workspace->size());
    if (tree.left() >= documentsTop.x())
        EXPECT_EQ(place.right() + 1, tree.left());
    else
        EXPECT_EQ(place.left(), tree.right() + 1);
}

}  // namespace
