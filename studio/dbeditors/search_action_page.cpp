#include "studio/dbeditors/search_action_page.h"

#include "studio/dbeditors/search_action_sheet.h"

IMPLEMENT_DYNAMIC(CSearchActionPage, CPropertyPage)

BOOL CSearchActionPage::OnSetActive() {
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    EnableControls();
    // The sheet lays the page out once the switch to it is complete.
    if (CWnd* pSheet = dynamic_cast<CSearchActionSheet*>(GetParent()))
        pSheet->PostMessage(CSearchActionSheet::WM_SEARCHSHEET_LAYOUT);
    return TRUE;
}
