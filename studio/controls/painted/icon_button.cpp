/*
 * Draws a push button whose face, icon, caption and focus rectangle are painted by DrawItem on
 * request. DrawItem gathers the window text, the held icon and the two offsets into a plain input
 * struct, and the free functions compute positions from it without touching a window. Setters
 * change a field and call Repaint, so the new look arrives with a later draw. The item state saved
 * at the end of one draw decides in the next whether the focus rectangle has to be toggled.
 */
#include "studio/controls/painted/icon_button.h"

#include <algorithm>

#include "platform/win32/gdi_state.h"
#include "platform/win32/images.h"
#include "platform/win32/resources.h"

namespace corvane::controls {

// With a client of 100 by 24, a 16 by 16 icon, a 40 by 13 caption and offsets 4 and 8, the icon
// lands at (4, 4). The caption room starts at 4 + 16 + 8 = 28 and has 100 - 28 - 40 = 32 pixels to
// spare, so the caption starts at 28 + 16 = 44, with y = 11 / 2 - 1 = 4. Pressed, both move to (5,
// 5) and (45, 5).
IconButtonPlacement PlaceIconButton(const IconButtonLayoutInput& in) {
    const int shift = in.pressed ? 1 : 0;
    IconButtonPlacement out;
    if (in.hasIcon) {
        const int centredX = (in.client.cx - in.iconSize.cx) / 2;
        const int centredY = (in.client.cy - in.iconSize.cy) / 2;
        out.icon.x = in.hasText ? in.itemLeft + in.imageOffset : centredX;
        out.icon.y = centredY;
        out.icon.Offset(shift, shift);
    }
    if (in.hasText) {
        if (in.hasIcon) {
            const int start = in.imageOffset + in.iconSize.cx + in.textOffset;
            // Clamping at zero pins a caption that is too wide to the start of its room; a
            // negative rest would pull it back over the icon.
            const int room = std::max(0, in.client.cx - start - in.textSize.cx);
            out.text.x = start + room / 2;
        } else {
            out.text.x = (in.client.cx - in.textSize.cx) / 2;
        }
        out.text.y = (in.client.cy - in.textSize.cy) / 2 - 1;
        out.text.Offset(shift, shift);
    }
    return out;
}

// DrawFocusRect works by XOR, so drawing the same rectangle twice erases it. This answer must
// therefore be true just once for each appearance or removal on an unchanged face.
bool IconButtonFocusToggles(UINT itemAction, UINT itemState, UINT lastState) {
    if (itemState & ODS_DISABLED)
        return false;
    if (itemAction == ODA_FOCUS)
        return ((itemState ^ lastState) & ODS_FOCUS) != 0;
    // Toggling here after the focus went would leave a stale rectangle on a clean face.
    return (itemState & ODS_FOCUS) != 0;
}

CRect IconButtonFocusRect(const CRect& item) {
    // A 60 by 24 button gets an inset of 3, while one 8 pixels high gets 8 / 4 = 2, so a small
    // button keeps a rectangle with some area.
    const int inset = std::min(3, std::min(item.Width(), item.Height()) / 4);
    CRect rect = item;
    rect.DeflateRect(inset, inset);
    return rect;
}

}  // namespace corvane::controls

CSXButton::~CSXButton() {
    ReleaseIcon();
}

void CSXButton::ReleaseIcon() {
    if (m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
}

// The setters may run before the window exists; the value is then just stored and the first draw
// picks it up.
void CSXButton::Repaint() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

BOOL CSXButton::SetIcon(UINT nIDResource, int cx, int cy) {
    LPCSTR name = MAKEINTRESOURCE(nIDResource);
    const HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_ICON);
    const auto icon =
        static_cast<HICON>(::LoadImage(module, name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    // The button holds one icon at a time; the one it replaces goes at once.
    if (m_hIcon != nullptr && m_hIcon != icon)
        ::DestroyIcon(m_hIcon);
    // The handle is stored even when loading failed, so the field never keeps the icon destroyed
    // above.
    m_hIcon = icon;
    if (icon == nullptr) {
        // A picture of the icon just dropped must not linger on screen.
        Repaint();
        return FALSE;
    }
    // DrawItem centres and draws with these requested sizes; it does not ask the icon for its own.
    m_cxImage = cx;
    m_cyImage = cy;
    Repaint();
    return TRUE;
}

int CSXButton::SetImageOffset(int offset) {
    const int previous = m_nImageOffset;
    m_nImageOffset = offset;
    Repaint();
    return previous;
}

int CSXButton::SetTextOffset(int offset) {
    const int previous = m_nTextOffset;
    m_nTextOffset = offset;
    Repaint();
    return previous;
}

void CSXButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct == nullptr)
        return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr)
        return;
    const UINT state = lpDrawItemStruct->itemState;
    const UINT action = lpDrawItemStruct->itemAction;
    CRect rc(lpDrawItemStruct->rcItem);
    const bool pressed = (state & ODS_SELECTED) != 0;
    const UINT stateFlag = (state & ODS_DISABLED) ? DSS_DISABLED : DSS_NORMAL;

    // A focus-only draw leaves face, icon and caption alone, which is what lets the rectangle be
    // toggled over them.
    if (action != ODA_FOCUS) {
        CRect face = rc;
        dc->DrawFrameControl(face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

        CString caption;
        GetWindowText(caption);
        CRect client;
        GetClientRect(client);

        corvane::controls::IconButtonLayoutInput in;
        in.client = client.Size();
        in.itemLeft = rc.left;
        in.hasIcon = m_hIcon != nullptr;
        in.iconSize = CSize(m_cxImage, m_cyImage);
        in.hasText = !caption.IsEmpty();
        in.imageOffset = m_nImageOffset;
        in.textOffset = m_nTextOffset;
        in.pressed = pressed;
        if (in.hasText)
            in.textSize = dc->GetTextExtent(caption);
        const auto place = corvane::controls::PlaceIconButton(in);

        if (in.hasIcon)
            dc->DrawState(place.icon, in.iconSize, m_hIcon, stateFlag,
                          static_cast<HBRUSH>(nullptr));
        if (in.hasText)
            dc->DrawState(place.text, in.textSize, caption, stateFlag, TRUE, 0,
                          static_cast<HBRUSH>(nullptr));
    }

    if (corvane::controls::IconButtonFocusToggles(action, state, m_nLastState)) {
        const CRect focus = corvane::controls::IconButtonFocusRect(rc);
        dc->DrawFocusRect(focus);
    }
    // Saved after full and focus-only draws alike, so that the next focus-only draw compares with
    // what is on screen.
    m_nLastState = state;
}
