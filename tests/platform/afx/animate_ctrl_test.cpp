// The animation control as the studio's object dialog has it: made by its dialog template,
// opened on a clip resource, played, shown and hidden.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/afx/animate_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace animate_ctrl_test {
namespace {

constexpr UINT kDialogId = 9701;
constexpr UINT kAnimation = 1002;
constexpr UINT kClip = 9705;

// The style omits WS_VISIBLE, which the visibility checks below depend on. The id must match
// kAnimation for the notifications to be recorded.
const corvane::res::DialogItemTemplate kItems[] = {
    {ANIMATE_CLASS, kAnimation, "", 4, 4, 40, 40, ACS_CENTER | ACS_TRANSPARENT, 0},
};
const corvane::res::DialogTemplate kDialog{
    0, 0, 100, 60, WS_POPUP | WS_CAPTION, 0, "Select Object", nullptr, 0, kItems};

// Notifications of the control, in order.
class CAnimationDialog : public CDialog {
public:
    CAnimationDialog() : CDialog(kDialogId) {}
    std::vector<WORD> notifications;
    // A control's notification arrives as a command with its id in the low word and the code in
    // the high word. It is recorded and still passed on, so the normal handling goes on.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kAnimation)
            notifications.push_back(HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

using AnimateCtrlTest = corvane::test::GuiTest;

TEST_F(AnimateCtrlTest, TemplateControlOpensPlaysShowsAndHides) {
    // The template has to be registered before Create, which looks it up by its id.
    corvane::res::RegisterDialog(kDialogId, &kDialog);
    CAnimationDialog dialog;
    ASSERT_TRUE(dialog.Create(kDialogId));
    dialog.ShowWindow(SW_SHOW);
    CAnimateCtrl animation;
    ASSERT_TRUE(animation.SubclassDlgItem(kAnimation, &dialog));

    // No clip yet: nothing to open or play.
    EXPECT_FALSE(animation.Open(kClip));
    EXPECT_FALSE(animation.Play(0, 0xFFFF, static_cast<UINT>(-1)));

    // Builds a 24 by 8 PNG in memory to serve as the clip. It is static because RegisterData
    // receives a span, which views the bytes without owning them.
    static const QByteArray png = [] {
        QImage frames(3 * 8, 8, QImage::Format_RGB32);
        frames.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        frames.save(&buffer, "PNG");
        return bytes;
    }();
    corvane::res::RegisterData("AVI", kClip,
                               std::span(reinterpret_cast<const unsigned char*>(png.constData()),
                                         static_cast<size_t>(png.size())));
    ASSERT_TRUE(animation.Open(kClip));
    EXPECT_EQ(corvane::afx::AnimateFrame(animation), 0);
    EXPECT_FALSE(animation.IsPlaying());
    // From frame 0 to 0xFFFF, meaning the last frame, and -1 repeats until stopped. The clip
    // therefore cannot run out before Stop is called.
    ASSERT_TRUE(animation.Play(0, 0xFFFF, static_cast<UINT>(-1)));
    EXPECT_TRUE(animation.IsPlaying());

    struct Case {
        int show;
        bool visible;
    };
    // The template made it without WS_VISIBLE: hidden until shown.
    EXPECT_FALSE(animation.IsWindowVisible());
    for (const Case c : {Case{SW_SHOW, true}, Case{SW_HIDE, false}, Case{SW_SHOW, true}}) {
        // Showing and hiding must leave playback alone: the list checked below holds exactly one
        // start and one stop.
        animation.ShowWindow(c.show);
        EXPECT_EQ(animation.IsWindowVisible() != FALSE, c.visible) << c.show;
    }
    EXPECT_TRUE(animation.Stop());
    EXPECT_FALSE(animation.IsPlaying());
    // The failed Play before the clip existed must not have sent a start either.
    EXPECT_EQ(dialog.notifications, (std::vector<WORD>{ACN_START, ACN_STOP}));
    // Closing leaves nothing to play.
    EXPECT_TRUE(animation.Close());
    // -1 stands for no clip, while an opened clip that is not yet playing stood at frame 0 above.
    EXPECT_EQ(corvane::afx::AnimateFrame(animation), -1);
    // Detaches the C++ object before the dialog destroys the control's window, so animation is not
    // left attached to a window that is gone.
    animation.UnsubclassWindow();
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace animate_ctrl_test
