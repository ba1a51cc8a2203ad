// The progress dialog in a started studio: the progress codes as the broadcasts deliver them,
// the finish, Stop and Close with the "CloseProgressDlg" setting, the conversion's form (770)
// behind the project dialogs' seam, its place in front of the main window, and Stop in the
// middle of a real deployment to pyftpdlib and vsftpd.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/progress_control.h"
#include "project_view_fixture.h"
#include "site_test_support.h"
#include "studio/defined_site.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/site_command_dialogs.h"
#include "studio/workspace/site_ftp_connection.h"
#include "support/test_ftp.h"

namespace {

using projectviewtest::ProjectViewFixture;
namespace fs = std::filesystem;

// Feeds the progress dialog the broadcasts a running transfer sends, presses its buttons by
// WM_COMMAND, and reads back the bar, the text line and the visible buttons. Two pieces of state
// outlive a dialog: the transfer stop flag and the CloseProgressDlg value in the registry. The
// fixture clears both so that tests do not affect each other. The last fixture adds an FTP server
// and a real project, so that Stop is also tried against an upload in progress.
void Send(UINT code, LPARAM data = 0) {
    AfxGetBroadcast()->Broadcast(code, data, FALSE);
}

std::string Text(CProgressDialog& dialog) {
    CString text;
    dialog.GetDlgItemText(IDC_TRANSFER_STATUS_TEXT, text);
    return text.GetString();
}

// The control must exist, since the pointer is used unchecked; a form without the control is
// tested against null instead.
bool Visible(CProgressDialog& dialog, UINT id) {
    return dialog.GetDlgItem(id)->IsWindowVisible() != FALSE;
}

// No value means the entry is deleted, which keeps a setting never stored apart from a stored 0.
void StoreCloseWhenDone(std::optional<DWORD> value) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    if (value)
        profile.SetDword("GeneralOptions", "CloseProgressDlg", *value);
    else
        profile.DeleteValue("GeneralOptions", "CloseProgressDlg");
}

std::optional<DWORD> StoredCloseWhenDone() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD value = 0;
    // The default 0xDEAD works as a marker: reading it back means the entry is absent, so tests
    // must not store that number.
    if (!profile.GetDword("GeneralOptions", "CloseProgressDlg", 0xDEAD, &value) || value == 0xDEAD)
        return std::nullopt;
    return value;
}

class ProgressDialogTest : public ProjectViewFixture {
protected:
    void SetUp() override {
        ProjectViewFixture::SetUp();
        // A stored 1 left by another test would make the dialog close itself at the finish.
        StoreCloseWhenDone(std::nullopt);
    }
    void TearDown() override {
        StoreCloseWhenDone(std::nullopt);
        // A test that pressed Stop leaves the flag set, and the flag belongs to the process, not
        // to the dialog.
        SetTransferStopFlag(FALSE);
        ProjectViewFixture::TearDown();
    }
};

TEST_F(ProgressDialogTest, CodesMoveTheBarAndTheTextLine) {
    CProgressDialog dialog(IDD_TRANSFER_STATUS);
    ASSERT_TRUE(dialog.EnsureCreated());
    EXPECT_EQ(Text(dialog), "Initializing...");
    EXPECT_FALSE(Visible(dialog, IDC_TRANSFER_CLOSE));
    dialog.BeginOperation();
    EXPECT_TRUE(dialog.IsWindowVisible());

    // The rows build on each other and cannot be reordered: 1, then 1 + 3 = 4, then 4 + 3 = 7 with
    // the remembered step, then the end of the range at 10.
    struct Step {
        UINT code;
        LPARAM data;
        int position;
    } steps[] = {
        {kBroadcastProgressStep, 0, 1},                       // the first step of 1
        {kBroadcastProgressStart, 10, 1},                     // range 0 to 10
        {kBroadcastProgressStep, 3, 4},                       // a new step size
        {kBroadcastProgressStep, 0, 7},                       // 0 keeps the step
        {kBroadcastProgressComplete, 0, 10},                  // filled
        {kBroadcastProgressComplete, 0, 10},                  // already full: nothing changes
        {kBroadcastProgressReset, 0, 0},     {0x1857, 5, 0},  // not a progress code
    };
    for (const Step& s : steps) {
        // The position is read straight after the call, so the broadcast has to reach the dialog
        // before Send returns.
        Send(s.code, s.data);
        EXPECT_EQ(dialog.GetBarPosition(), s.position) << std::hex << s.code << " " << s.data;
    }
    // The text travels as a bare pointer in the LPARAM. A long path shows whether the line keeps
    // it whole or shortens it.
    const char path[] = "/srv/www/a/rather/long/folder/name/index.html";
    Send(kBroadcastProgressText, reinterpret_cast<LPARAM>(path));
    EXPECT_EQ(Text(dialog), path);
    // Filling the bar does not end the operation; the transfer-complete and finish codes do that,
    // as the next test shows.
    EXPECT_TRUE(dialog.IsTransferRunning());
}

TEST_F(ProgressDialogTest, FinishStopAndCloseFollowTheCheckBox) {
    // The end field holds either a broadcast code or the Stop button's id, and a comparison with
    // that id decides how it is sent. With nothing stored, 0 or 7 the window stays; only 1 closes
    // it.
    struct Case {
        const char* what;
        std::optional<DWORD> stored;
        UINT end;  // a code, or the Stop button
        bool stays;
        const char* text;
    } cases[] = {
        {"complete", std::nullopt, kBroadcastProgressTransferComplete, true,
         "File transfer complete."},
        {"failed", 0, kBroadcastProgressFinish, true, "File transfer unsuccessful."},
        {"stopped", 7, IDC_TRANSFER_STOP, true, "File transfer unsuccessful."},
        {"complete, closing", 1, kBroadcastProgressTransferComplete, false, ""},
        {"stopped, closing", 1, IDC_TRANSFER_STOP, false, ""},
    };
    for (const Case& c : cases) {
        StoreCloseWhenDone(c.stored);
        // Set beforehand to show that constructing the dialog clears a stop left over from an
        // earlier transfer.
        SetTransferStopFlag(TRUE);
        CProgressDialog dialog(IDD_TRANSFER_STATUS);
        EXPECT_FALSE(IsTransferStopFlagSet()) << c.what;
        ASSERT_TRUE(dialog.EnsureCreated());
        // Only a stored 1 checks the box.
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TRANSFER_CLOSE_WHEN_DONE) == BST_CHECKED,
                  c.stored == 1u)
            << c.what;
        dialog.BeginOperation();
        EXPECT_TRUE(Visible(dialog, IDC_TRANSFER_STOP)) << c.what;
        if (c.end == IDC_TRANSFER_STOP)
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRANSFER_STOP, BN_CLICKED), 0);
        else
            Send(c.end);
        // Only the Stop button raises the flag; a transfer that ends in success or failure leaves
        // it clear.
        EXPECT_EQ(IsTransferStopFlagSet() != FALSE, c.end == IDC_TRANSFER_STOP) << c.what;
        EXPECT_FALSE(dialog.IsTransferRunning()) << c.what;
        // Fatal on a mismatch, because the lines below use the controls of a window that must
        // still exist.
        ASSERT_EQ(dialog.HasWindow() != FALSE, c.stays) << c.what;
        if (!c.stays) {
            // A dialog that closes itself must leave the setting at 1, not reset it.
            EXPECT_EQ(StoredCloseWhenDone(), 1u) << c.what;
            continue;
        }
        EXPECT_EQ(Text(dialog), c.text) << c.what;
        EXPECT_TRUE(Visible(dialog, IDC_TRANSFER_CLOSE)) << c.what;
        EXPECT_FALSE(Visible(dialog, IDC_TRANSFER_STOP)) << c.what;

        // The next operation in the same window starts with Stop again.
        dialog.BeginOperation();
        // In the stopped case the flag was still set until this BeginOperation, and would have
        // ended the new operation at its first test.
        EXPECT_FALSE(IsTransferStopFlagSet()) << c.what;
        EXPECT_TRUE(Visible(dialog, IDC_TRANSFER_STOP)) << c.what;
        EXPECT_FALSE(Visible(dialog, IDC_TRANSFER_CLOSE)) << c.what;

        // Close with the box checked now: remembered for the next opening.
        Send(kBroadcastProgressFinish);
        // Checked only after the finish, so the dialog does not close by itself and the value has
        // to be stored by Close.
        dialog.CheckDlgButton(IDC_TRANSFER_CLOSE_WHEN_DONE, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRANSFER_CLOSE, BN_CLICKED), 0);
        EXPECT_FALSE(dialog.HasWindow()) << c.what;
        EXPECT_EQ(StoredCloseWhenDone(), 1u) << c.what;
        // The same object makes a second window after the first is gone, and its check box is read
        // from the registry again.
        ASSERT_TRUE(dialog.EnsureCreated());
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TRANSFER_CLOSE_WHEN_DONE), BST_CHECKED) << c.what;
        // The window made anew hears the broadcasts again.
        EXPECT_EQ(Text(dialog), "Initializing...");
        Send(kBroadcastProgressText, reinterpret_cast<LPARAM>("again"));
        EXPECT_EQ(Text(dialog), "again");
    }
}

TEST_F(ProgressDialogTest, ConversionProgressOpensInFrontOfTheMainWindowUnderItsTitle) {
    // Empty before the registration and filled after it, so the hook used below is known to be the
    // one registered here.
    ASSERT_TRUE(ProjectDialogServices().openProgress == nullptr);
    RegisterProjectSiteDialogs();
    ASSERT_TRUE(ProjectDialogServices().openProgress != nullptr);
    // The second round shows that the shared dialog can be opened again after closeProgress, with
    // its bar starting from 0.
    for (int round = 0; round < 2; ++round) {
        ProjectDialogServices().openProgress("Converting shop.zep");
        ASSERT_TRUE(GetConversionProgressDialog().HasWindow()) << round;
        CProgressDialog& dialog = GetConversionProgressDialog();
        EXPECT_TRUE(dialog.IsWindowVisible());
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_STREQ(caption.GetString(), "Converting shop.zep");
        // Owned by the main window: kept in front of it.
        EXPECT_EQ(dialog.GetOwner(), AfxGetMainWnd());
        EXPECT_EQ(dialog.GetWidget()->parentWidget(), AfxGetMainWnd()->GetWidget());
        // This form has no Stop button at all, so the lookup gives null and the Visible helper
        // cannot be used for it.
        EXPECT_EQ(dialog.GetDlgItem(IDC_TRANSFER_STOP), nullptr);
        EXPECT_FALSE(Visible(dialog, IDC_TRANSFER_CLOSE));
        EXPECT_FALSE(Visible(dialog, IDC_TRANSFER_CLOSE_WHEN_DONE));
        Send(kBroadcastProgressStart, 4);
        Send(kBroadcastProgressStep, 1);
        Send(kBroadcastProgressText, reinterpret_cast<LPARAM>("old/page.zaf"));
        EXPECT_EQ(dialog.GetBarPosition(), 1);
        EXPECT_EQ(Text(dialog), "old/page.zaf");
        ProjectDialogServices().closeProgress();
        // The reference stays usable because closing destroys the window, not the shared dialog
        // object.
        EXPECT_FALSE(dialog.HasWindow());
    }
}

// ---- Stop in the middle of a real deployment ----

class ProgressDuringTransfer : public ProgressDialogTest,
                               public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ProgressDialogTest::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        // Emptied first, so that only what RegisterProjectSiteDialogs installs is in use.
        SiteDialogServices() = SiteDialogs();
        RegisterProjectSiteDialogs();
        std::string why;
        server = corvane::test::TestFtp::Get(GetParam(), &why);
        ASSERT_NE(server, nullptr) << why;
        const std::string name = std::string("progress-") + GetParam();
        // A server directory of / is turned into nothing, giving /progress-vsftpd rather than a
        // path with two slashes. The served path names the same folder on the local disk.
        remoteDir = (server->dir == "/" ? "" : server->dir) + "/" + name;
        served = server->root + "/" + name;
        // Files left by an earlier run would be counted as uploaded by this one.
        fs::remove_all(served);
        fs::create_directories(served);
        // Opened to all accounts so that the server can write there whichever one it runs the
        // session under.
        if (GetParam() == "vsftpd")
            fs::permissions(served, fs::perms::all);
        // DefineSite takes no port, so the test server's port is set on the connection itself.
        view->GetSiteConnection().SetServerPort(static_cast<INTERNET_PORT>(server->port));
    }
    void TearDown() override {
        // The path is still empty when the set-up stopped before choosing it, and then there is
        // nothing to remove.
        if (!served.empty())
            fs::remove_all(served);
        SiteDialogServices() = SiteDialogs();
        ProgressDialogTest::TearDown();
    }

    const corvane::test::FtpServer* server = nullptr;
    std::string remoteDir;
    std::string served;
};

TEST_P(ProgressDuringTransfer, StopEndsTheDeploymentAtItsNextTest) {
    std::vector<projectviewtest::ProjectFile> files;
    // Forty files of 256 KiB make 10 MiB, which leaves time to press Stop before the last one.
    // Numbering from 100 gives names of equal length, f100 to f139.
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        files.push_back(
            {"www/f" + std::to_string(100 + i) + ".bin", corvane::test::Pattern(256 * 1024, i)});
    const std::string project = WriteProject("stop.zep", files);
    ASSERT_EQ(view->OpenProjectFile(project.c_str(), TRUE), 1);
    corvane::test::DefineSite("Test Site", server->host, server->user, server->password, remoteDir);
    // Queued before OnAddSite, which opens the dialog and waits for its answer; the script picks
    // the first site in the list.
    corvane::afx::ExpectDialog(IDD_CHOOSE_SITE, [](CDialog& dialog) {
        dialog.GetDlgItem(IDC_CHOOSE_SITE_LIST)->SendMessage(LB_SETSEL, TRUE, 0);
        return IDOK;
    });
    view->OnAddSite();
    ASSERT_NE(view->GetDefaultSite(), nullptr);

    // The root stands for the whole project, so all the files are offered for upload.
    Select({Tree().GetRootItem()});
    corvane::modal::ExpectMessageBox("upload the selected items", IDYES);
    view->OnDeploy();
    CProgressDialog* dialog = GetTransferProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetOwner(), AfxGetMainWnd());
    // Stop once the first file is on its way.
    ASSERT_TRUE(corvane::test::WaitFor(
        [&] { return Text(*dialog).find(".bin") != std::string::npos; }, 60000));
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRANSFER_STOP, BN_CLICKED), 0);
    // The button only raises the flag. The transfer notices it at its next test, hence the wait
    // that follows.
    EXPECT_TRUE(IsTransferStopFlagSet());
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !view->IsTransferRunning(); }, 120000));
    // Delivers messages still queued at the end of the transfer before the final text and buttons
    // are read.
    corvane::win::PumpMessages();
    corvane::modal::VerifyAndClear();
    EXPECT_TRUE(dialog->WasStopped());
    EXPECT_EQ(Text(*dialog), "File transfer unsuccessful.");
    EXPECT_TRUE(Visible(*dialog, IDC_TRANSFER_CLOSE));
    // The folder may not exist when Stop came early, and a partly sent file counts too, so the
    // test asks only for fewer than all.
    int uploaded = 0;
    if (fs::exists(served + "/www"))
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(served + "/www"))
            ++uploaded;
    EXPECT_LT(uploaded, kFiles);
}

INSTANTIATE_TEST_SUITE_P(Ftp, ProgressDuringTransfer,
                         ::testing::Values(std::string("pyftpdlib"), std::string("vsftpd")));

}  // namespace
