// The toolbar manager: toolbars made from definitions and a toolbar resource, docked in a row,
// found by title; the menu bar; the buttons' pictures, tips, fly-by texts, command-UI update,
// and the press hook a derived toolbar uses to change what Alt does.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "sec_test_frame.h"

namespace {

using namespace corvane::sectest;
using corvane::test::ClickAt;
using corvane::test::GuiTest;

void ClickButton(SECCustomToolBar* bar, UINT id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QAction* action = bar->GetButtonAction(bar->CommandToIndex(id));
    ASSERT_NE(action, nullptr);
    QWidget* button = qobject_cast<QToolBar*>(bar->GetWidget())->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    ClickAt(button, button->rect().center(), modifiers);
}

// A toolbar like the studio's fixed one: a press first forgets Alt, so no button is ever
// picked up for customisation.
class FixedBar : public SECCustomToolBar {
protected:
    void OnLButtonDown(UINT nFlags, CPoint point) {
        BYTE keys[256];
        if (::GetKeyboardState(keys)) {
            keys[VK_MENU] = 0;
            ::SetKeyboardState(keys);
        }
        SECCustomToolBar::OnLButtonDown(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FixedBar, SECCustomToolBar)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class FixedManager : public SECToolBarManager {
public:
    using SECToolBarManager::SECToolBarManager;
    SECCustomToolBar* CreateToolBarObject(const SECToolBarDefinition&) override {
        return new FixedBar;
    }
};

class ToolBarManagerTest : public GuiTest {};

TEST_F(ToolBarManagerTest, DefinedToolBarsComeDockedInARow) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    QApplication::processEvents();
    SECCustomToolBar* standard = frame->manager.GetToolBar(ID_BAR_STANDARD);
    SECCustomToolBar* format = frame->manager.GetToolBar(ID_BAR_FORMAT);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(format, nullptr);

    // The frame's bars in the order they came; the studio finds its toolbars by title.
    std::vector<CControlBar*> bars = frame->GetControlBars();
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(bars[0], standard);
    EXPECT_EQ(bars[1], format);
    CString title;
    format->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "Format");
    EXPECT_TRUE(format->IsDefinedBar());
    EXPECT_EQ(format->GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY), CBRS_TOOLTIPS | CBRS_FLYBY);
    EXPECT_EQ(format->GetExBarStyle(), 0x300u);

    // "Format" docks beside "Standard": same side, same row, to its right.
    EXPECT_EQ(frame->GetBarDockSide(standard), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(frame->GetBarDockSide(format), AFX_IDW_DOCKBAR_TOP);
    const QRect a = standard->GetWidget()->geometry();
    const QRect b = format->GetWidget()->geometry();
    EXPECT_EQ(a.top(), b.top());
    EXPECT_GT(b.left(), a.left());

    // Buttons and separators in the definition's order, with the resource's pictures (grey
    // transparent) and the second half of the prompt as tip.
    ASSERT_EQ(format->GetButtonCount(), 3);
    EXPECT_EQ(format->GetItemID(1), 0u);
    EXPECT_EQ(format->CommandToIndex(ID_TOOL_ITALIC), 2);
    const struct {
        UINT id;
        QColor colour;
        const char* tip;
    } buttons[] = {
        {ID_TOOL_OPEN, kButtonColours[0], "Open"},
        {ID_TOOL_SAVE, kButtonColours[1], "Save"},
        {ID_TOOL_ITALIC, kButtonColours[3], "Italic"},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.tip);
        SECCustomToolBar* bar = button.id == ID_TOOL_ITALIC ? format : standard;
        QAction* action = bar->GetButtonAction(bar->CommandToIndex(button.id));
        ASSERT_NE(action, nullptr);
        const QImage picture = action->icon().pixmap(kButtonSize, kButtonSize).toImage();
        EXPECT_EQ(picture.pixelColor(kButtonSize / 2, kButtonSize / 2), button.colour);
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(action->toolTip(), QString(button.tip));
    }
    EXPECT_TRUE(frame->DestroyWindow());
}

TEST_F(ToolBarManagerTest, ButtonsCommandUpdateAndFlyBy) {
    auto* frame = new SecTestFrame;
    ASSERT_TRUE(frame->Build());
    SECCustomToolBar* standard = frame->manager.GetToolBar(ID_BAR_STANDARD);
    SECCustomToolBar* format = frame->manager.GetToolBar(ID_BAR_FORMAT);

    ClickButton(standard, ID_TOOL_SAVE);
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_TOOL_SAVE});
    EXPECT_EQ(standard->GetPressedButton(), 1);

    standard->GetButtonAction(0)->hover();
    EXPECT_EQ(frame->flyBy, std::vector<std::string>{"Opens a file"});

    // The idle update, as the application sends it, reaches docked and floating bars alike:
    // without a handler a button is disabled; the update handler checks Save.
    frame->FloatControlBar(format, CPoint(200, 200));
    ASSERT_TRUE(format->IsFloating());
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    const struct {
        SECCustomToolBar* bar;
        UINT id;
        bool enabled;
        bool checked;
    } states[] = {
        {standard, ID_TOOL_OPEN, true, false},
        {standard, ID_TOOL_SAVE, true, true},
        {format, ID_TOOL_BOLD, true, false},
        {format, ID_TOOL_ITALIC, false, false},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.id);
        QAction* action = s.bar->GetButtonAction(s.bar->CommandToIndex(s.id));
        EXPECT_EQ(action->isEnabled(), s.enabled);
        EXPECT_EQ(action->isChecked(), s.checked);
    }

    // Docked again, the toolbar is back in the toolbar area, shown, without a dock widget.
    ASSERT_TRUE(frame->DockControlBar(format, AFX_IDW_DOCKBAR_TOP));
    EXPECT_FALSE(format->IsFloating());
    EXPECT_TRUE(format->IsWindowVisible());
    EXPECT_EQ(frame->GetDockWidget(format), nullptr);
    EXPECT_EQ(frame->GetBarDockSide(format), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(format->GetParent(), frame);
    EXPECT_TRUE(frame->DestroyWindow());
}

// A frame that asks for the toolkit's menu bar gets its menu's popups as a bar docked on top,
// in place of the frame's own menu bar.
TEST_F(ToolBarManagerTest, MenuBarShowsTheFramesMenu) {
    auto* frame = new SecTestFrame;
    frame->EnableMenuBar();
    ASSERT_TRUE(frame->Build());
    SECMenuBar* menuBar = frame->GetMenuBar();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(frame->GetControlBar(0xE8FF), menuBar);
    EXPECT_EQ(frame->GetControlBars().front(), menuBar);
    EXPECT_EQ(frame->GetBarDockSide(menuBar), AFX_IDW_DOCKBAR_TOP);
    EXPECT_TRUE(frame->GetMainWindow()->menuBar()->isHidden());
    ASSERT_EQ(menuBar->GetButtonCount(), 2);
    EXPECT_EQ(menuBar->GetButtonAction(0)->text(), QString("&File"));
    ASSERT_NE(menuBar->GetButtonAction(1)->menu(), nullptr);
    EXPECT_EQ(menuBar->GetButtonAction(1)->menu()->actions().size(), 1);
    EXPECT_TRUE(frame->DestroyWindow());
}

// A title whose menu closed with the pointer elsewhere loses its hover frame: the open menu had
// the pointer, so the title never saw it leave.
TEST_F(ToolBarManagerTest, MenuTitleLosesItsHoverFrameWhenItsMenuCloses) {
    auto* frame = new SecTestFrame;
    frame->EnableMenuBar();
    ASSERT_TRUE(frame->Build());
    frame->ShowWindow(SW_SHOW);
    SECMenuBar* menuBar = frame->GetMenuBar();
    ASSERT_NE(menuBar, nullptr);
    auto* button = qobject_cast<QToolButton*>(qobject_cast<QToolBar*>(menuBar->GetWidget())
                                                  ->widgetForAction(menuBar->GetButtonAction(1)));
    ASSERT_NE(button, nullptr);
    QMenu* menu = menuBar->GetButtonAction(1)->menu();
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* name;
        bool pointerOnTitle;
    };
    for (const Case c : {Case{"pointer elsewhere", false}, Case{"pointer on the title", true}}) {
        SCOPED_TRACE(c.name);
        // What entering the title does.
        button->setAttribute(Qt::WA_UnderMouse, true);
        QCursor::setPos(c.pointerOnTitle ? button->mapToGlobal(button->rect().center())
                                         : button->mapToGlobal(QPoint(-500, 500)));
        // The user closes the menu once it shows.
        QTimer::singleShot(0, menu, [menu]() { menu->close(); });
        button->showMenu();
        ASSERT_TRUE(
            corvane::test::WaitFor([&] { return button->underMouse() == c.pointerOnTitle; }));
    }
    EXPECT_TRUE(frame->DestroyWindow());
}

// With Alt held a press picks the button up instead of clicking it; a toolbar that forgets Alt
// in its press handler clicks.
TEST_F(ToolBarManagerTest, AltPressPicksUpUnlessTheBarForgetsAlt) {
    struct Case {
        const char* name;
        bool fixed;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"kit toolbar", false, {}},
        {"fixed toolbar", true, {ID_TOOL_OPEN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecTestFrame::ManagerFactory makeFixed = [](CFrameWnd* f) -> SECToolBarManager* {
            return new FixedManager(f);
        };
        auto* frame = new SecTestFrame(c.fixed ? makeFixed : nullptr);
        ASSERT_TRUE(frame->Build());
        SECCustomToolBar* standard = frame->manager.GetToolBar(ID_BAR_STANDARD);
        ClickButton(standard, ID_TOOL_OPEN, Qt::AltModifier);
        EXPECT_EQ(frame->commands, c.commands);
        ClickButton(standard, ID_TOOL_SAVE);
        EXPECT_EQ(frame->commands.back(), ID_TOOL_SAVE);
        EXPECT_TRUE(frame->DestroyWindow());
    }
}

}  // namespace
