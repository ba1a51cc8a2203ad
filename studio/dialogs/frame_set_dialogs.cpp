/*
 * Provides the two-frame, mixed frame set and heading dialogs, each returning a mark-up string
 * through a Run function. The frame set dialogs share a base class that works from m_frames, a
 * table of control ids, values and partner indexes which the derived constructors fill before the
 * window is created. The base exchanges the numbers, keeps partners in step as units and
 * percentages change, and paints the layout picture. On OK the derived class reads the fields once
 * more and passes sizes and files to the mark-up builders. The heading dialog stands apart and
 * needs only its list selection.
 */
#include "studio/dialogs/frame_set_dialogs.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <initializer_list>
#include <iterator>

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "studio/dialogs/core/font_color_html.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;
using dlg::FrameUnit;

namespace {

// The labels using this id share it, so they cannot be looked up one by one.
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Neither WS_GROUP nor WS_TABSTOP is included here; FRAME_GROUP adds both to the Percentage radio
// alone. Each frame thus starts a new radio group, and without that a click in one frame would
// clear the choice in another.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kNumber = kTab | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL;
constexpr DWORD kFile = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

using F = CFrameSetDialog;

// One frame's group at the left edge x and top y: its radios, its two sizes and its file.
#define FRAME_GROUP(group, caption, x, y, pct, px, star, pctEdit, pxEdit)                      \
    {"BUTTON", group, caption, x, y, 120, 62, kChild | BS_GROUPBOX, 0},                          \
        {"BUTTON", pct, "Percentage", x + 6, y + 12, 50, 10, kRadio | WS_GROUP | WS_TABSTOP, 0}, \
        {"EDIT", pctEdit, "", x + 60, y + 11, 30, 12, kNumber, 0},                               \
        {"BUTTON", px, "Pixels", x + 6, y + 26, 50, 10, kRadio, 0},                               \
        {"EDIT", pxEdit, "", x + 60, y + 25, 30, 12, kNumber | WS_DISABLED, 0},                   \
        {"BUTTON", star, "*", x + 6, y + 40, 50, 10, kRadio, 0}

// The groups start at y 60 to leave the top of the dialog to the picture OnPaint draws. The pixel
// edits start disabled because each frame opens in percentages.
const res::DialogItemTemplate kTwoFrameItems[] = {
    {"BUTTON", IDOK, "OK", 260, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 260, 24, 50, 14, kTab, 0},
    FRAME_GROUP(1872, "Frame A", 7, 60, F::IDC_UNIT_PERCENT_A, F::IDC_UNIT_PIXELS_A,
                F::IDC_UNIT_STAR_A, F::IDC_PERCENT_A, F::IDC_PIXELS_A),
    {"STATIC", 1880, "File:", 7, 126, 20, 8, kChild, 0},
    {"EDIT", F::IDC_FILE_A, "", 30, 124, 97, 12, kFile, 0},
    FRAME_GROUP(1876, "Frame B", 133, 60, F::IDC_UNIT_PERCENT_B, F::IDC_UNIT_PIXELS_B,
                F::IDC_UNIT_STAR_B, F::IDC_PERCENT_B, F::IDC_PIXELS_B),
    {"STATIC", 1882, "File:", 133, 126, 20, 8, kChild, 0},
    {"EDIT", F::IDC_FILE_B, "", 156, 124, 97, 12, kFile, 0},
};
// The caption fits the rows variant; CFrameSetDialog::OnInitDialog replaces it for columns.
const res::DialogTemplate kTwoFrameTemplate = {
    0, 0, 317, 145, kDialogStyle, 0, "Horizontal Frame Set", "MS Shell Dlg", 8, kTwoFrameItems};

// The bare ids here are repeated in the CMixFrameSetDialog constructor, and both places must
// change together. The group for B and C describes the whole lower row, so it has no file field.
// The doubled ampersand shows as a single one instead of marking a shortcut key.
const res::DialogItemTemplate kMixItems[] = {
    {"BUTTON", IDOK, "OK", 260, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 260, 24, 50, 14, kTab, 0},
    FRAME_GROUP(1872, "Frame A", 7, 60, 1843, 1883, 1899, 1786, 1885),
    {"STATIC", kStatic, "File:", 7, 126, 20, 8, kChild, 0},
    {"EDIT", 1879, "", 30, 124, 97, 12, kFile, 0},
    FRAME_GROUP(1897, "Frame B&&C", 133, 60, 1895, 1875, 1901, 1896, 1789),
    FRAME_GROUP(1876, "Frame B", 7, 145, 1844, 1884, 1900, 1788, 1886),
    {"STATIC", kStatic, "File:", 7, 211, 20, 8, kChild, 0},
    {"EDIT", 1881, "", 30, 209, 97, 12, kFile, 0},
    FRAME_GROUP(1887, "Frame C", 133, 145, 1846, 1889, 1902, 1792, 1793),
    {"STATIC", kStatic, "File:", 133, 211, 20, 8, kChild, 0},
    {"EDIT", 1893, "", 156, 209, 97, 12, kFile, 0},
};
const res::DialogTemplate kMixTemplate = {0, 0, 317, 230, kDialogStyle, 0, "Mix Frame Set",
                                          "MS Shell Dlg", 8, kMixItems};

#undef FRAME_GROUP

// The list sorts its rows, yet OnOK takes the level from the row number. That holds while levels
// have one digit; a "Heading 10" would sort directly after "Heading 1" and shift the rows below
// it.
const res::DialogItemTemplate kHeadingItems[] = {
    {"BUTTON", IDOK, "OK", 129, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 129, 24, 50, 14, kTab, 0},
    {"STATIC", 1870, "Select heading:", 7, 7, 100, 8, kChild, 0},
    {"LISTBOX", CHeadingSelection::IDC_HEADINGS, "", 7, 18, 115, 70,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 0},
};
const res::DialogTemplate kHeadingTemplate = {0, 0, 186, 95, kDialogStyle, 0, "Heading",
                                              "MS Shell Dlg", 8, kHeadingItems};

// The partner is an index into the dialog's m_frames, negative for none, and a fileEdit of 0 means
// the frame has no file field. The pixel value is not set here and keeps the default of Frame.
CFrameSetDialogBase::Frame MakeFrame(UINT percentRadio, UINT pixelRadio, UINT starRadio,
                                     UINT percentEdit, UINT pixelEdit, UINT fileEdit,
                                     int percentage, int partner) {
    CFrameSetDialogBase::Frame frame;
    frame.percentRadio = percentRadio;
    frame.pixelRadio = pixelRadio;
    frame.starRadio = starRadio;
    frame.percentEdit = percentEdit;
    frame.pixelEdit = pixelEdit;
    frame.fileEdit = fileEdit;
    frame.percentage = percentage;
    frame.partner = partner;
    return frame;
}

// Lets a constructor register its template inside the base-class initialiser, so the template is
// known before CDialog receives the id.
UINT Registered(UINT id, const res::DialogTemplate* pTemplate) {
    res::RegisterDialogOnce(id, pTemplate);
    return id;
}

// The layout pictures, painted rather than shipped: a page split into its frames, each frame
// tinted and named by its letter.
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 72;
// Indexed by a frame's letter minus 'A', so PaintLayout accepts only A, B and C until a tint is
// added.
const QColor kFrameTints[] = {QColor(198, 222, 255), QColor(255, 238, 176), QColor(204, 240, 196)};

struct PictureFrame {
    QRect rect;
    char letter;
};

// Draws the frames in the given order over a grey ground and returns the picture as PNG bytes.
QByteArray PaintLayout(std::initializer_list<PictureFrame> frames) {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    for (const PictureFrame& frame : frames) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(kFrameTints[frame.letter - 'A']);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height. Taking
        // one off each keeps it inside: a frame 30 by 72 is passed as 29 by 71 and covers exactly
        // 30 by 72 pixels.
        p.drawRect(frame.rect.adjusted(0, 0, -1, -1));
        p.setPen(QColor(0, 0, 96));
        p.drawText(frame.rect, Qt::AlignCenter, QString(QChar(frame.letter)));
    }
    // Painting is finished before the image is encoded, so the encoder reads complete pixels.
    p.end();
    return res::EncodePng(image);
}

void RegisterLayoutPictures() {
    // The initialiser of a local static runs once, so later dialogs skip the painting. The byte
    // arrays inside are static too and outlive this call.
    static const bool registered = [] {
        using B = CFrameSetDialogBase;
        // With 120 by 72 pixels the quarters are 30 and 18, giving columns 30 and 90 wide and rows
        // 18 and 54 high. The second part is the remainder, not three times the quarter, so the
        // picture is filled even if its size stops dividing by four.
        constexpr int w = kPictureWidth;
        constexpr int h = kPictureHeight;
        // A quarter and three quarters, as the frames start out.
        static const QByteArray columns =
            PaintLayout({{QRect(0, 0, w / 4, h), 'A'}, {QRect(w / 4, 0, w - w / 4, h), 'B'}});
        static const QByteArray rows =
            PaintLayout({{QRect(0, 0, w, h / 4), 'A'}, {QRect(0, h / 4, w, h - h / 4), 'B'}});
        static const QByteArray mixed =
            PaintLayout({{QRect(0, 0, w, h / 4), 'A'},
                         {QRect(0, h / 4, w / 4, h - h / 4), 'B'},
                         {QRect(w / 4, h / 4, w - w / 4, h - h / 4), 'C'}});
        res::RegisterImage(res::ImageKind::kBitmap, B::IDB_COLUMNS, res::BytesOf(columns));
        res::RegisterImage(res::ImageKind::kBitmap, B::IDB_ROWS, res::BytesOf(rows));
        res::RegisterImage(res::ImageKind::kBitmap, B::IDB_MIXED, res::BytesOf(mixed));
        return true;
    }();
    (void)registered;
}

}  // namespace

// --- Frame sets ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameSetDialogBase, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CFrameSetDialogBase::CFrameSetDialogBase(UINT templateId, UINT pictureId, CWnd* parent)
    : CDialog(templateId, parent), m_nPictureId(pictureId) {
    // The pictures are registered before the window exists, and so before OnPaint first asks for
    // one by id.
    RegisterLayoutPictures();
}

void CFrameSetDialogBase::OnPaint() {
    // Constructed before any early return, because it is what validates the update region; without
    // it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CBitmap picture;
    if (!picture.LoadBitmap(m_nPictureId))
        return;
    BITMAP info{};
    picture.GetBitmap(&info);
    CDC source;
    if (!source.CreateCompatibleDC(&dc))
        return;
    CRect client;
    GetClientRect(client);
    CBitmap* old = source.SelectObject(&picture);
    // Centred across the client area, 10 pixels from the top: a client 400 wide puts a picture of
    // 120 at x 140.
    dc.BitBlt((client.Width() - info.bmWidth) / 2, 10, info.bmWidth, info.bmHeight, &source, 0, 0,
              SRCCOPY);
    // Puts the original bitmap back so that the picture is no longer selected when it is
    // destroyed.
    source.SelectObject(old);
}

BOOL CFrameSetDialogBase::OnInitDialog() {
    // Filling the edits raises EN_CHANGE, which comes back through OnCommand. The flag makes
    // OnPercentageChanged ignore it while the fields are only partly filled.
    m_bExchanging = TRUE;
    CDialog::OnInitDialog();
    for (const Frame& frame : m_frames)
        SetUnit(frame, FrameUnit::kPercentage);
    UpdateEnabling();
    m_bExchanging = FALSE;
    return TRUE;
}

// Attaches edits first, then moves the values between fields and m_frames.
void CFrameSetDialogBase::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    size_t edit = 0;
    for (const Frame& frame : m_frames) {
        for (UINT id : {frame.percentEdit, frame.pixelEdit}) {
            // Edits are attached in frame order, percentage before pixels, until the array is
            // full. Any beyond that still have their values exchanged below.
            if (edit < std::size(m_numberEdits))
                DDX_Control(pDX, static_cast<int>(id), m_numberEdits[edit++]);
        }
    }
    for (Frame& frame : m_frames) {
        DDX_Text(pDX, static_cast<int>(frame.percentEdit), frame.percentage);
        // Must directly follow the exchange of the percentage, since a failed check refers to the
        // control handled last. By then the rejected number is already in the frame, as are the
        // values of earlier frames.
        DDV_MinMaxInt(pDX, frame.percentage, 0, 100);
        DDX_Text(pDX, static_cast<int>(frame.pixelEdit), frame.pixels);
        if (frame.fileEdit != 0)
            DDX_Text(pDX, static_cast<int>(frame.fileEdit), frame.file);
    }
}

// Reads the radios, not m_frames, so it needs a live window. With no radio checked the answer is
// percentage.
FrameUnit CFrameSetDialogBase::UnitOf(const Frame& frame) const {
    if (IsDlgButtonChecked(frame.pixelRadio) == BST_CHECKED)
        return FrameUnit::kPixels;
    if (IsDlgButtonChecked(frame.starRadio) == BST_CHECKED)
        return FrameUnit::kStar;
    return FrameUnit::kPercentage;
}

// Combines the unit shown on screen with the numbers stored in m_frames, so a successful
// UpdateData(TRUE) must come first for the two to agree.
dlg::FrameSize CFrameSetDialogBase::SizeOf(const Frame& frame) const {
    dlg::FrameSize size;
    size.unit = UnitOf(frame);
    size.percentage = frame.percentage;
    size.pixels = frame.pixels;
    return size;
}

// Sets all three radios because CheckDlgButton does not clear the others in a group. It sends no
// click notification either, so changing a partner does not lead back into OnUnitClicked.
void CFrameSetDialogBase::SetUnit(const Frame& frame, FrameUnit unit) {
    CheckDlgButton(frame.percentRadio, unit == FrameUnit::kPercentage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(frame.pixelRadio, unit == FrameUnit::kPixels ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(frame.starRadio, unit == FrameUnit::kStar ? BST_CHECKED : BST_UNCHECKED);
}

// Only the edit of the chosen unit accepts input; with the star chosen both are disabled.
void CFrameSetDialogBase::UpdateEnabling() {
    for (const Frame& frame : m_frames) {
        const FrameUnit unit = UnitOf(frame);
        if (CWnd* pEdit = GetDlgItem(frame.percentEdit))
            pEdit->EnableWindow(unit == FrameUnit::kPercentage);
        if (CWnd* pEdit = GetDlgItem(frame.pixelEdit))
            pEdit->EnableWindow(unit == FrameUnit::kPixels);
    }
}

void CFrameSetDialogBase::OnUnitClicked(int index, FrameUnit unit) {
    const Frame& frame = m_frames[static_cast<size_t>(index)];
    SetUnit(frame, unit);
    if (frame.partner >= 0) {
        const Frame& partner = m_frames[static_cast<size_t>(frame.partner)];
        // The partner's new unit depends on the clicked unit and on what the partner shows now.
        // The change stops there: in the mixed dialog a click in frame A can alter the lower row
        // but not B or C.
        SetUnit(partner, dlg::PartnerUnit(unit, UnitOf(partner)));
    }
    UpdateEnabling();
}

// Runs on each edit of a percentage field: reads all fields, derives the partner's percentage and
// writes everything back. The flag stays set across both exchanges, because the write-back raises
// EN_CHANGE again and would otherwise re-enter here. If 101 is typed over 75, the range check
// fails after 101 was stored, and the saved copy brings 75 back to the frame and the screen.
void CFrameSetDialogBase::OnPercentageChanged(int index) {
    if (m_bExchanging)
        return;
    m_bExchanging = TRUE;
    // Refused, every value goes back to what it was, the edited one included.
    const std::vector<Frame> before = m_frames;
    if (UpdateData(TRUE)) {
        const Frame& frame = m_frames[static_cast<size_t>(index)];
        if (frame.partner >= 0)
            m_frames[static_cast<size_t>(frame.partner)].percentage =
                dlg::PartnerPercentage(frame.percentage);
    } else {
        m_frames = before;
    }
    UpdateData(FALSE);
    m_bExchanging = FALSE;
}

// Matches the control against the frame table, so derived dialogs need no handlers of their own.
// Changes in the pixel edits are not picked up here; their values are read at the next exchange.
BOOL CFrameSetDialogBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const Frame& frame = m_frames[i];
        const int index = static_cast<int>(i);
        if (code == BN_CLICKED && id == frame.percentRadio) {
            OnUnitClicked(index, FrameUnit::kPercentage);
            return TRUE;
        }
        if (code == BN_CLICKED && id == frame.pixelRadio) {
            OnUnitClicked(index, FrameUnit::kPixels);
            return TRUE;
        }
        if (code == BN_CLICKED && id == frame.starRadio) {
            OnUnitClicked(index, FrameUnit::kStar);
            return TRUE;
        }
        if (code == EN_CHANGE && id == frame.percentEdit) {
            OnPercentageChanged(index);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

CFrameSetDialog::CFrameSetDialog(BOOL rows, CWnd* parent)
    : CFrameSetDialogBase(Registered(IDD, &kTwoFrameTemplate), rows ? IDB_ROWS : IDB_COLUMNS,
                          parent),
      m_bRows(rows) {
    // The frames are each other's partner, 0 with 1, and start at 25 and 75 to match the painted
    // picture. OnOK relies on A being first.
    m_frames.push_back(MakeFrame(IDC_UNIT_PERCENT_A, IDC_UNIT_PIXELS_A, IDC_UNIT_STAR_A,
                                 IDC_PERCENT_A, IDC_PIXELS_A, IDC_FILE_A, 25, 1));
    m_frames.push_back(MakeFrame(IDC_UNIT_PERCENT_B, IDC_UNIT_PIXELS_B, IDC_UNIT_STAR_B,
                                 IDC_PERCENT_B, IDC_PIXELS_B, IDC_FILE_B, 75, 0));
    m_strResult = "<frameset ";
}

BOOL CFrameSetDialog::OnInitDialog() {
    // The base call comes first and sets up the fields; the title is changed afterwards.
    CFrameSetDialogBase::OnInitDialog();
    if (!m_bRows)
        SetWindowText("Vertical Frame Set");
    return TRUE;
}

void CFrameSetDialog::OnOK() {
    // A refused value keeps the dialog open and leaves the result unchanged.
    if (!UpdateData(TRUE))
        return;
    m_strResult = dlg::TwoFrameSet(m_bRows != FALSE, SizeOf(m_frames[0]), SizeOf(m_frames[1]),
                                   m_frames[0].file, m_frames[1].file);
    // Ends the dialog directly, as the fields have already been exchanged above.
    EndDialog(IDOK);
}

CMixFrameSetDialog::CMixFrameSetDialog(CWnd* parent)
    : CFrameSetDialogBase(Registered(IDD, &kMixTemplate), IDB_MIXED, parent) {
    // Entries are looked up by kFrameA, kLowerRow, kFrameB and kFrameC, so each must stand at the
    // position its constant names. A shares the height with the lower row, and B shares that row's
    // width with C.
    m_frames.push_back(MakeFrame(1843, 1883, 1899, 1786, 1885, 1879, 25, kLowerRow));
    // The 0 stands for no file field, and DoDataExchange skips the file for this entry.
    m_frames.push_back(MakeFrame(1895, 1875, 1901, 1896, 1789, 0, 75, kFrameA));
    m_frames.push_back(MakeFrame(1844, 1884, 1900, 1788, 1886, 1881, 25, kFrameC));
    m_frames.push_back(MakeFrame(1846, 1889, 1902, 1792, 1793, 1893, 75, kFrameB));
    m_strResult = "<frameset rows=\"";
}

void CMixFrameSetDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The lower row contributes a size but no file, hence four sizes and three files.
    m_strResult = dlg::MixFrameSet(SizeOf(m_frames[kFrameA]), SizeOf(m_frames[kLowerRow]),
                                   SizeOf(m_frames[kFrameB]), SizeOf(m_frames[kFrameC]),
                                   m_frames[kFrameA].file, m_frames[kFrameB].file,
                                   m_frames[kFrameC].file);
    EndDialog(IDOK);
}

// --- Heading ------------------------------------------------------------------------------------

CHeadingSelection::CHeadingSelection(CWnd* parent)
    : CDialog(Registered(IDD, &kHeadingTemplate), parent) {}

void CHeadingSelection::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HEADINGS, m_headings);
}

BOOL CHeadingSelection::OnInitDialog() {
    // Attaches m_headings, which the loop below needs.
    CDialog::OnInitDialog();
    for (int level = 1; level <= dlg::kHeadingLevels; ++level) {
        CString text;
        text.Format("Heading %d", level);
        m_headings.AddString(text);
    }
    m_headings.SetCurSel(0);
    return TRUE;
}

void CHeadingSelection::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Rows count from 0 and levels from 1, so row 2, "Heading 3", gives level 3.
    m_strResult = dlg::HeadingElement(m_headings.GetCurSel() + 1);
    EndDialog(IDOK);
}

namespace corvane::dialogs {

// A nonzero rows stacks the frames, zero sets them side by side. The string is written only after
// OK.
BOOL RunFrameSet(BOOL rows, CString* html) {
    CFrameSetDialog dialog(rows, nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *html = dialog.GetResult();
    return TRUE;
}

// Follows the same contract as RunFrameSet: FALSE leaves the caller's string alone.
BOOL RunMixFrameSet(CString* html) {
    CMixFrameSetDialog dialog(nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *html = dialog.GetResult();
    return TRUE;
}

// The pointer is written without a test after OK, so it must not be null.
BOOL RunHeading(CString* html) {
    CHeadingSelection dialog(nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *html = dialog.GetResult();
    return TRUE;
}

}  // namespace corvane::dialogs
