#pragma once
// The pages of the Mail action editor's tab sheet: General (sender, recipients, subject),
// Options (content type, character set, wrap width, custom header lines) and Attachments (a grid
// of file names). Each binds to the action's TEmailSpecification, writes its fields back and
// answers find and replace for its own mail properties (180 to 189).
//
// A page may be bound before its window exists (the sheet makes Options and Attachments when
// they are first shown); its dialog then fills the controls from the values bound earlier, and
// until then it writes nothing back. A field the user left as loaded keeps its stored text, so
// an editor opened and closed leaves the action as it was. Every change of a field tells the
// editor, which marks the action.
//
// GUI thread only.

#include <memory>
#include <string>

#include "platform/afx/property_sheet.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/integer_edit.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/filename_grid.h"
#include "studio/editors/core/property_tables.h"

class CActionItem;
class CActionMatch;
class TEmailSpecification;

class CEmailTabPageBase : public CPropertyPage {
    DECLARE_DYNAMIC(CEmailTabPageBase)
public:
    explicit CEmailTabPageBase(UINT nIDTemplate);

    virtual void SetAction(CActionItem* pItem, void* pItemList) = 0;
    virtual BOOL SaveAction() = 0;
    virtual void FocusLastControl() {}
    // Forward: whether the focus is on the page's last control; else on its first.
    virtual BOOL IsBoundaryControl(BOOL bForward) {
        (void)bForward;
        return FALSE;
    }
    virtual BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) {
        (void)match;
        (void)bFromTop;
        return FALSE;
    }
    virtual void ShowMatch(const CActionMatch& match) { (void)match; }
    virtual void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                              LPCSTR lpszReplacement) {
        (void)match;
        (void)lpszNewText;
        (void)lpszReplacement;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The row of the match's property when its control is on this page; null otherwise.
    const corvane::editors::PropertyRow* MatchRow(const CActionMatch& match) const;
    // The control became the current one; the editor's upper pane is the active view again.
    void TrackFocus(CWnd* pControl);
    // Tells the editor the action changed, unless the page is filling its own controls.
    void NotifyChanged();
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    TEmailSpecification* m_pSpecification = nullptr;
    CWnd* m_pCurrentControl = nullptr;
    BOOL m_bFilling = FALSE;
};

class CEmailGeneralPage : public CEmailTabPageBase {
    DECLARE_DYNAMIC(CEmailGeneralPage)
public:
    static constexpr UINT kTemplate = 398;
    static constexpr UINT IDC_FROM = corvane::editors::controls::Mail::kFrom;
    static constexpr UINT IDC_TO = corvane::editors::controls::Mail::kTo;
    static constexpr UINT IDC_CC = corvane::editors::controls::Mail::kCc;
    static constexpr UINT IDC_BCC = corvane::editors::controls::Mail::kBcc;
    static constexpr UINT IDC_SUBJECT = corvane::editors::controls::Mail::kSubject;
    // What the edits let the user type; a longer stored text is shown and kept whole.
    static constexpr int kTextLimit = 255;

    CEmailGeneralPage();

    void SetAction(CActionItem* pItem, void* pItemList) override;
    BOOL SaveAction() override;
    void FocusLastControl() override;
    BOOL IsBoundaryControl(BOOL bForward) override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnFieldFocus(UINT nID);
    void OnFieldChange(UINT nID);
    CEdit* Field(int index);
    void Fill();
    DECLARE_MESSAGE_MAP()

    CEdit m_edits[5];
    CString m_values[5];
    int m_nMatchStart = 0;
    int m_nMatchEnd = 0;
};

class CEmailOptionsPage : public CEmailTabPageBase {
    DECLARE_DYNAMIC(CEmailOptionsPage)
public:
    static constexpr UINT kTemplate = 744;
    static constexpr UINT IDC_CONTENT_TYPE = corvane::editors::controls::Mail::kContentType;
    static constexpr UINT IDC_CHARACTER_SET = corvane::editors::controls::Mail::kCharacterSet;
    static constexpr UINT IDC_WRAP = corvane::editors::controls::Mail::kWrap;
    static constexpr UINT IDC_HEADER_LINES = corvane::editors::controls::Mail::kHeaderLines;
    static constexpr UINT kWrapMessage = 64258;
    static constexpr int kBoxLimit = 255;
    static constexpr int kHeaderLimit = 32768;

    CEmailOptionsPage();

    void SetAction(CActionItem* pItem, void* pItemList) override;
    BOOL SaveAction() override;
    // FALSE, after the message, when the wrap field is enabled and out of range.
    BOOL ValidateWrap();
    // The same test without a word to the user.
    BOOL IsWrapAcceptable();
    void FocusLastControl() override;
    BOOL IsBoundaryControl(BOOL bForward) override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

    CSmartComboBox& ContentTypeBox() { return m_contentType; }
    CSmartComboBox& CharacterSetBox() { return m_characterSet; }
    CIntegerEdit& WrapField() { return m_wrap; }
    CSmartEdit& HeaderLines() { return m_headerLines; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnFieldFocus(UINT nID);
    void OnFieldChange();
    void OnCharacterSetChange();
    void OnCharacterSetTyped();
    void UpdateWrapEnabling();
    void Fill();
    unsigned WrapInField();
    static CString BoxText(CComboBox& box);
    static void ShowInBox(CComboBox& box, const CString& text);
    DECLARE_MESSAGE_MAP()

    CSmartComboBox m_contentType;
    CSmartComboBox m_characterSet;
    CIntegerEdit m_wrap;
    CSmartEdit m_headerLines;
    // The values shown, and as they were when loaded: a field still showing its loaded value
    // keeps the stored text.
    CString m_strContentType, m_strCharacterSet, m_strHeaderLines;
    unsigned m_nWrap = 72;
    CString m_strLoadedContentType, m_strLoadedCharacterSet, m_strLoadedHeaderLines,
        m_strLoadedWrap;
};

// Each rename in a cell tells the editor.
class CAttachmentGridCtrl : public CFilenameGridListCtrl {
public:
    BOOL SetCellText(int row, int column, const CString& text) override;
};

class CEmailAttachmentsPage : public CEmailTabPageBase {
    DECLARE_DYNAMIC(CEmailAttachmentsPage)
public:
    static constexpr UINT kTemplate = 745;
    static constexpr UINT IDC_GRID = corvane::editors::controls::Mail::kAttachments;

    CEmailAttachmentsPage();
    ~CEmailAttachmentsPage() override;

    void SetAction(CActionItem* pItem, void* pItemList) override;
    BOOL SaveAction() override;
    void FocusLastControl() override;
    BOOL IsBoundaryControl(BOOL) override { return TRUE; }
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;
    BOOL OnSetActive() override;

    CAttachmentGridCtrl& Grid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void ClearRows();
    // The Mail table's row of a match in the grid; null for another property or no grid.
    const corvane::editors::PropertyRow* GridRow(const CActionMatch& match);
    DECLARE_MESSAGE_MAP()

    CAttachmentGridCtrl m_grid;
    CPtrList m_rows;
    CActionItem* m_pItem = nullptr;
};

class CEmailTabSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CEmailTabSheet)
public:
    CEmailTabSheet();
    ~CEmailTabSheet() override;

    void SetAction(CActionItem* pItem, void* pItemList);
    BOOL SaveAction();
    BOOL ValidateInput();
    // Whether every page that can write would write (no message).
    BOOL IsInputAcceptable();
    void SelectPageForProperty(int propertyId);
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);
    void FocusActivePage();

    CEmailGeneralPage m_general;
    CEmailOptionsPage m_options;
    CEmailAttachmentsPage m_attachments;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnRButtonUp(UINT nFlags, CPoint point);
    CEmailTabPageBase* ActivePage() const;
    DECLARE_MESSAGE_MAP()
};
