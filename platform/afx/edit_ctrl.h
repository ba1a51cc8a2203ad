#pragma once
// CEdit: the "Edit" control (platform/win32/edit_control.h has its messages and rules). The
// class holds nothing: every member is a message to the control, so any CWnd of an edit
// (GetDlgItem, a dialog template's control) may be cast to it and a subclass sees and may
// swallow each operation.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/edit_control.h"

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Selection: indexes count CR LF as two characters. The packed form holds 16 bits each.
    DWORD GetSel() const;
    void GetSel(int& nStartChar, int& nEndChar) const;
    // (0, -1) selects everything; a start of -1 removes the selection. Scrolls the caret into
    // view unless bNoScroll.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);

    // Lines (the visual lines of a wrapping edit). -1: the caret's line / the selection's.
    int GetLineCount() const;
    int LineFromChar(int nIndex = -1) const;
    int LineIndex(int nLine = -1) const;
    // The length of the line holding the character nIndex; -1: the unselected characters of
    // the lines holding the selection.
    int LineLength(int nIndex = -1) const;
    // Copies the line without a terminator; the first WORD of the buffer holds its size.
    int GetLine(int nIndex, LPSTR lpszBuffer) const;
    // Copies at most nMaxLength bytes (no terminator).
    int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
    void LineScroll(int nLines, int nChars = 0);
    int GetFirstVisibleLine() const;
    // LOWORD: the character nearest the point (client coordinates); HIWORD: its line.
    int CharFromPos(CPoint pt) const;
    // The character's top-left corner; (-1, -1) past the text.
    CPoint PosFromChar(UINT nChar) const;

    // Tab stops of a multi-line edit, in dialog units: none (every 32), every cxEachStop,
    // or the listed stops.
    void SetTabStops();
    BOOL SetTabStops(const int& cxEachStop);
    BOOL SetTabStops(int nTabStops, const int* rgTabStops);

    // The limit holds back typing and pasting only; 0 is the largest limit.
    void LimitText(int nChars = 0);
    void SetLimitText(UINT nMax);
    UINT GetLimitText() const;

    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetPasswordChar(char ch);
    char GetPasswordChar() const;

    // The formatting rectangle (client coordinates).
    void GetRect(LPRECT lpRect) const;
    void SetRect(LPCRECT lpRect);
    void SetRectNP(LPCRECT lpRect);
};
