// The context menu resource: every popup, its commands and texts, as the windows load them.

#include "studio/services/shell_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/core/afx_string.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"

namespace {

// Number and text are compared together, because one command can carry different texts in
// different popups: 33047 is "Set D&ata Source" for the application file but "&Set Data Source..."
// for the data source.
struct Item {
    UINT id;
    std::string text;
    bool operator==(const Item&) const = default;
};

// gtest prints values through this operator, so a failed comparison lists readable entries instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << item.id << " \"" << item.text << "\"";
}

// The commands of a popup in order, separators left out; a submenu shows as id 0xFFFFFFFF.
std::vector<Item> CommandsOf(const CMenu* popup) {
    std::vector<Item> items;
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
        // GetMenuItemID returns 0 for a separator and -1 for an item that opens a submenu; as a
        // UINT, -1 is 0xFFFFFFFF.
        const UINT id = popup->GetMenuItemID(static_cast<int>(i));
        if (id == 0)
            continue;
        CString text;
        // By position, since i is an index: by command, i would be taken for an id, and a submenu
        // item has no id of its own to look up.
        popup->GetMenuString(i, text, MF_BYPOSITION);
        items.push_back({id, text.GetString()});
    }
    return items;
}

class ShellMenusTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Runs before each test, so within one process the registration is repeated.
        RegisterContextMenus();
    }
};

TEST_F(ShellMenusTest, EveryKindGivesItsPopup) {
    constexpr UINT kSub = 0xFFFFFFFF;
    struct Case {
        int kind;
        std::vector<Item> items;
    };
    // The texts are compared exactly, with the ampersands that mark the access keys and the
    // trailing dots. An expected list leaves separators out, because CommandsOf skips them.
    const Case cases[] = {
        {kContextMenuApplicationFile,
         {{32882, "&Open"},
          {57635, "Cu&t"},
          {57634, "&Copy"},
          {57637, "&Paste"},
          {57632, "&Delete"},
          {32929, "Rena&me"},
          {33047, "Set D&ata Source"},
          {32772, "Re&sults HTML"},
          {32774, "&No Results HTML"},
          {32773, "&Error HTML"},
          {32775, "&Push"},
          {33135, "De&bug File"},
          {32883, "SQL &Query"},
          {32930, "&Group"},
          {32931, "&Ungroup"},
          {32888, "P&roperties"}}},
        {kContextMenuAction,
         {{32772, "Re&sults HTML"},
          {32774, "&No Results HTML"},
          {32773, "&Error HTML"},
          {32775, "&Push"},
          {33047, "Set &Data Source..."},
          {32883, "SQL &Query"},
          {32888, "P&roperties"}}},
        {kContextMenuHtmlEdit,
         {{57643, "&Undo"},
          {57644, "&Redo"},
          {57635, "Cu&t"},
          {57634, "&Copy"},
          {57637, "&Paste"},
          {57632, "&Delete"},
          {24634, "Select &All"},
          {kSub, "&Format Selection"},
          {33235, "&Print"},
          {32937, "Insert &Meta Tag..."},
          {33092, "&Insert Placeholder"}}},
        {kContextMenuDataSource,
         {{33039, "&New DataSource"},
          {33045, "&Modify..."},
          {33046, "&Delete"},
          {33047, "&Set Data Source..."},
          {33048, "Select &Tables..."},
          {33049, "Re&load"},
          {33051, "&Primary Key"}}},
        {kContextMenuGridList, {{33088, "&Edit"}, {33064, "&Insert"}, {57632, "&Delete"}}},
        {kContextMenuExpGridList,
         {{33088, "&Edit"}, {33064, "&Insert Criterion"}, {57632, "&Delete Criterion"}}},
        {kContextMenuDragActions, {{57634, "&Copy"}, {33115, "&Move"}, {33116, "C&ancel"}}},
        {kContextMenuValueList, {{57634, "&Copy"}, {57637, "&Paste"}, {57632, "&Delete"}}},
        {kContextMenuProject, {{33159, "&Add..."}, {33160, "Remo&ve"}}},
        {kContextMenuObjects, {{33159, "&Add..."}, {33160, "Remo&ve"}, {33161, "Re&fresh"}}},
        {kContextMenuClassFileMethod,
         {{33183, "&New Method"},
          {33187, "&Open"},
          {57635, "Cu&t"},
          {57634, "&Copy"},
          {57637, "&Paste"},
          {57632, "&Delete"},
          {32929, "Rena&me"},
          {32888, "P&roperties"}}},
        {kContextMenuSnippetAttributes,
         {{33238, "&Insert"}, {33239, "&Clear"}, {33240, "&Default"}}},
        {kContextMenuCompileInfo, {{24634, "Select &All"}, {57634, "&Copy"}}},
    };
    for (const Case& c : cases) {
        // A new object for each pass. The popup belongs to the menu loaded into it, so the object
        // has to live until the popup has been read.
        CMenu menu;
        CMenu* popup = LoadContextMenu(c.kind, &menu);
        // Stops the test here, since CommandsOf uses the pointer without checking it.
        ASSERT_NE(popup, nullptr) << c.kind;
        EXPECT_NE(menu.GetSafeHmenu(), nullptr) << c.kind;
        // The whole resource is loaded whichever kind is asked for: its top level has one entry
        // for each kind, and the returned popup is one of them.
        EXPECT_EQ(menu.GetMenuItemCount(), static_cast<UINT>(kContextMenuKindCount));
        EXPECT_EQ(CommandsOf(popup), c.items) << "kind " << c.kind;
    }
}

TEST_F(ShellMenusTest, CompileInfoHasJustItsTwoItems) {
    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuCompileInfo, &menu);
    ASSERT_NE(popup, nullptr);
    // The raw count includes separators, so one added to this popup would be noticed here, while
    // CommandsOf would hide it.
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(popup->GetMenuItemID(0), 24634u);
    EXPECT_EQ(popup->GetMenuItemID(1), 57634u);
}

TEST_F(ShellMenusTest, FormatSelectionSubmenu) {
    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuHtmlEdit, &menu);
    ASSERT_NE(popup, nullptr);
    CMenu* format = nullptr;
    // GetSubMenu gives null for commands and separators, so the loop passes them and stops at the
    // first item that opens a submenu. The expected list for this kind has just one, "&Format
    // Selection".
    for (UINT i = 0; i < popup->GetMenuItemCount() && format == nullptr; ++i)
        format = popup->GetSubMenu(static_cast<int>(i));
    ASSERT_NE(format, nullptr);
    // The space at the end of "&Remove Tags " is part of the expected text.
    const std::vector<Item> expected = {
        {33117, "To &Ordered List"},     {33118, "To &Unordered List"}, {33119, "To &Table"},
        {33084, "Add Line &Breaks<BR>"}, {33086, "Co&mment out Code"},  {885, "&Remove Tags "},
        {33120, "R&emove Outmost Tag"},  {33241, "To &Upper Case"},     {33242, "To &Lower Case"},
        {33243, "C&apitalize"},          {33245, "&Toggle Quotes"}};
    EXPECT_EQ(CommandsOf(format), expected);
    // Six groups between separators: lists, table, breaks and comment, tag removal, case, quotes.
    std::vector<std::vector<UINT>> groups(1);
    // The list starts with one empty group; a separator opens the next and a command joins the
    // last. A separator at the top, at the bottom or doubled would leave an empty group and fail
    // the comparison.
    for (UINT i = 0; i < format->GetMenuItemCount(); ++i) {
        const UINT id = format->GetMenuItemID(static_cast<int>(i));
        if (id == 0)
            groups.emplace_back();
        else
            groups.back().push_back(id);
    }
    const std::vector<std::vector<UINT>> expectedGroups = {
        {33117, 33118}, {33119}, {33084, 33086}, {885, 33120}, {33241, 33242, 33243}, {33245}};
    EXPECT_EQ(groups, expectedGroups);
}

TEST_F(ShellMenusTest, BadKindsAndMenusGiveNothing) {
    CMenu menu;
    // Valid kinds run from 0 to kContextMenuKindCount - 1, so these two calls test the values just
    // outside both ends.
    EXPECT_EQ(LoadContextMenu(-1, &menu), nullptr);
    EXPECT_EQ(LoadContextMenu(kContextMenuKindCount, &menu), nullptr);
    // The refused calls must not have attached a menu to the object.
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
    // Kind 0 is valid, so here the missing menu object alone is the reason for null.
    EXPECT_EQ(LoadContextMenu(0, nullptr), nullptr);
}

TEST_F(ShellMenusTest, ReusedMenuObjectTakesTheNewMenu) {
    CMenu menu;
    ASSERT_NE(LoadContextMenu(kContextMenuProject, &menu), nullptr);
    // The object still holds the menu of the first call, which this one has to replace. The first
    // popup is not kept, because it belongs to the replaced menu.
    CMenu* popup = LoadContextMenu(kContextMenuObjects, &menu);
    ASSERT_NE(popup, nullptr);
    // Three commands, "&Add...", "Remo&ve" and "Re&fresh", and one separator make 4.
    EXPECT_EQ(popup->GetMenuItemCount(), 4u);  // with its separator
}

}  // namespace
