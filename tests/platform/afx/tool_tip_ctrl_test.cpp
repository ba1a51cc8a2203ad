// Tool tip controls: where each tool's text comes from, when a tip shows and when it goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/afx/tool_tip_ctrl.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace {

constexpr UINT kTipString = 9501;

const corvane::res::StringEntry kStrings[] = {{kTipString, "From the table"}};

// Answers the callback tools 3 to 6 in the ways a TTN_NEEDTEXT handler may.
class CTipPane : public CWnd {
protected:
    void OnNeedText(NMHDR* pNMHDR, LRESULT*) {
        auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
        static const char kPointed[] = "Pointed";
        switch (pNMHDR->idFrom) {
            case 3:
                std::snprintf(tip->szText, sizeof tip->szText, "Asked: %u",
                              static_cast<unsigned>(pNMHDR->idFrom));
                break;
            case 4:
                tip->lpszText = const_cast<char*>(kPointed);
                break;
            case 5:
                tip->lpszText = MAKEINTRESOURCE(kTipString);
                break;
            case 6:
                std::memset(tip->szText, 'x', sizeof tip->szText);  // no room left for a NUL
                break;
            default:
                break;
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipPane, CWnd)
ON_NOTIFY(TTN_NEEDTEXT, 3, &CTipPane::OnNeedText)
ON_NOTIFY(TTN_NEEDTEXT, 4, &CTipPane::OnNeedText)
ON_NOTIFY(TTN_NEEDTEXT, 5, &CTipPane::OnNeedText)
ON_NOTIFY(TTN_NEEDTEXT, 6, &CTipPane::OnNeedText)
END_MESSAGE_MAP()

class ToolTipCtrlTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterStrings(kStrings);
        ASSERT_TRUE(pane_.CreateEx(0, nullptr, "Tips", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
                                   nullptr));
        ASSERT_TRUE(tip_.Create(&pane_, TTS_ALWAYSTIP | TTS_NOPREFIX));
        // Six tools in a grid of 50 x 20 cells: two columns, three rows.
        const CRect cells[] = {CRect(0, 0, 50, 20),  CRect(50, 0, 100, 20),
                               CRect(0, 20, 50, 40), CRect(50, 20, 100, 40),
                               CRect(0, 40, 50, 60), CRect(50, 40, 100, 60)};
        ASSERT_TRUE(tip_.AddTool(&pane_, "Plain text", &cells[0], 1));
        ASSERT_TRUE(tip_.AddTool(&pane_, kTipString, &cells[1], 2));
        for (UINT id = 3; id <= 6; ++id)
            ASSERT_TRUE(tip_.AddTool(&pane_, LPSTR_TEXTCALLBACK, &cells[id - 1], id));
        pane_.ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        QToolTip::hideText();
        tip_.DestroyWindow();
        pane_.DestroyWindow();
        GuiTest::TearDown();
    }

    // What Qt does when the mouse rests at the point: true when a tip came up.
    bool Hover(CPoint point) {
        QWidget* widget = pane_.GetClientWidget();
        const QPoint pos(point.x, point.y);
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        help.setAccepted(false);
        QApplication::sendEvent(widget, &help);
        return help.isAccepted();
    }

    MSG Message(UINT message, CPoint point) {
        MSG msg{};
        msg.hwnd = pane_.GetSafeHwnd();
        msg.message = message;
        msg.lParam = MAKELPARAM(point.x, point.y);
        return msg;
    }

    CTipPane pane_;
    CToolTipCtrl tip_;
};

TEST_F(ToolTipCtrlTest, EachToolGetsItsTextFromWhereItSays) {
    struct Case {
        const char* name;
        CPoint point;
        const char* text;  // null: no tip
    };
    const std::string eighty(80, 'x');
    const Case cases[] = {
        {"own text", CPoint(10, 10), "Plain text"},
        {"string table", CPoint(60, 10), "From the table"},
        {"callback fills the buffer", CPoint(10, 30), "Asked: 3"},
        {"callback points elsewhere", CPoint(60, 30), "Pointed"},
        {"callback names a string", CPoint(10, 50), "From the table"},
        {"callback fills every byte", CPoint(60, 50), eighty.c_str()},
        {"no tool there", CPoint(150, 80), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool shown = Hover(c.point);
        EXPECT_EQ(shown, c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(tip_.GetShownText(), c.text);
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.text));
        }
        tip_.Pop();
    }
    CString text;
    tip_.GetText(text, &pane_, 3);
    EXPECT_EQ(text, "Asked: 3");
}

// The tip goes when a button is pressed or the mouse leaves the tools (relayed messages),
// on TTM_POP, and while the control is inactive; changed and deleted tools take effect.
TEST_F(ToolTipCtrlTest, TipsGoWhenWindowsWouldTakeThemDown) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool stillShown;
    };
    auto relay = [this](UINT message, CPoint point) {
        MSG msg = Message(message, point);
        tip_.RelayEvent(&msg);
    };
    const Case cases[] = {
        {"move inside the tool", [&] { relay(WM_MOUSEMOVE, CPoint(20, 5)); }, true},
        {"move off every tool", [&] { relay(WM_MOUSEMOVE, CPoint(150, 80)); }, false},
        {"button pressed", [&] { relay(WM_LBUTTONDOWN, CPoint(10, 10)); }, false},
        {"TTM_POP", [&] { tip_.SendMessage(TTM_POP, 0, 0); }, false},
        {"relayed through TTM_RELAYEVENT",
         [&] {
             MSG msg = Message(WM_RBUTTONDOWN, CPoint(10, 10));
             tip_.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Hover(CPoint(10, 10)));
        c.act();
        EXPECT_EQ(!tip_.GetShownText().IsEmpty(), c.stillShown);
        tip_.Pop();
    }

    tip_.Activate(FALSE);
    EXPECT_FALSE(Hover(CPoint(10, 10)));
    tip_.SendMessage(TTM_ACTIVATE, TRUE, 0);
    EXPECT_TRUE(Hover(CPoint(10, 10)));

    tip_.UpdateTipText("Changed", &pane_, 1);
    EXPECT_TRUE(Hover(CPoint(10, 10)));
    EXPECT_EQ(tip_.GetShownText(), "Changed");
    tip_.DelTool(&pane_, 1);
    EXPECT_EQ(tip_.GetToolCount(), 5);
    EXPECT_FALSE(Hover(CPoint(10, 10)));
    EXPECT_EQ(tip_.SendMessage(TTM_GETTOOLCOUNT), 5);
}

// A tool without a rectangle is its whole window, named by its handle in the request.
TEST_F(ToolTipCtrlTest, WindowToolCoversTheWholeWindow) {
    class CAsked : public CWnd {
    public:
        UINT_PTR askedId = 0;
        UINT flags = 0;
        BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
            auto* tip = reinterpret_cast<TOOLTIPTEXT*>(lParam);
            askedId = tip->hdr.idFrom;
            flags = tip->uFlags;
            std::strcpy(tip->szText, "Whole window");
            return TRUE;
        }
    } child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(110, 70, 190, 110),
                             &pane_, 77));
    ASSERT_TRUE(tip_.AddTool(&child));
    QWidget* widget = child.GetWidget();
    for (const QPoint pos : {QPoint(1, 1), QPoint(70, 30)}) {
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &help);
        EXPECT_EQ(tip_.GetShownText(), "Whole window");
        EXPECT_EQ(child.askedId, reinterpret_cast<UINT_PTR>(child.GetSafeHwnd()));
        EXPECT_EQ(child.flags & TTF_IDISHWND, TTF_IDISHWND);
        tip_.Pop();
    }
    child.DestroyWindow();
}

}  // namespace
