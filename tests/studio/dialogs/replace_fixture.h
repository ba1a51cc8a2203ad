#pragma once
// The assembled studio with the Replace dialog the program makes: it opens through the main
// frame as the Replace command opens it, its boxes are typed into and its buttons pressed as the
// user does, and the message boxes a press shows are answered and read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/combo_box.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/dialogs/replace_dialog.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

// How many times `what` occurs in the text, overlapping ones included.
inline int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ReplaceStudio : public PropertiesStudio {
protected:
    using R = CReplaceDialog;

    void SetUp() override {
        PropertiesStudio::SetUp();
        corvane::shell::Dialogs().chooseDataSource = nullptr;
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        profile.DeleteKey("FindStrings");
        profile.DeleteKey("ReplaceStrings");
        profile.DeleteValue("", "FindDlgPos");
        // Text files open in the studio's own editor.
        profile.SetDword("GeneralOptions", "", 1);
        auto make = corvane::shell::Dialogs().createReplaceDialog;
        ASSERT_TRUE(make);
        corvane::shell::Dialogs().createReplaceDialog = [this, make](CFrameWnd* parent) {
            corvane::shell::CSearchDialog* made = make(parent);
            dialog = dynamic_cast<CReplaceDialog*>(made);
            return made;
        };
    }
    void TearDown() override {
        CloseDialog();
        PropertiesStudio::TearDown();
    }

    void OpenDialog() {
        frame->ShowReplaceDialog(1, nullptr, 0);
        QApplication::processEvents();
        ASSERT_NE(dialog, nullptr);
    }
    void CloseDialog() {
        if (dialog != nullptr)
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        QApplication::processEvents();
        dialog = nullptr;
    }
    // Types the text into a combo box as the user does.
    void Type(UINT id, const char* text) {
        CWnd* combo = dialog->GetDlgItem(id);
        combo->SetWindowText(text);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE),
                            reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    void Check(UINT id, bool on) { dialog->CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
    // Clicks a radio button or check box as the user does.
    void Choose(UINT id, bool on = true) {
        Check(id, on);
        Press(id);
    }
    void Press(UINT id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
        QApplication::processEvents();
    }
    // Presses the button; the texts of the message boxes the press showed.
    std::vector<std::string> Click(UINT id) {
        corvane::modal::ClearRecords();
        CWnd* button = dialog->GetDlgItem(id);
        EXPECT_TRUE(button->IsWindowEnabled());
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (const corvane::modal::Record& record : corvane::modal::Records())
            if (record.kind == corvane::modal::Kind::kMessageBox)
                texts.push_back(record.text);
        return texts;
    }
    // Replace All, confirmed; the message that ended it.
    std::string ReplaceAll() {
        corvane::modal::ExpectMessageBox("Are you sure", IDYES);
        corvane::modal::ExpectMessageBox("", IDOK);
        const std::vector<std::string> texts = Click(R::IDC_REPLACE_ALL);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        return texts.empty() ? "<no message>" : texts.back();
    }
    std::vector<std::string> History(UINT id) {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.emplace_back(text.GetString());
        }
        return entries;
    }

    // The rich edit view of an open text document.
    CRichEditView* TextView(const std::string& file) {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;) {
                CDocument* doc = pTemplate->GetNextDoc(d);
                if (Normal(doc->GetPathName().GetString()) != file)
                    continue;
                POSITION v = doc->GetFirstViewPosition();
                return v != nullptr ? dynamic_cast<CRichEditView*>(doc->GetNextView(v)) : nullptr;
            }
        }
        return nullptr;
    }
    // Opens a text file in the studio's editor, in front.
    CRichEditView* OpenText(const std::string& file, const std::string& text) {
        EXPECT_TRUE(corvane::test::WriteFile(file, text));
        EXPECT_NE(app->OpenDocumentFile(file.c_str()), nullptr);
        QApplication::processEvents();
        CRichEditView* view = TextView(file);
        EXPECT_NE(view, nullptr);
        if (view != nullptr)
            frame->MDIActivate(view->GetParentFrame());
        QApplication::processEvents();
        return view;
    }
    // The project gives its files' paths with backslashes.
    static std::string Normal(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    static std::string Text(CRichEditView* view) {
        CString text;
        view->GetWindowText(text);
        std::string out(text.GetString());
        for (size_t at; (at = out.find("\r\n")) != std::string::npos;)
            out.replace(at, 2, "\r");
        return out;
    }

    CReplaceDialog* dialog = nullptr;
};
