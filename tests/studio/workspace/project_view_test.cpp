// The Project tab in a started studio: new, open (saved expansion, read-only, damaged files),
// close and reopen; the broadcasts that keep it in step; its item operations; opening project
// files in the studio or through the desktop's opener (a recording stand-in); and the project
// signature written into every application file, older formats converted on the way.

#include <sys/stat.h>

#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "bench/action_file_generator.h"
#include "model/action_node.h"
#include "model/source_specification.h"
#include "platform/registry/registry.h"
#include "storage/atomic_save.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/workspace/project_view_fixture.h"
#include "support/source_folder.h"

namespace projectviewtest {
namespace {

using corvane::modal::Kind;
using corvane::modal::Request;

// SetBuiltInEditor writes under this key and TearDown deletes it, so both have to use the same
// path.
constexpr const char* kOptionsKey =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions";

// With 0 text files go to the desktop's opener, with 1 they open in the studio. A test may change
// the value while a project is open; the next OpenItem goes by the new one.
void SetBuiltInEditor(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kOptionsKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "REG_useBuiltInEditor", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Returns the content of a file from the repository's examples folder, ready to be written into a
// project or compared.
std::string Example(const char* name) {
    return corvane::test::ReadFile(corvane::test::RepositoryFolder() + "/examples/" + name);
}

// An application file in an older format: the generated actions written in the chunk form,
// the version (the file's first word, big-endian) patched in.
std::string OlderApplicationFile(const std::string& path, uint32_t version) {
    // Saves a generated model, overwrites the version in place and returns the resulting bytes for
    // later comparison.
    std::unique_ptr<TZeltaFile> model(bench::NewGeneratedApplicationFile(10));
    TDataFile out;
    const CText target(path.c_str());
    // EXPECT is used because the function returns a string; a failed step is reported but does not
    // end the helper.
    EXPECT_EQ(out.Open(&target, TDiskFile::kModeCreateUpdate), 0);
    EXPECT_EQ(model->Save(&out, false, false), 0);
    // Closed before the patch so that the version word is written over a finished file.
    out.Close();
    // Opening for reading and writing keeps the content. Opening for writing alone would truncate
    // the file and leave nothing but the four bytes.
    std::fstream patch(path, std::ios::in | std::ios::out | std::ios::binary);
    // Splits the version from its highest byte down: 0x1000002 becomes 01 00 00 02.
    const char word[4] = {char(version >> 24), char(version >> 16), char(version >> 8),
                          char(version)};
    patch.write(word, 4);
    patch.close();
    return corvane::test::ReadFile(path);
}

// The example application with its first database action reading the ODBC data source.
void WriteApplicationUsing(const std::string& path, const char* dataSource) {
    // Loads the example into a model, changes one data source and saves the result under the given
    // path; the example itself is opened for reading.
    TZeltaFile model(0);
    TDataFile in;
    const std::string example = corvane::test::RepositoryFolder() + "/examples/every_action.zaf";
    const CText name(example.c_str());
    ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
    in.SetName(name);
    TQuerySpecificationServer factory;
    ASSERT_EQ(model.Load(&in, &factory, nullptr, true, true), 0);
    in.Close();
    TActionNode* root = model.GetActionTree();
    // Walks the action tree in preorder, with root as the limit of the walk. It stops at the first
    // source, so later database actions keep theirs.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        // The cast gives null for actions whose specification is of another kind. Were there no
        // source at all, the file would be saved unchanged and a test looking for the name would
        // fail.
        if (auto* source = dynamic_cast<TSourceSpecification*>(node->specification)) {
            source->SetDataSourceKind(0x6F646263);  // 'odbc'
            source->SetDataSourceName(CText(dataSource));
            break;
        }
    }
    ASSERT_EQ(SaveZeltaFileAtomically(model, path, false, true), 0);
}

// Searching backwards from position 0 can match at the very start alone. That tells the XML form
// from the chunk form, which begins with a binary version word.
bool StartsWithXml(const std::string& bytes) {
    return bytes.rfind("<?xml", 0) == 0;
}

// Adds a listener for the view's broadcasts and a few lookups that turn tree labels into items and
// open documents into paths.
class ProjectViewTest : public ProjectViewFixture {
protected:
    void SetUp() override {
        ProjectViewFixture::SetUp();
        // Listening begins before a project is opened, so the traffic of opening is recorded as
        // well. Tests that care about later broadcasts clear listener.heard first.
        ASSERT_TRUE(listener.Listen(
            {kBroadcastProjectItemOpened, kBroadcastProjectItemsAdded,
             kBroadcastProjectItemsDeleted, kBroadcastProjectSelectionChanged,
             kBroadcastProjectCreated, kBroadcastProjectOpened, kBroadcastProjectClosing,
             kBroadcastProjectSignatureModified, kBroadcastProjectViewActive}));
    }
    // The documents are handled before the base TearDown, because a save question during shutdown
    // would have no answer queued.
    void TearDown() override {
        // Nothing of a test's documents asks to be saved while the studio goes.
        if (CAdminApplication* a = AfxGetAdminApp()) {
            CPtrList documents;
            a->GetOpenDocuments(&documents, FALSE, TRUE);
            for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;)
                static_cast<CDocument*>(documents.GetNext(pos))->SetModifiedFlag(FALSE);
        }
        // Removes the editor setting so that it does not decide how files open in the next test.
        RegDeleteKeyA(HKEY_CURRENT_USER, kOptionsKey);
        ProjectViewFixture::TearDown();
    }

    // The site project: web (expanded, with img inside), docs (saved collapsed) and a top file.
    std::string SiteProject() {
        // The last argument names the folders saved as collapsed. Many counts below rest on this
        // layout: four files in total, two of them under web and one in docs, and three entries
        // directly under Files.
        return WriteProject("site.zep",
                            {{"web/index.html", "<html/>"},
                             {"web/img/logo.txt", "logo"},
                             {"docs/readme.txt", "read me"},
                             {"top.txt", "top"}},
                            {"docs"});
    }
    // Takes the labels from the top level down and gives null when the path is not in the tree,
    // which also lets tests check that an item has gone.
    CProjectItem* ItemAt(std::vector<std::string> labels) {
        HTREEITEM h = At(std::move(labels));
        return h != nullptr ? view->GetItemObject(h) : nullptr;
    }
    // Lists the documents open in the studio. Tests compare its size before and after OpenItem to
    // tell a file shown in the studio from one handed to the opener.
    std::vector<std::string> OpenDocumentPaths() {
        std::vector<std::string> paths;
        CPtrList documents;
        app->GetOpenDocuments(&documents, FALSE, FALSE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;)
            paths.emplace_back(
                static_cast<CDocument*>(documents.GetNext(pos))->GetPathName().GetString());
        return paths;
    }
    // The opener's log once it holds count lines (starts are not waited for by the opener's
    // caller; the limit only guards against a hang).
    std::vector<std::string> OpenerLog(const std::string& log, size_t count) {
        // On a timeout the lines read so far are returned, so the caller's comparison fails and
        // shows them. A log that is already long enough returns on the first pass.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < limit) {
            // The log is read again from its start on each pass, so the earlier lines have to go
            // first.
            lines.clear();
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    lines.push_back(line);
            if (lines.size() >= count)
                break;
            QThread::msleep(10);
        }
        return lines;
    }
};

using ProjectViewOpening = ProjectViewTest;
using ProjectViewBroadcasts = ProjectViewTest;
using ProjectViewItems = ProjectViewTest;
using ProjectViewFiles = ProjectViewTest;
using ProjectViewSignature = ProjectViewTest;

// ---- New, open, close ------------------------------------------------------------------------

TEST_F(ProjectViewOpening, NewProposesNumberedNamesAndRefusesNamesTheProjectCannotHold) {
    // The counter belongs to the class, and other tests in the same run may have moved it.
    // Expected names are therefore relative: from 0 the proposals are Project1.zep and
    // Project2.zep.
    const int before = CProjectDocument::GetNewProjectCount();
    std::vector<std::string> proposed;
    // Queues the answer to one file dialog. The path answered is the test's own choice, while the
    // callback notes the name the dialog proposed, so the two can differ.
    auto create = [&](const std::string& name) {
        corvane::modal::Expectation expectation;
        expectation.kind = Kind::kFileDialog;
        expectation.pattern = "Create a Project File";
        expectation.answer.paths = {Path(name)};
        expectation.answer.callback = [&](const Request& request) {
            // Runs while NewProject has its dialog open, so proposed has to outlive that call.
            proposed.push_back(request.text);
            return IDOK;
        };
        corvane::modal::Expect(expectation);
    };
    create("First.zep");
    ASSERT_TRUE(workspace->NewProject());
    create("Second.zep");
    ASSERT_TRUE(workspace->NewProject());
    EXPECT_EQ(proposed,
              (std::vector<std::string>{"Project" + std::to_string(before + 1) + ".zep",
                                        "Project" + std::to_string(before + 2) + ".zep"}));
    EXPECT_TRUE(fs::exists(Path("First.zep")));
    // The label is the file's name without its extension, followed by "Project". The second
    // project has taken the first one's place in the tab.
    EXPECT_EQ(Label(Tree().GetRootItem()), "Second Project");
    EXPECT_EQ(Labels(Tree().GetRootItem()),
              (std::vector<std::string>{"Files", "Presentation Pages", "Data Sources", "Objects",
                                        "Sites"}));
    EXPECT_EQ(listener.Count(kBroadcastProjectCreated), 2);
    // The broadcast carries the address of the view's document.
    EXPECT_EQ(listener.Last(kBroadcastProjectCreated)->data,
              reinterpret_cast<LPARAM>(&view->GetDocument()));

    // A ":" would read back as a drive or a relative path: refused, nothing written, the
    // current project kept.
    create("odd:name.zep");
    corvane::modal::ExpectMessageBox("cannot be stored", IDOK);
    EXPECT_FALSE(workspace->NewProject());
    EXPECT_FALSE(fs::exists(Path("odd:name.zep")));
    EXPECT_EQ(CString(workspace->GetProjectPath()), CString(Path("Second.zep").c_str()));
    // Cancel creates nothing.
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    EXPECT_FALSE(workspace->NewProject());
    // Neither the refused name nor the cancelled dialog used up a number; just the two created
    // projects count.
    EXPECT_EQ(CProjectDocument::GetNewProjectCount(), before + 2);
}

// Checks the expansion in both directions: from the project file into the tree on opening, and
// from the tree into the file on closing.
TEST_F(ProjectViewOpening, OpenShowsTheSavedExpansionAndACollapseIsSaved) {
    const std::string path = SiteProject();
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    const HTREEITEM hRoot = Tree().GetRootItem();
    EXPECT_EQ(Label(hRoot), "site Project");
    EXPECT_EQ(Image(hRoot), kProjectImageRoot);
    // Folders stand ahead of files, and names are in order within each group: docs and web, then
    // top.txt.
    EXPECT_EQ(Labels(At({"Files"})), (std::vector<std::string>{"docs", "web", "top.txt"}));
    const struct {
        std::vector<std::string> at;
        int image;
    } folders[] = {{{"Files"}, 5},
                   {{"Presentation Pages"}, 6},
                   {{"Data Sources"}, 7},
                   {{"Objects"}, 8},
                   {{"Sites"}, 24}};
    // The folder's label is added to the message, as the image numbers alone would not say which
    // row failed.
    for (const auto& f : folders)
        EXPECT_EQ(Image(At(f.at)), f.image) << f.at[0];
    EXPECT_TRUE(Expanded(hRoot));
    EXPECT_TRUE(Expanded(At({"Files", "web"})));
    EXPECT_TRUE(Expanded(At({"Files", "web", "img"})));
    // docs was written as collapsed, while web and img were not listed and come up expanded.
    EXPECT_FALSE(Expanded(At({"Files", "docs"})));
    // Opened, then the selection.
    const std::vector<UINT> codes = listener.Codes();
    // Fatal, because the unsigned size() - 2 would wrap around with fewer than two codes. The
    // check looks at the end of the list, so broadcasts sent earlier during opening do not matter.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], UINT(kBroadcastProjectOpened));
    EXPECT_EQ(codes.back(), UINT(kBroadcastProjectSelectionChanged));

    // The root never collapses; a user folder does, and the project file keeps that.
    Tree().Expand(hRoot, TVE_COLLAPSE);
    EXPECT_TRUE(Expanded(hRoot));
    Tree().Expand(At({"Files", "web"}), TVE_COLLAPSE);
    EXPECT_FALSE(Expanded(At({"Files", "web"})));
    ASSERT_TRUE(workspace->CloseProject());
    EXPECT_EQ(Tree().GetRootItem(), nullptr);
    EXPECT_NE(corvane::test::ReadFile(path).find("EXPANDED=FALSE"), std::string::npos);
    // The handles from before the close belong to a tree that has been emptied, so items are
    // looked up afresh. Reopening ties the saved collapse to web, as docs was collapsed in the
    // file from the start.
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    EXPECT_FALSE(Expanded(At({"Files", "web"})));
    EXPECT_FALSE(Expanded(At({"Files", "docs"})));
}

TEST_F(ProjectViewOpening, ReadOnlyProjectWarnsOverTheBuiltTreeAndStillCloses) {
    const std::string path = SiteProject();
    // Kept for the comparison at the end, which shows that closing did not write to the file.
    const std::string bytes = corvane::test::ReadFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    bool treeShown = false;
    // The tree is examined while the warning is on screen. Checked after OpenProjectFile returned,
    // it could not tell whether the tree or the warning came first.
    ExpectAnswer(Kind::kMessageBox, "This project file is read-only", [&](const Request& r) {
        treeShown = At({"Files", "web", "index.html"}) != nullptr;
        EXPECT_NE(r.text.find("Any changes you make to it will not be saved."), std::string::npos);
        EXPECT_NE(r.flags & MB_ICONEXCLAMATION, 0u);
        return IDOK;
    });
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    EXPECT_TRUE(treeShown);
    // A project that can never be saved must not hold the tab forever.
    Tree().Expand(At({"Files", "web"}), TVE_COLLAPSE);
    EXPECT_TRUE(workspace->CloseProject());
    EXPECT_EQ(corvane::test::ReadFile(path), bytes);
    // Opening another project shows that the tab is free again.
    const std::string other = WriteProject("other.zep", {{"a.txt", "a"}});
    EXPECT_TRUE(workspace->OpenProjectFile(other.c_str()));
    EXPECT_EQ(Label(Tree().GetRootItem()), "other Project");
}

TEST_F(ProjectViewOpening, DamagedOrForeignFilesAreReportedAndLeftAsTheyWere) {
    const std::string good = SiteProject();
    std::string damaged = corvane::test::ReadFile(good);
    // A project whose item lines stop in the middle.
    damaged = damaged.substr(0, damaged.find("SOURCE") + 3);
    Write("damaged.zep", damaged);
    Write("foreign.zep", "just some text\n");
    // Each file is paired with the words that set its message apart, as a damaged project and a
    // foreign file are reported differently.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {{"damaged.zep", "may be corrupt"}, {"foreign.zep", "not a valid Corvane"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case starts from an open, intact project. Its tree must be gone after the failed
        // open, which an empty tab could not show.
        ASSERT_TRUE(workspace->OpenProjectFile(good.c_str()));
        const std::string before = corvane::test::ReadFile(Path(c.file));
        // Forgets the boxes of the previous case, so the count of one below belongs to this
        // attempt.
        corvane::modal::ClearRecords();
        ExpectAnswer(Kind::kMessageBox, "", [](const Request&) { return IDOK; });
        EXPECT_FALSE(workspace->OpenProjectFile(Path(c.file).c_str()));
        const auto boxes = Boxes(c.message);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].flags & MB_ICONSTOP, 0u);
        // Nothing of the old project shows, and nothing is written over the file.
        EXPECT_EQ(At({"Files", "web"}), nullptr);
        // Closing is the moment a project would be saved, so the file is compared after it and not
        // just after the failed open.
        EXPECT_TRUE(workspace->CloseProject());
        EXPECT_EQ(corvane::test::ReadFile(Path(c.file)), before);
    }
}

TEST_F(ProjectViewOpening, CloseAsksBeforeClosingTheProjectsDocumentsAndNoKeepsBoth) {
    // With the built-in editor on, top.txt becomes a document of the studio. Without an open
    // document there would be no question to answer.
    SetBuiltInEditor(1);
    const std::string path = SiteProject();
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    view->OpenItem(ItemAt({"Files", "top.txt"}));
    ASSERT_EQ(OpenDocumentPaths().size(), 1u);

    corvane::modal::ExpectMessageBox("Close all open documents associated with this project?",
                                     IDNO);
    // No calls off the whole close: the document, the tree and the project stay, and the closing
    // broadcast is not sent.
    EXPECT_FALSE(workspace->CloseProject());
    EXPECT_EQ(OpenDocumentPaths().size(), 1u);
    EXPECT_NE(At({"Files", "top.txt"}), nullptr);
    EXPECT_EQ(listener.Count(kBroadcastProjectClosing), 0);

    // A change made after the refused close has to reach the file when the second attempt goes
    // through.
    Tree().Expand(At({"Files", "web"}), TVE_COLLAPSE);
    corvane::modal::ExpectMessageBox("Close all open documents", IDYES);
    EXPECT_TRUE(workspace->CloseProject());
    EXPECT_TRUE(OpenDocumentPaths().empty());
    EXPECT_EQ(listener.Count(kBroadcastProjectClosing), 1);
    EXPECT_NE(corvane::test::ReadFile(path).find("EXPANDED=FALSE"), std::string::npos);
    // Looks at the boxes of both attempts, the one answered No and the one answered Yes.
    for (const auto& box : Boxes("Close all open documents"))
        EXPECT_EQ(box.flags & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION));
}

// An application file of the project open in the studio is the item's document until its
// window closes; then the item lets go of it, and closing the project saves nothing through it.
TEST_F(ProjectViewOpening, AClosedApplicationFileIsLetGoByItsItem) {
    const std::string path = WriteProject("apps.zep", {{"app.zaf", Example("catalogue.zaf")}});
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    auto* item = dynamic_cast<CProjectItemZAF*>(ItemAt({"Files", "app.zaf"}));
    ASSERT_NE(item, nullptr);
    // Opened through the application and not through the view, so the item has to learn of the
    // document by itself.
    CDocument* open = app->OpenDocumentFile(item->m_strPath);
    ASSERT_NE(open, nullptr);
    // The link between item and document is read after pending messages have been handled.
    corvane::win::PumpMessages();
    ASSERT_EQ(item->GetCurrentDocument(), open);
    // The item refers to the document without owning it; the studio's window decides how long it
    // lives.
    ASSERT_FALSE(item->OwnsDocument());

    // Closing ends the document's life, so the local pointer is not used after this call.
    open->OnCloseDocument();
    corvane::win::PumpMessages();
    EXPECT_TRUE(OpenDocumentPaths().empty());
    // A pointer left here would lead CloseProject to a document that no longer exists.
    EXPECT_EQ(item->GetCurrentDocument(), nullptr);
    EXPECT_TRUE(workspace->CloseProject());
}

TEST_F(ProjectViewOpening, ReopenSavesTheViewsChangesButNotOverAnOutsideOne) {
    const std::string path = SiteProject();
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    // Another hand adds a file to the project file.
    const std::string other = WriteProject("copy.zep",
                                           {{"web/index.html", "<html/>"},
                                            {"web/img/logo.txt", "logo"},
                                            {"docs/readme.txt", "read me"},
                                            {"top.txt", "top"},
                                            {"new.txt", "new"}},
                                           {"docs"});
    fs::copy_file(other, path, fs::copy_options::overwrite_existing);
    // Cleared so that the first code heard is the first one the reopening sends.
    listener.heard.clear();
    view->ReopenProject(FALSE);
    // If the view had saved its own state over the file first, new.txt would be missing here.
    EXPECT_NE(At({"Files", "new.txt"}), nullptr);
    EXPECT_TRUE(Expanded(At({"Files", "web"})));
    EXPECT_EQ(listener.Codes().front(), UINT(kBroadcastProjectClosing));
    EXPECT_EQ(listener.Count(kBroadcastProjectOpened), 1);

    // Without an outside change, what the view changed is saved and read back.
    Tree().Expand(At({"Files", "web"}), TVE_COLLAPSE);
    // This time the file is as the view knows it, so the collapse is written before the project is
    // read again; otherwise web would come back expanded.
    view->ReopenProject(FALSE);
    EXPECT_FALSE(Expanded(At({"Files", "web"})));
    EXPECT_NE(At({"Files", "new.txt"}), nullptr);
}

// ---- Broadcasts ------------------------------------------------------------------------------

TEST_F(ProjectViewBroadcasts, SelectionAndActivationGoOut) {
    ASSERT_TRUE(workspace->OpenProjectFile(SiteProject().c_str()));
    listener.heard.clear();
    // Selected as top.txt, then docs, but reported as docs, then top.txt: the broadcast follows
    // the tree's order.
    Select({At({"Files", "top.txt"}), At({"Files", "docs"})});
    // Reports the change as one made with the mouse, which is what sets off the view's broadcast.
    Tree().NotifySelChanged(At({"Files", "top.txt"}), nullptr, TVC_BYMOUSE);
    const Heard* selection = listener.Last(kBroadcastProjectSelectionChanged);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->names, (std::vector<std::string>{"docs", "top.txt"}));

    // The project root comes first when selected.
    Select({At({"Files", "top.txt"}), Tree().GetRootItem()});
    Tree().NotifySelChanged(Tree().GetRootItem(), nullptr, TVC_BYMOUSE);
    ASSERT_FALSE(listener.Last(kBroadcastProjectSelectionChanged)->names.empty());
    // Looks at the last name alone: with the root ahead of it, top.txt has to be at the end,
    // although it was selected first.
    EXPECT_EQ(listener.Last(kBroadcastProjectSelectionChanged)->names.back(), "top.txt");
    EXPECT_EQ(view->IsRootSelected(), TRUE);

    listener.heard.clear();
    view->OnActivateView();
    ASSERT_EQ(listener.Count(kBroadcastProjectViewActive), 1);
    // The broadcast carries the view itself, where the one for a created project carries its
    // document.
    EXPECT_EQ(listener.Last(kBroadcastProjectViewActive)->data, reinterpret_cast<LPARAM>(view));
}

TEST_F(ProjectViewBroadcasts, DownloadsAddAndRemoveFilesAndFreeWhatTheyCarry) {
    ASSERT_TRUE(workspace->OpenProjectFile(SiteProject().c_str()));
    // The file is on the disk before the broadcast tells of it, as after a real download.
    Write("web/fetched.txt", "fetched");
    // The carrier items of a download, as the transfer job makes them.
    auto* fetched = new CProjectItemList;
    auto* web = static_cast<CProjectItemFolder*>(ItemAt({"Files", "web"}));
    // The carrier names web as its parent but is not put into that folder. It tells the view where
    // the file belongs, by parent, name and path.
    auto* carrier = new CProjectItemText(web, 0);
    carrier->m_strName = "fetched.txt";
    carrier->m_strPath = BackslashForm(Path("web/fetched.txt").c_str());
    fetched->AddTail(carrier);
    app->GetBroadcast().Broadcast(kBroadcastFolderItemsDownloaded,
                                  reinterpret_cast<LPARAM>(fetched), FALSE);
    EXPECT_NE(At({"Files", "web", "fetched.txt"}), nullptr);
    EXPECT_NE(listener.Count(kBroadcastProjectItemsAdded), 0);

    // Removed files travel as plain paths, in the backslash form that the items' m_strPath uses,
    // and this list passes to the receiver too.
    auto* removed = new CStringList;
    removed->AddTail(BackslashForm(Path("top.txt").c_str()));
    app->GetBroadcast().Broadcast(kBroadcastDownloadedFileRemoved,
                                  reinterpret_cast<LPARAM>(removed), FALSE);
    EXPECT_EQ(At({"Files", "top.txt"}), nullptr);
    ASSERT_NE(listener.Last(kBroadcastProjectItemsDeleted), nullptr);
    EXPECT_EQ(listener.Last(kBroadcastProjectItemsDeleted)->names,
              std::vector<std::string>{"top.txt"});
    // An empty download list is freed as well (the sanitizer build would report a leak).
    app->GetBroadcast().Broadcast(kBroadcastFolderItemsDownloaded,
                                  reinterpret_cast<LPARAM>(new CProjectItemList), FALSE);
}

TEST_F(ProjectViewBroadcasts, AddedAndRemovedApplicationFilesKeepTheDependencyFoldersInStep) {
    ASSERT_TRUE(workspace->OpenProjectFile(SiteProject().c_str()));
    // Nothing in the site project uses a data source, so what appears below comes from app.zaf.
    ASSERT_TRUE(Labels(At({"Data Sources"})).empty());
    WriteApplicationUsing(Path("app.zaf"), "shopdb");
    ASSERT_TRUE(workspace->AddFileToProject(Path("app.zaf").c_str()));
    ASSERT_EQ(listener.Last(kBroadcastProjectItemsAdded)->names,
              std::vector<std::string>{"app.zaf"});
    const std::vector<std::string> sources = Labels(At({"Data Sources"}));
    // Searches for the name instead of comparing the whole folder, as the example may bring
    // further sources with it.
    EXPECT_NE(std::find(sources.begin(), sources.end(), "shopdb"), sources.end());
    // The same file again is no second item.
    EXPECT_TRUE(workspace->AddFileToProject(Path("app.zaf").c_str()));
    // Adding the file again succeeds, but Files still shows docs, web, app.zaf and top.txt.
    EXPECT_EQ(Labels(At({"Files"})).size(), 4u);

    EXPECT_TRUE(view->RemoveItem(ItemAt({"Files", "app.zaf"})));
    // app.zaf was the one file with dependencies, so both folders have to be empty once it is
    // removed.
    EXPECT_TRUE(Labels(At({"Data Sources"})).empty());
    EXPECT_TRUE(Labels(At({"Objects"})).empty());
}

// ---- Item operations -------------------------------------------------------------------------

TEST_F(ProjectViewItems, UniqueNamesStripDigitsAndStayWithinTheLimit) {
    ASSERT_TRUE(workspace->OpenProjectFile(SiteProject().c_str()));
    auto* files = static_cast<CProjectItemFolder*>(ItemAt({"Files"}));
    // 256 letters, the full length a name may have, so a number fits only if a letter gives way.
    const CString longName(std::string(256, 'n').c_str());
    files->AddFolder("Site3", 0, 0);
    files->AddFolder(longName, 0, 0);
    // Takes the first numbered form of the long name, which forces the search on to the next
    // number.
    files->AddFolder(CString(std::string(255, 'n').c_str()) + "1", 0, 0);
    CProjectItemFolder* probe = files->AddFolder("probe", 0, 0);
    // "Site3" is taken, loses its digit and becomes "Site1", while "docs" becomes "docs1". The
    // long name is cut to 255 letters; with "1" that form is taken too, so "2" follows and the
    // length stays at 256. A free name is left alone.
    const struct {
        CString wanted;
        CString expected;
    } cases[] = {{"Site3", "Site1"},
                 {"free", "free"},
                 {"docs", "docs1"},
                 {longName, CString(std::string(255, 'n').c_str()) + "2"}};
    for (const auto& c : cases) {
        // The name is passed by reference and changed in place, so a copy keeps the row's wording
        // for the failure message.
        CString name = c.wanted;
        view->MakeUniqueItemName(probe, name);
        EXPECT_EQ(name, c.expected) << c.wanted.GetString();
        EXPECT_LE(name.GetLength(), 256);
        // Put back so that each row starts with the same names in the folder.
        probe->m_strName = "probe";
    }
}

TEST_F(ProjectViewItems, CollectingWithAncestorsRenamingAndRemoving) {
    ASSERT_TRUE(workspace->OpenProjectFile(SiteProject().c_str()));
    Select({At({"Files", "web"})});
    CProjectItemList items;
    // web is selected and its files are not. With the first flag TRUE a selected ancestor counts,
    // which gives index.html and the logo.txt below img.
    EXPECT_EQ(view->CollectItems(kProjectKindAnyFile, items, 1, TRUE, FALSE), 2);
    // The subfolder's file comes ahead of index.html, as folders stand before files in the tree.
    EXPECT_EQ(items.GetHead()->m_strName, CString("logo.txt"));
    // Without ancestors just items selected themselves would count, and no file is. The next call
    // passes 0 in place of 1 and gets the project's four files whatever is selected.
    EXPECT_EQ(view->CollectItems(kProjectKindAnyFile, items, 1, FALSE, FALSE), 0);
    EXPECT_EQ(view->CollectItems(kProjectKindAnyFile, items, 0, FALSE, FALSE), 4);
    // A selected root does not make everything selected, and stays selected.
    Select({Tree().GetRootItem(), At({"Files", "docs"})});
    // The two are the root itself and readme.txt below docs. If the root counted as an ancestor
    // here, the other three files would be in the list too.
    EXPECT_EQ(view->CollectItems(kProjectKindAnyFile | kProjectKindRoot, items, 1, TRUE, FALSE), 2);
    EXPECT_EQ(items.GetHead()->m_pParent, nullptr);
    EXPECT_TRUE(Tree().IsSelected(Tree().GetRootItem()));
    // With the last flag TRUE the selected root does count as an ancestor, and the four files are
    // found.
    EXPECT_EQ(view->CollectItems(kProjectKindAnyFile, items, 1, TRUE, TRUE), 4);

    CProjectItem* docs = ItemAt({"Files", "docs"});
    // A sibling already has that name, so the rename is refused and the item keeps its old one.
    EXPECT_FALSE(view->RenameItem(docs, "web"));
    EXPECT_EQ(docs->m_strName, CString("docs"));
    // Names the project file could not read back are refused, never altered.
    for (const char* name : {"a:b", "back\\slash", "sl/ash", ".", ".."}) {
        EXPECT_FALSE(view->RenameItem(docs, name)) << name;
        EXPECT_EQ(docs->m_strName, CString("docs")) << name;
    }
    EXPECT_TRUE(view->RenameItem(docs, "manuals"));

    // Fixed items stay; a page in Presentation Pages takes its file's mark with it.
    EXPECT_FALSE(view->RemoveItem(ItemAt({"Files"})));
    EXPECT_FALSE(view->RemoveItem(nullptr));
    // The page and its file are two items with the same path. The mark is set on the file by hand,
    // as the test does not go through a command that would set it.
    auto* index = static_cast<CProjectItemFile*>(ItemAt({"Files", "web", "index.html"}));
    index->m_dwPresentationPage = 1;
    auto* pages = view->GetDocument().GetPagesFolder();
    CProjectItem* page = view->GetDocument().AddFileToProject(pages, index->m_strPath);
    ASSERT_NE(page, nullptr);
    // The document knows the page already; this call puts it into the tree, where RemoveItem will
    // look for it.
    ASSERT_NE(view->AddItemToFolder(pages, page, TRUE), nullptr);
    EXPECT_TRUE(view->RemoveItem(page));
    // The file's own item stays in web and loses just its mark, so the earlier pointer can still
    // be read.
    EXPECT_EQ(index->m_dwPresentationPage, 0u);
    EXPECT_TRUE(Labels(At({"Presentation Pages"})).empty());
    EXPECT_EQ(listener.Last(kBroadcastProjectItemsDeleted)->names,
              std::vector<std::string>{"index.html"});
}

// ---- Opening files ---------------------------------------------------------------------------

TEST_F(ProjectViewFiles, ProgramsAndRunnableFilesOpenInTheStudioNeverThroughTheOpener) {
    // The built-in editor is off, so text files would go to the opener. That makes the four
    // programs below the exception being tested.
    SetBuiltInEditor(0);
    const std::string log = UseRecordingOpener();
    const std::string path =
        WriteProject("files.zep", {{"tool.exe", "MZ"},
                                   {"lib.dll", "MZ"},
                                   {"run", "#!/bin/sh\n"},
                                   {"start.desktop", "[Desktop Entry]\nExec=sh\n"},
                                   {"page.html", "<p/>"},
                                   {"data.bin", "\x01\x02"},
                                   {"app.zaf", Example("every_action.zaf")}});
    // "run" has no extension, so its execute permission is what tells that it can be run.
    ASSERT_EQ(::chmod(Path("run").c_str(), 0755), 0);
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    // The document count is taken afresh for each file, so one that opens nothing cannot hide
    // behind another's document.
    for (const char* name : {"tool.exe", "lib.dll", "run", "start.desktop"}) {
        SCOPED_TRACE(name);
        const size_t before = OpenDocumentPaths().size();
        view->OpenItem(ItemAt({"Files", name}));
        EXPECT_EQ(OpenDocumentPaths().size(), before + 1) << "shown in the studio";
    }
    EXPECT_EQ(listener.Count(kBroadcastProjectItemOpened), 0);
    // A text file and a plain data file go to the opener, one start each.
    view->OpenItem(ItemAt({"Files", "page.html"}));
    view->OpenItem(ItemAt({"Files", "data.bin"}));
    const std::vector<std::string> starts = OpenerLog(log, 2);
    EXPECT_EQ(starts, (std::vector<std::string>{Path("page.html"), Path("data.bin")}));
    // Two files were started but one broadcast was sent, for data.bin. Handing page.html to the
    // opener sends none.
    ASSERT_EQ(listener.Count(kBroadcastProjectItemOpened), 1);
    EXPECT_EQ(listener.Last(kBroadcastProjectItemOpened)->names,
              std::vector<std::string>{"data.bin"});
    // Application files open in the studio by their kind.
    view->OpenItem(ItemAt({"Files", "app.zaf"}));
    const std::vector<std::string> open = OpenDocumentPaths();
    EXPECT_NE(std::find_if(open.begin(), open.end(),
                           [](const std::string& p) { return p.find("app.zaf") != p.npos; }),
              open.end());

    // With the built-in editor on, text goes to the studio, and so does an unknown file when
    // the studio is the desktop's program for it.
    SetBuiltInEditor(1);
    // readlink does not terminate its result. The zeroed buffer and the size less one guarantee an
    // end to the string.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Makes the running test program the desktop's choice for opening files. As the studio runs
    // inside it, data.bin now counts as the studio's own.
    corvane::win::SetShellOpenCommand(self);
    const size_t before = OpenDocumentPaths().size();
    view->OpenItem(ItemAt({"Files", "page.html"}));
    view->OpenItem(ItemAt({"Files", "data.bin"}));
    EXPECT_EQ(OpenDocumentPaths().size(), before + 2);
    // The log still has its two earlier lines, so neither file went to the opener this time.
    EXPECT_EQ(OpenerLog(log, 2).size(), 2u);
    // Opened again, the document already open comes forward.
    view->OpenItem(ItemAt({"Files", "page.html"}));
    // The count stays as it was, where a second document for the same file would raise it by one.
    EXPECT_EQ(OpenDocumentPaths().size(), before + 2);
}

TEST_F(ProjectViewFiles, MissingFilesAreGhostedAndOpeningOffersToRemoveThem) {
    const std::string path =
        WriteProject("gone.zep", {{"kept.txt", "k"}, {"gone.txt", "g"}, {"gone2.txt", "g"}});
    // Removed after the project file was written, so the project still lists both.
    fs::remove(Path("gone.txt"));
    fs::remove(Path("gone2.txt"));
    // One answer is queued although two files are missing, so the report has to cover both at
    // once.
    corvane::modal::ExpectMessageBox("cannot be found", IDOK);
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    const int kept = Image(At({"Files", "kept.txt"}));
    const int gone = Image(At({"Files", "gone.txt"}));
    EXPECT_NE(gone, kept);
    // The ghost image belongs to the kind of file. Both are text files, so the one computed from
    // kept.txt has to match.
    EXPECT_EQ(gone, view->GetGhostImage(kept));

    corvane::modal::ExpectMessageBox("does not exist or has been moved", IDNO);
    // Answering No leaves the item in the tree.
    view->OpenItem(ItemAt({"Files", "gone.txt"}));
    EXPECT_NE(At({"Files", "gone.txt"}), nullptr);
    // A double-click on the item asks the same.
    Select({At({"Files", "gone2.txt"})});
    corvane::modal::ExpectMessageBox("The file, gone2.txt, does not exist", IDYES);
    // Built by hand as the tree would send it: its window, its control id and the double-click
    // code. The message goes to the view, because a control notifies its parent.
    NMHDR click{Tree().m_hWnd, kItemViewTreeId, NM_DBLCLK};
    view->SendMessage(WM_NOTIFY, kItemViewTreeId, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(At({"Files", "gone2.txt"}), nullptr);
    // The project is still open, so the removal was saved when it was made and not on closing.
    EXPECT_EQ(corvane::test::ReadFile(path).find("gone2.txt"), std::string::npos);
}

// ---- The signature ---------------------------------------------------------------------------

TEST_F(ProjectViewSignature, ConvertWithApplyToAllAsksOnceAndCancelSkipsTheRest) {
    const std::string current = Example("every_action.zaf");
    std::vector<ProjectFile> files = {{"a.zaf", current}, {"b.zaf", current}};
    const std::string path = WriteProject("sig.zep", files);
    // The bytes are kept for their first word, which a second file of the same version shares.
    const std::string olderA = OlderApplicationFile(Path("old1.zaf"), 0x1000002);
    OlderApplicationFile(Path("old2.zaf"), 0x1000002);
    OlderApplicationFile(Path("old3.zaf"), 0x1000001);
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    for (const char* name : {"old1.zaf", "old2.zaf", "old3.zaf"})
        ASSERT_TRUE(view->AddFileToProject(Path(name).c_str()));

    // Stands in for the signature dialog: it gets the current value by reference and leaves the
    // new one in its place.
    ProjectViewDialogServices().runModifySignature = [](CString& signature) {
        signature = "QX7";
        return INT_PTR(IDOK);
    };
    std::vector<std::string> asked;
    std::vector<DWORD> versions;
    // Records each question, then answers it with both convert and applyToAll set. The file count
    // is expected to be 5: two current files and the three older ones.
    ProjectDialogServices().runConvertForProject = [&](ConvertForProjectFields& fields) {
        asked.emplace_back(fields.path.GetString());
        versions.push_back(fields.fileVersion);
        EXPECT_EQ(fields.fileCount, 5);
        fields.applyToAll = TRUE;
        fields.convert = TRUE;
        return INT_PTR(IDOK);
    };
    std::vector<std::string> reported;
    ProjectDialogServices().showConversionFailed = [&](const CStringList&, const CString& text,
                                                       const CString&) {
        reported.emplace_back(text.GetString());
    };
    Command(ID_PROJECT_AST_SIGNATURE);
    // One question for each older format: "Apply to all" holds for its own format only.
    std::sort(versions.begin(), versions.end());
    EXPECT_EQ(versions, (std::vector<DWORD>{0x1000001, 0x1000002}));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(view->GetDocument().GetSignature(), CString("QX7"));
    for (const char* name : {"a.zaf", "b.zaf", "old1.zaf", "old2.zaf", "old3.zaf"}) {
        const std::string bytes = corvane::test::ReadFile(Path(name));
        // The older files have left the chunk form, and the current ones are written in XML as
        // before.
        EXPECT_TRUE(StartsWithXml(bytes)) << name;
        EXPECT_NE(bytes.find("QX7"), std::string::npos) << name;
    }
    EXPECT_EQ(listener.Count(kBroadcastProjectSignatureModified), 1);
    EXPECT_NE(corvane::test::ReadFile(path).find("QX7"), std::string::npos);

    const std::string before = corvane::test::ReadFile(Path("a.zaf"));
    // Older files again; Cancel on the first skips the second without a question and only the
    // first is reported.
    OlderApplicationFile(Path("old1.zaf"), 0x1000002);
    OlderApplicationFile(Path("old2.zaf"), 0x1000002);
    asked.clear();
    // Cancel comes without convert or applyToAll being set, so the skipping of the second file
    // follows from the cancel alone.
    ProjectDialogServices().runConvertForProject = [&](ConvertForProjectFields& fields) {
        asked.emplace_back(fields.path.GetString());
        return INT_PTR(IDCANCEL);
    };
    std::vector<int> counts;
    ProjectDialogServices().showConversionFailed = [&](const CStringList& paths,
                                                       const CString& text, const CString&) {
        reported.emplace_back(text.GetString());
        counts.push_back(static_cast<int>(paths.GetCount()));
    };
    ProjectViewDialogServices().runModifySignature = [](CString& signature) {
        signature = "Z9K";
        return INT_PTR(IDOK);
    };
    Command(ID_PROJECT_AST_SIGNATURE);
    // Two files need converting, but one was asked about and one is reported, so the skipped file
    // appears in neither count.
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("could not be updated.  The file(s) may have been deleted"),
              std::string::npos);
    EXPECT_EQ(counts, std::vector<int>{1});
    // The first four bytes are the version word. Matching those of the older format, they show
    // that the file was left unconverted.
    EXPECT_EQ(corvane::test::ReadFile(Path("old2.zaf")).substr(0, 4), olderA.substr(0, 4))
        << "skipped, not converted";
    // The cancel concerns conversion: a current file still receives the new signature.
    EXPECT_NE(corvane::test::ReadFile(Path("a.zaf")).find("Z9K"), std::string::npos);
    EXPECT_NE(before, corvane::test::ReadFile(Path("a.zaf")));
}

TEST_F(ProjectViewSignature, UnwritableFilesAreReportedAndOpenFilesAskFirst) {
    const std::string current = Example("every_action.zaf");
    const std::string path = WriteProject("sig.zep", {{"a.zaf", current}, {"locked.zaf", current}});
    ASSERT_TRUE(workspace->OpenProjectFile(path.c_str()));
    // Locked after the project is open, so the project comes up normally and the failure arises
    // when the file is to be written.
    ASSERT_EQ(::chmod(Path("locked.zaf").c_str(), 0444), 0);
    ProjectViewDialogServices().runModifySignature = [](CString& signature) {
        signature = "AB1";
        return INT_PTR(IDOK);
    };
    std::vector<std::string> reported;
    // Checks the report as it is shown: one path, and it has to be the locked file's.
    ProjectDialogServices().showConversionFailed =
        [&](const CStringList& paths, const CString& text, const CString& caption) {
            reported.emplace_back(text.GetString());
            EXPECT_STREQ(caption.GetString(), "Files Not Updated!");
            EXPECT_EQ(paths.GetCount(), 1);
            EXPECT_NE(CString(paths.GetHead()).Find("locked.zaf"), -1);
        };
    const std::string lockedBefore = corvane::test::ReadFile(Path("locked.zaf"));
    view->ModifyProjectSignature();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("AST code on one or more files could not be updated"),
              std::string::npos);
    EXPECT_EQ(corvane::test::ReadFile(Path("locked.zaf")), lockedBefore);
    // One file that cannot be written does not hold back the other.
    EXPECT_NE(corvane::test::ReadFile(Path("a.zaf")).find("AB1"), std::string::npos);

    // Files that already carry the signature are neither written nor asked for: a read-only
    // one is no failure then.
    ASSERT_EQ(::chmod(Path("locked.zaf").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(Path("a.zaf").c_str(), 0444), 0);
    reported.clear();
    view->ModifyProjectSignature();
    EXPECT_TRUE(reported.empty());
    EXPECT_NE(corvane::test::ReadFile(Path("locked.zaf")).find("AB1"), std::string::npos);
    // Writable again, so that a refusal further down cannot come from the file's permissions.
    ASSERT_EQ(::chmod(Path("a.zaf").c_str(), 0644), 0);

    // With a file of the project open, the question comes first; Cancel changes nothing.
    view->OpenItem(ItemAt({"Files", "a.zaf"}));
    ProjectViewDialogServices().runModifySignature = [](CString& signature) {
        signature = "CD2";
        return INT_PTR(IDOK);
    };
    // The box is answered with Cancel after the dialog accepted "CD2", so the new value has to be
    // dropped before it reaches the project or a file.
    corvane::modal::ExpectMessageBox("requires saving all open application files", IDCANCEL);
    view->ModifyProjectSignature();
    EXPECT_EQ(view->GetDocument().GetSignature(), CString("AB1"));
    EXPECT_EQ(corvane::test::ReadFile(Path("a.zaf")).find("CD2"), std::string::npos);
    // A signature the dialog's rule refuses (I and O look like digits) changes nothing either.
    ProjectViewDialogServices().runModifySignature = [](CString& signature) {
        signature = "IO1";
        return INT_PTR(IDOK);
    };
    // a.zaf is still open, but no box is queued: the refusal has to come before the question about
    // open files.
    view->ModifyProjectSignature();
    EXPECT_EQ(view->GetDocument().GetSignature(), CString("AB1"));
}

}  // namespace
}  // namespace projectviewtest
