// The application-file document against real files: the example application, files written in
// the earlier chunk formats, run-only and broken files; saves checked on disk (well-formed XML,
// nothing left beside them), a write cut short in another process, and the broadcasts.

#include "studio/shell/zaf_document.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "support/source_folder.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "model/action_node.h"
#include "model/jump_actions.h"
#include "model/source_specification.h"
#include "platform/afx/common_dialogs.h"
#include "platform/core/afx_res.h"
#include "platform/win32/message_box.h"
#include "storage/atomic_save.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/shell_fixture.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Environment;
using corvane::test::RunChild;

// Sent through Command() to toggle the document's debug flag. The tests expect the model's flag
// and IsDebugFile() to follow it.
constexpr UINT kDebugFileCommand = 33135;

using corvane::test::RepositoryFolder;

// Loads a file as the engine does (run-only allowed); the status.
uint16_t LoadModel(const std::string& path, TZeltaFile& model) {
    // The status is 0 on success, so callers compare with 0. A file that cannot be opened returns
    // kStorageFileFailed before the model is touched, so the model stays as constructed.
    TDataFile in;
    const CText name(path.c_str());
    if (in.Open(&name, TDiskFile::kModeReadAll) != 0)
        return kStorageFileFailed;
    in.SetName(name);
    TQuerySpecificationServer factory;
    const uint16_t status = model.Load(&in, &factory, nullptr, true, true);
    in.Close();
    return status;
}

// Takes the actions of a kind out of the tree (with everything below them).
void RemoveActionsOfKind(TZeltaFile& model, const char* kind) {
    // The kind packs four characters with the first in the highest byte, so "pres" becomes
    // 0x70726573. The casts to uint8_t keep a char above 0x7F from being sign-extended over the
    // other bytes.
    const ActionKind wanted = (uint32_t(uint8_t(kind[0])) << 24) |
                              (uint32_t(uint8_t(kind[1])) << 16) |
                              (uint32_t(uint8_t(kind[2])) << 8) | uint32_t(uint8_t(kind[3]));
    TActionNode* root = model.GetActionTree();
    for (TActionNode* node = root; node != nullptr;) {
        // The successor is taken before the node may be deleted, because afterwards its links can
        // no longer be read.
        TActionNode* next = TActionNode::NextPreOrder(node, root);
        // The root is never removed, since the caller's model still owns the tree through it.
        // Nodes without a specification are passed over.
        if (node != root && node->specification != nullptr &&
            node->specification->GetKind() == wanted) {
            // The walk goes on after the node's own subtree.
            next = node->nextSibling;
            // A node without a following sibling sends the search up to the nearest ancestor that
            // has one. Reaching the root leaves next null, which ends the outer walk.
            for (TActionNode* up = node->parent; next == nullptr && up != root; up = up->parent)
                next = up->nextSibling;
            // Unlinking comes after next is worked out, as that search needs the node's parent and
            // sibling links.
            TActionNode::Unlink(node);
            // The specifications go first, while the nodes that lead to them still exist. The walk
            // is bounded by node, so it covers the removed action and its descendants but nothing
            // beside them.
            for (TActionNode* inner = node; inner != nullptr;
                 inner = TActionNode::NextPreOrder(inner, node))
                delete inner->specification;
            TActionNode::DeleteChildNodes(node);
            delete node;
        }
        node = next;
    }
}

// The example written in the chunk form of the given version (the chunk writer stamps its own
// version, 0x01000002; the first word of the file is the version, big-endian). The version-2
// form leaves out the Presentation and Objects Loop actions, which that version did not have.
void WriteChunkForm(const std::string& to, uint32_t version, bool debug = false) {
    // The ASSERT checks below leave just this helper when they fail. The calling test goes on and
    // then fails on a missing or unpatched file.
    TZeltaFile model(0);
    ASSERT_EQ(LoadModel(RepositoryFolder() + "/examples/every_action.zaf", model), 0);
    if (version == 0x01000001) {
        RemoveActionsOfKind(model, "pres");
        RemoveActionsOfKind(model, "oblp");
    }
    model.SetDebug(debug);
    TDataFile out;
    const CText target(to.c_str());
    ASSERT_EQ(out.Open(&target, TDiskFile::kModeCreateUpdate), 0);
    ASSERT_EQ(model.Save(&out, false, false), 0);
    out.Close();
    std::string bytes = corvane::test::ReadFile(to);
    // This guards the one-byte patch below: if the writer stamped another version, changing the
    // fourth byte would give a meaningless header. The explicit length of 4 is needed because the
    // literal holds zero bytes.
    ASSERT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x02", 4));
    // Only the low byte changes, so the version asked for must share the upper three bytes 01 00
    // 00. For 0x01000001 the header becomes 01 00 00 01; for 0x01000002 it stays as written.
    bytes[3] = static_cast<char>(version & 0xFF);
    corvane::test::WriteFile(to, bytes);
}

// xmllint exits with 0 when the file parses. Well-formedness is all this tells; the content is
// compared elsewhere by loading the file again.
bool WellFormedXml(const std::string& path) {
    return RunChild({"/usr/bin/xmllint", "--noout", path}, Environment::Inherited()).ExitedWith(0);
}

// Hears the broadcasts of the codes it registers for.
class BroadcastListener : public CWnd {
public:
    // Each broadcast becomes one string, the code, a space and the text, such as "28675
    // /tmp/x/orders.zaf". For the opened broadcast lParam is a CString rather than characters, so
    // its text is left out and the entry is "28673 " with the trailing space.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage)
            heard.push_back(std::to_string(wParam) + " " +
                            (lParam != 0 && wParam != kBroadcastApplicationFileOpened
                                 ? reinterpret_cast<const char*>(lParam)
                                 : ""));
        // The opened broadcast hands over a heap CString, and the receiver has to free it. The
        // other codes lend their text, which must not be deleted here.
        if (message == BroadcastMessage && wParam == kBroadcastApplicationFileOpened)
            delete reinterpret_cast<CString*>(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> heard;
};

// A workspace whose data-source view lists one data source with a Brantwood ODBC driver.
class DriverWorkspace : public DoubleWorkspaceWindow {
public:
    // The answer is the same for every name, so the recorded names are what shows how often, and
    // for which sources, the document asked.
    CString GetDataSourceDriverDescription(LPCSTR lpszName) override {
        asked.emplace_back(lpszName);
        return "Brantwood SQL ODBC Driver";
    }
    void ResolveDependencies(const TDependencyList&) override { ++resolved; }
    // These are static because the shell creates the workspace through a factory and the tests
    // hold no pointer to it. They outlive a test, so SetUp() has to reset them.
    static inline std::vector<std::string> asked;
    static inline int resolved = 0;
};

// Action items as the actions window keeps them: a Branch action aimed at another file.
class BranchItems : public corvane::shell::CActionItemOperations {
public:
    // The item pointer is ignored here and in the other overrides, which lets a test pass a
    // made-up handle. Every item shares the one branch specification.
    TQuerySpecification* GetSpecification(CActionItem*) override { return &branch; }
    WORD GetStateFlags(CActionItem*) override { return flags; }
    void SetStateFlags(CActionItem*, WORD f) override { flags = f; }
    // Each refresh records the target as it is at that moment, so seen shows the order in which a
    // save changes the path and puts it back.
    void RefreshText(CActionItem*) override { seen.emplace_back(branch.GetFullName().GetString()); }
    BOOL ShowEditorFrame(CActionItem*, int) override { return FALSE; }
    void ShowEditorModified(CActionItem*) override {}
    void ApplyTextOptions(CActionItem*) override {}
    TBranchSpecification branch;
    WORD flags = 0;
    std::vector<std::string> seen;
};

// Runs the shell with a recording workspace, conversion notice and broadcast listener, so a test
// can check what the document told the rest of the program. Files go to a new temporary folder,
// which lets tests compare its whole listing.
class ZafDocumentTest : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        DriverWorkspace::asked.clear();
        DriverWorkspace::resolved = 0;
        // The factory and the notice are replaced before Start(), so whatever the shell builds or
        // reports from then on already uses them.
        corvane::shell::Parts().createWorkspaceWindow = [] { return new DriverWorkspace; };
        corvane::shell::Dialogs().showConversionNotice = [this](DWORD code, CWnd*) {
            notices.push_back(code);
        };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        // Broadcasts are delivered to a window, so the listener needs a real one. It is a child of
        // the main frame and is never made visible.
        ASSERT_TRUE(listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd,
                                      nullptr));
        // In the recorded strings these codes appear as 28673 for opened, 28675 for saved, 28676
        // for closed and 28678 for the debug flag. Other broadcasts do not reach heard.
        for (UINT code : {kBroadcastApplicationFileOpened, kBroadcastDocumentSaved,
                          kBroadcastDocumentClosed, kBroadcastDebugFlagToggled})
            app->GetBroadcast().Register(&listener, code);
        folder = corvane::test::MakeTempDir("zaf-doc");
    }
    void TearDown() override {
        // Documents opened through the application are still open here. Clearing their modified
        // flags keeps the shutdown from asking whether to save them, a question no test has queued
        // an answer for.
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        // The listener must leave the broadcast list while the application still exists, so this
        // comes before the base class ends the shell.
        app->GetBroadcast().Unregister(&listener);
        ShellStartup::TearDown();
    }
    // Tests work on a copy because they save over it, change its mode or append to it.
    std::string Example(const std::string& as) {
        const std::string path = folder + "/" + as;
        corvane::test::WriteFile(
            path, corvane::test::ReadFile(RepositoryFolder() + "/examples/every_action.zaf"));
        return path;
    }
    // Loads without the application's document templates, so no opened broadcast is sent and heard
    // starts empty. LoadFile() does not take over the path name, hence the separate SetPathName();
    // its FALSE keeps the file off the recent list.
    std::unique_ptr<CZAFDocument> Loaded(const std::string& path) {
        auto doc = std::make_unique<CZAFDocument>();
        EXPECT_TRUE(doc->LoadFile(path.c_str(), TRUE));
        doc->SetPathName(path.c_str(), FALSE);
        return doc;
    }
    // Takes the same route as a menu command. The result says that the document handled the
    // command, not that it succeeded: the debug command on a read-only file returns TRUE and
    // changes nothing.
    static BOOL Command(CDocument* doc, UINT id) {
        return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    std::vector<std::string> Failures() {
        std::vector<std::string> list;
        for (POSITION pos = app->m_conversionFailures.GetHeadPosition(); pos != nullptr;)
            list.emplace_back(static_cast<LPCSTR>(app->m_conversionFailures.GetNext(pos)));
        return list;
    }

    CMainFrame* frame = nullptr;
    BroadcastListener listener;
    std::string folder;
    std::vector<DWORD> notices;
};

TEST_F(ZafDocumentTest, FilesThatCannotBeEditedAreRefusedWithTheirMessage) {
    const std::string runOnlyMessage =
        "This file is a \"Run-Only\" application file\nand can not be edited using Corvane Studio.";
    const std::string parseMessage =
        "Corvane Studio has encountered an error parsing your Corvane file.  It may be corrupt or "
        "may not be a valid Corvane file.  The file cannot be opened in Corvane Studio.";
    // A run-only copy, made as the server's deployment makes one.
    const std::string runOnly = folder + "/deployed.zaf";
    {
        // The model comes from the editable example, so the run-only form is the one thing that
        // separates this copy from a file the document accepts.
        TZeltaFile model(0);
        ASSERT_EQ(LoadModel(RepositoryFolder() + "/examples/every_action.zaf", model), 0);
        ASSERT_EQ(SaveZeltaFileAtomically(model, runOnly, true, true), 0);
    }
    // A class file under the application extension shows that the content decides, not the file
    // name.
    const std::string classFile = folder + "/classes.zaf";
    corvane::test::WriteFile(
        classFile, corvane::test::ReadFile(RepositoryFolder() + "/examples/two_classes.zcf"));
    const std::string garbage = folder + "/garbage.zaf";
    corvane::test::WriteFile(garbage, "<?xml version=\"1.0\"?>\n<Application><Action");
    const std::string cut = folder + "/cut.zaf";
    // The first 900 bytes end inside a token. The line and column in the expected reason follow
    // from the example's exact text, so an edit near the start of the example can move them.
    corvane::test::WriteFile(
        cut,
        corvane::test::ReadFile(RepositoryFolder() + "/examples/every_action.zaf").substr(0, 900));
    const std::string missing = folder + "/missing.zaf";

    const struct {
        std::string path;
        std::string message;  // empty: none
        bool refusedAsRunOnly;
    } cases[] = {
        {runOnly, runOnlyMessage, true},
        // The file is named, and the reader's own words follow when it has them.
        {classFile, classFile + "\n\n" + parseMessage, false},
        {garbage, garbage + "\n\n" + parseMessage, false},
        {cut, cut + "\n\n" + parseMessage + "\n\nReason: unclosed token at line 27, column 3.",
         false},
        {missing, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        app->m_conversionFailures.RemoveAll();
        // Each file is loaded loudly and then quietly. Quiet loading drops the message but must
        // still refuse the file and record the failure.
        for (const BOOL quiet : {FALSE, TRUE}) {
            CZAFDocument doc;
            corvane::modal::ClearRecords();
            if (!quiet && !c.message.empty())
                corvane::modal::ExpectMessageBox(c.message, IDOK);
            EXPECT_FALSE(doc.LoadFile(c.path.c_str(), quiet));
            EXPECT_EQ(doc.GetZeltaFile(), nullptr);
            EXPECT_EQ(doc.WasRefusedAsRunOnly(), c.refusedAsRunOnly);
            EXPECT_TRUE(corvane::modal::VerifyAndClear());
            const auto records = corvane::modal::Records();
            // The records survive VerifyAndClear() and are emptied by ClearRecords() at the top of
            // each pass, so the count covers this one load. The missing file gives 0 in both
            // passes.
            ASSERT_EQ(records.size(), !quiet && !c.message.empty() ? 1u : 0u);
            if (!records.empty()) {
                // The queued expectation is also met by part of a text, as with "Run-Only" further
                // down, so the full message is compared here.
                EXPECT_EQ(records[0].text, c.message);
                EXPECT_NE(records[0].flags & MB_ICONERROR, 0u);
            }
        }
        // The path appears twice, once for the loud load and once for the quiet one. Even the
        // missing file, which shows no message, is listed.
        EXPECT_EQ(Failures(), (std::vector<std::string>{c.path, c.path}));
    }
}

// LoadFile() says nothing about a missing file, so opening has to add its general message there.
// For a garbled file LoadFile() has already spoken, and a second message would be one too many.
TEST_F(ZafDocumentTest, AnOpenThatFailsIsReportedOnce) {
    const std::string garbage = folder + "/garbage.zaf";
    corvane::test::WriteFile(garbage, "not a file of ours");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder + "/missing.zaf", "Failed to open document."},
        {garbage, "error parsing your Corvane file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        corvane::modal::ClearRecords();
        corvane::modal::ExpectMessageBox(c.message, IDOK);
        CZAFDocument doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path.c_str()));
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(corvane::modal::Records().size(), 1u);
    }
    // A failed open must not be announced, or listeners would act on a document that holds no
    // file.
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ZafDocumentTest, AVersionTwoQueryDocumentIsConvertedAndNeedsANewName) {
    const std::string path = folder + "/old query.QRY";
    WriteChunkForm(path, 0x01000001);
    CDocument* opened = app->OpenDocumentFile(path.c_str());
    auto* doc = dynamic_cast<CZAFDocument*>(opened);
    ASSERT_NE(doc, nullptr);
    // The notice carries the version found in the file, not the one it is converted to.
    EXPECT_EQ(notices, std::vector<DWORD>{0x01000001});
    ASSERT_NE(doc->GetZeltaFile(), nullptr);
    EXPECT_EQ(doc->GetZeltaFile()->GetKind(), TZeltaFile::kKindApplication);
    // The path is left empty so that a plain save cannot write the converted form over the old
    // file. The modified flag marks the conversion as unsaved work.
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_TRUE(doc->IsModified());
    // The title comes from the file name "old query.QRY": the extension goes, the space becomes an
    // underscore and the marker for a modified document follows.
    EXPECT_EQ(std::string(doc->GetTitle()), "old_query *");
    EXPECT_EQ(DriverWorkspace::resolved, 1);

    // File > Save asks for a name; the converted file is written there as XML.
    const std::string target = folder + "/converted.zaf";
    corvane::modal::ExpectFileDialog({target});
    // 57603 is ID_FILE_SAVE of MFC. With no path name the command turns into a save under a chosen
    // name, so the dialog's answer has to be queued beforehand.
    EXPECT_TRUE(Command(doc, 57603));
    EXPECT_EQ(std::string(doc->GetPathName()), target);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(WellFormedXml(target));
    TZeltaFile reread(0);
    EXPECT_EQ(LoadModel(target, reread), 0);
    // Comparing the reread model with the open one shows that writing as XML lost nothing of the
    // converted content.
    EXPECT_TRUE(reread.IsEqual(*doc->GetZeltaFile()));

    // Opened quietly (a project's batch conversion) no dialog appears at all.
    CZAFDocument quiet;
    EXPECT_TRUE(quiet.LoadFile(path.c_str(), TRUE));
    EXPECT_TRUE(quiet.IsModified());
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ZafDocumentTest, AVersionThreeFileHasItsBrantwoodDataSourcesFixedUp) {
    const std::string path = folder + "/three.zaf";
    WriteChunkForm(path, 0x01000002, true);
    CZAFDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), FALSE));
    EXPECT_EQ(notices, std::vector<DWORD>{0x01000002});
    // Without this check the count at the end would also pass with no data source on either side,
    // 0 being equal to 0.
    EXPECT_FALSE(DriverWorkspace::asked.empty());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.IsDebugFile());
    int odbc = 0;
    TActionNode* root = doc.GetActionTree();
    // Counts the ODBC sources in the tree, adding 0 or 1 for each source. A node with a null
    // specification fails the cast and is skipped.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root))
        if (auto* source = dynamic_cast<TSourceSpecification*>(node->specification))
            odbc += source->GetDataSourceKind(false) == kSourceODBC;
    // The workspace must be asked once per ODBC source: a higher number would mean repeated or
    // needless lookups, a lower one a source left out.
    EXPECT_EQ(static_cast<size_t>(odbc), DriverWorkspace::asked.size());
}

TEST_F(ZafDocumentTest, AnOpenedFileIsAnnouncedAndSavedBackAsWellFormedXml) {
    const std::string path = Example("orders.zaf");
    auto* doc = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(doc->IsModified());
    // The opened broadcast may arrive after OpenDocumentFile() has returned, so the test waits for
    // it. The saved broadcast below is expected as soon as the command returns.
    EXPECT_TRUE(corvane::test::WaitFor([&] { return !listener.heard.empty(); }));
    EXPECT_EQ(listener.heard, std::vector<std::string>{"28673 "});
    listener.heard.clear();

    // The save puts a new file in the place of the old one, so the mode survives only if it is
    // carried over. A mode of 0640 makes a lost one visible.
    chmod(path.c_str(), 0640);
    doc->SetModifiedAndRefresh(TRUE);
    EXPECT_EQ(std::string(doc->GetTitle()).substr(doc->GetTitle().GetLength() - 2), " *");
    EXPECT_TRUE(Command(doc, 57603));
    EXPECT_FALSE(doc->IsModified());
    CString shown;
    // Once saved, the title is the abbreviated path again without the marker. It is computed here
    // because the temporary folder's name differs between runs.
    AbbreviatePath(CString(path.c_str()), shown);
    EXPECT_EQ(doc->GetTitle(), shown);
    EXPECT_EQ(listener.heard, std::vector<std::string>{"28675 " + path});
    EXPECT_TRUE(WellFormedXml(path));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The full listing shows that the new file was renamed into place and not left beside the
    // target.
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"orders.zaf"});
    // The stamp has to be taken again after the save, or the document would see its own write as a
    // change from outside.
    EXPECT_FALSE(doc->IsModifiedOnDisk());
}

TEST_F(ZafDocumentTest, SaveAsBroadcastsOnlyWhenItSaved) {
    const std::string path = Example("orders.zaf");
    auto doc = Loaded(path);
    // The flag is set so that a cancelled dialog can be seen to keep it.
    doc->SetModifiedFlag(TRUE);
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    EXPECT_FALSE(doc->OnFileSaveAs());
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(std::string(doc->GetPathName()), path);
    EXPECT_TRUE(doc->IsModified());

    const std::string other = folder + "/copy.zaf";
    corvane::modal::ExpectFileDialog({other});
    EXPECT_TRUE(doc->OnFileSaveAs());
    // The broadcast names the new path, and the document has moved to it. The cancelled attempt
    // above added no entry.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"28675 " + other});
    EXPECT_EQ(std::string(doc->GetPathName()), other);
    EXPECT_TRUE(WellFormedXml(other));
}

TEST_F(ZafDocumentTest, SaveAsRunOnlyWritesADebugFreeCopyAndLeavesTheDocumentAlone) {
    const std::string path = Example("orders.zaf");
    auto doc = Loaded(path);
    EXPECT_TRUE(Command(doc.get(), kDebugFileCommand));
    ASSERT_TRUE(doc->IsDebugFile());
    EXPECT_TRUE(doc->IsModified());
    // The debug broadcast has no text, so the entry ends after the space.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"28678 "});
    // Read after the debug command, so the later comparison isolates the run-only save.
    const std::string before = corvane::test::ReadFile(path);

    const std::string copy = folder + "/deployed.zaf";
    corvane::modal::ExpectFileDialog({copy});
    EXPECT_TRUE(doc->OnFileSaveAsRunOnly());
    EXPECT_EQ(std::string(doc->GetPathName()), path);
    // The copy does not count as saving the document: it keeps its path and stays modified. The
    // debug flag is left out of the copy but must still be set in the open model.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsDebugFile());
    EXPECT_TRUE(doc->GetZeltaFile()->GetDebugFlag());
    EXPECT_EQ(corvane::test::ReadFile(path), before);
    // Just the name without its folder is remembered, and that is what the next dialog proposes.
    EXPECT_EQ(std::string(doc->GetRunOnlyFileName()), "deployed.zaf");

    TZeltaFile deployed(0);
    ASSERT_EQ(LoadModel(copy, deployed), 0);
    // LoadModel() admits run-only files, so the copy can be inspected here although the document
    // below refuses it.
    EXPECT_TRUE(deployed.IsRunOnly());
    EXPECT_FALSE(deployed.GetDebugFlag());
    CZAFDocument refused;
    corvane::modal::ExpectMessageBox("Run-Only", IDOK);
    EXPECT_FALSE(refused.LoadFile(copy.c_str(), FALSE));

    // The next run-only save proposes the name chosen last.
    corvane::modal::Expect(
        {corvane::modal::Kind::kFileDialog, 0, "",
         corvane::modal::Answer{IDCANCEL, {}, 0, "", 0, [](const corvane::modal::Request& r) {
                                    // The callback runs in place of the dialog, when lpstrFile
                                    // still holds the proposed name. Cancelling then makes the
                                    // save return FALSE without writing a file.
                                    auto* ofn = static_cast<OPENFILENAME*>(r.object);
                                    EXPECT_STREQ(ofn->lpstrFile, "deployed.zaf");
                                    return IDCANCEL;
                                }}});
    EXPECT_FALSE(doc->OnFileSaveAsRunOnly());
}

TEST_F(ZafDocumentTest, DebugFileOnAReadOnlyFileChangesNothing) {
    const std::string path = Example("orders.zaf");
    // The mode is set before loading, so anything the document records about the file while
    // loading already shows it as read-only.
    chmod(path.c_str(), 0444);
    auto doc = Loaded(path);
    const bool debug = doc->IsDebugFile();
    corvane::modal::ExpectMessageBox("has read-only attributes and cannot be modified.", IDOK);
    EXPECT_TRUE(Command(doc.get(), kDebugFileCommand));
    EXPECT_EQ(doc->IsDebugFile(), debug);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(listener.heard.empty());

    // Saving over it: the access message, nothing written, not even a file beside it.
    doc->SetModifiedFlag(TRUE);
    const std::string before = corvane::test::ReadFile(path);
    corvane::modal::ExpectMessageBox(
        "Could not save \"" + path + "\" because you do not have the necessary access privledges.",
        IDOK);
    // Both ways in are tried: DoSave() as the command uses it, and SaveFile() directly. Each must
    // refuse before it creates any file, which the listing below confirms.
    EXPECT_FALSE(doc->DoSave(path.c_str(), TRUE));
    corvane::modal::ExpectMessageBox("privledges", IDOK);
    EXPECT_FALSE(doc->SaveFile(path.c_str(), FALSE));
    EXPECT_EQ(corvane::test::ReadFile(path), before);
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"orders.zaf"});
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ZafDocumentTest, AWriteCutShortInAnotherProcessLeavesTheOldFile) {
    const std::string path = Example("orders.zaf");
    const std::string before = corvane::test::ReadFile(path);
    auto doc = Loaded(path);
    // The added 4000 characters make the new content differ from the old file, so a save that got
    // through would show in the comparison.
    doc->GetZeltaFile()->SetComments(CText(std::string(4000, 'c').c_str()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process that exceeds the file size limit is normally ended by SIGXFSZ. With the signal
        // ignored the write fails with an error instead, and the save has to handle it.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is half the old file's size while the new content is larger, so the write must
        // fail partway. It is set in the child, which leaves the test process unrestricted.
        const rlimit limit{before.size() / 2, before.size() / 2};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits with 0 when the save reported failure and 1 when it claimed success.
        // _exit() skips the cleanup and exit handlers inherited from the test process.
        _exit(doc->SaveFile(path.c_str(), TRUE) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short save was reported as done";
    EXPECT_EQ(corvane::test::ReadFile(path), before);
    EXPECT_EQ(corvane::test::ListFolder(folder), std::vector<std::string>{"orders.zaf"});
}

TEST_F(ZafDocumentTest, BranchTargetsAreRelativeOnlyWhileWritten) {
    auto items = std::make_shared<BranchItems>();
    corvane::shell::Editors().actionItems = items;
    corvane::shell::Editors().actionTypeOf = [](const CActionItem*) { return 25; };
    const std::string path = Example("orders.zaf");
    auto doc = Loaded(path);
    CPtrList list;
    // The handle points to no object. That works because BranchItems ignores the pointer and the
    // type lookup returns 25 for any item.
    list.AddTail(reinterpret_cast<void*>(0x10));
    doc->SetActionItemList(&list);
    // The target lies in a sibling of the document's folder, so its relative form climbs one
    // level: from /tmp/a, /tmp/shared/target.zaf becomes ..\shared\target.zaf. The file need not
    // exist.
    const std::string target = folder.substr(0, folder.rfind('/')) + "/shared/target.zaf";
    items->branch.SetFullName(CText(target.c_str()));
    ASSERT_TRUE(doc->SaveFile("", TRUE));
    // The first entry is the relative form used for writing, the second the full path put back
    // afterwards. Without the second step the open action would keep a path that depends on the
    // document's folder.
    EXPECT_EQ(items->seen, (std::vector<std::string>{"..\\shared\\target.zaf", target}));
    EXPECT_EQ(std::string(items->branch.GetFullName().GetString()), target);
    // The list is declared after the document and so is destroyed first. Detaching it keeps the
    // document from holding a dangling pointer.
    doc->SetActionItemList(nullptr);
}

TEST_F(ZafDocumentTest, BranchPathsTurnRelativeAndBack) {
    const struct {
        std::string target;
        std::string base;
        std::string relative;
    } cases[] = {
        {"/srv/app/other.zaf", "/srv/app", "other.zaf"},
        {"/srv/shared/lib/x.zaf", "/srv/app", "..\\shared\\lib\\x.zaf"},
        {"/elsewhere/x.zaf", "/srv/app/deep", "..\\..\\..\\elsewhere\\x.zaf"},
        {"relative\\x.zaf", "/srv/app", "relative\\x.zaf"},
        {"C:\\site\\x.zaf", "/srv/app", "C:\\site\\x.zaf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Each folder of the base that the target does not share costs one "..". From
        // /srv/app/deep to /elsewhere nothing is shared, which gives three; from /srv/app to
        // /srv/shared just one.
        const std::string relative = corvane::shell::MakeRelativeBranchPath(c.target, c.base);
        EXPECT_EQ(relative, c.relative);
        // Targets that are already relative or start with a drive letter pass through unchanged,
        // so the way back is checked for slash-rooted paths.
        if (c.target[0] == '/') {
            EXPECT_EQ(corvane::shell::MakeAbsoluteBranchPath(relative, c.base), c.target);
        }
    }
    EXPECT_EQ(corvane::shell::MakeAbsoluteBranchPath("C:\\site\\x.zaf", "/srv"), "C:\\site\\x.zaf");
}

TEST_F(ZafDocumentTest, OutsideChangesAreSeenAndReloaded) {
    const std::string path = Example("orders.zaf");
    auto* doc = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModifiedOnDisk());
    // XML allows a comment after the root element, so the file still loads while its size and time
    // change. Another process writes it, as an outside editor would.
    const auto outcome = RunChild({"/bin/sh", "-c", "printf '<!-- x -->\\n' >> '" + path + "'"},
                                  Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    EXPECT_TRUE(doc->IsModifiedOnDisk());
    EXPECT_TRUE(doc->ReloadFromDisk());
    // Reloading must renew the stamp as well as the content, or the same change would be reported
    // again.
    EXPECT_FALSE(doc->IsModifiedOnDisk());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ZafDocumentTest, ClosingAnnouncesThePathOrTheLastFileHandedToIt) {
    const std::string path = Example("orders.zaf");
    // The document is on the heap because MFC's OnCloseDocument() deletes it, so the pointer must
    // not be used after that call.
    auto* doc = new CZAFDocument;
    // No path name is set, which leaves the file given to LoadFile() as the only name the closing
    // broadcast can carry.
    ASSERT_TRUE(doc->LoadFile(path.c_str(), TRUE));
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"28676 " + path});
}

TEST_F(ZafDocumentTest, SaveModifiedAsksAboutTheTitleWithoutTheMarker) {
    auto doc = std::make_unique<CZAFDocument>();
    ASSERT_TRUE(doc->OnNewDocument());
    doc->SetTitle("Untitled");
    doc->SetModifiedAndRefresh(TRUE);
    EXPECT_EQ(std::string(doc->GetTitle()), "Untitled *");
    corvane::modal::ExpectMessageBox("Untitled", IDCANCEL);
    // FALSE tells the caller not to close. Answering No below gives TRUE: closing may go on and
    // the changes are dropped.
    EXPECT_FALSE(doc->SaveModified());
    const auto records = corvane::modal::Records();
    ASSERT_FALSE(records.empty());
    // The marker belongs to the title bar. In the question it would look like part of the file
    // name.
    EXPECT_EQ(records.back().text.find(" *"), std::string::npos);
    corvane::modal::ExpectMessageBox("Untitled", IDNO);
    EXPECT_TRUE(doc->SaveModified());
}

}  // namespace
