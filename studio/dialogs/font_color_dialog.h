#pragma once
// The Font tool's dialog: faces, a size, text and background colours and phrase styles, built
// into mark-up around the selection placeholder on OK. The colour buttons draw their colour as a
// bevelled swatch and open the colour chooser. Nothing is kept between runs.
//
// GUI thread only; modal, on its caller's stack.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/afx/list_box.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/core/afx_string.h"

class CColorButton : public CButton {
public:
    CColorButton() = default;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    static void FillSolid(CDC* pDC, const CRect& rect, COLORREF color);
    static void DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF color);
    static void DrawBevel(CDC* pDC, CRect rect, int depth);

    CToolTipCtrl m_tooltip;
    COLORREF m_color = 0;
    int m_nDepth = 0;  // rings of the bevel; positive raised, negative sunken
};

class CFontColorDialog : public CDialog {
public:
    static constexpr UINT IDD = 875;
    static constexpr UINT IDC_SIZES = 1862;
    static constexpr UINT IDC_FACES = 1865;
    static constexpr UINT IDC_TEXT_COLOR = 1869;
    static constexpr UINT IDC_BACKGROUND_COLOR = 1870;
    static constexpr UINT IDC_FIRST_STYLE = 1308;

    explicit CFontColorDialog(CWnd* parent);
    ~CFontColorDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    void BuildHtml();
    const CString& GetResult() const { return m_strResult; }

    CListBox m_faces;
    CListBox m_sizes;
    CColorButton m_textColor;
    CColorButton m_backgroundColor;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ChooseColor(CColorButton& button);

    CString m_strResult;
};

namespace corvane::dialogs {
// Runs the Font dialog; TRUE with the mark-up after OK.
BOOL RunFontColor(CString* html);
}  // namespace corvane::dialogs
