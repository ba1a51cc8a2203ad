/*
 * Moves the editor's text settings between the registry, a set of members and the page's controls.
 * LoadOptions fills the members, OnInitDialog shows them, OnCommand copies each handled edit back
 * and raises m_bModified, and SaveOptions writes the members out once that flag is set. The
 * category list's items point straight into m_classes, so an edit to a class needs just a repaint
 * to show in the preview. Face and size belong to the page and reach the classes through
 * SpreadFont; colour and weight are kept per class.
 */
#include "studio/dialogs/options_text_page.h"

#include <cstdlib>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/editor_font.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

// IDC_STATIC is -1 in the Windows headers, while template ids are unsigned. Items carrying it are
// not looked up by id here.
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kDropList = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Owner-drawn combos drop their item text unless CBS_HASSTRINGS is set.
constexpr DWORD kColorList = kDropList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
// Without LBS_NOTIFY the list would send no LBN_SELCHANGE, and OnCommand could not follow the
// selected category. LBS_NOINTEGRALHEIGHT keeps the height given in the template instead of
// rounding it down to whole rows.
constexpr DWORD kCategoryList = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL |
                                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                LBS_NOINTEGRALHEIGHT;
constexpr const char* kSection = "TextOptions";
// The caption of the tab-size message.
constexpr UINT IDS_APPLICATION_TITLE = 100;
using T = COptionsTextPage;

// Order matters: it is the tab order, and a label's mnemonic moves the focus to the next control
// that can take it, so a label has to stand directly before its control.
const res::DialogItemTemplate kTextItems[] = {
    {"BUTTON", kStatic, "Text", 7, 4, 152, 82, kGroup, 0},
    {"STATIC", kStatic, "&Font:", 13, 16, 40, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", T::IDC_FONT, "", 55, 14, 98, 90, kDropList, 0},
    {"STATIC", kStatic, "&Size:", 13, 33, 40, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", T::IDC_SIZE, "", 55, 31, 40, 90, kDropList, 0},
    {"STATIC", kStatic, "Ta&b Size:", 13, 50, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", T::IDC_TAB_SIZE, "", 55, 48, 30, 12, dlg::kLineStyle | ES_NUMBER, 0},
    {"BUTTON", T::IDC_AUTO_INDENT, "A&uto indent", 13, 68, 100, 10, dlg::kCheckBoxStyle, 0},
    {"BUTTON", kStatic, "Background", 7, 90, 152, 32, kGroup, 0},
    {"STATIC", kStatic, "C&olor:", 13, 104, 40, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", T::IDC_BACKGROUND, "", 55, 102, 98, 120, kColorList, 0},
    {"BUTTON", kStatic, "Syntax Coloring", 164, 4, 152, 154, kGroup, 0},
    {"STATIC", kStatic, "Ca&tegory:", 170, 16, 60, 8, dlg::kLabelStyle, 0},
    {"LISTBOX", T::IDC_CATEGORY, "", 170, 26, 140, 80, kCategoryList, 0},
    {"BUTTON", T::IDC_SHOW_COLORING, "S&how syntax coloring", 170, 110, 100, 10,
     dlg::kCheckBoxStyle, 0},
    {"STATIC", kStatic, "&Color:", 170, 126, 30, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", T::IDC_CLASS_COLOR, "", 202, 124, 108, 120, kColorList, 0},
    {"BUTTON", T::IDC_BOLD, "&Bold", 170, 143, 40, 10, dlg::kCheckBoxStyle, 0},
    {"BUTTON", T::IDC_DEFAULTS, "Use &Defaults", 250, 140, 60, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
// The width leaves the same margin on both sides: the right-hand group ends at 164 + 152 = 316,
// which is 7 short of 323, and the left one starts at 7.
const res::DialogTemplate kTextTemplate = {
    0, 0, 323, 164, dlg::kPageStyle, 0, "Text", "MS Sans Serif", 8, kTextItems};

}  // namespace

void CSyntaxColorInfo::UpdateFont() {
    // The old font has to go first, since CreateFont attaches a new handle to the same object.
    m_font.DeleteObject();
    // A negative height asks for the height of the characters without internal leading, so size 12
    // is passed as -12. Weight 700 is bold and 400 is normal.
    m_font.CreateFont(-m_nSize, 0, 0, 0, m_bBold != 0 ? 700 : 400, FALSE, FALSE, FALSE,
                      0 /* ANSI */, 0, 0, 0, 0x31 /* fixed pitch, modern */,
                      m_strFaceName.GetString());
}

// Only the colour request needs an entry; the controls' notices are handled in the virtual
// OnCommand.
BEGIN_MESSAGE_MAP(COptionsTextPage, COptionsPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

COptionsTextPage::COptionsTextPage() : COptionsPage(res::RegisterDialogOnce(IDD, &kTextTemplate)) {
    // Gives the classes usable values before the registry is read. No font exists yet; that takes
    // a call to UpdateFont.
    for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues()) {
        CSyntaxColorInfo& info = m_classes[value.which];
        info.m_strFaceName = m_strFontName;
        info.m_nSize = m_nFontSize;
        info.m_crColor = value.defaultColor;
    }
}

const std::vector<std::string>& COptionsTextPage::FixedPitchFaces() {
    return corvane::shell::FixedPitchFaces();
}

// Ties the wrappers to their windows and transfers no values; OnInitDialog and OnCommand do that
// by hand. Until this has run the wrappers have no handle, which is what OnCommand and
// RedrawPreview test for.
void COptionsTextPage::DoDataExchange(CDataExchange* pDX) {
    COptionsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FONT, m_fontList);
    DDX_Control(pDX, IDC_SIZE, m_sizeList);
    DDX_Control(pDX, IDC_BACKGROUND, m_backgroundList);
    DDX_Control(pDX, IDC_CATEGORY, m_categoryList);
    DDX_Control(pDX, IDC_CLASS_COLOR, m_classColorList);
}

void COptionsTextPage::LoadOptions() {
    m_bLoaded = TRUE;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // Reading alone leaves a missing key missing; the construction values stand.
    if (!profile.OpenExisting(kSection)) {
        // The fonts are needed on this path too, as GetItemFont hands out m_font and it has no
        // handle before UpdateFont.
        for (CSyntaxColorInfo& info : m_classes)
            info.UpdateFont();
        return;
    }
    // The member's present value is both the default and the initial content of the output, so a
    // missing entry changes nothing: without "TabSize" the tab size stays 3.
    auto number = [&](const char* name, int& member) {
        DWORD value = static_cast<DWORD>(member);
        profile.GetDword(kSection, name, value, &value);
        member = static_cast<int>(value);
    };
    number("EnableColor", m_bShowColoring);
    DWORD background = m_crBackground;
    profile.GetDword(kSection, "BackgroundCRF", background, &background);
    m_crBackground = background;
    for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues()) {
        CSyntaxColorInfo& info = m_classes[value.which];
        DWORD color = info.m_crColor;
        profile.GetDword(kSection, value.colorName, color, &color);
        info.m_crColor = color;
    }
    // These fonts get the loaded weight but still the face and size the classes already held. The
    // page's own face and size are read below and reach the classes when OnInitDialog calls
    // SpreadFont.
    for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues()) {
        CSyntaxColorInfo& info = m_classes[value.which];
        number(value.boldName, info.m_bBold);
        info.UpdateFont();
    }
    // Read into a separate string, because the default passed in points into m_strFontName's own
    // buffer.
    CString face;
    profile.GetString(kSection, "FontName", m_strFontName.GetString(), face);
    m_strFontName = face;
    number("FontSize", m_nFontSize);
    number("AutoIndent", m_bAutoIndent);
    number("TabSize", m_nTabSize);
}

BOOL COptionsTextPage::SaveOptions() {
    if (!m_bModified)
        return TRUE;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    BOOL written = TRUE;
    // A failed write is remembered but does not stop the others, so SaveOptions returns FALSE
    // after having tried every value.
    auto put = [&](const char* name, DWORD value) {
        if (!profile.SetDword(kSection, name, value))
            written = FALSE;
    };
    put("EnableColor", static_cast<DWORD>(m_bShowColoring));
    put("BackgroundCRF", m_crBackground);
    for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues())
        put(value.colorName, m_classes[value.which].m_crColor);
    for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues())
        put(value.boldName, static_cast<DWORD>(m_classes[value.which].m_bBold));
    if (!profile.SetString(kSection, "FontName", m_strFontName.GetString()))
        written = FALSE;
    put("FontSize", static_cast<DWORD>(m_nFontSize));
    put("AutoIndent", static_cast<DWORD>(m_bAutoIndent));
    // OnCommand stores the tab size as typed, so it is brought into range here, before the write.
    // The member takes the corrected size, and the message below names the value that was stored.
    const dlg::TabSizeInRange tab = dlg::BringTabSizeIntoRange(m_nTabSize);
    m_nTabSize = tab.size;
    put("TabSize", static_cast<DWORD>(m_nTabSize));
    if (tab.changed) {
        CString caption;
        if (const char* text = res::FindString(IDS_APPLICATION_TITLE))
            caption = text;
        ::MessageBox(nullptr, dlg::TabSizeMessage(m_nTabSize).GetString(), caption.GetString(),
                     MB_OK | MB_ICONEXCLAMATION);
    }
    return written;
}

// The base call comes first so that the controls can be used, then the load, since everything
// below shows loaded members.
BOOL COptionsTextPage::OnInitDialog() {
    COptionsPage::OnInitDialog();
    LoadOptions();

    m_backgroundList.FillColors(TRUE);
    m_backgroundList.m_crDefault = ::GetSysColor(COLOR_WINDOW);
    m_backgroundList.Invalidate();
    // An automatic background is passed as -1, that is 0xFFFFFFFF. No RGB colour equals it,
    // because their high byte is zero.
    m_backgroundList.SelectColor(
        m_crBackground == dlg::kAutomaticBackground ? static_cast<COLORREF>(-1) : m_crBackground);

    FillFontList();

    m_categoryList.ResetContent();
    for (dlg::SyntaxClass which : dlg::CategoryOrder()) {
        const int index = m_categoryList.AddString(dlg::SyntaxClassOf(which).caption);
        // The list follows CategoryOrder, so a row number is not a SyntaxClass; the item data
        // links the two. The pointer is stored as IColorListItem* and must be read back as that
        // type, as SelectedClass does.
        m_categoryList.SetItemDataPtr(index, static_cast<IColorListItem*>(&m_classes[which]));
    }
    // Setting the selection from code sends no LBN_SELCHANGE, hence the explicit ShowSelectedClass
    // below, once the colour combo has been filled.
    m_categoryList.SetCurSel(0);
    SpreadFont();

    m_classColorList.FillColors(FALSE);
    ShowSelectedClass();

    m_sizeList.ResetContent();
    std::vector<CString> sizes;
    for (const char* entry : dlg::FontSizeEntries()) {
        m_sizeList.AddString(entry);
        sizes.emplace_back(entry);
    }
    // The chosen position indexes the sizes vector. It fits the combo as well because kDropList
    // has no CBS_SORT, so both keep the order of insertion.
    m_sizeList.SetCurSel(dlg::ChooseSizeEntry(sizes, m_strFontName, m_nFontSize));

    // CheckDlgButton sends no BN_CLICKED, so filling the boxes does not pass through OnCommand.
    CheckDlgButton(IDC_AUTO_INDENT, m_bAutoIndent != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SHOW_COLORING, m_bShowColoring != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Its change notice marks the page modified, so a page once shown is always written.
    SetDlgItemInt(IDC_TAB_SIZE, static_cast<UINT>(m_nTabSize), TRUE);
    return TRUE;
}

namespace {

std::vector<CString> FaceEntries() {
    std::vector<CString> faces;
    for (const std::string& face : COptionsTextPage::FixedPitchFaces())
        faces.emplace_back(face.c_str());
    return faces;
}

}  // namespace

CString COptionsTextPage::ShownFace(const CString& fontName) {
    return corvane::shell::ShownEditorFace(fontName);
}

// The stored name stays in m_strFontName even if another entry is shown for it. Saving therefore
// writes the same name back unless the user picks a face.
void COptionsTextPage::FillFontList() {
    m_fontList.ResetContent();
    const std::vector<CString> faces = FaceEntries();
    for (const CString& face : faces)
        m_fontList.AddString(face);
    m_fontList.SetCurSel(dlg::ChooseFaceEntry(faces, m_strFontName));
}

// Null when no row is selected. The cast goes back through IColorListItem*, the type the pointer
// was stored as.
CSyntaxColorInfo* COptionsTextPage::SelectedClass() {
    const int index = m_categoryList.GetCurSel();
    if (index < 0)
        return nullptr;
    return static_cast<CSyntaxColorInfo*>(
        static_cast<IColorListItem*>(m_categoryList.GetItemDataPtr(index)));
}

void COptionsTextPage::ShowSelectedClass() {
    const CSyntaxColorInfo* info = SelectedClass();
    if (info == nullptr)
        return;
    m_classColorList.SelectColor(info->m_crColor);
    CheckDlgButton(IDC_BOLD, info->m_bBold != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Colour and weight stay as they are; each font is rebuilt because face and size are fixed when it
// is created.
void COptionsTextPage::SpreadFont() {
    for (CSyntaxColorInfo& info : m_classes) {
        info.m_strFaceName = m_strFontName;
        info.m_nSize = m_nFontSize;
        info.UpdateFont();
    }
    RedrawPreview();
}

void COptionsTextPage::RedrawPreview() {
    if (m_categoryList.GetSafeHwnd() != nullptr)
        m_categoryList.Invalidate();
}

BOOL COptionsTextPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Controls can send notices before their wrappers are attached. Those go to the base, so they
    // cannot overwrite the members or mark the page modified.
    if (m_categoryList.GetSafeHwnd() == nullptr)
        return COptionsPage::OnCommand(wParam, lParam);
    // The id has to be tested along with the code: CBN_SELCHANGE and LBN_SELCHANGE are both 1.
    if (code == CBN_SELCHANGE && id == IDC_FONT) {
        const int index = m_fontList.GetCurSel();
        if (index >= 0)
            m_fontList.GetLBText(index, m_strFontName);
        m_bModified = TRUE;
        SpreadFont();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_SIZE) {
        // The size used if the combo has no selection.
        m_nFontSize = 12;
        const int index = m_sizeList.GetCurSel();
        if (index >= 0) {
            CString text;
            m_sizeList.GetLBText(index, text);
            m_nFontSize = std::atoi(text.GetString());
        }
        m_bModified = TRUE;
        SpreadFont();
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_TAB_SIZE) {
        // An empty box reads as 0. Such values are accepted while the user types, as SaveOptions
        // corrects the size.
        m_nTabSize = static_cast<int>(GetDlgItemInt(IDC_TAB_SIZE, nullptr, TRUE));
        m_bModified = TRUE;
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_BACKGROUND) {
        // The default entry is stored as the automatic marker and not as its present colour, so
        // the background can go on following the system's window colour.
        m_crBackground = m_backgroundList.IsDefaultSelected() ? dlg::kAutomaticBackground
                                                              : m_backgroundList.GetSelectedColor();
        m_bModified = TRUE;
        RedrawPreview();
        return TRUE;
    }
    // Moving between categories edits nothing, so m_bModified is left alone.
    if (code == LBN_SELCHANGE && id == IDC_CATEGORY) {
        ShowSelectedClass();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_CLASS_COLOR) {
        if (CSyntaxColorInfo* info = SelectedClass()) {
            const int index = m_classColorList.GetCurSel();
            info->m_crColor = index >= 0 ? m_classColorList.GetSelectedColor() : 0;
        }
        m_bModified = TRUE;
        RedrawPreview();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return COptionsPage::OnCommand(wParam, lParam);
    // Cases that break fall through to the shared m_bModified below; an unknown button returns
    // from the default case without setting it.
    switch (id) {
        case IDC_AUTO_INDENT:
            m_bAutoIndent = IsDlgButtonChecked(IDC_AUTO_INDENT) == BST_CHECKED ? 1 : 0;
            break;
        case IDC_SHOW_COLORING:
            m_bShowColoring = IsDlgButtonChecked(IDC_SHOW_COLORING) == BST_CHECKED ? 1 : 0;
            break;
        case IDC_BOLD:
            if (CSyntaxColorInfo* info = SelectedClass()) {
                info->m_bBold = IsDlgButtonChecked(IDC_BOLD) == BST_CHECKED ? 1 : 0;
                // The weight is part of the font, so it must be rebuilt before the repaint; a
                // colour change needs the repaint alone.
                info->UpdateFont();
            }
            RedrawPreview();
            break;
        // Resets the colouring switch and the class colours. Face, size, weight, tab size and
        // background keep their values. ShowSelectedClass then brings the colour combo into line
        // with the selected class.
        case IDC_DEFAULTS:
            m_bShowColoring = 1;
            CheckDlgButton(IDC_SHOW_COLORING, BST_CHECKED);
            for (const dlg::SyntaxClassValue& value : dlg::SyntaxClassValues())
                m_classes[value.which].m_crColor = value.defaultColor;
            SpreadFont();
            ShowSelectedClass();
            break;
        default:
            return COptionsPage::OnCommand(wParam, lParam);
    }
    m_bModified = TRUE;
    return TRUE;
}

HBRUSH COptionsTextPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = COptionsPage::OnCtlColor(pDC, pWnd, nCtlColor);
    // The handle is compared because the message identifies only the kind of control, and other
    // list boxes should keep the base's brush.
    if (nCtlColor != CTLCOLOR_LISTBOX || pWnd == nullptr ||
        pWnd->GetSafeHwnd() != m_categoryList.GetSafeHwnd())
        return brush;
    const bool automatic = m_crBackground == dlg::kAutomaticBackground;
    pDC->SetBkColor(automatic ? ::GetSysColor(COLOR_WINDOW) : m_crBackground);
    pDC->SetBkMode(OPAQUE);
    // The brush is a member because Windows uses the returned handle after this function ends. It
    // is rebuilt on each request, so it follows the latest choice of background.
    m_previewBrush.DeleteObject();
    m_previewBrush.CreateSolidBrush(automatic ? 0xFFFFFF : m_crBackground);
    return static_cast<HBRUSH>(m_previewBrush.GetSafeHandle());
}
