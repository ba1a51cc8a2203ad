#pragma once
// A command's state as its target's update handler leaves it, without a menu or a tool bar.

#include "platform/afx/cmd_target.h"
#include "support/window_checks.h"

// What a command target's update says of a command: 1 enabled, 0 disabled, -1 left alone.
inline int UpdatedState(CCmdTarget* target, UINT id) {
    corvane::test::RecordingCmdUI ui;
    ui.m_nID = id;
    target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
}
