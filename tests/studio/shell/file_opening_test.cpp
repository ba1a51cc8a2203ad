// How the application opens files: routing by kind, batches with one conversion notice and one
// failure report, the File > Open dialog, File > New, and the quiet conversion of an older
// project's application files. Real files in the test's data folder; the documents of the
// application and text files are the real ones.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "bench/action_file_generator.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/core/afx_res.h"
#include "platform/registry/locations.h"
#include "platform/win32/window_api.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/services/class_lookup.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/text_document.h"
#include "studio/shell/zaf_document.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

using shell_doubles::Logged;

using corvane::test::RepositoryFolder;

// A small application file written in one of the earlier formats: the bench's generated actions
// (groups, If/Else blocks and Results actions), which every format holds.
void WriteOlderFormat(const std::string& to, uint32_t version) {
    // The generated model is owned here and freed on return. The ASSERT lines below leave only
    // this helper when they fail, so the calling test goes on and fails at its own checks.
    std::unique_ptr<TZeltaFile> model(bench::NewGeneratedApplicationFile(40));
    TDataFile out;
    const CText target(to.c_str());
    ASSERT_EQ(out.Open(&target, TDiskFile::kModeCreateUpdate), 0);
    ASSERT_EQ(model->Save(&out, false, false), 0);
    // The writer has to be closed before the patch, or its bytes might reach the disk after the
    // new version word.
    out.Close();
    // The chunk writer stamps its own format; the version is the file's first word, big-endian.
    std::fstream patch(to, std::ios::in | std::ios::out | std::ios::binary);
    // Shifting puts the high byte first on any machine: 0x01000002 is written as 01 00 00 02. The
    // stream is opened for reading and writing, so the rest of the file stays in place.
    const char word[4] = {char(version >> 24), char(version >> 16), char(version >> 8),
                          char(version)};
    patch.write(word, 4);
}

// Hears the broadcasts of one code.
class OpeningListener : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The code is not looked at here, since the choice of code is made when the listener
        // registers. The path is copied into a string because the pointer belongs to the sender.
        if (message == BroadcastMessage)
            heard.emplace_back(reinterpret_cast<const char*>(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> heard;
};

// A workspace whose project view opens project files.
class OpeningWorkspace : public DoubleWorkspaceWindow {
public:
    // The workspace starts out with its project view marked as made.
    OpeningWorkspace() { projectViewMade = TRUE; }
    // The path is logged before the answer is given, so a refused project also leaves a trace in
    // the log.
    BOOL OpenProjectFile(LPCSTR lpszPath) override {
        shell_doubles::Log(std::string("project ") + lpszPath);
        return opens;
    }
    // The studio makes the window through a factory, so a test has no object to set beforehand; a
    // static member can be set at any time. It outlives a test, which is why SetUp puts it back to
    // TRUE.
    static inline BOOL opens = TRUE;
};

class FileOpening : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        OpeningWorkspace::opens = TRUE;
        // The factory and the dialog hooks are put in place after the base set-up and before
        // Start(), so the studio comes up with them.
        corvane::shell::Parts().createWorkspaceWindow = [] { return new OpeningWorkspace; };
        corvane::shell::Dialogs().showConversionFailed = [this](const CStringList& paths, CWnd*) {
            // The paths of one call are gathered in one entry, so a test can check how many
            // dialogs were shown as well as what they listed.
            std::vector<std::string> list;
            for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
                list.emplace_back(static_cast<LPCSTR>(paths.GetNext(pos)));
            failedDialogs.push_back(list);
        };
        corvane::shell::Dialogs().showConversionNotice = [this](DWORD code, CWnd*) {
            notices.push_back(code);
        };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        // The test's name is part of the folder, so files with the same name in different tests do
        // not meet.
        folder = corvane::DataDir() + "/opening-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder.c_str(), 0700);
    }
    void TearDown() override {
        // Converted documents count as changed; the close must not ask about them.
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        ShellStartup::TearDown();
    }

    // Works on a copy under a name of the test's choosing, so a test may lock or convert the file
    // while the repository's example stays unchanged.
    std::string Example(const char* name, const std::string& as) {
        const std::string path = folder + "/" + as;
        corvane::test::WriteFile(path,
                                 corvane::test::ReadFile(RepositoryFolder() + "/examples/" + name));
        return path;
    }
    std::string Text(const std::string& name, const std::string& bytes = "text\n") {
        const std::string path = folder + "/" + name;
        corvane::test::WriteFile(path, bytes);
        return path;
    }

    CMainFrame* frame = nullptr;
    std::string folder;
    // One entry for each failure dialog, holding the paths it listed in order.
    std::vector<std::vector<std::string>> failedDialogs;
    // The format codes of the conversion notices, in the order shown.
    std::vector<DWORD> notices;
};

TEST_F(FileOpening, EachPathGoesWhereItsKindBelongs) {
    OpeningListener listener;
    ASSERT_TRUE(
        listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd, nullptr));
    // The listener hears only the broadcast for application files, so a silent row below means
    // that the file took another way.
    app->GetBroadcast().Register(&listener, kBroadcastApplicationFileOpening);
    // The kind follows from the extension without regard to case. An extension that is unknown, or
    // missing as in "README", leads to the text editor, and so does "tool.exe".
    const struct {
        std::string path;
        const char* documentClass;
        bool announced;
    } cases[] = {
        {Example("every_action.zaf", "EVERY.ZAF"), "CZAFDocument", true},
        {Example("every_action.zaf", "lower.zaf"), "CZAFDocument", true},
        {Example("two_classes.zcf", "classes.zcf"), "CZCFDocument", false},
        {Text("tool.exe"), "CTextEditDocument", false},
        {Text("notes.unlisted"), "CTextEditDocument", false},
        {Text("README"), "CTextEditDocument", false},
        {Text("page.html", "<p>page</p>\n"), "CTextEditDocument", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The listener serves all rows, so what it heard for the previous one has to go first.
        listener.heard.clear();
        CDocument* pDoc = app->OpenDocumentFile(c.path.c_str());
        ASSERT_NE(pDoc, nullptr);
        EXPECT_TRUE(corvane::shell::IsKindOfClass(pDoc, c.documentClass))
            << pDoc->GetRuntimeClass()->m_lpszClassName;
        if (c.announced)
            EXPECT_EQ(listener.heard, std::vector<std::string>{c.path});
        else
            EXPECT_TRUE(listener.heard.empty());
    }
    // The listener is a local variable; it has to leave the broadcast list before it is destroyed.
    app->GetBroadcast().Unregister(&listener);
}

TEST_F(FileOpening, AQueryDocumentInCapitalsIsAnApplicationFile) {
    const std::string path = folder + "/OLD.QRY";
    WriteOlderFormat(path, 0x01000001);
    CDocument* pDoc = app->OpenDocumentFile(path.c_str());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(corvane::shell::IsKindOfClass(pDoc, "CZAFDocument"));
    // The code passed to the notice is the version word that was written into the file.
    EXPECT_EQ(notices, std::vector<DWORD>{0x01000001});
}

TEST_F(FileOpening, AProjectFromTheRecentListOpensAsTheProject) {
    const std::string path = Text("site.zep", "<project/>\n");
    // The path enters at the front of the list, so the first recent-file command refers to it.
    app->AddToRecentFileList(path.c_str());
    EXPECT_TRUE(app->OnCmdMsg(ID_FILE_MRU_FIRST, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(Logged("project " + path));
    // A project belongs to the workspace and must not become a document of any template. Positions
    // without a template are passed over.
    for (int position = 1; position <= 4; ++position) {
        if (CDocTemplate* pTemplate = app->GetRegisteredTemplate(position)) {
            EXPECT_EQ(DocumentCount(pTemplate), 0) << position;
        }
    }
    auto* workspace = dynamic_cast<OpeningWorkspace*>(frame->GetWorkspaceWindow());
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->projectTab);
}

TEST_F(FileOpening, AProjectThatDoesNotOpenLeavesTheTabAlone) {
    OpeningWorkspace::opens = FALSE;
    const std::string path = Text("broken.zep", "");
    // The workspace refuses the project, so the caller gets null and the project tab is not
    // brought up.
    EXPECT_EQ(app->OpenDocumentFile(path.c_str()), nullptr);
    auto* workspace = dynamic_cast<OpeningWorkspace*>(frame->GetWorkspaceWindow());
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->projectTab);
}

TEST_F(FileOpening, AnOpenClassFileIsBroughtForwardNotOpenedAgain) {
    const std::string path = Example("two_classes.zcf", "again.zcf");
    CDocument* first = app->OpenClassFile(path.c_str());
    ASSERT_NE(first, nullptr);
    // Opening another file makes its window the active one. Without this step the last check would
    // pass even if the class file were never brought forward.
    app->OpenOtherFile(Text("between.txt").c_str());
    CDocument* second = app->OpenDocumentFile(path.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(DocumentCount(app->GetClassFileTemplate()), 1);
    int opens = 0;
    // The returned pointer alone would not show a second load into the same document, so the log
    // must hold exactly one "open" entry for this path.
    for (const std::string& e : shell_doubles::Events())
        opens += e == "open " + path;
    EXPECT_EQ(opens, 1);
    POSITION pos = first->GetFirstViewPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(first->GetNextView(pos)->GetParentFrame(), frame->GetActiveFrame());
}

TEST_F(FileOpening, OnlyABatchOfSeveralApplicationFilesReportsItsFailures) {
    const std::string good = Example("every_action.zaf", "good.zaf");
    const std::string missing = folder + "/missing.zaf";
    const std::string text = Text("notes.txt");
    // The expected value is a list of dialogs, each a list of paths. Two application files make a
    // batch with a report; text files do not count towards that, so the second row shows no
    // dialog. A path given twice is reported twice.
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::vector<std::string>> dialogs;
    } cases[] = {
        {"one failing file", {missing}, {}},
        {"one failing file among text files", {missing, text}, {}},
        {"two files, one failing", {good, missing}, {{missing}}},
        {"two failing files", {missing, missing}, {{missing, missing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failedDialogs.clear();
        CStringList list;
        for (const std::string& file : c.files) {
            list.AddTail(file.c_str());
            // The document says so of each file it cannot open.
            if (file == missing)
                corvane::modal::ExpectMessageBox("Failed to open document", IDOK);
        }
        // The call takes the files out of the caller's list, which the checks below expect to find
        // empty.
        app->OpenFileList(&list);
        EXPECT_EQ(failedDialogs, c.dialogs);
        // Nothing of the batch is left for the next one.
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_TRUE(app->m_pendingOpenFiles.IsEmpty());
        EXPECT_TRUE(app->m_conversionFailures.IsEmpty());
        EXPECT_FALSE(app->m_bOpeningSeveral);
    }
}

TEST_F(FileOpening, DroppedAndQueuedFilesOpenAsOneBatchEach) {
    const std::string good = Example("every_action.zaf", "dropped.zaf");
    // An application file with no content cannot be loaded, so it is the one failure of the drop.
    // The report appears because the drop holds two application files.
    const std::string empty = Text("empty.zaf", "");
    const std::string classes = Example("two_classes.zcf", "dropped.zcf");
    HDROP drop = corvane::win::MakeDrop({good, empty, classes}, POINT{10, 10});
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(failedDialogs, std::vector<std::vector<std::string>>{{empty}});
    // Template 1 is the one for application files; only the good file became a document there.
    EXPECT_EQ(DocumentCount(app->GetRegisteredTemplate(1)), 1);
    EXPECT_TRUE(Logged("open " + classes));
    // The class-file document is a stand-in that keeps no stamp of its file, so the activation
    // below would take its file for changed.
    CDocument* pClasses = app->OpenClassFile(classes.c_str());
    ASSERT_NE(pClasses, nullptr);
    pClasses->OnCloseDocument();

    // Files the shell sends one by one wait for the timer and open together.
    failedDialogs.clear();
    const std::string second = Example("every_action.zaf", "queued.zaf");
    const std::string emptyToo = Text("empty-too.zaf", "");
    for (const std::string& path : {second, emptyToo}) {
        // This is the form in which the Windows shell sends a file to a running program.
        // OnDDECommand takes a writable buffer, so the text is a local string and not a literal.
        std::string command = "[open(\"" + path + "\")]";
        ASSERT_TRUE(app->OnDDECommand(command.data()));
    }
    // The commands have only queued the files; nothing has been tried yet, so no failure can have
    // been reported.
    EXPECT_TRUE(failedDialogs.empty());
    // The wait gives the timer time to fire, with a limit of 3000 ms.
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !failedDialogs.empty(); }, 3000));
    EXPECT_EQ(failedDialogs, std::vector<std::vector<std::string>>{{emptyToo}});
    // The count is two because dropped.zaf from the first half is still open beside queued.zaf.
    EXPECT_EQ(DocumentCount(app->GetRegisteredTemplate(1)), 2);
    EXPECT_TRUE(app->m_pendingOpenFiles.IsEmpty());
}

// A dropped file whose name has a character outside the code page is refused and named; the
// others of the drop open as they would have.
TEST_F(FileOpening, ADroppedNameOutsideTheCodePageIsRefusedNotGuessed) {
    // The first and last letters of this stem have no byte in Windows-1252, while the second,
    // U+00F3, has one. The name in the next line fits the code page entirely.
    const std::string refused = Example("every_action.zaf", "\u0141\u00f3d\u017a.zaf");
    const std::string taken = Example("every_action.zaf", "caf\u00e9.zaf");
    // What a '?' in place of each character would have opened.
    const std::string lookAlike = Example("every_action.zaf", "?\u00f3d?.zaf");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(refused)),
                  QUrl::fromLocalFile(QString::fromStdString(taken))});
    // The message spells the two missing characters as code points and gives U+00F3 as its byte
    // F3. The literal is split after \xF3 because the following "d" is a hexadecimal digit and
    // would be read as part of the escape.
    corvane::modal::ExpectMessageBox(
        "<U+0141>\xF3"
        "d<U+017A>.zaf",
        IDOK);
    // In Qt a drop follows a drag that has entered the widget, so the enter event is sent first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->GetClientWidget(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->GetClientWidget(), &drop);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    CDocTemplate* pApplication = app->GetRegisteredTemplate(1);
    ASSERT_EQ(DocumentCount(pApplication), 1);
    CDocument* pOpen = nullptr;
    // MatchDocType answers yesAlreadyOpen for a path that one of the template's documents holds.
    // For the look-alike it may only say that the file could be opened, which shows that it was
    // not.
    EXPECT_EQ(pApplication->MatchDocType(StoredNameOf(taken)->c_str(), pOpen),
              CDocTemplate::yesAlreadyOpen);
    EXPECT_EQ(pApplication->MatchDocType(StoredNameOf(lookAlike)->c_str(), pOpen),
              CDocTemplate::yesAttemptNative);
    EXPECT_TRUE(failedDialogs.empty());
}

TEST_F(FileOpening, ADroppedBatchIsNotOpenedAgainByTheNextQueuedOne) {
    const std::string dropped = Example("every_action.zaf", "dropped.zaf");
    CStringList list;
    list.AddTail(dropped.c_str());
    app->OpenFileList(&list);
    const std::string queued = Example("two_classes.zcf", "queued.zcf");
    // The file is put on the queue directly, so the test does not wait for the timer.
    app->m_pendingOpenFiles.AddTail(queued.c_str());
    CDocTemplate* pApplication = app->GetRegisteredTemplate(1);
    ASSERT_NE(pApplication, nullptr);
    ASSERT_EQ(DocumentCount(pApplication), 1);
    CDocument* pOpen = nullptr;
    // The call is made for its second argument, through which it hands back the open document.
    pApplication->MatchDocType(dropped.c_str(), pOpen);
    ASSERT_NE(pOpen, nullptr);
    // The document is closed so that a second opening would show: the count at the end would be 1
    // and not 0.
    pOpen->OnCloseDocument();
    // A null list means that only the queued files are opened.
    app->OpenFileList(nullptr);
    EXPECT_EQ(DocumentCount(pApplication), 0);
    EXPECT_TRUE(Logged("open " + queued));
}

TEST_F(FileOpening, EarlierFormatFilesOfABatchShowEachNoticeOnce) {
    const std::string a = folder + "/a.qry";
    const std::string b = folder + "/b.qry";
    const std::string c = folder + "/c.zaf";
    const std::string d = folder + "/d.zaf";
    // Two files carry each of the two older versions, so four conversions must lead to two
    // notices, in the order in which the versions first occur.
    WriteOlderFormat(a, 0x01000001);
    WriteOlderFormat(b, 0x01000001);
    WriteOlderFormat(c, 0x01000002);
    WriteOlderFormat(d, 0x01000002);
    CStringList list;
    for (const std::string& path : {a, b, c, d})
        list.AddTail(path.c_str());
    app->OpenFileList(&list);
    EXPECT_EQ(notices, (std::vector<DWORD>{0x01000001, 0x01000002}));
    EXPECT_TRUE(failedDialogs.empty());
    // The flags that hold back a repeated notice are cleared at the end of the batch; left set,
    // they would silence the next batch.
    EXPECT_FALSE(app->m_bConvertNoticeShown1);
    EXPECT_FALSE(app->m_bConvertNoticeShown2);

    // A new batch shows the notice again.
    notices.clear();
    const std::string e = folder + "/e.qry";
    WriteOlderFormat(e, 0x01000001);
    list.AddTail(e.c_str());
    app->OpenFileList(&list);
    EXPECT_EQ(notices, std::vector<DWORD>{0x01000001});
}

TEST_F(FileOpening, TheNoticeGoesOncePerFormatAndOnlyForTheEarlierFormats) {
    const struct {
        DWORD code;
        BOOL known;
    } cases[] = {{0x01000001, TRUE}, {0x01000002, TRUE}, {0x01000003, FALSE}, {0, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Without the reset, a notice shown for one row could count as shown in a later one.
        app->ResetConversionNotices();
        notices.clear();
        // The result says whether the code belongs to a known older format, not whether a notice
        // appeared. That is why the second call returns the same value although it shows nothing.
        EXPECT_EQ(app->ShowConversionNoticeOnce(c.code), c.known);
        EXPECT_EQ(app->ShowConversionNoticeOnce(c.code), c.known);
        if (c.known)
            EXPECT_EQ(notices, std::vector<DWORD>{c.code});
        else
            EXPECT_TRUE(notices.empty());
    }
}

TEST_F(FileOpening, APendingFileReplacesTheQueue) {
    // These are only names for the queue; the test never opens them.
    app->m_pendingOpenFiles.AddTail("/tmp/one.zaf");
    app->m_pendingOpenFiles.AddTail("/tmp/two.zaf");
    app->m_bOpeningSeveral = TRUE;
    app->SetPendingOpenFile("/tmp/three.zaf");
    ASSERT_EQ(app->m_pendingOpenFiles.GetCount(), 1);
    EXPECT_STREQ(app->m_pendingOpenFiles.GetHead(), "/tmp/three.zaf");
    // A single pending file is no batch, so the flag set above has to be cleared along with the
    // old entries.
    EXPECT_FALSE(app->m_bOpeningSeveral);
    // The queue is emptied so that the remaining name is not opened later.
    app->m_pendingOpenFiles.RemoveAll();
}

// The filter pairs of an open dialog's structure.
std::vector<std::string> FilterOf(const OPENFILENAME* ofn) {
    // The filter is a run of NUL-terminated strings that ends with an empty one. Each step skips a
    // string and its terminator: "A\0*.a\0\0" gives "A" and "*.a". A null filter gives an empty
    // list.
    std::vector<std::string> parts;
    for (const char* at = ofn->lpstrFilter; at != nullptr && *at != '\0'; at += strlen(at) + 1)
        parts.emplace_back(at);
    return parts;
}

TEST_F(FileOpening, TheOpenDialogOffersTheStudiosFiltersAndRemembersTheFolder) {
    const std::string first = Text("one.txt");
    const std::string second = Example("two_classes.zcf", "two.zcf");
    // The folder saved here must come back as the dialog's initial folder.
    SaveLastDirectory((folder + "/").c_str());
    OPENFILENAME seen;
    std::vector<std::string> filter;
    std::string initial;
    std::string title;
    corvane::modal::Expectation expectation;
    expectation.kind = corvane::modal::Kind::kFileDialog;
    expectation.answer.paths = {first, second};
    // The structure is examined while the dialog is being answered. The filter, folder and title
    // are copied out at once because their pointers may not outlive the call; from the copied
    // structure only plain numbers are used afterwards.
    expectation.answer.callback = [&](const corvane::modal::Request& request) {
        const auto* ofn = static_cast<const OPENFILENAME*>(request.object);
        seen = *ofn;
        filter = FilterOf(ofn);
        initial = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : "";
        title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : "";
        return IDOK;
    };
    corvane::modal::Expect(expectation);
    CStringList names;
    // An entry already in the list shows that the chosen names are added after it and do not
    // replace it.
    names.AddTail("kept");
    ASSERT_TRUE(app->PromptForFileNames(names, AFX_IDS_OPENFILE,
                                        OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, TRUE, nullptr));

    // Labels and patterns alternate, and their order decides which filter the dialog offers first.
    const std::vector<std::string> expected = {
        "Corvane Files (*.zaf,*.zcf,*.zep,*.zml,*.zhtml,*.inc)",
        "*.zaf;*.zcf;*.zep;*.zml;*.zhtml;*.inc",
        "Corvane Application Files (*.zaf)",
        "*.zaf",
        "Corvane Class Files (*.zcf)",
        "*.zcf",
        "Corvane Text Files (*.zml;*.zhtml;*.inc)",
        "*.zml;*.zhtml;*.inc",
        "Text Files (*.txt;*.html;*.zml;*.xml;*.dtd;*.java;*.inc;*.cfm;*.asp;*.htx;*.sql;*.cfm;"
        "*.log;*.XSL)",
        "*.txt;*.html;*.htm;*.htx;*.css;*.inc;*.log;*.xml;*.XSL;*.dtd;*.sql;*.java;*.cfm;*.asp;"
        "*.zml",
        "Corvane Studio Projects (*.zep)",
        "*.zep",
        "All Files (*.*)",
        "*.*",
    };
    EXPECT_EQ(filter, expected);
    // Filters are counted from 1, so this is the first pair.
    EXPECT_EQ(seen.nFilterIndex, 1u);
    EXPECT_EQ(seen.nMaxFile, 2047u);
    // The caller passed only multiple selection and file-must-exist; the other two flags have to
    // be added by the prompt itself. The mask leaves further flags out of the comparison.
    EXPECT_EQ(seen.Flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT |
                            OFN_FILEMUSTEXIST),
              OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(initial, folder + "/");

    std::vector<std::string> got;
    for (POSITION pos = names.GetHeadPosition(); pos != nullptr;)
        got.emplace_back(static_cast<LPCSTR>(names.GetNext(pos)));
    EXPECT_EQ(got, (std::vector<std::string>{"kept", first, second}));
}

TEST_F(FileOpening, TooManyNamesAreRefusedWithAMessageAndCancelKeepsTheFolder) {
    const std::string remembered = folder + "/";
    SaveLastDirectory(remembered.c_str());
    std::vector<std::string> many;
    // The names alone are too long together: 60 of them with at least 44 characters make more than
    // 2600, above the buffer's 2047.
    for (int i = 0; i < 60; ++i)
        many.push_back(folder + "/a-rather-long-file-name-for-the-buffer-" + std::to_string(i) +
                       ".zaf");
    corvane::modal::ExpectFileDialog(many);
    corvane::modal::ExpectMessageBox("can not open this many files all at once", IDOK);
    CStringList names;
    EXPECT_FALSE(
        app->PromptForFileNames(names, AFX_IDS_OPENFILE, OFN_ALLOWMULTISELECT, TRUE, nullptr));
    // A refusal hands over none of the names, not the part that would have fitted.
    EXPECT_TRUE(names.IsEmpty());

    // Cancel returns FALSE as well, but without a message.
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    EXPECT_FALSE(
        app->PromptForFileNames(names, AFX_IDS_OPENFILE, OFN_ALLOWMULTISELECT, TRUE, nullptr));
    // Neither the refused selection nor the cancelled dialog may change the remembered folder, so
    // it is read once after both.
    CString folderNow;
    LoadLastDirectory(folderNow);
    EXPECT_STREQ(folderNow, remembered.c_str());
}

TEST_F(FileOpening, FileOpenOpensEveryChosenFile) {
    const std::string classes = Example("two_classes.zcf", "chosen.zcf");
    const std::string text = Text("chosen.txt");
    corvane::modal::ExpectFileDialog({classes, text});
    EXPECT_TRUE(app->OnCmdMsg(ID_FILE_OPEN, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(Logged("open " + classes));
    // Template 2 is the one for text files, so both chosen files were opened, each by its own
    // kind.
    EXPECT_EQ(DocumentCount(app->GetRegisteredTemplate(2)), 1);
    CString remembered;
    LoadLastDirectory(remembered);
    // The remembered folder is that of the chosen files, with its trailing slash.
    EXPECT_STREQ(remembered, (folder + "/").c_str());
}

// A file the studio cannot read says why, naming the file, and is left as it was.
TEST_F(FileOpening, AFileThatCannotBeOpenedSaysWhyAndStaysAsItWas) {
    const std::string example =
        corvane::test::ReadFile(RepositoryFolder() + "/examples/every_action.zaf");
    // Returns the example with one piece of text exchanged. A piece that is not found fails the
    // test, since the row would otherwise open an intact file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = example;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Each row spoils one thing, and "said" lists the parts that the message must contain. In the
    // second row &#322; is decimal for U+0142, the form in which the message names the character.
    const struct {
        std::string name;
        std::string bytes;
        std::vector<std::string> said;
    } cases[] = {
        // Every character has a Windows-1252 byte, but the format takes one declaration only.
        {"declared-utf8.zaf",
         replaced("encoding=\"ISO-8859-1\"", "encoding=\"UTF-8\""),
         {"\"UTF-8\"", "not in Corvane Studio's encoding"}},
        {"polish.zaf",
         replaced("Title=\"Every action\"", "Title=\"Every action &#322;\""),
         {"error parsing your Corvane file", "U+0142", "line 3"}},
        {"future.zaf",
         replaced("Version=\"0x02000002\"", "Version=\"0x09000009\""),
         {"error parsing your Corvane file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Text(c.name, c.bytes);
        // The records of earlier rows would otherwise count among this row's message boxes.
        corvane::modal::ClearRecords();
        corvane::modal::ExpectFileDialog({path});
        corvane::modal::ExpectMessageBox(c.name, IDOK);
        EXPECT_TRUE(app->OnCmdMsg(ID_FILE_OPEN, CN_COMMAND, nullptr, nullptr));
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        std::vector<std::string> boxes;
        // The file dialog leaves a record too, so only the message boxes are picked out; exactly
        // one may have been shown.
        for (const corvane::modal::Record& record : corvane::modal::Records()) {
            if (record.kind == corvane::modal::Kind::kMessageBox)
                boxes.push_back(record.text);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(path), std::string::npos) << boxes[0];
        for (const std::string& part : c.said)
            EXPECT_NE(boxes[0].find(part), std::string::npos) << boxes[0];
        // The failed document must not stay behind in its template.
        EXPECT_EQ(DocumentCount(app->GetRegisteredTemplate(1)), 0);
        EXPECT_EQ(corvane::test::ReadFile(path), c.bytes);
    }
}

TEST_F(FileOpening, FileNewMakesAnUntitledDocumentOfEachKind) {
    const struct {
        UINT command;
        int position;
        const char* documentClass;
    } cases[] = {
        {ID_FILE_NEW, 1, "CZAFDocument"},
        {ID_FILE_NEW_TEXT_FILE, 2, "CTextEditDocument"},
        {ID_FILE_NEW_CLASS_FILE, 3, "CZCFDocument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CDocTemplate* pTemplate = app->GetRegisteredTemplate(c.position);
        ASSERT_NE(pTemplate, nullptr);
        // The studio may already have documents open after its start, so the test compares counts
        // and does not expect a fixed number.
        const int before = DocumentCount(pTemplate);
        EXPECT_TRUE(app->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        ASSERT_EQ(DocumentCount(pTemplate), before + 1);
        POSITION pos = pTemplate->GetFirstDocPosition();
        CDocument* pDoc = nullptr;
        // New documents join at the end of the template's list, so the last one reached is the one
        // just made.
        while (pos != nullptr)
            pDoc = pTemplate->GetNextDoc(pos);
        EXPECT_TRUE(corvane::shell::IsKindOfClass(pDoc, c.documentClass));
        // An empty path is what makes the document untitled: it has no file to be saved to yet.
        EXPECT_TRUE(pDoc->GetPathName().IsEmpty());
    }
}

TEST_F(FileOpening, WritableMeansTheFileCanBeWritten) {
    const std::string writable = Text("writable.txt");
    const std::string readOnly = Text("read-only.txt");
    chmod(readOnly.c_str(), 0444);
    // A path that names no file counts as not writable as well, whether the file is missing or the
    // path is empty.
    const struct {
        std::string path;
        BOOL notWritable;
    } cases[] = {
        {writable, FALSE},
        {readOnly, TRUE},
        {folder + "/missing.txt", TRUE},
        {"", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CAdminApplication::IsFileNotWritable(c.path.c_str()), c.notWritable);
    }
}

TEST_F(FileOpening, AnOlderProjectsApplicationFilesAreBroughtForwardQuietly) {
    const std::string version2 = folder + "/v2.zaf";
    const std::string version3 = folder + "/v3.zaf";
    WriteOlderFormat(version2, 0x01000001);
    WriteOlderFormat(version3, 0x01000002);
    // This copy and the locked one below have the same content, so their different results can
    // only come from the file mode.
    const std::string current = Example("every_action.zaf", "current.zaf");
    const std::string readOnly = Example("every_action.zaf", "locked.zaf");
    chmod(readOnly.c_str(), 0444);
    const std::string corrupt = Text("corrupt.zaf", "this is no application file");
    // TRUE means failure here. A file that needs no conversion, because of its kind or its current
    // format, counts as success.
    const struct {
        std::string path;
        BOOL failed;
    } cases[] = {
        {Text("page.html"), FALSE},  // not an application file: nothing to do
        {version2, FALSE},          {version3, FALSE},
        {current, FALSE},           {folder + "/missing.zaf", TRUE},
        {readOnly, TRUE},           {corrupt, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // No dialog and no message: the scripted modal service fails on any.
        EXPECT_EQ(app->ConvertProjectApplicationFile(c.path.c_str()), c.failed);
    }
    // The converted files are read back from disk, because a FALSE result alone does not show that
    // anything was written. They must load without error and carry neither of the older version
    // words.
    for (const std::string& path : {version2, version3}) {
        SCOPED_TRACE(path);
        TZeltaFile model(0);
        TDataFile in;
        const CText name(path.c_str());
        ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
        in.SetName(name);
        TQuerySpecificationServer factory;
        ASSERT_EQ(model.Load(&in, &factory, nullptr, false, true), 0);
        in.Close();
        EXPECT_NE(model.GetVersion(), 0x01000001u);
        EXPECT_NE(model.GetVersion(), 0x01000002u);
    }
    EXPECT_EQ(corvane::test::ReadFile(corrupt), "this is no application file");
    // The conversion opens no window.
    EXPECT_EQ(DocumentCount(app->GetRegisteredTemplate(1)), 0);
}

// A snippet that keeps the view it is given, so the test can compare it with the view of the new
// text window.
class RecordingSnippet : public CSnippetSource {
public:
    CString GetText() const override { return "<b>snippet</b>"; }
    CString GetName() const override { return name; }
    void SetView(CView* pView) override { view = pView; }
    CSnippetNew* GetSnippet() override { return nullptr; }
    CString name;
    CView* view = nullptr;
};

TEST_F(FileOpening, ASnippetOpensAsANewTextFileUnderItsName) {
    // An empty name must not become the title: the document then keeps a title of its own, which
    // only has to be non-empty.
    const struct {
        const char* name;
        bool named;
    } cases[] = {{"Table header", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSnippet snippet;
        snippet.name = c.name;
        app->NewTextFileFromSnippet(&snippet);
        CFrameWnd* pChild = frame->GetActiveFrame();
        ASSERT_NE(pChild, nullptr);
        CView* pView = pChild->GetActiveView();
        ASSERT_NE(pView, nullptr);
        // The snippet must be told of the view that was made for it, which is the active view of
        // the active child window.
        EXPECT_EQ(snippet.view, pView);
        ASSERT_NE(pView->GetDocument(), nullptr);
        EXPECT_TRUE(corvane::shell::IsKindOfClass(pView->GetDocument(), "CTextEditDocument"));
        if (c.named)
            EXPECT_STREQ(pView->GetDocument()->GetTitle(), c.name);
        else
            EXPECT_STRNE(pView->GetDocument()->GetTitle(), "");
    }
}

}  // namespace
