// Keys typed into Edit > Preferences over an open HTML file are the dialog's: Ctrl+A and Delete
// in its Maximum Tables box empty the box and leave the page behind the dialog as it was, also
// when the page is saved afterwards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "platform/afx/property_sheet.h"
#include "platform/registry/registry.h"
#include "platform/win32/modal_service.h"
#include "studio/assembled_studio.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/options_dialog.h"
#include "studio/shell/shell_resources.h"
#include "studio/texteditor/texteditor_registration.h"
#include "support/corvane_home.h"

namespace {

// Opens an HTML page in the assembled studio, sends the keys from inside the callback that answers
// the Preferences dialog, and then compares the page's text, modified flag and saved bytes with
// those from before. The callback runs while the dialog is up, so the expectation is registered
// before the command that opens it is sent. What the box held comes out through a captured string
// and is checked once the dialog has closed.
class PreferencesKeys : public AssembledStudioTest {
protected:
    PreferencesKeys() : AssembledStudioTest("prefkeys") {}

    void BeforeStart() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        corvane::texteditor::RegisterTextEditor();
        corvane::dialogs::RegisterDialogs();
    }
};

TEST_F(PreferencesKeys, SelectAllAndDeleteInTheDialogLeaveThePageBehindIt) {
    const std::string path = folder + "/page.html";
    const std::string original = "<html>\r\n<body>\r\n<p>Hello</p>\r\n</body>\r\n</html>\r\n";
    ASSERT_TRUE(corvane::test::WriteFile(path, original));
    CDocument* doc = app->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos != nullptr ? doc->GetNextView(pos) : nullptr;
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    QApplication::processEvents();
    CString before;
    view->GetWindowText(before);
    // On an empty page Ctrl+A and Delete would change nothing, and the comparison after the dialog
    // would prove nothing.
    ASSERT_FALSE(before.IsEmpty());

    // This text stays if the callback never runs or finds no box, so the later comparison with an
    // empty string fails instead of passing.
    std::string boxAfterKeys = "(the dialog never showed)";
    corvane::modal::Expectation expectation;
    expectation.kind = corvane::modal::Kind::kDialog;
    expectation.pattern = "Preferences";
    expectation.answer.callback = [&](const corvane::modal::Request& request) {
        auto& sheet = *static_cast<CPropertySheet*>(request.object);
        CWnd* box = sheet.GetActivePage()->GetDlgItem(COptionsGeneralPage::IDC_MAX_TABLES);
        EXPECT_NE(box, nullptr);
        if (box == nullptr)
            return IDCANCEL;
        // The box gets text of its own first; otherwise finding it empty afterwards would not show
        // that the keys arrived.
        box->SetWindowText("250");
        box->SetFocus();
        QApplication::processEvents();
        QTest::keyClick(box->GetWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box->GetWidget(), Qt::Key_Delete);
        QApplication::processEvents();
        CString text;
        box->GetWindowText(text);
        boxAfterKeys = text.GetString();
        return IDCANCEL;
    };
    corvane::modal::Expect(expectation);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_EDIT_PREFERENCES, 0), 0);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    QApplication::processEvents();

    EXPECT_EQ(boxAfterKeys, "") << "the keys did not reach the dialog's box";
    CString after;
    view->GetWindowText(after);
    EXPECT_STREQ(after.GetString(), before.GetString()) << "the keys changed the page behind";
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    // Compared byte for byte with what was written at the start, the CR LF line ends included.
    EXPECT_EQ(corvane::test::ReadFile(path), original);
}

}  // namespace
