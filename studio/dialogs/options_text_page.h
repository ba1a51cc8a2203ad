#pragma once
// The Preferences sheet's Text page: the editor font, tab size, auto indent, background and the
// colour and weight of each colouring class, under "TextOptions". The category list previews
// each class in its own colour and font on the chosen background.
//
// GUI thread only.

#include <string>
#include <vector>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/gdi_objects.h"
#include "studio/controls/painted/colour_list_box.h"
#include "studio/dialogs/options_dialog.h"
#include "studio/services/editor_font.h"

// One colouring class as the page edits it; the category list draws it.
class CSyntaxColorInfo : public IColorListItem {
public:
    CSyntaxColorInfo() = default;
    ~CSyntaxColorInfo() override = default;
    CSyntaxColorInfo(const CSyntaxColorInfo&) = delete;
    CSyntaxColorInfo& operator=(const CSyntaxColorInfo&) = delete;

    // Rebuilds the font from the face, size and weight.
    void UpdateFont();

    CFont* GetItemFont() override { return &m_font; }
    COLORREF GetItemColor() const override { return m_crColor; }

    CFont m_font;
    CString m_strFaceName;
    int m_nSize = 0;
    COLORREF m_crColor = 0;
    int m_bBold = 0;
};

class COptionsTextPage : public COptionsPage {
public:
    static constexpr UINT IDD = 10024;
    static constexpr UINT IDC_FONT = 1198;
    static constexpr UINT IDC_SIZE = 1210;
    static constexpr UINT IDC_TAB_SIZE = 1470;
    static constexpr UINT IDC_AUTO_INDENT = 1471;
    static constexpr UINT IDC_BACKGROUND = 1663;
    static constexpr UINT IDC_CATEGORY = 1660;
    static constexpr UINT IDC_SHOW_COLORING = 1677;
    static constexpr UINT IDC_CLASS_COLOR = 1662;
    static constexpr UINT IDC_BOLD = 1844;
    static constexpr UINT IDC_DEFAULTS = 1678;

    COptionsTextPage();

    BOOL OnInitDialog() override;
    void LoadOptions() override;
    BOOL SaveOptions() override;

    BOOL IsPageModified() const { return m_bModified; }
    const CSyntaxColorInfo& ClassInfo(corvane::dialogs::SyntaxClass which) const {
        return m_classes[which];
    }
    COLORREF Background() const { return m_crBackground; }
    const CString& FontName() const { return m_strFontName; }
    int TabSize() const { return m_nTabSize; }

    // The process's usable fixed-pitch faces, enumerated once.
    static const std::vector<std::string>& FixedPitchFaces();
    // The name the page holds until the registry names a face.
    static constexpr const char* kDefaultFontName = corvane::shell::kDefaultEditorFace;
    // The face the page shows selected for a font name: the listed face of that name, else the
    // entry the page selects in its stead; empty when it selects none. The text editors write
    // in it, so that they show the face the page names.
    static CString ShownFace(const CString& fontName);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    void FillFontList();
    void ShowSelectedClass();
    CSyntaxColorInfo* SelectedClass();
    // Every class takes the page's face and size.
    void SpreadFont();
    void RedrawPreview();

    CComboBox m_fontList;
    CComboBox m_sizeList;
    CColorSelCombo m_backgroundList;
    CColorListBox m_categoryList;
    CColorSelCombo m_classColorList;
    CBrush m_previewBrush;
    BOOL m_bModified = FALSE;
    CString m_strFontName = kDefaultFontName;
    int m_nFontSize = 12;
    int m_nTabSize = 3;
    int m_bAutoIndent = 1;
    COLORREF m_crBackground = 0xFFFFFF;
    int m_bShowColoring = 1;
    CSyntaxColorInfo m_classes[corvane::dialogs::kSyntaxClassCount];
};
