// The Field Properties dialogs on the columns of the shipped builder examples, as the builders
// use them: the column's settings read from the action, edited in the real dialog, written back
// and saved through storage. OK's values come back when the file is opened again; Cancel leaves
// the saved file byte for byte as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/new_record_builder_action.h"
#include "model/search_builder_action.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/core/new_record_form.h"
#include "studio/builders/core/page_models.h"
#include "studio/builders/core/search_pages.h"
#include "studio/dialogs/field_properties_dialogs.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/services/shell_dialogs.h"
#include "support/corvane_home.h"

namespace modal = corvane::modal;
using E = CEditWizardDlg;
using L = CListWizardDlg;
using C = CCheckboxWizardDlg;

namespace {

// One column's three settings objects, and how the dialogs change them.
struct ColumnSettings {
    CTextOptions* text;
    CObList* values;
    CCheckboxValues* box;
};

class FieldPropertiesOnFiles : public PropertiesStudio {
protected:
    // Runs the three dialogs on the column: OK with changes, or Cancel after the same changes.
    void EditColumn(const ColumnSettings& column, bool ok) {
        const int answer = ok ? IDOK : IDCANCEL;
        modal::ExpectDialog(E::IDD, [answer](const modal::Request& request) {
            auto& dialog = *static_cast<CDialog*>(request.object);
            dialog.SetDlgItemText(E::IDC_WIDTH, "25");
            dialog.SetDlgItemText(E::IDC_MAX_LENGTH, "99");
            dialog.SetDlgItemText(E::IDC_DEFAULT_VALUE, "none yet");
            return answer;
        });
        Run(0, column.text);
        modal::ExpectDialog(L::IDD, [answer](const modal::Request& request) {
            auto& dialog = *static_cast<L*>(static_cast<CDialog*>(request.object));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(L::IDC_NEW, BN_CLICKED),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(L::IDC_NEW)->m_hWnd));
            dialog.m_name.SetWindowText("Large");
            dialog.m_value.SetWindowText("L");
            return answer;
        });
        Run(1, column.values);
        modal::ExpectDialog(C::IDD, [answer](const modal::Request& request) {
            auto& dialog = *static_cast<CDialog*>(request.object);
            dialog.SetDlgItemText(C::IDC_CHECKED_VALUE, "yes");
            dialog.CheckDlgButton(C::IDC_INITIALLY_CHECKED, BST_CHECKED);
            return answer;
        });
        Run(2, column.box);
    }
    static void ExpectEdited(const ColumnSettings& column) {
        EXPECT_EQ(column.text->m_nWidth, 25);
        EXPECT_EQ(column.text->m_nMaxLength, 99);
        EXPECT_EQ(std::string(column.text->m_strDefault.GetString()), "none yet");
        ASSERT_FALSE(column.values->IsEmpty());
        const auto* last = static_cast<const CFieldValue*>(column.values->GetTail());
        EXPECT_EQ(std::string(last->m_strLabel.GetString()), "Large");
        EXPECT_EQ(std::string(last->m_strValue.GetString()), "L");
        EXPECT_EQ(std::string(column.box->m_strCheckedValue.GetString()), "yes");
        EXPECT_TRUE(column.box->m_bChecked);
    }
    // Opens the file again (a fresh read through storage).
    void Reopen() {
        document->OnCloseDocument();
        Open(path);
        ASSERT_NE(window, nullptr);
    }

private:
    static void Run(int kind, CObject* settings) {
        EXPECT_TRUE(corvane::shell::Dialogs().runFieldProperties(kind, "price", settings, nullptr));
    }
};

// Only the settings of a column's own field kind are stored: the text box on the first column,
// a pop-up menu's values on the second and a check box on the third.
TEST_F(FieldPropertiesOnFiles, NewRecordBuilderColumns) {
    ASSERT_NO_FATAL_FAILURE(OpenExample("new_record.zaf"));
    const std::string original = corvane::test::ReadFile(path);
    const auto action = [this] {
        return dynamic_cast<TInsertGroupSpecification*>(Item("AddProduct")->GetSpecification());
    };
    ASSERT_NE(action(), nullptr);
    const auto columns = [](CFormInfo& form) {
        std::vector<CNRFormColumnInfo*> found;
        for (POSITION pos = form.GetColumns().GetHeadPosition(); pos != nullptr;)
            found.push_back(static_cast<CNRFormColumnInfo*>(form.GetColumns().GetNext(pos)));
        return found;
    };
    const auto settings = [](const std::vector<CNRFormColumnInfo*>& c) {
        return ColumnSettings{&c[0]->GetTextOptions(), &c[1]->GetValueList(),
                              &c[2]->GetCheckboxValues()};
    };
    const auto edit = [&](bool ok) {
        CFormInfo form;
        form.ReadFromAction(*action());
        const std::vector<CNRFormColumnInfo*> c = columns(form);
        ASSERT_GE(c.size(), 3u);
        if (ok) {
            c[1]->SetInputType(corvane::builders::kInputPopupMenu);
            c[2]->SetInputType(corvane::builders::kInputCheckbox);
        }
        EditColumn(settings(c), ok);
        CString tooLong;
        ASSERT_TRUE(form.WriteToAction(*action(), FALSE, &tooLong)) << tooLong.GetString();
    };
    edit(false);
    EXPECT_EQ(Save(path), original) << "Cancel changes nothing";

    edit(true);
    Save(path);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    CFormInfo form;
    form.ReadFromAction(*action());
    const std::vector<CNRFormColumnInfo*> c = columns(form);
    ASSERT_GE(c.size(), 3u);
    ExpectEdited(settings(c));
}

// The Record Detail page's updatable price column: its text box, then its values as a pop-up.
TEST_F(FieldPropertiesOnFiles, SearchBuilderDetailColumn) {
    ASSERT_NO_FATAL_FAILURE(OpenExample("search_builder.zaf"));
    const auto action = [this] {
        return dynamic_cast<TSearchGroupSpecification*>(Item("BrowseProducts")->GetSpecification());
    };
    ASSERT_NE(action(), nullptr);
    const auto edit = [&](bool ok, int kind, bool dialogs = true) {
        TDetailsInfo page;
        corvane::builders::LoadDetailPage(page, *action());
        ASSERT_EQ(page.OrderedColumns().size(), 3u);
        TColumnInfo* price = page.OrderedColumns().back();
        price->m_nInputKind = kind;
        if (dialogs) {
            EditColumn({&price->m_textOptions, &price->m_lstFieldValues, &price->m_checkboxValues},
                       ok);
        }
        corvane::builders::SaveDetailPage(page, *action());
    };
    const auto reread = [&] {
        Save(path);
        Reopen();
        auto page = std::make_unique<TDetailsInfo>();
        corvane::builders::LoadDetailPage(*page, *action());
        return page;
    };
    // The page written back without any dialog is the baseline; the page model on its own has
    // no buttons, and the detail page's button titles stay as the file had them.
    edit(false, corvane::builders::kInputText, false);
    const std::string baseline = Save(path);
    for (const char* title : {"<SaveButtonTitle>Save</SaveButtonTitle>",
                              "<ResetButtonTitle>Reset Values</ResetButtonTitle>",
                              "<DeleteButtonTitle>Delete</DeleteButtonTitle>"})
        EXPECT_NE(baseline.find(title), std::string::npos) << title;
    edit(false, corvane::builders::kInputText);
    EXPECT_EQ(Save(path), baseline) << "Cancel changes nothing";

    edit(true, corvane::builders::kInputText);
    auto page = reread();
    TColumnInfo* price = page->OrderedColumns().back();
    EXPECT_EQ(price->m_textOptions.m_nWidth, 25);
    EXPECT_EQ(price->m_textOptions.m_nMaxLength, 99);
    EXPECT_EQ(std::string(price->m_textOptions.m_strDefault.GetString()), "none yet");

    edit(true, corvane::builders::kInputPopupMenu);
    page = reread();
    price = page->OrderedColumns().back();
    ASSERT_EQ(price->m_lstFieldValues.GetCount(), 1);
    const auto* value = static_cast<const CFieldValue*>(price->m_lstFieldValues.GetHead());
    EXPECT_EQ(std::string(value->m_strLabel.GetString()), "Large");
    EXPECT_EQ(std::string(value->m_strValue.GetString()), "L");
}

}  // namespace
