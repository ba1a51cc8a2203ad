/*
 * Shows a document's text in a rich edit window, and that window is the only place the text is
 * kept. Loading gathers the archive's bytes and streams them in through ReadSource; storing takes
 * the window text and widens each CR to CR LF. Find and replace search the window text and select
 * the hit, which works because an offset in that text is also a control position; ControlText
 * brings search strings to the same count. Calls reach the control through the proxy of
 * GetRichEditCtrl, so the window must exist first. CRichEditDoc passes loading, storing and
 * emptying on to its first such view.
 */
#include "platform/afx/rich_edit_view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/afx/edit_view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_archive.h"
#include "platform/win32/message_box.h"

namespace {

// Typing and pasting may fill a whole file, as in an editor.
constexpr long kViewTextLimit = 0x7FFFFFFF;

// Carries the read position from one ReadSource call to the next. The bytes are not owned, so the
// string behind them must outlive the StreamIn call.
struct StreamSource {
    std::string_view bytes;
    size_t position = 0;
};

// The control calls this until a call reports zero bytes: 10 bytes asked for 4 at a time go out as
// 4, 4, 2 and then 0. The cookie must be the address of a StreamSource, as Serialize sets it.
DWORD ReadSource(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const size_t left = source->bytes.size() - source->position;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    const size_t n = std::min(left, static_cast<size_t>(std::max<LONG>(0, count)));
    std::memcpy(buffer, source->bytes.data() + source->position, n);
    source->position += n;
    *done = static_cast<LONG>(n);
    // Zero reports no error; a non-zero result would stop the stream.
    return 0;
}

// A text as the control counts it: CR LF and LF become one CR each.
std::string ControlText(const char* text) {
    std::string counted;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Steps over the CR of a pair so that its LF alone adds the one CR: "a\r\nb" becomes
        // "a\rb", three positions. A lone CR is copied as it is. Reading p[1] stays inside the
        // string because *p is not the terminator.
        if (*p == '\r' && p[1] == '\n')
            ++p;
        counted += *p == '\n' ? '\r' : *p;
    }
    return counted;
}

}  // namespace

IMPLEMENT_DYNCREATE(CRichEditView, CCtrlView)
IMPLEMENT_DYNAMIC(CRichEditDoc, CDocument)

BEGIN_MESSAGE_MAP(CRichEditView, CCtrlView)
ON_WM_CREATE()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CRichEditView::OnEditChange)
ON_COMMAND(ID_EDIT_CUT, &CRichEditView::OnEditCut)
ON_COMMAND(ID_EDIT_COPY, &CRichEditView::OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, &CRichEditView::OnEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, &CRichEditView::OnEditClear)
ON_COMMAND(ID_EDIT_UNDO, &CRichEditView::OnEditUndo)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CRichEditView::OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CRichEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CRichEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CRichEditView::OnUpdateNeedSel)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CRichEditView::OnUpdateNeedClip)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CRichEditView::OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CRichEditView::OnUpdateNeedText)
END_MESSAGE_MAP()

const DWORD CRichEditView::dwStyleDefault = AFX_WS_DEFAULT_VIEW | WS_HSCROLL | WS_VSCROLL |
                                            ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE |
                                            ES_NOHIDESEL;

// ES_NOHIDESEL in the default style keeps a found match visible while another window, such as a
// find dialog, has the focus.
CRichEditView::CRichEditView() : CCtrlView("RichEdit20A", dwStyleDefault) {}

CRichEditView::~CRichEditView() {
    // The proxy never owned the window; it must not destroy it as it goes.
    m_edit.m_hWnd = nullptr;
}

// The handle is copied afresh on each call, so the proxy follows the view's window and is null
// before creation. Callers share one object: keep the reference for short use and do not destroy
// the window through it.
CRichEditCtrl& CRichEditView::GetRichEditCtrl() const {
    m_edit.m_hWnd = m_hWnd;
    return m_edit;
}

CRichEditDoc* CRichEditView::GetDocument() const {
    return dynamic_cast<CRichEditDoc*>(m_pDocument);
}

int CRichEditView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CCtrlView::OnCreate(lpcs) == -1)
        return -1;
    CRichEditCtrl& edit = GetRichEditCtrl();
    // Without this the control's default limit would hold back typing and pasting in a large file.
    edit.LimitText(kViewTextLimit);
    // Text changes mark the document modified.
    edit.SetEventMask(edit.GetEventMask() | ENM_CHANGE | ENM_SELCHANGE);
    // Applies the mode chosen before the window existed. Code that later assigns m_nWordWrap
    // directly has to call WrapChanged itself.
    WrapChanged();
    return 0;
}

long CRichEditView::GetTextLength() const {
    return GetRichEditCtrl().GetTextLength();
}

void CRichEditView::WrapChanged() {
    CRichEditCtrl& edit = GetRichEditCtrl();
    switch (m_nWordWrap) {
        case WrapNone:
            edit.SetTargetDevice(nullptr, 1);
            break;
        case WrapToTargetDevice:
            // Widths 0 and 1 have meanings of their own (window edge, no wrap), so margins wider
            // than the page still give at least 2. The default page gives 12240 - 1800 - 1800 =
            // 8640 twips.
            edit.SetTargetDevice(nullptr, std::max(2, GetPrintWidth()));
            break;
        // WrapToWindow comes here, and so does any value outside the enum.
        default:
            edit.SetTargetDevice(nullptr, 0);
            break;
    }
}

void CRichEditView::SetPaperSize(CSize sizePaper) {
    m_sizePaper = sizePaper;
    // The other modes do not use the page width; the stored size counts once the mode changes and
    // WrapChanged runs.
    if (m_nWordWrap == WrapToTargetDevice)
        WrapChanged();
}

void CRichEditView::SetMargins(const CRect& rectMargin) {
    m_rectMargin = rectMargin;
    if (m_nWordWrap == WrapToTargetDevice)
        WrapChanged();
}

int CRichEditView::GetPrintWidth() const {
    return static_cast<int>(m_sizePaper.cx - m_rectMargin.left - m_rectMargin.right);
}

void CRichEditView::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CString text;
        GetWindowText(text);
        std::string bytes;
        bytes.reserve(static_cast<size_t>(text.GetLength()) + 64);
        // Goes by length, not by terminator. Each break grows by one byte, so "a\rb" is written as
        // the four bytes "a\r\nb".
        for (const char c : std::string_view(text.GetString(), text.GetLength())) {
            bytes += c;
            if (c == '\r')
                bytes += '\n';
        }
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    std::string bytes;
    char chunk[4096];
    // Reads until the archive has no more, since the length of the text is not stored with it.
    for (UINT got; (got = ar.Read(chunk, sizeof chunk)) != 0;)
        bytes.append(chunk, got);
    StreamSource source{bytes};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadSource};
    CRichEditCtrl& edit = GetRichEditCtrl();
    edit.StreamIn(SF_TEXT, stream);
    // Has to follow the streaming, so that Undo cannot go back past the loaded text. The next line
    // clears the control's own modified flag, not the document's.
    edit.EmptyUndoBuffer();
    edit.SetModify(FALSE);
    edit.SetSel(0, 0);
}

void CRichEditView::DeleteContents() {
    SetWindowText("");
    // Comes after the text is emptied, so that Undo cannot bring the old text back.
    GetRichEditCtrl().EmptyUndoBuffer();
}

BOOL CRichEditView::SameAsSelected(LPCSTR lpszFind, BOOL bCase, BOOL bWord) const {
    if (lpszFind == nullptr || *lpszFind == '\0')
        return FALSE;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    CString text;
    GetWindowText(text);
    const std::string_view all(text.GetString(), text.GetLength());
    const std::string find = ControlText(lpszFind);
    // Lengths are compared in control positions, so a search string with CR LF can equal a
    // selection that counts the break once. A bare caret never passes, as the search string is not
    // empty.
    if (end - start != static_cast<long>(find.size()) || start < 0 ||
        end > static_cast<long>(all.size()))
        return FALSE;
    // A search from just before the selection lands on it exactly when it is a match.
    return corvane::afx::FindTextFrom(all, find, static_cast<int>(start), static_cast<int>(start),
                                      true, bCase != FALSE, bWord != FALSE) == start;
}

BOOL CRichEditView::FindText(LPCSTR lpszFind, BOOL bCase, BOOL bWord, BOOL bNext) {
    if (lpszFind == nullptr || *lpszFind == '\0')
        return FALSE;
    CString text;
    GetWindowText(text);
    CRichEditCtrl& edit = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    edit.GetSel(start, end);
    const std::string find = ControlText(lpszFind);
    // On a miss the selection stays as it was.
    const int at = corvane::afx::FindTextFrom(std::string_view(text.GetString(), text.GetLength()),
                                              find, static_cast<int>(start), static_cast<int>(end),
                                              bNext != FALSE, bCase != FALSE, bWord != FALSE);
    if (at < 0)
        return FALSE;
    edit.SetSel(at, at + static_cast<long>(find.size()));
    return TRUE;
}

// bNext comes second here but last in FindText. All the flags are BOOL, so arguments in the wrong
// order would still compile.
void CRichEditView::OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord) {
    if (!FindText(lpszFind, bCase, bWord, bNext))
        OnTextNotFound(lpszFind);
}

void CRichEditView::OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord,
                                 LPCSTR lpszReplace) {
    // Replaces only when the selection already is a match, so the first call may just find one and
    // the next call replaces it. TRUE lets the user undo the step.
    if (SameAsSelected(lpszFind, bCase, bWord))
        GetRichEditCtrl().ReplaceSel(lpszReplace != nullptr ? lpszReplace : "", TRUE);
    OnFindNext(lpszFind, bNext, bCase, bWord);
}

void CRichEditView::OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase, BOOL bWord) {
    if (lpszFind == nullptr || *lpszFind == '\0') {
        OnTextNotFound(lpszFind);
        return;
    }
    const std::string find = ControlText(lpszFind);
    const char* replacement = lpszReplace != nullptr ? lpszReplace : "";
    // The control counts one position per break, in its text as in its selection.
    const int replacedLength = static_cast<int>(ControlText(replacement).size());
    CRichEditCtrl& edit = GetRichEditCtrl();
    bool replaced = false;
    // Each round fetches the text again because the replacement has moved everything behind it.
    // With "a" replaced by "aa" in "ab", the hit at 0 sets from to 2; the new text "aab" has no
    // "a" from there on, and the loop ends.
    for (int from = 0;;) {
        CString text;
        GetWindowText(text);
        const std::string_view all(text.GetString(), text.GetLength());
        // An offset equal to the size is still allowed: it is where a replacement at the very end
        // leaves from.
        if (from > static_cast<int>(all.size()))
            break;
        // Matches at or after from only: no going round, text put in is not searched again.
        const int at =
            corvane::afx::FindTextFrom(all, find, from, from, true, bCase != FALSE, bWord != FALSE);
        // Catches both a miss, which is negative, and a hit before from, found by going round the
        // text.
        if (at < from)
            break;
        edit.SetSel(at, at + static_cast<long>(find.size()));
        edit.ReplaceSel(replacement, TRUE);
        replaced = true;
        // An empty replacement leaves from at the hit, but the text has become shorter, so the
        // loop still comes to an end.
        from = at + replacedLength;
    }
    if (!replaced)
        OnTextNotFound(lpszFind);
}

void CRichEditView::OnTextNotFound(LPCSTR) {
    ::MessageBeep(MB_ICONHAND);
}

// Depends on the ENM_CHANGE bit set in OnCreate; without it the control does not send EN_CHANGE.
BOOL CRichEditView::OnEditChange() {
    if (m_pDocument != nullptr)
        m_pDocument->SetModifiedFlag(TRUE);
    return FALSE;  // the parent may want the notification too
}

void CRichEditView::OnEditCut() {
    GetRichEditCtrl().Cut();
}

void CRichEditView::OnEditCopy() {
    GetRichEditCtrl().Copy();
}

void CRichEditView::OnEditPaste() {
    GetRichEditCtrl().Paste();
}

void CRichEditView::OnEditClear() {
    GetRichEditCtrl().Clear();
}

void CRichEditView::OnEditUndo() {
    GetRichEditCtrl().Undo();
}

void CRichEditView::OnEditSelectAll() {
    GetRichEditCtrl().SetSel(0, -1);
}

void CRichEditView::OnUpdateNeedSel(CCmdUI* pCmdUI) {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // A caret without a selection has equal ends, which turns Cut, Copy and Clear off.
    pCmdUI->Enable(start != end);
}

void CRichEditView::OnUpdateNeedClip(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetRichEditCtrl().CanPaste());
}

void CRichEditView::OnUpdateNeedText(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetTextLength() != 0);
}

void CRichEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetRichEditCtrl().CanUndo());
}

CRichEditView* CRichEditDoc::GetView() const {
    // GetNextView moves pos on, so the loop header needs no step.
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* view = dynamic_cast<CRichEditView*>(GetNextView(pos)))
            return view;
    }
    return nullptr;
}

CRichEditCntrItem* CRichEditDoc::CreateClientItem(REOBJECT*) const {
    return nullptr;
}

// The document has no copy of the text, so a view with a window must exist before loading or
// storing. With several rich edit views, only the first takes part.
void CRichEditDoc::Serialize(CArchive& ar) {
    if (CRichEditView* view = GetView())
        view->Serialize(ar);
}

void CRichEditDoc::DeleteContents() {
    if (CRichEditView* view = GetView())
        view->DeleteContents();
}
