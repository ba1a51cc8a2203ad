#pragma once
// The editor font of the preferences (the Text options' "FontName" and "FontSize" under
// "TextOptions"), which every text editor of the studio writes in: the face the Text options show
// selected for the stored name (a fixed-pitch face of the desktop, so a Windows face the desktop
// lacks does not become a proportional one), and the stored size.
//
// GUI thread only.

#include <string>
#include <vector>

#include "platform/core/afx_string.h"

namespace corvane::shell {

inline constexpr const char* kDefaultEditorFace = "Courier New";

struct EditorFont {
    // Empty only when the desktop has no face to show and none is stored.
    CString face;
    // As stored: points, or a height in twips written as its negative (-40 and below); 0 when
    // none is stored.
    LONG size = 0;

    // The size in points; 10 when none is stored.
    int PointSize() const;
};

EditorFont ReadEditorFont();

// The fixed-pitch faces of the desktop, read once.
const std::vector<std::string>& FixedPitchFaces();
// The face the Text options show selected for a font name: the listed face of that name, else the
// entry they select in its stead; empty when they select none.
CString ShownEditorFace(const CString& fontName);

}  // namespace corvane::shell
