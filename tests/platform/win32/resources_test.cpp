// The resource registry: string tables, accelerators, raw data and the framework's own texts.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/afx/wnd.h"
#include "platform/core/afx_res.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"

namespace resources_test {
namespace {

// The path is exactly 50 characters, long enough to be cut by a small buffer. The second text ends
// in a byte above 0x7F, which must come back unchanged.
const corvane::res::StringEntry kStrings[] = {
    {63820, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration"},
    {64, "caf\xE9"},
};
// The bytes include a zero, so the size has to come from the registered array and cannot be found
// by looking for a terminator.
const unsigned char kJar[] = {'P', 'K', 3, 4, 0, 0xFF};

TEST(ResourcesTest, StringsAreFoundByIdAndCopiedWithinTheBuffer) {
    corvane::res::RegisterStrings(kStrings);
    char buffer[64];
    EXPECT_EQ(LoadString(nullptr, 63820, buffer, sizeof buffer), 50);
    EXPECT_STREQ(buffer, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration");
    // The null module above and the handle here reach the same registered strings.
    EXPECT_EQ(LoadString(AfxGetResourceHandle(), 64, buffer, sizeof buffer), 4);
    EXPECT_EQ(static_cast<unsigned char>(buffer[3]), 0xE9);
    // Cut to the buffer, always terminated.
    char small[5];
    // Five bytes leave room for four characters and the terminator; the result is the number
    // copied, 4, not the full length of 50.
    EXPECT_EQ(LoadString(nullptr, 63820, small, sizeof small), 4);
    EXPECT_STREQ(small, "SOFT");
    // Filling the buffer first shows that an unknown id still writes a terminator, rather than
    // leaving the old text behind.
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(LoadString(nullptr, 9999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(nullptr, 63820, buffer, 0), 0);
    // The class library's texts are there without registration.
    EXPECT_STREQ(corvane::res::FindString(AFX_IDS_ALLFILTER), "All Files (*.*)");
    EXPECT_STREQ(corvane::res::FindString(AFX_IDP_ASK_TO_SAVE), "Save changes to %1?");
    // An id may arrive packed into the pointer or as decimal text after "#". One stray character,
    // as in "#12x", rejects the whole name, and 0 stands for no id.
    EXPECT_EQ(corvane::res::IdFromName(MAKEINTRESOURCE(102)), 102u);
    EXPECT_EQ(corvane::res::IdFromName("#733"), 733u);
    EXPECT_EQ(corvane::res::IdFromName("#12x"), 0u);
    EXPECT_EQ(corvane::res::IdFromName("Name"), 0u);
}

TEST(ResourcesTest, RawDataIsFoundByTypeNameAndId) {
    corvane::res::RegisterData("Java", 111, kJar);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(111), "JAVA"), AfxGetResourceHandle());
    // Registered as "Java" and found as both "JAVA" and "java": type names compare without regard
    // to case.
    const HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(111), "java");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), sizeof kJar);
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, kJar, sizeof kJar), 0);
    // The first lookup misses by id alone, the second by type alone, so both parts of the key must
    // match.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(112), "Java"), nullptr);
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(111), RT_RCDATA), nullptr);
    EXPECT_TRUE(corvane::res::Exists("Java", 111, nullptr));
    EXPECT_TRUE(corvane::res::Exists(RT_STRING, AFX_IDS_UNTITLED, nullptr));
    EXPECT_FALSE(corvane::res::Exists(RT_MENU, 111, nullptr));
}

TEST(ResourcesTest, ATemplateRegisteredOnceKeepsItsFirstRegistration) {
    // The registry hands back the very pointer it was given, so templates must outlive their
    // registration; static storage ensures that.
    static const corvane::res::DialogTemplate first = {0, 0, 10, 10, 0, 0, "", nullptr, 0, {}};
    static const corvane::res::DialogTemplate second = {0, 0, 20, 20, 0, 0, "", nullptr, 0, {}};
    EXPECT_EQ(corvane::res::RegisterDialogOnce(48001, &first), 48001u);
    // The second call returns the id as well, so the return value does not tell whether the new
    // template was kept.
    EXPECT_EQ(corvane::res::RegisterDialogOnce(48001, &second), 48001u);
    EXPECT_EQ(corvane::res::FindDialog(48001), &first);
}

// Entries with FVIRTKEY name a key and are matched with their modifiers; the last one, without it,
// names a character and is matched against WM_CHAR.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'S', 100},
    {FVIRTKEY | FCONTROL | FSHIFT, 'S', 101},
    {FVIRTKEY, VK_F5, 102},
    {0, '?', 103},
};

// Answers every command it receives.
class CCommandSink : public CWnd {
public:
    std::vector<WPARAM> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(wParam);
        return TRUE;
    }
};

class AcceleratorTest : public corvane::test::GuiTest {};

TEST_F(AcceleratorTest, TablesTranslateKeysWithTheirModifiers) {
    corvane::res::RegisterAccelerators(500, kAccelerators);
    const HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(500));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(500)), table);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(501)), nullptr);
    CCommandSink sink;
    ASSERT_TRUE(sink.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    struct Case {
        UINT message;
        WPARAM key;
        bool control;
        bool shift;
        int command;  // -1: no translation
    };
    // Modifiers must match exactly: Ctrl+F5 finds nothing because the F5 entry has no FCONTROL.
    // Shift held with '?' does no harm, since a character entry does not compare it.
    const Case cases[] = {
        {WM_KEYDOWN, 'S', true, false, 100},  {WM_KEYDOWN, 'S', true, true, 101},
        {WM_KEYDOWN, 'S', false, false, -1},  {WM_KEYDOWN, VK_F5, false, false, 102},
        {WM_KEYDOWN, VK_F5, true, false, -1}, {WM_KEYUP, 'S', true, false, -1},
        {WM_CHAR, '?', false, true, 103},
    };
    for (const Case& c : cases) {
        corvane::win::ResetKeyState();
        corvane::win::SetKeyDown(VK_CONTROL, c.control);
        corvane::win::SetKeyDown(VK_SHIFT, c.shift);
        // The sink serves all cases, so it is emptied to make the count below belong to this key
        // alone.
        sink.commands.clear();
        MSG msg{sink.m_hWnd, c.message, c.key, 0, 0, POINT{0, 0}};
        const int translated = TranslateAccelerator(sink.m_hWnd, table, &msg);
        EXPECT_EQ(translated != 0, c.command >= 0) << c.key;
        if (c.command >= 0) {
            ASSERT_EQ(sink.commands.size(), 1u);
            // The high word 1 marks a command that came from an accelerator; command 100 arrives
            // as 0x10064.
            EXPECT_EQ(sink.commands[0], MAKEWPARAM(c.command, 1));
        }
    }
    // The last case leaves Shift down, and key state outlives the window, so it is cleared for
    // later tests.
    corvane::win::ResetKeyState();
    sink.DestroyWindow();
}

}  // namespace
}  // namespace resources_test
