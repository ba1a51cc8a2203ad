#pragma once
// The assembled studio with the Find dialog the program makes: it opens through the main frame
// as the Find command opens it, is typed into and pressed as the user does, and the texts of the
// message boxes a press shows are answered and read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "platform/win32/modal_service.h"
#include "studio/dialogs/find_dialog.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

class FindStudio : public PropertiesStudio {
protected:
    void SetUp() override {
        PropertiesStudio::SetUp();
        // The editors opened here belong to actions without a data source, which would ask for
        // one; choosing data sources is the selection dialog's tests' business.
        corvane::shell::Dialogs().chooseDataSource = nullptr;
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        profile.DeleteKey("FindStrings");
        profile.DeleteValue("", "FindDlgPos");
        auto make = corvane::shell::Dialogs().createFindDialog;
        ASSERT_TRUE(make);
        corvane::shell::Dialogs().createFindDialog = [this, make](CFrameWnd* parent) {
            corvane::shell::CSearchDialog* made = make(parent);
            dialog = dynamic_cast<CFindDialog*>(made);
            return made;
        };
    }
    void TearDown() override {
        CloseDialog();
        PropertiesStudio::TearDown();
    }

    void OpenDialog() {
        frame->ShowFindDialog(1, nullptr, 0);
        QApplication::processEvents();
        ASSERT_NE(dialog, nullptr);
    }
    void CloseDialog() {
        if (dialog != nullptr)
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        QApplication::processEvents();
        dialog = nullptr;
    }
    // Types the text into the combo box as the user does.
    void Type(const char* text) {
        CWnd* combo = dialog->GetDlgItem(CFindDialog::IDC_FIND_TEXT);
        combo->SetWindowText(text);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CFindDialog::IDC_FIND_TEXT, CBN_EDITCHANGE),
                            reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    void Check(UINT id, bool on) {
        dialog->CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void Click(UINT id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
        QApplication::processEvents();
    }
    // Presses Find Next; the texts of the message boxes it showed.
    std::vector<std::string> FindNext() {
        corvane::modal::ClearRecords();
        CWnd* button = dialog->GetDlgItem(CFindDialog::IDC_FIND_NEXT);
        EXPECT_TRUE(button->IsWindowEnabled());
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (const corvane::modal::Record& record : corvane::modal::Records())
            if (record.kind == corvane::modal::Kind::kMessageBox)
                texts.push_back(record.text);
        return texts;
    }
    // Find Next that is to end the search.
    std::string FindNextToEnd() {
        corvane::modal::ExpectMessageBox("", IDOK);
        const std::vector<std::string> texts = FindNext();
        return texts.empty() ? std::string("<no message>") : texts.front();
    }
    // The place of the last match: "action:id:start+length", the action empty for the file.
    std::string Match() {
        const CActionMatch& match = dialog->GetMatch();
        CActionItem* item = dialog->GetLastMatchedItem();
        return std::string(item != nullptr ? item->GetName().GetString() : "") + ":" +
               std::to_string(match.GetPropertyId()) + ":" + std::to_string(match.GetStart()) +
               "+" + std::to_string(match.GetLength());
    }

    CFindDialog* dialog = nullptr;
};
