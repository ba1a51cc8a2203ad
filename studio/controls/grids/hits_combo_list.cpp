/*
 * Lays a combo box over a grid cell, fills it from a table of string ids and keeps the cell's text
 * in step with what is typed or picked. SetItemTable has to come before Show, which creates and
 * sizes the window, fills the list and posts a second placement to itself; SetEditorText comes
 * after, because filling empties the field. Typing and picks land in m_strText, which GetText
 * refreshes from the field. Two flags carry state between messages: one holds back a grey item's
 * text, the other eats one Enter.
 */
#include "studio/controls/grids/hits_combo_list.h"

#include "platform/afx/dc.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/operator_labels.h"

namespace corvane::controls {

// The cell's own height plays no part. A cell with left 10, top 20 and right 110 gives left 9, top
// 19, right 111, bottom 42 without the large font, and 10, 20, 112, 43 with it.
RECT HitsComboFieldRect(const RECT& cell, bool largeDialogFont) {
    RECT r = cell;
    r.bottom = r.top + kHitsComboEditHeight;
    if (!largeDialogFont) {
        r.left -= 1;
        r.right -= 1;
        r.top -= 1;
        r.bottom -= 1;
    }
    r.right += 2;
    return r;
}

// Five items in a font 13 high need 5 * 17 = 85 pixels, or 95 with a multibyte code page.
int HitsComboListHeight(int itemCount, int fontHeight, bool multibyteCodePage) {
    if (itemCount <= 0)
        return 0;
    return itemCount * (fontHeight + (multibyteCodePage ? 6 : 4));
}

CString HitsComboCellText(const CString& text, bool operatorColumn) {
    // Only operator columns hold codes; elsewhere a four-letter text is a name ("isin").
    if (operatorColumn && text.GetLength() == 4)
        return corvane::builders::OperatorCodeToLabel(text);
    return text;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// The reflected entries handle the combo's own notifications here instead of in the parent, so
// ancestors learn of changes through the messages the handlers send.
IMPLEMENT_DYNAMIC(CHitsComboList, CGreyItemsComboBox)

BEGIN_MESSAGE_MAP(CHitsComboList, CGreyItemsComboBox)
ON_CONTROL_REFLECT(CBN_EDITCHANGE, &CHitsComboList::OnEditChange)
ON_CONTROL_REFLECT(CBN_SELCHANGE, &CHitsComboList::OnSelChangeHits)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CHitsComboList::OnKillFocus)
ON_CONTROL_REFLECT(CBN_CLOSEUP, &CHitsComboList::OnCloseUp)
ON_MESSAGE(WM_GRIDLIST_COMBOPICK, &CHitsComboList::OnComboPick)
ON_MESSAGE(WM_HITSCOMBO_PLACE, &CHitsComboList::OnPlace)
END_MESSAGE_MAP()

CHitsComboList::~CHitsComboList() {
    // The window goes before the font it shows.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    delete m_pFont;
    m_pFont = nullptr;
}

void CHitsComboList::SetItemTable(const UINT* ids, int count) {
    m_pItemIds = count > 0 ? ids : nullptr;
    m_nItemCount = ids != nullptr && count > 0 ? count : 0;
}

BOOL CHitsComboList::Create(DWORD comboStyle, const RECT& rect, CWnd* parent) {
    // Show passes the field rectangle, 2 pixels wider than the cell, so a cell 28 wide arrives as
    // 30 and passes.
    if (rect.right - rect.left < cc::kHitsComboMinWidth)
        return FALSE;
    const DWORD style = comboStyle | WS_CHILD | WS_VSCROLL | WS_HSCROLL | CBS_OWNERDRAWVARIABLE |
                        CBS_AUTOHSCROLL | CBS_HASSTRINGS;
    if (!CGreyItemsComboBox::Create(style, rect, parent, cc::kHitsComboListId))
        return FALSE;
    if (m_pFont == nullptr)
        m_pFont = cc::CreateInPlaceFont(this);
    if (m_pFont != nullptr)
        SetFont(m_pFont, FALSE);
    LimitText(m_nTextLimit);
    return TRUE;
}

BOOL CHitsComboList::Show(BOOL show, DWORD comboStyle, const RECT* rect, CWnd* parent) {
    // This test covers hiding too, so the table has to stay set until the combo is hidden.
    if (m_pItemIds == nullptr || m_nItemCount == 0)
        return FALSE;
    if (!show) {
        if (::IsWindow(GetSafeHwnd())) {
            // The text is saved while the field still exists, so GetText can return it afterwards;
            // the parent, too, must be fetched before the window goes.
            SyncText();
            CWnd* owner = GetParent();
            DestroyWindow();
            if (owner != nullptr && ::IsWindow(owner->GetSafeHwnd())) {
                owner->Invalidate(TRUE);
                owner->UpdateWindow();
            }
        }
        return TRUE;
    }
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    RECT place = cc::HitsComboFieldRect(*rect, ::IsLargeDialogFont() != FALSE);
    if (!::IsWindow(GetSafeHwnd())) {
        Create(comboStyle, place, parent);
        if (!::IsWindow(GetSafeHwnd()))
            return TRUE;
    }
    Initialize();
    int fontHeight = 0;
    {
        CClientDC dc(this);
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC metrics{};
        if (dc.GetTextMetrics(&metrics))
            fontHeight = metrics.tmHeight;
        if (old != nullptr)
            dc.SelectObject(old);
    }
    // A combo box's window height includes its open list, so the list height is added below the
    // field.
    place.bottom +=
        cc::HitsComboListHeight(m_nItemCount, fontHeight, ::IsMultibyteCodePage() != FALSE);
    MoveWindow(&place, TRUE);
    ShowWindow(SW_SHOW);
    FillItems();
    // A later Show replaces this rectangle, and OnPlace then ignores the older message because its
    // pointer no longer matches.
    m_pPendingPlace = std::make_unique<RECT>(place);
    PostMessage(WM_HITSCOMBO_PLACE, 0, reinterpret_cast<LPARAM>(m_pPendingPlace.get()));
    return TRUE;
}

void CHitsComboList::FillItems() {
    if (m_pItemIds == nullptr)
        return;
    // This clears the text field as well as the list.
    ResetContent();
    for (int i = 0; i < m_nItemCount; ++i) {
        CString text;
        if (!text.LoadString(m_pItemIds[i]))
            text.Empty();
        // A string that fails to load still adds an empty item. The returned index is used, not i,
        // because a sorted list may place the item elsewhere.
        const int index = AddString(text);
        if (index >= 0)
            SetItemData(index, 0);
    }
}

void CHitsComboList::AddItem(UINT stringId, DWORD_PTR data) {
    CString text;
    if (!text.LoadString(stringId))
        text.Empty();
    const int index = AddString(text);
    if (index >= 0)
        SetItemData(index, data);
}

const CString& CHitsComboList::GetText() const {
    SyncText();
    return m_strText;
}

void CHitsComboList::SyncText() const {
    // In these cases m_strText keeps its last value: the field shows a grey item's text, the
    // window is gone, or the combo has no edit child to read.
    if (m_bGreyPickPending || !::IsWindow(GetSafeHwnd()) || GetDlgItem(kComboEditId) == nullptr)
        return;
    GetWindowText(m_strText);
}

void CHitsComboList::SetEditorText(const CString& text) {
    m_bGreyPickPending = FALSE;
    m_strText = cc::HitsComboCellText(text, m_bOperatorColumn != FALSE);
    if (::IsWindow(GetSafeHwnd()))
        SetWindowText(m_strText);
}

BOOL CHitsComboList::PreTranslateMessage(MSG* pMsg) {
    const bool keyMessage = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    if (keyMessage && pMsg->wParam == VK_RETURN) {
        // The flag is spent on the first Enter message that arrives, so one message is eaten and
        // later ones pass through.
        const BOOL swallow = m_bSwallowReturn;
        m_bSwallowReturn = FALSE;
        if (swallow)
            return TRUE;
    }
    return CGreyItemsComboBox::PreTranslateMessage(pMsg);
}

void CHitsComboList::OnEditChange() {
    GetWindowText(m_strText);
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

void CHitsComboList::OnSelChangeHits() {
    // A change made in the closed field (arrow keys) is no reason to eat the user's Enter.
    if (GetDroppedState())
        m_bSwallowReturn = TRUE;
    const int sel = GetCurSel();
    if (sel >= 0 && GetItemData(sel) != 0) {
        // A grey item cannot be chosen: the text it put in the field is taken back.
        m_bGreyPickPending = TRUE;
        // Posted, so that OnComboPick runs after the combo has finished putting the item's text in
        // the field. m_strText is left alone here and still holds the text to restore.
        PostMessage(WM_GRIDLIST_COMBOPICK, 0, 0);
        return;
    }
    if (sel < 0)
        return;
    m_bGreyPickPending = FALSE;
    const HWND self = GetSafeHwnd();
    // The text comes from the list because the field may not show the new choice yet during this
    // notification.
    GetLBText(sel, m_strText);
    ::SendMessageToAncestors(self, WM_ACTIONMODIFIED, 0, 0);
    // An ancestor may destroy the combo while handling the message, so the saved handle is tested
    // before going on.
    if (!::IsWindow(self))
        return;
    ::SendMessageToAncestors(self, WM_GRIDLIST_COMBOPICK, 0, 0);
    if (::IsWindow(self))
        SetWindowText(m_strText);
}

void CHitsComboList::OnKillFocus() {
    ::SendMessageToAncestors(GetSafeHwnd(), WM_INPLACE_KILLFOCUS, 0, 0);
}

void CHitsComboList::OnCloseUp() {
    // Closed by Enter: the rest of that key stroke is eaten. Closed by a click: nothing is.
    if (::GetKeyState(VK_RETURN) >= 0)
        m_bSwallowReturn = FALSE;
}

LRESULT CHitsComboList::OnComboPick(WPARAM, LPARAM) {
    m_bGreyPickPending = FALSE;
    SetWindowText(m_strText);
    return 0;
}

LRESULT CHitsComboList::OnPlace(WPARAM, LPARAM lParam) {
    // Only our own placement: it is the one this object keeps alive.
    if (lParam == 0 || reinterpret_cast<RECT*>(lParam) != m_pPendingPlace.get())
        return 0;
    // The rectangle is copied and released before the move, so each posted placement is applied
    // once.
    const RECT place = *m_pPendingPlace;
    m_pPendingPlace.reset();
    MoveWindow(&place, TRUE);
    ShowWindow(SW_SHOW);
    return 0;
}
