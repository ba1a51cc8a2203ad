/*
 * Turns member calls into edit-control messages sent synchronously to m_hWnd, so the window must
 * exist before any of them is used. The code here mostly packs arguments into WPARAM and LPARAM,
 * widens signed values and narrows the answer to the return type. The bounded GetLine is the
 * exception, as it works through a buffer of its own. Character indexes, line numbers and packed
 * pairs are all plain integers, so callers must keep track of which one a member takes.
 */
#include "platform/afx/edit_ctrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CEdit, CWnd)

// Template-made controls of the class get this object.
namespace {
const corvane::afx::ControlWrapperRegistrar kCEditWrapper("Edit", [] {
    return static_cast<CWnd*>(new CEdit);
});
}  // namespace

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Only WS_CHILD is added here; the caller passes the rest, WS_VISIBLE included. Window class
    // names compare ignoring case, so "EDIT" and the "Edit" registered above are the same class.
    return CWnd::Create("EDIT", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

DWORD CEdit::GetSel() const {
    // With both pointers null the control answers in packed form only, start in the low word and
    // end in the high word. Positions above 65535 do not fit, so long texts need the two-int
    // overload.
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0));
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    // The control writes 32-bit values through these pointers. Starting from zero gives an empty
    // selection at 0 when a subclass swallows the message.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // Each half is sign-extended through short so that 0xFFFF arrives as -1: MAKELONG(0, -1)
    // becomes (0, -1), which selects everything.
    SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)),
           bNoScroll);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(nStartChar)),
                  nEndChar);
    // EM_SETSEL moves the selection without scrolling, so bringing the caret into view takes a
    // second message.
    if (!bNoScroll)
        ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}

// Replaces the selection, or inserts at the caret when nothing is selected. A null text counts as
// empty and so deletes the selection. With bCanUndo FALSE the user cannot undo the change.
void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo),
                  reinterpret_cast<LPARAM>(lpszNewText != nullptr ? lpszNewText : ""));
}

int CEdit::GetLineCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

int CEdit::LineFromChar(int nIndex) const {
    // Going through intptr_t keeps -1 as -1 at the full width of WPARAM.
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINEFROMCHAR,
                                          static_cast<WPARAM>(static_cast<intptr_t>(nIndex)), 0));
}

int CEdit::LineIndex(int nLine) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(static_cast<intptr_t>(nLine)), 0));
}

// nIndex is a character index, not a line number: the length of line n is
// LineLength(LineIndex(n)).
int CEdit::LineLength(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH,
                                          static_cast<WPARAM>(static_cast<intptr_t>(nIndex)), 0));
}

// nIndex is a zero-based line number here. The caller must store the buffer size in its first WORD
// before the call, as nothing is filled in for it.
int CEdit::GetLine(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex),
                                          reinterpret_cast<LPARAM>(lpszBuffer)));
}

// Lets the control write into a work buffer, so that the size WORD never lands in the caller's
// memory. For nMaxLength 1 the work buffer has 2 bytes, the size says 1, and one byte is copied
// out.
int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
    if (lpszBuffer == nullptr || nMaxLength <= 0)
        return 0;
    // The size goes in the first WORD, which a one-byte buffer cannot hold.
    std::vector<char> work(static_cast<size_t>(std::max<int>(nMaxLength, sizeof(WORD))));
    // The size field is 16 bits wide, so a larger request such as 100000 is capped at 65535
    // instead of wrapping.
    const auto size = static_cast<WORD>(std::min(nMaxLength, 0xFFFF));
    std::memcpy(work.data(), &size, sizeof size);
    const int n = static_cast<int>(::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex),
                                                 reinterpret_cast<LPARAM>(work.data())));
    std::memcpy(lpszBuffer, work.data(), static_cast<size_t>(std::min(n, nMaxLength)));
    return n;
}

// Both amounts are relative and may be negative. The message takes the characters in WPARAM and
// the lines in LPARAM, the reverse of the parameter order.
void CEdit::LineScroll(int nLines, int nChars) {
    ::SendMessage(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(static_cast<intptr_t>(nChars)),
                  nLines);
}

int CEdit::GetFirstVisibleLine() const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}

int CEdit::CharFromPos(CPoint pt) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
}

CPoint CEdit::PosFromChar(UINT nChar) const {
    const LRESULT packed = ::SendMessage(m_hWnd, EM_POSFROMCHAR, nChar, 0);
    // Only the full value -1 means past the text; a character scrolled out above or to the left of
    // the window has negative coordinates too.
    if (packed == -1)
        return CPoint(-1, -1);
    return CPoint(static_cast<LPARAM>(packed));
}

void CEdit::SetTabStops() {
    ::SendMessage(m_hWnd, EM_SETTABSTOPS, 0, 0);
}

// Taken by reference because the message wants an address; a count of 1 makes the control repeat
// that one distance.
BOOL CEdit::SetTabStops(const int& cxEachStop) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&cxEachStop)));
}

BOOL CEdit::SetTabStops(int nTabStops, const int* rgTabStops) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETTABSTOPS,
                                           static_cast<WPARAM>(std::max(0, nTabStops)),
                                           reinterpret_cast<LPARAM>(rgTabStops)));
}

// A negative nChars becomes 0 and so asks for the largest limit.
void CEdit::LimitText(int nChars) {
    ::SendMessage(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, nChars)), 0);
}

void CEdit::SetLimitText(UINT nMax) {
    ::SendMessage(m_hWnd, EM_SETLIMITTEXT, nMax, 0);
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

BOOL CEdit::GetModify() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0));
}

void CEdit::SetModify(BOOL bModified) {
    ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(bModified), 0);
}

BOOL CEdit::CanUndo() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0));
}

BOOL CEdit::Undo() {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0));
}

void CEdit::EmptyUndoBuffer() {
    ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

void CEdit::Clear() {
    ::SendMessage(m_hWnd, WM_CLEAR, 0, 0);
}

void CEdit::Copy() {
    ::SendMessage(m_hWnd, WM_COPY, 0, 0);
}

void CEdit::Cut() {
    ::SendMessage(m_hWnd, WM_CUT, 0, 0);
}

void CEdit::Paste() {
    ::SendMessage(m_hWnd, WM_PASTE, 0, 0);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0));
}

// The cast to unsigned char keeps characters from 0x80 up from being sign-extended; 0 turns
// masking off.
void CEdit::SetPasswordChar(char ch) {
    ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0);
}

char CEdit::GetPasswordChar() const {
    return static_cast<char>(::SendMessage(m_hWnd, EM_GETPASSWORDCHAR, 0, 0));
}

void CEdit::GetRect(LPRECT lpRect) const {
    ::SendMessage(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}

void CEdit::SetRect(LPCRECT lpRect) {
    ::SendMessage(m_hWnd, EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}

// Same as SetRect, but the control is not redrawn.
void CEdit::SetRectNP(LPCRECT lpRect) {
    ::SendMessage(m_hWnd, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(lpRect));
}
