#include "studio/dialogs/core/splash_rules.h"

namespace corvane::dialogs {

namespace {

// The window messages' numbers: this window-free library cannot see the window layer's names.
constexpr UINT kClosingMessages[] = {
    0x0100,  // key down
    0x0104,  // system key down
    0x0201,  // left button down
    0x0204,  // right button down
    0x0207,  // middle button down
    0x00A1,  // left button down over the frame
    0x00A4,  // right button down over the frame
    0x00A7,  // middle button down over the frame
};

constexpr int kSequenceLength = static_cast<int>(sizeof kCreditsLetters - 1);

}  // namespace

bool IsSplashClosingMessage(UINT message) {
    for (const UINT closing : kClosingMessages) {
        if (message == closing)
            return true;
    }
    return false;
}

void CreditsTrigger::DoubleClick(bool shift, unsigned x, unsigned y) {
    m_state = 0;
    // Left and top inclusive, right and bottom exclusive.
    const bool inside =
        static_cast<LONG>(x) >= m_arming.left && static_cast<LONG>(x) < m_arming.right &&
        static_cast<LONG>(y) >= m_arming.top && static_cast<LONG>(y) < m_arming.bottom;
    if (shift && inside)
        m_state = 1;
}

bool CreditsTrigger::Letter(char letter) {
    for (int position = 1; position <= kSequenceLength; ++position) {
        if (letter != kCreditsLetters[position - 1] || m_state != position)
            continue;
        if (position < kSequenceLength) {
            m_state = position + 1;
            return false;
        }
        m_state = 0;
        return true;
    }
    m_state = 0;
    return false;
}

}  // namespace corvane::dialogs
