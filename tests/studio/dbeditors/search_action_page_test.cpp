// The Search editor's page base in a property sheet: each page brought to the front applies the
// editable flag to its controls, so a read-only file shows every tab disabled.

#include "studio/dbeditors/search_action_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/core/resources.h"
#include "studio/assembled_studio.h"
#include "studio/dbeditors/database_editors.h"

namespace {

constexpr UINT kEdit = 1001;
const corvane::res::DialogItemTemplate kItems[] = {
    {"EDIT", kEdit, "", 7, 7, 80, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
// One control is enough here, since its enabled state is all the test reads back. The item count
// is left to the initialiser's array, so another control goes into kItems.
const corvane::res::DialogTemplate kPageTemplate = {0, 0,      120,     60, WS_CHILD,
                                                    0, "Page", nullptr, 0,  kItems};

class EditPage : public CSearchActionPage {
public:
    EditPage() : CSearchActionPage(corvane::res::RegisterDialogOnce(64901, &kPageTemplate)) {}
    // Copies the flag onto the control in both directions, so a page that was disabled can be
    // enabled again. EditEnabled reads the result from the control, not from the flag.
    void EnableControls() override { GetDlgItem(kEdit)->EnableWindow(m_bEditable); }
    void LoadFromSpecification(TSearchSpecification*) override {}
    BOOL SaveToSpecification() override { return TRUE; }
    bool EditEnabled() { return GetDlgItem(kEdit)->IsWindowEnabled(); }
};

class SearchActionPageTest : public AssembledStudioTest {
protected:
    SearchActionPageTest() : AssembledStudioTest("search_page") {}
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
};

TEST_F(SearchActionPageTest, EveryPageBroughtForwardFollowsTheEditableFlag) {
    // Declared outside the sheet's block because the sheet is given their addresses; they outlive
    // it.
    EditPage first;
    EditPage second;
    {
        CPropertySheet sheet;
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        ASSERT_TRUE(sheet.Create(frame, WS_CHILD | WS_VISIBLE));
        EXPECT_TRUE(first.EditEnabled());

        for (EditPage* page : {&first, &second})
            page->SetEditable(FALSE);
        // Page 0 was added first, so going to 1 and then back to 0 makes each page come forward
        // once after its flag was cleared.
        ASSERT_TRUE(sheet.SetActivePage(1));
        EXPECT_FALSE(second.EditEnabled());
        ASSERT_TRUE(sheet.SetActivePage(0));
        EXPECT_FALSE(first.EditEnabled());

        // Page 0 is already in front here, so the test leaves it and returns to make it come
        // forward again with the new flag.
        first.SetEditable(TRUE);
        ASSERT_TRUE(sheet.SetActivePage(1));
        ASSERT_TRUE(sheet.SetActivePage(0));
        EXPECT_TRUE(first.EditEnabled());
        sheet.DestroyWindow();
    }
}

}  // namespace
