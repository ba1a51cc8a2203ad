#pragma once
// CSearchActionPage: the base of the Search action editor's pages. A page's controls follow the
// editable flag the sheet gives it each time the page comes to the front, so a file that may not
// be edited shows every page disabled whichever tab the user opens.
//
// GUI thread only.

#include "platform/afx/property_sheet.h"

class CActionMatch;
class TSearchSpecification;

class CSearchActionPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSearchActionPage)
public:
    // The headings of the pages' grids, from the string table.
    enum {
        IDS_HEADING_CONJUNCTION = 63740,
        IDS_HEADING_FUNC = 63741,
        IDS_HEADING_COLUMN = 63742,
        IDS_HEADING_OPERATOR = 63743,
        IDS_HEADING_VALUE = 63744,
        IDS_HEADING_INCLUDE_EMPTY = 63745,
        IDS_HEADING_QUOTE_VALUE = 63746,
        IDS_HEADING_FUNCTION = 63747,
        IDS_HEADING_TABLE = 63748,
    };

    explicit CSearchActionPage(UINT nIDTemplate);
    // The headings above, for the other database editors whose grids share them.
    static void RegisterHeadingStrings();

    BOOL OnSetActive() override;
    // Enables or disables the page's controls by the editable flag.
    virtual void EnableControls() = 0;

    // Fills the page from the action's specification, which outlives the page; a reload replaces
    // all the page held, since another editor of the action reloads it on every edit.
    virtual void LoadFromSpecification(TSearchSpecification* pSpecification) = 0;
    // Writes the page into the specification it was loaded from. FALSE when a text does not fit
    // its stored field: that list stays as stored and GetRefusedColumn names the column, so the
    // editor can say which one and refuse to be left.
    virtual BOOL SaveToSpecification() = 0;
    const CString& GetRefusedColumn() const { return m_strRefusedColumn; }

    // Find and replace on the page's properties; a page without any keeps these.
    virtual BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) {
        (void)match;
        (void)bFromStart;
        return FALSE;
    }
    virtual void ShowMatch(const CActionMatch& match) { (void)match; }
    // The matched property's whole new text, and the text replacing the matched range.
    virtual void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                              LPCSTR lpszReplacement) {
        (void)match;
        (void)lpszNewText;
        (void)lpszReplacement;
    }

    void SetEditable(BOOL bEditable) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }

protected:
    BOOL m_bEditable = TRUE;
    CString m_strRefusedColumn;
};
