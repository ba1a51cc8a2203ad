// The hyperlink static on a real static item: its colours as the pointer comes and goes, the
// hand, the click that opens through the desktop's opener (a recording stand-in first on PATH)
// or only tells the parent, and the addresses it refuses to hand on.

#include "studio/controls/painted/hyperlink_static.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/shell_execute.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"

namespace {

using corvane::test::GuiTest;
namespace cc = corvane::controls;

TEST(HyperlinkRulesTest, OnlyWebAndMailAddressesAreOpenable) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c&d", true},
        {"mailto:someone@example.org", true},
        {"http://", false},
        {"mailto:", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"http://example.org/ --option", false},
        {"http://example.org/\nsecond", false},
        {"http://exa\tmple.org", false},
        {" http://example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cc::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(HyperlinkRulesTest, VisitedWinsOverHover) {
    const COLORREF link = RGB(0, 0, 255), visited = RGB(5, 34, 143), hover = RGB(255, 0, 0);
    const struct {
        bool visited;
        bool over;
        COLORREF expected;
    } cases[] = {
        {false, false, link}, {false, true, hover}, {true, false, visited}, {true, true, visited}};
    for (const auto& c : cases) {
        EXPECT_EQ(cc::HyperlinkTextColour(c.visited, c.over, link, visited, hover), c.expected)
            << c.visited << c.over;
    }
}

// A parent that records the link's notifications.
class LinkParent : public CWnd {
public:
    std::vector<WPARAM> clicks;

protected:
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM) {
        clicks.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LinkParent, CWnd)
ON_MESSAGE(WM_HYPERLINK_CLICKED, &LinkParent::OnLinkClicked)
END_MESSAGE_MAP()

constexpr UINT kLinkId = 1207;

class HyperlinkTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The stand-in writes each argument on its own line, then a marker line.
        log = dir.filePath("opened.log");
        const QString script = dir.filePath("xdg-open");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                    log.toStdString() + "'; done\necho '--end' >> '" + log.toStdString() + "'\n")
                       .c_str());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        setenv("PATH", (dir.path().toStdString() + ":" + oldPath).c_str(), 1);
        corvane::win::SetShellOpenCommand("xdg-open");

        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Links", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 200, nullptr, nullptr));
        HWND item = ::CreateWindowEx(0, "Static", "Corvane on the web", WS_CHILD | WS_VISIBLE, 10,
                                     10, 200, 20, parent.m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(kLinkId)),
                                     nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(link.SubclassDlgItem(kLinkId, &parent));
        QApplication::processEvents();
    }
    void TearDown() override {
        parent.DestroyWindow();
        corvane::win::SetShellOpenCommand("");
        setenv("PATH", oldPath.c_str(), 1);
        GuiTest::TearDown();
    }
    QWidget* Widget() { return corvane::gdi::ClientWidgetOf(link.m_hWnd); }
    // Pixels of exactly this colour in the link's picture.
    int PixelsOf(COLORREF colour) {
        const QImage image = Widget()->grab().toImage();
        const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
                    ++n;
        return n;
    }
    std::vector<std::string> Opened() {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        std::vector<std::string> lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        return lines;
    }
    void Move(QPoint at) {
        QTest::mouseMove(Widget(), at);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    QString log;
    std::string oldPath;
    LinkParent parent;
    CHyperLink link;
};

TEST_F(HyperlinkTest, AttachingUnderlinesAndNotifies) {
    EXPECT_NE(link.GetStyle() & SS_NOTIFY, 0u);
    LOGFONT font{};
    ASSERT_NE(link.GetFont(), nullptr);
    ASSERT_NE(link.GetFont()->GetLogFont(&font), 0);
    EXPECT_TRUE(font.lfUnderline);
    EXPECT_NE(link.LinkCursor(), nullptr);
    // The pointer over the link is the hand.
    EXPECT_TRUE(link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(::GetCursor(), link.LinkCursor());
}

// The underlined font is a copy of the item's own: face, size and weight stay.
TEST_F(HyperlinkTest, AttachingKeepsTheItemsFont) {
    CFont bold;
    LOGFONT wanted{};
    wanted.lfHeight = -17;
    wanted.lfWeight = FW_BOLD;
    std::strcpy(wanted.lfFaceName, "Sans Serif");
    ASSERT_TRUE(bold.CreateFontIndirect(&wanted));
    constexpr UINT kBoldId = kLinkId + 1;
    HWND item = ::CreateWindowEx(
        0, "Static", "Release notes", WS_CHILD | WS_VISIBLE, 10, 40, 200, 24, parent.m_hWnd,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(kBoldId)), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    CWnd::FromHandle(item)->SetFont(&bold, FALSE);
    CHyperLink boldLink;
    ASSERT_TRUE(boldLink.SubclassDlgItem(kBoldId, &parent));
    LOGFONT font{};
    ASSERT_NE(boldLink.GetFont(), nullptr);
    ASSERT_NE(boldLink.GetFont()->GetLogFont(&font), 0);
    EXPECT_TRUE(font.lfUnderline);
    EXPECT_EQ(font.lfHeight, -17);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_STREQ(font.lfFaceName, "Sans Serif");
    // The item's font itself is left alone.
    LOGFONT original{};
    bold.GetLogFont(&original);
    EXPECT_FALSE(original.lfUnderline);
}

// Blue at rest, red under the pointer, blue again when it leaves; after a click the visited
// colour, under the pointer too. The click opens the address as one argument.
TEST_F(HyperlinkTest, ColoursFollowThePointerAndTheVisit) {
    link.SetURL("https://example.org/docs?a=1&b=2");
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), visited = RGB(5, 34, 143);
    EXPECT_GT(PixelsOf(blue), 0);
    EXPECT_EQ(PixelsOf(red), 0);

    Move(QPoint(5, 5));
    EXPECT_TRUE(link.IsOverControl());
    EXPECT_GT(PixelsOf(red), 0);
    EXPECT_EQ(PixelsOf(blue), 0);

    Move(QPoint(300, 100));
    EXPECT_FALSE(link.IsOverControl());
    EXPECT_GT(PixelsOf(blue), 0);
    EXPECT_EQ(PixelsOf(red), 0);

    Move(QPoint(5, 5));
    corvane::test::ClickAt(Widget(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(link.IsVisited());
    EXPECT_TRUE(link.IsOverControl());
    EXPECT_GT(PixelsOf(visited), 0);
    EXPECT_EQ(PixelsOf(red), 0);
    ASSERT_TRUE(corvane::test::WaitFor([&] { return Opened().size() >= 2; }, 5000));
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/docs?a=1&b=2", "--end"}));
    EXPECT_TRUE(parent.clicks.empty());
}

TEST_F(HyperlinkTest, NotifyParentModeOpensNothing) {
    link.SetURL("http://example.org/");
    link.m_bNotifyParent = true;
    corvane::test::ClickAt(Widget(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(parent.clicks, (std::vector<WPARAM>{kLinkId}));
    EXPECT_TRUE(link.IsVisited());
    // Give a wrongly started opener the chance to write before looking.
    QTest::qWait(200);
    EXPECT_TRUE(Opened().empty());
}

// Only http, https and mailto reach the opener; the rest answer FALSE and start nothing. A
// refused address clicked still turns the link visited.
TEST_F(HyperlinkTest, GotoURLPassesOnlyWebAndMailAddresses) {
    const struct {
        const char* url;
        BOOL result;
    } cases[] = {
        {"file:///etc/passwd", FALSE},
        {"--version", FALSE},
        {"/bin/sh", FALSE},
        {"http://x.example/ ; touch /tmp/x", FALSE},
        {"mailto:team@example.org", TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(link.GotoURL(c.url), c.result) << c.url;
    ASSERT_TRUE(corvane::test::WaitFor([&] { return Opened().size() >= 2; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"mailto:team@example.org", "--end"}));

    link.SetURL("file:///etc/passwd");
    corvane::test::ClickAt(Widget(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(link.IsVisited());
}

TEST_F(HyperlinkTest, ToolTipTextChangesOnlyWhenEnabled) {
    // The tip never shows, but its text follows the owner once enabled.
    link.SetToolTipText("ignored");
    EXPECT_EQ(std::string(link.ToolTipText()), "");
    link.EnableToolTip(TRUE);
    link.SetToolTipText("Opens the site");
    EXPECT_EQ(std::string(link.ToolTipText()), "Opens the site");
}

}  // namespace
