#pragma once
// CSearchActionPage: the base of the Search action editor's pages. A page's controls follow the
// editable flag the sheet gives it each time the page comes to the front, so a file that may not
// be edited shows every page disabled whichever tab the user opens.
//
// GUI thread only.

#include "platform/afx/property_sheet.h"

class CSearchActionPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSearchActionPage)
public:
    explicit CSearchActionPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

    BOOL OnSetActive() override;
    // Enables or disables the page's controls by the editable flag.
    virtual void EnableControls() = 0;

    void SetEditable(BOOL bEditable) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }

protected:
    BOOL m_bEditable = TRUE;
};
