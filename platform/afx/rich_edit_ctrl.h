#pragma once
// CRichEditCtrl: the rich edit control ("RichEdit20A"; platform/win32/rich_edit_control.h has
// its messages and rules). The class holds nothing: every member is a message to the control,
// so any CWnd of a rich edit (GetDlgItem, a view that is its own control) may be cast to it and
// a subclass sees and may swallow each operation.
//
// Positions are document positions: one per character and one per line break (text handed out
// carries one CR per break).
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/rich_edit_control.h"

class CDC;

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Selection. (0, -1) selects everything; a start of -1 removes the selection. The widget
    // shows a selection the program set when the event loop next runs.
    void GetSel(CHARRANGE& cr) const;
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSel(CHARRANGE& cr);
    void SetSel(long nStartChar, long nEndChar);
    WORD GetSelectionType() const;
    // The text of [nFirst, nLast) (nLast -1: to the end); its length.
    long GetTextRange(int nFirst, int nLast, CString& refString) const;
    CString GetSelText() const;
    // Copies the selection and a terminator into lpBuf (which must hold it); its length.
    long GetSelText(LPSTR lpBuf) const;
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
    long GetTextLength() const;

    // Lines (visual lines when the control wraps). -1: the line of the selection.
    int GetLineCount() const;
    long LineFromChar(long nIndex) const;
    int LineIndex(int nLine = -1) const;
    // The length of the line holding the position nLine (the message takes a position, not a
    // line number); -1: the unselected characters of the lines holding the selection.
    int LineLength(int nLine = -1) const;
    // Copies the line (with its CR, no terminator); the first WORD of the buffer holds its size.
    int GetLine(int nIndex, LPSTR lpszBuffer) const;
    int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
    int GetFirstVisibleLine() const;
    BOOL LineScroll(int nLines, int nChars = 0);
    // The nearest character to the point (client coordinates).
    int CharFromPos(CPoint pt) const;
    // The character's top-left corner (client coordinates).
    CPoint PosFromChar(UINT nChar) const;

    // The formatting rectangle (client coordinates).
    void GetRect(LPRECT lpRect) const;
    void SetRect(LPCRECT lpRect);

    // Character formats; Get* answer the dwMask of what is uniform over the range.
    BOOL SetSelectionCharFormat(CHARFORMAT& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT2& cf);
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const;
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    BOOL SetDefaultCharFormat(CHARFORMAT2& cf);
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const;
    BOOL SetWordCharFormat(CHARFORMAT& cf);
    BOOL SetWordCharFormat(CHARFORMAT2& cf);
    BOOL SetParaFormat(PARAFORMAT& pf);
    DWORD GetParaFormat(PARAFORMAT& pf) const;
    // The previous background colour; bSysColor takes the window colour again.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);

    DWORD SetEventMask(DWORD dwEventMask);
    DWORD GetEventMask() const;
    void HideSelection(BOOL bHide, BOOL bPerm);
    UINT GetOptions() const;
    void SetOptions(WORD wOp, DWORD dwFlags);
    // The limit holds back typing and pasting only; 0 is the default limit (32767).
    void LimitText(long nChars = 0);
    long GetLimitText() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    // lLineWidth 0 wraps at the window edge; 1 does not wrap.
    BOOL SetTargetDevice(HDC hDC, long lLineWidth);
    BOOL SetTargetDevice(CDC& dc, long lLineWidth);

    BOOL CanUndo() const;
    BOOL CanRedo() const;
    BOOL Undo();
    BOOL Redo();
    void EmptyUndoBuffer();
    BOOL CanPaste(UINT nFormat = 0) const;
    void Clear();
    void Copy();
    void Cut();
    void Paste();

    // Plain text only (SF_TEXT, with SFF_SELECTION); the bytes moved.
    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);
};
