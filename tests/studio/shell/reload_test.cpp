// Changes made outside the studio: when the studio becomes the active program again it offers
// each document whose file another process changed for reloading, once per change, and the
// project file likewise. The files are changed by a child process.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/registry/locations.h"
#include "studio/services/action_windows.h"
#include "studio/services/class_lookup.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/text_document.h"
#include "support/child_process.h"

namespace {

using corvane::test::Environment;
using corvane::test::RunChild;
using shell_doubles::Logged;

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Another program writes the file.
void ChangeOutside(const std::string& path, const std::string& text) {
    const auto outcome =
        RunChild({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", text, path},
                 Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
}

// A studio document that records its reloads; the stamp and the rest are the real base's.
class ReloadDocument : public CZeltaDocument {
    SHELL_DOUBLE_CLASS(ReloadDocument, "ReloadTestDocument", CZeltaDocument)
    BOOL OnOpenDocument(LPCSTR lpszPathName) override { return UpdateFileStamp(lpszPathName); }
    BOOL ReloadFromDisk() override {
        shell_doubles::Log("reload " + std::string(GetPathName()));
        return UpdateFileStamp();
    }
    BOOL IsActionWindowDocument() override { return editorWindow; }
    BOOL editorWindow = FALSE;
};
SHELL_DOUBLE_REGISTER(ReloadDocument)

// An application file's document with its actions window, which hears that its actions changed
// before the question is asked.
class ReloadActionDocument : public CZeltaActionDocument {
    SHELL_DOUBLE_CLASS(ReloadActionDocument, "ReloadTestActionDocument", CZeltaActionDocument)
    BOOL OnOpenDocument(LPCSTR lpszPathName) override { return UpdateFileStamp(lpszPathName); }
    BOOL ReloadFromDisk() override {
        shell_doubles::Log("reload action document");
        return TRUE;
    }
};
SHELL_DOUBLE_REGISTER(ReloadActionDocument)

class ActionsWindow : public CView, public corvane::shell::CActionTreeWindow {
    SHELL_DOUBLE_CLASS(ActionsWindow, "ReloadTestActionsWindow", CView)
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 0x17EC)
            shell_doubles::Log("actions changed " + std::to_string(wParam));
        return CView::WindowProc(message, wParam, lParam);
    }
    void RetitleItems() override {}
    void SetRootTitle(LPCSTR) override {}
    void CommitActions() override {}
    void RebuildTree() override {}
    void UpdateSelectedItem() override {}
    CPtrList* GetActionItemList() override { return nullptr; }
};
SHELL_DOUBLE_REGISTER(ActionsWindow)

// The project view's document.
class ProjectDocument : public ReloadDocument {};

class ReloadWorkspace : public DoubleWorkspaceWindow {
public:
    CDocument* GetProjectDocument() override { return projectTab ? document : nullptr; }
    CString GetProjectPath() override { return projectTab ? path : CString(); }
    void ReloadProject() override { shell_doubles::Log("project reloaded"); }
    static inline CDocument* document = nullptr;
    static inline CString path;
};

int Count(const std::string& event) {
    int count = 0;
    for (const std::string& e : shell_doubles::Events())
        count += e == event;
    return count;
}

class Reload : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        corvane::shell::Parts().createWorkspaceWindow = [] { return new ReloadWorkspace; };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        folder = corvane::DataDir() + "/reload-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder.c_str(), 0700);
        pTemplate = new CMultiDocTemplate(IDR_TEXT_FILE, RUNTIME_CLASS(ReloadDocument),
                                          CRuntimeClass::FromName("CMDIChildTextEditWnd"),
                                          CRuntimeClass::FromName("DoubleView"));
        app->AddDocTemplate(pTemplate);
    }
    void TearDown() override {
        ReloadWorkspace::document = nullptr;
        ShellStartup::TearDown();
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        WriteBytes(path, bytes);
        return path;
    }
    ReloadDocument* Open(const std::string& path) {
        return dynamic_cast<ReloadDocument*>(pTemplate->OpenDocumentFile(path.c_str(), TRUE));
    }
    void Activate() { frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0); }

    CMainFrame* frame = nullptr;
    CMultiDocTemplate* pTemplate = nullptr;
    std::string folder;
};

constexpr char kQuestion[] = "has been changed outside the Corvane Studio.  Do you wish to reload?";

TEST_F(Reload, EachOutsideChangeIsOfferedOnceAndYesReloads) {
    const std::string path = File("page.html", "<p>one</p>");
    ReloadDocument* pDoc = Open(path);
    ASSERT_NE(pDoc, nullptr);
    Activate();  // nothing changed: no question

    ChangeOutside(path, "<p>two, longer</p>");
    corvane::modal::ExpectMessageBox(
        "The file page.html has been changed outside the Corvane Studio.  Do you wish to reload?",
        IDYES);
    Activate();
    EXPECT_EQ(Count("reload " + path), 1);
    Activate();  // the same change is not offered again
    EXPECT_EQ(Count("reload " + path), 1);

    ChangeOutside(path, "<p>three, longer still</p>");
    corvane::modal::ExpectMessageBox(kQuestion, IDNO);
    Activate();
    EXPECT_EQ(Count("reload " + path), 1);
    Activate();  // declined: not offered again for that change either
}

TEST_F(Reload, OnlyActivationWithTheCheckOnAsks) {
    const std::string path = File("notes.txt", "one");
    ASSERT_NE(Open(path), nullptr);
    ChangeOutside(path, "two, longer");
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    frame->m_bCheckOutsideChanges = FALSE;
    Activate();
    frame->m_bCheckOutsideChanges = TRUE;
    corvane::modal::ExpectMessageBox(kQuestion, IDNO);
    Activate();
}

TEST_F(Reload, UnsavedChangesAndTheFileListDecideWhatIsOffered) {
    const std::string changed = File("changed.txt", "one");
    const std::string edited = File("edited.txt", "one");
    ReloadDocument* pChanged = Open(changed);
    ReloadDocument* pEdited = Open(edited);
    ASSERT_NE(pChanged, nullptr);
    ASSERT_NE(pEdited, nullptr);
    pEdited->SetModifiedFlag(TRUE);
    ChangeOutside(changed, "two, longer");

    // Only the listed files are looked at, and the others keep their outside change for later.
    CStringList other;
    other.AddTail(edited.c_str());
    frame->ReloadChangedDocuments(FALSE, &other);
    EXPECT_TRUE(pChanged->IsModifiedOnDisk());

    // With includeModified the edited document is offered although its file is as it was.
    corvane::modal::ExpectMessageBox("The file changed.txt", IDYES);
    corvane::modal::ExpectMessageBox("The file edited.txt", IDYES);
    frame->ReloadChangedDocuments(TRUE, nullptr);
    EXPECT_EQ(Count("reload " + changed), 1);
    EXPECT_EQ(Count("reload " + edited), 1);
    pEdited->SetModifiedFlag(FALSE);
}

TEST_F(Reload, AnActionDocumentsWindowHearsOfTheChangeBeforeTheQuestion) {
    auto* pActions = new CMultiDocTemplate(IDR_TEXT_FILE, RUNTIME_CLASS(ReloadActionDocument),
                                           CRuntimeClass::FromName("CMDIChildTextEditWnd"),
                                           RUNTIME_CLASS(ActionsWindow));
    app->AddDocTemplate(pActions);
    const std::string path = File("actions.zaf", "one");
    auto* pDoc = dynamic_cast<ReloadActionDocument*>(pActions->OpenDocumentFile(path.c_str()));
    ASSERT_NE(pDoc, nullptr);
    ChangeOutside(path, "two, longer");
    corvane::modal::Expectation question;
    question.pattern = "The file actions.zaf has been changed outside";
    question.answer.callback = [](const corvane::modal::Request&) {
        // The window has heard of it by the time the user is asked.
        EXPECT_TRUE(Logged("actions changed 1"));
        return IDNO;
    };
    corvane::modal::Expect(question);
    Activate();
    EXPECT_FALSE(Logged("reload action document"));
    Activate();
    EXPECT_EQ(Count("actions changed 1"), 1);
}

// An actions window asks about its file's change when it is activated, the main frame when the
// studio is; one change is asked about once, whichever asks first and whatever the answer.
TEST_F(Reload, TheActionsWindowsQuestionAndTheMainFramesNeverBothAsk) {
    auto* pActions = new CMultiDocTemplate(IDR_TEXT_FILE, RUNTIME_CLASS(ReloadActionDocument),
                                           CRuntimeClass::FromName("CMDIChildTextEditWnd"),
                                           RUNTIME_CLASS(ActionsWindow));
    app->AddDocTemplate(pActions);
    const std::string path = File("both.zaf", "one");
    auto* pDoc = dynamic_cast<ReloadActionDocument*>(pActions->OpenDocumentFile(path.c_str()));
    ASSERT_NE(pDoc, nullptr);

    // The window's question is on screen when the studio is activated (the box itself activates
    // it when it closes), and the user declines.
    ChangeOutside(path, "two, longer");
    int windowAsked = 0;
    EXPECT_FALSE(pDoc->AskReloadOnce([&] {
        ++windowAsked;
        Activate();
        return FALSE;
    }));
    EXPECT_EQ(windowAsked, 1);
    Activate();
    for (const corvane::modal::Record& record : corvane::modal::Records())
        EXPECT_EQ(record.text.find("both.zaf"), std::string::npos) << record.text;

    // The main frame asks first; the window activated meanwhile does not ask again, nor later.
    ChangeOutside(path, "three, longer still");
    corvane::modal::Expectation question;
    question.pattern = "The file both.zaf has been changed outside";
    question.answer.callback = [&](const corvane::modal::Request&) {
        EXPECT_FALSE(pDoc->AskReloadOnce([&] { return ++windowAsked > 0; }));
        return IDNO;
    };
    corvane::modal::Expect(question);
    Activate();
    // The window asks only about a change it has not seen.
    EXPECT_FALSE(pDoc->IsModifiedOnDisk());
    EXPECT_EQ(windowAsked, 1);
    EXPECT_FALSE(Logged("reload action document"));
}

TEST_F(Reload, EditorWindowDocumentsAreReReadEveryTime) {
    const std::string path = File("editor.txt", "one");
    ReloadDocument* pDoc = Open(path);
    ASSERT_NE(pDoc, nullptr);
    pDoc->editorWindow = TRUE;
    Activate();
    Activate();
    EXPECT_EQ(Count("reload " + path), 2);
}

TEST_F(Reload, TheProjectFileIsOfferedAndReopened) {
    const std::string path = File("site.zep", "<project/>");
    ProjectDocument project;
    project.SetPathName(path.c_str(), FALSE);
    project.UpdateFileStamp();
    ReloadWorkspace::document = &project;
    ReloadWorkspace::path = path.c_str();
    auto* workspace = dynamic_cast<ReloadWorkspace*>(frame->GetWorkspaceWindow());
    ASSERT_NE(workspace, nullptr);
    workspace->projectTab = TRUE;

    Activate();
    EXPECT_FALSE(Logged("project reloaded"));
    ChangeOutside(path, "<project name=\"site\"/>");
    corvane::modal::ExpectMessageBox("The file site.zep has been changed outside", IDYES);
    Activate();
    EXPECT_EQ(Count("project reloaded"), 1);
    Activate();
    EXPECT_EQ(Count("project reloaded"), 1);
    workspace->projectTab = FALSE;
}

TEST_F(Reload, ARealTextDocumentIsOfferedOnceAfterAnotherProgramWroteIt) {
    const std::string path = File("real.html", "<p>one</p>\n");
    CDocument* pDoc = app->OpenDocumentFile(path.c_str());
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(corvane::shell::IsKindOfClass(pDoc, "CTextEditDocument"));
    Activate();
    ChangeOutside(path, "<p>two, from another program</p>\n");
    corvane::modal::ExpectMessageBox("The file real.html has been changed outside", IDYES);
    Activate();
    Activate();
    auto* pText = dynamic_cast<CZeltaDocument*>(pDoc);
    ASSERT_NE(pText, nullptr);
    EXPECT_FALSE(pText->IsModifiedOnDisk());
    EXPECT_EQ(pText->GetFileStamp().size, std::string("<p>two, from another program</p>\n").size());
}

}  // namespace
