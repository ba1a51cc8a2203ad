// The project document over real project files in temporary folders; its source-control binding
// over a real main frame, the real srcctl server and the folder provider.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/com/com.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "platform/win32/message_box.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/shell_fixture.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/scc_test_support.h"
#include "studio/workspace/source_control.h"
#include "support/corvane_home.h"
#include "support/scc_scripting.h"

namespace fs = std::filesystem;

namespace {

using corvane::test::ListFolder;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

using corvane::test::kFolderProviderName;

// Reads the direct children alone, in list order, so a comparison with a vector checks both the
// names and their order, and a nested folder never shows up.
std::vector<std::string> Names(const CProjectItemFolder* folder) {
    std::vector<std::string> names;
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;)
        names.emplace_back(folder->m_children.GetNext(pos)->m_strName.GetString());
    return names;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. The
// zeroed struct means that a failed stat gives 0, which matches no mode expected here.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// ---- The tree and the properties ----------------------------------------------------------

TEST(ProjectDocumentTree, StandardFoldersSurviveClear) {
    // Neither a project file nor a path is needed: the constructor alone has to build the tree
    // that is checked below.
    CProjectDocument document;
    CProjectItemFolder* root = document.GetRootFolder();
    EXPECT_EQ(Names(root), (std::vector<std::string>{"Files", "Presentation Pages", "Data Sources",
                                                     "Objects", "Sites"}));
    EXPECT_EQ(root->m_dwAllowedKinds, kProjectKindFolder);
    const struct {
        CProjectItemFolder* folder;
        int image;
        DWORD kinds;
        DWORD folderFlags;
    } expected[] = {{document.GetFilesFolder(), 5, 0xFF0002, 0x16},
                    {document.GetPagesFolder(), 6, 0xFF0002, 0x16},
                    {document.GetDataSourcesFolder(), 7, 0x100, 0x02},
                    {document.GetObjectsFolder(), 8, 0x202, 0x02},
                    {document.GetSitesFolder(), 22, 0x800, 0x02}};
    // The folder name is streamed only with the first check; a null folder ends the test before it
    // is dereferenced.
    for (const auto& e : expected) {
        ASSERT_NE(e.folder, nullptr);
        EXPECT_EQ(e.folder->m_dwFlags, 0x80000001u) << e.folder->m_strName.GetString();
        EXPECT_EQ(e.folder->GetImageNumber(), e.image);
        EXPECT_EQ(e.folder->m_dwAllowedKinds, e.kinds);
        EXPECT_EQ(e.folder->m_dwFolderFlags, e.folderFlags);
    }
    // The root already has five children here, so the standard folders do not count as content.
    EXPECT_TRUE(document.IsEmpty());

    // Puts something in each place Clear has to empty: a nested folder, an object, a property and
    // the signature.
    CProjectItemFolder* web = document.GetFilesFolder()->AddFolder("Web", 0, 0);
    web->AddFolder("Deep", 0, 0);
    document.GetObjectsFolder()->AddObject("obj", "h://obj", 0, 0);
    document.SetProperty("Scc_ProjName", "p");
    document.SetSignature("SIG");
    EXPECT_FALSE(document.IsEmpty());
    document.Clear();
    EXPECT_TRUE(document.IsEmpty());
    // The root pointer was taken before Clear and is still used, so Clear must empty the root in
    // place and not replace it.
    EXPECT_EQ(Names(root).size(), 5u);
    EXPECT_TRUE(document.GetProperties().IsEmpty());
    EXPECT_TRUE(document.GetSignature().IsEmpty());
    EXPECT_TRUE(document.GetPathName().IsEmpty());
}

// A name differing just in case replaces the value and also the stored spelling. Setting one, x
// and two under these names leaves two entries, with SCC_PROJNAME = two at the head.
TEST(ProjectDocumentTree, PropertiesByNameWithoutCase) {
    CProjectDocument document;
    document.SetProperty("Scc_ProjName", "one");
    document.SetProperty("Other", "x");
    document.SetProperty("SCC_PROJNAME", "two");
    ASSERT_EQ(document.GetProperties().GetCount(), 2);
    EXPECT_STREQ(document.GetProperties().GetHead()->m_strName.GetString(), "SCC_PROJNAME");
    EXPECT_STREQ(document.GetProperty("scc_projname")->GetString(), "two");
    EXPECT_TRUE(document.HasSccBinding());
    document.RemoveProperty("scc_PROJNAME");
    // Removing a name that is not there has to be harmless; the count of 1 at the end shows that
    // Other survived both removals.
    document.RemoveProperty("absent");
    // A missing property comes back as a null pointer, not as an empty string, so callers must
    // check before they dereference.
    EXPECT_EQ(document.GetProperty("Scc_ProjName"), nullptr);
    EXPECT_FALSE(document.HasSccBinding());
    EXPECT_EQ(document.GetProperties().GetCount(), 1);
}

TEST(ProjectDocumentTree, VersionsUniquenessAndExpandedPaths) {
    CProjectDocument document;
    // A version of 0x30000 does not stick: the document reports kProjectFormatVersion. 0x380001 is
    // then kept exactly as given.
    document.SetFormatVersion(0x30000);
    EXPECT_EQ(document.GetFormatVersion(), kProjectFormatVersion);
    document.SetFormatVersion(0x380001);
    EXPECT_EQ(document.GetFormatVersion(), 0x380001u);

    // Builds Files/A/B, Presentation Pages/B and Presentation Pages/a. The two B folders have
    // different parents and still clash, so uniqueness is judged over the whole tree and not among
    // siblings.
    CProjectItemFolder* files = document.GetFilesFolder();
    CProjectItemFolder* a = files->AddFolder("A", 0, 0);
    CProjectItemFolder* b = a->AddFolder("B", 0, 0);
    CProjectItemFolder* other = document.GetPagesFolder()->AddFolder("B", 0, 0);
    CProjectItemFolder* lower = document.GetPagesFolder()->AddFolder("a", 0, 0);
    EXPECT_FALSE(document.IsItemUnique(b));
    EXPECT_FALSE(document.IsItemUnique(other));
    EXPECT_TRUE(document.IsItemUnique(lower));  // folder names count with case

    // A is expanded under a collapsed Files, so the path to B is still not expanded: one collapsed
    // ancestor is enough. Expanding Files as well completes the path, without the test ever
    // touching B's own flag.
    files->SetFolderFlags(kFolderExpanded, FALSE);
    a->SetFolderFlags(kFolderExpanded, TRUE);
    EXPECT_FALSE(document.IsExpandedPath(b));
    files->SetFolderFlags(kFolderExpanded, TRUE);
    EXPECT_TRUE(document.IsExpandedPath(b));
    EXPECT_TRUE(document.IsExpandedPath(files));
}

// ---- Files on disk ------------------------------------------------------------------------

class ProjectDocumentFile : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The dialog services are shared by the whole process; resetting them keeps a handler
        // installed elsewhere from answering in these tests.
        ProjectDialogServices() = {};
        dir = MakeTempDir("projdoc");
        path = dir + "/p.zep";
        page = dir + "/page.html";
        // The page has to exist on disk, because opening a project that lists a missing file
        // raises a message box.
        ASSERT_TRUE(WriteFile(page, "<p/>\n"));
    }

    // A project with one file, written at the path.
    void MakeProject(const std::string& at, const char* file = nullptr) {
        // A separate document does the writing, so a test starts with nothing but the file on
        // disk. The added file reaches the disk through Close, which saves. A failed ASSERT here
        // leaves just this helper, not the calling test.
        CProjectDocument maker;
        ASSERT_EQ(maker.NewProject(at.c_str()), 1);
        maker.AddFileToProject(maker.GetFilesFolder(), file != nullptr ? file : page.c_str());
        ASSERT_EQ(maker.Close(), kProjectOk);
    }

    std::string dir;
    std::string path;
    std::string page;
};

TEST_F(ProjectDocumentFile, SaveWritesThroughATemporaryFileAndKeepsTheMode) {
    CProjectDocument document;
    // Without a path Save has nowhere to write: it returns its own result code and must not create
    // a file, as the listing confirms.
    EXPECT_EQ(document.Save(), kProjectUntitled);
    EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"page.html"});

    // The counter is static and other tests raise it too, so the check is on the difference and
    // not on a fixed value.
    const int before = CProjectDocument::GetNewProjectCount();
    ASSERT_EQ(document.NewProject(path.c_str()), 1);
    EXPECT_EQ(CProjectDocument::GetNewProjectCount(), before + 1);
    EXPECT_STREQ(document.GetTitle().GetString(), "p");
    EXPECT_STREQ(document.GetRootFolder()->m_strLocalPath.GetString(), path.c_str());
    EXPECT_EQ(document.GetFormatVersion(), kProjectFormatVersion);
    // NewProject has already created the file, so its mode can be changed before the first
    // explicit save. A replacement file would get default permissions unless Save carried 0640
    // over to it.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    document.AddFileToProject(document.GetFilesFolder(), page.c_str());
    ASSERT_EQ(document.Save(), kProjectOk);
    // The exact listing also proves that no temporary file stays behind after a successful save.
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"p.zep", "page.html"}));
    EXPECT_EQ(ModeOf(path), 0640u);
    // The page lies in the project's own folder, so it is stored by its bare name after the colon
    // and not by its full path.
    EXPECT_NE(ReadFile(path).find("SOURCE=:page.html"), std::string::npos);

    // A project file marked read-only is left as it is.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string kept = ReadFile(path);
    document.SetProperty("Changed", "1");
    EXPECT_EQ(document.Save(), kProjectNotWritable);
    EXPECT_EQ(ReadFile(path), kept);
    // A refused save must leave no temporary file either.
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"p.zep", "page.html"}));
}

TEST_F(ProjectDocumentFile, NewRemovesOnlyAFileItMade) {
    CProjectDocument document;
    // NewProject answers 1 for success and 0 for failure, unlike OpenProject, Save and Close,
    // which return kProject codes.
    EXPECT_EQ(document.NewProject(""), 0);
    // A folder that does not exist: nothing is made, nothing is left.
    EXPECT_EQ(document.NewProject((dir + "/none/p.zep").c_str()), 0);
    // A failed attempt must not leave its path in the document, or a later Save would aim at it.
    EXPECT_TRUE(document.GetPathName().IsEmpty());
    EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"page.html"});
    // A file that was there before stays as it was.
    ASSERT_TRUE(WriteFile(path, "mine\n"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Creation fails on the read-only file. The clean-up after a failure must tell this file from
    // one that NewProject made itself, or it would delete the user's data.
    EXPECT_EQ(document.NewProject(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), "mine\n");
    EXPECT_TRUE(document.GetPathName().IsEmpty());
}

TEST_F(ProjectDocumentFile, NewAndOpenStopWhenTheCurrentProjectCannotBeSaved) {
    MakeProject(path);
    const std::string second = dir + "/q.zep";
    MakeProject(second);
    CProjectDocument document;
    ASSERT_EQ(document.OpenProject(path.c_str()), kProjectOk);
    document.SetProperty("Unsaved", "yes");
    // Made read-only after the open, which is why the open above gives kProjectOk and not
    // kProjectReadOnly. The pending change now cannot be saved.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    // The result comes from saving the first project, not from reading the second, which is fine.
    // Path, property and tree all stay, so no unsaved work is lost.
    EXPECT_EQ(document.OpenProject(second.c_str()), kProjectNotWritable);
    EXPECT_STREQ(document.GetPathName().GetString(), path.c_str());
    EXPECT_NE(document.GetProperty("Unsaved"), nullptr);
    EXPECT_EQ(Names(document.GetFilesFolder()), std::vector<std::string>{"page.html"});

    const std::string third = dir + "/r.zep";
    EXPECT_EQ(document.NewProject(third.c_str()), 0);
    EXPECT_STREQ(document.GetPathName().GetString(), path.c_str());
    // r.zep is absent: the current project is saved before the new file is created, so a failed
    // save leaves no stray file.
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"p.zep", "page.html", "q.zep"}));
}

TEST_F(ProjectDocumentFile, OpenResults) {
    MakeProject(path);
    CProjectDocument document;
    ASSERT_EQ(document.OpenProject(path.c_str()), kProjectOk);
    EXPECT_STREQ(document.GetTitle().GetString(), "p");
    // Nothing here calls Save, so finding this property in the file later proves that opening
    // another project saved this one first.
    document.SetProperty("Saved", "on close");

    // Not a project: the current one was saved and closed, an untitled empty one is left.
    const std::string text = dir + "/text.zep";
    ASSERT_TRUE(WriteFile(text, "hello\nthere\nyou\n"));
    EXPECT_EQ(document.OpenProject(text.c_str()), kProjectNotProjectFile);
    EXPECT_NE(ReadFile(path).find("#Prop Saved on close"), std::string::npos);
    EXPECT_TRUE(document.GetPathName().IsEmpty());
    EXPECT_TRUE(document.IsEmpty());
    // A file that does not exist gets a different code from one that was read and is no project;
    // both leave the document untitled.
    EXPECT_EQ(document.OpenProject((dir + "/none.zep").c_str()), kProjectUnreadable);
    EXPECT_TRUE(document.GetPathName().IsEmpty());

    // Read-only: loaded and left open.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // kProjectReadOnly is a notice and not a failure: the path is set and the tree is loaded, so a
    // caller must not treat each result other than kProjectOk as an error.
    EXPECT_EQ(document.OpenProject(path.c_str()), kProjectReadOnly);
    EXPECT_STREQ(document.GetPathName().GetString(), path.c_str());
    EXPECT_EQ(Names(document.GetFilesFolder()), std::vector<std::string>{"page.html"});
    // The quiet flag is global, so an open that left it set would affect whatever loads next.
    EXPECT_FALSE(IsQuietProjectLoading());
}

TEST_F(ProjectDocumentFile, MissingFilesAreNamedOnceAndKept) {
    // The file exists while the project is made and is deleted afterwards, so the project holds an
    // entry that was valid when it was added.
    const std::string gone = dir + "/gone.zaf";
    ASSERT_TRUE(WriteFile(gone, "x"));
    MakeProject(path, gone.c_str());
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    const std::string before = ReadFile(path);
    CProjectDocument document;
    // One box is expected for the whole open, and VerifyAndClear checks that it came. The open
    // still succeeds, since a missing file does not make the project unusable.
    corvane::modal::ExpectMessageBox("cannot be found", IDOK);
    ASSERT_EQ(document.OpenProject(path.c_str()), kProjectOk);
    corvane::modal::VerifyAndClear();
    ASSERT_EQ(Names(document.GetFilesFolder()), std::vector<std::string>{"gone.zaf"});
    // The item keeps its name and is merely flagged. The flag must not reach the disk: the saved
    // file is compared byte for byte with the one from before.
    EXPECT_NE(document.GetFilesFolder()->m_children.GetHead()->m_dwFlags & kProjectItemMissing, 0u);
    EXPECT_EQ(document.Save(), kProjectOk);
    EXPECT_EQ(ReadFile(path), before);
    // Saving and closing ask nothing more.
    EXPECT_EQ(document.Close(), kProjectOk);
    EXPECT_EQ(ReadFile(path), before);
}

// ---- Source control -----------------------------------------------------------------------

class ProjectDocumentSourceControl : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        // Has to be set before Start, because the frame obtains its source control through this
        // factory; the cast below relies on getting this concrete class.
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<CSourceControl>(SRCCTL_MODULE);
        };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        client = dynamic_cast<CSourceControl*>(frame->GetSourceControl());
        ASSERT_NE(client, nullptr);
        server = MakeTempDir("server");
        work = MakeTempDir("work");
        project = work + "/site.zep";
        // The same user name that a test passes to ConnectSourceControl, so files checked out
        // there and through the binding belong to one user.
        app->WriteProfileString("Source Control", "Default Username", "ann");
    }
    // The order matters. Destroying the document closes its provider project, which needs the
    // frame's source control, so it goes before the shell. COM is shut down last, once the shell
    // has let go of its objects.
    void TearDown() override {
        document.reset();
        ShellStartup::TearDown();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // A project file whose binding names the provider project "site" on the server.
    void MakeBoundProject() {
        // Only writes the binding as properties; nothing contacts the provider, and no project
        // named site is created there. The closed document stays in the member, and tests reuse it
        // to open the file.
        document = std::make_unique<CProjectDocument>();
        ASSERT_EQ(document->NewProject(project.c_str()), 1);
        document->SetProperty("Scc_Provider", kFolderProviderName);
        document->SetProperty("Scc_ProjName", "site");
        document->SetProperty("Scc_LocalPath", server.c_str());
        ASSERT_EQ(document->Close(), kProjectOk);
    }

    // The frame and the client are borrowed pointers, usable until the shell is torn down; the
    // document is the one object the fixture owns.
    CMainFrame* frame = nullptr;
    CSourceControl* client = nullptr;
    std::unique_ptr<CProjectDocument> document;
    std::string server;
    std::string work;
    std::string project;
};

TEST_F(ProjectDocumentSourceControl, OpensTheBindingAndRefusesToSaveWhatIsNotCheckedOut) {
    MakeBoundProject();
    // The provider project, with the project file checked in.
    ASSERT_EQ(frame->ConnectSourceControl(kFolderProviderName, project.c_str(), "ann", "site",
                                          server.c_str(), TRUE, FALSE, TRUE),
              1);
    // The same list later serves the check-out, so the project file is both the added and the
    // checked-out file.
    CStringList files;
    files.AddTail(project.c_str());
    LONG keepNone = 0;
    ASSERT_EQ(client->AddFiles(frame, files, nullptr, TRUE, "added", &keepNone, nullptr, nullptr,
                               nullptr),
              0);
    // With the provider project closed, an open one further down can only come from the document
    // following its stored binding.
    ASSERT_TRUE(frame->CloseSourceControlProject());
    ASSERT_FALSE(client->IsProjectOpen());

    // Checked in, the provider leaves the file read-only.
    ASSERT_EQ(document->OpenProject(project.c_str()), kProjectReadOnly);
    EXPECT_TRUE(document->IsSccOpen());
    EXPECT_TRUE(client->IsProjectOpen());
    // Writable or not, a controlled file that this user has not checked out is not saved.
    ASSERT_EQ(::chmod(project.c_str(), 0644), 0);
    const std::string before = ReadFile(project);
    document->SetProperty("Changed", "1");
    EXPECT_EQ(document->Save(), kProjectNotWritable);
    EXPECT_EQ(ReadFile(project), before);

    // Checked out by this user, it saves; closing the project closes its binding.
    ASSERT_EQ(client->CheckOut(frame, files, nullptr, TRUE, "", 0, nullptr), 0);
    // The change that Save refused is still pending in memory; after the check-out Close writes
    // it, which the property line in the file confirms.
    EXPECT_EQ(document->Close(), kProjectOk);
    EXPECT_NE(ReadFile(project).find("#Prop Changed 1"), std::string::npos);
    EXPECT_FALSE(document->IsSccOpen());
    EXPECT_FALSE(client->IsProjectOpen());
}

TEST_F(ProjectDocumentSourceControl, NoToReconnectRemovesTheBinding) {
    MakeBoundProject();
    // The provider has no project "site": the question comes, and No drops the binding.
    corvane::modal::ExpectMessageBox("cannot be found in source control", IDNO);
    // This file was never checked in, so it is still writable and the result is kProjectOk, not
    // kProjectReadOnly.
    ASSERT_EQ(document->OpenProject(project.c_str()), kProjectOk);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(document->IsSccOpen());
    EXPECT_FALSE(document->HasSccBinding());
    // The whole binding goes, not just the project name: a leftover local path would be half a
    // binding.
    EXPECT_EQ(document->GetProperty("Scc_LocalPath"), nullptr);
    // Read without any Save or Close in between, so the open itself has already rewritten the file
    // without the binding.
    EXPECT_EQ(ReadFile(project).find("Scc_"), std::string::npos);
}

TEST_F(ProjectDocumentSourceControl, NewProjectOffersSourceControlWhenAsked) {
    // This setting makes NewProject ask. The other tests leave it alone and create projects
    // without a question.
    app->WriteProfileInt("Source Control", "Add New Projects", 1);
    document = std::make_unique<CProjectDocument>();
    corvane::modal::ExpectMessageBox("add the new project to source code control", IDNO);
    ASSERT_EQ(document->NewProject(project.c_str()), 1);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(document->HasSccBinding());

    // The folder provider cannot place a project without a server folder: the binding fails
    // with the provider's error and the project stays unbound.
    const std::string other = work + "/other.zep";
    corvane::modal::ExpectMessageBox("add the new project to source code control", IDYES);
    // Still 1 although the answer was Yes and the binding failed: the project file has been
    // created and stays usable without source control.
    ASSERT_EQ(document->NewProject(other.c_str()), 1);
    corvane::modal::VerifyAndClear();
    EXPECT_FALSE(document->HasSccBinding());
    EXPECT_FALSE(document->IsSccOpen());
    EXPECT_EQ(ReadFile(other).find("Scc_"), std::string::npos);
    // Called directly, the failure is visible as a negative result, which NewProject does not pass
    // on.
    EXPECT_LT(document->BindToSourceControl(), 0);
}

TEST_F(ProjectDocumentSourceControl, BindsTheProjectInTheProvidersServerFolder) {
    // Supplies the server folder whose absence makes the binding fail in the previous test.
    ASSERT_TRUE(corvane::scc::SetDefaultServerFolder(server));
    document = std::make_unique<CProjectDocument>();
    ASSERT_EQ(document->NewProject(project.c_str()), 1);

    // The provider names the project after the project's folder and places it in its server
    // folder; the binding is stored and saved with the project.
    ASSERT_EQ(document->BindToSourceControl(), 0);
    EXPECT_TRUE(document->IsSccOpen());
    EXPECT_TRUE(client->IsProjectOpen());
    ASSERT_NE(document->GetProperty("Scc_ProjName"), nullptr);
    const std::string name = document->GetProperty("Scc_ProjName")->GetString();
    // The name comes from the folder and not from the project file: /tmp/w/site.zep would give w,
    // not site.
    EXPECT_EQ(name, fs::path(work).filename().string());
    EXPECT_TRUE(fs::is_directory(fs::path(server) / name));
    // The test has not saved since binding, so BindToSourceControl must write the properties to
    // disk itself.
    EXPECT_NE(ReadFile(project).find("Scc_ProjName"), std::string::npos);

    // With the project file added, the binding opens the same provider project without a
    // question when the project is opened again (checked in, the file is read-only).
    CStringList files;
    files.AddTail(project.c_str());
    LONG keepNone = 0;
    ASSERT_EQ(client->AddFiles(frame, files, nullptr, TRUE, "added", &keepNone, nullptr, nullptr,
                               nullptr),
              0);
    // Destroying the document is enough to close the provider project. The new document then knows
    // nothing but what the file holds.
    document.reset();
    EXPECT_FALSE(client->IsProjectOpen());
    document = std::make_unique<CProjectDocument>();
    ASSERT_EQ(document->OpenProject(project.c_str()), kProjectReadOnly);
    EXPECT_TRUE(document->IsSccOpen());
    EXPECT_TRUE(client->IsProjectOpen());
}

// An older project is converted while the project opens quietly; the files that could not be
// converted are listed afterwards.
TEST_F(ProjectDocumentSourceControl, OpeningAnOlderProjectConvertsIt) {
    // notes.txt exists and gone.zaf does not, so the conversion meets one file it can read and one
    // it cannot.
    ASSERT_TRUE(WriteFile(work + "/notes.txt", "notes\n"));
    ASSERT_TRUE(WriteFile(project,
                          "#Brantwood Zelta Editor Project File\n"
                          "#Brantwood Zelta Editor Generated File - Do Not Modify!\n"
                          "#Format Version 2.0\n"
                          "#Begin Folder \"Files\"\n"
                          "SOURCE=:gone.zaf\n"
                          "#End Source File\n"
                          "SOURCE=:notes.txt\n"
                          "#End Source File\n"
                          "#End Folder\n"));
    // One entry per call, so the later comparison with a single TRUE proves both that the
    // conversion ran once and that loading was quiet at that moment.
    std::vector<BOOL> quiet;
    ProjectDialogServices().runConvertProject = [&](const CString&, const CString&) {
        quiet.push_back(IsQuietProjectLoading());
        return INT_PTR(IDOK);
    };
    std::vector<std::string> failed;
    ProjectDialogServices().showConversionFailed = [&](const CStringList& paths,
                                                       const CString& message, const CString&) {
        EXPECT_STREQ(message.GetString(), kConversionFailedMessage);
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
            failed.emplace_back(paths.GetNext(pos).GetString());
    };
    document = std::make_unique<CProjectDocument>();
    // Quiet loading does not suppress the question about the missing file; gone.zaf is reported
    // here and again in the conversion list.
    corvane::modal::ExpectMessageBox("cannot be found", IDOK);
    EXPECT_EQ(document->OpenProject(project.c_str()), kProjectOk);
    corvane::modal::VerifyAndClear();
    // The handlers capture local variables by reference, so they must be removed before this test
    // returns.
    ProjectDialogServices() = {};
    EXPECT_EQ(quiet, std::vector<BOOL>{TRUE});
    EXPECT_FALSE(IsQuietProjectLoading());
    std::string gone = work + "/gone.zaf";
    // Failed paths are reported with backslashes, so the expected path is turned round to match:
    // /tmp/w/gone.zaf becomes \tmp\w\gone.zaf.
    std::replace(gone.begin(), gone.end(), '/', '\\');
    EXPECT_EQ(failed, std::vector<std::string>{gone});
    // The file that failed to convert keeps its entry and its place; failure does not drop it from
    // the project.
    EXPECT_EQ(Names(document->GetFilesFolder()),
              (std::vector<std::string>{"gone.zaf", "notes.txt"}));
    // Searching backwards from position 0 can match just at the very start, so 0 means the file
    // begins with the new header. The old header and its bare line feeds are gone, although the
    // test never saves: opening wrote the converted project.
    EXPECT_EQ(ReadFile(project).rfind("#Corvane Studio Project File\r\n", 0), 0u);
}

}  // namespace
