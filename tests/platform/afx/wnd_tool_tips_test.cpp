// Tool tips for areas of a window (EnableToolTips): which tool OnToolHitTest names where the
// mouse rests, where its text comes from, and when the tip changes or goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/tool_tips_control.h"

namespace {

using corvane::test::WaitFor;

// Two areas: the left half asks for its text (id 11), the right half brings its own (id 12).
class CAreaWnd : public CWnd {
public:
    std::vector<UINT_PTR> askedIds;
    std::vector<UINT> askedFlags;
    bool answer = true;

    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
        if (point.y < 0 || point.y >= 50 || point.x < 0 || point.x >= 200)
            return -1;
        const bool left = point.x < 100;
        pTI->hwnd = m_hWnd;
        pTI->uId = left ? 11 : 12;
        pTI->rect = left ? RECT{0, 0, 100, 50} : RECT{100, 0, 200, 50};
        static char kRight[] = "Right area";
        pTI->lpszText = left ? LPSTR_TEXTCALLBACK : kRight;
        return static_cast<INT_PTR>(pTI->uId);
    }

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
        auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
        if (tip->hdr.code != TTN_NEEDTEXTA)
            return FALSE;
        askedIds.push_back(tip->hdr.idFrom);
        askedFlags.push_back(tip->uFlags);
        if (answer)
            std::snprintf(tip->szText, sizeof tip->szText, "Area %u",
                          static_cast<unsigned>(tip->hdr.idFrom));
        return TRUE;
    }
};

class WndToolTipsTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "Areas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                  150, nullptr, nullptr));
        ASSERT_TRUE(wnd_.EnableToolTips(TRUE));
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        QToolTip::hideText();
        wnd_.DestroyWindow();
        GuiTest::TearDown();
    }

    // What Qt does when the mouse rests at a point of the widget: true when a tip came up.
    static bool Rest(QWidget* widget, QPoint pos) {
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        help.setAccepted(false);
        QApplication::sendEvent(widget, &help);
        return help.isAccepted();
    }
    bool Rest(QPoint pos) { return Rest(wnd_.GetClientWidget(), pos); }
    void Move(QPoint pos) {
        QWidget* client = wnd_.GetClientWidget();
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), client->mapToGlobal(QPointF(pos)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
    }

    CAreaWnd wnd_;
};

TEST_F(WndToolTipsTest, EachAreaShowsItsOwnText) {
    struct Case {
        const char* name;
        QPoint pos;
        const char* text;  // null: no tip
        std::vector<UINT_PTR> asked;
    };
    const Case cases[] = {
        {"callback area", QPoint(20, 20), "Area 11", {11}},
        {"area with its own text", QPoint(150, 20), "Right area", {}},
        {"no area", QPoint(150, 100), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wnd_.askedIds.clear();
        EXPECT_EQ(Rest(c.pos), c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.text));
        }
        EXPECT_EQ(wnd_.askedIds, c.asked);
        CWnd::CancelToolTips();
    }
    // An area whose window gives no text shows no tip.
    wnd_.answer = false;
    EXPECT_FALSE(Rest(QPoint(20, 20)));
}

// Moving onto another area while a tip shows asks again; moving off every area takes it down.
TEST_F(WndToolTipsTest, MovingToAnotherAreaAsksAgain) {
    ASSERT_TRUE(Rest(QPoint(20, 20)));
    EXPECT_EQ(QToolTip::text(), "Area 11");
    Move(QPoint(60, 30));  // the same area: not asked again
    EXPECT_EQ(wnd_.askedIds, (std::vector<UINT_PTR>{11}));
    Move(QPoint(160, 30));
    EXPECT_EQ(QToolTip::text(), "Right area");
    Move(QPoint(40, 30));
    EXPECT_EQ(QToolTip::text(), "Area 11");
    EXPECT_EQ(wnd_.askedIds, (std::vector<UINT_PTR>{11, 11}));
    Move(QPoint(40, 120));
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));

    // Switched off: nothing is asked any more.
    wnd_.askedIds.clear();
    ASSERT_TRUE(wnd_.EnableToolTips(FALSE));
    EXPECT_FALSE(Rest(QPoint(20, 20)));
    EXPECT_TRUE(wnd_.askedIds.empty());
}

// The default hit test names a visible child with a control id, by its handle; the window is
// asked, and failing an answer its parent (the dialog around a pane, say).
TEST_F(WndToolTipsTest, DefaultHitTestNamesChildControls) {
    class CPlainWnd : public CWnd {};
    class CAsking : public CWnd {
    public:
        std::vector<UINT_PTR> askedIds;
        std::vector<UINT> flags;
        BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
            auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
            if (tip->hdr.code != TTN_NEEDTEXTA)
                return FALSE;
            askedIds.push_back(tip->hdr.idFrom);
            flags.push_back(tip->uFlags);
            std::strcpy(tip->szText, "From the parent");
            return TRUE;
        }
    } parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr));
    CPlainWnd pane;
    ASSERT_TRUE(
        pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 5));
    CPlainWnd withId, withoutId, hidden;
    ASSERT_TRUE(
        withId.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &pane, 1234));
    ASSERT_TRUE(withoutId.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(70, 10, 120, 40),
                                 &pane, 0));
    ASSERT_TRUE(hidden.Create(nullptr, nullptr, WS_CHILD, CRect(130, 10, 180, 40), &pane, 77));
    ASSERT_TRUE(pane.EnableToolTips());

    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    EXPECT_EQ(pane.OnToolHitTest(CPoint(20, 20), &ti), 1234);
    EXPECT_EQ(ti.uId, reinterpret_cast<UINT_PTR>(withId.GetSafeHwnd()));
    EXPECT_EQ(ti.hwnd, pane.GetSafeHwnd());
    EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACK);
    EXPECT_EQ(pane.OnToolHitTest(CPoint(80, 20), &ti), -1);
    EXPECT_EQ(pane.OnToolHitTest(CPoint(140, 20), &ti), -1);
    EXPECT_EQ(pane.OnToolHitTest(CPoint(200, 150), &ti), -1);

    // The rest over the child reaches the pane as Qt passes unanswered tip requests up.
    ASSERT_TRUE(Rest(withId.GetWidget(), QPoint(5, 5)));
    EXPECT_EQ(QToolTip::text(), "From the parent");
    EXPECT_EQ(parent.askedIds,
              (std::vector<UINT_PTR>{reinterpret_cast<UINT_PTR>(withId.GetSafeHwnd())}));
    EXPECT_EQ(parent.flags.front() & TTF_IDISHWND, TTF_IDISHWND);
    EXPECT_FALSE(Rest(withoutId.GetWidget(), QPoint(5, 5)));
    CWnd::CancelToolTips();
    parent.DestroyWindow();
}

// A window that answers only the wide request still gets its tip.
TEST_F(WndToolTipsTest, WideAnswersCount) {
    class CWide : public CWnd {
    public:
        INT_PTR OnToolHitTest(CPoint, TOOLINFO* pTI) const override {
            pTI->hwnd = m_hWnd;
            pTI->uId = 7;
            pTI->rect = RECT{0, 0, 100, 100};
            pTI->lpszText = LPSTR_TEXTCALLBACK;
            return 7;
        }
        BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            if (hdr->code == TTN_NEEDTEXTW) {
                static const char16_t kText[] = u"Caf\u00e9";
                std::copy(std::begin(kText), std::end(kText),
                          reinterpret_cast<TOOLTIPTEXTW*>(hdr)->szText);
            }
            return TRUE;
        }
    } wide;
    ASSERT_TRUE(wide.CreateEx(0, nullptr, "Wide", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                              nullptr, nullptr));
    ASSERT_TRUE(wide.EnableToolTips());
    ASSERT_TRUE(Rest(wide.GetClientWidget(), QPoint(10, 10)));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf16(u"Caf\u00e9"));
    CWnd::CancelToolTips();
    wide.DestroyWindow();
}

}  // namespace
