#pragma once
// The keys of the system's menu loop for the frames' menu titles.

#include "platform/win32/win_defs.h"

class CFrameWnd;
struct MSG;

namespace corvane::afx {

// Alt with a menu title's underlined letter opens that menu, F10 the first one, wherever the
// focus is in the frame; TRUE when the key opened a menu (the frame's PreTranslateMessage).
BOOL TranslateMenuKey(CFrameWnd* pFrame, const MSG* pMsg);

}  // namespace corvane::afx
