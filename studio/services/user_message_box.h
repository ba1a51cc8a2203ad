#pragma once
// The box in which the widget libraries show what a window-free core has to tell or ask
// (studio/shell/core/user_message.h): a message box over the main window. GUI thread only.

#include "platform/afx/afx_message_box.h"
#include "studio/shell/core/user_message.h"

// The button chosen.
inline int ShowUserMessage(const CUserMessage& message) {
    return AfxMessageBox(message.text, message.type, message.helpId);
}

// Shows the message when there is one.
inline void ShowAnyUserMessage(const CUserMessage& message) {
    if (!message.IsEmpty())
        ShowUserMessage(message);
}

// Puts the core's messages and questions in the same box.
inline CallerPrompt MessageBoxPrompt() {
    return ShowUserMessage;
}
