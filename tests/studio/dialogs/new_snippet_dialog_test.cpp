// "New Snippet" as the snippet tree runs it: the name edit refusing the characters a snippet name
// cannot hold as they are typed or pasted, and OK refusing a name the folder has already.

#include "studio/dialogs/new_snippet_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "support/clipboard_text.h"

namespace modal = corvane::modal;

namespace {

// The names of one folder, as the tree would answer for it.
class FolderNames : public CSnippetNameSource {
public:
    // The parent is recorded before the checks, so `asked` gets one entry for each question,
    // whatever the answer. The item argument is ignored.
    BOOL IsNameUnique(HTREEITEM hParent, const CString& name, HTREEITEM) override {
        asked.push_back(hParent);
        // An empty name gets the same FALSE as a duplicate.
        if (name.IsEmpty())
            return FALSE;
        // Whole names are compared without regard to case: "login" meets "Login" and gives FALSE,
        // while "Logins" equals neither entry and gives TRUE.
        for (const char* existing : names) {
            if (name.CompareNoCase(existing) == 0)
                return FALSE;
        }
        return TRUE;
    }
    std::vector<const char*> names = {"Login", "Footer"};
    std::vector<HTREEITEM> asked;
};

class NewSnippetDialog : public corvane::test::GuiTest {
protected:
    // Sends what a button sends its parent: the id in the low word, BN_CLICKED in the high word
    // and the control's handle as LPARAM. SendMessage returns after the handler has run, so the
    // outcome can be checked on the next line. The id must belong to an existing control, since
    // GetDlgItem's result is dereferenced.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    static std::string Name(CNewSnippetDialog& dialog) {
        CString text;
        dialog.m_name.GetWindowText(text);
        return text.GetString();
    }
    // Both ends of the selection must agree, so text left selected fails the test instead of
    // passing as a caret position.
    static int Caret(CNewSnippetDialog& dialog) {
        int start = 0;
        int end = 0;
        dialog.m_name.GetSel(start, end);
        EXPECT_EQ(start, end);
        return start;
    }

    FolderNames folder;
    // Nothing here dereferences this handle; it is passed to the dialog and compared with what
    // `asked` recorded.
    HTREEITEM hFolder = reinterpret_cast<HTREEITEM>(0x40);
};

TEST_F(NewSnippetDialog, ARefusedCharacterTypedOrPastedBeepsAndLeavesNameAndCaret) {
    // Must be registered before DoModal, because the callback runs while that call is in progress.
    modal::ExpectDialog(CNewSnippetDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CNewSnippetDialog*>(static_cast<CDialog*>(request.object));
        QWidget* edit = dialog.m_name.GetWidget();
        EXPECT_EQ(dialog.m_name.GetLimitText(), 255u);
        edit->setFocus();
        QTest::keyClicks(edit, "Login");
        // Home and two steps right put the caret between "Lo" and "gin", so a refusal that moved
        // it to either end would show.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClick(edit, Qt::Key_Right);
        ResetBeepCount();
        QTest::keyClicks(edit, "<");
        EXPECT_EQ(Name(dialog), "Login");
        EXPECT_EQ(Caret(dialog), 2);
        EXPECT_EQ(BeepCount(), 1);
        // Accepted typing goes on from there.
        QTest::keyClicks(edit, "-");
        EXPECT_EQ(Name(dialog), "Lo-gin");
        EXPECT_EQ(BeepCount(), 1);

        // The pasted "x:y" is refused as a whole: the edit stays empty and does not end up with
        // "xy".
        dialog.m_name.SetWindowText("");
        corvane::test::PutClipboard("x:y");
        dialog.m_name.Paste();
        EXPECT_EQ(Name(dialog), "");
        EXPECT_EQ(Caret(dialog), 0);
        EXPECT_EQ(BeepCount(), 2);

        for (const char* typed : {"a/b", "a\\b", "~", "*", "tag>"}) {
            dialog.m_name.SetWindowText("kept");
            // With the caret after the fourth character, a partly accepted "a/b" would show as
            // "kepta" or "keptab".
            dialog.m_name.SetSel(4, 4);
            dialog.m_name.ReplaceSel(typed);
            EXPECT_EQ(Name(dialog), "kept") << typed;
        }
        dialog.m_name.SetWindowText("New one");
        return IDOK;
    });
    CNewSnippetDialog dialog(&folder, hFolder);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetName().GetString()), "New one");
    // Exactly one question was asked, so neither the typing nor the refused edits consulted the
    // folder.
    EXPECT_EQ(folder.asked, std::vector<HTREEITEM>{hFolder});
}

TEST_F(NewSnippetDialog, OkRefusesANameTheFolderHasIgnoringCaseAndAnEmptyOne) {
    modal::ExpectDialog(CNewSnippetDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CNewSnippetDialog*>(static_cast<CDialog*>(request.object));
        for (const char* taken : {"login", "FOOTER", ""}) {
            dialog.m_name.SetWindowText(taken);
            // The box opens inside Click, so it has to be expected first.
            modal::ExpectMessageBox("That name is already in use. Please choose a unique name.",
                                    IDOK);
            Click(dialog, IDOK);
            EXPECT_FALSE(dialog.IsEnded()) << taken;
            EXPECT_EQ(CWnd::GetFocus(), &dialog.m_name) << taken;
        }
        // A taken name with one letter added is free.
        dialog.m_name.SetWindowText("Logins");
        Click(dialog, IDOK);
        EXPECT_TRUE(dialog.IsEnded());
        return IDOK;
    });
    CNewSnippetDialog dialog(&folder, hFolder);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetName().GetString()), "Logins");

    modal::ExpectDialog(CNewSnippetDialog::IDD, IDCANCEL);
    CNewSnippetDialog cancelled(&folder, hFolder);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

}  // namespace
