// The Begin and End Transaction editors on the actions of a real application file, with the
// data sources of a real SQLite ODBC catalogue: each shows and writes back its choice, the Begin
// editor asks for a data source only when it takes an action that has none and takes one dropped
// from the workspace, the End editor shows its choice in the tree; edits save into a well-formed
// file that reads back equal, and editors closed unchanged leave the file byte for byte.

#include "studio/editors/transaction_editors.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "model/action_harness.h"
#include "model/transaction_actions.h"
#include "platform/win32/messages.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/data_source_chooser.h"
#include "studio/editors/editor_frames.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace {

using corvane::test::AnswerChooser;
using corvane::test::kSqliteDsn;
using Begin = CBeginTransActionWindow;
using End = CEndTransActionWindow;

// Drives the two transaction editors as a user would, against a copy of an application file opened
// in the studio. SetUp copies and opens the file and looks up the two actions. A test then opens
// an editor on one of them, clicks its buttons or sends it a message, and checks the result in the
// specification, the tree or the saved file. The chooser's answer has to be set before a Begin
// editor opens, because the question comes up during the opening.
class TransactionEditors : public EditorFramesStudio {
protected:
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        EditorFramesStudio::SetUp();
        corvane::test::InstallChooser();
        path = CopyExample("every_action.zaf", "transactions.zaf");
        // Read before the studio opens the copy, so a later save is compared with bytes the studio
        // has not touched.
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        begin = Item("OpenTransaction");
        end = Item("CloseTransaction");
        ASSERT_NE(begin, nullptr);
        ASSERT_NE(end, nullptr);
    }

    // Fetched from the item at each call, so a test sees the specification the item holds at that
    // moment and not a pointer kept from before an edit.
    TTransOpenSpecification& BeginAction() {
        return *dynamic_cast<TTransOpenSpecification*>(begin->GetSpecification());
    }
    TTransCloseSpecification& EndAction() {
        return *dynamic_cast<TTransCloseSpecification*>(end->GetSpecification());
    }
    // The Begin editor, its chooser answered with a cancel.
    Begin* OpenBegin(bool pane = false) {
        // The answer must be in place first: the chooser runs inside OpenAs. Cancelling leaves the
        // action without a data source, so the next Begin editor asks again.
        AnswerChooser(kSqliteDsn, IDCANCEL);
        return OpenAs<Begin>(begin, pane);
    }

    // Returns void because ASSERT_NE needs it. A missing button ends this helper alone; the
    // calling test goes on. Messages the click posted are handled before the return, so callers
    // can check the outcome at once.
    static void Click(CWnd& form, UINT id) {
        CWnd* button = form.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        corvane::win::PumpMessages();
    }
    static bool Checked(CWnd& form, UINT id) {
        return form.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    }
    static int ChoosersShown() {
        int shown = 0;
        // Each matching record adds one. Other dialogs and message boxes are recorded too, hence
        // the test on both kind and id.
        for (const corvane::modal::Record& record : corvane::modal::Records())
            shown += record.kind == corvane::modal::Kind::kDialog &&
                     record.id == corvane::test::kChooserDialog;
        return shown;
    }
    std::pair<int, int> Image(CActionItem* item) {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(item->GetTreeEntry(1), image, selected);
        return {image, selected};
    }

    std::string path;
    std::string original;
    CActionItem* begin = nullptr;
    CActionItem* end = nullptr;
};

TEST_F(TransactionEditors, TheBeginEditorShowsAndWritesTheIsolationLevel) {
    struct Case {
        int stored;
        bool exclusive, uncommitted;  // shown
        UINT click;                   // 0: none, the editor is closed
        int written;
    };
    // Each row stores its own level first, so rows do not depend on each other. In the first,
    // level 1 shows as uncommitted and a click on exclusive writes 2.
    const Case cases[] = {
        {1, false, true, Begin::IDC_EXCLUSIVE, 2},
        {2, true, false, Begin::IDC_UNCOMMITTED, 1},
        {7, false, false, 0, 2},  // a level the editor does not know is written as the default
    };
    for (const Case& c : cases) {
        BeginAction().SetIsolationLevel(c.stored);
        Begin* editor = OpenBegin();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Checked(*editor, Begin::IDC_EXCLUSIVE), c.exclusive) << c.stored;
        EXPECT_EQ(Checked(*editor, Begin::IDC_UNCOMMITTED), c.uncommitted) << c.stored;
        if (c.click != 0) {
            Click(*editor, c.click);
            // Written at once, before the editor goes.
            EXPECT_EQ(BeginAction().GetIsolationLevel(), c.written) << c.stored;
        }
        // Closing writes as well: in the last row nothing is clicked, and it is the close that
        // turns 7 into 2. In the other rows the clicked level must survive it.
        Close(editor);
        EXPECT_EQ(BeginAction().GetIsolationLevel(), c.written) << c.stored;
        EXPECT_EQ(begin->GetFrameEditor(), nullptr);
    }
}

// Both editors of one Begin Transaction without a data source: the user is asked once by each
// as it takes the action, and never again when an edit in one reloads the other.
TEST_F(TransactionEditors, TheBeginEditorsAskForADataSourceOnlyWhenTheyTakeTheAction) {
    Begin* frameEditor = OpenBegin();
    Begin* paneEditor = OpenBegin(true);
    ASSERT_NE(frameEditor, nullptr);
    ASSERT_NE(paneEditor, nullptr);
    // The first cancel left the action unset, so the second editor had to ask too.
    EXPECT_EQ(ChoosersShown(), 2);

    Click(*frameEditor, Begin::IDC_UNCOMMITTED);
    EXPECT_TRUE(Checked(*paneEditor, Begin::IDC_UNCOMMITTED));
    Click(*paneEditor, Begin::IDC_EXCLUSIVE);
    EXPECT_TRUE(Checked(*frameEditor, Begin::IDC_EXCLUSIVE));
    EXPECT_EQ(BeginAction().GetIsolationLevel(), 2);
    EXPECT_EQ(ChoosersShown(), 2);
    // Still unset, so the count stayed at 2 because a reload does not ask, not because a data
    // source had been found.
    EXPECT_TRUE(begin->IsDataSourceUnset());
    Close(paneEditor);
    Close(frameEditor);
}

TEST_F(TransactionEditors, TheChosenDataSourceAndLevelAreSavedAndReadBack) {
    // Not OpenBegin, which would replace this answer with a cancel.
    AnswerChooser(kSqliteDsn, IDOK);
    Begin* editor = OpenAs<Begin>(begin);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(begin->IsDataSourceUnset());
    EXPECT_EQ(std::string(Tree().GetItemText(begin->GetTreeEntry(1), 3)), kSqliteDsn);
    Click(*editor, Begin::IDC_UNCOMMITTED);
    EXPECT_TRUE(document->IsModified());

    // Saved while the editor is still open, so the level in the file comes from the click and not
    // from closing.
    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    // Points into the model read from disk, which must outlive it.
    auto* read = dynamic_cast<TTransOpenSpecification*>(FindAction(*model, "OpenTransaction"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetIsolationLevel(), TTransOpenSpecification::kIsolationUncommitted);
    CText name;
    read->GetDataSourceName(name);
    EXPECT_EQ(std::string(name.GetString(), name.GetCharCount()), kSqliteDsn);
    Close(editor);
}

TEST_F(TransactionEditors, TheBeginEditorTakesADroppedDataSource) {
    Begin* editor = OpenBegin();
    ASSERT_NE(editor, nullptr);
    CDSPref undefined;
    CDSPref lite;
    lite.m_dwKind = MakeKind("odbc");
    lite.m_strName = kSqliteDsn;
    lite.m_strHost = kSqliteDsn;
    struct Case {
        const char* what;
        bool clipboard;
        CDSPref* dataSource;
        bool taken;
    };
    // The accepted row has to come last: nothing clears the data source between rows, so a refused
    // row after it would find it set.
    const Case cases[] = {
        {"no clipboard", false, nullptr, false},
        {"columns without a data source", true, nullptr, false},
        {"an undefined data source", true, &undefined, false},
        {"a data source", true, &lite, true},
    };
    for (const Case& c : cases) {
        TDSInfoClipboard clipboard;
        clipboard.m_pDataSource = c.dataSource;
        // The clipboard is a local passed by address, which works because SendMessage returns
        // after the handler has run. The reply is 0 whether or not the drop is taken, so the
        // action itself is checked.
        EXPECT_EQ(editor->SendMessage(WM_DRAGDROP_DATA, 0,
                                      c.clipboard ? reinterpret_cast<LPARAM>(&clipboard) : 0),
                  0)
            << c.what;
        EXPECT_EQ(!begin->IsDataSourceUnset(), c.taken) << c.what;
    }
    CString name;
    begin->GetDataSourceName(name);
    EXPECT_EQ(std::string(name), kSqliteDsn);
    EXPECT_TRUE(document->IsModified());
    Close(editor);
}

TEST_F(TransactionEditors, TheEndEditorShowsItsChoiceInTheTree) {
    End* editor = OpenAs<End>(end);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Checked(*editor, End::IDC_COMMIT));
    EXPECT_FALSE(Checked(*editor, End::IDC_ROLLBACK));
    EXPECT_EQ(::GetFocus(), editor->GetDlgItem(End::IDC_COMMIT)->m_hWnd);

    struct Case {
        UINT click;
        int endType;
        int image;
    };
    // Starts with rollback because commit is already checked, so every click changes the choice.
    // Ending on rollback leaves the saved file different from the one opened.
    const Case cases[] = {
        {End::IDC_ROLLBACK, TTransCloseSpecification::kEndRollback, End::kRollbackImage},
        {End::IDC_COMMIT, TTransCloseSpecification::kEndCommit, End::kCommitImage},
        {End::IDC_ROLLBACK, TTransCloseSpecification::kEndRollback, End::kRollbackImage},
    };
    for (const Case& c : cases) {
        Click(*editor, c.click);
        EXPECT_EQ(EndAction().GetEndType(), c.endType) << c.click;
        // The normal and the selected image must both change, or the entry would show the old
        // choice in one of the two states.
        EXPECT_EQ(Image(end), std::make_pair(c.image, c.image)) << c.click;
    }

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TTransCloseSpecification*>(FindAction(*model, "CloseTransaction"));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->IsCommit());
    Close(editor);
}

TEST_F(TransactionEditors, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    // Closing a Begin editor writes its level even without a click, so this also shows that
    // writing back a known level leaves the saved text as it was.
    Close(OpenBegin());
    Close(OpenAs<End>(end));
    Close(OpenBegin(true));
    EXPECT_EQ(Save(path), original);
}

}  // namespace
