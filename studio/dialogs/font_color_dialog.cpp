/*
 * Runs a modal dialog that turns a choice of faces, size, two colours and style boxes into a
 * mark-up string. RunFontColor drives it: the dialog attaches its members to the controls, fills
 * the lists, and then OnCommand sends clicks on the two swatches to the colour chooser. The
 * colours live in the swatch buttons themselves, while the other choices stay in the controls
 * until OnOK has BuildHtml collect everything. That collection has to happen while the dialog
 * window still exists; the finished string stays in the dialog object for the caller to copy.
 */
#include "studio/dialogs/font_color_dialog.h"

#include "platform/afx/common_dialogs.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/resources.h"
#include "studio/dialogs/core/font_color_html.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kList = kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr char kToolText[] = "Click color to change";

using F = CFontColorDialog;

// The check boxes run from 1308 to 1321 without a gap because BuildHtml finds them by adding an
// index to IDC_FIRST_STYLE; Code, 1316, is style 8. Renumbering one moves its tick to another
// style. The face list is sorted, while sizes keep the order they are added in.
const res::DialogItemTemplate kItems[] = {
    {"BUTTON", IDOK, "OK", 216, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 216, 24, 50, 14, kTab, 0},
    {"STATIC", 1864, "Font:", 7, 7, 100, 8, kChild, 0},
    {"LISTBOX", F::IDC_FACES, "", 7, 17, 110, 92, kList | LBS_SORT | LBS_MULTIPLESEL, 0},
    {"STATIC", 1794, "Size:", 124, 7, 40, 8, kChild, 0},
    {"LISTBOX", F::IDC_SIZES, "", 124, 17, 40, 92, kList, 0},
    {"STATIC", 1867, "Text Color:", 7, 116, 60, 8, kChild, 0},
    {"BUTTON", F::IDC_TEXT_COLOR, "", 7, 126, 50, 20, kTab | BS_OWNERDRAW, 0},
    {"STATIC", 1868, "Background Color:", 67, 116, 70, 8, kChild, 0},
    {"BUTTON", F::IDC_BACKGROUND_COLOR, "", 67, 126, 50, 20, kTab | BS_OWNERDRAW, 0},
    {"STATIC", 1863, "Style:", 171, 46, 40, 8, kChild, 0},
    {"BUTTON", 1308, "Strikethrought", 124, 116, 70, 10, kCheck, 0},
    {"BUTTON", 1309, "SupScript", 124, 128, 70, 10, kCheck, 0},
    {"BUTTON", 1310, "SubScript", 124, 140, 70, 10, kCheck, 0},
    {"BUTTON", 1311, "Bigger", 124, 152, 70, 10, kCheck, 0},
    {"BUTTON", 1312, "Smaller", 124, 164, 70, 10, kCheck, 0},
    {"BUTTON", 1313, "Emphasis", 124, 176, 70, 10, kCheck, 0},
    {"BUTTON", 1314, "Stronger", 124, 188, 70, 10, kCheck, 0},
    {"BUTTON", 1315, "Citation", 200, 116, 70, 10, kCheck, 0},
    {"BUTTON", 1316, "Code", 200, 128, 70, 10, kCheck, 0},
    {"BUTTON", 1317, "Definition", 200, 140, 70, 10, kCheck, 0},
    {"BUTTON", 1318, "Keyboard", 200, 152, 70, 10, kCheck, 0},
    {"BUTTON", 1319, "Monospaced Tyefaced", 200, 164, 70, 10, kCheck, 0},
    {"BUTTON", 1320, "Sample", 200, 176, 70, 10, kCheck, 0},
    {"BUTTON", 1321, "Variable", 200, 188, 70, 10, kCheck, 0},
};
const res::DialogTemplate kTemplate = {0, 0, 273, 207, kDialogStyle, 0, "Font",
                                       "MS Shell Dlg", 8, kItems};

}  // namespace

// --- CColorButton ---

BOOL CColorButton::PreTranslateMessage(MSG* pMsg) {
    // The tooltip has no window until OnInitDialog creates it, and stays without one if that
    // fails, so events are relayed only once a handle exists.
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect rect(lpDrawItemStruct->rcItem);
    FillSolid(pDC, rect, m_color);
    DrawBevel(pDC, rect, m_nDepth);
}

void CColorButton::FillSolid(CDC* pDC, const CRect& rect, COLORREF color) {
    CBrush brush(color);
    pDC->FillRect(rect, &brush);
}

void CColorButton::DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF color) {
    CPen pen(PS_SOLID, 1, color);
    // The previous pen goes back before the local one is destroyed, since GDI cannot delete a pen
    // that is still selected into a device context.
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    pDC->SelectObject(old);
}

// Draws one ring per pass and then shrinks its own copy of the rectangle by a pixel on each side.
// LineTo leaves out its end point, hence the offsets: for a 10 by 6 rectangle at the origin the
// top line covers x 0 to 9 at y 0 and the bottom line x 1 to 9 at y 5. The top-left colour
// therefore keeps the top-right and bottom-left corners.
void CColorButton::DrawBevel(CDC* pDC, CRect rect, int depth) {
    for (const dlg::BevelRing& ring : dlg::BevelRings(depth)) {
        DrawLine(pDC, rect.left, rect.top, rect.right, rect.top, ring.topLeft);
        DrawLine(pDC, rect.left, rect.top, rect.left, rect.bottom, ring.topLeft);
        DrawLine(pDC, rect.left + 1, rect.bottom - 1, rect.right, rect.bottom - 1,
                 ring.bottomRight);
        DrawLine(pDC, rect.right - 1, rect.top + 1, rect.right - 1, rect.bottom, ring.bottomRight);
        rect.DeflateRect(1, 1);
    }
}

// --- CFontColorDialog ---

CFontColorDialog::CFontColorDialog(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTemplate), parent) {}

CFontColorDialog::~CFontColorDialog() = default;

void CFontColorDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FACES, m_faces);
    DDX_Control(pDX, IDC_SIZES, m_sizes);
    DDX_Control(pDX, IDC_TEXT_COLOR, m_textColor);
    DDX_Control(pDX, IDC_BACKGROUND_COLOR, m_backgroundColor);
}

BOOL CFontColorDialog::OnInitDialog() {
    // The base call runs the data exchange that attaches the list and button members to their
    // windows, so it must come before anything is added to them.
    CDialog::OnInitDialog();
    for (const char* face : dlg::FontFaces())
        m_faces.AddString(face);
    // A multiple-selection list takes no current selection: no face starts selected.
    m_faces.SetCurSel(0);
    for (const CString& size : dlg::FontSizes())
        m_sizes.AddString(size);
    m_sizes.SetCurSel(0);
    for (auto [button, color] : {std::pair{&m_textColor, RGB(1, 1, 1)},
                                 std::pair{&m_backgroundColor, RGB(255, 255, 255)}}) {
        button->m_color = color;
        button->m_nDepth = 2;
        // A failed Create only costs the tip: the swatch still works.
        if (button->m_tooltip.Create(button))
            button->m_tooltip.AddTool(button, kToolText);
    }
    return TRUE;
}

BOOL CFontColorDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word carries the control id and the high word the notification code. Commands that
    // are not swatch clicks, OK and Cancel among them, go on to CDialog.
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_TEXT_COLOR) {
        ChooseColor(m_textColor);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BACKGROUND_COLOR) {
        ChooseColor(m_backgroundColor);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Opens the chooser on the swatch's present colour. Cancelling leaves the button untouched;
// otherwise the new colour is stored first and the repaint then reaches DrawItem, which reads it.
void CFontColorDialog::ChooseColor(CColorButton& button) {
    CColorDialog chooser(button.m_color, 0, nullptr);
    if (chooser.DoModal() != IDOK)
        return;
    button.m_color = chooser.GetColor();
    button.InvalidateRect(nullptr, TRUE);
}

void CFontColorDialog::BuildHtml() {
    dlg::FontChoice choice;
    const int selected = m_faces.GetSelCount();
    // The count is zero with nothing selected and negative on an error, so this test also keeps a
    // negative value from becoming a huge vector size.
    if (selected > 0) {
        std::vector<int> items(static_cast<size_t>(selected));
        m_faces.GetSelItems(selected, items.data());
        for (int item : items) {
            CString face;
            m_faces.GetText(item, face);
            choice.faces.push_back(face);
        }
    }
    const int size = m_sizes.GetCurSel();
    // GetCurSel returns -1 when no row is selected, and the size then keeps its default value.
    if (size >= 0)
        m_sizes.GetText(size, choice.size);
    choice.text = m_textColor.m_color;
    choice.background = m_backgroundColor.m_color;
    // A style whose control does not exist counts as unticked, since the GetDlgItem test comes
    // before the check state is read.
    for (int i = 0; i < dlg::kStyleCount; ++i)
        choice.styles[i] = GetDlgItem(IDC_FIRST_STYLE + i) != nullptr &&
                           IsDlgButtonChecked(IDC_FIRST_STYLE + i) == BST_CHECKED;
    m_strResult = dlg::BuildFontHtml(choice);
}

// BuildHtml comes before CDialog::OnOK, which ends the modal loop.
void CFontColorDialog::OnOK() {
    UpdateData(TRUE);
    BuildHtml();
    CDialog::OnOK();
}

namespace corvane::dialogs {

// The pointer must be valid, as it is written without a test. On any ending other than OK the
// caller's string is left as it was.
BOOL RunFontColor(CString* html) {
    CFontColorDialog dialog(nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *html = dialog.GetResult();
    return TRUE;
}

}  // namespace corvane::dialogs
