#pragma once
// CListBoxEx: the list of the build output pane. An owner-drawn, multiple-selection list box
// whose lines are build messages: each line shows the 16 x 16 picture its message record names
// and the message text; the horizontal extent follows the widest line, a line cut off by the
// pane shows its whole text in a tip, and Copy puts the selected lines on the clipboard with
// their marker texts in front. The pane attaches the list box of its form and adds lines with
// AddItem; lines the pane adds without a record are shown and copied as plain text.
//
// GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/list_box.h"
#include "platform/core/afx_string.h"
#include "platform/win32/tool_tips_control.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/compile_info.h"

class COleDataSource;

namespace corvane::controls {

// Line geometry of the build output.
constexpr int kBuildOutputItemHeight = 18;
constexpr int kBuildOutputBitmapSize = 16;
// Between the picture and the text.
constexpr int kBuildOutputTextGap = 5;
// Tips never grow wider than this; longer texts wrap.
constexpr int kBuildOutputTipMaxWidth = 500;

// Where a line's text starts, from the item's left edge, for the record's bitmap id.
int BuildOutputTextOffset(UINT bitmapId);

// The extent a new line asks for: its text, the picture's room and the gap. The extent only
// grows on insertion.
int ExtentAfterInsert(int currentExtent, int textWidth);
// The extent after a deletion: the widest remaining text, 0 when none is left.
int ExtentOfLines(const std::vector<int>& textWidths);

// Whether a text of this width, drawn `textOffset` pixels into the item, is shown whole.
bool TextFitsWidth(int itemWidth, int textOffset, int textWidth);

// The text a line contributes to a copy: the marker and the message of its record, or the
// line's own text when it has none; then a line feed.
std::string CopyLine(const CCompileInfo* record, const CString& lineText);

// Breaks a text into lines no wider than maxWidth as `measure` (bytes, count) measures them:
// after the last blank that fits, else after the last byte that fits (one byte at least).
// Only line feeds are added, so nothing of the text is lost.
std::string WrapToWidth(std::string_view text, int maxWidth,
                        const std::function<int(const char*, int)>& measure);

}  // namespace corvane::controls

class CListBoxEx : public CListBox {
    DECLARE_DYNAMIC(CListBoxEx)
public:
    CListBoxEx() = default;
    ~CListBoxEx() override;

    // Adds the line and, when the list took it, makes the record its item data.
    int AddItem(LPCSTR text, DWORD_PTR itemData);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    // Width of a text in the list's font, with the small margin the list allows.
    int GetTextWidth(LPCSTR text) const;
    void UpdateHorizontalExtent(LPCSTR text);
    void RecalcHorizontalExtent();
    // Whether the line's text is shown whole inside its item.
    BOOL TextFitsItem(int index, const CString& text) const;
    // The selected lines as CF_TEXT, made with new (the clipboard takes it); null for a
    // single-selection list or when memory fails.
    COleDataSource* BuildCopyData();

    // The record of a line; null when the line has none.
    const CCompileInfo* RecordOf(int index) const;

protected:
    void PreSubclassWindow() override;

    LRESULT OnAddString(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteString(WPARAM wParam, LPARAM lParam);
    LRESULT OnResetContent(WPARAM wParam, LPARAM lParam);
    void OnNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnSelectAll();
    void OnCopy();
    DECLARE_MESSAGE_MAP()

    int m_nItemHeight = 0;
    COLORREF m_crHighlightText = 0;
    COLORREF m_crText = 0;
    COLORREF m_crHighlight = 0;
    int m_cxBitmap = 0;
    int m_cyBitmap = 0;
    CBrush m_brBackground;
    std::unique_ptr<WCHAR[]> m_pwchTip;
    std::unique_ptr<char[]> m_pchTip;
    BOOL m_bTipWidthSet = FALSE;

private:
    // The line's text wrapped to the tip width.
    std::string TipText(int index) const;
};
