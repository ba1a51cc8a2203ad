#pragma once
// A command's state as its target's update handler leaves it, without a menu or a tool bar.

#include "platform/afx/cmd_target.h"

// What a command target's update says of a command: 1 enabled, 0 disabled, -1 left alone.
inline int UpdatedState(CCmdTarget* target, UINT id) {
    struct RecordingCmdUI : CCmdUI {
        int enabled = -1;
        void Enable(BOOL bOn) override {
            enabled = bOn ? 1 : 0;
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int) override {}
        void SetRadio(BOOL) override {}
        void SetText(LPCSTR) override {}
    } ui;
    ui.m_nID = id;
    target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
}
