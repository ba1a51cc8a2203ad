// The Project tab's site commands in a started studio: sites added from the machine's
// definitions through the real site chooser, the default site, deployment and download against
// real FTP servers (compared with diff -r), and Browse Site's address as the desktop's opener
// gets it, read back by Python's own URL parser.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/registry/registry.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/window_api.h"
#include "project_view_fixture.h"
#include "site_test_support.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/workspace/site_command_dialogs.h"
#include "support/test_ftp.h"
#include "studio/defined_site.h"

namespace {

using corvane::test::DefineSite;
using projectviewtest::ProjectViewFixture;
namespace fs = std::filesystem;

// Asks the dialog's list box itself, through window messages, so the names come back in the order
// the list shows them. ExpectChooser compares that order too.
std::vector<std::string> ListItems(CDialog& dialog) {
    CWnd* list = dialog.GetDlgItem(IDC_CHOOSE_SITE_LIST);
    std::vector<std::string> items;
    // An empty list answers 0 and a failed message LB_ERR (-1); both skip the loop and give an
    // empty vector.
    const auto count = static_cast<int>(list->SendMessage(LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        list->SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// The chooser's answer: the named entries chosen, then OK.
void ExpectChooser(std::vector<std::string> shown, std::vector<std::string> pick) {
    // Nothing happens here yet: the lambda runs when the command under test opens the chooser, so
    // the call has to come before OnAddSite, OnDeployTo or OnDownloadFrom. Both vectors are
    // captured by value because this function has returned by then.
    corvane::afx::ExpectDialog(IDD_CHOOSE_SITE, [shown, pick](CDialog& dialog) {
        EXPECT_EQ(ListItems(dialog), shown);
        CWnd* list = dialog.GetDlgItem(IDC_CHOOSE_SITE_LIST);
        // Add Site and the Deploy To and Download From commands share this helper, so the list's
        // style decides how a name is selected. LB_SETSEL adds to a multiple selection;
        // LB_SETCURSEL is the message for a single-selection list, where a later pick would
        // replace an earlier one.
        const bool several = (list->GetStyle() & LBS_EXTENDEDSEL) != 0;
        for (const std::string& name : pick) {
            // A start index of -1 searches from the top of the list. The exact search keeps a name
            // from matching a longer one that begins with it, as LB_FINDSTRING would.
            const auto at = static_cast<int>(
                list->SendMessage(LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())));
            // EXPECT rather than ASSERT, because the lambda returns a value and gtest's ASSERT
            // macros need a function returning void.
            EXPECT_GE(at, 0) << name;
            if (several)
                list->SendMessage(LB_SETSEL, TRUE, at);
            else
                list->SendMessage(LB_SETCURSEL, at, 0);
        }
        return IDOK;
    });
}

class ProjectViewSitesTest : public ProjectViewFixture {
protected:
    // The base fixture goes first, since the rest builds on the started studio. The dialog table
    // is reset before RegisterProjectSiteDialogs runs; the other way round, the reset would wipe
    // whatever registration had put into it.
    void SetUp() override {
        ProjectViewFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        SiteDialogServices() = SiteDialogs();
        RegisterProjectSiteDialogs();
    }
    // The dialog table and the stop flag outlive a single test. A test that fails between Stop and
    // the next transfer would otherwise leave the flag set for its successors.
    void TearDown() override {
        SiteDialogServices() = SiteDialogs();
        SetTransferStopFlag(FALSE);
        ProjectViewFixture::TearDown();
    }

    // The ASSERT ends just this helper: a test whose project fails to open carries on with its
    // next line.
    void Open(const std::string& path) { ASSERT_EQ(view->OpenProjectFile(path.c_str(), TRUE), 1); }

    // Gives null both for a name the Sites folder lacks and for an item that is not a site, so
    // callers check before they use it. The pointer is borrowed from the open document.
    CProjectItemSite* Site(const std::string& name) {
        CProjectItem* item = view->GetDocument().GetSitesFolder()->FindByName(name.c_str(), FALSE);
        return item != nullptr && item->IsSite() ? static_cast<CProjectItemSite*>(item) : nullptr;
    }
};

// ---- Add Site and Default Site ----

TEST_F(ProjectViewSitesTest, AddSiteTakesTheChosenMachineSitesAndDefaultSiteMovesTheMark) {
    const std::string project = WriteProject("sites.zep", {{"index.html", "<p>home</p>"}});
    Open(project);
    // Asked once before and once after the machine's definitions are written, with the project
    // open throughout, so the answer cannot be one fixed when the project was opened.
    EXPECT_FALSE(view->AreSitesDefined());
    DefineSite("Staging", "stage.example.test", "deploy", "s3cret", "/www");
    DefineSite("Backup", "backup.example.test", "ann", "", "");
    ASSERT_TRUE(view->AreSitesDefined());
    // Listening starts after the project is open, so the exact comparison of codes below sees just
    // what Add Site sends.
    listener.Listen({kBroadcastProjectItemsAdded, kBroadcastSiteChosen});

    // Both machine sites are offered; the one chosen arrives as a site of the project, read
    // from the registry with its password, selected, and saved with the project.
    ExpectChooser({"Backup", "Staging"}, {"Staging"});
    view->OnAddSite();
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Labels(At({"Sites"})), std::vector<std::string>{"Staging"});
    CProjectItemSite* staging = Site("Staging");
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(staging->m_strAddress, "stage.example.test");
    EXPECT_EQ(staging->m_strUserName, "deploy");
    EXPECT_EQ(staging->m_strPassword, "s3cret");
    EXPECT_EQ(staging->m_strRemoteDirectory, "/www");
    // The first site of a project is its default site.
    EXPECT_TRUE(staging->m_bDefaultSite);
    EXPECT_EQ(view->GetDefaultSite(), staging);
    EXPECT_EQ(Selected(), std::set<std::string>{"Staging"});
    // The view adds the site while the chooser's broadcast reaches it, before the listener.
    EXPECT_EQ(listener.Codes(),
              (std::vector<UINT>{kBroadcastProjectItemsAdded, kBroadcastSiteChosen}));
    EXPECT_EQ(listener.Last(kBroadcastProjectItemsAdded)->names,
              std::vector<std::string>{"Staging"});
    // The file is read with no close or save in between, so Add Site itself must have written it.
    EXPECT_NE(corvane::test::ReadFile(project).find("stage.example.test"), std::string::npos);

    // Cancel adds nothing; a site the project has already is not added twice.
    corvane::afx::ExpectDialog(IDD_CHOOSE_SITE, [](CDialog&) { return IDCANCEL; });
    view->OnAddSite();
    // Both names are picked although the project has Staging. Two labels afterwards, not three,
    // show that the duplicate is dropped while the new site beside it is still added.
    ExpectChooser({"Backup", "Staging"}, {"Backup", "Staging"});
    view->OnAddSite();
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Labels(At({"Sites"})), (std::vector<std::string>{"Backup", "Staging"}));
    CProjectItemSite* backup = Site("Backup");
    ASSERT_NE(backup, nullptr);
    // The project had a default site when Backup arrived, so the mark stays with Staging until it
    // is moved below.
    EXPECT_FALSE(backup->m_bDefaultSite);

    // Default Site acts on the caret's site; on the default site itself it stays the default.
    Select({At({"Sites", "Backup"})});
    view->OnDefaultSite();
    EXPECT_EQ(view->GetDefaultSite(), backup);
    // One site carries the mark at a time: giving it to Backup takes it from Staging. The pointer
    // from before is still used here, so the command has to change the items in place.
    EXPECT_FALSE(staging->m_bDefaultSite);
    // The repeated call guards against a toggle; a command that merely flipped the flag would
    // leave the project without a default site.
    view->OnDefaultSite();
    EXPECT_EQ(view->GetDefaultSite(), backup);
    // A folder at the caret changes nothing.
    Select({At({"Files"})});
    view->OnDefaultSite();
    EXPECT_EQ(view->GetDefaultSite(), backup);
}

// A site's changed properties reach its item; a new name another site has is refused, since
// the site commands find sites by name.
TEST_F(ProjectViewSitesTest, ChangedSitePropertiesReachTheItem) {
    Open(WriteProject("props.zep", {{"a.txt", "a"}}));
    // The two records live on this test's stack and are gone before the fixture's TearDown, so the
    // test depends on AddSites leaving their ownership with the caller.
    CProjectItemList records;
    CProjectItemSite one(nullptr, 0);
    one.m_strSiteName = "One";
    one.m_strAddress = "one.example.test";
    CProjectItemSite two(nullptr, 0);
    two.m_strSiteName = "Two";
    two.m_strAddress = "two.example.test";
    records.AddTail(&one);
    records.AddTail(&two);
    view->AddSites(&records);
    ASSERT_NE(Site("One"), nullptr);

    CProjectItemSite changed(nullptr, 0);
    changed.CopyFrom(*Site("One"));
    // m_strName says which item is meant, by its present name, and m_strSiteName holds the name
    // wanted. Here the item "One" becomes "Live".
    changed.m_strName = "One";
    changed.m_strSiteName = "Live";
    changed.m_strAddress = "live.example.test";
    // The results are read on the next line and the record is a local, so the broadcast has to be
    // handled before it returns.
    AfxGetAdminApp()->GetBroadcast().Broadcast(kBroadcastSiteCommand, LPARAM(&changed), FALSE);
    ASSERT_NE(Site("Live"), nullptr);
    EXPECT_EQ(Site("Live")->m_strAddress, "live.example.test");
    EXPECT_EQ(Labels(At({"Sites"})), (std::vector<std::string>{"Live", "Two"}));

    // The item has to be addressed as "Live" now, since the first change renamed it.
    changed.m_strName = "Live";
    changed.m_strSiteName = "Two";
    changed.m_strAddress = "other.example.test";
    AfxGetAdminApp()->GetBroadcast().Broadcast(kBroadcastSiteCommand, LPARAM(&changed), FALSE);
    ASSERT_NE(Site("Live"), nullptr);
    EXPECT_EQ(Site("Live")->m_strSiteName, "Live");
    // Just the name is refused. The address sent in the same record is taken over, so a clash does
    // not discard the rest of the change.
    EXPECT_EQ(Site("Live")->m_strAddress, "other.example.test");
    EXPECT_EQ(Labels(At({"Sites"})), (std::vector<std::string>{"Live", "Two"}));
}

// ---- Deploy and Download against real servers ----

class ProjectViewSitesTransfer : public ProjectViewSitesTest,
                                 public ::testing::WithParamInterface<std::string> {
protected:
    // Runs once per server name given at the suite's instantiation. When a server is not available
    // the test is skipped with the reason; TearDown still runs then, with served left empty.
    void SetUp() override {
        ProjectViewSitesTest::SetUp();
        std::string why;
        server = corvane::test::TestFtp::Get(GetParam(), &why);
        if (server == nullptr)
            GTEST_SKIP() << why;
        const std::string name = std::string("projview-") + GetParam();
        // A root of "/" is dropped before joining, giving "/projview-vsftpd" rather than
        // "//projview-vsftpd". A directory such as "/files" would give "/files/projview-vsftpd".
        remoteDir = (server->dir == "/" ? "" : server->dir) + "/" + name;
        served = server->root + "/" + name;
        // Files left by an interrupted run would show up in the diff and in the listing of the top
        // folder, so the folder starts empty.
        fs::remove_all(served);
        fs::create_directories(served);
        // The FTP session may write under another account than the one that created the folder, so
        // it is opened to everyone.
        if (GetParam() == "vsftpd")
            fs::permissions(served, fs::perms::all);
        // The port goes directly to the view's connection because DefineSite takes a name,
        // address, user, password and directory, but no port.
        view->GetSiteConnection().SetServerPort(static_cast<INTERNET_PORT>(server->port));
    }
    void TearDown() override {
        // Empty when SetUp skipped before choosing a folder; there is nothing to delete then.
        if (!served.empty())
            fs::remove_all(served);
        ProjectViewSitesTest::TearDown();
    }

    // Allows the job two minutes and returns false if it is still running. The pump afterwards
    // lets messages posted at the job's end reach the progress dialog before a test reads its
    // text.
    bool WaitForTransfer() {
        const bool ended =
            corvane::test::WaitFor([&] { return !view->IsTransferRunning(); }, 120000);
        corvane::win::PumpMessages();
        return ended;
    }
    // Returns the shell's status: 0 means the two trees are equal, while any other value covers
    // differences, a missing folder and a diff that could not run. The paths stand in single
    // quotes, so they must not contain one.
    static int Diff(const std::string& a, const std::string& b) {
        return std::system(("diff -r '" + a + "' '" + b + "' >/dev/null 2>&1").c_str());
    }
    // Works once a transfer has been started, since the dialog has to exist.
    std::string TransferText() {
        CString text;
        GetTransferProgressDialog()->GetDlgItemText(IDC_TRANSFER_STATUS_TEXT, text);
        return text.GetString();
    }

    const corvane::test::FtpServer* server = nullptr;
    // The folder as the FTP session names it, which goes into the site's definition.
    std::string remoteDir;
    // The same folder on this machine's disk, used to compare and to change the site without FTP.
    std::string served;
};

TEST_P(ProjectViewSitesTransfer, DeployMirrorsTheProjectAndDownloadBringsTheSiteBack) {
    // The set gives diff nested folders, a larger generated file and an empty file. The empty one
    // counts, as diff -r reports a name found on one side alone.
    const std::string project =
        WriteProject("deploy.zep", {{"www/index.html", "<p>home</p>\n"},
                                    {"www/css/site.css", "body { margin: 0 }\n"},
                                    {"www/img/logo.bin", corvane::test::Pattern(70000, 3)},
                                    {"www/empty.txt", ""}});
    {
        // index.html is also a presentation page: its twin must not be uploaded a second time.
        CProjectDocument document;
        // The page is added through a separate document, closed before the view opens the project,
        // so the view has to read the presentation mark from the file.
        ASSERT_EQ(document.OpenProject(project.c_str()), 0);
        CProjectItem* page =
            document.AddFileToProject(document.GetPagesFolder(), Path("www/index.html").c_str());
        ASSERT_NE(page, nullptr);
        static_cast<CProjectItemFile*>(page)->m_dwPresentationPage = 1;
        ASSERT_EQ(document.Close(), 0);
    }
    Open(project);
    DefineSite("Test Site", server->host, server->user, server->password, remoteDir);
    ExpectChooser({"Test Site"}, {"Test Site"});
    view->OnAddSite();
    ASSERT_NE(view->GetDefaultSite(), nullptr);

    // The project root selected: the whole project goes up after the one question.
    Select({Tree().GetRootItem()});
    ASSERT_TRUE(view->CanDeploy());
    corvane::modal::ExpectMessageBox("upload the selected items", IDYES);
    view->OnDeploy();
    // OnDeploy returns while the job is still running, so nothing on the server may be compared
    // before this wait.
    ASSERT_TRUE(WaitForTransfer());
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Diff(Path("www"), served + "/www"), 0);
    // The diff looks inside www alone. This listing shows that neither the project file nor a
    // second index.html landed beside it.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(served))
        top.push_back(entry.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{"www"});
    ASSERT_NE(GetTransferProgressDialog(), nullptr);
    EXPECT_FALSE(GetTransferProgressDialog()->IsTransferRunning());
    EXPECT_EQ(TransferText(), kTransferCompleteText);

    // No is the end of it.
    corvane::modal::ExpectMessageBox("upload the selected items", IDNO);
    view->OnDeploy();
    corvane::modal::VerifyAndClear();
    // No wait is needed: the answer comes inside OnDeploy, and without a Yes no job is started.
    EXPECT_FALSE(view->IsTransferRunning());

    // The site changes; Download with the root selected brings it into the project's folder,
    // replacing the files there after one answer for all.
    corvane::test::WriteAll(served + "/www/css/site.css", "body { margin: 2em }\n");
    corvane::test::WriteAll(served + "/www/news/today.txt", "news\n");
    // Four files exist on both sides, but one answer is queued. Ticking 1774 before OK makes it
    // hold for the others.
    corvane::afx::ExpectDialog(IDD_REPLACE_FILE, [](CDialog& dialog) {
        // The prompt shows the warning icon beside its question.
        CWnd* icon = dialog.GetDlgItem(1836);
        EXPECT_TRUE(icon != nullptr && icon->SendMessage(STM_GETICON) != 0);
        dialog.CheckDlgButton(1774, BST_CHECKED);
        return IDOK;
    });
    Select({Tree().GetRootItem()});
    view->OnDownload();
    ASSERT_TRUE(WaitForTransfer());
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Diff(Path("www"), served + "/www"), 0);
    // The diff would also be 0 if the project's old files had gone up over the site. The new text
    // shows which way the copy went.
    EXPECT_EQ(corvane::test::ReadAll(Path("www/css/site.css")), "body { margin: 2em }\n");
    EXPECT_EQ(TransferText(), kTransferCompleteText);
}

// Deploy To and Download From act on the chosen site, and a cancelled choice asks nothing.
TEST_P(ProjectViewSitesTransfer, DeployToAndDownloadFromUseTheChosenSite) {
    const std::string project = WriteProject(
        "chosen.zep", {{"docs/a.txt", "alpha\n"}, {"docs/b.txt", corvane::test::Pattern(4321)}});
    Open(project);
    // This site becomes the default and its host cannot be reached, as .invalid is a reserved
    // domain. A command that used the default site instead of the chosen one would fail to
    // connect.
    DefineSite("Elsewhere", "unreachable.invalid", "nobody", "", "/nowhere");
    // No password is stored for this site: the log-in dialog asks for it once.
    DefineSite("Test Site", server->host, server->user, "", remoteDir);
    ExpectChooser({"Elsewhere", "Test Site"}, {"Elsewhere", "Test Site"});
    view->OnAddSite();
    ASSERT_EQ(view->GetDefaultSite(), Site("Elsewhere"));

    Select({At({"Files", "docs"})});
    // No message box is queued here, so an upload question after the cancelled choice would come
    // unexpected.
    corvane::afx::ExpectDialog(IDD_CHOOSE_SITE, [](CDialog&) { return IDCANCEL; });
    view->OnDeployTo();
    corvane::modal::VerifyAndClear();

    // One command meets three queued answers: the chooser, the upload question and the log-in.
    ExpectChooser({"Elsewhere", "Test Site"}, {"Test Site"});
    corvane::modal::ExpectMessageBox("upload the selected items", IDYES);
    const std::string user = server->user;
    const std::string password = server->password;
    // 1461 must come filled with the site's user name. 1462 takes the password, and the tick in
    // 1463 is what the m_bSavePassword check below looks for.
    corvane::afx::ExpectDialog(IDD_SITE_LOGIN, [user, password](CDialog& dialog) {
        CString shown;
        dialog.GetDlgItemText(1461, shown);
        EXPECT_EQ(std::string(shown.GetString()), user);
        dialog.SetDlgItemText(1462, password.c_str());
        dialog.CheckDlgButton(1463, BST_CHECKED);
        return IDOK;
    });
    view->OnDeployTo();
    ASSERT_TRUE(WaitForTransfer());
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Diff(Path("docs"), served + "/docs"), 0);
    // The typed password stays with the project's site item. That is why Download From further
    // down has no log-in answer queued.
    EXPECT_EQ(std::string(Site("Test Site")->m_strPassword.GetString()), password);
    EXPECT_TRUE(Site("Test Site")->m_bSavePassword);

    // Only the selected folder comes back, with its contents.
    fs::remove_all(Path("docs"));
    // Lies beside docs on the server; a download of the site's whole directory would bring it
    // along.
    corvane::test::WriteAll(served + "/other.txt", "not asked for\n");
    Select({At({"Files", "docs"})});
    ExpectChooser({"Elsewhere", "Test Site"}, {"Test Site"});
    view->OnDownloadFrom();
    ASSERT_TRUE(WaitForTransfer());
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Diff(Path("docs"), served + "/docs"), 0);
    EXPECT_FALSE(fs::exists(Path("other.txt")));
}

INSTANTIATE_TEST_SUITE_P(ProjectViewFtp, ProjectViewSitesTransfer,
                         ::testing::Values(std::string("pyftpdlib"), std::string("vsftpd")));

// The transfer dialog's Stop is what stops a transfer.
TEST_F(ProjectViewSitesTest, TransferDialogStopSetsTheStopFlag) {
    // Opens the dialog through the service table with no transfer behind it, so its states can be
    // checked without a server.
    ProjectViewDialogServices().showTransferProgress();
    CProgressDialog* dialog = GetTransferProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsTransferRunning());
    EXPECT_FALSE(IsTransferStopFlagSet());
    EXPECT_TRUE(dialog->GetDlgItem(IDC_TRANSFER_STOP)->IsWindowVisible());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_TRANSFER_CLOSE)->IsWindowVisible());
    // Sends the notification a click on the button would send. SendMessage returns after it is
    // handled, so the flag can be read at once.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRANSFER_STOP, BN_CLICKED), 0);
    EXPECT_TRUE(IsTransferStopFlagSet());

    // The job's end swaps Stop for Close; a new transfer clears the flag again.
    AfxGetAdminApp()->GetBroadcast().Broadcast(kBroadcastProgressFinish, 0, FALSE);
    EXPECT_FALSE(dialog->IsTransferRunning());
    CString text;
    dialog->GetDlgItemText(IDC_TRANSFER_STATUS_TEXT, text);
    EXPECT_STREQ(text.GetString(), kTransferFailedText);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_TRANSFER_STOP)->IsWindowVisible());
    EXPECT_TRUE(dialog->GetDlgItem(IDC_TRANSFER_CLOSE)->IsWindowVisible());
    // Showing the dialog for a new transfer has to clear the flag, or the earlier Stop would end
    // that transfer too.
    ProjectViewDialogServices().showTransferProgress();
    EXPECT_FALSE(IsTransferStopFlagSet());
}

// ---- Browse Site ----

// The parts of a URL as Python's urllib.parse reads them, decoded: scheme, user name,
// password ("<none>" when absent), host, path.
std::map<std::string, std::string> ParseUrl(const std::string& url, const std::string& folder) {
    const std::string script = folder + "/parse_url.py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python is started.
    std::ofstream(script) << "import sys, urllib.parse as p\n"
                             "u = p.urlsplit(sys.argv[1])\n"
                             "n = lambda v: '<none>' if v is None else p.unquote(v)\n"
                             "print(u.scheme); print(n(u.username)); print(n(u.password))\n"
                             "print(u.hostname); print(p.unquote(u.path))\n";
    // Single quotes keep the shell from acting on "#", "?" or spaces. The address itself must not
    // contain a single quote.
    const std::string command = "python3 '" + script + "' '" + url + "'";
    std::map<std::string, std::string> parts;
    // If the pipe cannot be opened the map stays empty, and the caller's at() throws instead of
    // comparing blanks.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return parts;
    char line[1024];
    // The keys stand in the order of the script's print calls. A script that stops early leaves
    // the remaining values empty.
    for (const char* key : {"scheme", "user", "password", "host", "path"}) {
        std::string value;
        if (fgets(line, sizeof line, pipe) != nullptr)
            value = line;
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        parts[key] = value;
    }
    pclose(pipe);
    return parts;
}

// One row sets up the site and the selection and holds what the parser should read back. The
// wanted values are decoded ones, so the rows do not depend on how the address escapes them.
struct BrowseCase {
    const char* title;
    const char* user;
    const char* password;
    const char* directory;
    bool selectFolder;  // Files > Docs > Images selected rather than the site
    const char* wantUser;
    const char* wantPath;
};

TEST_F(ProjectViewSitesTest, BrowseSiteHandsTheOpenerAnAddressWithoutThePassword) {
    Open(WriteProject("browse.zep", {{"Docs/Images/a.png", "png"}}));
    const std::string log = UseRecordingOpener();
    CProjectItemSite record(nullptr, 0);
    record.m_strSiteName = "Live";
    record.m_strAddress = "ftp.example.test";
    CProjectItemList records;
    records.AddTail(&record);
    view->AddSites(&records);
    // The project's single site, and so its default. The loop rewrites this item's fields for each
    // row instead of adding further sites.
    CProjectItemSite* site = Site("Live");
    ASSERT_NE(site, nullptr);

    // In the row with marks, a bare "@" or ":" in the user name would be taken for URL syntax and
    // a bare "#" would cut the path short. Backslashes turn into slashes: "\web root\#1?\" reads
    // back as "/web root/#1?/". With a folder selected, "\www\" grows to "/www/Docs/Images/";
    // without a directory the folder is not added.
    const BrowseCase cases[] = {
        {"anonymous in any case", "AnonYmous", "x", "", false, "<none>", ""},
        {"ftp in any case", "FTP", "x", "/www", false, "<none>", "/www"},
        {"a user with a password", "deploy", "s3cret", "/www", false, "deploy", "/www"},
        {"marks in names stay names", "ann@corp:x", "p@ss/evil.test", "\\web root\\#1?\\", false,
         "ann@corp:x", "/web root/#1?/"},
        {"a folder below the directory", "", "", "\\www\\", true, "<none>", "/www/Docs/Images/"},
        {"no directory, no folder", "", "", "", true, "<none>", ""},
    };
    // Counts the addresses handed over so far. The log keeps growing, so row n waits for its nth
    // line.
    size_t started = 0;
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE(c.title);
        site->m_strUserName = c.user;
        site->m_strPassword = c.password;
        site->m_bSavePassword = TRUE;
        site->m_strRemoteDirectory = c.directory;
        // When the folder is selected no site is, and the address has to come from the default
        // site.
        Select({c.selectFolder ? At({"Files", "Docs", "Images"}) : At({"Sites", "Live"})});
        view->BrowseSite();
        ++started;
        std::vector<std::string> lines;
        ASSERT_TRUE(corvane::test::WaitFor(
            [&] {
                // Each poll reads the log from its start, so lines kept from the previous poll
                // would be counted twice.
                lines.clear();
                std::ifstream in(log);
                for (std::string line; std::getline(in, line);)
                    lines.push_back(line);
                return lines.size() >= started;
            },
            20000));
        const std::string url = lines.back();
        // These searches find a password written as it is. An escaped one, such as "p%40ss", would
        // slip past them and is caught by the parsed password below.
        EXPECT_EQ(url.find("s3cret"), std::string::npos) << url;
        EXPECT_EQ(url.find("p@ss"), std::string::npos) << url;
        const auto parts = ParseUrl(url, folder);
        EXPECT_EQ(parts.at("scheme"), "ftp") << url;
        EXPECT_EQ(parts.at("host"), "ftp.example.test") << url;
        EXPECT_EQ(parts.at("user"), c.wantUser) << url;
        EXPECT_EQ(parts.at("password"), "<none>") << url;
        EXPECT_EQ(parts.at("path"), c.wantPath) << url;
    }

    // Without a default site there is nothing to browse.
    site->m_bDefaultSite = FALSE;
    Select({At({"Files", "Docs"})});
    view->BrowseSite();
    corvane::win::PumpMessages();
    std::ifstream in(log);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    // The log still holds the six lines of the rows above, so the last command started nothing.
    EXPECT_EQ(lines, started);
}

}  // namespace
