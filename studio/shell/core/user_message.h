#pragma once
// What a window-free core has to tell the user, or ask. A core shows no box: it hands the message
// to the widget code that called it, which shows it (the text with the application's name as
// caption, the MB_* buttons and icon, the help id) and acts on the button chosen.
//
// GUI thread only.

#include <functional>

#include "platform/core/afx_string.h"
#include "platform/core/user_prompt.h"

struct CUserMessage {
    CString text;  // empty: nothing to say
    UINT type = MB_OK;
    UINT helpId = 0;

    bool IsEmpty() const { return text.IsEmpty(); }
};

// How a core puts a message or a question to the user in the middle of its work (a question
// before what its answer guards): through the caller, which shows the box and returns the
// button chosen (IDOK, IDYES, IDNO, ...). An empty one shows nothing and answers as the box's
// cancel path would.
using CallerPrompt = std::function<int(const CUserMessage& message)>;

// The button chosen through `prompt`, or the box's cancel answer when there is no prompt.
inline int AskCaller(const CallerPrompt& prompt, const CUserMessage& message) {
    return prompt ? prompt(message) : MessageBoxCancelResult(message.type);
}
