// Adding files to the project in a started studio: the Add Files dialog (scripted), files and
// directories dropped on the tree through Qt's drop events, Esc between the entries of a
// directory, links that lead back into a directory, and names the project file cannot hold.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/afx/common_dialogs.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/workspace/project_view_fixture.h"

namespace projectviewtest {
namespace {

// Holds Esc down once a status text names the file.
class EscapeAfter : public BroadcastListener {
public:
    // Text to look for inside a status text. Set it before Listen, because a search for an empty
    // trigger succeeds at position 0 of any text and would press Esc at the first one.
    std::string trigger;

protected:
    // Presses the key from inside the broadcast, so the code that sent the status text finds Esc
    // down as soon as the broadcast returns. The message goes on to BroadcastListener whether or
    // not it matched.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // lParam is read as a pointer to a zero-ended text only for this code and only when it is
        // not 0. The tests must stay in this order, since building a std::string from a null
        // pointer is undefined.
        if (message == BroadcastMessage && wParam == kBroadcastProgressText && lParam != 0 &&
            std::string(reinterpret_cast<const char*>(lParam)).find(trigger) != std::string::npos)
            corvane::win::SetKeyDown(VK_ESCAPE, true);
        return BroadcastListener::WindowProc(message, wParam, lParam);
    }
};

// Starts each test with a saved project open that holds one folder and one file, web/index.html,
// and with the progress dialog replaced by two recorders. Counts in the tests build on these 2
// items.
class ProjectViewAddTest : public ProjectViewFixture {
protected:
    void SetUp() override {
        ProjectViewFixture::SetUp();
        projectPath = WriteProject("site.zep", {{"web/index.html", "<p>index</p>"}});
        // A failed assertion here leaves SetUp at once, and the test body is then not run, so
        // tests can rely on an open project.
        ASSERT_TRUE(view->OpenProjectFile(projectPath.c_str()));
        ProjectDialogServices().openProgress = [this](const CString& title) {
            progressTitles.emplace_back(title.GetString());
        };
        ProjectDialogServices().closeProgress = [this] { ++progressClosed; };
    }
    void TearDown() override {
        // The key state is set through a free function and does not belong to the fixture, so a
        // test that stopped halfway would otherwise leave Esc down for the next one.
        corvane::win::SetKeyDown(VK_ESCAPE, false);
        // The listener is stopped while the fixture's studio is still up, before the base class
        // takes it down.
        escape.Stop();
        ProjectViewFixture::TearDown();
    }

    CProjectItemFolder* Folder(std::vector<std::string> labels) {
        CProjectItem* item = view->GetItemObject(At(std::move(labels)));
        return item != nullptr && item->IsFolder() ? static_cast<CProjectItemFolder*>(item)
                                                   : nullptr;
    }
    // Counts folders as well as files at every depth below Files: the starting project gives 2,
    // for web and index.html.
    int FilesCount() { return view->GetDocument().GetFilesFolder()->CountDescendants(); }
    std::string Saved() { return corvane::test::ReadFile(projectPath); }

    // Drops the paths on the tree item as a file manager does.
    void DropOn(HTREEITEM target, const std::vector<std::string>& paths) {
        // The assertions in this helper leave only the helper. The calling test goes on, and its
        // own checks then fail because nothing was dropped.
        ASSERT_NE(target, nullptr);
        CRect rect;
        // TRUE asks for the rectangle of the label alone, so its centre is a point on the item
        // itself and not on the empty part of the row.
        ASSERT_TRUE(Tree().GetItemRect(target, &rect, TRUE));
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        QWidget* widget = Tree().GetClientWidget();
        const QPoint at(rect.CenterPoint().x, rect.CenterPoint().y);
        // Enter, move and drop are sent in the order Qt uses for a real drag. sendEvent returns
        // only after the event has been handled, so data and urls may live on the stack.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
    }

    std::string projectPath;
    std::vector<std::string> progressTitles;
    int progressClosed = 0;
    // Hears nothing until a test sets its trigger and calls Listen; TearDown stops it in any case.
    EscapeAfter escape;
};

using ProjectViewAddFiles = ProjectViewAddTest;
using ProjectViewAddDropped = ProjectViewAddTest;

// ---- The dialog ---------------------------------------------------------------------------------

TEST_F(ProjectViewAddFiles, TheDialogAddsToTheChosenFolderAndSelectsWhatIsThere) {
    Write("incoming/a.html", "a");
    Write("incoming/b.css", "b");
    Write("incoming/c.txt", "c");
    listener.Listen({kBroadcastProjectItemsAdded});

    // The selected folder decides where this command puts the files, so the selection comes before
    // the command.
    Select({At({"Files", "web"})});
    corvane::modal::Expectation choose;
    choose.kind = corvane::modal::Kind::kFileDialog;
    choose.answer.paths = {Path("incoming/a.html"), Path("incoming/b.css")};
    std::string caption;
    UINT flags = 0;
    // Runs while the dialog is open, inside Command. Caption and flags are copied out because the
    // checks come after the request is gone.
    choose.answer.callback = [&](const corvane::modal::Request& request) {
        caption = request.caption;
        flags = request.flags;
        return IDOK;
    };
    // The answer has to be queued before Command, which runs the dialog and the whole adding
    // before it returns.
    corvane::modal::Expect(choose);
    Command(ID_PROJECT_ADD_FILES_TO_FOLDER);
    EXPECT_EQ(caption, "Add Files into Project");
    EXPECT_NE(flags & OFN_ALLOWMULTISELECT, 0u);
    EXPECT_NE(flags & OFN_FILEMUSTEXIST, 0u);
    // The labels are in name order, not in order of arrival: index.html was there first and now
    // comes last.
    EXPECT_EQ(Labels(At({"Files", "web"})),
              (std::vector<std::string>{"a.html", "b.css", "index.html"}));
    EXPECT_EQ(progressTitles, std::vector<std::string>{"Adding Files to Project..."});
    EXPECT_EQ(progressClosed, 1);
    // One broadcast for each file added, while the progress dialog opened and closed once for
    // both.
    EXPECT_EQ(listener.Count(kBroadcastProjectItemsAdded), 2);
    EXPECT_NE(Saved().find("b.css"), std::string::npos);
    const CStringList& told = app->GetFilesBeingAdded();
    ASSERT_EQ(told.GetCount(), 2);
    EXPECT_STREQ(told.GetTail().GetString(), Path("incoming/b.css").c_str());

    // Project > Add Files goes to the Files folder; a file the project has is not added twice.
    const int before = FilesCount();
    // a.html is already in web and c.txt is new, so of the two only one comes in: the count goes
    // from 4 (web and three files) to 5.
    corvane::modal::ExpectFileDialog({Path("incoming/a.html"), Path("incoming/c.txt")});
    Command(ID_PROJECT_ADD_FILES);
    EXPECT_EQ(FilesCount(), before + 1);
    EXPECT_NE(At({"Files", "c.txt"}), nullptr);
    // The check for a file the project already has covers the whole project, not just the target
    // folder: a.html sits in web, yet Files does not get it either.
    EXPECT_EQ(At({"Files", "a.html"}), nullptr);

    // Added on its own, a file the project has is selected instead.
    EXPECT_TRUE(view->AddFileToProject(view->GetDocument().GetFilesFolder(),
                                       Path("incoming/a.html").c_str()));
    // The call returned TRUE although nothing was added, so its result alone does not tell a new
    // file from one that was there. The selection and the count do.
    EXPECT_EQ(Selected(), std::set<std::string>{"a.html"});
    EXPECT_EQ(FilesCount(), before + 1);
}

TEST_F(ProjectViewAddFiles, TooManyFilesAtOnceAreRefusedWithAMessage) {
    std::vector<std::string> paths;
    // Names of 66 or 67 characters, 2,670 in all even before the folder is put in front. None of
    // the files is written to disk, so the refusal rests on the paths alone.
    for (int i = 0; i < 40; ++i)
        paths.push_back(
            Path("incoming/" + std::string(60, char('a' + i % 26)) + std::to_string(i) + ".html"));
    corvane::modal::ExpectFileDialog(paths);
    corvane::modal::ExpectMessageBox("can not add this many files", IDOK);
    const int before = FilesCount();
    Command(ID_PROJECT_ADD_FILES);
    EXPECT_EQ(FilesCount(), before);
}

TEST_F(ProjectViewAddFiles, AnApplicationFileThatCannotBeSignedStaysOutAndIsReported) {
    Write("incoming/broken.zaf", "not an application file");
    Write("incoming/page.html", "p");
    std::vector<std::string> reported;
    std::string message;
    ProjectDialogServices().showConversionFailed = [&](const CStringList& paths,
                                                       const CString& text, const CString&) {
        // GetNext returns the current path and moves pos on, and pos is null after the last one.
        // The paths are copied since the list belongs to the caller.
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
            reported.emplace_back(paths.GetNext(pos).GetString());
        message = text.GetString();
    };
    // The broken file comes first, so the test also shows that its failure does not stop the file
    // after it.
    corvane::modal::ExpectFileDialog({Path("incoming/broken.zaf"), Path("incoming/page.html")});
    Command(ID_PROJECT_ADD_FILES);
    EXPECT_EQ(At({"Files", "broken.zaf"}), nullptr);
    EXPECT_NE(At({"Files", "page.html"}), nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported.front().find("broken.zaf"), std::string::npos);
    EXPECT_NE(message.find("could not be updated"), std::string::npos);
}

// ---- Dropped files and directories --------------------------------------------------------------

TEST_F(ProjectViewAddDropped, DirectoriesBecomeFoldersUnderTheFolderPointedAt) {
    Write("drop/site/index.html", "i");
    Write("drop/site/css/main.css", "m");
    // A directory name with a dot in it looks like a file name with an extension, and must still
    // become a folder.
    Write("drop/site/release.1/notes.txt", "n");
    Write("drop/extra.txt", "e");
    DropOn(At({"Files", "web"}), {Path("drop/site"), Path("drop/extra.txt")});
    // Folders come before files, and each group is in name order: site stands ahead of extra.txt.
    EXPECT_EQ(Labels(At({"Files", "web"})),
              (std::vector<std::string>{"site", "extra.txt", "index.html"}));
    EXPECT_EQ(Labels(At({"Files", "web", "site"})),
              (std::vector<std::string>{"css", "release.1", "index.html"}));
    EXPECT_NE(At({"Files", "web", "site", "css", "main.css"}), nullptr);
    EXPECT_NE(At({"Files", "web", "site", "release.1", "notes.txt"}), nullptr);
    EXPECT_NE(Saved().find("main.css"), std::string::npos);

    // A second drop of the directory reuses its folder and adds only what is new.
    Write("drop/site/new.html", "n");
    const int before = FilesCount();
    // The target is a file this time, so the drop goes to the folder that holds it, web, where
    // site already exists.
    DropOn(At({"Files", "web", "extra.txt"}), {Path("drop/site")});
    EXPECT_EQ(FilesCount(), before + 1);
    EXPECT_NE(At({"Files", "web", "site", "new.html"}), nullptr);

    // Anywhere but the Files branch the drop is ignored.
    Write("drop/other.txt", "o");
    const int count = FilesCount();
    for (const char* standard : {"Data Sources", "Objects", "Sites", "Presentation Pages"})
        DropOn(At({standard}), {Path("drop/other.txt")});
    EXPECT_EQ(FilesCount(), count);
    EXPECT_EQ(view->GetDocument().GetPagesFolder()->CountDescendants(), 0);
}

// A link that leads back into the directory being added is not followed into it again; before,
// the walk went round the loop without end.
TEST_F(ProjectViewAddDropped, ALinkBackIntoTheDirectoryIsEnteredOnce) {
    Write("loop/a.html", "a");
    Write("loop/inner/b.html", "b");
    // Two kinds of link: "up" leads to a directory above itself and makes a loop, while "zlink"
    // gives a second way to a directory that is reached under its own name too.
    fs::create_directory_symlink(Path("loop"), Path("loop/inner/up"));
    fs::create_directory_symlink(Path("loop/inner"), Path("loop/zlink"));
    DropOn(At({"Files"}), {Path("loop")});
    EXPECT_NE(At({"Files", "loop", "a.html"}), nullptr);
    EXPECT_NE(At({"Files", "loop", "inner", "b.html"}), nullptr);
    // Each real directory once: "zlink" is "inner", "up" is "loop".
    EXPECT_EQ(view->GetDocument().GetFilesFolder()->CountDescendants(), 2 + 4)
        << "web/index.html, loop with a.html and one folder for inner with b.html";
    // CountFiles counts files without folders and must enter directories by the same rule as the
    // adding: a.html and b.html make 2.
    EXPECT_EQ(CProjectView::CountFiles(Path("loop").c_str()), 2);
}

TEST_F(ProjectViewAddDropped, NamesTheProjectCannotHoldAreRefusedNeverMangled) {
    Write("odd/plain.html", "p");
    Write("odd/a:b.html", "c");
    Write("odd/back\\slash.html", "s");
    Write("odd/\xe6\x97\xa5\xe6\x9c\xac.html", "j");  // no Windows-1252 form
    Write("odd/caf\xc3\xa9.html", "e");               // has one
    // Here the directory's own name is refused, so the file inside stays out with it although its
    // name would be fine.
    Write("odd/x:y/inside.html", "x");
    std::string shown;
    ExpectAnswer(corvane::modal::Kind::kMessageBox, "cannot be stored",
                 [&](const corvane::modal::Request& request) {
                     shown = request.text;
                     return IDOK;
                 });
    DropOn(At({"Files"}), {Path("odd")});
    // The labels are in Windows-1252, so the two UTF-8 bytes C3 A9 on disk have become the single
    // byte E9.
    EXPECT_EQ(Labels(At({"Files", "odd"})),
              (std::vector<std::string>{"caf\xe9.html", "plain.html"}));
    for (const char* refused : {"a:b.html", "back\\slash.html", "x:y", "?"})
        EXPECT_NE(shown.find(refused), std::string::npos) << refused;
    EXPECT_EQ(Boxes("cannot be stored").size(), 1u) << "one message for the whole drop";
}

TEST_F(ProjectViewAddDropped, EscapeBetweenEntriesStopsAndKeepsWhatCameIn) {
    for (const char* name : {"a1.html", "a2.html", "a3.html", "a4.html"})
        Write(std::string("many/") + name, name);
    // Esc goes down while a1.html is being added. That file is still completed, and the key is
    // seen before a2.html.
    escape.trigger = "a1.html";
    ASSERT_TRUE(escape.Listen({kBroadcastProgressText}));
    DropOn(At({"Files"}), {Path("many")});
    corvane::win::SetKeyDown(VK_ESCAPE, false);
    EXPECT_EQ(Labels(At({"Files", "many"})), std::vector<std::string>{"a1.html"});
    // Stopping is not undoing: what had come in by then is written to the project file as well.
    const std::string saved = Saved();
    EXPECT_NE(saved.find("a1.html"), std::string::npos);
    EXPECT_EQ(saved.find("a2.html"), std::string::npos);
}

}  // namespace
}  // namespace projectviewtest
