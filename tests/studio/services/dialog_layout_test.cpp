// Control placement (the arithmetic of both font sizes, then real dialogs) and the window
// routines on chains of real windows.

#include "studio/services/dialog_layout.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/window_test_support.h"

namespace dialog_layout_test {

// The action editor's class as the editors register it; the routine finds it by name.
class CActionWindow : public CWnd {
    // Gives the class the runtime information that RUNTIME_CLASS and run-time type checks rely on.
    DECLARE_DYNAMIC(CActionWindow)
};
IMPLEMENT_DYNAMIC(CActionWindow, CWnd)

class CQueryActionWindow : public CActionWindow {
    DECLARE_DYNAMIC(CQueryActionWindow)
};
// Naming CActionWindow as the base here is what links the two at run time; with CWnd instead, a
// query window would no longer count as an action window.
IMPLEMENT_DYNAMIC(CQueryActionWindow, CActionWindow)

}  // namespace dialog_layout_test

namespace {

using corvane::test::GuiTest;
using corvane::test::kVisibleChildStyle;
using corvane::test::RectText;
using dialog_layout_test::CActionWindow;
using dialog_layout_test::CQueryActionWindow;

// The placement table below is worked out from these numbers, so a change here shifts its expected
// rectangles too. Large fonts add 2 to both margins, 4 to the first top, and 1 to the gap and the
// extra top.
TEST(DialogSpacingsTest, NormalAndLargeFontValues) {
    const DialogSpacings normal = DialogSpacingsFor(false);
    const DialogSpacings large = DialogSpacingsFor(true);
    EXPECT_EQ(normal.margin, 9);
    EXPECT_EQ(normal.bottomMargin, 9);
    EXPECT_EQ(normal.firstTop, 17);
    EXPECT_EQ(normal.gap, 5);
    EXPECT_EQ(normal.extraTop, 3);
    EXPECT_EQ(large.margin, 11);
    EXPECT_EQ(large.bottomMargin, 11);
    EXPECT_EQ(large.firstTop, 21);
    EXPECT_EQ(large.gap, 6);
    EXPECT_EQ(large.extraTop, 4);
}

// Selects which of the three Compute functions a table row is run through.
enum class Routine { kInGroup, kRightOf, kBelow };

struct PlaceCase {
    const char* name;
    Routine routine;
    bool large;
    BYTE flags;
    // Zero for height or width keeps the control's present size, 14 high and 50 wide in this
    // table.
    int height;
    int width;
    int neighbourWidth;  // -1: no neighbour
    RECT expected;
};

// Box or anchor, the control's present rectangle (50 x 14 somewhere else) and a 300 x 200
// client area.
constexpr RECT kBox = {10, 20, 200, 120};
// Stands in for the box in the right-of and below rows; it is 50 x 14, like the control.
constexpr RECT kAnchor = {10, 20, 60, 34};
// Only the size of this rectangle shows up in the results; its position appears in none of them.
constexpr RECT kControl = {100, 150, 150, 164};
constexpr RECT kClient = {0, 0, 300, 200};

// In a group, the start is the box's corner plus margin and first top: 10 + 9 = 19 and 20 + 17 =
// 37. Flag 0x01 stretches to the box's right edge less the margin, 200 - 9 = 191, and 0x02 to its
// bottom, 120 - 9 = 111. With a neighbour, 0x01 also leaves room for its width and a gap: 200 - 9
// - 40 - 5 = 146. Flags 0x88 lower the control by 5, or 6 in large fonts. The bits of 0x74 have no
// effect here.
TEST(PlacementArithmeticTest, EachRoutineAndFlagInBothFontSizes) {
    using R = Routine;
    // Right of an anchor, the control starts one gap past it, 60 + 5 = 65, and stretches towards
    // the client area instead of a box. Flag 0x04 doubles the margin: 300 - 18 = 282, and with a
    // neighbour 300 - 18 - 40 - 5 = 237. Below an anchor, the top is 34 + 5 = 39 and the left edge
    // is the anchor's. There 0x40 indents by one margin to 19, and 0x30 spans the client width,
    // overriding the indent, the right stretch and the neighbour, as the 0x75 row shows.
    const PlaceCase cases[] = {
        // In a group box at (10, 20): the first control at (19, 37), large (21, 41).
        {"group", R::kInGroup, false, 0, 0, 0, -1, {19, 37, 69, 51}},
        {"group large", R::kInGroup, true, 0, 0, 0, -1, {21, 41, 71, 55}},
        {"group size", R::kInGroup, false, 0, 30, 80, -1, {19, 37, 99, 67}},
        {"group stretch", R::kInGroup, false, 0x03, 0, 0, -1, {19, 37, 191, 111}},
        {"group stretch large", R::kInGroup, true, 0x03, 0, 0, -1, {21, 41, 189, 109}},
        {"group neighbour", R::kInGroup, false, 0x01, 0, 0, 40, {19, 37, 146, 51}},
        {"group neighbour large", R::kInGroup, true, 0x01, 0, 0, 40, {21, 41, 143, 55}},
        // Without a stretch the neighbour changes nothing.
        {"group neighbour unstretched", R::kInGroup, false, 0, 0, 0, 40, {19, 37, 69, 51}},
        {"group lower", R::kInGroup, false, 0x88, 0, 0, -1, {19, 42, 69, 56}},
        {"group lower large", R::kInGroup, true, 0x88, 0, 0, -1, {21, 47, 71, 61}},
        {"group ignores", R::kInGroup, false, 0x74, 0, 0, -1, {19, 37, 69, 51}},

        {"right", R::kRightOf, false, 0, 0, 0, -1, {65, 20, 115, 34}},
        {"right large", R::kRightOf, true, 0, 0, 0, -1, {66, 20, 116, 34}},
        // 0x81: 2 above the anchor, 9 (11) short of the dialog's right edge.
        {"right 0x81", R::kRightOf, false, 0x81, 0, 0, -1, {65, 18, 291, 32}},
        {"right 0x81 large", R::kRightOf, true, 0x81, 0, 0, -1, {66, 18, 289, 32}},
        {"right double", R::kRightOf, false, 0x07, 0, 0, -1, {65, 20, 282, 182}},
        {"right double large", R::kRightOf, true, 0x07, 0, 0, -1, {66, 20, 278, 178}},
        {"right bottom", R::kRightOf, false, 0x02, 0, 25, -1, {65, 20, 90, 191}},
        {"right neighbour", R::kRightOf, false, 0x05, 0, 0, 40, {65, 20, 237, 34}},
        {"right neighbour large", R::kRightOf, true, 0x05, 0, 0, 40, {66, 20, 232, 34}},
        {"right ignores", R::kRightOf, false, 0x78, 12, 0, -1, {65, 20, 115, 32}},

        {"below", R::kBelow, false, 0, 0, 0, -1, {10, 39, 60, 53}},
        {"below large", R::kBelow, true, 0, 0, 0, -1, {10, 40, 60, 54}},
        // As wide as the dialog's client area.
        {"below full width", R::kBelow, false, 0x30, 0, 0, -1, {0, 39, 300, 53}},
        {"below full width wins", R::kBelow, false, 0x75, 0, 0, 40, {0, 39, 300, 53}},
        {"below indent", R::kBelow, false, 0x40, 0, 0, -1, {19, 39, 69, 53}},
        {"below indent large", R::kBelow, true, 0x40, 0, 0, -1, {21, 40, 71, 54}},
        {"below lower", R::kBelow, false, 0x88, 0, 0, -1, {10, 44, 60, 58}},
        {"below lower large", R::kBelow, true, 0x88, 0, 0, -1, {10, 46, 60, 60}},
        {"below stretch", R::kBelow, false, 0x03, 0, 0, -1, {10, 39, 291, 191}},
        {"below double neighbour", R::kBelow, false, 0x07, 0, 0, 40, {10, 39, 237, 182}},
        {"below double neighbour large", R::kBelow, true, 0x07, 0, 0, 40, {10, 40, 232, 178}},
        {"below own size", R::kBelow, false, 0x40, 20, 100, -1, {19, 39, 119, 59}},
    };
    for (const PlaceCase& c : cases) {
        PlacementGeometry g{};
        // The group rows measure from the large box, the other two routines from the control-sized
        // anchor.
        g.anchor = c.routine == Routine::kInGroup ? kBox : kAnchor;
        g.control = kControl;
        g.client = kClient;
        g.hasNeighbour = c.neighbourWidth >= 0;
        // The table's -1 is only a marker; the geometry gets a zero width together with
        // hasNeighbour false.
        g.neighbourWidth = c.neighbourWidth >= 0 ? c.neighbourWidth : 0;
        const DialogSpacings s = DialogSpacingsFor(c.large);
        RECT got{};
        switch (c.routine) {
            case Routine::kInGroup:
                got = ComputePlaceInGroup(g, c.flags, c.height, c.width, s);
                break;
            case Routine::kRightOf:
                got = ComputePlaceRightOf(g, c.flags, c.height, c.width, s);
                break;
            case Routine::kBelow:
                got = ComputePlaceBelow(g, c.flags, c.height, c.width, s);
                break;
        }
        // Rectangles are compared as text so that a failure shows both sets of coordinates, with
        // the row's name to find it.
        EXPECT_EQ(RectText(got), RectText(c.expected)) << c.name;
    }
}

class LargeFontTest : public GuiTest {};

TEST_F(LargeFontTest, FollowsTheHorizontalBaseUnit) {
    // The low word of the base units is the average character width of the dialog font; above 8
    // counts as large. Both sides are reduced to bool, because the function returns a BOOL.
    EXPECT_EQ(IsLargeDialogFont() != FALSE, LOWORD(GetDialogBaseUnits()) > 8);
}

// A dialog of group box, edit, label and buttons, placed by the real routines.
constexpr UINT kGroup = 1201;
constexpr UINT kEdit = 1202;
constexpr UINT kLabel = 1203;
constexpr UINT kBrowse = 1204;
constexpr UINT kHelp = 1205;
// Matches no item in the template below, so a lookup by this id finds no window.
constexpr UINT kMissing = 1299;
// Positions and sizes are in dialog units and come out as different pixel counts depending on the
// font. The tests therefore measure the created controls and do not repeat these numbers.
const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", kGroup, "Source", 7, 7, 150, 60, kVisibleChildStyle | BS_GROUPBOX, 0},
    {"EDIT", kEdit, "", 170, 80, 40, 12, kVisibleChildStyle | WS_TABSTOP, 0},
    {"STATIC", kLabel, "Name", 170, 100, 30, 8, kVisibleChildStyle, 0},
    {"BUTTON", kBrowse, "...", 170, 120, 20, 14, kVisibleChildStyle | WS_TABSTOP, 0},
    {"BUTTON", kHelp, "Help", 200, 120, 30, 14, kVisibleChildStyle | WS_TABSTOP, 0},
};
const corvane::res::DialogTemplate kTemplate = {
    0, 0, 240, 150, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, "Placement", nullptr, 0, kItems};

class PlacementDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(dialog.CreateIndirect(&kTemplate));
        // Client area and spacings are read from the live dialog and the current font, so the
        // expected rectangles hold in either font size.
        dialog.GetClientRect(&client);
        spacings = DialogSpacingsFor(IsLargeDialogFont() != FALSE);
    }
    void TearDown() override {
        dialog.DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    // The item's rectangle in the dialog's client coordinates.
    CRect Where(UINT id) {
        CRect rect;
        // The id must name an existing item, as the result is used without a check. The window
        // rectangle comes back in screen coordinates, hence the conversion that follows.
        dialog.GetDlgItem(static_cast<int>(id))->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
        return rect;
    }

    CDialog dialog;
    CRect client;
    DialogSpacings spacings{};
};

TEST_F(PlacementDialogTest, IdFormsMoveTheControls) {
    // The group box is never moved, so this rectangle still serves for the last placement of the
    // test.
    const CRect box = Where(kGroup);
    const CRect edit = Where(kEdit);
    // With an edit of no width, the check that its size is kept would prove little.
    ASSERT_GT(edit.Width(), 0);
    // Zero height and width keep the edit's present size, so the expected rectangle reuses the
    // width and height measured before the move.
    PlaceControlInGroupById(&dialog, kGroup, kEdit, 0, 0, 0, 0);
    EXPECT_EQ(RectText(Where(kEdit)),
              RectText(CRect(box.left + spacings.margin, box.top + spacings.firstTop,
                             box.left + spacings.margin + edit.Width(),
                             box.top + spacings.firstTop + edit.Height())));

    // Right of the edit, stretched to the margin but short of the neighbour and a gap.
    const CRect help = Where(kHelp);
    const CRect label = Where(kLabel);
    // 0x81 combines the raise by 2 with the stretch to the right. The help button is only the
    // neighbour: it stays put and limits how far the label may reach.
    PlaceControlRightOfById(&dialog, kEdit, kLabel, kHelp, 0x81, 0, 0);
    // Measured again because the first placement moved the edit, and the label is placed against
    // where it is now.
    const CRect moved = Where(kEdit);
    EXPECT_EQ(RectText(Where(kLabel)),
              RectText(CRect(moved.right + spacings.gap, moved.top - 2,
                             client.right - spacings.margin - help.Width() - spacings.gap,
                             moved.top - 2 + label.Height())));

    // Below the group box, as wide as the client area, at the asked height.
    PlaceControlBelowById(&dialog, kGroup, kBrowse, 0, 0x30, 23, 0);
    EXPECT_EQ(RectText(Where(kBrowse)),
              RectText(CRect(client.left, box.bottom + spacings.gap, client.right,
                             box.bottom + spacings.gap + 23)));
}

TEST_F(PlacementDialogTest, UnknownIdsAndMissingWindowsChangeNothing) {
    // Each item of the template is watched, so an accidental move of a control that was not named
    // would also be caught.
    const UINT ids[] = {kGroup, kEdit, kLabel, kBrowse, kHelp};
    std::vector<std::string> before;
    for (UINT id : ids)
        before.push_back(RectText(Where(id)));

    // The id calls ask for a stretch or the full width, so one that wrongly went ahead would
    // visibly change a rectangle.
    PlaceControlInGroupById(&dialog, kMissing, kEdit, 0, 0x03, 0, 0);
    PlaceControlInGroupById(&dialog, kGroup, kMissing, 0, 0x03, 0, 0);
    PlaceControlRightOfById(&dialog, kMissing, kLabel, 0, 0x03, 0, 0);
    PlaceControlRightOfById(&dialog, kEdit, kMissing, 0, 0x03, 0, 0);
    PlaceControlBelowById(&dialog, kMissing, kBrowse, 0, 0x30, 0, 0);
    PlaceControlBelowById(&dialog, kGroup, kMissing, 0, 0x30, 0, 0);
    PlaceControlBelowById(nullptr, kGroup, kBrowse, 0, 0x30, 0, 0);
    // The pointer forms are tried with a null box, a null control and a null dialog in turn, while
    // the other windows are real.
    PlaceControlInGroup(&dialog, nullptr, dialog.GetDlgItem(kEdit), nullptr, 0, 0, 0);
    PlaceControlRightOf(&dialog, dialog.GetDlgItem(kEdit), nullptr, nullptr, 0, 0, 0);
    PlaceControlBelow(nullptr, dialog.GetDlgItem(kGroup), dialog.GetDlgItem(kBrowse), nullptr, 0, 0,
                      0);

    std::vector<std::string> after;
    for (UINT id : ids)
        after.push_back(RectText(Where(id)));
    EXPECT_EQ(after, before);

    // A neighbour id that names nothing counts as no neighbour.
    PlaceControlRightOfById(&dialog, kEdit, kLabel, kMissing, 0x01, 0, 0);
    // Without a neighbour, neither a width nor a gap is taken off: the label reaches the plain
    // margin.
    EXPECT_EQ(Where(kLabel).right, client.right - spacings.margin);
}

TEST_F(PlacementDialogTest, ControlInsideAContainerLandsInDialogCoordinates) {
    // A panel at (30, 40) of the dialog holds the control; the placement still means the
    // dialog's client coordinates.
    CWnd panel;
    ASSERT_TRUE(
        panel.Create(nullptr, "panel", kVisibleChildStyle, CRect(30, 40, 230, 140), &dialog, 1210));
    CWnd inner;
    ASSERT_TRUE(
        inner.Create(nullptr, "inner", kVisibleChildStyle, CRect(5, 5, 45, 25), &panel, 1211));
    const CRect box = Where(kGroup);
    // The control's parent is the panel, so the computed place has to be translated from dialog to
    // panel coordinates before the move. Without that step the control would land about 30 too far
    // right and 40 too low.
    PlaceControlInGroup(&dialog, dialog.GetDlgItem(kGroup), &inner, nullptr, 0, 0, 0);
    CRect where;
    inner.GetWindowRect(&where);
    dialog.ScreenToClient(&where);
    // 40 x 20 is the control's size at creation, kept because height and width are passed as zero.
    EXPECT_EQ(RectText(where),
              RectText(CRect(box.left + spacings.margin, box.top + spacings.firstTop,
                             box.left + spacings.margin + 40, box.top + spacings.firstTop + 20)));
    // Child first, then panel, while the dialog that holds both still exists.
    inner.DestroyWindow();
    panel.DestroyWindow();
}

constexpr UINT UM_ASK = WM_USER + 611;

// Notes each UM_ASK it receives and answers it with its own answer.
class CAnswerWnd : public CWnd {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Zero means no answer and lets a sent message travel on; any other value ends the walk.
    LRESULT answer = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == UM_ASK) {
            // An entry such as "leaf:4/8" records who was asked and that both parameters arrived
            // unchanged. The log pointer must be set before the first UM_ASK, which Name does.
            log->push_back(name + ":" + std::to_string(wParam) + "/" + std::to_string(lParam));
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// host (top level) > main (the main window, a child of host) > panel > leaf.
class AncestorTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Names and the log are set before any window is created, so a window is ready to record
        // from its first message.
        Name(host, "host");
        Name(main, "main");
        Name(panel, "panel");
        Name(leaf, "leaf");
        // The main window gets a parent of its own on purpose: only with a window above it can the
        // tests tell stopping at the main window from running out of parents.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                  200, nullptr, nullptr));
        ASSERT_TRUE(
            main.Create(nullptr, "main", WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 180), &host, 1));
        ASSERT_TRUE(
            panel.Create(nullptr, "panel", WS_CHILD | WS_VISIBLE, CRect(5, 5, 200, 150), &main, 2));
        ASSERT_TRUE(
            leaf.Create(nullptr, "leaf", WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 30), &panel, 3));
        // Marks where the walks end; tests clear it to see them run to the top.
        app.m_pMainWnd = &main;
    }
    void TearDown() override {
        // Cleared before the windows go, so the application does not keep pointing at a destroyed
        // main window. Destroying the host takes its descendants with it.
        app.m_pMainWnd = nullptr;
        host.DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    void Name(CAnswerWnd& wnd, const char* name) {
        wnd.log = &log;
        wnd.name = name;
    }

    CWinApp app;
    CAnswerWnd host, main, panel, leaf;
    std::vector<std::string> log;
};

TEST_F(AncestorTest, SendStopsAtTheFirstAnswerOrAfterTheMainWindow) {
    struct Case {
        const char* name;
        LRESULT leaf, panel, main, host;
        bool hasMain;
        LRESULT expected;
        std::vector<std::string> asked;
    };
    // In "a parent", leaf answers 0, so panel is asked; its 7 is returned and main never hears of
    // the message. The -1 row shows that the test is for nonzero, not for positive. The host's 9
    // is reached only in the last row, where no main window is set.
    const Case cases[] = {
        {"nobody answers", 0, 0, 0, 0, true, 0, {"leaf", "panel", "main"}},
        {"the window itself", 3, 5, 0, 0, true, 3, {"leaf"}},
        {"a parent", 0, 7, 0, 0, true, 7, {"leaf", "panel"}},
        {"negative counts", 0, -1, 0, 0, true, -1, {"leaf", "panel"}},
        {"main window's parent is never asked", 0, 0, 0, 9, true, 0, {"leaf", "panel", "main"}},
        {"without a main window to the top",
         0,
         0,
         0,
         9,
         false,
         9,
         {"leaf", "panel", "main", "host"}},
    };
    for (const Case& c : cases) {
        leaf.answer = c.leaf;
        panel.answer = c.panel;
        main.answer = c.main;
        host.answer = c.host;
        app.m_pMainWnd = c.hasMain ? &main : nullptr;
        log.clear();
        EXPECT_EQ(SendMessageToAncestors(leaf.m_hWnd, UM_ASK, 4, 8), c.expected) << c.name;
        std::vector<std::string> expected;
        for (const std::string& who : c.asked)
            expected.push_back(who + ":4/8");
        // The return value alone would not show that a window past the stopping point was asked as
        // well; the log does.
        EXPECT_EQ(log, expected) << c.name;
    }
    log.clear();
    // A null start window yields 0, the same result as a walk nobody answered, and no window is
    // asked.
    EXPECT_EQ(SendMessageToAncestors(nullptr, UM_ASK, 0, 0), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(AncestorTest, PostReachesEachWindowUpToTheMainWindow) {
    leaf.answer = 1;  // an answer does not stop a post
    PostMessageToAncestors(leaf.m_hWnd, UM_ASK, 2, 3);
    EXPECT_TRUE(log.empty());  // posted, not sent
    corvane::win::PumpMessages();
    // The main window is included and the host above it is not, the same limit as for sending.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf:2/3", "panel:2/3", "main:2/3"}));

    log.clear();
    app.m_pMainWnd = nullptr;
    // Starting at panel leaves leaf out, as the walk only goes upwards; with no main window it
    // continues to the host.
    PostMessageToAncestors(panel.m_hWnd, UM_ASK, 0, 1);
    corvane::win::PumpMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"panel:0/1", "main:0/1", "host:0/1"}));

    log.clear();
    PostMessageToAncestors(nullptr, UM_ASK, 0, 0);
    corvane::win::PumpMessages();
    EXPECT_TRUE(log.empty());
}

TEST_F(AncestorTest, FindsTheNearestActionWindow) {
    // Must come before the lookups below, since this is the class the search looks for.
    SetActionWindowClass(RUNTIME_CLASS(CActionWindow));
    // The nesting under leaf is outer (action), middle (plain), inner (derived action), deepest
    // (plain), so a search can meet two candidates and has to pick the nearer one.
    CActionWindow outer;
    ASSERT_TRUE(
        outer.Create(nullptr, "outer", kVisibleChildStyle, CRect(0, 0, 150, 120), &leaf, 10));
    CWnd middle;
    ASSERT_TRUE(
        middle.Create(nullptr, "middle", kVisibleChildStyle, CRect(0, 0, 140, 110), &outer, 11));
    CQueryActionWindow inner;
    ASSERT_TRUE(
        inner.Create(nullptr, "inner", kVisibleChildStyle, CRect(0, 0, 130, 100), &middle, 12));
    CWnd deepest;
    ASSERT_TRUE(
        deepest.Create(nullptr, "deepest", kVisibleChildStyle, CRect(0, 0, 20, 20), &inner, 13));

    EXPECT_EQ(FindParentActionWindow(&deepest), &inner);  // a derived class counts
    EXPECT_EQ(FindParentActionWindow(&inner), &inner);    // the window itself
    // middle is plain and lies between the two; the result is the action window above it, not the
    // one it contains.
    EXPECT_EQ(FindParentActionWindow(&middle), &outer);
    EXPECT_EQ(FindParentActionWindow(&outer), &outer);
    // All action windows here lie below leaf, and the search never looks downwards.
    EXPECT_EQ(FindParentActionWindow(&leaf), nullptr);
    EXPECT_EQ(FindParentActionWindow(&host), nullptr);
    EXPECT_EQ(FindParentActionWindow(nullptr), nullptr);
}

TEST_F(AncestorTest, ArrowCursorComesBack) {
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    const HCURSOR wait = ::LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    // If both handles were the same, the last check would pass without the cursor having changed.
    ASSERT_NE(arrow, wait);
    ::SetCursor(wait);
    // Confirms the wait cursor is really in place, so the arrow seen afterwards can only come from
    // the call under test.
    ASSERT_EQ(::GetCursor(), wait);
    RestoreArrowCursor();
    EXPECT_EQ(::GetCursor(), arrow);
}

}  // namespace
