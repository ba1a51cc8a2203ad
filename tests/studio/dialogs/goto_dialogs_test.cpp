// "Goto" and "Help Information" as the views and the Help command run them.

#include "studio/dialogs/goto_dialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;

namespace {

// Drives both dialogs without a user. A test queues a handler with ExpectDialog first and calls
// the run function of corvane::shell::Dialogs() second; the handler then works the controls while
// that call is still waiting for its result, so the checks after the call see what the dialog
// handed back.
class GotoAndHelp : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
    }
    // Sends the message a button sends its parent when clicked: the id in the low word, BN_CLICKED
    // in the high word and the button's window handle in lParam. The dialog must have a control
    // with this id, because the result of GetDlgItem is dereferenced.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
};

TEST_F(GotoAndHelp, GotoStartsAtOneAndRefusesNonNumbers) {
    int line = 0;
    modal::ExpectDialog(CGotoLineDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CDialog*>(request.object);
        CString shown;
        dialog.GetDlgItemText(CGotoLineDialog::IDC_LINE, shown);
        EXPECT_EQ(std::string(shown.GetString()), "1");
        for (const char* bad : {"", "abc"}) {
            dialog.SetDlgItemText(CGotoLineDialog::IDC_LINE, bad);
            // Queued before the click, because SendMessage returns only once the click has been
            // handled, message box included.
            modal::ExpectMessageBox("Please enter an integer.", IDOK);
            Click(dialog, IDOK);
            EXPECT_FALSE(dialog.IsEnded()) << bad;
        }
        dialog.SetDlgItemText(CGotoLineDialog::IDC_LINE, "42");
        // No click is needed for the valid number: the dialog is still open here, and the
        // handler's IDOK confirms it, which carries 42 into line.
        return IDOK;
    });
    ASSERT_TRUE(corvane::shell::Dialogs().runGotoLine(nullptr, &line));
    EXPECT_EQ(line, 42);

    modal::ExpectDialog(CGotoLineDialog::IDD, IDCANCEL);
    // A value that is neither the initial 0 nor the earlier 42, so a write made on cancel would
    // show.
    line = 7;
    EXPECT_FALSE(corvane::shell::Dialogs().runGotoLine(nullptr, &line));
    EXPECT_EQ(line, 7);
}

// Ctrl+G, a number, Return: the keys go to the line field, the number typed replacing the 1.
TEST_F(GotoAndHelp, GotoTakesTheLineTypedAtOnce) {
    int line = 0;
    modal::ExpectDialog(CGotoLineDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CDialog*>(request.object);
        CWnd* field = dialog.GetDlgItem(CGotoLineDialog::IDC_LINE);
        EXPECT_EQ(CWnd::GetFocus(), field);
        // The keys go where the keyboard is.
        QWidget* typedInto = CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetWidget() : nullptr;
        if (typedInto == nullptr)
            return IDCANCEL;
        QTest::keyClicks(typedInto, "42");
        QTest::keyClick(typedInto, Qt::Key_Return);
        EXPECT_TRUE(dialog.IsEnded());
        // Return has already ended the dialog with its own result, and that result counts: the
        // call below succeeds although the handler says IDCANCEL. Had the key done nothing, this
        // value would make the test fail.
        return IDCANCEL;
    });
    ASSERT_TRUE(corvane::shell::Dialogs().runGotoLine(nullptr, &line));
    EXPECT_EQ(line, 42);
}

TEST_F(GotoAndHelp, HelpInformationShowsThePathAndItsBox) {
    for (const int tick : {0, 1}) {
        modal::ExpectDialog(CHelpInfoDialog::IDD, [tick](const modal::Request& request) {
            auto& dialog = *static_cast<CHelpInfoDialog*>(static_cast<CDialog*>(request.object));
            CString text;
            dialog.m_explanation.GetWindowText(text);
            EXPECT_NE(std::string(text.GetString()).find("\r\n\"/opt/help/start.htm\"\r\n"),
                      std::string::npos);
            // Six line breaks at least; long sentences wrap further.
            EXPECT_GE(dialog.m_explanation.GetLineCount(), 7) << text.GetString();
            EXPECT_EQ(dialog.IsDlgButtonChecked(CHelpInfoDialog::IDC_DONT_SHOW), BST_UNCHECKED);
            dialog.CheckDlgButton(CHelpInfoDialog::IDC_DONT_SHOW, tick ? BST_CHECKED : 0);
            return IDOK;
        });
        // Neither 0 nor 1, so the comparison below holds only if the call wrote the state of the
        // box: tick 0 leaves it clear and gives 0, tick 1 checks it and gives 1.
        BOOL dontShow = 5;
        EXPECT_EQ(corvane::shell::Dialogs().runHelpInfo("/opt/help/start.htm", nullptr, &dontShow),
                  IDOK);
        EXPECT_EQ(dontShow, tick);
    }
    modal::ExpectDialog(CHelpInfoDialog::IDD, IDCANCEL);
    BOOL dontShow = FALSE;
    EXPECT_EQ(corvane::shell::Dialogs().runHelpInfo("/opt/help/start.htm", nullptr, &dontShow),
              IDCANCEL);
}

}  // namespace
