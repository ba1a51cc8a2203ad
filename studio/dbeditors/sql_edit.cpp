/*
 * Reports the user's edits of the SQL text to the parent windows and moves the caret under a
 * catalogue drag. A drag is accepted or refused on entry; its moves are then converted to client
 * coordinates and passed, with the measured font sizes, to CaretFromPoint, which reaches the edit
 * through a small adapter.
 */
#include "studio/dbeditors/sql_edit.h"

#include "platform/afx/dc.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/direct_dbms_rules.h"
#include "studio/services/dialog_layout.h"

namespace db = corvane::dbeditors;

namespace {

// The edit as the caret steps measure it.
class EditCaretLayout : public db::ICaretTextLayout {
public:
    EditCaretLayout(CEdit& edit, int lineHeight, int charWidth)
        : edit_(edit), lineHeight_(lineHeight), charWidth_(charWidth) {}
    int FirstVisibleLine() override { return edit_.GetFirstVisibleLine(); }
    int LineCount() override { return edit_.GetLineCount(); }
    int LineStart(int line) override { return edit_.LineIndex(line); }
    int LineLength(int line) override { return edit_.LineLength(edit_.LineIndex(line)); }
    // Scrolls before measuring, because scrolling changes the client position PosFromChar gives.
    // At the end of the text the position is derived from the character before: with "ab\r\n" and
    // index 4, character 3 is a line feed, so the caret stands at x 0, one line height lower.
    CPoint PlaceCaret(int index) override {
        edit_.SetSel(index, index);
        edit_.SendMessage(EM_SCROLLCARET);
        const CPoint at = edit_.PosFromChar(static_cast<UINT>(index));
        if (at.x >= 0 || index == 0)
            return at.x >= 0 ? at : CPoint(0, 0);
        // The end of the text has no character of its own: it follows the last one.
        CString text;
        edit_.GetWindowText(text);
        const CPoint last = edit_.PosFromChar(static_cast<UINT>(index - 1));
        if (text[index - 1] == '\n')
            return CPoint(0, last.y + lineHeight_);
        return CPoint(last.x + charWidth_, last.y);
    }

private:
    CEdit& edit_;
    int lineHeight_;
    int charWidth_;
};

// The casts to short keep the sign: left of the primary monitor x is negative, and a low word of
// 0xFFF6 must give -10, not 65526.
CPoint UnpackScreenPoint(LPARAM lParam) {
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

IMPLEMENT_DYNAMIC(CSQLEdit, CSmartEdit)

BEGIN_MESSAGE_MAP(CSQLEdit, CSmartEdit)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CSQLEdit::OnDragEnter)
ON_MESSAGE(WM_DRAGDROP_OVER, &CSQLEdit::OnDragOver)
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CSQLEdit::OnChangeReflect)
END_MESSAGE_MAP()

CSQLEdit::CSQLEdit() {
    m_bTabKeyInserts = TRUE;
}

int CSQLEdit::SetCaretFromPoint(CPoint point) {
    int lineHeight = 16;
    int charWidth = 8;
    {
        // A fresh DC carries the system font, so the edit's own font is selected for measuring; 16
        // and 8 remain if the metrics can't be read.
        CClientDC dc(this);
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC metrics{};
        if (dc.GetTextMetrics(&metrics)) {
            lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
            charWidth = metrics.tmAveCharWidth;
        }
        if (old != nullptr)
            dc.SelectObject(old);
    }
    EditCaretLayout layout(*this, lineHeight, charWidth);
    return db::CaretFromPoint(layout, point, lineHeight, charWidth);
}

LRESULT CSQLEdit::OnDragEnter(WPARAM wParam, LPARAM) {
    // Catalogue items only; without this answer the drag never reports its moves over the text.
    return wParam == kDragDataDataSource && IsWindowEnabled() ? 1 : 0;
}

LRESULT CSQLEdit::OnDragOver(WPARAM, LPARAM lParam) {
    if (!IsWindowEnabled())
        return 0;
    CPoint point = UnpackScreenPoint(lParam);
    ScreenToClient(&point);
    // The drag source holds the mouse; it gets it back once the caret has moved.
    CWnd* pCapture = CWnd::GetCapture();
    // Focus comes first because an edit has a caret only while focused, and HideCaret works only
    // on the window's own caret. Hiding is cumulative, so ShowCaret must match it.
    SetFocus();
    HideCaret();
    SetCaretFromPoint(point);
    ShowCaret();
    if (pCapture != nullptr && pCapture != this)
        pCapture->SetCapture();
    return 0;
}

void CSQLEdit::ShowText(LPCSTR lpszText) {
    m_bFilling = TRUE;
    SetWindowText(lpszText);
    m_bFilling = FALSE;
    SetModify(FALSE);
}

BOOL CSQLEdit::OnChangeReflect() {
    if (m_bFilling)
        return FALSE;
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    // The page sees the change as well.
    return FALSE;
}
