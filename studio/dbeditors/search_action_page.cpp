#include "studio/dbeditors/search_action_page.h"

IMPLEMENT_DYNAMIC(CSearchActionPage, CPropertyPage)

BOOL CSearchActionPage::OnSetActive() {
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    EnableControls();
    return TRUE;
}
