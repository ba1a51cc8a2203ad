// The studio's fixed toolbars in a real toolkit frame: an Alt press clicks instead of picking the
// button up, a button dragged from a customisable bar is refused, and a saved layout brings back
// the bars' places but never their button lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolBar>
#include <QtTest/QTest>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_frame_wnd.h"
#include "platform/sec/sec_workspace_manager.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/painted/fixed_toolbar.h"

namespace {

using corvane::test::GuiTest;

constexpr UINT IDR_FIXEDFRAME = 48600;
constexpr UINT ID_OPEN = 48601;
constexpr UINT ID_SAVE = 48602;
constexpr UINT ID_BOLD = 48603;
constexpr UINT ID_ITALIC = 48604;
constexpr UINT ID_BAR_STANDARD = 0xE800;
constexpr UINT ID_BAR_FORMAT = 0xE805;

void RegisterToolbarResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static const corvane::res::StringEntry strings[] = {
        {ID_OPEN, "Opens a file\nOpen"},
        {ID_SAVE, "Saves the file\nSave"},
        {ID_BOLD, "Makes the text bold\nBold"},
        {ID_ITALIC, "Makes the text italic\nItalic"},
    };
    static const corvane::res::MenuItemTemplate menu[] = {
        {0, MF_POPUP, 0, "&File"},
        {1, MF_STRING, ID_OPEN, "&Open"},
    };
    corvane::res::RegisterStrings(strings);
    corvane::res::RegisterMenu(IDR_FIXEDFRAME, menu);
}

// The manager the frame uses: the toolkit's or the fixed one, making the bars whose ids are
// listed as CFixedToolbar objects (as the studio's manager makes all of its bars) and the others
// as the toolkit's customisable bars.
enum class ManagerKind { kKit, kFixed };

template <typename Base>
class BarMakingManager : public Base {
public:
    BarMakingManager(CFrameWnd* frame, std::set<UINT> fixedBars)
        : Base(frame), fixedBars_(std::move(fixedBars)) {}
    SECCustomToolBar* CreateToolBarObject(const SECToolBarDefinition& def) override {
        if (fixedBars_.count(def.nID) != 0)
            return new CFixedToolbar;
        return new SECCustomToolBar;
    }

private:
    std::set<UINT> fixedBars_;
};

// A toolkit frame with two toolbars from its manager that records the commands it receives.
// It deletes itself when destroyed, as frames do.
class ToolbarFrame : public SECFrameWnd {
public:
    ToolbarFrame(ManagerKind kind, std::set<UINT> fixedBars) {
        if (kind == ManagerKind::kFixed)
            manager.reset(new BarMakingManager<CFixedToolbarManager>(this, std::move(fixedBars)));
        else
            manager.reset(new BarMakingManager<SECToolBarManager>(this, std::move(fixedBars)));
    }

    bool Build(std::vector<UINT> standard = {ID_OPEN, ID_SAVE}) {
        RegisterToolbarResources();
        if (!LoadFrame(IDR_FIXEDFRAME))
            return false;
        if (!client.Create(nullptr, "Client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                           AFX_IDW_PANE_FIRST))
            return false;
        GetWidget()->resize(640, 480);
        EnableDocking(CBRS_ALIGN_ANY);
        static const UINT format[] = {ID_BOLD, 0, ID_ITALIC};
        manager->DefineDefaultToolBar(ID_BAR_STANDARD, "Standard",
                                      static_cast<UINT>(standard.size()), standard.data());
        manager->DefineDefaultToolBar(ID_BAR_FORMAT, "Format", 3, format, CBRS_ALIGN_ANY,
                                      AFX_IDW_DOCKBAR_TOP, ID_BAR_STANDARD);
        if (!manager->CreateDefaultToolBars())
            return false;
        ShowWindow(SW_SHOW);
        QApplication::processEvents();
        return true;
    }

    SECCustomToolBar* Bar(UINT id) const { return manager->GetToolBar(id); }

    std::vector<UINT> commands;
    std::unique_ptr<SECToolBarManager> manager;
    CWnd client;

protected:
    void OnTool(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ToolbarFrame, SECFrameWnd)
ON_COMMAND_RANGE(ID_OPEN, ID_ITALIC, &ToolbarFrame::OnTool)
END_MESSAGE_MAP()

std::vector<UINT> ButtonsOf(const SECCustomToolBar* bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar->GetButtonCount(); ++i)
        ids.push_back(bar->GetItemID(i));
    return ids;
}

QWidget* ButtonWidget(SECCustomToolBar* bar, UINT id) {
    QAction* action = bar->GetButtonAction(bar->CommandToIndex(id));
    auto* toolBar = qobject_cast<QToolBar*>(bar->GetWidget());
    return action != nullptr && toolBar != nullptr ? toolBar->widgetForAction(action) : nullptr;
}

class FixedToolbarTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::win::ResetKeyState();
    }
    void TearDown() override {
        corvane::win::ResetKeyState();
        GuiTest::TearDown();
    }
};

// With Alt (and Shift) held, the toolkit's bar picks the pressed button up and runs nothing; the
// fixed bar forgets Alt alone (also its toggle bit) before the toolkit looks, so the press is a
// plain press at the same point and the release runs the command. Alt stays up for the thread
// after the click, although the key is still held, until Alt itself changes.
TEST_F(FixedToolbarTest, AltPressClicksTheButtonAndForgetsAlt) {
    struct Case {
        const char* name;
        ManagerKind manager;
        std::set<UINT> fixedBars;
        int dragged;
        int pressed;
        SHORT altAfterPress;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"toolkit bar", ManagerKind::kKit, {}, 1, -1, static_cast<SHORT>(0x8001), {}},
        {"fixed bar, fixed manager", ManagerKind::kFixed, {ID_BAR_STANDARD}, -1, 1, 0, {ID_SAVE}},
        {"fixed bar, toolkit manager", ManagerKind::kKit, {ID_BAR_STANDARD}, -1, 1, 0, {ID_SAVE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::win::ResetKeyState();
        auto* frame = new ToolbarFrame(c.manager, c.fixedBars);
        ASSERT_TRUE(frame->Build());
        SECCustomToolBar* bar = frame->Bar(ID_BAR_STANDARD);
        QWidget* button = ButtonWidget(bar, ID_SAVE);
        ASSERT_NE(button, nullptr);
        const Qt::KeyboardModifiers held = Qt::AltModifier | Qt::ShiftModifier;

        QTest::mousePress(button, Qt::LeftButton, held, button->rect().center());
        EXPECT_EQ(bar->GetDraggedButton(), c.dragged);
        EXPECT_EQ(bar->GetPressedButton(), c.pressed);
        EXPECT_EQ(GetKeyState(VK_MENU), c.altAfterPress);
        EXPECT_LT(GetKeyState(VK_SHIFT), 0);

        QTest::mouseRelease(button, Qt::LeftButton, held, button->rect().center());
        EXPECT_EQ(GetKeyState(VK_MENU), c.altAfterPress);
        EXPECT_EQ(frame->commands, c.commands);
        EXPECT_EQ(bar->GetDraggedButton(), -1);
        // The button keeps its place.
        EXPECT_EQ(ButtonsOf(bar), (std::vector<UINT>{ID_OPEN, ID_SAVE}));
        EXPECT_TRUE(frame->DestroyWindow());
    }
}

// A button picked up on a customisable bar and carried over a fixed bar is not taken in: the
// fixed bar refuses drops where the toolkit's bar accepts them, and its buttons stay as they
// were; nothing runs.
TEST_F(FixedToolbarTest, DropFromACustomisableBarIsRefused) {
    auto* frame = new ToolbarFrame(ManagerKind::kFixed, {ID_BAR_FORMAT});
    ASSERT_TRUE(frame->Build());
    SECCustomToolBar* source = frame->Bar(ID_BAR_STANDARD);
    SECCustomToolBar* target = frame->Bar(ID_BAR_FORMAT);
    ASSERT_EQ(source->GetRuntimeClass(), RUNTIME_CLASS(SECCustomToolBar));
    ASSERT_NE(dynamic_cast<CFixedToolbar*>(target), nullptr);

    // The answer the drop asks of the bar under the cursor, through the toolkit's interface.
    const struct {
        const char* name;
        SECCustomToolBar* bar;
        BOOL accepts;
    } answers[] = {{"toolkit bar", source, TRUE}, {"fixed bar", target, FALSE}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.bar->AcceptDrop(), a.accepts);
    }

    QWidget* picked = ButtonWidget(source, ID_OPEN);
    QWidget* over = ButtonWidget(target, ID_ITALIC);
    ASSERT_NE(picked, nullptr);
    ASSERT_NE(over, nullptr);
    const std::vector<UINT> before = ButtonsOf(target);
    QTest::mousePress(picked, Qt::LeftButton, Qt::AltModifier, picked->rect().center());
    EXPECT_EQ(source->GetDraggedButton(), 0);
    const QPoint drop = picked->mapFromGlobal(over->mapToGlobal(over->rect().center()));
    QTest::mouseMove(picked, drop);
    QTest::mouseRelease(picked, Qt::LeftButton, Qt::AltModifier, drop);
    QApplication::processEvents();

    EXPECT_EQ(ButtonsOf(target), before);
    EXPECT_EQ(target->CommandToIndex(ID_OPEN), -1);
    EXPECT_EQ(source->GetDraggedButton(), -1);
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_TRUE(frame->DestroyWindow());
}

// What a layout keeps of each bar beyond its place: the extended record its manager makes for
// it, as the bar fills it (by bar id; bars without a record are missing).
using BarRecords = std::map<UINT, std::vector<UINT>>;

BarRecords SaveBarRecords(ToolbarFrame* frame) {
    BarRecords records;
    for (CControlBar* bar : frame->GetControlBars()) {
        std::unique_ptr<SECCustomToolBarInfoEx> record(frame->manager->CreateControlBarInfoEx(bar));
        auto* toolBar = DYNAMIC_DOWNCAST(SECCustomToolBar, bar);
        if (record == nullptr || toolBar == nullptr)
            continue;
        toolBar->GetBarInfoEx(record.get());
        records[static_cast<UINT>(bar->GetDlgCtrlID())] = record->m_buttons;
    }
    return records;
}

void RestoreBarRecords(ToolbarFrame* frame, const BarRecords& records) {
    for (CControlBar* bar : frame->GetControlBars()) {
        std::unique_ptr<SECCustomToolBarInfoEx> record(frame->manager->CreateControlBarInfoEx(bar));
        auto* toolBar = DYNAMIC_DOWNCAST(SECCustomToolBar, bar);
        const auto saved = records.find(static_cast<UINT>(bar->GetDlgCtrlID()));
        if (record == nullptr || toolBar == nullptr || saved == records.end())
            continue;
        record->m_buttons = saved->second;
        toolBar->SetBarInfoEx(record.get());
    }
}

// The first run changes the Standard bar's buttons and hides the Format bar, then saves its
// layout; the second run builds the bars with the program's buttons and opens the layout. The
// Format bar comes back hidden in every case; the Standard bar's saved buttons come back only
// when both the manager and the bar are the toolkit's.
TEST_F(FixedToolbarTest, SavedLayoutKeepsPlacesButNotButtons) {
    struct Case {
        const char* name;
        ManagerKind manager;
        std::set<UINT> fixedBars;
        bool recorded;  // the layout has a record of the Standard bar
        std::vector<UINT> record;
        std::vector<UINT> restored;
    };
    const std::vector<UINT> program = {ID_OPEN, ID_SAVE};
    const std::vector<UINT> changed = {ID_SAVE};
    const std::set<UINT> allFixed = {ID_BAR_STANDARD, ID_BAR_FORMAT};
    const Case cases[] = {
        {"toolkit manager, toolkit bars", ManagerKind::kKit, {}, true, changed, changed},
        {"toolkit manager, fixed bars", ManagerKind::kKit, allFixed, true, {}, program},
        {"fixed manager, toolkit bars", ManagerKind::kFixed, {}, false, {}, program},
        {"fixed manager, fixed bars", ManagerKind::kFixed, allFixed, false, {}, program},
    };
    SECWorkspaceManager workspaces;
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string layout = "fixed-toolbar-" + std::to_string(run++);

        auto* first = new ToolbarFrame(c.manager, c.fixedBars);
        ASSERT_TRUE(first->Build());
        workspaces.SetFrameWnd(first);
        first->Bar(ID_BAR_STANDARD)->SetButtons(changed.data(), static_cast<int>(changed.size()));
        first->ShowControlBar(first->Bar(ID_BAR_FORMAT), FALSE, FALSE);
        QApplication::processEvents();
        ASSERT_TRUE(workspaces.SaveWorkspace(layout.c_str()));
        const BarRecords records = SaveBarRecords(first);
        EXPECT_TRUE(first->DestroyWindow());

        const auto standard = records.find(ID_BAR_STANDARD);
        ASSERT_EQ(standard != records.end(), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(standard->second, c.record);
        }

        auto* second = new ToolbarFrame(c.manager, c.fixedBars);
        ASSERT_TRUE(second->Build(program));
        workspaces.SetFrameWnd(second);
        ASSERT_TRUE(second->Bar(ID_BAR_FORMAT)->IsWindowVisible());
        ASSERT_TRUE(workspaces.OpenWorkspace(layout.c_str()));
        RestoreBarRecords(second, records);
        QApplication::processEvents();
        EXPECT_FALSE(second->Bar(ID_BAR_FORMAT)->IsWindowVisible());
        EXPECT_EQ(ButtonsOf(second->Bar(ID_BAR_STANDARD)), c.restored);
        EXPECT_TRUE(second->DestroyWindow());
    }
}

// The fixed manager makes no extended record for any bar, where the toolkit's manager makes one
// for each of its toolbars.
TEST_F(FixedToolbarTest, FixedManagerMakesNoRecordForAnyBar) {
    auto* frame = new ToolbarFrame(ManagerKind::kFixed, {ID_BAR_FORMAT});
    ASSERT_TRUE(frame->Build());
    SECControlBar plainBar;
    ASSERT_TRUE(plainBar.Create(frame, "Plain", WS_CHILD | CBRS_RIGHT, 0, 59150));
    SECToolBarManager kit(frame);
    CFixedToolbarManager fixed(frame);
    const struct {
        const char* name;
        CControlBar* bar;
        bool kitRecord;
    } bars[] = {
        {"toolkit toolbar", frame->Bar(ID_BAR_STANDARD), true},
        {"fixed toolbar", frame->Bar(ID_BAR_FORMAT), true},
        {"docking bar", &plainBar, false},
        {"no bar", nullptr, false},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.name);
        std::unique_ptr<SECCustomToolBarInfoEx> kitRecord(kit.CreateControlBarInfoEx(b.bar));
        std::unique_ptr<SECCustomToolBarInfoEx> fixedRecord(fixed.CreateControlBarInfoEx(b.bar));
        EXPECT_EQ(kitRecord != nullptr, b.kitRecord);
        EXPECT_EQ(fixedRecord, nullptr);
    }
    EXPECT_TRUE(frame->DestroyWindow());
}

// The toolbar reports the toolkit's run-time class; the manager has its own, without a creation
// function, derived from the toolkit's manager, and hands the frame on with no owner window.
TEST_F(FixedToolbarTest, RunTimeClasses) {
    CFixedToolbar bar;
    EXPECT_EQ(bar.GetRuntimeClass(), RUNTIME_CLASS(SECCustomToolBar));
    EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(SECCustomToolBar)));

    auto* frame = new ToolbarFrame(ManagerKind::kKit, {});
    ASSERT_TRUE(frame->Build());
    CFixedToolbarManager manager(frame);
    CRuntimeClass* own = manager.GetRuntimeClass();
    ASSERT_EQ(own, RUNTIME_CLASS(CFixedToolbarManager));
    EXPECT_STREQ(own->m_lpszClassName, "CFixedToolbarManager");
    EXPECT_EQ(own->GetBaseClass(), RUNTIME_CLASS(SECToolBarManager));
    EXPECT_EQ(own->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CFixedToolbarManager"), own);
    EXPECT_TRUE(manager.IsKindOf(RUNTIME_CLASS(SECToolBarManager)));
    EXPECT_TRUE(manager.IsKindOf(RUNTIME_CLASS(SECControlBarManager)));
    EXPECT_EQ(manager.GetFrameWnd(), frame);
    EXPECT_EQ(manager.GetOwnerWnd(), nullptr);
    EXPECT_TRUE(frame->DestroyWindow());
}

}  // namespace
