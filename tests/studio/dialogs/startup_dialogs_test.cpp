// The splash over a real main window, closed by time and by input, and the tip of the day as
// the shell runs it through the services.

#include "studio/dialogs/splash_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "platform/manual_timer_clock.h"
#include "platform/sec/sec_tip_of_day.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/tip_of_day_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"
#include "studio/shell/program_version.h"
#include "support/source_folder.h"

namespace modal = corvane::modal;
namespace fs = std::filesystem;

namespace {

// The application hands every pre-translated message to the splash, as the studio's does.
class SplashApp : public CWinApp {
public:
    // The base class runs first and its answer is returned unchanged. The splash therefore sees a
    // message even when the base has handled it, and closing the splash does not stop the message
    // from going on to its window.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        const BOOL result = CWinApp::PreTranslateMessage(pMsg);
        if (splash != nullptr)
            splash->FilterMessage(pMsg);
        return result;
    }
    // Not owned: the fixture's unique_ptr holds the object. While this is null, messages pass the
    // splash by.
    corvane::shell::CSplashScreen* splash = nullptr;
};

// Each test gets a visible 900 by 700 main window and a splash that is created but not yet shown,
// so a test can first set the clock or minimise the window and then call Show itself.
class SplashTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::dialogs::RegisterDialogs();
        RegisterStudioVersion();
        main = new CFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(100, 80, 1000, 780)));
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        splash = corvane::shell::Parts().createSplash();
        ASSERT_NE(splash, nullptr);
        app.splash = splash.get();
    }
    void TearDown() override {
        // The raw pointer goes first. The window destruction and the pumping below can still bring
        // messages through the application, and they must not reach a splash that is already
        // deleted.
        app.splash = nullptr;
        splash.reset();
        app.m_pMainWnd = nullptr;
        // There is no delete for the frame: as in MFC, a frame window made with new deletes itself
        // when its window is destroyed.
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        // Handles what the destruction left in the queue before the base fixture takes its
        // environment down.
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    // Relies on createSplash giving a CSplashDialog. With another implementation the cast yields
    // null, so call this only where that type is certain.
    CSplashDialog& Dialog() { return *dynamic_cast<CSplashDialog*>(splash.get()); }

    // A member, so it is built before SetUp runs: the splash is created and shown under manual
    // time from the start.
    corvane::test::ManualTimerClock clock;
    SplashApp app;
    CFrameWnd* main = nullptr;
    std::unique_ptr<corvane::shell::CSplashScreen> splash;
};

TEST_F(SplashTest, ShowsItsPictureAndTheVersionCentredOnTheMainWindow) {
    splash->Show(3000);
    ASSERT_TRUE(splash->HasWindow());
    CSplashDialog& dialog = Dialog();
    EXPECT_TRUE(dialog.IsWindowVisible());
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(336, 378));
    CRect frame;
    CRect shown;
    main->GetWindowRect(&frame);
    dialog.GetWindowRect(&shown);
    // One pixel of slack covers the integer halving. A window 337 pixels wide centred in a frame
    // from 100 to 1000 starts at 381 and ends at 718, which gives a centre of 549 against the
    // frame's 550.
    EXPECT_NEAR(shown.CenterPoint().x, frame.CenterPoint().x, 1);
    EXPECT_NEAR(shown.CenterPoint().y, frame.CenterPoint().y, 1);
    CString version;
    dialog.GetDlgItemText(IDC_SPLASH_VERSION, version);
    EXPECT_EQ(std::string(version.GetString()), CORVANE_STUDIO_VERSION);

    // The picture is painted, not a blank window: many colours, the name's white among them.
    const QImage grab = dialog.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Every third pixel in both directions is enough: for a grab of 336 by 378 that makes 112 by
    // 126 samples. The set keeps each colour once, so a window filled with one colour would count
    // 1.
    QSet<QRgb> colours;
    for (int y = 0; y < grab.height(); y += 3)
        for (int x = 0; x < grab.width(); x += 3)
            colours.insert(grab.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    // No masking is needed here: qRgb sets the alpha byte to 255, and so does reading a pixel of
    // an RGB32 image.
    EXPECT_TRUE(colours.contains(qRgb(255, 255, 255)));
    EXPECT_FALSE(grab.isNull());
    // The mask drops the alpha byte, which may differ between the two images, and compares red,
    // green and blue near the top left corner.
    EXPECT_EQ(grab.pixel(2, 2) & 0xFFFFFF, CSplashDialog::PaintPicture().pixel(2, 2) & 0xFFFFFF);
}

TEST_F(SplashTest, ClosesAtTheFirstIdleAfterItsTimeAcrossATickWrap) {
    // 256 ms before the 32-bit tick wraps.
    clock.AdvanceWithoutFiring(0xFFFFFF00);
    // The closing time lies beyond the wrap: 0xFFFFFF00 plus 3000 is 2744 in 32 bits. A plain
    // comparison of the tick with that sum would find the time already past and close the splash
    // at its first idle.
    splash->Show(3000);
    ASSERT_TRUE(splash->HasWindow());
    struct Step {
        int64_t advance;
        bool open;
        BOOL more;
    };
    // The advances add up. The checks fall 0, 255, 3000 and 3001 ms after Show, at the ticks
    // 0xFFFFFF00, 0xFFFFFFFF, 2744 and 2745. At exactly 3000 ms the splash is still open; one
    // millisecond later it closes.
    const Step steps[] = {
        {0, true, TRUE}, {255, true, TRUE}, {2745, true, TRUE}, {1, false, FALSE}};
    for (const Step& step : steps) {
        clock.AdvanceWithoutFiring(step.advance);
        // Starts as FALSE, so a TRUE must come from the splash, which asks for further idles as
        // long as it waits for its time.
        BOOL more = FALSE;
        splash->OnIdleCheck(&more);
        EXPECT_EQ(splash->HasWindow() != FALSE, step.open) << step.advance;
        EXPECT_EQ(more, step.more) << step.advance;
    }
    // Closed for good: later idles and input leave it so and ask for nothing.
    BOOL more = FALSE;
    splash->OnIdleCheck(&more);
    EXPECT_FALSE(more);
    EXPECT_FALSE(splash->HasWindow());
}

TEST_F(SplashTest, KeysAndButtonsCloseItOtherInputDoesNot) {
    struct Case {
        UINT message;
        bool closes;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, false},    {WM_KEYUP, false},        {WM_CHAR, false},
        {WM_LBUTTONUP, false},    {WM_KEYDOWN, true},       {WM_SYSKEYDOWN, true},
        {WM_LBUTTONDOWN, true},   {WM_RBUTTONDOWN, true},   {WM_MBUTTONDOWN, true},
        {WM_NCLBUTTONDOWN, true}, {WM_NCRBUTTONDOWN, true}, {WM_NCMBUTTONDOWN, true},
    };
    for (const Case& c : cases) {
        // A closed splash stays closed, so each case needs a new one. The assignment deletes the
        // previous object, and app.splash must be pointed at the new one straight away.
        splash = corvane::shell::Parts().createSplash();
        app.splash = splash.get();
        splash->Show(3000);
        ASSERT_TRUE(splash->HasWindow());
        MSG msg{};
        // The message is addressed to the main window, not to the splash: a press elsewhere in the
        // program closes it too.
        msg.hwnd = main->m_hWnd;
        msg.message = c.message;
        splash->FilterMessage(&msg);
        EXPECT_EQ(splash->HasWindow() == FALSE, c.closes) << std::hex << c.message;
    }
}

TEST_F(SplashTest, TheKeyThatClosesItStillReachesTheFocusedWindow) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), main, 100));
    splash->Show(3000);
    ASSERT_TRUE(splash->HasWindow());
    // Unlike the direct FilterMessage calls above, this key takes the application's own path. The
    // splash closes in PreTranslateMessage, and the unchanged base result lets the same key go on
    // and type its letter.
    QTest::keyClick(edit.GetWidget(), Qt::Key_Q);
    EXPECT_FALSE(splash->HasWindow());
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "q");
}

TEST_F(SplashTest, NoneWhileTheMainWindowIsMinimised) {
    main->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(main->IsIconic());
    splash->Show(3000);
    EXPECT_FALSE(splash->HasWindow());
    BOOL more = FALSE;
    // Well past the 3000 ms given to Show. A splash that never opened must not keep asking for
    // idles.
    clock.AdvanceWithoutFiring(5000);
    splash->OnIdleCheck(&more);
    EXPECT_FALSE(more);
}

class TipOfDayTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::dialogs::RegisterDialogs();
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("tips_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "tod.tip") << "# three tips\nFirst tip\nSecond tip\nThird tip\n";
    }
    void TearDown() override {
        // The hook is shared by the whole program, and a test's function may hold references to
        // its locals. Clearing it here also covers a test that stopped at a failed assertion.
        corvane::shell::Dialogs().showHelpTopic = nullptr;
        fs::remove_all(folder);
        GuiTest::TearDown();
    }
    static std::string Shown(CDialog& dialog) {
        CString text;
        dialog.GetDlgItemText(IDC_SEC_TIP_TEXT, text);
        return text.GetString();
    }
    // Sends what a pressed button sends its parent. SendMessage returns after the dialog has
    // handled it, so the caller can check the effect at once.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    fs::path folder;
};

TEST_F(TipOfDayTest, StartsAtTheNextTipAndGivesBackTheLastShownAndTheCheckBox) {
    struct Case {
        int next;
        BOOL show;
        int nexts;     // "Next Tip" presses
        bool uncheck;  // clear "Show Tips at Startup"
        std::string first;
        int last;
        BOOL showAfter;
    };
    // Tips count from 1. In the second row the dialog opens at tip 2, one press leads to tip 3,
    // and 3 comes back as the last shown, together with the cleared check box.
    const Case cases[] = {
        {1, TRUE, 0, false, "First tip", 1, TRUE},
        {2, TRUE, 1, true, "Second tip", 3, FALSE},
        {3, FALSE, 1, false, "Third tip", 1, FALSE},  // wraps past the last
        {9, TRUE, 0, false, "First tip", 1, TRUE},    // out of range starts at the first
    };
    for (const Case& c : cases) {
        // Must be set before showTipOfDay, which runs this script while the dialog is open. The
        // reference to c holds because the call returns within the same pass of the loop.
        modal::ExpectDialog(IDD_SEC_TIPOFDAY, [&c](const modal::Request& request) {
            auto& dialog = *static_cast<CDialog*>(request.object);
            EXPECT_EQ(Shown(dialog), c.first) << c.next;
            EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_SEC_TIP_STARTUP) != 0, c.show != FALSE);
            for (int i = 0; i < c.nexts; ++i)
                Click(dialog, IDC_SEC_TIP_NEXT);
            if (c.uncheck)
                dialog.CheckDlgButton(IDC_SEC_TIP_STARTUP, BST_UNCHECKED);
            return IDOK;
        });
        corvane::shell::TipOfDayRequest request;
        // The shell names the file with backslashes, as the studio's stored paths are.
        std::string stored = (folder / "tod.tip").string();
        for (char& ch : stored)
            ch = ch == '/' ? '\\' : ch;
        request.strTipFile = stored.c_str();
        request.nNextTip = c.next;
        request.bShowAtStartup = c.show;
        corvane::shell::TipOfDayResult result;
        ASSERT_TRUE(corvane::shell::Dialogs().showTipOfDay(request, &result));
        EXPECT_EQ(result.nLastTipShown, c.last) << c.next;
        EXPECT_EQ(result.bShowAtStartup, c.showAfter) << c.next;
    }
}

TEST_F(TipOfDayTest, HelpOpensTheIndexTopicAndKeepsTheDialog) {
    std::vector<UINT> topics;
    corvane::shell::Dialogs().showHelpTopic = [&topics](UINT topic) { topics.push_back(topic); };
    modal::ExpectDialog(IDD_SEC_TIPOFDAY, [](const modal::Request& request) {
        auto& dialog = *static_cast<CDialog*>(request.object);
        Click(dialog, IDHELP);
        // Has to be asked inside the script, since returning from it ends the dialog anyway.
        EXPECT_FALSE(dialog.IsEnded());
        return IDCANCEL;
    });
    corvane::shell::TipOfDayRequest request;
    request.strTipFile = (folder / "tod.tip").string().c_str();
    request.nNextTip = 2;
    corvane::shell::TipOfDayResult result;
    ASSERT_TRUE(corvane::shell::Dialogs().showTipOfDay(request, &result));
    // Comparing the whole vector also proves that the topic was asked for exactly once.
    EXPECT_EQ(topics, std::vector<UINT>{4256});
    // Leaving with Cancel still reports the tip that was on show.
    EXPECT_EQ(result.nLastTipShown, 2);
}

// The shipped tips read as the kit reads them: every line a tip of its own, none empty.
TEST(ShippedTips, EveryTipOfTheShippedFileReads) {
    const fs::path file =
        fs::path(corvane::test::RepositoryFolder()) / "studio/shell/share/corvane-studio/tod.tip";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    // The extra parentheses keep the compiler from reading this line as the declaration of a
    // function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> tips = corvane::sec::ParseTips(text);
    ASSERT_FALSE(tips.empty());
    for (const std::string& tip : tips) {
        EXPECT_FALSE(tip.empty());
        // Stricter than skipping comment lines: a shipped tip may not contain this character
        // anywhere in its text.
        EXPECT_EQ(tip.find('#'), std::string::npos) << tip;
    }
    // Ties the order of the shipped file: its first tip has to be the one with the welcome.
    EXPECT_NE(tips.front().find("Welcome"), std::string::npos);
}

}  // namespace
