#pragma once
// What the window tests read back: a window's text as a standard string (for gtest's own
// comparison and printing), and a command update that records whether it was enabled.

#include <string>

#include "platform/afx/cmd_target.h"
#include "platform/afx/wnd.h"
#include "support/cstring_text.h"

namespace corvane::test {

inline std::string TextOf(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return Str(text);
}

// Records what the update of one command says: 1 enabled, 0 disabled, -1 left alone.
struct RecordingCmdUI : CCmdUI {
    int enabled = -1;
    void Enable(BOOL bOn) override {
        enabled = bOn ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};

}  // namespace corvane::test
