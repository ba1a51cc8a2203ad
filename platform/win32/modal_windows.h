#pragma once
// The windows running a modal loop. The windows one holds off (its owner's top-level window and
// that window's owners) take no input routed to them from elsewhere, whether or not the dialog
// disabled them: a modal dialog's keys are the dialog's.

#include "platform/win32/win_defs.h"

namespace corvane::win {

// A window running a modal loop, for as long as the object lives (GUI thread only).
class ModalWindowScope {
public:
    explicit ModalWindowScope(HWND hWnd);
    ~ModalWindowScope();
    ModalWindowScope(const ModalWindowScope&) = delete;
    ModalWindowScope& operator=(const ModalWindowScope&) = delete;

private:
    HWND hwnd_;
};

// Whether a window in a ModalWindowScope holds the window off: the window's top-level window is
// in that modal window's owner chain.
bool IsHeldOffByModal(HWND hWnd);

}  // namespace corvane::win
