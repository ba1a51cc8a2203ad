// "Modify Project AST Signature" as the project view runs it: OK only for an empty or a complete
// signature, a character a signature cannot hold refused with the message, the result as typed.

#include "studio/dialogs/signature_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/workspace/project_view.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;

namespace {

// Drives the dialog through the same service the project view calls. A callback queued with
// ExpectDialog acts on the live dialog, and the value it returns comes out of Run as the dialog's
// result.
class SignatureDialog : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Run calls runModifySignature without checking it, so the dialogs have to be registered
        // before a test body starts.
        dlg::RegisterDialogs();
    }
    void TearDown() override {
        ProjectViewDialogServices() = {};
        GuiTest::TearDown();
    }
    // Sends the notification straight to the dialog, so its handler has finished when this
    // returns, whether or not the button is enabled.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    // Nothing checks the type at run time, so this may be used only in a callback expected for
    // CModifyASTSignatureDlg::IDD.
    static CModifyASTSignatureDlg& Dialog(const modal::Request& request) {
        return *static_cast<CModifyASTSignatureDlg*>(static_cast<CDialog*>(request.object));
    }
    // Runs the dialog as the project view does, over `signature`.
    static INT_PTR Run(CString& signature) {
        return ProjectViewDialogServices().runModifySignature(signature);
    }
};

TEST_F(SignatureDialog, OkIsEnabledForAnEmptyOrACompleteSignatureOnly) {
    // Queued before Run, because Run returns only once the dialog has ended.
    modal::ExpectDialog(CModifyASTSignatureDlg::IDD, [](const modal::Request& request) {
        auto& dialog = Dialog(request);
        CString shown;
        dialog.m_signature.GetWindowText(shown);
        EXPECT_EQ(std::string(shown.GetString()), "QX7");
        EXPECT_TRUE(dialog.m_ok.IsWindowEnabled());
        EXPECT_EQ(dialog.m_signature.GetLimitText(), 3u);
        struct Case {
            const char* text;
            bool enabled;
        };
        // OK starts enabled with "QX7", so this order takes it from enabled to disabled at "A",
        // back to enabled at the empty text, and to disabled again at the last "AB".
        for (const Case& c : {Case{"A", false}, Case{"AB", false}, Case{"", true},
                              Case{"AB7", true}, Case{"AB", false}}) {
            dialog.m_signature.SetWindowText(c.text);
            EXPECT_EQ(dialog.m_ok.IsWindowEnabled() != FALSE, c.enabled) << c.text;
        }
        // Cancelled with "AB" in the box, which must not reach the caller's string.
        return IDCANCEL;
    });
    CString signature = "QX7";
    EXPECT_EQ(Run(signature), IDCANCEL);
    EXPECT_EQ(signature, CString("QX7"));
}

TEST_F(SignatureDialog, ValidSignaturesComeBackAsTypedInvalidOnesAreRefused) {
    for (const char* valid : {"AB7", "ab7", ""}) {
        modal::ExpectDialog(CModifyASTSignatureDlg::IDD, [valid](const modal::Request& request) {
            Dialog(request).m_signature.SetWindowText(valid);
            return IDOK;
        });
        CString signature = "QX7";
        EXPECT_EQ(Run(signature), IDOK) << valid;
        // "ab7" must keep its lower case, and the empty text must replace "QX7".
        EXPECT_EQ(std::string(signature.GetString()), valid);
    }
    modal::ExpectDialog(CModifyASTSignatureDlg::IDD, [](const modal::Request& request) {
        auto& dialog = Dialog(request);
        // Each has the full three characters, so it is a character and not the length that gets it
        // refused.
        for (const char* invalid : {"ABI", "A-B", "o12"}) {
            dialog.m_signature.SetWindowText(invalid);
            modal::ExpectMessageBox(dlg::kInvalidSignatureText, IDOK);
            Click(dialog, IDOK);
            // A refused OK leaves the dialog open with the focus in the box, which lets the loop
            // try the next text in the same dialog.
            EXPECT_FALSE(dialog.IsEnded()) << invalid;
            EXPECT_EQ(CWnd::GetFocus(), &dialog.m_signature) << invalid;
        }
        return IDCANCEL;
    });
    CString signature = "QX7";
    EXPECT_EQ(Run(signature), IDCANCEL);
    EXPECT_EQ(signature, CString("QX7"));
}

}  // namespace
