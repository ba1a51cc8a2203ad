// Frame windows: where and how large they come up.

#include <gtest/gtest.h>

#include "platform/afx/frame_wnd.h"
#include "platform/gui_test_env.h"

namespace {

using corvane::test::GuiTest;

class FrameWndTest : public GuiTest {};

// rectDefault (what LoadFrame passes) leaves place and size to the layer: the frame must come
// up at a usable size, not at a size made from CW_USEDEFAULT. A real rectangle is kept.
TEST_F(FrameWndTest, FramesTakeTheirRectangleOrAUsableDefaultSize) {
    struct Case {
        const char* name;
        CRect rect;
        int width;  // 0: any usable default
        int height;
    };
    const Case cases[] = {
        {"default rectangle", CFrameWnd::rectDefault, 0, 0},
        {"given rectangle", CRect(10, 20, 410, 320), 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* frame = new CFrameWnd;  // deletes itself when destroyed
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, c.rect));
        CRect window;
        frame->GetWindowRect(&window);
        if (c.width == 0) {
            EXPECT_GE(window.Width(), 400);
            EXPECT_LE(window.Width(), 4096);
            EXPECT_GE(window.Height(), 300);
            EXPECT_LE(window.Height(), 4096);
        } else {
            EXPECT_EQ(window.Width(), c.width);
            EXPECT_EQ(window.Height(), c.height);
        }
        EXPECT_TRUE(frame->DestroyWindow());
    }
}

}  // namespace
