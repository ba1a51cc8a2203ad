// The studio program's resources as the frames, templates and toolbars load them: the frame
// menus, the accelerator tables behind their shortcut texts, the prompts of every command, the
// document strings of the file templates and the toolbar pictures.

#include "studio/shell/shell_resources.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_string.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"

namespace {

// What GetMenuItemID returns for an item that opens a popup. A separator returns 0 instead, so the
// two values tell the three kinds of item apart.
constexpr UINT kPopup = 0xFFFFFFFF;

// An unregistered id reads as "", because building a std::string from a null pointer is undefined.
// Comparing two looked-up texts therefore can't show that both are missing; only a comparison with
// a literal can.
std::string Text(UINT id) {
    const char* text = corvane::res::FindString(id);
    return text ? text : "";
}

// The list starts with one empty part, so back() is valid throughout and the result is never
// empty. N separators give N + 1 parts, empty ones included: "\nUntitled" becomes {"",
// "Untitled"}, and an empty text becomes {""}.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The text comes back with its "&" marks and any shortcut part. Without MF_BYPOSITION, pos would
// be taken for a command id.
std::string ItemText(const CMenu* menu, UINT pos) {
    CString text;
    menu->GetMenuString(pos, text, MF_BYPOSITION);
    return text.GetString();
}

// The command ids of a menu and its popups, separators and popups left out.
void CollectCommands(const CMenu* menu, std::vector<UINT>* out) {
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        const UINT id = menu->GetMenuItemID(static_cast<int>(i));
        // The popup test has to come first: kPopup is not 0 either, so the other branch would
        // store it as a command. The recursion appends to the same vector, and a command that sits
        // in two popups is listed twice.
        if (id == kPopup)
            CollectCommands(menu->GetSubMenu(static_cast<int>(i)), out);
        else if (id != 0)
            out->push_back(id);
    }
}

// A key as the accelerator table holds it: the modifier flags (FSHIFT, FCONTROL, FALT) and the
// virtual key.
struct Key {
    BYTE modifiers;
    WORD key;
    // Orders by modifiers and then by key, which std::map needs. Ctrl+G and Ctrl+Shift+G stay
    // separate entries although their virtual key is the same.
    bool operator<(const Key& o) const {
        return std::pair(modifiers, key) < std::pair(o.modifiers, o.key);
    }
};

// The key that a menu's shortcut text names ("Ctrl+Shift+G", "Alt+Enter", "F5", "Del").
std::optional<Key> ParseShortcut(const std::string& shortcut) {
    // The last part is the key and those before it are modifiers. "Ctrl+Shift+G" sets FCONTROL |
    // FSHIFT and then the key 'G', while "F5" has no modifier and skips the loop. An unknown
    // modifier or key name gives nullopt, which the caller reports as a failure.
    Key result{0, 0};
    const std::vector<std::string> parts = Split(shortcut, '+');
    // Written as i + 1 < size() so that the last part is left for the key lookup below.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "Ctrl")
            result.modifiers |= FCONTROL;
        else if (parts[i] == "Shift")
            result.modifiers |= FSHIFT;
        else if (parts[i] == "Alt")
            result.modifiers |= FALT;
        else
            return std::nullopt;
    }
    const std::string& key = parts.back();
    // The virtual key codes of A to Z and 0 to 9 equal their ASCII codes, so the character can be
    // cast directly. Lower-case letters are not accepted. A lone "F" is caught here as a letter;
    // the function-key branch needs a second character and turns "F5" into VK_F1 + 5 - 1, which is
    // VK_F5.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
        result.key = static_cast<WORD>(key[0]);
    else if (key == "`")
        result.key = VK_OEM_3;
    else if (key == "Enter")
        result.key = VK_RETURN;
    else if (key == "Del")
        result.key = VK_DELETE;
    else if (key == "Ins")
        result.key = VK_INSERT;
    else if (key.size() >= 2 && key[0] == 'F')
        result.key = static_cast<WORD>(VK_F1 + std::stoi(key.substr(1)) - 1);
    else
        return std::nullopt;
    return result;
}

// The command of each key of an accelerator table; a key bound twice fails the test.
std::map<Key, WORD> Bindings(UINT tableId) {
    // Keyed by key and not by command, since one command may have several keys: Ctrl+C and
    // Ctrl+Ins both give 57634.
    std::map<Key, WORD> bindings;
    const HACCEL table = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(tableId));
    // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and so can't be
    // used in a function that returns a map.
    EXPECT_NE(table, nullptr) << "accelerators " << tableId;
    for (const ACCEL& a : AcceleratorEntries(table)) {
        // Only with FVIRTKEY is the entry's key a virtual key; otherwise it is a character code
        // and couldn't be compared with what ParseShortcut returns.
        EXPECT_TRUE(a.fVirt & FVIRTKEY) << "table " << tableId << " key " << a.key;
        // The mask drops FVIRTKEY and any other flag. If they stayed in the modifiers, a lookup
        // with plain FCONTROL would find nothing.
        const Key key{static_cast<BYTE>(a.fVirt & (FSHIFT | FCONTROL | FALT)), a.key};
        // emplace keeps the first command when the key is already there and reports false, so a
        // double binding fails here instead of overwriting the entry.
        EXPECT_TRUE(bindings.emplace(key, a.cmd).second)
            << "table " << tableId << " binds key " << a.key << " twice";
    }
    return bindings;
}

class ShellResourcesTest : public corvane::test::GuiTest {
protected:
    // Runs before each test, so tests that share a process register the resources repeatedly. The
    // last test in this file pins down that this keeps the painted bytes.
    void SetUp() override {
        GuiTest::SetUp();
        RegisterShellResources();
    }
};

TEST_F(ShellResourcesTest, FrameMenusShowTheirPopupsInOrder) {
    const std::vector<std::string> main = {"&File",       "&Edit",       "&View",
                                           "&Attributes", "&DataSource", "&Object",
                                           "&Project",    "&Window",     "&Help"};
    std::vector<std::string> sql = main;
    // Index 4 is "&DataSource", so the SQL menu lands between "&Attributes" and "&DataSource".
    sql.insert(sql.begin() + 4, "&SQL");
    const std::pair<UINT, std::vector<std::string>> cases[] = {
        {IDR_MAINFRAME, main},
        {IDR_SEARCH_BUILDER, main},
        {IDR_RECORD_BUILDER, main},
        {IDR_SQL_QUERY, sql},
    };
    for (const auto& [id, popups] : cases) {
        SCOPED_TRACE(id);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        std::vector<std::string> texts;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            // Every entry of the menu bar must open a popup; a plain command or a separator there
            // would return a different id.
            EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(i)), kPopup) << i;
            texts.push_back(ItemText(&menu, i));
        }
        EXPECT_EQ(texts, popups);
    }
}

// The application rebuilds Object > Add by these exact texts whenever a frame merges its menus,
// so every frame menu must carry them.
TEST_F(ShellResourcesTest, EveryFrameMenuHasTheAddObjectPopup) {
    for (UINT id : {IDR_MAINFRAME, IDR_SEARCH_BUILDER, IDR_RECORD_BUILDER, IDR_SQL_QUERY}) {
        SCOPED_TRACE(id);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        CMenu* object = nullptr;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            if (ItemText(&menu, i) == Text(IDS_OBJECT_MENU))
                object = menu.GetSubMenu(static_cast<int>(i));
        }
        ASSERT_NE(object, nullptr);
        int addPopups = 0;
        bool addCommand = false;
        for (UINT i = 0; i < object->GetMenuItemCount(); ++i) {
            const UINT item = object->GetMenuItemID(static_cast<int>(i));
            // Both conditions count: the popup is found by its text, while the plain Add command
            // is recognised by its id alone.
            if (item == kPopup && ItemText(object, i) == Text(IDS_ADD_MENU))
                ++addPopups;
            addCommand |= item == ID_OBJECT_ADD;
        }
        // Exactly one, because with two popups of the same text a search by text would be
        // ambiguous.
        EXPECT_EQ(addPopups, 1);
        EXPECT_TRUE(addCommand);
    }
    // The loop above only compares the menus with the string table, so a change made to both would
    // go unnoticed. These literals fix the texts themselves.
    EXPECT_EQ(Text(IDS_OBJECT_MENU), "&Object");
    EXPECT_EQ(Text(IDS_ADD_MENU), "&Add");
}

TEST_F(ShellResourcesTest, EveryMenuCommandHasAPrompt) {
    for (UINT id : {IDR_MAINFRAME, IDR_SEARCH_BUILDER, IDR_RECORD_BUILDER, IDR_SQL_QUERY}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        std::vector<UINT> commands;
        CollectCommands(&menu, &commands);
        // Without a lower bound, a menu that loads almost empty would pass, since the loop below
        // would have little or nothing to check.
        EXPECT_GT(commands.size(), 50u) << id;
        for (UINT command : commands) {
            char prompt[256];
            // LoadString returns the number of characters copied, so 0 stands for a missing or
            // empty prompt. A prompt longer than the buffer is cut off but still counts as
            // present.
            EXPECT_GT(LoadString(AfxGetResourceHandle(), command, prompt, sizeof prompt), 0)
                << "menu " << id << " command " << command;
        }
    }
}

// A shortcut shown in a menu must be the key that the frame's table binds to that command.
TEST_F(ShellResourcesTest, ShortcutTextsMatchTheAcceleratorTables) {
    for (UINT id : {IDR_MAINFRAME, IDR_SEARCH_BUILDER, IDR_RECORD_BUILDER, IDR_SQL_QUERY}) {
        // A frame's menu and its accelerator table share one resource id.
        const std::map<Key, WORD> bindings = Bindings(id);
        int shortcuts = 0;
        for (const corvane::res::MenuItemTemplate& item : corvane::res::FindMenu(id)) {
            // The null check has to stay ahead of Split, which would build a std::string from the
            // pointer. Popups are skipped because they have no command to bind.
            if (item.text == nullptr || (item.flags & MF_POPUP))
                continue;
            // A tab separates the label from the shortcut. For a text ending in a tab and
            // "Ctrl+O", parts[1] is "Ctrl+O", which parses to FCONTROL and 'O' and must be bound
            // to that item's id.
            const std::vector<std::string> parts = Split(item.text, '\t');
            if (parts.size() < 2)
                continue;
            ++shortcuts;
            const std::optional<Key> key = ParseShortcut(parts[1]);
            ASSERT_TRUE(key.has_value()) << "menu " << id << ": " << item.text;
            // The check runs from menu to table only: a key that is bound but shown in no menu
            // does not fail here.
            const auto bound = bindings.find(*key);
            ASSERT_NE(bound, bindings.end()) << "menu " << id << ": " << item.text;
            EXPECT_EQ(bound->second, item.id) << "menu " << id << ": " << item.text;
        }
        // Guards against the loop passing because it found no shortcut texts, for example if the
        // separator changed.
        EXPECT_GT(shortcuts, 30) << id;
    }
}

TEST_F(ShellResourcesTest, AcceleratorsBindTheStudioKeys) {
    constexpr BYTE kCtrl = FCONTROL;
    constexpr BYTE kCtrlShift = FCONTROL | FSHIFT;
    struct Case {
        BYTE modifiers;
        WORD key;
        WORD command;
    };
    // Keys that do the same thing are listed one by one because their virtual keys differ: the
    // digit 1 is '1', but the numeric pad's 1 is VK_NUMPAD0 + 1, and each needs its own entry in
    // the table.
    const Case cases[] = {
        {kCtrl, 'N', 57600},
        {kCtrl, 'O', 57601},
        {kCtrl, 'S', 57603},
        {kCtrl, 'P', 57607},
        {kCtrl, 'T', 33106},
        {kCtrl, '1', 32909},
        {kCtrl, '2', 32805},
        {kCtrl, '3', 32802},
        {kCtrl, '4', 59392},
        {kCtrl, '5', 59393},
        {kCtrl, '6', 32803},
        {kCtrl, VK_NUMPAD0 + 1, 32909},
        {kCtrl, VK_NUMPAD0 + 6, 32803},
        {kCtrl, VK_OEM_3, 33147},
        {kCtrlShift, VK_OEM_3, 33192},
        {FALT, VK_RETURN, 32888},
        {0, VK_INSERT, 33064},
        {0, VK_DELETE, 57632},
        {kCtrl, VK_INSERT, 57634},
        {kCtrl, 'C', 57634},
        {FSHIFT, VK_INSERT, 57637},
        {kCtrl, 'V', 57637},
        {FSHIFT, VK_DELETE, 57635},
        {kCtrl, 'X', 57635},
        {FALT, VK_BACK, 57643},
        {kCtrl, 'Z', 57643},
        {kCtrl, 'Y', 57644},
        {kCtrl, 'A', 24634},
        {kCtrl, 'F', 57636},
        {kCtrl, 'H', 57641},
        {kCtrl, 'K', 890},
        {kCtrl, 'J', 891},
        {kCtrl, 'L', 892},
        {0, VK_F5, 33049},
        {kCtrl, 'Q', 32863},
        {kCtrl, 'M', 32937},
        {kCtrl, 'G', 32930},
        {kCtrlShift, 'G', 32931},
        {kCtrl, VK_RETURN, 32810},
        {kCtrl, 'R', 32772},
        {kCtrl, 'U', 32774},
        {kCtrl, 'E', 32773},
        {kCtrl, 'D', 33135},
        {0, VK_F6, ID_NEXT_PANE},
        {FSHIFT, VK_F6, ID_PREV_PANE},
    };
    for (UINT id : {IDR_MAINFRAME, IDR_SEARCH_BUILDER, IDR_RECORD_BUILDER, IDR_SQL_QUERY}) {
        const std::map<Key, WORD> bindings = Bindings(id);
        // Every listed key must be bound in all four tables. Additional bindings in a table are
        // accepted, apart from the plain letter checked after this loop.
        for (const Case& c : cases) {
            const auto bound = bindings.find(Key{c.modifiers, c.key});
            ASSERT_NE(bound, bindings.end()) << "table " << id << " key " << c.key;
            // The query tool runs its statement where the others open the Error HTML.
            const WORD expected = id == IDR_SQL_QUERY && c.command == 32773 ? 32869 : c.command;
            EXPECT_EQ(bound->second, expected) << "table " << id << " key " << c.key;
        }
        // Plain letters stay with the focused window (typing in an editor).
        EXPECT_EQ(bindings.count(Key{0, 'N'}), 0u);
    }
}

TEST_F(ShellResourcesTest, FileTemplatesDescribeTheirFiles) {
    struct Case {
        UINT id;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {IDR_APPLICATION_FILE,
         {"", "Untitled", "Corvane Application File", "Corvane Application Files (*.zaf)", ".zaf",
          "CorvaneApplicationFile", "Corvane Application File"}},
        {IDR_CLASS_FILE,
         {"", "Untitled", "Corvane Class File", "Corvane Class Files (*.zcf)", ".zcf",
          "CorvaneClassFile", "Corvane Class File"}},
        {IDR_TEXT_FILE,
         {"", "Untitled", "HTML,ZML or Text File",
          "HTML,ZML and Text Files (*.html;*.htm;*.zml;*.txt)", ".html", "CorvaneTextFile",
          "HTML,ZML or Text File"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The fields follow the order of an MFC document string: window title, document name, File
        // > New name, filter name, filter extension, registry type id and registry type name.
        const std::vector<std::string> fields = Split(Text(c.id), '\n');
        EXPECT_EQ(fields, c.fields);
        // The open dialog offers "*" + extension under the filter name.
        ASSERT_EQ(fields.size(), 7u);
        // For the application file this looks for "*" + ".zaf", that is "*.zaf", inside "Corvane
        // Application Files (*.zaf)". The text file lists several patterns, and its one extension
        // has to be among them.
        EXPECT_NE(fields[3].find("*" + fields[4]), std::string::npos);
    }
    // The method definition is registered too but offered by neither File > New nor Open.
    const std::vector<std::string> method = Split(Text(IDR_METHOD_DEFINITION), '\n');
    ASSERT_GE(method.size(), 2u);
    EXPECT_EQ(method[1], "Method Definition");
    // Together with the check for at least two fields, this means exactly two. The File > New name
    // would be field 2 and the filter fields 3 and 4, so none of them exists.
    EXPECT_LT(method.size(), 3u);
}

TEST_F(ShellResourcesTest, EditorTemplatesHaveTheirTitles) {
    const std::pair<UINT, const char*> cases[] = {
        {105, "Search Builder"},   {106, "HTML Window"},
        {107, "Branch To Action"}, {112, "New Record Builder"},
        {116, "SQL Query"},        {144, "If / Else If / Else Actions"},
        {400, "Mail Action"},      {769, "Objects Loop Action"},
    };
    // at(1) throws when the string has no second field, so a missing template fails the test
    // instead of reading past the end of the vector.
    for (const auto& [id, title] : cases)
        EXPECT_EQ(Split(Text(id), '\n').at(1), title) << id;
    // For these templates only the presence of a title is checked, not its wording.
    for (UINT id : {108u, 109u, 110u, 111u, 113u, 115u, 123u, 141u, 142u, 143u, 146u, 401u, 402u,
                    403u, 724u, 730u, 911u}) {
        const std::vector<std::string> fields = Split(Text(id), '\n');
        ASSERT_GE(fields.size(), 2u) << id;
        EXPECT_FALSE(fields[1].empty()) << id;
    }
}

// Texts that other code compares or uses as registry names, so a changed letter breaks it.
TEST_F(ShellResourcesTest, NamedTextsAreExact) {
    const std::pair<UINT, const char*> cases[] = {
        {IDS_TOOLBAR_TITLE, "Toolbar"},
        {IDS_ACTIONS_TITLE, "Actions"},
        {IDS_ATTRIBUTES_TITLE, "Attributes"},
        {IDS_HTML_TITLE, "HTML"},
        {IDS_MENU_BAR_TITLE, "Menu bar"},
        {IDS_PROPERTIES_TITLE, "Properties"},
        {IDS_SQL_QUERY_TITLE, "SQL Query"},
        {IDS_OBJECT_PATH_SECTION, "ObjectPath"},
        {IDS_GENERAL_OPTIONS, "GeneralOptions"},
        {IDS_OBJECT_HANDLERS_KEY, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\ObjectHandlers"},
        {IDS_PREFERENCES_CAPTION, "Preferences"},
        {AFX_IDS_APP_TITLE, "Corvane Studio"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_INDICATOR_BLANK, "                         "},
    };
    // Text returns a std::string, so this compares characters and not pointers; the run of blanks
    // must match in length too.
    for (const auto& [id, text] : cases)
        EXPECT_EQ(Text(id), text) << id;
}

// The expected commands of one toolbar from left to right, where 0 stands for a separator.
struct ToolBarCase {
    UINT id;
    std::vector<UINT> buttons;
};

std::vector<ToolBarCase> ToolBarCases() {
    // The order is part of the expectation: 32827 comes before 32826, so the tail can't be folded
    // into the range added below.
    std::vector<UINT> main = {57600, 33179, 33126, 57601, 57603, 33148, 0,     57643, 57644, 57635,
                              57634, 57637, 57632, 33064, 0,     57670, 0,     32772, 32774, 32773,
                              0,     32820, 32821, 32822, 32823, 32824, 32825, 32827, 32826};
    // The end is inclusive: 32828 to 32848 adds 21 buttons with no separator between them.
    for (UINT id = 32828; id <= 32848; ++id)
        main.push_back(id);
    std::vector<UINT> html;
    for (UINT id = 33251; id <= 33274; ++id) {
        html.push_back(id);
        // A separator follows each of these ids, which splits the 24 buttons into groups of 4, 8,
        // 5, 4 and 3. The last group has none after it.
        if (id == 33254 || id == 33262 || id == 33267 || id == 33271)
            html.push_back(0);
    }
    return {{IDR_MAINFRAME, main}, {IDR_HTML_TOOLBAR, html}};
}

TEST_F(ShellResourcesTest, ToolBarButtonsHaveTipsAndPictures) {
    for (const ToolBarCase& c : ToolBarCases()) {
        SCOPED_TRACE(c.id);
        const corvane::res::ToolBarTemplate* toolBar = corvane::res::FindToolBar(c.id);
        ASSERT_NE(toolBar, nullptr);
        EXPECT_EQ(toolBar->width, 16);
        EXPECT_EQ(toolBar->height, 15);
        // Compares the whole sequence, so a moved button or a lost separator fails as well as a
        // wrong command.
        EXPECT_EQ(std::vector<UINT>(toolBar->commands.begin(), toolBar->commands.end()), c.buttons);

        SECButtonImages images;
        ASSERT_TRUE(images.Load(c.id));
        for (UINT id : c.buttons) {
            if (id == 0)
                continue;
            // A button's string holds the status bar prompt, a line break and then the tip. The
            // size must be checked before prompt[1] is read.
            const std::vector<std::string> prompt = Split(Text(id), '\n');
            ASSERT_EQ(prompt.size(), 2u) << id;
            EXPECT_FALSE(prompt[1].empty()) << id;
            const QPixmap picture = images.Find(id);
            ASSERT_FALSE(picture.isNull()) << id;
            EXPECT_EQ(picture.size(), QSize(16, 15)) << id;
        }
    }
}

// A picture as the toolbars show it: the light grey made transparent.
QImage Shown(const QPixmap& picture) {
    // One common format is needed because QImage's equality also compares formats. In ARGB32 a
    // masked pixel has alpha 0, which the test below counts.
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each button gets a picture of its own, drawn on the transparent grey: never blank, never the
// stand-in of a command without a picture, and no two alike.
TEST_F(ShellResourcesTest, ButtonPicturesAreDistinct) {
    const UINT unknown[] = {1};
    QPixmap standIn = QPixmap::fromImage(corvane::shell::PaintButtonStrip(unknown));
    standIn.setMask(standIn.createMaskFromColor(QColor(192, 192, 192)));
    const QImage standInShown = Shown(standIn);
    for (const ToolBarCase& c : ToolBarCases()) {
        SECButtonImages images;
        ASSERT_TRUE(images.Load(c.id));
        // Starts afresh for each toolbar, so pictures are compared within a toolbar and not
        // between the two.
        std::vector<std::pair<UINT, QImage>> seen;
        for (UINT id : c.buttons) {
            if (id == 0)
                continue;
            const QImage picture = Shown(images.Find(id));
            int clear = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    clear += qAlpha(picture.pixel(x, y)) == 0;
            }
            EXPECT_GT(clear, 0) << id << " has no transparent background";
            // A picture has 16 * 15 = 240 pixels and the limit is 228, so at most 227 may be clear
            // and at least 13 must be drawn.
            EXPECT_LT(clear, 16 * 15 - 12) << id << " is nearly blank";
            EXPECT_TRUE(picture != standInShown) << id << " shows the stand-in";
            for (const auto& [other, image] : seen)
                EXPECT_TRUE(picture != image) << id << " looks like " << other;
            // Added only after the comparisons, so a picture is never compared with itself and
            // each pair is compared once.
            seen.emplace_back(id, picture);
        }
    }
}

TEST_F(ShellResourcesTest, ProgramIconAndRegisteringAgain) {
    corvane::res::ImageData first;
    // Keeps the view of the bytes from before the second registration, to compare its address
    // afterwards.
    ASSERT_TRUE(corvane::res::FindImage(corvane::res::ImageKind::kBitmap, IDR_MAINFRAME, &first));
    RegisterShellResources();
    corvane::res::ImageData second;
    ASSERT_TRUE(corvane::res::FindImage(corvane::res::ImageKind::kBitmap, IDR_MAINFRAME, &second));
    // The strips are painted once; registering again hands over the same bytes.
    EXPECT_EQ(first.encoded.data(), second.encoded.data());

    const HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    const QImage image = corvane::win::IconOf(icon).pixmap(32, 32).toImage();
    // QIcon may return a smaller pixmap than requested, so the size is checked before the pixels
    // at fixed positions are read.
    ASSERT_EQ(image.size(), QSize(32, 32));
    // A clear corner and an opaque centre show that the icon's transparency survived loading; a
    // fully opaque or fully empty image fails one of the two checks.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
}

}  // namespace
