#pragma once
// An edit control for a whole number (the Mail options' wrap length, for one). Typing is left
// to the control and its style; a paste is taken only when the clipboard text is all decimal
// digits, and then it replaces the whole content rather than the selection. GUI thread only.

#include "platform/afx/edit_ctrl.h"

class CIntegerEdit : public CEdit {
    DECLARE_DYNAMIC(CIntegerEdit)
public:
    CIntegerEdit() = default;
    ~CIntegerEdit() override = default;

    // Takes the clipboard's text when it is all digits (an empty text counts); else nothing.
    void PasteDigits();

    // TRUE when every byte of the text is 0 to 9; an empty text is all digits.
    static BOOL IsAllDigits(const char* text);

protected:
    void OnEditPaste();
    LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
