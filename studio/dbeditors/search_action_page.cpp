/*
 * Shared behaviour of the Search action editor's pages. Constructing a page registers the grid
 * heading texts. Each activation first lets the property page accept the switch, then applies the
 * editable flag through the derived page's EnableControls and posts a layout request to the sheet.
 */
#include "studio/dbeditors/search_action_page.h"

#include "platform/core/resources.h"
#include "studio/dbeditors/search_action_sheet.h"

namespace {

const corvane::res::StringEntry kHeadings[] = {
    {CSearchActionPage::IDS_HEADING_CONJUNCTION, " "},
    {CSearchActionPage::IDS_HEADING_FUNC, "Func."},
    {CSearchActionPage::IDS_HEADING_COLUMN, "Column"},
    {CSearchActionPage::IDS_HEADING_OPERATOR, "Oper."},
    {CSearchActionPage::IDS_HEADING_VALUE, "Value"},
    {CSearchActionPage::IDS_HEADING_INCLUDE_EMPTY, "Incl. Empty"},
    {CSearchActionPage::IDS_HEADING_QUOTE_VALUE, "Quote Value"},
    {CSearchActionPage::IDS_HEADING_FUNCTION, "Function"},
    {CSearchActionPage::IDS_HEADING_TABLE, "Table"},
};

}  // namespace

IMPLEMENT_DYNAMIC(CSearchActionPage, CPropertyPage)

CSearchActionPage::CSearchActionPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {
    RegisterHeadingStrings();
}

void CSearchActionPage::RegisterHeadingStrings() {
    // The initializer of a function-local static runs once, so later pages and other callers
    // register nothing again. The comma operator supplies the true that is stored.
    static const bool registered = (corvane::res::RegisterStrings(kHeadings), true);
    (void)registered;
}

BOOL CSearchActionPage::OnSetActive() {
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    EnableControls();
    // The sheet lays the page out once the switch to it is complete.
    if (CWnd* pSheet = dynamic_cast<CSearchActionSheet*>(GetParent()))
        pSheet->PostMessage(WM_SEARCHSHEET_LAYOUT);
    return TRUE;
}
