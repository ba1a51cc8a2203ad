// Menus built from resources and edited at run time; scripted popup menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "platform/afx/menu.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"

namespace menu_test {
namespace {

constexpr UINT IDR_CONTEXT = 388;

// Rows are in depth-first order and the first number is the depth: an MF_POPUP row owns the deeper
// rows that follow it. "&Edit" thus has five direct items at positions 0 to 4, with "&Insert" at
// position 3 holding "&Row" and "C&olumn". The tests count on these positions, so adding or moving
// a row shifts their expected numbers.
const corvane::res::MenuItemTemplate kMenu[] = {
    {0, MF_POPUP, 0, "&Edit"},
    {1, MF_STRING, 57635, "Cu&t\tCtrl+X"},
    {1, MF_STRING | MF_GRAYED, 57634, "&Copy\tCtrl+C"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_POPUP, 0, "&Insert"},
    {2, MF_STRING | MF_CHECKED, 33001, "&Row"},
    {2, MF_STRING, 33002, "C&olumn"},
    {1, MF_STRING, 33003, "&Properties"},
    {0, MF_POPUP, 0, "&Window"},
    {1, MF_STRING, 57650, "&Cascade"},
};

class MenuTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterMenu(IDR_CONTEXT, kMenu);
    }
};

// One menu is edited step by step here, so each expectation depends on the edits above it and the
// blocks can't be reordered.
TEST_F(MenuTest, ResourceMenusKeepTheirTreeIdsAndStates) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_CONTEXT));
    EXPECT_FALSE(CMenu().LoadMenu(9999));
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(menu.GetMenuItemID(0), 0xFFFFFFFFu);  // a popup
    CMenu* edit = menu.GetSubMenu(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetMenuItemCount(), 5u);
    EXPECT_EQ(edit->GetMenuItemID(0), 57635u);
    EXPECT_EQ(edit->GetMenuItemID(2), 0u);  // separator
    EXPECT_EQ(edit->GetMenuState(57634, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(edit->GetMenuState(3, MF_BYPOSITION) & MF_POPUP, MF_POPUP);
    // By command, items are found inside nested popups too.
    EXPECT_EQ(menu.GetMenuState(33001, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    CString text;
    // The result is the length without the terminator: 4 for "Cu&t", 1 for the tab and 6 for
    // "Ctrl+X".
    EXPECT_EQ(menu.GetMenuString(57635, text, MF_BYCOMMAND), 11);
    EXPECT_EQ(text, "Cu&t\tCtrl+X");
    // Four bytes leave room for three characters and the terminator, so "&Properties" is cut to
    // "&Pr" and 3 is returned.
    char buffer[4];
    EXPECT_EQ(menu.GetMenuString(33003, buffer, sizeof buffer, MF_BYCOMMAND), 3);
    EXPECT_STREQ(buffer, "&Pr");

    // Enabling and checking return the state before the change, which for 57634 is the template's
    // MF_GRAYED. An id found nowhere gives 0xFFFFFFFF.
    EXPECT_EQ(menu.EnableMenuItem(57634, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(57634, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(menu.CheckMenuItem(33002, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(menu.EnableMenuItem(4242, MF_GRAYED), 0xFFFFFFFFu);
    // Choosing 33002 within the range 33001 to 33002 also clears the check that the template put
    // on 33001.
    menu.CheckMenuRadioItem(33001, 33002, 33002, MF_BYCOMMAND);
    EXPECT_EQ(menu.GetMenuState(33001, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Modifying replaces the item in place, so the count stays 5. The insert and the append raise
    // it to 7, which puts "&Redo" at position 6. Deleting 57636 through the top-level menu reaches
    // into the popup and leaves 6.
    ASSERT_TRUE(edit->ModifyMenu(57635, MF_BYCOMMAND | MF_STRING, 57636, "&Delete"));
    EXPECT_EQ(edit->GetMenuItemID(0), 57636u);
    ASSERT_TRUE(edit->InsertMenu(0, MF_BYPOSITION | MF_STRING, 57637, "&Undo"));
    ASSERT_TRUE(edit->AppendMenu(MF_STRING, 57638, "&Redo"));
    EXPECT_EQ(edit->GetMenuItemID(0), 57637u);
    EXPECT_EQ(edit->GetMenuItemID(6), 57638u);
    ASSERT_TRUE(menu.DeleteMenu(57636, MF_BYCOMMAND));
    EXPECT_EQ(edit->GetMenuItemCount(), 6u);
    EXPECT_FALSE(menu.DeleteMenu(57636, MF_BYCOMMAND));
    // Deleting a popup item destroys its menu.
    const HMENU insert = edit->GetSubMenu(3)->m_hMenu;
    ASSERT_TRUE(IsMenu(insert));
    ASSERT_TRUE(edit->DeleteMenu(3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(insert));
    // The handle is copied first so that it can still be looked up once the menu is destroyed.
    const HMENU handle = menu.m_hMenu;
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(IsMenu(handle));
    EXPECT_EQ(CMenu::FromHandle(handle), nullptr);
}

// Receives the command of a popup menu.
class CPopupOwner : public CWnd {
public:
    std::vector<UINT> commands;
    int initPopups = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    // The message is counted and still passed on, so the base class handling stays in place.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP)
            ++initPopups;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(MenuTest, PopupMenusAreAnsweredByTheScript) {
    CPopupOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_CONTEXT));
    CMenu* popup = menu.GetSubMenu(0);
    // The choice has to be queued before TrackPopupMenu, which takes it in place of a user's
    // click.
    corvane::modal::ExpectPopupMenu(33003);
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &owner));
    EXPECT_EQ(owner.initPopups, 1);
    EXPECT_TRUE(owner.commands.empty());  // the command is posted
    corvane::win::PumpMessages();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{33003}));
    corvane::modal::ExpectPopupMenu(57635);
    // TPM_RETURNCMD makes the chosen id the return value, and TPM_NONOTIFY keeps WM_INITMENUPOPUP
    // from the owner, so its count stays at 1.
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, &owner), 57635);
    EXPECT_EQ(owner.initPopups, 1);
    ASSERT_FALSE(corvane::modal::Records().empty());
    EXPECT_NE(corvane::modal::Records().back().text.find("&Properties"), std::string::npos);
    owner.DestroyWindow();
}

}  // namespace
}  // namespace menu_test
