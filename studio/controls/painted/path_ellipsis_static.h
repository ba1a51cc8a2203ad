#pragma once
// A static field for one long text, typically a file path, that may not fit: the text is drawn
// with the path-ellipsis rule, so it keeps its start and its last component and loses the
// middle. It subclasses an existing static item and paints it itself; the whole text stays the
// window text whatever is shown.
//
// GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/wnd.h"

namespace corvane::controls {

using TextMeasure = std::function<int(std::string_view)>;

// One line as the field shows it in width pixels: whole when it fits; otherwise as much of
// its start as fits, "...", and its last component (from the last '\' or '/'); when even
// "..." and that component do not fit, they are cut at their end ("...", then fewer dots).
// Widths are searched by halving, so a line of any length costs a few dozen measures.
std::string ElidePathLine(std::string_view line, int width, const TextMeasure& measure);

// The whole text as drawn: each line (CR LF, CR or LF end one) elided on its own.
std::string ElidePathText(std::string_view text, int width, const TextMeasure& measure);

}  // namespace corvane::controls

class CEllipsesStatic : public CWnd {
public:
    CEllipsesStatic() = default;
    ~CEllipsesStatic() override = default;

    // Sets the window text and draws it at once.
    void SetText(const CString& text);

    // The font the field draws with; null until it could be made.
    CFont* GetFieldFont() const { return m_pFont.get(); }

protected:
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // Made once; a failure leaves it null so that the next text or paint tries again.
    void EnsureFont(CDC& dc, bool painting);
    void DrawField(CDC& dc, const CString& text);

    std::unique_ptr<CFont> m_pFont;
};
