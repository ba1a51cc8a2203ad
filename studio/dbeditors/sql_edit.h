#pragma once
// CSQLEdit: the SQL text edit of a Direct DBMS action, a smart edit that reports every change of
// its text up its parents (WM_ACTIONMODIFIED) and follows a catalogue drag with its caret, so
// that a drop lands where the user points. Everything else (meta tags, Tab as a character, the
// editor font, text drops) is the smart edit's.
//
// GUI thread only.

#include "studio/controls/edits/smart_edit.h"

class CSQLEdit : public CSmartEdit {
    DECLARE_DYNAMIC(CSQLEdit)
public:
    CSQLEdit();

    // Moves the caret (an empty selection) to the character nearest the client point; answers
    // its index.
    int SetCaretFromPoint(CPoint point);
    // The program fills the edit: no change of the user's is reported, and the edit counts as
    // unmodified.
    void ShowText(LPCSTR lpszText);

protected:
    // WM_DRAGDROP_ENTER: a catalogue drag may end here; WM_DRAGDROP_OVER: the caret follows it.
    LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);
    BOOL OnChangeReflect();
    DECLARE_MESSAGE_MAP()

    BOOL m_bFilling = FALSE;
};
