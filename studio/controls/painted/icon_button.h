#pragma once
// An owner-drawn push button that shows a small icon beside its caption: both are greyed when
// the button is disabled and move one pixel down and right while it is pressed. The caption is
// the window text; the button needs the owner-draw style.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dc.h"

namespace corvane::controls {

// Where DrawItem puts the icon and the caption (client coordinates, press shift included).
struct IconButtonPlacement {
    CPoint icon;
    CPoint text;
};

// What the placement depends on. Sizes of absent parts are ignored.
struct IconButtonLayoutInput {
    CSize client;
    int itemLeft = 0;
    bool hasIcon = false;
    CSize iconSize;
    bool hasText = false;
    CSize textSize;
    int imageOffset = 4;
    int textOffset = 8;
    bool pressed = false;
};

// With a caption the icon sits at the image offset, the caption centred in the room right of
// it (never moved left of that room when too wide); alone, either is centred.
IconButtonPlacement PlaceIconButton(const IconButtonLayoutInput& in);

// Whether this draw toggles the focus rectangle. A full draw has just painted the face, so
// it shows the rectangle exactly when the button has the focus; a focus-only draw toggles it
// when the focus changed since the last draw. A disabled button never shows one.
bool IconButtonFocusToggles(UINT itemAction, UINT itemState, UINT lastState);

// The focus rectangle: the item rectangle shrunk by min(3, min(width, height) / 4) per side.
CRect IconButtonFocusRect(const CRect& item);

}  // namespace corvane::controls

class CSXButton : public CButton {
public:
    CSXButton() = default;
    ~CSXButton() override;
    CSXButton(const CSXButton&) = delete;
    CSXButton& operator=(const CSXButton&) = delete;

    // Loads the icon resource at the given size. FALSE (and no icon) when it has none.
    BOOL SetIcon(UINT nIDResource, int cx, int cy);
    // Each answers the previous offset.
    int SetImageOffset(int offset);
    int SetTextOffset(int offset);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    HICON GetHeldIcon() const { return m_hIcon; }
    CSize GetImageSize() const { return CSize(m_cxImage, m_cyImage); }
    int GetImageOffset() const { return m_nImageOffset; }
    int GetTextOffset() const { return m_nTextOffset; }

private:
    void ReleaseIcon();
    void Repaint();

    HICON m_hIcon = nullptr;
    int m_cxImage = 0;
    int m_cyImage = 0;
    int m_nImageOffset = 4;
    int m_nTextOffset = 8;  // may be negative
    UINT m_nLastState = 0;
};
