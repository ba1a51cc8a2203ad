// The splash's timing and closing inputs and the About box's hidden trigger, without windows.

#include "studio/dialogs/core/splash_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace dlg = corvane::dialogs;

namespace {

TEST(SplashTiming, OverOnlyAfterTheMinimumEvenAcrossAWrap) {
    struct Case {
        DWORD start;
        DWORD minimum;
        DWORD now;
        bool over;
    };
    // The time passed is now minus start in unsigned 32-bit arithmetic, which stays right across a
    // wrap. Comparing now with start plus minimum would not: 0xFFFFFF00 + 3000 wraps to
    // 0x00000AB8, so at 0xFFFFFFFF the splash would count as over after only 255 ms. The last two
    // rows show that a minimum of 0 still needs one millisecond to pass.
    const Case cases[] = {
        {1000, 3000, 1000, false},
        {1000, 3000, 4000, false},  // exactly the minimum is not more than it
        {1000, 3000, 4001, true},
        {0xFFFFFF00u, 3000, 0xFFFFFFFFu, false},
        {0xFFFFFF00u, 3000, 0x00000100u, false},  // wrapped: 256 + 256 ms
        {0xFFFFFF00u, 3000, 0x00000AB8u, false},  // wrapped: 256 + 2744 = 3000 ms
        {0xFFFFF000u, 3000, 0x00000100u, true},   // wrapped: 4096 + 256 ms
        {0xFFFFFF00u, 3000, 0x00000AB9u, true},
        {5, 0, 5, false},
        {5, 0, 6, true},
    };
    for (const Case& c : cases) {
        dlg::SplashTiming timing;
        timing.Start(c.start, c.minimum);
        EXPECT_EQ(timing.IsOver(c.now), c.over)
            << std::hex << c.start << " + " << std::dec << c.minimum << " at " << std::hex << c.now;
    }
}

TEST(SplashTiming, KeysAndButtonsCloseItMovesAndReleasesDoNot) {
    struct Case {
        UINT message;
        const char* name;
        bool closes;
    };
    // Presses count both inside the window and on its frame, which Windows reports as separate
    // messages. A double-click need not close the splash, because the button press that comes
    // before it already does.
    const Case cases[] = {
        {0x0100, "key down", true},
        {0x0104, "system key down", true},
        {0x0201, "left button down", true},
        {0x0204, "right button down", true},
        {0x0207, "middle button down", true},
        {0x00A1, "left button down on the frame", true},
        {0x00A4, "right button down on the frame", true},
        {0x00A7, "middle button down on the frame", true},
        {0x0101, "key up", false},
        {0x0102, "character", false},
        {0x0200, "mouse move", false},
        {0x0202, "left button up", false},
        {0x0203, "left double-click", false},
        {0x00A0, "mouse move over the frame", false},
        {0x000F, "paint", false},
        {0x0113, "timer", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg::IsSplashClosingMessage(c.message), c.closes) << c.name;
}

// Each row is a script of inputs: "S x y" a Shift+double-click, "D x y" one without Shift, a
// letter a key; then the states after each step and whether the last one opened the credits.
TEST(CreditsTrigger, ArmedByShiftDoubleClickInsideThenSevenLettersInOrder) {
    // The area is 96 wide and 150 high. As usual for a CRect, left and top belong to it while
    // right and bottom do not, so x runs from 10 to 105 and y from 20 to 169.
    const CRect arming(10, 20, 106, 170);
    struct Step {
        char kind;  // 'S', 'D' or the letter
        unsigned x = 0;
        unsigned y = 0;
    };
    struct Case {
        const char* name;
        std::initializer_list<Step> steps;
        // 0 is unarmed, 1 is armed, and each right letter adds one, so six letters give 7. The
        // seventh opens the credits and falls back to 0, which is why the whole sequence reads
        // "12345670". The highest state is 7, so one digit per step is enough.
        std::string states;  // one digit per step
        bool opens;
    };
    const Case cases[] = {
        {"the whole sequence",
         {{'S', 50, 50}, {'C'}, {'O'}, {'R'}, {'V'}, {'A'}, {'N'}, {'E'}},
         "12345670",
         true},
        {"letters without arming",
         {{'C'}, {'O'}, {'R'}, {'V'}, {'A'}, {'N'}, {'E'}},
         "0000000",
         false},
        {"a double-click without Shift disarms",
         {{'S', 50, 50}, {'C'}, {'D', 50, 50}, {'O'}},
         "1200",
         false},
        {"left and top edges are inside", {{'S', 10, 20}}, "1", false},
        {"right edge is outside", {{'S', 106, 50}}, "0", false},
        {"bottom edge is outside", {{'S', 50, 170}}, "0", false},
        {"far outside (a 16-bit x read unsigned)", {{'S', 65535, 50}}, "0", false},
        {"a wrong letter in the middle disarms",
         {{'S', 50, 50}, {'C'}, {'O'}, {'X'}, {'R'}, {'V'}},
         "123000",
         false},
        {"a letter out of order disarms", {{'S', 50, 50}, {'O'}, {'C'}}, "100", false},
        {"a new arming starts over",
         {{'S', 50, 50},
          {'C'},
          {'O'},
          {'S', 60, 60},
          {'C'},
          {'O'},
          {'R'},
          {'V'},
          {'A'},
          {'N'},
          {'E'}},
         "12312345670",
         true},
        {"the last letter too early",
         {{'S', 50, 50}, {'C'}, {'O'}, {'R'}, {'V'}, {'A'}, {'E'}},
         "1234560",
         false},
        {"a repeated letter disarms", {{'S', 50, 50}, {'C'}, {'C'}}, "120", false},
    };
    for (const Case& c : cases) {
        dlg::CreditsTrigger trigger(arming);
        std::string states;
        bool opened = false;
        for (const Step& step : c.steps) {
            // Reset at each step, so the result tells whether the last step opened the credits and
            // not whether some earlier one did.
            opened = false;
            // S and D can stand for double-clicks because no row uses either as a typed letter.
            if (step.kind == 'S' || step.kind == 'D')
                trigger.DoubleClick(step.kind == 'S', step.x, step.y);
            else
                opened = trigger.Letter(step.kind);
            states += static_cast<char>('0' + trigger.State());
        }
        EXPECT_EQ(states, c.states) << c.name;
        EXPECT_EQ(opened, c.opens) << c.name;
    }
}

}  // namespace
