/*
 * Routes both ways a paste can arrive, the Paste command and the WM_PASTE message, into one
 * routine that checks the clipboard text before it touches the control. A refused paste leaves the
 * content and the selection as they were.
 */
#include "studio/controls/edits/integer_edit.h"

#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "studio/shell/core/command_ids.h"

IMPLEMENT_DYNAMIC(CIntegerEdit, CEdit)

BEGIN_MESSAGE_MAP(CIntegerEdit, CEdit)
ON_COMMAND(ID_EDIT_PASTE, &CIntegerEdit::OnEditPaste)
ON_MESSAGE(WM_PASTE, &CIntegerEdit::OnPaste)
END_MESSAGE_MAP()

BOOL CIntegerEdit::IsAllDigits(const char* text) {
    if (text == nullptr)
        return FALSE;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return FALSE;
    }
    return TRUE;
}

void CIntegerEdit::PasteDigits() {
    if (!::OpenClipboard(GetSafeHwnd()))
        return;
    CString text;
    bool accepted = false;
    if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
        if (const char* data = static_cast<const char*>(::GlobalLock(block))) {
            accepted = IsAllDigits(data) != FALSE;
            // The block belongs to the clipboard, so the text is copied here, before the unlock.
            if (accepted)
                text = data;
            ::GlobalUnlock(block);
        }
    }
    // Closed before the text is set: the change notifications may reach code that reads the
    // clipboard itself.
    ::CloseClipboard();
    if (!accepted)
        return;
    SetWindowText(text);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
}

void CIntegerEdit::OnEditPaste() {
    PasteDigits();
}

LRESULT CIntegerEdit::OnPaste(WPARAM, LPARAM) {
    PasteDigits();
    // The base class is not called, so the control's own paste never puts unchecked text in.
    return 0;
}
