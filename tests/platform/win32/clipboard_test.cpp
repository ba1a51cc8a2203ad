// Clipboard text through the desktop's clipboard: code page, line ends and the open/owner
// rules that callers rely on.

#include "platform/win32/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>
#include <string>

#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"

namespace {

const HWND kView = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5001));
const HWND kOtherView = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5002));

// A movable block holding the bytes and a NUL, as the studio hands text to the clipboard.
HGLOBAL TextBlock(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

// What CF_TEXT holds now; "<none>" when nothing.
std::string ReadText(HWND owner = kView) {
    if (!OpenClipboard(owner))
        return "<not opened>";
    std::string text = "<none>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

class ClipboardTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        while (CloseClipboard()) {
        }
        GuiTest::TearDown();
    }
};

TEST_F(ClipboardTest, TextCrossesToTheDesktopInItsCodePageAndLineEnds) {
    struct Case {
        const char* name;
        std::string studio;  // CF_TEXT bytes
        QString desktop;
    };
    const Case cases[] = {
        {"accented letter", "caf\xE9", QStringLiteral("caf\u00E9")},
        {"euro sign", "\x80 5", QStringLiteral("\u20AC 5")},
        {"unassigned byte", "a\x81z", QStringLiteral("a\u0081z")},
        {"line ends", "one\r\ntwo\r\n", QStringLiteral("one\ntwo\n")},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenClipboard(kView)) << c.name;
        ASSERT_TRUE(EmptyClipboard()) << c.name;
        const HGLOBAL block = TextBlock(c.studio);
        EXPECT_EQ(SetClipboardData(CF_TEXT, block), block) << c.name;
        EXPECT_TRUE(CloseClipboard()) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.desktop) << c.name;
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << c.name;
        // Read back, the studio gets its own bytes again.
        EXPECT_EQ(ReadText(), c.studio) << c.name;
    }
}

TEST_F(ClipboardTest, TextOfOtherProgramsArrivesAsCfText) {
    struct Case {
        const char* name;
        QString desktop;
        std::string studio;
    };
    const Case cases[] = {
        {"line ends", QStringLiteral("a\nb\r\nc"), "a\r\nb\r\nc"},
        {"code page letters", QStringLiteral("\u0152uvre \u20AC"), "\x8Cuvre \x80"},
        {"character without a byte", QStringLiteral("x \u2192 y"), "x ? y"},
    };
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->setText(c.desktop);
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << c.name;
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT)) << c.name;
        EXPECT_EQ(ReadText(), c.studio) << c.name;
    }
}

TEST_F(ClipboardTest, OnlyTheWindowThatOpenedItUsesTheClipboard) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const HGLOBAL stray = TextBlock("stray");
    // Not open: nothing is read or written.
    EXPECT_EQ(SetClipboardData(CF_TEXT, stray), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    ASSERT_TRUE(OpenClipboard(kView));
    EXPECT_EQ(GetOpenClipboardWindow(), kView);
    EXPECT_FALSE(OpenClipboard(kOtherView));
    EXPECT_TRUE(OpenClipboard(kView));
    // Formats other than text are not kept; the block stays the caller's.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, stray), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GlobalFree(stray), nullptr);

    // The block read belongs to the clipboard until it closes.
    const HANDLE read = GetClipboardData(CF_TEXT);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GlobalSize(read), 5u);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    // The block given is the clipboard's until the clipboard is emptied again.
    const HGLOBAL given = TextBlock("given");
    EXPECT_EQ(SetClipboardData(CF_TEXT, given), given);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GlobalSize(read), 0u);
    EXPECT_EQ(GlobalSize(given), 6u);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);

    ASSERT_TRUE(OpenClipboard(kOtherView));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(given), 0u);
    EXPECT_TRUE(CloseClipboard());
}

}  // namespace
