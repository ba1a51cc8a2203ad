// The actions window's Group and Ungroup commands as the frame routes them, drags with the mouse
// (the right button's Copy / Move / Cancel menu, a palette kind dragged onto a file's tree with
// its picture and pointer), a class file's refusal of a Branch that leaves it, and a find match
// shown on a property of the properties window; on examples/every_action.zaf, saved, checked
// with xmllint and read back with python's xml.etree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "model/query_specification.h"
// (the fixture reads specifications)
#include "editors_fixture.h"
#include "model/jump_actions.h"
#include "model/property_search.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/image_list.h"
#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/editors_resources.h"
#include "studio/editors/zcf_class_file.h"
#include "studio/services/property_window.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/project_item.h"

namespace {

constexpr UINT kGroup = 32930;
constexpr UINT kUngroup = 32931;

// A properties window that records the matches it is asked to show.
class RecordingProperties : public corvane::shell::CPropertyWindowBase {
public:
    CString GetCaption() const override { return caption; }
    void SetCaption(LPCSTR text) override { caption = text; }
    void Refresh() override {}
    void ShowMatch(const CActionMatch& match) override { shown.push_back(match.GetPropertyId()); }
    CString caption;
    std::vector<int> shown;
};

// A window that hears the selection announcements, as the properties window does.
class DragListener : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != BroadcastMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        CActionItem* action = nullptr;
        if (auto* items = reinterpret_cast<CProjectItemList*>(lParam);
            items != nullptr && items->GetCount() == 1)
            if (auto* item = dynamic_cast<CProjectItemAction*>(items->GetHead()))
                action = item->m_pActionItem;
        heard.emplace_back(static_cast<UINT>(wParam), action);
        return 0;
    }
    std::vector<std::pair<UINT, CActionItem*>> heard;
};

class ActionsWindowDrags : public EditorsStudio {
protected:
    void BeforeStart() override {
        static const corvane::res::DialogTemplate kBar = {
            0, 0, 120, 60, WS_CHILD, 0, "Properties", nullptr, 8, {}};
        corvane::res::RegisterDialog(387, &kBar);
        corvane::shell::Parts().createPropertyWindow = [this] {
            properties = new RecordingProperties;
            return properties;
        };
    }
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "drags.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        Tree().SetFocus();
    }

    HTREEITEM Entry(const char* name) { return Tree().FindEntryByName(name); }
    void Select(std::initializer_list<const char*> names) {
        Tree().ClearSelection(nullptr, FALSE);
        for (const char* name : names)
            Tree().SelectItem(name != nullptr ? Entry(name) : Tree().GetFileEntry(),
                              TVXSEL_SELECT | TVXSEL_CARET);
    }
    // Whether the frame offers the command for what the tree has selected.
    int Offered(UINT id) { return UpdatedState(frame, id); }
    // A client point in the lower part (into a container) or the upper part of a row.
    CPoint RowPoint(const char* name, bool lower) {
        HTREEITEM hEntry = Entry(name);
        EXPECT_NE(hEntry, nullptr) << name;
        Tree().EnsureVisible(hEntry);
        CRect row;
        CRect label;
        Tree().GetItemRect(hEntry, TVXIR_ROW, &row);
        Tree().GetItemRect(hEntry, TVXIR_LABEL, &label);
        return CPoint(label.left + 4, lower ? row.bottom - 3 : row.top + 2);
    }
    void TreeMouse(QEvent::Type type, CPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* to = Tree().GetClientWidget();
        const QPoint local(at.x, at.y);
        QMouseEvent e(type, QPointF(local), QPointF(to->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
    }
    std::string Saved() {
        window->CommitActions();
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
        return ProgramNesting(path);
    }
    CActionsPalette* Palette() {
        return dynamic_cast<CActionsPalette*>(frame->GetToolBarByKind(kToolBarActions));
    }

    std::string path;
    RecordingProperties* properties = nullptr;
};

TEST_F(ActionsWindowDrags, GroupAndUngroupComeThroughTheFrame) {
    const std::string before = ProgramNesting(path);
    ASSERT_NE(before.find("Welcome SetDefaults OpenTransaction FindProducts AnyFound"),
              std::string::npos)
        << before;
    struct Offer {
        std::initializer_list<const char*> selection;  // null: the file entry
        int group, ungroup;
    };
    const Offer offers[] = {
        {{"SetDefaults", "OpenTransaction", "FindProducts"}, 1, 0},
        {{"Notify"}, 1, 1},   // a Group
        {{"Retry"}, 1, 0},    // a While Loop: its actions belong to the loop
        {{"Welcome"}, 1, 0},  // not a container
        {{nullptr}, 0, 0},    // the file entry
        {{}, 0, 0},           // nothing
    };
    for (const Offer& offer : offers) {
        Select(offer.selection);
        EXPECT_EQ(Offered(kGroup), offer.group) << offer.selection.size();
        EXPECT_EQ(Offered(kUngroup), offer.ungroup) << offer.selection.size();
    }

    Select({"SetDefaults", "OpenTransaction", "FindProducts"});
    frame->SendMessage(WM_COMMAND, kGroup, 0);
    QApplication::processEvents();
    ASSERT_NE(Item("Group"), nullptr);
    std::string nesting = Saved();
    EXPECT_NE(nesting.find("Welcome Group(SetDefaults OpenTransaction FindProducts) AnyFound"),
              std::string::npos)
        << nesting;
    // The new group is selected with its name being edited; the rename ends unchanged.
    Tree().EndRename(TRUE);
    Select({"Group"});
    frame->SendMessage(WM_COMMAND, kUngroup, 0);
    QApplication::processEvents();
    EXPECT_EQ(Item("Group"), nullptr);
    nesting = Saved();
    EXPECT_EQ(nesting, before);
}

TEST_F(ActionsWindowDrags, TheRightButtonsDragAsksCopyMoveOrCancel) {
    struct Case {
        UINT pick;
        const char* expected;  // in the saved program
    };
    const Case cases[] = {
        {33116, "Notify(SendReport WriteLog)"},                   // Cancel
        {33115, "Notify(SendReport WriteLog Welcome)"},           // Move
        {57634, "Notify(SendReport WriteLog Welcome Welcome1)"},  // Copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        Select({});
        std::vector<UINT> offered;
        corvane::modal::Expectation menu;
        menu.kind = corvane::modal::Kind::kPopupMenu;
        menu.answer.callback = [&offered, &c](const corvane::modal::Request& request) {
            auto* popup = static_cast<CMenu*>(request.object);
            for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
                offered.push_back(popup->GetMenuItemID(static_cast<int>(i)));
            return static_cast<int>(c.pick);
        };
        corvane::modal::Expect(menu);
        // Welcome (or the moved Welcome) dragged into the Notify group.
        const CPoint from = RowPoint("Welcome", false);
        TreeMouse(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        TreeMouse(QEvent::MouseMove, CPoint(from.x + 8, from.y), Qt::NoButton, Qt::RightButton);
        const CPoint to = RowPoint("Notify", true);
        TreeMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        TreeMouse(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
        EXPECT_EQ(offered, (std::vector<UINT>{57634, 33115, 0, 33116}));
        EXPECT_FALSE(Tree().m_bDragging);
        const std::string nesting = Saved();
        EXPECT_NE(nesting.find(c.expected), std::string::npos) << nesting;
    }
    // A right click without a drag still opens the window's own menu.
    std::vector<UINT> offered;
    corvane::modal::Expectation menu;
    menu.kind = corvane::modal::Kind::kPopupMenu;
    menu.answer.callback = [&offered](const corvane::modal::Request& request) {
        auto* popup = static_cast<CMenu*>(request.object);
        offered.push_back(popup->GetMenuItemID(0));
        return 0;
    };
    corvane::modal::Expect(menu);
    const CPoint at = RowPoint("Done", false);
    TreeMouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    TreeMouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(offered, std::vector<UINT>{32882});  // Open
}

TEST_F(ActionsWindowDrags, APaletteKindDraggedWithTheMouseLandsInTheTree) {
    CActionsPalette* palette = Palette();
    ASSERT_NE(palette, nullptr);
    // Tall enough for the palette to show every kind.
    frame->GetMainWindow()->resize(1024, 1000);
    QApplication::processEvents();
    QWidget* bar = palette->GetClientWidget();
    CRect button;
    palette->GetItemRect(25, &button);  // Branch
    CPoint screen = button.CenterPoint();
    palette->ClientToScreen(&screen);
    const QPoint press = bar->mapFromGlobal(QPoint(screen.x, screen.y));
    // The tree's row, as the widget the palette's mouse events reach sees it.
    screen = RowPoint("Welcome", true);
    Tree().ClientToScreen(&screen);
    const QPoint drop = bar->mapFromGlobal(QPoint(screen.x, screen.y));

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(palette->GetPressedKind(), 25);
    EXPECT_TRUE(palette->IsArmed());
    QTest::mouseMove(bar, press + QPoint(2, 1));
    ASSERT_TRUE(palette->IsDragging());
    // The Branch picture of the palette's strip, at the pointer shifted by (12, 60) in the main
    // window's client, and the palette's own pointer.
    CImageList strip;
    ASSERT_TRUE(strip.Create(corvane::editors::IDB_PALETTE_DRAG_IMAGES, 16, 0, RGB(0, 0, 0)));
    EXPECT_EQ(strip.GetImageCount(), corvane::editors::kPaletteDragImageCount);
    POINT at{};
    CImageList* dragged = CImageList::GetDragImage(&at, nullptr);
    ASSERT_NE(dragged, nullptr);
    const QImage picture = corvane::win::ImageListImage(dragged->GetSafeHandle(), 0);
    EXPECT_EQ(picture.size(), QSize(16, 16));
    EXPECT_EQ(picture, corvane::win::ImageListImage(strip.GetSafeHandle(), 24));
    EXPECT_NE(picture, corvane::win::ImageListImage(strip.GetSafeHandle(), 23));
    const QPoint pointer = bar->mapToGlobal(press + QPoint(2, 1));
    const QPoint client = frame->GetClientWidget()->mapFromGlobal(pointer);
    EXPECT_EQ(QPoint(at.x, at.y), client + QPoint(12, 60));
    const HCURSOR dragCursor =
        ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(corvane::editors::IDC_PALETTE_DRAG));
    ASSERT_NE(dragCursor, nullptr);
    EXPECT_EQ(::GetCursor(), dragCursor);

    // Over to the other window and let go there: a Branch after Welcome, its editor open.
    QTest::mouseMove(bar, drop);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, drop);
    QApplication::processEvents();
    EXPECT_FALSE(palette->IsDragging());
    EXPECT_NE(::GetCursor(), dragCursor);
    EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
    CActionItem* branch = Item("Branch");
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->GetType(), 25);
    QApplication::processEvents();
    EXPECT_NE(branch->GetFrameEditor(), nullptr);
    const std::string nesting = Saved();
    EXPECT_NE(nesting.find("Welcome Branch SetDefaults"), std::string::npos) << nesting;
}

TEST_F(ActionsWindowDrags, AClassFileRefusesABranchToAnotherFile) {
    // GoBack, a Branch, copied with its target as each case has it.
    struct Case {
        const char* documentName;
        bool refused;
    };
    const Case cases[] = {{"<@CGIPATH><@APPFILEPATH>other.zaf", true}, {"", false}};
    ClassFile classFile;
    CDocument* own = window->m_pDocument;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documentName);
        auto* branch = dynamic_cast<TBranchSpecification*>(Item("GoBack")->GetSpecification());
        ASSERT_NE(branch, nullptr);
        branch->SetDocumentName(CText(c.documentName));
        Item("GoBack")->GetSpecification()->SetPushResults(true);
        Select({"GoBack"});
        Tree().CopySelection();
        CActionItemSet& clipboard = corvane::editors::ActionClipboard();
        CPoint drop = RowPoint("Done", true);
        Tree().ClientToScreen(&drop);
        clipboard.m_dwDropPoint =
            static_cast<DWORD>(static_cast<WORD>(drop.x)) | (static_cast<DWORD>(drop.y) << 16);
        if (c.refused)
            corvane::modal::ExpectMessageBox(
                "The Branch Action GoBack cannot be copied to the method because it points to "
                "another ZAF.  Branches outside of a method are not allowed.",
                IDOK);
        // Until the class-file editor exists, the window is lent to a class-file document.
        window->m_pDocument = &classFile;
        Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&clipboard));
        window->m_pDocument = own;
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
        CActionItem* copy = Item("GoBack1");
        EXPECT_EQ(copy == nullptr, c.refused);
        if (copy != nullptr) {
            EXPECT_STREQ(copy->GetMethodName(), "Main");
            EXPECT_FALSE(copy->GetSpecification()->GetPushResults());
        }
        corvane::editors::ActionClipboard().Clear();
    }
}

TEST_F(ActionsWindowDrags, AMatchOnAPropertyIsShownByThePropertiesWindow) {
    ASSERT_NE(properties, nullptr);
    ASSERT_EQ(frame->GetPropertyWindow(), properties);
    DragListener listener;
    listener.CreateEx(0, "STATIC", "listener", WS_CHILD, CRect(0, 0, 1, 1), frame, 0);
    for (UINT code : {UINT(kBroadcastProjectSelectionChanged), UINT(kBroadcastActionCurrent)})
        app->GetBroadcast().Register(&listener, code);
    struct Case {
        int propertyId;
        bool sheet;  // the properties window shows it
        UINT announced;
    };
    const Case cases[] = {
        {2, true, kBroadcastProjectSelectionChanged},   // comments
        {22, true, kBroadcastProjectSelectionChanged},  // a property of the window
        {900, false, kBroadcastActionCurrent},          // a control of the action's editor
    };
    CActionItem* found = Item("FindProducts");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.propertyId);
        Select({"Welcome", "Notify"});
        const HTREEITEM caret = Tree().GetFocusedItem();
        properties->shown.clear();
        listener.heard.clear();
        CActionMatch match;
        match.SetLocation(c.propertyId, -1);
        window->ShowMatchProperties(match, found);
        EXPECT_EQ(properties->shown, c.sheet ? std::vector<int>{c.propertyId} : std::vector<int>{});
        ASSERT_EQ(listener.heard.size(), 1u);
        EXPECT_EQ(listener.heard[0].first, c.announced);
        EXPECT_EQ(listener.heard[0].second, c.sheet ? nullptr : found);
        // The selection and the caret are as they were.
        EXPECT_EQ(Tree().GetSelectedCount(), 2u);
        EXPECT_TRUE(Tree().IsSelected(Entry("Welcome")));
        EXPECT_TRUE(Tree().IsSelected(Entry("Notify")));
        EXPECT_EQ(Tree().GetFocusedItem(), caret);
    }
    app->GetBroadcast().Unregister(&listener);
    listener.DestroyWindow();
}

}  // namespace
