// A class file's document over real files: what it refuses to open and says why, saves that keep
// the file as it was or rename the class and store what an open editor holds, the form text
// carried along, run-only copies that never replace an open file, and a failed save that keeps
// the old file. xmllint and an independent decipherer check the bytes.

#include "studio/editors/zcf_document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>

#include "model/query_specification.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "storage/atomic_save.h"
#include "storage/class_definitions.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/script_editor.h"
#include "studio/editors/zcf_view.h"
#include "studio/services/html_pages.h"
#include "studio/shell/project_document_access.h"
#include "support/child_process.h"
#include "support/run_only_reader.h"

namespace {

// True only when xmllint exits with 0, so a missing tool counts as a failure just as bad XML does.
// The path stands between single quotes in the shell command and must hold none itself.
bool XmlWellFormed(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// A class file whose form text the test sets: the forms a class file is stored in carry none.
class FormTextDocument : public CZCFDocument {
public:
    // Sets the document's own copy of the text and leaves the model's alone, so a test can see
    // when a write carries it from one to the other.
    void SetFormText(const char* text) { m_strFormText = text; }
};

// Stands in for an action's page window: counts the times it takes the text options anew.
class OptionsProbe : public corvane::shell::CHtmlPageView {
public:
    int applied = 0;
    int GetPageKind() const override { return 3; }
    void AttachActionHtml(int, CActionItem*, CZeltaActionDocument*) override {}
    void LoadActionHtml() override {}
    void StoreActionHtml() override {}
    void ApplyTextOptions(int) override { ++applied; }
    void ReplaceSelection(LPCSTR) override {}
    void SelectMatch(long, long) override {}
};

class ZcfDocument : public EditorsStudio {
protected:
    // Opens through the application, so the document joins its list of open ones. A refused file
    // and a document of another kind both come back as null. That only records a failure here, so
    // callers assert the pointer before using it.
    CZCFDocument* OpenClassFile(const std::string& path) {
        auto* classFile = dynamic_cast<CZCFDocument*>(app->OpenDocumentFile(path.c_str()));
        QApplication::processEvents();
        EXPECT_NE(classFile, nullptr) << path;
        return classFile;
    }
    // A run-only copy of the example, written by the storage.
    std::string RunOnlyCopy(const char* as) {
        // The model has to be read from an ordinary copy first; the storage then writes that model
        // to the new path in run-only form.
        const std::string path = folder + "/" + as;
        std::unique_ptr<TZeltaFile> model = Read(CopyExample("two_classes.zcf", "plain.zcf"));
        EXPECT_EQ(SaveZeltaFileAtomically(*model, path, true, true), 0);
        return path;
    }
    std::string Written(const char* as, const std::string& text) {
        const std::string path = folder + "/" + as;
        EXPECT_TRUE(corvane::test::WriteFile(path, text));
        return path;
    }
    // The count is the return value; the list is filled only because the call wants one.
    int OpenDocumentCount() {
        CPtrList open;
        return app->GetOpenDocuments(&open, FALSE, FALSE);
    }
};

TEST_F(ZcfDocument, OpenRefusesWhatItCannotEditAndSaysWhy) {
    std::string example = Example("two_classes.zcf");
    std::string otherVersion = example;
    // Ten characters give way to ten, so the version is the one difference from the good file. If
    // the example lost that text, find would return npos and replace would throw, rather than let
    // the case test an unchanged file.
    otherVersion.replace(otherVersion.find("0x02000002"), 10, "0x09000009");
    const std::string parseError = "Corvane Studio has encountered an error parsing your Corvane";
    // A directory with a class file's extension: the path exists, yet there is no text to parse,
    // so the message is the one for a failed open and not the parse error.
    const std::string unreadable = folder + "/folder.zcf";
    ASSERT_EQ(mkdir(unreadable.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    } const cases[] = {
        {"run-only", RunOnlyCopy("sealed.zcf"), "This file is a \"Run-Only\" application file"},
        {"unknown version", Written("version.zcf", otherVersion), parseError},
        {"application file", Written("app.zcf", Example("catalogue.zaf")), parseError},
        {"cut short", Written("short.zcf", example.substr(0, example.size() / 2)), parseError},
        {"a folder", unreadable, "Failed to open document."},
        {"no such folder", folder + "/missing/cart.zcf", "Failed to open document."},
    };
    CShellProjectDocumentAccess access;
    // Opened ahead of the loop, so it is already in each count taken there and serves as the
    // document that must survive every failed read.
    CZCFDocument* open = OpenClassFile(CopyExample("two_classes.zcf", "open.zcf"));
    ASSERT_NE(open, nullptr);
    TZeltaFile* model = open->GetZeltaFile();
    for (const Case& c : cases) {
        const int before = OpenDocumentCount();
        // The box comes up inside the call below, so its expected text and its answer have to be
        // in place first. VerifyAndClear then tells whether it appeared and leaves nothing over
        // for the next step.
        corvane::modal::ExpectMessageBox(c.message, IDOK);
        EXPECT_EQ(app->OpenClassFile(c.path.c_str()), nullptr) << c.name;
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << c.name;
        // A refused file must not leave a half-made document in the application's list.
        EXPECT_EQ(OpenDocumentCount(), before) << c.name;
        // A project reads its class files without a word.
        EXPECT_EQ(access.CreateDocument(TRUE, c.path.c_str()), nullptr) << c.name;
        // An open document that fails to read another file keeps the class it shows.
        corvane::modal::ExpectMessageBox(c.message, IDOK);
        EXPECT_FALSE(open->OnOpenDocument(c.path.c_str())) << c.name;
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << c.name;
        // Comparing pointers shows that the document still holds the very model it had, not an
        // equal one read again.
        EXPECT_EQ(open->GetZeltaFile(), model) << c.name;
        EXPECT_NE(open->GetClassDef(), nullptr) << c.name;
    }
}

TEST_F(ZcfDocument, AChangeByAnotherProgramIsOfferedAndReloads) {
    const std::string path = CopyExample("two_classes.zcf", "outside.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    ASSERT_NE(classFile, nullptr);
    CWnd* main = AfxGetMainWnd();
    // The first activation comes while the file on disk still matches the document. The second,
    // after the edit, is the one expected to bring up the question.
    main->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    // The shell takes "sh" as $0 and the path as $1, so the path needs no quoting inside the
    // script. Total becoming Sum gives the test one name that must appear and one that must
    // vanish.
    const auto outcome = corvane::test::RunChild(
        {"/bin/sh", "-c", "sed -i 's|<Name>Total</Name>|<Name>Sum</Name>|' \"$1\"", "sh", path},
        corvane::test::Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    corvane::modal::ExpectMessageBox("outside.zcf has been changed outside", IDYES);
    main->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_NE(classFile->GetClassDef(), nullptr);
    EXPECT_NE(classFile->GetClassDef()->FindMethod("Sum"), nullptr);
    EXPECT_EQ(classFile->GetClassDef()->FindMethod("Total"), nullptr);
    // After the reload the document matches the disk again, so it must not ask to be saved.
    EXPECT_FALSE(classFile->IsModified());
}

TEST_F(ZcfDocument, DamagedFileOnReloadKeepsTheOpenModel) {
    const std::string path = CopyExample("two_classes.zcf", "reloaded.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    ASSERT_NE(classFile, nullptr);
    TZeltaFile* model = classFile->GetZeltaFile();
    // Copied into a string of its own before the reload, so the later comparison can't be affected
    // by what the reload does to the document.
    const std::string className = classFile->GetClassName().GetString();
    const std::string text = Example("two_classes.zcf");
    // A third of the text leaves elements unclosed, so the reload fails in the parser although the
    // file can be read.
    ASSERT_TRUE(corvane::test::WriteFile(path, text.substr(0, text.size() / 3)));

    corvane::modal::ExpectMessageBox("error parsing your Corvane file", IDOK);
    EXPECT_FALSE(classFile->ReloadFromDisk());
    EXPECT_EQ(classFile->GetZeltaFile(), model);
    EXPECT_EQ(std::string(classFile->GetClassName().GetString()), className);
    EXPECT_NE(classFile->GetClassDef(), nullptr);
    CString shown;
    // Index -1 answers On_Create with a return value of 1, which shows that the kept model can
    // still be queried and not merely that its pointer is unchanged.
    EXPECT_EQ(classFile->GetMethodName(-1, shown), 1);
    EXPECT_EQ(std::string(shown.GetString()), "On_Create");
}

TEST_F(ZcfDocument, SavesKeepTheFileOrRenameTheClass) {
    const std::string path = CopyExample("two_classes.zcf", "Foo.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    ASSERT_NE(classFile, nullptr);

    // Opened and saved unchanged: the same bytes.
    classFile->SetModifiedAndRefresh(TRUE);
    const std::string title = classFile->GetTitle().GetString();
    EXPECT_EQ(title.substr(title.size() - 2), " *");
    // Marking a modified document again must not add a second mark: a title "X" becomes "X *" and
    // stays so, and the save then takes those two characters off.
    classFile->SetModifiedAndRefresh(TRUE);
    EXPECT_EQ(std::string(classFile->GetTitle().GetString()), title);
    ASSERT_TRUE(classFile->DoFileSave());
    EXPECT_EQ(corvane::test::ReadFile(path), Example("two_classes.zcf"));
    EXPECT_EQ(std::string(classFile->GetTitle().GetString()), title.substr(0, title.size() - 2));

    // Save As renames the class after the file; the file is well-formed and reopens so.
    const std::string renamed = folder + "/Bar.zcf";
    corvane::modal::ExpectFileDialog({renamed});
    classFile->OnCmdMsg(57604, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(std::string(classFile->GetClassName().GetString()), "Bar");
    EXPECT_TRUE(XmlWellFormed(renamed));
    // Read from disk into a separate model, so the new name is proved in the file and not just in
    // the open document.
    std::unique_ptr<TZeltaFile> back = Read(renamed);
    EXPECT_NE(back->FindClass(CText("Bar")), nullptr);
    // Saving under a new name must leave the file it was opened from untouched.
    EXPECT_EQ(corvane::test::ReadFile(path), Example("two_classes.zcf"));

    // Saved again unchanged, the renamed file keeps its bytes.
    const std::string first = corvane::test::ReadFile(renamed);
    ASSERT_TRUE(classFile->DoFileSave());
    EXPECT_EQ(corvane::test::ReadFile(renamed), first);
}

TEST_F(ZcfDocument, RunOnlyCopyLeavesTheDocumentAsItWas) {
    const std::string path = CopyExample("two_classes.zcf", "plain.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    ASSERT_NE(classFile, nullptr);
    // Both the debug flag and the modified mark are set beforehand, because a run-only save that
    // cleared either one would otherwise go unnoticed.
    classFile->GetZeltaFile()->SetDebug(true);
    classFile->SetModifiedAndRefresh(TRUE);

    const std::string sealed = folder + "/sealed.zcf";
    corvane::modal::ExpectFileDialog({sealed});
    EXPECT_TRUE(classFile->OnSaveAsRunOnly());
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(std::string(classFile->GetPathName().GetString()), path);
    EXPECT_TRUE(classFile->IsModified());
    EXPECT_TRUE(classFile->GetZeltaFile()->GetDebugFlag());
    EXPECT_EQ(corvane::test::ReadFile(path), Example("two_classes.zcf"));

    const std::string plain = folder + "/deciphered.xml";
    // Asserted, since the checks below read the deciphered file and mean nothing unless it was
    // written.
    ASSERT_EQ(corvane::test::DecipherRunOnly(folder, sealed, plain), "ok\n");
    EXPECT_TRUE(XmlWellFormed(plain));
    EXPECT_NE(corvane::test::ReadFile(plain).find("<ZCF"), std::string::npos);
}

TEST_F(ZcfDocument, TheFormTextGoesIntoTheModelBeforeEveryWrite) {
    const std::string path = CopyExample("two_classes.zcf", "form.zcf");
    // Made directly instead of through the application, because the test needs its own subclass.
    // It therefore sets the path itself and closes the document at the end.
    auto* classFile = new FormTextDocument;
    ASSERT_TRUE(classFile->OnOpenDocument(path.c_str()));
    classFile->SetPathName(path.c_str(), FALSE);
    const char* form = "<form action=\"cart\">";
    classFile->SetFormText(form);
    struct Case {
        const char* name;
        std::function<BOOL()> write;
    } const cases[] = {
        {"save", [&] { return classFile->OnSaveDocument(path.c_str()); }},
        {"run-only copy",
         [&] {
             corvane::modal::ExpectFileDialog({folder + "/sealed.zcf"});
             return classFile->OnSaveAsRunOnly();
         }},
    };
    for (const Case& c : cases) {
        // Emptied before each write; otherwise the text left in the model by the first case would
        // let the second pass without carrying anything.
        classFile->GetZeltaFile()->SetFormText(CText(""));
        EXPECT_TRUE(c.write()) << c.name;
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << c.name;
        CText written;
        classFile->GetZeltaFile()->GetFormText(written);
        EXPECT_STREQ(written.GetString(), form) << c.name;
        // Carried along, it leaves the file as it was.
        EXPECT_EQ(corvane::test::ReadFile(path), Example("two_classes.zcf")) << c.name;
    }
    // A file read without one leaves the document's as it was.
    ASSERT_TRUE(classFile->OnOpenDocument(path.c_str()));
    EXPECT_STREQ(classFile->GetFormText().GetString(), form);
    classFile->OnCloseDocument();
}

// New text options reach every page window of the items each kind of action document shows.
TEST_F(ZcfDocument, TextOptionsReachThePageWindowsOfTheShownItems) {
    CZCFDocument* classFile = OpenClassFileInFrame(CopyExample("two_classes.zcf", "cart.zcf"));
    ASSERT_NE(classFile, nullptr);
    ASSERT_NE(Open(CopyExample("catalogue.zaf", "catalogue.zaf")), nullptr);
    struct Case {
        const char* name;
        CZeltaActionDocument* document;
    } const cases[] = {{"class file", classFile}, {"application file", document}};
    for (const Case& c : cases) {
        CPtrList* items = c.document->GetActionItemList();
        ASSERT_NE(items, nullptr) << c.name;
        ASSERT_FALSE(items->IsEmpty()) << c.name;
        auto* item = static_cast<CActionItem*>(items->GetTail());
        OptionsProbe page;
        // The probe lives on the stack for one pass, so the item must let go of it before the pass
        // ends or it would keep a dangling pointer.
        item->SetHtmlView(&page);
        c.document->NotifyViews(0);
        item->SetHtmlView(nullptr);
        // Exactly one: zero means the page was missed, two that it was reached twice.
        EXPECT_EQ(page.applied, 1) << c.name;
    }
    classFile->OnCloseDocument();
}

// Both documents refuse a run-only target that is an open file: the enciphered form would
// replace the only editable copy.
TEST_F(ZcfDocument, RunOnlyCopyNeverReplacesAnOpenFile) {
    const std::string classPath = CopyExample("two_classes.zcf", "open.zcf");
    const std::string appPath = CopyExample("catalogue.zaf", "open.zaf");
    CZCFDocument* classFile = OpenClassFile(classPath);
    ASSERT_NE(classFile, nullptr);
    CZAFDocument* application = Open(appPath);
    ASSERT_NE(application, nullptr);
    struct Case {
        const char* name;
        std::function<BOOL()> save;
        std::string target;
    } const cases[] = {
        {"class file over itself", [&] { return classFile->OnSaveAsRunOnly(); }, classPath},
        {"class file over the open application", [&] { return classFile->OnSaveAsRunOnly(); },
         appPath},
        {"application over itself", [&] { return application->OnFileSaveAsRunOnly(); }, appPath},
        {"application over the open class file", [&] { return application->OnFileSaveAsRunOnly(); },
         classPath},
    };
    for (const Case& c : cases) {
        // Read anew for each case, so the bytes compared are those on disk just before that
        // attempt.
        const std::string before = corvane::test::ReadFile(c.target);
        corvane::modal::ExpectFileDialog({c.target});
        corvane::modal::ExpectMessageBox("Could not save \"" + c.target + "\"", IDOK);
        EXPECT_FALSE(c.save()) << c.name;
        EXPECT_TRUE(corvane::modal::VerifyAndClear()) << c.name;
        EXPECT_EQ(corvane::test::ReadFile(c.target), before) << c.name;
    }
}

// The class file's window as the shell makes it: typing into an action's editor and saving keeps
// the typed text, whichever tab of the window is in front.
TEST_F(ZcfDocument, SaveStoresTheTextOfAnOpenEditorWhicheverTabIsInFront) {
    std::string text = Example("two_classes.zcf");
    // Replacing zero characters inserts. The new action needs two entries, a reference in the
    // method ahead of Sum and its definition ahead of the closing Actions tag, tied together by
    // the same ID.
    text.replace(text.find("<ActionRef Ref=\"Cart.Total.Sum\" />"), 0,
                 "<ActionRef Ref=\"Cart.Total.Calc\" />");
    text.replace(text.find("\t</Actions>"), 0,
                 "\t\t<ScriptAction Type=\"JavaScript\" ID=\"Cart.Total.Calc\" Sig=\"scrp\">"
                 "<Script><![CDATA[total = 0;]]></Script><Scope /></ScriptAction>\n");
    for (const int tab : {CZCFPage::kActionsTab, CZCFPage::kBrowserTab}) {
        // Written afresh for each tab, so the text typed in the first pass can't satisfy the
        // second.
        const std::string path = Written("typed.zcf", text);
        CZCFDocument* classFile = OpenClassFile(path);
        ASSERT_NE(classFile, nullptr);
        CZCFView* view = nullptr;
        // GetNextView moves the position on, so the loop has no step of its own; it stops at the
        // first view of the wanted type.
        for (POSITION pos = classFile->GetFirstViewPosition(); pos != nullptr && view == nullptr;)
            view = dynamic_cast<CZCFView*>(classFile->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        CZCFActionView* actions = view->GetActionView();
        ASSERT_NE(actions, nullptr);
        // The method has to be chosen first, because the action list searched below belongs to the
        // method the view shows.
        classFile->SelectMethodByName("Total");
        CActionItem* calc = nullptr;
        for (POSITION pos = actions->GetActionItemList()->GetHeadPosition(); pos != nullptr;) {
            auto* item = static_cast<CActionItem*>(actions->GetActionItemList()->GetNext(pos));
            if (item->GetName() == "Calc")
                calc = item;
        }
        ASSERT_NE(calc, nullptr) << tab;
        CScriptActionWindow* editor = nullptr;
        if (tab == CZCFPage::kActionsTab) {
            actions->OpenItemEditor(calc);
            corvane::win::PumpMessages();
            editor = dynamic_cast<CScriptActionWindow*>(calc->GetFrameEditor());
        } else {
            // The Browser tab shows the editor of the action chosen in its tree beside it.
            view->GetPage()->GetTabWnd().ActivateTab(tab);
            auto* browser =
                dynamic_cast<CMetatagView*>(view->GetPage()->GetTabView(CZCFPage::kBrowserTab));
            ASSERT_NE(browser, nullptr);
            auto* tree = dynamic_cast<CActionsTree*>(browser->GetActionsTree());
            ASSERT_NE(tree, nullptr);
            tree->FocusTree();
            tree->GetTreeCtrl().SelectItem(tree->GetTreeCtrl().EntryOf(calc));
            corvane::win::PumpMessages();
            editor = dynamic_cast<CScriptActionWindow*>(browser->GetEditorPane());
        }
        ASSERT_NE(editor, nullptr) << tab;
        CWnd* script = editor->GetDlgItem(CScriptActionWindow::IDC_SCRIPT);
        ASSERT_NE(script, nullptr);
        script->SetFocus();
        // An empty selection at 0 puts the caret before the stored script, so typing "n = 1; "
        // ahead of "total = 0;" gives "n = 1; total = 0;".
        script->SendMessage(EM_SETSEL, 0, 0);
        QTest::keyClicks(script->GetWidget(), "n = 1; ");
        corvane::win::PumpMessages();

        // The editor is still open here and nothing has stored its text, so the save itself has to
        // fetch it.
        EXPECT_TRUE(classFile->DoFileSave()) << tab;
        EXPECT_NE(corvane::test::ReadFile(path).find("<Script>n = 1; total = 0;</Script>"),
                  std::string::npos)
            << tab;
        int shown = -1;
        EXPECT_TRUE(view->GetPage()->GetTabWnd().GetActiveTab(shown));
        EXPECT_EQ(shown, tab);
        // Closed before the next pass, which writes and opens the same path again.
        classFile->OnCloseDocument();
        corvane::win::PumpMessages();
    }
}

TEST_F(ZcfDocument, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    const std::string path = CopyExample("two_classes.zcf", "limited.zcf");
    CZCFDocument* classFile = OpenClassFile(path);
    ASSERT_NE(classFile, nullptr);
    TClassDef* pClass = classFile->GetClassDef();
    ASSERT_NE(pClass, nullptr);
    // Enough text that the file outgrows the limit.
    pClass->methods.front().comments = CText(std::string(200000, 'x').c_str());
    classFile->SetModifiedAndRefresh(TRUE);

    // The size limit and the ignored signal hold for the whole process, so the save runs in a
    // child and the parent can go on writing files normally.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 16384 bytes against a comment of 200000 characters, so the write has to fail partway.
        struct rlimit limit = {16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        corvane::modal::ExpectMessageBox("Error writing to file", IDOK);
        const BOOL saved = classFile->DoFileSave();
        const bool reported = corvane::modal::VerifyAndClear();
        // Leaves at once, without running the parent's exit handlers or test cleanup in the child.
        // The code is 0 only if the save failed, the document stayed modified and the message
        // appeared.
        _exit(!saved && classFile->IsModified() && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(corvane::test::ReadFile(path), Example("two_classes.zcf"));
}

}  // namespace
