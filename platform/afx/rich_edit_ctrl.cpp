/*
 * Wraps a rich edit control window: the methods pack their arguments into EM_ and WM_ messages,
 * send them to m_hWnd and cast the answer back. The control holds the text, selection, formats and
 * undo history, and nothing is cached here, so each query asks the window again and needs it to
 * exist. Methods that fetch text add the real work, sizing a buffer first and clamping the count
 * the control reports. The registrars at the top connect window class names to this wrapper, so
 * controls made from templates get the same object type as those made through Create.
 */
#include "platform/afx/rich_edit_ctrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/afx/dc.h"

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

// Template-made controls of the classes get this object.
namespace {
CWnd* NewRichEditCtrl() {
    return new CRichEditCtrl;
}
// The three class names share one factory, so the wrapper behaves the same whichever name a
// template uses. These are namespace-scope objects, registered by their constructors during static
// initialization.
const corvane::afx::ControlWrapperRegistrar kRichEdit20AWrapper("RichEdit20A", NewRichEditCtrl);
const corvane::afx::ControlWrapperRegistrar kRichEdit20WWrapper("RichEdit20W", NewRichEditCtrl);
const corvane::afx::ControlWrapperRegistrar kRichEditWrapper("RICHEDIT", NewRichEditCtrl);

LPARAM Ptr(const void* p) {
    return reinterpret_cast<LPARAM>(p);
}
}  // namespace

// WS_CHILD is added whatever the caller passes, and the class name is one of those registered
// above.
BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("RichEdit20A", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

void CRichEditCtrl::GetSel(CHARRANGE& cr) const {
    ::SendMessage(m_hWnd, EM_EXGETSEL, 0, Ptr(&cr));
}

// The range starts as 0,0, so the outputs are defined even if the message leaves it untouched.
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE cr{0, 0};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}

void CRichEditCtrl::SetSel(CHARRANGE& cr) {
    ::SendMessage(m_hWnd, EM_EXSETSEL, 0, Ptr(&cr));
}

// By the rich edit convention, 0 and -1 select the whole text.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
    CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SetSel(cr);
}

WORD CRichEditCtrl::GetSelectionType() const {
    return static_cast<WORD>(::SendMessage(m_hWnd, EM_SELECTIONTYPE, 0, 0));
}

// Copies the characters from nFirst up to but not including nLast; a negative nLast means the end
// of the text. The return value is the control's own count, while the string's length is clamped
// to the range asked for.
long CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
    const long length = GetTextLength();
    const long first = std::clamp<long>(nFirst, 0, length);
    // The lower bound is first, so a reversed range becomes empty rather than negative. With a
    // length of 10, 4 and -1 give 4 to 10, six characters in a seven-byte buffer, while 8 and 3
    // give 8 to 8.
    const long last = nLast < 0 ? length : std::clamp<long>(nLast, first, length);
    std::vector<char> buffer(static_cast<size_t>(last - first) + 1, '\0');
    TEXTRANGEA range{CHARRANGE{static_cast<LONG>(first), static_cast<LONG>(last)},
                     buffer.data()};
    const long n = static_cast<long>(::SendMessage(m_hWnd, EM_GETTEXTRANGE, 0, Ptr(&range)));
    refString = CString(buffer.data(), static_cast<int>(std::clamp<long>(n, 0, last - first)));
    return n;
}

CString CRichEditCtrl::GetSelText() const {
    CHARRANGE cr{0, 0};
    GetSel(cr);
    // One byte more than the selection, for the terminating zero the control writes. An empty
    // selection still gets a one-byte buffer.
    std::vector<char> buffer(static_cast<size_t>(std::max<LONG>(0, cr.cpMax - cr.cpMin)) + 1,
                             '\0');
    const long n = static_cast<long>(::SendMessage(m_hWnd, EM_GETSELTEXT, 0, Ptr(buffer.data())));
    return CString(buffer.data(),
                   static_cast<int>(std::clamp<long>(n, 0, static_cast<long>(buffer.size()) - 1)));
}

// The message carries no buffer size, so the caller must provide room for the whole selection plus
// a terminating zero. The CString overload does this sizing itself.
long CRichEditCtrl::GetSelText(LPSTR lpBuf) const {
    return static_cast<long>(::SendMessage(m_hWnd, EM_GETSELTEXT, 0, Ptr(lpBuf)));
}

void CRichEditCtrl::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo),
                  Ptr(lpszNewText != nullptr ? lpszNewText : ""));
}

long CRichEditCtrl::GetTextLength() const {
    return static_cast<long>(::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int CRichEditCtrl::GetLineCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

long CRichEditCtrl::LineFromChar(long nIndex) const {
    return static_cast<long>(::SendMessage(m_hWnd, EM_EXLINEFROMCHAR, 0, nIndex));
}

// A line of -1 asks for the line holding the caret; the casts keep the sign on the way into
// WPARAM.
int CRichEditCtrl::LineIndex(int nLine) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(static_cast<intptr_t>(nLine)), 0));
}

int CRichEditCtrl::LineLength(int nLine) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH,
                                          static_cast<WPARAM>(static_cast<intptr_t>(nLine)), 0));
}

// EM_GETLINE reads the buffer's capacity from its first WORD, so the caller must store it there
// before the call. The copied line gets no terminating zero; use the returned count. The overload
// below stores the capacity itself.
int CRichEditCtrl::GetLine(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), Ptr(lpszBuffer)));
}

int CRichEditCtrl::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
    if (lpszBuffer == nullptr || nMaxLength <= 0)
        return 0;
    // The size goes in the first WORD, which a one-byte buffer cannot hold.
    std::vector<char> work(static_cast<size_t>(std::max<int>(nMaxLength, sizeof(WORD))));
    // The capacity has to fit a WORD: 70000 is sent as 65535, where a plain cast would wrap to
    // 4464. For a one-byte buffer the capacity is 1, though work has two bytes.
    const auto size = static_cast<WORD>(std::min(nMaxLength, 0xFFFF));
    std::memcpy(work.data(), &size, sizeof size);
    const int n = static_cast<int>(
        ::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), Ptr(work.data())));
    // Only the line's characters reach the caller's buffer, never more than nMaxLength and with no
    // terminating zero added.
    std::memcpy(lpszBuffer, work.data(), static_cast<size_t>(std::clamp(n, 0, nMaxLength)));
    return n;
}

int CRichEditCtrl::GetFirstVisibleLine() const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}

// The message takes the horizontal amount in wParam and the vertical one in lParam, the reverse of
// this method's argument order.
BOOL CRichEditCtrl::LineScroll(int nLines, int nChars) {
    return static_cast<BOOL>(::SendMessage(
        m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(static_cast<intptr_t>(nChars)), nLines));
}

int CRichEditCtrl::CharFromPos(CPoint pt) const {
    const POINTL at{pt.x, pt.y};
    return static_cast<int>(::SendMessage(m_hWnd, EM_CHARFROMPOS, 0, Ptr(&at)));
}

// Rich edit controls write the position through a POINTL passed in wParam, with the character
// index in lParam; a plain edit control returns packed coordinates instead.
CPoint CRichEditCtrl::PosFromChar(UINT nChar) const {
    POINTL at{0, 0};
    ::SendMessage(m_hWnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), nChar);
    return CPoint(at.x, at.y);
}

void CRichEditCtrl::GetRect(LPRECT lpRect) const {
    ::SendMessage(m_hWnd, EM_GETRECT, 0, Ptr(lpRect));
}

void CRichEditCtrl::SetRect(LPCRECT lpRect) {
    ::SendMessage(m_hWnd, EM_SETRECT, 0, Ptr(lpRect));
}

// cbSize tells the control which structure it was given, CHARFORMAT or the longer CHARFORMAT2, so
// the format methods set it themselves and callers need not. Callers still choose in dwMask which
// attributes to apply.
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, Ptr(&cf)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, Ptr(&cf)));
}

// The answer is the mask of attributes that are the same throughout the selection; a member whose
// bit is clear does not describe all of it.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
    cf.cbSize = sizeof cf;
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, Ptr(&cf)));
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2& cf) const {
    cf.cbSize = sizeof cf;
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, Ptr(&cf)));
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, Ptr(&cf)));
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, Ptr(&cf)));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
    cf.cbSize = sizeof cf;
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, Ptr(&cf)));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2& cf) const {
    cf.cbSize = sizeof cf;
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, Ptr(&cf)));
}

// SCF_WORD works only together with SCF_SELECTION, and applies the format to the selected word or
// words. With an empty selection that is the word at the caret.
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, Ptr(&cf)));
}

BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, Ptr(&cf)));
}

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf) {
    pf.cbSize = sizeof pf;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETPARAFORMAT, 0, Ptr(&pf)));
}

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const {
    pf.cbSize = sizeof pf;
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETPARAFORMAT, 0, Ptr(&pf)));
}

// A nonzero bSysColor selects the system window background and cr is then ignored. The previous
// colour is returned.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
    return static_cast<COLORREF>(
        ::SendMessage(m_hWnd, EM_SETBKGNDCOLOR, static_cast<WPARAM>(bSysColor), cr));
}

// The new mask replaces the old one, which is returned. To add one notification, combine its bit
// with GetEventMask().
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_SETEVENTMASK, 0, dwEventMask));
}

DWORD CRichEditCtrl::GetEventMask() const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETEVENTMASK, 0, 0));
}

void CRichEditCtrl::HideSelection(BOOL bHide, BOOL bPerm) {
    ::SendMessage(m_hWnd, EM_HIDESELECTION, static_cast<WPARAM>(bHide), bPerm);
}

UINT CRichEditCtrl::GetOptions() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETOPTIONS, 0, 0));
}

void CRichEditCtrl::SetOptions(WORD wOp, DWORD dwFlags) {
    ::SendMessage(m_hWnd, EM_SETOPTIONS, wOp, static_cast<LPARAM>(dwFlags));
}

// A negative limit is sent as 0.
void CRichEditCtrl::LimitText(long nChars) {
    ::SendMessage(m_hWnd, EM_EXLIMITTEXT, 0, std::max<long>(0, nChars));
}

long CRichEditCtrl::GetLimitText() const {
    return static_cast<long>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0));
}

BOOL CRichEditCtrl::GetModify() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0));
}

void CRichEditCtrl::SetModify(BOOL bModified) {
    ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(bModified), 0);
}

BOOL CRichEditCtrl::SetTargetDevice(HDC hDC, long lLineWidth) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(hDC), lLineWidth));
}

BOOL CRichEditCtrl::SetTargetDevice(CDC& dc, long lLineWidth) {
    return SetTargetDevice(dc.GetSafeHdc(), lLineWidth);
}

BOOL CRichEditCtrl::CanUndo() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0));
}

BOOL CRichEditCtrl::CanRedo() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANREDO, 0, 0));
}

BOOL CRichEditCtrl::Undo() {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0));
}

BOOL CRichEditCtrl::Redo() {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_REDO, 0, 0));
}

void CRichEditCtrl::EmptyUndoBuffer() {
    ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

// A format of 0 asks whether anything on the clipboard can be pasted.
BOOL CRichEditCtrl::CanPaste(UINT nFormat) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANPASTE, nFormat, 0));
}

void CRichEditCtrl::Clear() {
    ::SendMessage(m_hWnd, WM_CLEAR, 0, 0);
}

void CRichEditCtrl::Copy() {
    ::SendMessage(m_hWnd, WM_COPY, 0, 0);
}

void CRichEditCtrl::Cut() {
    ::SendMessage(m_hWnd, WM_CUT, 0, 0);
}

void CRichEditCtrl::Paste() {
    ::SendMessage(m_hWnd, WM_PASTE, 0, 0);
}

// The control calls the callback in es repeatedly while the message is being handled, so es and
// whatever its cookie refers to must stay valid until this returns. Callback errors are left in
// es.dwError; the return value is the number of characters read.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(
        ::SendMessage(m_hWnd, EM_STREAMIN, static_cast<WPARAM>(nFormat), Ptr(&es)));
}

long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(
        ::SendMessage(m_hWnd, EM_STREAMOUT, static_cast<WPARAM>(nFormat), Ptr(&es)));
}
