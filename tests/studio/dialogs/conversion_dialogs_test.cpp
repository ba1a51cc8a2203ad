// The conversion dialogs through the seams the shell and the project reader call: the notice's
// texts by version, the per-file question's caption, text, check box and answers, the project
// question, and the failed-files list with its layout.

#include "studio/dialogs/conversion_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gui_test_env.h"
#include "studio/dialogs/core/conversion_rules.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/project_dialogs.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;

namespace {

// The dialogs are registered for each test, because the tests never open one through its own
// function but ask the shell's and the project reader's services, with one exception that builds
// the project question directly.
class ConversionDialogs : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
    }
    // Id 0 stands for the window itself and reads its caption; any other id reads that control's
    // text.
    static std::string Text(CWnd& window, UINT id = 0) {
        CString text;
        if (id == 0)
            window.GetWindowText(text);
        else
            window.GetDlgItemText(id, text);
        return text.GetString();
    }
    // Sends the command a button sends when clicked. It returns nothing, so each callback states
    // the dialog's result itself.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
};

TEST_F(ConversionDialogs, TheNoticeNamesTheVersion) {
    struct Case {
        DWORD version;
        const char* caption;
        const char* first;
    };
    // The version decides both texts: 2 with query documents gives the QRY caption, 3 with
    // application files the ZAF one. The captions are compared whole, including the space at their
    // end.
    const Case cases[] = {
        {dlg::kVersion2QueryDocument, "Convert QRY: ",
         "You have selected Zelta 2 query document(s) that will be converted to Corvane Studio 5.5 "
         "format when saved."},
        {dlg::kVersion3ApplicationFile, "Convert ZAF: ",
         "You have selected Zelta 3 application file(s) that will be converted to Corvane Studio "
         "5.5 format when saved."},
    };
    for (const Case& c : cases) {
        // Set up before the notice is shown, since the call below opens the dialog and runs the
        // callback. The callback may refer to the loop's case because it runs within the same
        // pass.
        modal::ExpectDialog(CConvertAppFilesDlg::IDD, [&](const modal::Request& request) {
            auto& dialog = *static_cast<CDialog*>(request.object);
            EXPECT_EQ(Text(dialog), c.caption);
            EXPECT_EQ(Text(dialog, CConvertAppFilesDlg::IDC_FIRST), c.first);
            return IDOK;
        });
        corvane::shell::Dialogs().showConversionNotice(c.version, nullptr);
    }
}

TEST_F(ConversionDialogs, TheFileQuestionAnswersWithItsCheckBox) {
    struct Case {
        const char* what;
        int fileCount;
        UINT button;  // 0: Escape
        bool check;
        INT_PTR result;
        BOOL convert;
        BOOL applyToAll;
    };
    // The result and the answer are separate things. Declining still returns IDOK, with convert
    // FALSE, because the question was answered; only Escape returns IDCANCEL, and then both
    // answers are FALSE. In the third case the check box makes the refusal count for all files.
    const Case cases[] = {
        {"convert this one", 1, CConvertForProjectDlg::IDC_CONVERT, false, IDOK, TRUE, FALSE},
        {"convert all", 3, CConvertForProjectDlg::IDC_CONVERT, true, IDOK, TRUE, TRUE},
        {"none of them", 3, CConvertForProjectDlg::IDC_DONT_CONVERT, true, IDOK, FALSE, TRUE},
        {"escape", 3, 0, false, IDCANCEL, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        // The record goes both ways: version, path and file count go in, and convert and
        // applyToAll are read from it after the dialog has closed.
        ConvertForProjectFields fields;
        fields.fileVersion = dlg::kVersion3ApplicationFile;
        fields.path = "/work/old/shop.zaf";
        fields.fileCount = c.fileCount;
        modal::ExpectDialog(CConvertForProjectDlg::IDD, [&](const modal::Request& request) {
            auto& dialog = *static_cast<CDialog*>(request.object);
            EXPECT_EQ(Text(dialog), "/work/old/shop.zaf") << c.what;
            // Only the middle of the question is compared. It proves that the description of the
            // file version is put into the sentence.
            EXPECT_NE(Text(dialog, CConvertForProjectDlg::IDC_QUESTION)
                          .find("to the project \"Zelta 3 application file(s)\" that"),
                      std::string::npos)
                << c.what;
            // With a single file there is nothing else to apply the answer to, so the box is
            // hidden for a count of 1 and visible for 3.
            EXPECT_EQ(dialog.GetDlgItem(CConvertForProjectDlg::IDC_APPLY_TO_ALL)->IsWindowVisible() !=
                          FALSE,
                      c.fileCount != 1)
                << c.what;
            // The box has to be set before the button is pressed, because the press is what makes
            // the dialog take over its state.
            if (c.check)
                dialog.CheckDlgButton(CConvertForProjectDlg::IDC_APPLY_TO_ALL, BST_CHECKED);
            // Escape presses no button, so the callback ends the dialog with IDCANCEL and no
            // answer is recorded.
            if (c.button == 0)
                return IDCANCEL;
            Click(dialog, c.button);
            return IDOK;
        });
        EXPECT_EQ(ProjectDialogServices().runConvertForProject(fields), c.result) << c.what;
        EXPECT_EQ(fields.convert, c.convert) << c.what;
        EXPECT_EQ(fields.applyToAll, c.applyToAll) << c.what;
    }
}

TEST_F(ConversionDialogs, TheProjectQuestionShowsTheReadersTexts) {
    // Through the service the dialog shows both texts exactly as the caller passes them.
    modal::ExpectDialog(CConvertProjectDlg::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CDialog*>(request.object);
        EXPECT_EQ(Text(dialog, CConvertProjectDlg::IDC_QUESTION), "\"shop\" needs converting");
        EXPECT_EQ(Text(dialog, CConvertProjectDlg::IDC_WARNING), "no way back");
        return IDOK;
    });
    EXPECT_EQ(ProjectDialogServices().runConvertProject("\"shop\" needs converting", "no way back"),
              IDOK);
    // Built from a project name alone, the dialog words the question itself and puts the name in
    // quotes.
    CConvertProjectDlg named("Shop Project", nullptr);
    modal::ExpectDialog(CConvertProjectDlg::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CDialog*>(request.object);
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the beginning of the text. The two spaces after "is" belong to the expected wording.
        EXPECT_EQ(Text(dialog, CConvertProjectDlg::IDC_QUESTION).rfind("\"Shop Project\" is  a ", 0),
                  0u);
        return IDCANCEL;
    });
    EXPECT_EQ(named.DoModal(), IDCANCEL);
}

TEST_F(ConversionDialogs, FailedFilesAreListedAndTheButtonStaysCentred) {
    struct Case {
        const char* what;
        std::vector<const char*> paths;
        const char* message;
        const char* caption;
        std::string shownCaption;
    };
    // An empty caption falls back to "File Open Failed", while a given one is shown unchanged. The
    // case without paths also takes the dialog through all the layout checks with an empty tree.
    const Case cases[] = {
        {"none", {}, "", "", "File Open Failed"},
        {"two with the project's texts", {"/a/one.zaf", "/a/two.zaf"}, "could not be updated",
         "Files Not Updated!", "Files Not Updated!"},
    };
    for (const Case& c : cases) {
        CStringList paths;
        for (const char* path : c.paths)
            paths.AddTail(path);
        modal::ExpectDialog(CConversionFailedDlg::IDD, [&](const modal::Request& request) {
            // Cast to the concrete class and not just to CDialog, because the checks need its tree
            // member.
            auto& dialog = *static_cast<CConversionFailedDlg*>(request.object);
            EXPECT_EQ(Text(dialog), c.shownCaption) << c.what;
            EXPECT_EQ(dialog.m_tree.GetCount(), c.paths.size()) << c.what;
            // The studio's drag tree on the kit's tree list, with one column and no heading.
            char className[64] = {};
            ::GetClassName(dialog.m_tree.m_hWnd, className, sizeof className);
            EXPECT_STREQ(className, "SECTreeCtrl");
            EXPECT_EQ(dialog.m_tree.GetColumnCount(), 1) << c.what;
            EXPECT_NE(dialog.m_tree.GetTreeCtrlStyle() & TVXS_MULTISEL, 0u) << c.what;
            EXPECT_EQ(dialog.m_tree.GetTreeCtrlStyle() & TVXS_COLUMNHEADER, 0u) << c.what;
            HTREEITEM first = dialog.m_tree.GetRootItem();
            // The first entry starts out selected. With no paths both calls give null, so the
            // comparison holds for the empty list too.
            EXPECT_EQ(dialog.m_tree.GetSelectedItem(), first) << c.what;
            // The empty case has neither a first item nor a first path to compare.
            if (!c.paths.empty()) {
                EXPECT_EQ(std::string(dialog.m_tree.GetItemText(first).GetString()), c.paths[0]);
            }
            // Made larger, the button stays in the middle below the tree.
            dialog.SetWindowPos(nullptr, 0, 0, 700, 400, SWP_NOZORDER | SWP_NOMOVE);
            CRect client, tree, ok;
            dialog.GetClientRect(&client);
            dialog.m_tree.GetWindowRect(&tree);
            dialog.GetDlgItem(IDOK)->GetWindowRect(&ok);
            // Window rectangles come in screen coordinates. Both are brought into the dialog's
            // client area so they can be compared with its width and with each other.
            dialog.ScreenToClient(&tree);
            dialog.ScreenToClient(&ok);
            // One pixel of difference is allowed for whole-number halving. A button 75 wide in a
            // client area of 700 would run from 312 to 387; its middle comes out as 349, against
            // 350 for the area.
            EXPECT_LE(std::abs((ok.left + ok.right) / 2 - client.Width() / 2), 1) << c.what;
            EXPECT_GT(ok.top, tree.bottom) << c.what;
            // The column follows the tree's width.
            EXPECT_EQ(dialog.m_tree.GetColumnWidth(0), tree.Width()) << c.what;
            // The structure starts zeroed, so the minimum sizes read back must have been filled in
            // while the message was handled.
            MINMAXINFO info{};
            dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            EXPECT_EQ(info.ptMinTrackSize.x, dlg::kFailedFilesMinWidth);
            EXPECT_EQ(info.ptMinTrackSize.y, dlg::kFailedFilesMinHeight);
            return IDOK;
        });
        ProjectDialogServices().showConversionFailed(paths, c.message, c.caption);
    }
}

}  // namespace
