// The About box's hidden trigger and the credits window it opens: the scene over the credits,
// the keys, one window at a time, and the media kept in a folder of the window's own.

#include "studio/dialogs/credits_window.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QImage>
#include <QPoint>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/core/resources.h"
#include "platform/gui_test_env.h"
#include "platform/manual_timer_clock.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/controls/painted/credits_ctrl.h"
#include "studio/dialogs/core/credits_media.h"
#include "studio/dialogs/core/credits_scene.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/shell/about_dialog.h"
#include "support/captured_log.h"
#include "support/unwritable_folder.h"

namespace dlg = corvane::dialogs;
namespace fs = std::filesystem;

namespace {

// Gives each test a temporary directory, a current directory and registered media of its own, and
// puts the process-wide settings back afterwards. The helpers look at the results from outside:
// the folders on disk, the user's file and the painted pixels.
class CreditsTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
        dlg::RegisterCreditsMedia();
        // A folder of the test's own for the window's media folders, and a current directory
        // holding a user's files of the media's names.
        base = fs::temp_directory_path() / ("credits_" + std::to_string(getpid()));
        // Clears what an earlier run with the same process id may have left, since the tests count
        // the folders exactly.
        fs::remove_all(base);
        fs::create_directories(base / "tmp");
        fs::create_directories(base / "work");
        const char* tmp = std::getenv("TMPDIR");
        // Copied before setenv, which may invalidate the pointer from getenv. hadTmp tells an
        // unset variable from an empty one, so that TearDown can restore either.
        savedTmp = tmp != nullptr ? tmp : "";
        hadTmp = tmp != nullptr;
        // base was worked out from the original TMPDIR and has to be, or it would lie inside
        // itself. From here on the window's media folders land in base/tmp, where MediaFolders
        // looks.
        setenv("TMPDIR", (base / "tmp").c_str(), 1);
        savedCwd = fs::current_path();
        fs::current_path(base / "work");
        std::ofstream("ts00.crd") << "the user's own file";
    }
    void TearDown() override {
        // A test may end with the window open, by design or through a failed ASSERT. It goes
        // first, while its folder and the changed environment still exist.
        if (HWND open = CreditsWindow(); open != nullptr)
            DestroyWindow(open);
        corvane::win::PumpMessages();
        dlg::RegisterCreditsMedia();
        // The process has to leave base/work before remove_all deletes it, or later tests would
        // start in a directory that no longer exists.
        fs::current_path(savedCwd);
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(base);
        GuiTest::TearDown();
    }
    // The directory is read in no particular order, so the result is compared as a list only where
    // one folder is expected.
    std::vector<std::string> MediaFolders() const {
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(base / "tmp"))
            folders.push_back(entry.path().string());
        return folders;
    }
    static std::string UserFile() {
        std::ifstream in("ts00.crd");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // grab() makes the widget paint itself, so a call also moves the frame counter. The fixed
    // format lets pixels be compared whatever the screen's own format is.
    static QImage Grab(HWND hWnd) {
        return CWnd::FromHandle(hWnd)->GetWidget()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    // Looks at every second pixel in both directions and drops the alpha byte. The count may
    // therefore miss colours, which is enough for a test that asks for more than a given number.
    static int Colours(const QImage& image, const QRect& area) {
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
        return colours.size();
    }

    fs::path base;
    fs::path savedCwd;
    std::string savedTmp;
    bool hadTmp = false;
};

// A Shift+double-click on the About box's picture and the seven letters typed as a user does.
TEST_F(CreditsTest, TheAboutBoxTriggerOpensTheWindowWhichOutlivesTheBox) {
    // The handler plays the user while the box is up, so it has to be in place before DoModal is
    // called.
    corvane::modal::ExpectDialog(IDD_ABOUTBOX, [](const corvane::modal::Request& request) {
        auto& box = *static_cast<CDialog*>(request.object);
        QWidget* widget = box.GetWidget();
        // Letters before arming do nothing, and never reach the box.
        QTest::keyClicks(widget->focusWidget() ? widget->focusWidget() : widget, "corvane");
        EXPECT_EQ(CreditsWindow(), nullptr);
        QTest::mouseDClick(widget, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 60));
        QTest::keyClicks(widget->focusWidget() ? widget->focusWidget() : widget, "corvane");
        EXPECT_NE(CreditsWindow(), nullptr);
        // The typed letters must be taken by the trigger and not close the box; it ends only with
        // the IDOK returned below.
        EXPECT_FALSE(box.IsEnded());
        return IDOK;
    });
    CAboutDlg box;
    box.DoModal();
    // DoModal has returned by now, so a window found here does not depend on the box.
    const HWND open = CreditsWindow();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(IsWindow(open));
    char title[64] = {};
    GetWindowText(open, title, sizeof title);
    EXPECT_STREQ(title, "CorvaneScape");
    char className[64] = {};
    GetClassName(open, className, sizeof className);
    EXPECT_STREQ(className, "CorvaneScape");
    EXPECT_TRUE(IsWindowVisible(open));
    RECT client{};
    GetClientRect(open, &client);
    // 480 by 500 is the scene's 300 rows with the credits' 200 rows below them.
    EXPECT_EQ(client.right - client.left, 480);
    EXPECT_EQ(client.bottom - client.top, 500);
}

TEST_F(CreditsTest, TheSceneIsPaintedOverTheScrollingCredits) {
    ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
    const HWND open = CreditsWindow();
    ASSERT_NE(open, nullptr);
    CCreditStatic* credits = CreditsWindowControl();
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->IsScrolling());
    CRect below;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted to compare with a
    // place inside the window.
    credits->GetWindowRect(&below);
    CWnd::FromHandle(open)->ScreenToClient(&below);
    EXPECT_EQ(below, CRect(0, 300, 480, 500));
    EXPECT_GT(credits->GetLineCount(), 50);

    const uint32_t frames = dlg::CreditsFrameCount();
    const QImage shown = Grab(open);
    EXPECT_GT(dlg::CreditsFrameCount(), frames);
    // Walls, floor and ceiling in several colours above; the credits' blue band below.
    EXPECT_GT(Colours(shown, QRect(0, 0, 480, 300)), 8);
    // Four pixels in from the left and four rows up from the bottom edge at 500, so well inside
    // the credits' area. Only the strongest channel is checked, not an exact colour.
    const QRgb under = shown.pixel(4, 496) & 0xFFFFFF;
    EXPECT_EQ(qBlue(under) > qRed(under) && qBlue(under) > qGreen(under), true)
        << std::hex << under;
}

TEST_F(CreditsTest, ArrowsMoveOnceAndTheTimerRepaintsEverySecond) {
    // Set up before the window opens, so that time moves by the steps given below and not by
    // waiting.
    corvane::test::ManualTimerClock clock;
    ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
    const HWND open = CreditsWindow();
    dlg::CreditsScene* scene = CreditsWindowScene();
    ASSERT_NE(scene, nullptr);
    struct Case {
        UINT key;
        bool moves;
        bool turns;
    };
    const Case cases[] = {
        {VK_UP, true, false},    {VK_DOWN, true, false},  {VK_LEFT, false, true},
        {VK_RIGHT, false, true}, {VK_HOME, false, false},
    };
    // Walking changes the position and leaves the direction alone; turning does the opposite. The
    // exact comparison of doubles is right here, since a value that was not touched stays
    // identical.
    for (const Case& c : cases) {
        const double x = scene->Camera().x;
        const double y = scene->Camera().y;
        const double dx = scene->Camera().dx;
        SendMessage(open, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(scene->Camera().x != x || scene->Camera().y != y, c.moves) << c.key;
        EXPECT_EQ(scene->Camera().dx != dx, c.turns) << c.key;
    }
    corvane::win::PumpMessages();
    const uint32_t frames = dlg::CreditsFrameCount();
    clock.Advance(999);
    Grab(open);
    const uint32_t before = dlg::CreditsFrameCount();
    clock.Advance(1);
    Grab(open);
    EXPECT_GT(dlg::CreditsFrameCount(), before);
    EXPECT_GE(before, frames);
}

TEST_F(CreditsTest, EscapeF12AndTheCloseBoxEndItAndTheMediaGoWithTheirFolder) {
    // One variable holds either a key code or a message. This works because WM_CLOSE (0x10)
    // differs from both VK_ESCAPE (0x1B) and VK_F12 (0x7B).
    for (const UINT how : {UINT(VK_ESCAPE), UINT(VK_F12), UINT(WM_CLOSE)}) {
        ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
        const HWND open = CreditsWindow();
        // Kept as a copy, because the path is still needed after the window has gone, to see that
        // its folder went too.
        const std::string folder = CreditsMediaFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(MediaFolders(), std::vector<std::string>{folder});
        // Read, write and search for the owner and nothing for group or others, which is mode
        // 0700.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        for (const dlg::CreditsMediaFile& file : dlg::CreditsMediaFiles())
            EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / file.fileName)) << file.fileName;
        if (how == WM_CLOSE)
            CWnd::FromHandle(open)->GetWidget()->close();
        else
            SendMessage(open, WM_KEYDOWN, how, 0);
        // Lets the work queued by closing run before the window and its folder are looked for.
        corvane::win::PumpMessages();
        EXPECT_FALSE(IsWindow(open)) << how;
        EXPECT_EQ(CreditsWindow(), nullptr);
        EXPECT_FALSE(fs::exists(folder)) << how;
        EXPECT_TRUE(MediaFolders().empty());
    }
    // The user's file of a media name in the current directory was never touched.
    EXPECT_EQ(UserFile(), "the user's own file");
    // The names are relative and so resolve in base/work, where only the user's ts00.crd may
    // exist. A media file written to the current directory would show up here.
    for (const dlg::CreditsMediaFile& file : dlg::CreditsMediaFiles())
        EXPECT_EQ(fs::exists(file.fileName), std::string(file.fileName) == "ts00.crd");
}

TEST_F(CreditsTest, OpeningAgainBringsTheOpenWindowForward) {
    ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
    const HWND first = CreditsWindow();
    dlg::CreditsScene* scene = CreditsWindowScene();
    ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
    EXPECT_EQ(CreditsWindow(), first);
    EXPECT_EQ(CreditsWindowScene(), scene);
    // A second folder would mean that the media had been unpacked again for a window that was
    // already open.
    EXPECT_EQ(MediaFolders().size(), 1u);
    DestroyWindow(first);
    corvane::win::PumpMessages();
    EXPECT_EQ(CreditsWindow(), nullptr);
    // A new window after the first has gone works with objects of its own.
    ASSERT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
    EXPECT_NE(CreditsWindowScene(), nullptr);
    EXPECT_EQ(MediaFolders().size(), 1u);
}

TEST_F(CreditsTest, BadMediaKeepTheWindowClosedAndTheReasonIsLogged) {
    // Two size bytes, then the texels. As powers of two, 6 and 6 promise 64 by 64, or 4096 bytes,
    // but only three follow. The same bytes also serve as the short palette.
    const std::vector<unsigned char> shortTexture = {6, 6, 1, 2, 3};
    // A well-formed texture of 128 by 64 where one of 128 by 128 belongs.
    std::vector<unsigned char> widerTexture(2 + 128 * 64, 1);
    // The size bytes are powers of two: 7 gives 128 and 6 gives 64. With the 8192 texels the data
    // is 8194 bytes long and agrees with itself, so only the check against the expected size can
    // refuse it.
    widerTexture[0] = 7;
    widerTexture[1] = 6;
    struct Case {
        const char* name;
        unsigned resource;
        const std::vector<unsigned char>* bytes;  // null: an empty folder cannot be made
        std::string logged;
    };
    // A texture's file number is its slot plus one, so slot 0 is ts01.crd and slot 3 is ts04.crd;
    // slot -1 is the palette, ts00.crd.
    const Case cases[] = {
        {"a short texture", dlg::CreditsMediaForSlot(0).resourceId, &shortTexture, "ts01.crd"},
        {"a texture of another size", dlg::CreditsMediaForSlot(3).resourceId, &widerTexture,
         "ts04.crd"},
        {"a short palette", dlg::CreditsMediaForSlot(-1).resourceId, &shortTexture, "ts00.crd"},
        {"no folder for the media", 0, nullptr, "cannot make a folder"},
    };
    for (const Case& c : cases) {
        // Brings back the good media, so that each case has only its own fault and not the one
        // registered by the case before.
        dlg::RegisterCreditsMedia();
        if (c.bytes != nullptr)
            corvane::res::RegisterData(dlg::kMediaResourceType, c.resource, *c.bytes);
        corvane::test::CapturedLog log;
        {
            // Held only in the last case, and released at the end of the block so that base/tmp is
            // back to normal when MediaFolders reads it.
            std::unique_ptr<corvane::test::UnwritableFolder> locked;
            if (c.bytes == nullptr)
                locked = std::make_unique<corvane::test::UnwritableFolder>((base / "tmp").string());
            EXPECT_FALSE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL)) << c.name;
        }
        EXPECT_EQ(CreditsWindow(), nullptr) << c.name;
        EXPECT_TRUE(MediaFolders().empty()) << c.name;
        bool found = false;
        // rfind with position 0 matches only at the start of the line, so the fixed prefix has to
        // open the message; the case's own text may stand anywhere in it.
        for (const std::string& line : corvane::test::CapturedLog::Lines())
            found = found || (line.rfind("CREDITS: The credits window does not open: ", 0) == 0 &&
                              line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(found) << c.name;
    }
    dlg::RegisterCreditsMedia();
    // With the good media back the window opens, so the refused attempts have left nothing behind
    // that blocks it.
    EXPECT_TRUE(RunCreditsWindow(AfxGetInstanceHandle(), SW_SHOWNORMAL));
}

}  // namespace
