// The styled static label on real windows (offscreen): the font, colours and brush it gives its
// paint through the parent's colour message, and the text it remembers.

#include "studio/workspace/new_static.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstring>
#include <string>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/edit_control.h"

namespace {

class StyledStatic : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                    120, nullptr, nullptr));
    }
    void TearDown() override {
        if (parent.m_hWnd != nullptr)
            parent.DestroyWindow();
        GuiTest::TearDown();
    }

    void Make(CNewStatic& label, int top, UINT nID) {
        ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(4, top, 380, top + 40),
                                 &parent, nID));
    }

    // What the label gives a paint: the parent's colour message, reflected to the label, on a
    // device context of the label's own.
    struct PaintState {
        LOGFONT font;
        COLORREF textColour;
        int backgroundMode;
        COLORREF brushColour;
    };
    PaintState AskColours(CNewStatic& label) {
        PaintState state{};
        const HDC dc = ::GetDC(label.m_hWnd);
        const auto brush = reinterpret_cast<HBRUSH>(
            parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(label.m_hWnd)));
        ::GetObject(::GetCurrentObject(dc, OBJ_FONT), sizeof state.font, &state.font);
        state.textColour = ::GetTextColor(dc);
        state.backgroundMode = ::GetBkMode(dc);
        LOGBRUSH logBrush{};
        if (brush != nullptr)
            ::GetObject(brush, sizeof logBrush, &logBrush);
        state.brushColour = brush != nullptr ? logBrush.lbColor : 0xFFFFFFFF;
        ::ReleaseDC(label.m_hWnd, dc);
        return state;
    }

    // Dark pixels of the label as painted.
    static int Ink(CNewStatic& label) {
        const QImage image = label.GetWidget()->grab().toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    }

    CWnd parent;
};

TEST_F(StyledStatic, BoldItalicDrawsInTheDefaultGuiFaceWeightSevenHundredItalic) {
    LOGFONT gui{};
    ASSERT_NE(::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), 0);

    CNewStatic heading;
    CNewStatic plain;
    Make(heading, 4, 100);
    Make(plain, 60, 101);
    heading.SetBold(TRUE).SetItalic(TRUE).SetText("Snippet attributes");
    plain.SetText("Snippet attributes");

    const PaintState state = AskColours(heading);
    EXPECT_STREQ(state.font.lfFaceName, gui.lfFaceName);
    EXPECT_EQ(state.font.lfWeight, FW_BOLD);
    EXPECT_NE(state.font.lfItalic, 0);
    EXPECT_EQ(state.font.lfHeight, gui.lfHeight);
    EXPECT_EQ(state.textColour, ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(state.backgroundMode, TRANSPARENT);
    EXPECT_EQ(state.brushColour, ::GetSysColor(COLOR_BTNFACE));

    // The plain label keeps the stock font's own weight, upright.
    const PaintState upright = AskColours(plain);
    EXPECT_EQ(upright.font.lfWeight, gui.lfWeight);
    EXPECT_EQ(upright.font.lfItalic, 0);

    // Painted, the bold text puts down more ink than the same text in the plain label.
    EXPECT_GT(Ink(heading), Ink(plain));
    EXPECT_GT(Ink(plain), 0);

    // Back to normal weight and upright.
    heading.SetBold(FALSE).SetItalic(FALSE);
    const PaintState normal = AskColours(heading);
    EXPECT_EQ(normal.font.lfWeight, FW_NORMAL);
    EXPECT_EQ(normal.font.lfItalic, 0);
}

TEST_F(StyledStatic, WindowTextIsAdoptedOnTheFirstPaintOnly) {
    CNewStatic label;
    Make(label, 4, 100);
    label.SetWindowText("Heading");
    EXPECT_TRUE(label.GetText().IsEmpty());
    Ink(label);
    EXPECT_EQ(std::string(label.GetText()), "Heading");

    // A text set through the label stays what it remembers, whatever the window says later.
    CNewStatic other;
    Make(other, 60, 101);
    other.SetText("Attributes");
    CString shown;
    other.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "Attributes");
    other.SetWindowText("Changed");
    Ink(other);
    EXPECT_EQ(std::string(other.GetText()), "Attributes");
}

}  // namespace
