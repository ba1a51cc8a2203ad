#pragma once
// A static control that scrolls lines of credits upwards, one pixel per timer tick: each line
// is centred in the font and colour its last character chooses, over a solid or horizontally
// graded background, and bitmaps may scroll between the lines. Every step is drawn into an
// off-screen picture of the whole control, which the window then shows, so nothing flickers.
//
// GUI thread only.

#include <iterator>
#include <vector>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_collections.h"

namespace corvane::controls {

// The kind of a credits line, chosen by its last character.
enum class CreditKind { kBlank, kTitle, kGroup, kGroupTitle, kNormal, kBitmap };

constexpr char kCreditTitleCode = '\t';
constexpr char kCreditGroupCode = '\n';
constexpr char kCreditGroupTitleCode = '\r';
constexpr char kCreditBitmapCode = '^';

struct CreditLine {
    CreditKind kind;
    CString text;  // without its code character
};

CreditLine ClassifyCreditLine(const CString& line);

// The pieces between delimiters, the one after the last included (so a trailing delimiter
// gives a trailing blank line).
std::vector<CString> SplitCredits(const CString& text, char delimiter);

// One tick of the line clock: whether this tick takes the next line. A line occupies
// lineHeight ticks; a height below 1 counts as 1.
bool CreditTickTakesLine(int& tick, int lineHeight);

// The band is centred in the client area.
int CreditBandLeft(int clientWidth, int bandWidth);
// The band after meeting something width wide: only ever wider, never wider than the client.
int WidenCreditBand(int bandWidth, int width, int clientWidth);

// Gradient backgrounds: the client width cut into 256 vertical bands, each one colour.
constexpr int kCreditGradientBands = 256;
// One colour component (0..255) of band 0..255 in modes 1 to 4 (single-precision factors,
// truncated as the pictures were made); modes outside 1..4 give the component unchanged.
int CreditGradientComponent(int mode, int component, int band);
COLORREF CreditGradientColour(int mode, COLORREF background, int band);
// The left edge of a band (its right edge is the next band's left edge).
int CreditGradientBandLeft(int band, int clientWidth);
// The band that holds x; 0 for an empty client area.
int CreditGradientFirstBand(int x, int clientWidth);

}  // namespace corvane::controls

class CCreditStatic : public CStatic {
public:
    static constexpr UINT_PTR kTimerEvent = 150;
    static constexpr COLORREF kTransparentColour = 0xC0C0C0;

    CCreditStatic();
    ~CCreditStatic() override;
    CCreditStatic(const CCreditStatic&) = delete;
    CCreditStatic& operator=(const CCreditStatic&) = delete;

    // Replaces the lines and starts again from the first; a running scroll goes on with them,
    // a standing first page is drawn anew.
    void SetCredits(const CString& text, char delimiter);
    // index 0..2 (others are ignored); a period below 1 only chooses the index. Takes effect
    // at the next start.
    void SetSpeed(UINT index, int period = 0);
    // index 0 background, 1 title, 2 group, 3 group title, 4 normal lines.
    void SetColor(UINT index, COLORREF colour);
    void SetGradient(int mode) { m_nGradient = mode; }
    void SetTransparent(BOOL transparent) { m_bTransparent = transparent; }
    // FALSE for an empty list.
    BOOL StartScrolling();
    // One scroll step; the timer calls it, and owners may.
    virtual void MoveCredit();

    // State for owners and tests.
    int GetLineCount() const { return static_cast<int>(m_creditLines.GetCount()); }
    const CString& GetCurrentLine() const { return m_strCurrentLine; }
    int GetTick() const { return m_nTick; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetCurrentY() const { return m_nCurrentY; }
    int GetBandWidth() const { return m_nBandWidth; }
    BOOL IsFirstPass() const { return m_bFirstPass; }
    BOOL IsScrolling() const { return m_nTimerId != 0; }
    BOOL IsBitmapLineScrolling() const { return m_bBitmapLine; }
    int GetSpeed(UINT index) const { return index < 3 ? m_speeds[index] : 0; }
    UINT GetCurrentSpeed() const { return m_nCurrentSpeed; }
    // The off-screen picture (null before the first drawing).
    CBitmap* GetWorkBitmap() { return m_bmpWork.m_hObject != nullptr ? &m_bmpWork : nullptr; }

protected:
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ResetScroll();
    // Draws one step into the off-screen picture.
    void DrawStep(CDC& windowDc, const CRect& client, bool mayWiden);
    void DrawFirstPage(CDC& mem, const CRect& client);
    void FillBackground(CDC& dc, const CRect& rect, int clientWidth) const;
    // Index into the font and colour tables of a text kind (0 title .. 3 normal).
    static int TextKindIndex(corvane::controls::CreditKind kind);
    BOOL MakeLineFont(CFont& font, int kindIndex) const;
    // Copies rows [0, height) of the picture from column srcX to (x, y); silver pixels show
    // the destination when transparency is on.
    void DrawBitmap(CDC& dest, CBitmap& bitmap, int x, int y, int width, int height, int srcX);
    void ReleaseBitmapLine();
    CRect BandRect(const CRect& client) const;

    COLORREF m_colors[5];
    int m_heights[4];
    int m_speeds[3];
    UINT m_nCurrentSpeed = 1;
    int m_nGradient = 0;
    BOOL m_bTransparent = FALSE;

    CStringList m_creditLines;
    POSITION m_posNext = nullptr;
    CString m_strCurrentLine;
    int m_nTick = 1;
    int m_nLineHeight = 15;
    int m_nCurrentY = 0;
    int m_nBandWidth = 0;
    BOOL m_bFirstPass = TRUE;
    CBitmap m_bmpWork;
    CBitmap m_bmpLine;
    BOOL m_bBitmapLine = FALSE;
    CRect m_rcBitmapLine;
    UINT_PTR m_nTimerId = 0;
};
