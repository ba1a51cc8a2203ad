// Tool tip controls: where each tool's text comes from, when a tip shows and when it goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/tool_tip_ctrl.h"
#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace tool_tip_ctrl_test {
namespace {

// Puts a tool tip control on a live window and compares what it reports with what Qt shows. The
// fixture creates the pane, then the tip, then six tools whose ids 1 to 6 take their text from
// different sources; ids 3 to 6 ask back through the pane's message map. Hover sends the help
// event synchronously, so the control's shown text can be read on the next line. Two tests use the
// fixture's tip alone, and the others add child windows or a second control made from a window
// class. Most loops call Pop at the end of a case, so a tip left over from one case cannot pass
// for the next.
constexpr UINT kTipString = 9501;

const corvane::res::StringEntry kStrings[] = {{kTipString, "From the table"}};

// Answers the callback tools 3 to 6 in the ways a TTN_NEEDTEXT handler may.
class CTipPane : public CWnd {
protected:
    void OnNeedText(NMHDR* pNMHDR, LRESULT*) {
        auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
        // Static because the control reads through lpszText after this handler has returned.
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
                // The id travels inside the pointer value itself, so the control has to tell a
                // small integer from a real address before it reads any text.
                tip->lpszText = MAKEINTRESOURCE(kTipString);
                break;
            case 6:
                // The control has to stop at the end of the array here. The first test expects 80
                // characters back, which ties its string of x's to the size of szText.
                std::memset(tip->szText, 'x', sizeof tip->szText);  // no room left for a NUL
                break;
            default:
                break;
        }
    }
    DECLARE_MESSAGE_MAP()
};

// An entry matches the code and the tool id together, so a new callback tool needs its own line
// here as well as a case in OnNeedText.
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
        // The text of tool 2 and the answer to tool 5 are both looked up by id, so the table has
        // to be registered before the first hover.
        corvane::res::RegisterStrings(kStrings);
        ASSERT_TRUE(pane_.CreateEx(0, nullptr, "Tips", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
                                   nullptr));
        // TTS_ALWAYSTIP lets tips show while the owner window is not active, so the tests do not
        // depend on which window has the focus. TTS_NOPREFIX keeps ampersands in a text as they
        // are.
        ASSERT_TRUE(tip_.Create(&pane_, TTS_ALWAYSTIP | TTS_NOPREFIX));
        // Six tools in a grid of 50 x 20 cells: two columns, three rows.
        const CRect cells[] = {CRect(0, 0, 50, 20),  CRect(50, 0, 100, 20),
                               CRect(0, 20, 50, 40), CRect(50, 20, 100, 40),
                               CRect(0, 40, 50, 60), CRect(50, 40, 100, 60)};
        // Ids start at 1 and the cells at 0, so tool n lies in cells[n - 1]: tool 3 gets cells[2],
        // the left cell of the middle row.
        ASSERT_TRUE(tip_.AddTool(&pane_, "Plain text", &cells[0], 1));
        ASSERT_TRUE(tip_.AddTool(&pane_, kTipString, &cells[1], 2));
        for (UINT id = 3; id <= 6; ++id)
            ASSERT_TRUE(tip_.AddTool(&pane_, LPSTR_TEXTCALLBACK, &cells[id - 1], id));
        pane_.ShowWindow(SW_SHOW);
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        // Qt has one tool tip for the whole application, so a tip left up here would still be
        // there when the next test starts.
        QToolTip::hideText();
        tip_.DestroyWindow();
        pane_.DestroyWindow();
        GuiTest::TearDown();
    }

    // What Qt does when the mouse rests at the point: true when a tip came up.
    bool Hover(CPoint point) {
        // Tool rectangles are in client coordinates, so the event goes to the client widget and
        // the point needs no conversion.
        QWidget* widget = pane_.GetClientWidget();
        const QPoint pos(point.x, point.y);
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        // A new QEvent starts out accepted. Without this line Hover would report a tip even when
        // nothing handled the event.
        help.setAccepted(false);
        QApplication::sendEvent(widget, &help);
        return help.isAccepted();
    }

    // Packs the client point into lParam the way a mouse message carries it, x in the low word and
    // y in the high word; the remaining fields stay zero.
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
    // The case table keeps only the c_str() pointer, so this string has to outlive the table.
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
    // The point (150, 80) lies right of the last column, which ends at 100, and below the last
    // row, which ends at 60, so its case expects no tip at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool shown = Hover(c.point);
        EXPECT_EQ(shown, c.text != nullptr);
        if (c.text != nullptr) {
            // Reads the text from both sides: the control's own record and the tip Qt has up.
            // Either could be right while the other is stale.
            EXPECT_EQ(tip_.GetShownText(), c.text);
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.text));
        }
        tip_.Pop();
    }
    CString text;
    // No tip is up after the last Pop, so this shows that GetText puts the question to the
    // callback by itself, without a hover.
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
    // RelayEvent is called while msg is still on the stack, so the message needs to live no longer
    // than the call.
    auto relay = [this](UINT message, CPoint point) {
        MSG msg = Message(message, point);
        tip_.RelayEvent(&msg);
    };
    // Each action starts with the tip of tool 1 up, whose cell spans 0 to 50 by 0 to 20. The move
    // to (20, 5) stays inside it and keeps the tip.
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

    // Switched off through the member and on again through the message, so both ways have to reach
    // the same state. While inactive, the control leaves the help event unaccepted and Hover
    // returns false.
    tip_.Activate(FALSE);
    EXPECT_FALSE(Hover(CPoint(10, 10)));
    tip_.SendMessage(TTM_ACTIVATE, TRUE, 0);
    EXPECT_TRUE(Hover(CPoint(10, 10)));

    // The tip with the old text is still up at this point, so the next hover has to replace it and
    // not keep what is shown.
    tip_.UpdateTipText("Changed", &pane_, 1);
    EXPECT_TRUE(Hover(CPoint(10, 10)));
    EXPECT_EQ(tip_.GetShownText(), "Changed");
    tip_.DelTool(&pane_, 1);
    // Six tools less the one just deleted. The message below has to give the same count as the
    // member.
    EXPECT_EQ(tip_.GetToolCount(), 5);
    EXPECT_FALSE(Hover(CPoint(10, 10)));
    EXPECT_EQ(tip_.SendMessage(TTM_GETTOOLCOUNT), 5);
}

// A tool without a rectangle is its whole window, named by its handle in the request.
TEST_F(ToolTipCtrlTest, WindowToolCoversTheWholeWindow) {
    // The request's idFrom is a window handle, known only at run time. No fixed ON_NOTIFY id could
    // match it, so the class takes the request in OnNotify.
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
    // The child is 80 wide and 40 high, so the two points lie near opposite corners. The events go
    // to the child's own widget, which is why Hover, tied to the pane, is not used.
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

// The raw TTM_* messages on a control made by CreateWindowEx and worked through a cast wrapper:
// tools kept as copies, read back, changed, found and enumerated; bad requests refused.
TEST_F(ToolTipCtrlTest, ToolsThroughTheMessages) {
    const HWND hwnd = ::CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                                       0, 0, pane_.GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // No CToolTipCtrl object created this window, so the members called through this pointer have
    // to find the control's state by its handle.
    auto* tips = static_cast<CToolTipCtrl*>(CWnd::FromHandle(hwnd));
    EXPECT_EQ(tips->GetToolCount(), 0);

    char text[] = "Area text";
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = pane_.GetSafeHwnd();
    ti.uId = 42;
    ti.rect = RECT{100, 0, 150, 20};
    ti.lpszText = text;
    ti.lParam = 0x5150;
    ASSERT_TRUE(::SendMessage(hwnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    text[0] = 'X';  // the control keeps its own copy

    char buffer[80] = {};
    TOOLINFO read{};
    // Size, window and id are all a request needs to name a tool; the control fills in the rest.
    // No buffer length is passed, so the buffer has to be large enough for the text.
    read.cbSize = sizeof read;
    read.hwnd = ti.hwnd;
    read.uId = 42;
    read.lpszText = buffer;
    ASSERT_TRUE(::SendMessage(hwnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(buffer, "Area text");
    EXPECT_EQ(read.rect.left, 100);
    EXPECT_EQ(read.lParam, 0x5150);
    EXPECT_TRUE(tips->ShowTipAt(&pane_, CPoint(120, 10)));
    EXPECT_EQ(tips->GetShownText(), "Area text");

    // TTM_GETTEXT cuts to the buffer it is told of.
    char small[5] = {};
    read.lpszText = small;
    // Five bytes hold four characters and the NUL, so "Area text" comes back as "Area", and the
    // returned length of 4 leaves the NUL out.
    EXPECT_EQ(::SendMessage(hwnd, TTM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(&read)), 4);
    EXPECT_STREQ(small, "Area");

    // The tool moves; hit tests find it at its new place only.
    ti.rect = RECT{0, 80, 40, 100};
    ::SendMessage(hwnd, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    TOOLINFO found{};
    found.cbSize = sizeof found;
    // (120, 10) was inside the old rectangle, 100 to 150 across, while (10, 90) lies in the new
    // one, 0 to 40 by 80 to 100.
    EXPECT_FALSE(tips->HitTest(&pane_, CPoint(120, 10), &found));
    ASSERT_TRUE(tips->HitTest(&pane_, CPoint(10, 90), &found));
    EXPECT_EQ(found.uId, 42u);

    // A second tool through the wrapper; both are enumerated in order.
    ASSERT_TRUE(tips->AddTool(&pane_, "Second", CRect(0, 0, 10, 10), 43));
    TOOLINFO each{};
    each.cbSize = sizeof each;
    std::vector<UINT_PTR> ids;
    // The index runs until the control answers zero. With two tools, indexes 0 and 1 succeed and 2
    // ends the loop.
    for (WPARAM i = 0; ::SendMessage(hwnd, TTM_ENUMTOOLS, i, reinterpret_cast<LPARAM>(&each)); ++i)
        ids.push_back(each.uId);
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{42, 43}));

    // TTM_SETTOOLINFO replaces what the tool says; a callback tool reads back as one.
    ti.lpszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(hwnd, TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti));
    // The pointer still refers to the small buffer. For a callback tool the control replaces the
    // pointer itself and has no text to copy.
    read.lpszText = buffer;
    ASSERT_TRUE(::SendMessage(hwnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.lpszText, LPSTR_TEXTCALLBACK);

    // Refused: no size, no window, an unknown tool.
    TOOLINFO bad = ti;
    // Each refused request starts as a fresh copy of ti with one field spoiled, so a refusal can
    // only come from that field.
    bad.cbSize = 0;
    EXPECT_FALSE(::SendMessage(hwnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&bad)));
    bad = ti;
    bad.hwnd = nullptr;
    EXPECT_FALSE(::SendMessage(hwnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(::SendMessage(hwnd, TTM_ADDTOOL, 0, 0));
    bad = ti;
    bad.uId = 99;
    EXPECT_FALSE(::SendMessage(hwnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_EQ(tips->GetToolCount(), 2);

    // Widths and delays are kept; the automatic delay sets the others from the initial one.
    EXPECT_EQ(tips->SetMaxTipWidth(300), -1);
    // The first call returned -1 because no width had been set before; it hands back the previous
    // value, not the new one.
    EXPECT_EQ(tips->GetMaxTipWidth(), 300);
    tips->SetDelayTime(200);
    EXPECT_EQ(tips->GetDelayTime(TTDT_INITIAL), 200);
    // The single-argument call sets the initial delay, and the autopop time becomes ten times
    // that: 200 gives 2000. Passing -1 for one delay restores its default, here 5000.
    EXPECT_EQ(tips->GetDelayTime(TTDT_AUTOPOP), 2000);
    tips->SetDelayTime(TTDT_AUTOPOP, -1);
    EXPECT_EQ(tips->GetDelayTime(TTDT_AUTOPOP), 5000);

    ::SendMessage(hwnd, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(tips->GetToolCount(), 1);
    ::DestroyWindow(hwnd);
}

// Who is asked for a callback text, in which form, and in what order: the A form first, the
// wide form when it got no answer, then the window's parent.
TEST_F(ToolTipCtrlTest, CallbackTextsAskTheWideFormAndThenTheParent) {
    struct Asked {
        HWND hwnd;
        UINT code;
    };
    // Static because a local class cannot use its function's automatic variables. It therefore
    // keeps its contents between cases and has to be cleared for each.
    static std::vector<Asked> asked;
    // Answers only what its mode says.
    class CAnswering : public CWnd {
    public:
        enum Mode { kNothing, kNarrow, kWideBuffer, kWidePointer, kWideString } mode = kNothing;
        BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            if (hdr->code != TTN_NEEDTEXTA && hdr->code != TTN_NEEDTEXTW)
                return FALSE;
            asked.push_back({m_hWnd, hdr->code});
            // The euro sign is outside Latin-1 but has a place in code page 1252, so a conversion
            // through the wrong code page would show. Static storage also keeps the text valid for
            // the pointer mode.
            static const char16_t kWide[] = u"Gr\u00f6\u00dfe \u20ac";
            if (mode == kNarrow && hdr->code == TTN_NEEDTEXTA) {
                std::strcpy(reinterpret_cast<TOOLTIPTEXTA*>(hdr)->szText, "Narrow");
            } else if (hdr->code == TTN_NEEDTEXTW) {
                auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(hdr);
                if (mode == kWideBuffer)
                    std::copy(std::begin(kWide), std::end(kWide), tip->szText);
                else if (mode == kWidePointer)
                    tip->lpszText = const_cast<char16_t*>(kWide);
                else if (mode == kWideString)
                    tip->lpszText = reinterpret_cast<LPWSTR>(MAKEINTRESOURCE(kTipString));
            }
            // Returned even when no text was written, so the control has to judge by the record
            // whether it got an answer, not by this value.
            return TRUE;
        }
    };
    CAnswering outer;
    CAnswering inner;
    ASSERT_TRUE(
        outer.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 70, 100, 110), &pane_, 80));
    // The windows are nested as inner, outer, pane, and that chain is the one the control climbs
    // while its question stays unanswered.
    ASSERT_TRUE(
        inner.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 40), &outer, 81));
    ASSERT_TRUE(tip_.AddTool(&inner));
    const HWND in = inner.GetSafeHwnd();
    const HWND out = outer.GetSafeHwnd();
    const std::string euro = Cp1252FromQString(QString::fromUtf16(u"Gr\u00f6\u00dfe \u20ac"));

    struct Case {
        const char* name;
        CAnswering::Mode innerMode;
        CAnswering::Mode outerMode;
        std::string text;
        std::vector<std::pair<HWND, UINT>> asked;
    };
    const Case cases[] = {
        {"narrow answer",
         CAnswering::kNarrow,
         CAnswering::kNothing,
         "Narrow",
         {{in, TTN_NEEDTEXTA}}},
        {"wide buffer",
         CAnswering::kWideBuffer,
         CAnswering::kNothing,
         euro,
         {{in, TTN_NEEDTEXTA}, {in, TTN_NEEDTEXTW}}},
        {"wide pointer",
         CAnswering::kWidePointer,
         CAnswering::kNothing,
         euro,
         {{in, TTN_NEEDTEXTA}, {in, TTN_NEEDTEXTW}}},
        {"wide string id",
         CAnswering::kWideString,
         CAnswering::kNothing,
         "From the table",
         {{in, TTN_NEEDTEXTA}, {in, TTN_NEEDTEXTW}}},
        {"the parent answers",
         CAnswering::kNothing,
         CAnswering::kNarrow,
         "Narrow",
         {{in, TTN_NEEDTEXTA}, {in, TTN_NEEDTEXTW}, {out, TTN_NEEDTEXTA}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        inner.mode = c.innerMode;
        outer.mode = c.outerMode;
        CString text;
        tip_.GetText(text, &inner);
        EXPECT_EQ(std::string(text), c.text);
        std::vector<std::pair<HWND, UINT>> seen;
        for (const Asked& a : asked)
            seen.emplace_back(a.hwnd, a.code);
        // The pane (CTipPane) may be asked after both; only the order up to the answer counts.
        seen.resize(std::min(seen.size(), c.asked.size()));
        // The resize can only shorten the list. A question that was not asked leaves it shorter
        // than expected, and the comparison still fails.
        EXPECT_EQ(seen, c.asked);
    }
    inner.DestroyWindow();
    outer.DestroyWindow();
}

}  // namespace
}  // namespace tool_tip_ctrl_test
