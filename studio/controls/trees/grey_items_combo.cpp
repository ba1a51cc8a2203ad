/*
 * Draws and guards a combo box whose item data words mark some items as not choosable. The first
 * measurement stores a text height that all these boxes share. A selection change either records
 * the new index and tells the parent, or posts a message back to the box, which restores the
 * recorded index.
 */
#include "studio/controls/trees/grey_items_combo.h"

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/win32/message_box.h"
#include "studio/controls/control_messages.h"

namespace corvane::controls {

// MeasureItem passes -1 when it could read no text metrics, and 10 then stands in; 0 and above
// pass unchanged.
int GreyItemHeightFor(int textHeight) {
    return textHeight < 0 ? 10 : textHeight;
}

// Grey is tested first, so an item that is both selected and grey gets the grey text and no
// highlight background.
GreyItemColors GreyItemColorsFor(bool selected, bool grey) {
    GreyItemColors colors;
    if (grey) {
        // Never highlighted, so a grey item under the pointer does not look choosable.
        colors.text = kGreyItemColor;
    } else if (selected) {
        colors.text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        colors.background = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    return colors;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

namespace {
// Shared by every grey-items combo box of the program: -1 until first measured.
int g_itemHeight = -1;
}  // namespace

IMPLEMENT_DYNAMIC(CGreyItemsComboBox, CSmartComboBox)

// The smart combo's handlers are skipped on purpose: owners attach its edit part themselves.
BEGIN_MESSAGE_MAP(CGreyItemsComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, &CGreyItemsComboBox::OnSelChange)
ON_MESSAGE(WM_GREYCOMBO_REJECT, &CGreyItemsComboBox::OnReject)
END_MESSAGE_MAP()

int CGreyItemsComboBox::SharedItemHeight() {
    return g_itemHeight;
}

void CGreyItemsComboBox::ResetSharedItemHeight() {
    g_itemHeight = -1;
}

int CGreyItemsComboBox::SetItemGrey(LPCSTR text, BOOL grey) {
    const int index = FindStringExact(-1, text);
    if (index == CB_ERR)
        return CB_ERR;
    return SetItemData(index, grey ? 1 : 0);
}

BOOL CGreyItemsComboBox::IsItemGrey(int index) const {
    // GetItemData answers CB_ERR for a bad index, which is not 0 and would otherwise read as grey.
    if (index < 0 || index >= GetCount())
        return FALSE;
    return GetItemData(index) != 0 ? TRUE : FALSE;
}

void CGreyItemsComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (lpMeasureItemStruct == nullptr)
        return;
    // Measuring needs a window for its DC and font. Without one the shared height stays -1, the
    // structure keeps the height it came with, and a later call tries again.
    if (g_itemHeight < 0 && ::IsWindow(GetSafeHwnd())) {
        CClientDC dc(this);
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC metrics{};
        const int height = dc.GetTextMetrics(&metrics) ? static_cast<int>(metrics.tmHeight) : -1;
        if (old != nullptr)
            dc.SelectObject(old);
        g_itemHeight = cc::GreyItemHeightFor(height);
    }
    if (g_itemHeight >= 0)
        lpMeasureItemStruct->itemHeight = static_cast<UINT>(g_itemHeight);
}

void CGreyItemsComboBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct == nullptr)
        return;
    const int index = static_cast<int>(lpDrawItemStruct->itemID);
    // An empty box can ask for item -1, which has no data or text to read.
    if (index < 0 || index >= GetCount())
        return;
    if ((lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0)
        return;
    const bool grey = GetItemData(index) != 0;
    CString text;
    GetLBText(index, text);
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr)
        return;
    const cc::GreyItemColors colors =
        cc::GreyItemColorsFor((lpDrawItemStruct->itemState & ODS_SELECTED) != 0, grey);
    COLORREF oldText = CLR_INVALID;
    COLORREF oldBack = CLR_INVALID;
    if (colors.text != CLR_INVALID)
        oldText = dc->SetTextColor(colors.text);
    if (colors.background != CLR_INVALID)
        oldBack = dc->SetBkColor(colors.background);
    const RECT& r = lpDrawItemStruct->rcItem;
    // ETO_OPAQUE fills the whole item rectangle with the background colour, so an earlier
    // highlight disappears without a separate erase.
    dc->ExtTextOut(r.left, r.top + 2, ETO_OPAQUE | ETO_CLIPPED, &r, text, nullptr);
    if (colors.text != CLR_INVALID)
        dc->SetTextColor(oldText);
    if (colors.background != CLR_INVALID)
        dc->SetBkColor(oldBack);
}

void CGreyItemsComboBox::OnSelChange() {
    const int sel = GetCurSel();
    if (sel < 0)
        return;
    if (GetItemData(sel) != 0) {
        // Posted, not sent, so the selection is put back only after the control has finished this
        // change. The parent gets no WM_GREYCOMBO_SELCHANGE for a grey choice.
        PostMessage(WM_GREYCOMBO_REJECT, 0, 0);
        return;
    }
    m_nLastGoodSel = sel;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_GREYCOMBO_SELCHANGE, 0, 0);
}

LRESULT CGreyItemsComboBox::OnReject(WPARAM, LPARAM) {
    // SetCurSel raises no CBN_SELCHANGE, so restoring the selection does not lead back into
    // OnSelChange.
    if (m_nLastGoodSel >= 0)
        SetCurSel(m_nLastGoodSel);
    ::MessageBeep(MB_ICONHAND);
    return 0;
}
