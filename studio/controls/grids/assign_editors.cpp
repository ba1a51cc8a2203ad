/*
 * Builds the windows of the grid's two editors, filters their change reports and signals the end
 * of an edit when the focus leaves. Create makes a hidden child window on an object that can
 * outlive it, reuses the object's font and takes the focus. Changes are then sent up the window
 * chain at once, except those from filling in the cell's text, which a flag in each class holds
 * back. On losing the focus the inherited handler runs first, then the end of the edit is posted.
 */
#include "studio/controls/grids/assign_editors.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

// A cell from 100 to 120 in a client 150 high grows by 80 to end at 200, then moves up 50 to span
// 50 to 150. In a client 60 high, a cell from 10 to 30 grows by 60 but can move up only 10, so it
// still ends 20 below the client.
CRect ValueEditorRect(const CRect& cell, const CRect& client) {
    CRect place = cell;
    place.bottom += std::min(4 * cell.Height(), client.Height());
    if (place.bottom > client.bottom) {
        const int up = std::min(place.bottom - client.bottom, std::max(0, place.top - client.top));
        place.OffsetRect(0, -up);
    }
    return place;
}

// Splits at the first "$", which stays with the name: "a$b$c" gives "a" and "$b$c". A leading "$"
// gives an empty scope and still returns true; on false the outputs are untouched.
bool SplitScopedName(const CString& text, CString& scope, CString& name) {
    const int dollar = text.Find('$');
    if (dollar < 0)
        return false;
    scope = text.Left(dollar);
    name = text.Mid(dollar);
    return true;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// ---- The name editor --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAssignNameEdit, CSmartEdit)

BEGIN_MESSAGE_MAP(CAssignNameEdit, CSmartEdit)
ON_CONTROL_REFLECT(EN_CHANGE, &CAssignNameEdit::OnTextChange)
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CAssignNameEdit::OnKillFocus)
END_MESSAGE_MAP()

CAssignNameEdit::~CAssignNameEdit() {
    // The window goes before the font it shows.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    // The class's own field, which hides the base's m_pFont, so deleting it leaves the base's font
    // alone.
    delete m_pFont;
    m_pFont = nullptr;
}

BOOL CAssignNameEdit::Create(CWnd* parentGrid, const RECT& rect) {
    const DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_WANTRETURN;
    if (!CSmartEdit::Create(style, rect, parentGrid, cc::kAssignNameEditId))
        return FALSE;
    if (m_pFont == nullptr)
        m_pFont = cc::CreateInPlaceFont(this);
    if (m_pFont != nullptr)
        SetFont(m_pFont, TRUE);
    m_bFirstChange = TRUE;
    LimitText(cc::kAssignNameLimit);
    SetFocus();
    return TRUE;
}

void CAssignNameEdit::OnTextChange() {
    CString text;
    GetWindowText(text);
    if (m_bFirstChange) {
        // The grid showing the cell's name: nothing the user did.
        m_bFirstChange = FALSE;
        m_strAcceptedText = text;
        return;
    }
    if (text == m_strAcceptedText)
        return;
    m_strAcceptedText = text;
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

void CAssignNameEdit::OnKillFocus() {
    // This class's map entry takes the reflected message before the base's, so the inherited
    // handler is called by hand.
    OnKillFocusReflect();
    // An emptied name posts nothing. Posting lets the focus change finish before an ancestor acts
    // on the end of the edit.
    if (GetWindowTextLength() > 0)
        ::PostMessageToAncestors(GetSafeHwnd(), WM_ASSIGN_EDITDONE, 0, 0);
}

void CAssignNameEdit::PasteText() {
    if (!::OpenClipboard(GetSafeHwnd())) {
        CSmartEdit::PasteText();
        return;
    }
    CString text;
    bool haveText = false;
    if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
        if (const char* data = static_cast<const char*>(::GlobalLock(block))) {
            // The block belongs to the clipboard, so its text is copied while locked and the block
            // is unlocked but not freed.
            text = data;
            haveText = true;
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    CString scope;
    CString name;
    if (!haveText || !cc::SplitScopedName(text, scope, name)) {
        CSmartEdit::PasteText();
        return;
    }
    if (auto* grid = dynamic_cast<CAssignGridListCtrl*>(GetParent()))
        grid->SetEditedRowCell(0, scope);
    SetWindowText(name);
    SetSel(name.GetLength(), name.GetLength());
}

// ---- The value editor -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAssignValueEdit, CSmartEdit)

BEGIN_MESSAGE_MAP(CAssignValueEdit, CSmartEdit)
ON_CONTROL_REFLECT(EN_CHANGE, &CAssignValueEdit::OnTextChange)
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CAssignValueEdit::OnKillFocus)
END_MESSAGE_MAP()

CAssignValueEdit::~CAssignValueEdit() {
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    delete m_pFont;
    m_pFont = nullptr;
}

BOOL CAssignValueEdit::Create(CWnd* parentGrid, const RECT& rect) {
    CRect client;
    parentGrid->GetClientRect(&client);
    const CRect place = cc::ValueEditorRect(CRect(rect), client);
    const DWORD style = WS_CHILD | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN;
    if (!CSmartEdit::Create(style, place, parentGrid, cc::kAssignValueEditId))
        return FALSE;
    if (m_pFont == nullptr)
        m_pFont = cc::CreateInPlaceFont(this);
    if (m_pFont != nullptr)
        SetFont(m_pFont, TRUE);
    SetFocus();
    SetSel(0, -1);
    return TRUE;
}

void CAssignValueEdit::SetInitialText(const CString& text) {
    m_bSettingText = TRUE;
    SetWindowText(text);
    m_bSettingText = FALSE;
    // Setting the text resets the selection Create made, so everything is selected again for
    // typing to replace.
    SetSel(0, -1);
}

BOOL CAssignValueEdit::PreTranslateMessage(MSG* pMsg) {
    // The smart edit's own Return (overwrite mode's move to the next line, an indent) is for
    // line breaks only: it would keep the key from the grid.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && ::GetKeyState(VK_SHIFT) >= 0)
        return CEdit::PreTranslateMessage(pMsg);
    return CSmartEdit::PreTranslateMessage(pMsg);
}

void CAssignValueEdit::OnTextChange() {
    if (m_bSettingText)
        return;
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// Unlike the name editor, this posts the end of the edit for an empty text too.
void CAssignValueEdit::OnKillFocus() {
    OnKillFocusReflect();
    ::PostMessageToAncestors(GetSafeHwnd(), WM_ASSIGN_EDITDONE, 0, 0);
}
