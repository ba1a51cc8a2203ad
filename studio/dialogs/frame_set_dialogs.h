#pragma once
// The HTML tools' frame-set and heading dialogs: two frames in rows or columns, one frame above
// two columns, and a heading of level 1 to 6 around the selection. Each leaves its mark-up in
// its result after OK; the caller inserts it.
//
// In the frame-set dialogs a frame's size is a percentage, pixels or "*"; the two frames of one
// set take the same unit unless one is "*", and their percentages make 100. A percentage that
// data exchange refuses keeps the dialog open on OK and is set back while typing.
//
// GUI thread only; modal.

#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/core/afx_string.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/core/frame_set_rules.h"

// What the two frame-set dialogs share: the frames' controls, units, partners and sizes, and the
// picture of the layout above them.
class CFrameSetDialogBase : public CDialog {
public:
    // The layout pictures: two columns, two rows, one row above two columns.
    static constexpr UINT IDB_COLUMNS = 879;
    static constexpr UINT IDB_ROWS = 880;
    static constexpr UINT IDB_MIXED = 883;

    const CString& GetResult() const { return m_strResult; }
    UINT GetPictureId() const { return m_nPictureId; }

    struct Frame {
        UINT percentRadio = 0;
        UINT pixelRadio = 0;
        UINT starRadio = 0;
        UINT percentEdit = 0;
        UINT pixelEdit = 0;
        UINT fileEdit = 0;  // 0: the frame has no file of its own
        int percentage = 0;
        int pixels = 0;
        CString file;
        int partner = -1;
    };
    // The frames in order; the dialogs' tests reach the values here.
    std::vector<Frame> m_frames;

    // The frames' percentage and pixel boxes, in the order of the frames.
    CSmartEdit m_numberEdits[8];

protected:
    CFrameSetDialogBase(UINT templateId, UINT pictureId, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The layout's picture, centred, 10 pixels below the top.
    void OnPaint();
    DECLARE_MESSAGE_MAP()

    corvane::dialogs::FrameUnit UnitOf(const Frame& frame) const;
    corvane::dialogs::FrameSize SizeOf(const Frame& frame) const;
    void SetUnit(const Frame& frame, corvane::dialogs::FrameUnit unit);
    void UpdateEnabling();
    void OnUnitClicked(int index, corvane::dialogs::FrameUnit unit);
    void OnPercentageChanged(int index);

    CString m_strResult;
    BOOL m_bExchanging = FALSE;
    UINT m_nPictureId;
};

class CFrameSetDialog : public CFrameSetDialogBase {
public:
    static constexpr UINT IDD = 877;
    static constexpr UINT IDC_PERCENT_A = 1786;
    static constexpr UINT IDC_PIXELS_A = 1885;
    static constexpr UINT IDC_FILE_A = 1879;
    static constexpr UINT IDC_PERCENT_B = 1788;
    static constexpr UINT IDC_PIXELS_B = 1886;
    static constexpr UINT IDC_FILE_B = 1881;
    static constexpr UINT IDC_UNIT_PERCENT_A = 1843;
    static constexpr UINT IDC_UNIT_PIXELS_A = 1883;
    static constexpr UINT IDC_UNIT_STAR_A = 1899;
    static constexpr UINT IDC_UNIT_PERCENT_B = 1844;
    static constexpr UINT IDC_UNIT_PIXELS_B = 1884;
    static constexpr UINT IDC_UNIT_STAR_B = 1900;

    // rows: the frames one above the other, else side by side.
    CFrameSetDialog(BOOL rows, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    BOOL m_bRows;
};

class CMixFrameSetDialog : public CFrameSetDialogBase {
public:
    static constexpr UINT IDD = 881;
    // The frames' order in m_frames.
    enum { kFrameA, kLowerRow, kFrameB, kFrameC };

    explicit CMixFrameSetDialog(CWnd* parent);

protected:
    void OnOK() override;
};

class CHeadingSelection : public CDialog {
public:
    static constexpr UINT IDD = 876;
    static constexpr UINT IDC_HEADINGS = 1862;

    explicit CHeadingSelection(CWnd* parent);

    const CString& GetResult() const { return m_strResult; }

    CListBox m_headings;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CString m_strResult;
};

namespace corvane::dialogs {
// The frame-set (layout 1: rows), mixed frame-set and heading tools; TRUE with the mark-up after
// OK.
BOOL RunFrameSet(BOOL rows, CString* html);
BOOL RunMixFrameSet(CString* html);
BOOL RunHeading(CString* html);
}  // namespace corvane::dialogs
