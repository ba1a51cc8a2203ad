// The Branch editor on the Branch action of a real application file, in a real project whose
// files are real application files on disk (one of them run-only as storage writes it, one
// corrupt, one moved within the project): the targets it lists and reads, the choice written
// into the action and shown again from the saved file, stored values it cannot show kept as
// they are, the messages and question of a target that cannot be read, and the tree picture
// and Go To Destination that follow the action.

#include "studio/editors/branch_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "model/jump_actions.h"
#include "platform/win32/messages.h"
#include "storage/atomic_save.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using BranchWindow = CBranchActionWindow;

class BranchEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        for (const char* directory : {"/apps", "/old"})
            ::mkdir((folder + directory).c_str(), 0755);
        CopyExample("catalogue.zaf", "catalogue.zaf");
        CopyExample("two_classes.zcf", "two_classes.zcf");
        CopyExample("class_editor.zcf", "class_editor.zcf");
        CopyExample("properties.zaf", "properties.zaf");
        CopyExample("every_action.zaf", "apps/Other.zaf");
        CopyExample("every_action.zaf", "apps/moved.zaf");
        // A real file cut short.
        const std::string whole = Example("every_action.zaf");
        ASSERT_TRUE(
            corvane::test::WriteFile(folder + "/broken.zaf", whole.substr(0, whole.size() / 2)));
        std::unique_ptr<TZeltaFile> model =
            Read(corvane::test::RepositoryFolder() + "/examples/every_action.zaf");
        ASSERT_EQ(SaveZeltaFileAtomically(*model, folder + "/locked.zaf", true, true), 0);
        path = CopyExample("every_action.zaf", "every_action.zaf");
        original = corvane::test::ReadFile(path);
        // The sample project holds the source and catalogue.zaf; the rest is added to it and
        // written as the studio writes it.
        // Without the database examples, which would only lengthen the list of choices.
        std::string project = Example("sample.zep");
        for (const char* name : {"database_actions.zaf", "new_record.zaf", "search_builder.zaf"}) {
            const std::string entry = std::string("#Begin Source File\r\nSOURCE=:") + name +
                                      "\r\n#End Source File\r\n";
            const size_t at = project.find(entry);
            ASSERT_NE(at, std::string::npos) << name;
            project.erase(at, entry.size());
        }
        ASSERT_TRUE(corvane::test::WriteFile(folder + "/sample.zep", project));
        ASSERT_TRUE(frame->OpenProject((folder + "/sample.zep").c_str()));
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        for (const char* file : {"apps/Other.zaf", "apps/moved.zaf", "locked.zaf", "broken.zaf"})
            ASSERT_TRUE(workspace->AddFileToProject((folder + "/" + file).c_str())) << file;
        workspace->SaveProject();
        ASSERT_NE(corvane::test::ReadFile(folder + "/sample.zep").find("apps\\moved.zaf"),
                  std::string::npos);
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("GoBack");
        ASSERT_NE(item, nullptr);
        branch = dynamic_cast<TBranchSpecification*>(item->GetSpecification());
        ASSERT_NE(branch, nullptr);
    }

    // The editor as the actions window opens it.
    BranchWindow* OpenBranch() {
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<BranchWindow*>(item->GetFrameEditor());
    }
    void SetTarget(const std::string& fullName, const char* documentName, const char* action,
                   bool isReturn = false) {
        branch->SetFullName(CText(fullName.c_str()));
        branch->SetDocumentName(CText(documentName));
        branch->SetActionName(CText(action));
        branch->SetIsReturn(isReturn);
    }
    static std::vector<std::string> Entries(BranchWindow& editor) {
        auto* files = static_cast<CComboBox*>(editor.GetDlgItem(BranchWindow::IDC_FILES));
        std::vector<std::string> entries;
        for (int i = 0; i < files->GetCount(); ++i) {
            CString text;
            files->GetLBText(i, text);
            entries.emplace_back(text);
        }
        return entries;
    }
    static int Selected(BranchWindow& editor) {
        return static_cast<CComboBox*>(editor.GetDlgItem(BranchWindow::IDC_FILES))->GetCurSel();
    }
    // The user picks the entry of the drop-down.
    static void ChooseFile(BranchWindow& editor, int entry) {
        auto* files = static_cast<CComboBox*>(editor.GetDlgItem(BranchWindow::IDC_FILES));
        files->SetCurSel(entry);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(BranchWindow::IDC_FILES, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(files->GetSafeHwnd()));
    }
    // The user picks the destination in the tree.
    static void ChooseDestination(BranchWindow& editor, const char* name) {
        CDestinationTreeCtrl& tree = editor.GetDestinationTree();
        HTREEITEM found = nullptr;
        tree.FindItemByText(tree.m_hRoot, name, &found);
        ASSERT_NE(found, nullptr) << name;
        tree.SelectItem(
            found, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_NOTIFY);
    }
    static void Click(CWnd& form, UINT id) {
        CWnd* button = form.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        corvane::win::PumpMessages();
    }
    static bool Checked(CWnd& form, UINT id) {
        return form.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    }
    static std::string TextOf(CWnd& form, UINT id) {
        CString text;
        form.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return std::string(text);
    }
    static std::vector<std::string> TreeNames(BranchWindow& editor) {
        CDestinationTreeCtrl& tree = editor.GetDestinationTree();
        std::vector<std::string> names;
        for (HTREEITEM h = tree.GetChildItem(tree.m_hRoot); h != nullptr;
             h = tree.GetNextSiblingItem(h))
            names.emplace_back(tree.GetItemText(h));
        return names;
    }
    static int MessagesLike(const char* pattern) {
        int shown = 0;
        for (const corvane::modal::Record& record : corvane::modal::Records())
            shown += record.kind == corvane::modal::Kind::kMessageBox &&
                     record.text.find(pattern) != std::string::npos;
        return shown;
    }
    bool WellFormed(const std::string& file) {
        return std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()) == 0;
    }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
    TBranchSpecification* branch = nullptr;
};

TEST_F(BranchEditor, AnotherProjectFileIsChosenWrittenAndShownAgainFromTheSavedFile) {
    // A Branch within its own file.
    SetTarget("", "", "");
    BranchWindow* editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    // This file, then the project's application files by name, the source left out.
    EXPECT_EQ(Entries(*editor),
              (std::vector<std::string>{"(Current)", "broken.zaf", "catalogue.zaf", "locked.zaf",
                                        "moved.zaf", "Other.zaf", "properties.zaf"}));
    EXPECT_EQ(Selected(*editor), 0);
    EXPECT_TRUE(Checked(*editor, BranchWindow::IDC_SAME_PLACE));
    EXPECT_FALSE(editor->GetDlgItem(BranchWindow::IDC_OTHER_PLACE)->IsWindowEnabled());
    // This file's actions, the Branch itself not to be chosen.
    CDestinationTreeCtrl& tree = editor->GetDestinationTree();
    HTREEITEM self = nullptr;
    tree.FindItemByText(tree.m_hRoot, "GoBack", &self);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(tree.IsItemDisabled(self));

    ChooseFile(*editor, 5);
    EXPECT_EQ(std::string(tree.GetItemText(tree.m_hRoot)), "Other.zaf");
    EXPECT_EQ(TreeNames(*editor).front(), "Welcome");
    EXPECT_TRUE(editor->GetDlgItem(BranchWindow::IDC_OTHER_PLACE)->IsWindowEnabled());
    ChooseDestination(*editor, "FindProducts");
    Click(*editor, BranchWindow::IDC_OTHER_PLACE);
    // A prefix typed without its closing slash still names the folder.
    editor->GetDlgItem(BranchWindow::IDC_SERVER_PATH)->SetWindowText("/apps");
    Click(*editor, BranchWindow::IDC_RETURN);
    EXPECT_EQ(Str(branch->GetDocumentName()), "/apps/Other.zaf");
    Close(editor);
    EXPECT_EQ(Str(branch->GetFullName()), folder + "/apps/Other.zaf");
    EXPECT_EQ(Str(branch->GetActionName()), "FindProducts");
    EXPECT_TRUE(branch->GetIsReturn());
    EXPECT_TRUE(document->IsModified());

    const std::string saved = Save(path);
    EXPECT_TRUE(WellFormed(path));
    // The document writes the target relative to the source.
    EXPECT_NE(saved.find("apps\\Other.zaf"), std::string::npos) << saved;
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* stored = dynamic_cast<TBranchSpecification*>(FindAction(*model, "GoBack"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Str(stored->GetDocumentName()), "/apps/Other.zaf");
    EXPECT_EQ(Str(stored->GetActionName()), "FindProducts");

    // Opened again from the saved file, the editor shows the same choice.
    document->OnCloseDocument();
    Open(path);
    item = Item("GoBack");
    ASSERT_NE(item, nullptr);
    branch = dynamic_cast<TBranchSpecification*>(item->GetSpecification());
    // The file holds the target relative to itself, and so it stays.
    EXPECT_EQ(Str(branch->GetFullName()), "apps\\Other.zaf");
    editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Selected(*editor), 5);
    EXPECT_TRUE(Checked(*editor, BranchWindow::IDC_OTHER_PLACE));
    EXPECT_EQ(TextOf(*editor, BranchWindow::IDC_SERVER_PATH), "/apps/");
    EXPECT_TRUE(Checked(*editor, BranchWindow::IDC_RETURN));
    EXPECT_EQ(std::string(editor->GetDestinationTree().GetSelectedDestination()), "FindProducts");
    EXPECT_EQ(std::string(editor->GetGoToDestinationText()),
              "Go To Destination (" + folder + "/apps/Other.zaf:FindProducts)");
    Close(editor);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Str(branch->GetFullName()), "apps\\Other.zaf");
}

// What the editor cannot show stays as stored until the user changes what it depends on:
// opening and closing the editor changes nothing.
TEST_F(BranchEditor, StoredValuesTheEditorCannotShowAreKept) {
    struct Case {
        const char* name;
        std::string fullName;
        const char* documentName;
        const char* action;
        int missingMessages;
    };
    const Case cases[] = {
        // A destination the target no longer holds.
        {"gone in this file", "", "", "Vanished", 1},
        {"gone in another", folder + "/apps/Other.zaf", "<@CGIPATH><@APPFILEPATH>Other.zaf",
         "Vanished", 1},
        // A server reference that does not end with the target's name.
        {"foreign reference", folder + "/apps/Other.zaf", "/srv/renamed.zaf", "Welcome", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTarget(c.fullName, c.documentName, c.action);
        corvane::modal::ClearRecords();
        if (c.missingMessages != 0)
            corvane::modal::ExpectMessageBox("cannot be found in the application file", IDOK);
        BranchWindow* editor = OpenBranch();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(MessagesLike(c.action), c.missingMessages);
        // Activation refreshes the lists; the stored texts stay.
        editor->SendMessage(BroadcastMessage, kBroadcastProjectItemsAdded, 0);
        Close(editor);
        EXPECT_EQ(Str(branch->GetActionName()), c.action);
        EXPECT_EQ(Str(branch->GetDocumentName()), c.documentName);
        EXPECT_EQ(Str(branch->GetFullName()), c.fullName);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }

    // A change elsewhere keeps the destination; choosing another replaces it.
    SetTarget(folder + "/apps/Other.zaf", "<@CGIPATH><@APPFILEPATH>Other.zaf", "Vanished");
    corvane::modal::ExpectMessageBox("cannot be found in the application file", IDOK);
    BranchWindow* editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    Click(*editor, BranchWindow::IDC_RETURN);
    EXPECT_EQ(Str(branch->GetActionName()), "Vanished");
    ChooseDestination(*editor, "Done");
    Close(editor);
    EXPECT_EQ(Str(branch->GetActionName()), "Done");
}

// An action that keeps only the server's reference to its target (as the example's does:
// "catalogue.zaf") lists the actions of the file the reference names, found as named, beside the
// source or in the project; opened and closed, it keeps its texts. A reference the studio finds
// no file for leaves the action on this file, unasked. The program keeps the source's path in
// its stored form (backslashes), the tests in the native one: both find the file.
TEST_F(BranchEditor, AReferenceAloneNamesTheFileWhoseActionsAreListed) {
    struct Case {
        const char* documentName;
        const char* listed;  // the file selected and shown in the tree; "" this file
        const char* firstAction;
    };
    const Case cases[] = {
        {"catalogue.zaf", "catalogue.zaf", "ListProducts"},
        {"<@CGIPATH><@APPFILEPATH>catalogue.zaf", "catalogue.zaf", "ListProducts"},
        {"<@VAR appFolder>/catalogue.zaf", "catalogue.zaf", "ListProducts"},
        {"apps/Other.zaf", "Other.zaf", "Welcome"},
        {"/www/moved.zaf", "moved.zaf", "Welcome"},
        {"nowhere.zaf", "", "Welcome"},
        {"<@VAR nextPage>", "", "Welcome"},
    };
    for (const std::string& source : {path, ToStoredPath(path)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.documentName);
            SCOPED_TRACE(source);
            document->SetPathName(source.c_str(), FALSE);
            SetTarget("", c.documentName, "");
            BranchWindow* editor = OpenBranch();
            ASSERT_NE(editor, nullptr);
            EXPECT_TRUE(corvane::modal::VerifyAndClear());
            const std::vector<std::string> entries = Entries(*editor);
            ASSERT_GE(Selected(*editor), 0);
            const std::string selected = entries[static_cast<size_t>(Selected(*editor))];
            CDestinationTreeCtrl& tree = editor->GetDestinationTree();
            if (*c.listed == '\0') {
                EXPECT_EQ(Selected(*editor), 0);
            } else {
                EXPECT_EQ(selected, c.listed);
                EXPECT_EQ(std::string(tree.GetItemText(tree.m_hRoot)), c.listed);
            }
            EXPECT_EQ(TreeNames(*editor).front(), c.firstAction);
            Close(editor);
            EXPECT_EQ(Str(branch->GetDocumentName()), c.documentName);
            EXPECT_EQ(Str(branch->GetFullName()), "");
            EXPECT_FALSE(document->IsModified());
        }
    }
}

TEST_F(BranchEditor, TheExampleBranchOpenedAndClosedLeavesTheFileByteForByte) {
    BranchWindow* editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    Close(editor);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

// Targets that cannot be read: the user hears why, the stored destination stays in sight, and
// the stored target is kept.
TEST_F(BranchEditor, UnreadableTargetsAreReportedAndKept) {
    struct Case {
        const char* file;
        const char* pattern;  // the message or question shown
        bool inProject;
    };
    const Case cases[] = {
        {"nowhere/gone.zaf", "cannot be found. Do you want to look for it now?", false},
        {"locked.zaf", "\"Run-Only\" application file", true},
        {"broken.zaf", "does not understand the format", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string target = folder + "/" + c.file;
        SetTarget(target, "", "Elsewhere");
        corvane::modal::ClearRecords();
        corvane::modal::ExpectMessageBox(c.pattern, IDNO);
        BranchWindow* editor = OpenBranch();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(MessagesLike(c.pattern), 1);
        // The file's name is listed and selected; its only entry is the stored destination.
        const std::vector<std::string> entries = Entries(*editor);
        const std::string name = target.substr(target.rfind('/') + 1);
        ASSERT_GT(Selected(*editor), 0);
        EXPECT_EQ(entries[static_cast<size_t>(Selected(*editor))], name);
        EXPECT_EQ(TreeNames(*editor), std::vector<std::string>{"Elsewhere"});
        // A missing file is asked for again whenever the lists are refreshed.
        if (!c.inProject) {
            corvane::modal::ExpectMessageBox(c.pattern, IDNO);
            editor->SendMessage(BroadcastMessage, kBroadcastProjectItemsAdded, 0);
            EXPECT_TRUE(corvane::modal::VerifyAndClear());
        }
        Close(editor);
        EXPECT_EQ(Str(branch->GetFullName()), target);
        EXPECT_EQ(Str(branch->GetActionName()), "Elsewhere");
    }
}

TEST_F(BranchEditor, AMissingTargetIsLocatedOrFoundMovedWithinTheProject) {
    // Located by the user through the question and the file dialog.
    SetTarget(folder + "/nowhere/renamed.zaf", "/apps/renamed.zaf", "Done");
    corvane::modal::ExpectMessageBox("cannot be found. Do you want to look for it now?", IDYES);
    corvane::modal::ExpectFileDialog({folder + "/apps/Other.zaf"});
    BranchWindow* editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Entries(*editor)[static_cast<size_t>(Selected(*editor))], "Other.zaf");
    EXPECT_EQ(std::string(editor->GetTargetPath()), folder + "/apps/Other.zaf");
    EXPECT_EQ(std::string(editor->GetDestinationTree().GetSelectedDestination()), "Done");
    Close(editor);
    EXPECT_EQ(Str(branch->GetFullName()), folder + "/apps/Other.zaf");
    EXPECT_EQ(Str(branch->GetDocumentName()), "/apps/Other.zaf");

    // Moved within the project: found by its name without a question, taken and marked; the
    // other values stay.
    document->SetModifiedFlag(FALSE);
    SetTarget(folder + "/old/moved.zaf", "/srv/moved.zaf", "Done", true);
    editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(Str(branch->GetFullName()), folder + "/apps/moved.zaf");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(Checked(*editor, BranchWindow::IDC_OTHER_PLACE));
    Close(editor);
    EXPECT_EQ(Str(branch->GetDocumentName()), "/srv/moved.zaf");
    EXPECT_EQ(Str(branch->GetActionName()), "Done");
    EXPECT_TRUE(branch->GetIsReturn());
}

TEST_F(BranchEditor, TheReturnFlagShowsInTheTreeAtOnceAndGoToDestinationSelectsTheAction) {
    SetTarget("", "", "Welcome");
    BranchWindow* editor = OpenBranch();
    ASSERT_NE(editor, nullptr);
    const auto image = [&] {
        int normal = -1;
        int selected = -1;
        Tree().GetItemImage(item->GetTreeEntry(1), normal, selected);
        return normal;
    };
    Click(*editor, BranchWindow::IDC_RETURN);
    EXPECT_EQ(image(), BranchWindow::kReturnImage);
    EXPECT_TRUE(branch->GetIsReturn());
    Click(*editor, BranchWindow::IDC_RETURN);
    EXPECT_EQ(image(), BranchWindow::kNoReturnImage);

    EXPECT_EQ(std::string(editor->GetGoToDestinationText()), "Go To Destination (Welcome)");
    editor->SendMessage(WM_COMMAND, ID_ACTIONS_GO_TO_DESTINATION, 0);
    EXPECT_EQ(Tree().GetFirstSelectedItem(), Item("Welcome")->GetTreeEntry(1));
    Close(editor);
}

}  // namespace
