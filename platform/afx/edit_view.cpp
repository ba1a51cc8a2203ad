/*
 * Implements a text view on top of an edit control, with archive transfer, searching, replacing
 * and the Edit commands. The control holds the text: reading, searching and saving each fetch a
 * fresh copy with GetWindowText, and changes go back as messages through GetEditCtrl. Searches run
 * on that copy in FindTextFrom, whose byte offsets serve directly as selection positions. Find and
 * replace steps end in OnTextNotFound when nothing matches, and edits reported by the control
 * reach the document through OnEditChange.
 */
#include "platform/afx/edit_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/afx/document.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_exception.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/message_box.h"

namespace corvane::afx {
namespace {

// Upper case of a Windows-1252 byte: ASCII, the accented letters of 0xE0-0xFE (not the
// division sign) and the four lower-case letters the code page keeps in 0x9A-0xFF.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 0x20);
    // Upper and lower case lie 0x20 apart in this block, so 0xE9 becomes 0xC9. 0xFF needs its own
    // case below, since 0xFF - 0x20 is 0xDF, a different letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

// Letters and digits of Windows-1252, and the underscore.
bool IsWordByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return true;
    // These are letters of the code page that lie below the 0xC0 block; within that block only the
    // multiplication and division signs are not letters.
    switch (c) {
        case 0x83:
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:
        case 0xAA:
        case 0xB5:
        case 0xBA:
            return true;
        default:
            return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

// One search request, tested position by position. It holds views only, so the text and the search
// string must outlive it.
struct Matcher {
    std::string_view text;
    std::string_view find;
    bool matchCase;
    bool wholeWord;

    // Needs at between 0 and text.size(), as substr throws beyond that; FindTextFrom keeps to this
    // by not going past its last start.
    bool At(int at) const {
        const auto start = static_cast<size_t>(at);
        if (!SameText(text.substr(start, find.size()), find, matchCase))
            return false;
        if (!wholeWord)
            return true;
        const size_t end = start + find.size();
        // The start and the end of the text count as word boundaries. With wholeWord, "cat"
        // matches in "a cat." but not in "cats". The casts matter because a signed char would make
        // accented letters negative and fail the range tests.
        if (start > 0 && IsWordByte(static_cast<unsigned char>(text[start - 1])))
            return false;
        return end >= text.size() || !IsWordByte(static_cast<unsigned char>(text[end]));
    }
};

}  // namespace

bool SameText(std::string_view a, std::string_view b, bool matchCase) {
    // Folding maps one byte to one byte, so texts of different length can never be equal.
    if (a.size() != b.size())
        return false;
    if (matchCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int FindTextFrom(std::string_view text, std::string_view find, int selStart, int selEnd, bool next,
                 bool matchCase, bool wholeWord) {
    const int length = static_cast<int>(text.size());
    const int size = static_cast<int>(find.size());
    // Leaving here also keeps last below from going negative.
    if (size == 0 || size > length)
        return -1;
    // The selection may come from a control whose text differs from the copy being searched, so it
    // is forced into range and order first.
    selStart = std::clamp(selStart, 0, length);
    selEnd = std::clamp(selEnd, 0, length);
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    const int last = length - size;  // the last place a match can start
    const Matcher matches{text, find, matchCase, wholeWord};
    if (next) {
        // Stepping over a selected match is what makes repeated searches advance. In "abcabc" with
        // "abc" selected at 0, the search starts at 1 and finds 3; from the match at 3 it starts
        // at 4, runs out, and goes round to 0.
        const bool onMatch = selEnd - selStart == size && matches.At(selStart);
        const int from = selStart + (onMatch ? 1 : 0);
        for (int i = from; i <= last; ++i) {
            if (matches.At(i))
                return i;
        }
        // The second pass covers just the starts the first one left out, including selStart itself
        // when it was stepped over, so a lone match is found again.
        for (int i = 0; i < from && i <= last; ++i) {
            if (matches.At(i))
                return i;
        }
        return -1;
    }
    // Starts strictly before the selection, so the current match is not returned at once. In
    // "abcabc" with the selection at 3, the scan runs from 2 down to 0 and finds 0.
    for (int i = std::min(selStart - 1, last); i >= 0; --i) {
        if (matches.At(i))
            return i;
    }
    // Goes round from the end down to selStart inclusive. With the selection at 0 the first loop
    // does not run, and this one finds 3 in "abcabc".
    for (int i = last; i >= selStart && i >= 0; --i) {
        if (matches.At(i))
            return i;
    }
    return -1;
}

}  // namespace corvane::afx

IMPLEMENT_DYNCREATE(CEditView, CCtrlView)

BEGIN_MESSAGE_MAP(CEditView, CCtrlView)
ON_WM_CREATE()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CEditView::OnEditChange)
ON_COMMAND(ID_EDIT_CUT, &CEditView::OnEditCut)
ON_COMMAND(ID_EDIT_COPY, &CEditView::OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, &CEditView::OnEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, &CEditView::OnEditClear)
ON_COMMAND(ID_EDIT_UNDO, &CEditView::OnEditUndo)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CEditView::OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CEditView::OnUpdateNeedClip)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CEditView::OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CEditView::OnUpdateNeedText)
END_MESSAGE_MAP()

const DWORD CEditView::dwStyleDefault = AFX_WS_DEFAULT_VIEW | WS_HSCROLL | WS_VSCROLL |
                                        ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE |
                                        ES_NOHIDESEL;

// ES_NOHIDESEL in the default style keeps a found match visible while a find dialog has the focus,
// and ES_AUTOHSCROLL makes long lines scroll instead of wrap.
CEditView::CEditView() : CCtrlView("EDIT", dwStyleDefault) {}

CEditView::~CEditView() {
    // The proxy never owned the window; it must not destroy it as it goes.
    m_edit.m_hWnd = nullptr;
}

// Copies the current handle into the proxy at each call, so it follows the window as it is created
// or destroyed. Fetch it again rather than keep the reference across such a change.
CEdit& CEditView::GetEditCtrl() const {
    m_edit.m_hWnd = m_hWnd;
    return m_edit;
}

int CEditView::OnCreate(LPCREATESTRUCT lpcs) {
    // The base class goes first; -1 makes the window creation fail.
    if (CCtrlView::OnCreate(lpcs) == -1)
        return -1;
    // A view holds whole files; the control's default typing limit is for dialog fields.
    GetEditCtrl().LimitText(0);
    return 0;
}

UINT CEditView::GetBufferLength() const {
    return static_cast<UINT>(std::max(0, GetWindowTextLength()));
}

// Fills a buffer shared by all callers on this view, so locks do not nest: a second call replaces
// the text behind the first pointer. Changes to the copy do not reach the control.
LPCSTR CEditView::LockBuffer() const {
    GetWindowText(m_strBuffer);
    return m_strBuffer.GetString();
}

void CEditView::UnlockBuffer() const {
    m_strBuffer.Empty();
}

void CEditView::GetSelectedText(CString& strResult) const {
    int start = 0;
    int end = 0;
    GetEditCtrl().GetSel(start, end);
    CString text;
    GetWindowText(text);
    // The selection and the text come from two separate messages, so the range is fitted to the
    // copy actually received; clamping end from start keeps the length from being negative.
    start = std::clamp(start, 0, text.GetLength());
    end = std::clamp(end, start, text.GetLength());
    strResult = text.Mid(start, end - start);
}

void CEditView::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Loading reads exactly this many bytes, so the count must equal what WriteToArchive sends
        // next.
        ar << static_cast<DWORD>(GetBufferLength());
        WriteToArchive(ar);
    } else {
        DWORD length = 0;
        ar >> length;
        ReadFromArchive(ar, length, false);
    }
}

// With no length stored, loading takes everything up to the end of the archive, so nothing can
// follow the text there.
void CEditView::SerializeRaw(CArchive& ar) {
    if (ar.IsStoring())
        WriteToArchive(ar);
    else
        ReadFromArchive(ar, 0, true);
}

void CEditView::WriteToArchive(CArchive& ar) {
    CString text;
    GetWindowText(text);
    ar.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// Collects all bytes before touching the control, so a short read throws while the old text is
// still in place. nLength is used only when toEnd is false.
void CEditView::ReadFromArchive(CArchive& ar, UINT nLength, bool toEnd) {
    std::string bytes;
    if (toEnd) {
        char chunk[4096];
        for (UINT got; (got = ar.Read(chunk, sizeof chunk)) != 0;)
            bytes.append(chunk, got);
    } else {
        bytes.resize(nLength);
        if (nLength != 0 && ar.Read(bytes.data(), nLength) != nLength)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    }
    // The control's text ends at a NUL byte, as on the system.
    SetWindowText(bytes.c_str());
    CEdit& edit = GetEditCtrl();
    // Done after the text is set, so that undo cannot bring back the previous contents and the
    // loaded text counts as unmodified. This is the control's own flag; the document keeps a
    // separate one.
    edit.EmptyUndoBuffer();
    edit.SetModify(FALSE);
    edit.SetSel(0, 0);
}

void CEditView::DeleteContents() {
    SetWindowText("");
    GetEditCtrl().EmptyUndoBuffer();
}

BOOL CEditView::SameAsSelected(LPCSTR lpszFind, BOOL bCase) const {
    CString selected;
    GetSelectedText(selected);
    return corvane::afx::SameText(std::string_view(selected.GetString(), selected.GetLength()),
                                  lpszFind != nullptr ? lpszFind : "", bCase != FALSE);
}

// Selects the match and scrolls it into view, or leaves the selection alone and returns FALSE.
// Whole-word matching is not offered here: FindTextFrom gets its default.
BOOL CEditView::FindText(LPCSTR lpszFind, BOOL bNext, BOOL bCase) {
    if (lpszFind == nullptr || *lpszFind == '\0')
        return FALSE;
    CString text;
    GetWindowText(text);
    CEdit& edit = GetEditCtrl();
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    const std::string_view find(lpszFind);
    const int at = corvane::afx::FindTextFrom(std::string_view(text.GetString(), text.GetLength()),
                                              find, start, end, bNext != FALSE, bCase != FALSE);
    if (at < 0)
        return FALSE;
    edit.SetSel(at, at + static_cast<int>(find.size()));
    return TRUE;
}

void CEditView::OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase) {
    if (!FindText(lpszFind, bNext, bCase))
        OnTextNotFound(lpszFind);
}

// A first call usually just finds a match, and the next one replaces it and moves on. Whether to
// replace is decided by comparing the selected text, so a matching selection made by the user is
// replaced as well.
void CEditView::OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, LPCSTR lpszReplace) {
    if (!SameAsSelected(lpszFind, bCase)) {
        OnFindNext(lpszFind, bNext, bCase);
        return;
    }
    // The replacement can be undone. It leaves the caret behind the inserted text, so a forward
    // search goes on from there.
    GetEditCtrl().ReplaceSel(lpszReplace != nullptr ? lpszReplace : "", TRUE);
    OnFindNext(lpszFind, bNext, bCase);
}

void CEditView::OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase) {
    if (lpszFind == nullptr || *lpszFind == '\0') {
        OnTextNotFound(lpszFind);
        return;
    }
    const std::string_view find(lpszFind);
    const int replaceLength = lpszReplace != nullptr ? static_cast<int>(strlen(lpszReplace)) : 0;
    CEdit& edit = GetEditCtrl();
    bool replaced = false;
    // The scan ignores the selection, starts at the beginning of the text and does not go round.
    // Each replacement fetches the whole text again, so the cost grows with both text size and
    // number of matches.
    for (int from = 0;;) {
        // Read again each time: a subclass may have refused or altered a replacement.
        CString text;
        GetWindowText(text);
        const std::string_view all(text.GetString(), text.GetLength());
        int at = -1;
        for (int i = from; i + static_cast<int>(find.size()) <= static_cast<int>(all.size()); ++i) {
            if (corvane::afx::SameText(all.substr(i, find.size()), find, bCase != FALSE)) {
                at = i;
                break;
            }
        }
        if (at < 0)
            break;
        // Does not scroll, which would otherwise make the view jump at each replacement.
        edit.SetSel(at, at + static_cast<int>(find.size()), TRUE);
        edit.ReplaceSel(lpszReplace != nullptr ? lpszReplace : "", TRUE);
        replaced = true;
        // Continues behind the inserted text, so a replacement containing the search string does
        // not loop. Replacing "a" with "aa" in "aba" goes from 0 to 2, finds the last "a" at 3 and
        // ends with "aabaa".
        from = at + replaceLength;
    }
    if (!replaced)
        OnTextNotFound(lpszFind);
}

void CEditView::OnTextNotFound(LPCSTR) {
    ::MessageBeep(MB_ICONHAND);
}

BOOL CEditView::OnEditChange() {
    // A view can exist without a document, and then there is nothing to mark.
    if (m_pDocument != nullptr)
        m_pDocument->SetModifiedFlag(TRUE);
    return FALSE;  // the parent may want the notification too
}

void CEditView::OnEditCut() {
    GetEditCtrl().Cut();
}

void CEditView::OnEditCopy() {
    GetEditCtrl().Copy();
}

void CEditView::OnEditPaste() {
    GetEditCtrl().Paste();
}

void CEditView::OnEditClear() {
    GetEditCtrl().Clear();
}

void CEditView::OnEditUndo() {
    GetEditCtrl().Undo();
}

void CEditView::OnEditSelectAll() {
    GetEditCtrl().SetSel(0, -1);
}

// Shared by cut, copy and clear, which have nothing to act on when the selection is empty.
void CEditView::OnUpdateNeedSel(CCmdUI* pCmdUI) {
    int start = 0;
    int end = 0;
    GetEditCtrl().GetSel(start, end);
    pCmdUI->Enable(start != end);
}

void CEditView::OnUpdateNeedClip(CCmdUI* pCmdUI) {
    // Asks only whether text is available, without opening the clipboard or fetching the data.
    pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT));
}

void CEditView::OnUpdateNeedText(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetWindowTextLength() != 0);
}

void CEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetEditCtrl().CanUndo());
}
