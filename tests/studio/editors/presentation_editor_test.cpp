// The Presentation editor on an action of a real application file, with a real project open
// (a copy of the sample project with folders of pages): its page list holds the project's file
// names, whole and without regard to letter case, and follows the project's broadcasts; Browse,
// answered through the modal script, adds the file to the project file on disk and refuses a
// name the program cannot hold; the server-path choice is written at once; edits save into a
// well-formed file that reads back equal, and an editor closed unchanged leaves the file byte for
// byte.

#include "studio/editors/presentation_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/action_harness.h"
#include "model/presentation_action.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/project_view.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using PresentationWindow = CPresentationActionWindow;

class PresentationEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        for (const char* name : {"catalogue.zaf", "class_editor.zcf", "database_actions.zaf",
                                  "new_record.zaf", "properties.zaf", "search_builder.zaf",
                                  "two_classes.zcf"})
            CopyExample(name, name);
        path = CopyExample("every_action.zaf", "every_action.zaf");
        original = corvane::test::ReadFile(path);
        for (const char* directory : {"/pages", "/pages/parts", "/site"})
            ::mkdir((folder + directory).c_str(), 0755);
        for (const char* page : {"pages/index.html", "pages/parts/footer.inc", "site/welcome.html"})
            ASSERT_TRUE(corvane::test::WriteFile(folder + "/" + page, "<p>page</p>"));
        // The sample project with a folder of pages, and a folder inside it, in its Files.
        std::string project = Example("sample.zep");
        const std::string files = "#Begin Folder \"Files\"\r\nEXPANDED=FALSE\r\n";
        const size_t at = project.find(files);
        ASSERT_NE(at, std::string::npos);
        project.insert(at + files.size(),
                       "#Begin Folder \"Pages\"\r\nEXPANDED=FALSE\r\n"
                       "#Begin Source File\r\nSOURCE=:pages\\index.html\r\n#End Source File\r\n"
                       "#Begin Folder \"Parts\"\r\nEXPANDED=FALSE\r\n"
                       "#Begin Source File\r\nSOURCE=:pages\\parts\\footer.inc\r\n"
                       "#End Source File\r\n#End Folder\r\n#End Folder\r\n");
        projectPath = folder + "/sample.zep";
        ASSERT_TRUE(corvane::test::WriteFile(projectPath, project));
        ASSERT_TRUE(frame->OpenProject(projectPath.c_str()));
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("ShowProducts");
        ASSERT_NE(item, nullptr);
        action = dynamic_cast<TPresentationSpecification*>(item->GetSpecification());
        ASSERT_NE(action, nullptr);
    }

    CProjectView* ProjectView() {
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        return workspace != nullptr ? dynamic_cast<CProjectView*>(
                                          workspace->GetView(corvane::shell::kWorkspaceProjectView))
                                    : nullptr;
    }
    static std::vector<std::string> Pages(const PresentationWindow& editor) {
        CStringArray entries;
        editor.GetPageEntries(entries);
        std::vector<std::string> pages;
        for (INT_PTR i = 0; i < entries.GetSize(); ++i)
            pages.emplace_back(entries[i]);
        return pages;
    }
    static std::string PageShown(PresentationWindow& editor) {
        CString text;
        editor.GetDlgItem(PresentationWindow::IDC_PAGES)->GetWindowText(text);
        return std::string(text);
    }
    static void Click(CWnd& form, UINT id) {
        CWnd* button = form.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        corvane::win::PumpMessages();
    }

    std::string path;
    std::string original;
    std::string projectPath;
    CActionItem* item = nullptr;
    TPresentationSpecification* action = nullptr;
};

TEST_F(PresentationEditor, PagesAreTheProjectsFileNamesComparedWhole) {
    PresentationWindow* editor = OpenAs<PresentationWindow>(item);
    ASSERT_NE(editor, nullptr);
    const std::vector<std::string> project = {"index.html", "footer.inc", "catalogue.zaf",
                                              "every_action.zaf", "two_classes.zcf"};
    std::vector<std::string> pages = Pages(*editor);
    for (const std::string& name : project)
        EXPECT_EQ(std::count(pages.begin(), pages.end(), name), 1) << name;
    // The action's own page, which the project does not hold, is listed as it is.
    EXPECT_EQ(PageShown(*editor), "products.html");

    struct Case {
        const char* stored;
        const char* shown;  // and written back
        bool added;
    };
    const Case cases[] = {
        {"index.htm", "index.htm", true},  {"index.html", "index.html", false},
        {"INDEX.HTM", "index.htm", false}, {"index", "index", true},
        {"footer", "footer", true},        {"", "", false},
    };
    for (const Case& c : cases) {
        const size_t before = Pages(*editor).size();
        action->SetPagePath(CText(c.stored));
        editor->SetAction(item, window->GetActionItemList());
        EXPECT_EQ(PageShown(*editor), c.shown) << c.stored;
        EXPECT_EQ(Pages(*editor).size(), before + (c.added ? 1 : 0)) << c.stored;
        editor->SaveAction();
        EXPECT_EQ(Str(action->GetPagePath()), c.shown) << c.stored;
    }
    Close(editor);
}

TEST_F(PresentationEditor, ThePageListFollowsTheProject) {
    PresentationWindow* editor = OpenAs<PresentationWindow>(item);
    ASSERT_NE(editor, nullptr);
    CProjectView* view = ProjectView();
    ASSERT_NE(view, nullptr);

    // Added files are listed once each, a name that begins another one too.
    ::mkdir((folder + "/other").c_str(), 0755);
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/other/index.htm", "<p>other</p>"));
    ASSERT_TRUE(
        frame->GetWorkspaceWindow()->AddFileToProject((folder + "/site/welcome.html").c_str()));
    ASSERT_TRUE(
        frame->GetWorkspaceWindow()->AddFileToProject((folder + "/other/index.htm").c_str()));
    std::vector<std::string> pages = Pages(*editor);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "welcome.html"), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "index.htm"), 1);

    // A folder going out of the project takes the names of every file below it. (The project
    // view announces it as it does before removing the folder.)
    CProjectItem* pagesFolder = view->GetDocument().GetFilesFolder()->FindByName("Pages", FALSE);
    ASSERT_NE(pagesFolder, nullptr);
    view->Broadcast(kBroadcastProjectItemsDeleted, reinterpret_cast<LPARAM>(pagesFolder));
    pages = Pages(*editor);
    for (const char* gone : {"index.html", "footer.inc"})
        EXPECT_EQ(std::count(pages.begin(), pages.end(), gone), 0) << gone;
    for (const char* kept : {"catalogue.zaf", "welcome.html", "products.html"})
        EXPECT_EQ(std::count(pages.begin(), pages.end(), kept), 1) << kept;
    Close(editor);
}

TEST_F(PresentationEditor, BrowseAddsThePageToTheProjectAndRefusesAnUnstorableName) {
    PresentationWindow* editor = OpenAs<PresentationWindow>(item);
    ASSERT_NE(editor, nullptr);
    const std::string chosen = folder + "/site/welcome.html";
    corvane::modal::ExpectFileDialog({chosen});
    Click(*editor, PresentationWindow::IDC_BROWSE);
    EXPECT_EQ(PageShown(*editor), "welcome.html");
    EXPECT_TRUE(document->IsModified());
    editor->SaveAction();
    EXPECT_EQ(Str(action->GetPagePath()), "welcome.html");
    // The project file on disk was written with the page.
    const std::string project = corvane::test::ReadFile(projectPath);
    EXPECT_NE(project.find("site\\welcome.html"), std::string::npos) << project;

    // A name without a form in the program's code page: nothing changes anywhere.
    const std::string unstorable = folder + "/site/\xD0\xB3\xD0\xBB\xD0\xB0\xD0\xB2.html";
    ASSERT_TRUE(corvane::test::WriteFile(unstorable, "<p>page</p>"));
    const std::vector<std::string> pages = Pages(*editor);
    corvane::modal::ExpectFileDialog({unstorable});
    corvane::modal::ExpectMessageBox("cannot hold", IDOK);
    Click(*editor, PresentationWindow::IDC_BROWSE);
    EXPECT_EQ(Pages(*editor), pages);
    EXPECT_EQ(PageShown(*editor), "welcome.html");
    EXPECT_EQ(corvane::test::ReadFile(projectPath), project);
    Close(editor);
}

TEST_F(PresentationEditor, TheServerPathChoiceIsWrittenAtOnceAndSaved) {
    PresentationWindow* editor = OpenAs<PresentationWindow>(item);
    ASSERT_NE(editor, nullptr);
    CWnd* serverPath = editor->GetDlgItem(PresentationWindow::IDC_SERVER_PATH);
    ASSERT_NE(serverPath, nullptr);
    EXPECT_FALSE(serverPath->IsWindowEnabled());
    // A search with no control focused yet starts in the page box.
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), TPresentationSpecification::kPropertyPagePath);

    Click(*editor, PresentationWindow::IDC_OTHER_PLACE);
    EXPECT_TRUE(action->GetUseOther());
    EXPECT_TRUE(serverPath->IsWindowEnabled());
    serverPath->SetFocus();
    static_cast<CEdit*>(serverPath)->SetSel(0, -1);
    QTest::keyClicks(serverPath->GetWidget(), "/pages");
    corvane::win::PumpMessages();
    EXPECT_EQ(Str(action->GetServerPath()), "/pages");
    ASSERT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), TPresentationSpecification::kPropertyServerPath);

    // Back to the file's own place: the path goes at once, the edit keeps showing it.
    Click(*editor, PresentationWindow::IDC_SAME_PLACE);
    EXPECT_FALSE(action->GetUseOther());
    EXPECT_EQ(Str(action->GetServerPath()), "");
    EXPECT_FALSE(serverPath->IsWindowEnabled());
    Click(*editor, PresentationWindow::IDC_OTHER_PLACE);
    editor->SaveAction();
    EXPECT_EQ(Str(action->GetServerPath()), "/pages");

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TPresentationSpecification*>(FindAction(*model, "ShowProducts"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEqual(action));
    EXPECT_EQ(Str(read->GetServerPath()), "/pages");
    EXPECT_TRUE(read->GetUseOther());
    Close(editor);
}

// The page and the path are alternatives: a match shown in one leaves the other without a
// selection, a match shown elsewhere leaves both as they were, and a replace reaches the action.
TEST_F(PresentationEditor, AMatchShownIsTheOnlySelectionAndItsReplaceReachesTheAction) {
    PresentationWindow* editor = OpenAs<PresentationWindow>(item);
    ASSERT_NE(editor, nullptr);
    Click(*editor, PresentationWindow::IDC_OTHER_PLACE);
    CWnd* serverPath = editor->GetDlgItem(PresentationWindow::IDC_SERVER_PATH);
    ASSERT_NE(serverPath, nullptr);
    serverPath->SetFocus();
    static_cast<CEdit*>(serverPath)->SetSel(0, -1);
    QTest::keyClicks(serverPath->GetWidget(), "/pages/site");
    corvane::win::PumpMessages();
    CWnd* pageEdit = editor->GetDlgItem(PresentationWindow::IDC_PAGES)->GetDlgItem(1001);
    ASSERT_NE(pageEdit, nullptr);
    ASSERT_GE(PageShown(*editor).size(), 2u);
    const auto selection = [](CWnd* edit) {
        int start = -1;
        int end = -1;
        edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
        return std::make_pair(start, end);
    };
    const auto empty = [&selection](CWnd* edit) {
        const auto [start, end] = selection(edit);
        return start == end;
    };

    CActionMatch match;
    match.SetLocation(TPresentationSpecification::kPropertyPagePath, -1);
    match.SetRange(0, 2);
    editor->ShowMatch(match);
    EXPECT_EQ(selection(pageEdit), std::make_pair(0, 2));
    EXPECT_TRUE(empty(serverPath));

    match.SetLocation(TPresentationSpecification::kPropertyServerPath, -1);
    match.SetRange(1, 5);
    editor->ShowMatch(match);
    EXPECT_EQ(selection(serverPath), std::make_pair(1, 6));
    EXPECT_TRUE(empty(pageEdit));

    CActionMatch comments;
    comments.SetLocation(TQuerySpecification::kPropertyComments, -1);
    comments.SetRange(0, 3);
    editor->ShowMatch(comments);
    EXPECT_EQ(selection(serverPath), std::make_pair(1, 6));

    EXPECT_TRUE(editor->ReplaceMatch(match, 0, "site"));
    corvane::win::PumpMessages();
    EXPECT_EQ(Str(action->GetServerPath()), "/site/site");
    EXPECT_FALSE(editor->ReplaceMatch(comments, 0, "x"));
    EXPECT_EQ(Str(action->GetServerPath()), "/site/site");
    Close(editor);
}

TEST_F(PresentationEditor, ClosedUnchangedTheFileStaysByteForByte) {
    Close(OpenAs<PresentationWindow>(item));
    Close(OpenAs<PresentationWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

}  // namespace
