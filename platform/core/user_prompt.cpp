/*
 * Routes a text to whichever prompt function is installed in one process-wide atomic pointer, and
 * answers with the box's cancel result when none is.
 */
#include "platform/core/user_prompt.h"

#include <atomic>

#include "platform/core/afx_string.h"

namespace {

std::atomic<UserPrompt> g_prompt{nullptr};

}  // namespace

int MessageBoxCancelResult(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

UserPrompt SetUserPrompt(UserPrompt prompt) {
    return g_prompt.exchange(prompt);
}

int PromptUser(const char* text, UINT type, UINT helpId) {
    // Loaded once into a local, so a concurrent SetUserPrompt cannot turn the pointer null between
    // the test and the call.
    const UserPrompt prompt = g_prompt.load();
    if (prompt == nullptr)
        return MessageBoxCancelResult(type);
    return prompt(text ? text : "", type, helpId);
}

int PromptUser(UINT promptId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(promptId);
    return PromptUser(text.GetString(), type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}
