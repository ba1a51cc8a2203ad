// The Replace dialog in the assembled studio: its boxes, histories and place kept in the
// registry, Replace and Replace All in a text window, in an application file and in the actions
// of its tree, patterns that match empty texts, and a pattern that does not compile.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <string>
#include <vector>

#include "platform/core/afx_command_ids.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/dialogs/core/replace_rules.h"
#include "studio/dialogs/replace_fixture.h"
#include "support/child_process.h"

namespace modal = corvane::modal;
namespace dlg = corvane::dialogs;

namespace {

class ReplaceDialogStudio : public ReplaceStudio {
protected:
    std::string WindowText(UINT id) {
        CString text;
        dialog->GetDlgItem(id)->GetWindowText(text);
        return text.GetString();
    }
};

TEST_F(ReplaceDialogStudio, KeepsBothHistoriesAndThePlaceOfTheFindDialog) {
    OpenExample("properties.zaf");
    OpenDialog();
    EXPECT_EQ(WindowText(R::IDC_REPLACE), "&Replace");
    Type(R::IDC_FIND_TEXT, "nowhere-q");
    Type(R::IDC_REPLACE_TEXT, "here");
    EXPECT_EQ(ReplaceAll(), "The text was not found.");
    Type(R::IDC_REPLACE_TEXT, "There");
    EXPECT_EQ(ReplaceAll(), "The text was not found.");
    Type(R::IDC_REPLACE_TEXT, "here");
    EXPECT_EQ(ReplaceAll(), "The text was not found.");
    EXPECT_EQ(History(R::IDC_REPLACE_TEXT), (std::vector<std::string>{"here", "There"}));
    EXPECT_EQ(History(R::IDC_FIND_TEXT), (std::vector<std::string>{"nowhere-q"}));
    CRect rect;
    dialog->GetWindowRect(&rect);
    dialog->MoveWindow(140, 90, rect.Width(), rect.Height(), TRUE);
    CloseDialog();

    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    CString first;
    profile.GetString("ReplaceStrings", "String2", "", first);
    EXPECT_EQ(std::string(first.GetString()), "There");
    DWORD stored = 0;
    profile.GetDword("", "FindDlgPos", 0, &stored);
    EXPECT_EQ(stored, dlg::PackPosition(140, 90));

    // Back with its lists and place; the replace box itself starts empty.
    OpenDialog();
    EXPECT_EQ(History(R::IDC_REPLACE_TEXT), (std::vector<std::string>{"here", "There"}));
    EXPECT_EQ(History(R::IDC_FIND_TEXT), (std::vector<std::string>{"nowhere-q"}));
    EXPECT_EQ(WindowText(R::IDC_REPLACE_TEXT), "");
    dialog->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 140);
    EXPECT_EQ(rect.top, 90);

    // Answering No changes nothing and says nothing more.
    Type(R::IDC_FIND_TEXT, "Orders");
    modal::ExpectMessageBox("Are you sure you want to replace all occurrences of 'Orders' with ''?",
                            IDNO);
    EXPECT_EQ(Click(R::IDC_REPLACE_ALL).size(), 1u);
    EXPECT_TRUE(modal::VerifyAndClear());
    EXPECT_FALSE(document->IsModified());
}

TEST_F(ReplaceDialogStudio, ATextTypedAfterAReplaceAllIsTheOneUsed) {
    // Typed or picked from the history after a Replace All, then the dialog takes its target
    // anew (a click on it) before the next one: a text that begins an entry of the history, an
    // empty text, an older entry.
    struct Case {
        const char* typed;
        bool picked;
        const char* text;
    };
    const Case cases[] = {
        {"c", false, "one c two c\r"},
        {"", false, "one  two \r"},
        {"dog", true, "one dog two dog\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picked ? "picked '" : "typed '") + c.typed + "'");
        CRichEditView* view = OpenText(folder + "/typed.txt", "one fish two fish\r\n");
        ASSERT_NE(view, nullptr);
        OpenDialog();
        Choose(R::IDC_START_AT_TOP, true);
        Type(R::IDC_FIND_TEXT, "nowhere-q");
        Type(R::IDC_REPLACE_TEXT, "dog");
        EXPECT_EQ(ReplaceAll(), "The text was not found.");
        Type(R::IDC_FIND_TEXT, "fish");
        Type(R::IDC_REPLACE_TEXT, "cat");
        EXPECT_EQ(ReplaceAll(), "2 occurrences have been replaced.");
        Type(R::IDC_FIND_TEXT, "cat");
        if (c.picked) {
            auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(R::IDC_REPLACE_TEXT));
            const int entry = combo->FindStringExact(-1, c.typed);
            ASSERT_GE(entry, 0);
            combo->SetCurSel(entry);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(R::IDC_REPLACE_TEXT, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(combo->m_hWnd));
        } else {
            Type(R::IDC_REPLACE_TEXT, c.typed);
        }
        dialog->SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
        QApplication::processEvents();
        EXPECT_EQ(WindowText(R::IDC_REPLACE_TEXT), c.typed);
        modal::ExpectMessageBox(std::string("Are you sure you want to replace all occurrences of "
                                            "'cat' with '") +
                                    c.typed + "'?",
                                IDYES);
        modal::ExpectMessageBox("2 occurrences have been replaced.", IDOK);
        Click(R::IDC_REPLACE_ALL);
        EXPECT_TRUE(modal::VerifyAndClear());
        EXPECT_EQ(Text(view), c.text);
        CloseDialog();
        view->GetDocument()->SetModifiedFlag(FALSE);
        view->GetParentFrame()->SendMessage(WM_CLOSE);
        QApplication::processEvents();
    }
}

TEST_F(ReplaceDialogStudio, ReplaceStepsThroughATextWindowOneUndoableEditEach) {
    CRichEditView* view = OpenText(folder + "/notes.txt", "one fish two fish\r\nred fish\r\n");
    ASSERT_NE(view, nullptr);
    OpenDialog();
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeWindow);
    Type(R::IDC_FIND_TEXT, "fish");
    Type(R::IDC_REPLACE_TEXT, "cat");
    // No match yet: Replace finds the first.
    EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    EXPECT_EQ(std::string(view->GetRichEditCtrl().GetSelText()), "fish");
    EXPECT_EQ(Text(view), "one fish two fish\rred fish\r");
    EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    EXPECT_EQ(Text(view), "one cat two fish\rred fish\r");
    long start = 0;
    long end = 0;
    view->GetRichEditCtrl().GetSel(start, end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 16);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    view->GetRichEditCtrl().Undo();
    EXPECT_EQ(Text(view), "one fish two fish\rred fish\r");
    view->GetRichEditCtrl().Redo();
    EXPECT_EQ(Text(view), "one cat two fish\rred fish\r");

    // Replace All from the selection on: the selected match and those behind it; Start at top
    // is as it was.
    view->GetRichEditCtrl().SetSel(4, 4);
    Choose(R::IDC_START_AT_TOP, false);
    EXPECT_EQ(ReplaceAll(), "2 occurrences have been replaced.");
    EXPECT_EQ(Text(view), "one cat two cat\rred cat\r");
    EXPECT_EQ(dialog->IsDlgButtonChecked(R::IDC_START_AT_TOP), BST_UNCHECKED);
    // One Undo takes the whole Replace All back, one Redo does it again.
    view->GetRichEditCtrl().Undo();
    EXPECT_EQ(Text(view), "one cat two fish\rred fish\r");
    view->GetRichEditCtrl().Redo();
    EXPECT_EQ(Text(view), "one cat two cat\rred cat\r");
    // The end of the matches: the end message, and Start at top is ticked for the next.
    Type(R::IDC_FIND_TEXT, "cat");
    Type(R::IDC_REPLACE_TEXT, "dog");
    Choose(R::IDC_START_AT_TOP, true);
    EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    modal::ExpectMessageBox("Finished searching", IDOK);
    EXPECT_EQ(Click(R::IDC_REPLACE).size(), 1u);
    EXPECT_TRUE(modal::VerifyAndClear());
    EXPECT_EQ(Text(view), "one dog two dog\rred dog\r");
    EXPECT_EQ(dialog->IsDlgButtonChecked(R::IDC_START_AT_TOP), BST_CHECKED);
}

TEST_F(ReplaceDialogStudio, PatternsThatMatchEmptyTextsEndInEveryScope) {
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* text;  // the text window's result
    };
    const Case cases[] = {
        {"x*", "", "ab\rc\r"},
        {"^", "", "axxb\rc\r"},
        {"$", "", "axxb\rc\r"},
        // An empty match with a text put in: one step on past the text.
        {"x*", "-", "-a--b-\r-c-\r-"},
    };
    OpenExample("properties.zaf");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " by '" + c.replacement + "'");
        CRichEditView* view = OpenText(folder + "/empty.txt", "axxb\r\nc\r\n");
        ASSERT_NE(view, nullptr);
        OpenDialog();
        Choose(R::IDC_CURRENT_WINDOW);
        Choose(R::IDC_START_AT_TOP, true);
        Choose(R::IDC_REGULAR_EXPRESSION, true);
        Type(R::IDC_FIND_TEXT, c.pattern);
        Type(R::IDC_REPLACE_TEXT, c.replacement);
        EXPECT_NE(ReplaceAll().find("occurrences have been replaced."), std::string::npos);
        EXPECT_EQ(Text(view), c.text);
        EXPECT_EQ(Occurrences(Text(view), "x"), c.pattern[0] == 'x' ? 0 : 2);
        CloseDialog();
        view->GetDocument()->SetModifiedFlag(FALSE);
        view->GetParentFrame()->SendMessage(WM_CLOSE);
        QApplication::processEvents();

        // The application file's own texts and actions, and every file of the project.
        for (UINT scope : {R::IDC_CURRENT_FILE, R::IDC_ALL_FILES}) {
            frame->MDIActivate(window->GetParentFrame());
            QApplication::processEvents();
            OpenDialog();
            Choose(scope);
            Choose(R::IDC_START_AT_TOP, true);
            Choose(R::IDC_REGULAR_EXPRESSION, true);
            Type(R::IDC_FIND_TEXT, c.pattern);
            Type(R::IDC_REPLACE_TEXT, c.replacement);
            const std::string said = ReplaceAll();
            EXPECT_TRUE(said.find("occurrences have been replaced.") != std::string::npos ||
                        said == "The text was not found.")
                << said;
            CloseDialog();
            // The action's name and comments, each character set apart once.
            if (scope == R::IDC_CURRENT_FILE && *c.replacement != '\0') {
                EXPECT_EQ(Occurrences(Save(path), "-R-e-m-e-m-b-e-r-"), 3);
            }
        }
    }
}

TEST_F(ReplaceDialogStudio, AnExpressionThatDoesNotCompileSaysWhy) {
    CRichEditView* view = OpenText(folder + "/notes.txt", "a(b\r\n");
    ASSERT_NE(view, nullptr);
    OpenDialog();
    Choose(R::IDC_REGULAR_EXPRESSION, true);
    Type(R::IDC_FIND_TEXT, "a(");
    Type(R::IDC_REPLACE_TEXT, "z");
    const std::string said = ReplaceAll();
    EXPECT_EQ(said.rfind("\"a(\" is not a valid regular expression: ", 0), 0u) << said;
    EXPECT_GT(said.size(), std::string("\"a(\" is not a valid regular expression: ").size());
    modal::ExpectMessageBox("is not a valid regular expression", IDOK);
    EXPECT_EQ(Click(R::IDC_REPLACE).size(), 1u);
    EXPECT_TRUE(modal::VerifyAndClear());
    EXPECT_EQ(Text(view), "a(b\r");
}

TEST_F(ReplaceDialogStudio, ReplaceAllInAFileRewritesTextsNamesAndFileTexts) {
    OpenExample("properties.zaf");
    const std::string before = corvane::test::ReadFile(path);
    OpenDialog();
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeFile);
    Choose(R::IDC_START_AT_TOP, true);
    Choose(R::IDC_MATCH_CASE, true);
    Type(R::IDC_FIND_TEXT, "Remember");
    Type(R::IDC_REPLACE_TEXT, "Recall");
    // The action's name and its comments; the tree's reference to it follows the name.
    ASSERT_EQ(Occurrences(before, "Remember"), 3);
    EXPECT_EQ(ReplaceAll(), "2 occurrences have been replaced.");
    EXPECT_NE(Item("Recall"), nullptr);
    EXPECT_TRUE(document->IsModified());
    const std::string saved = Save(path);
    EXPECT_EQ(Occurrences(saved, "Remember"), 0);
    EXPECT_EQ(Occurrences(saved, "Recall"), 3 + Occurrences(before, "Recall"));
}

TEST_F(ReplaceDialogStudio, ReplaceAllInAFileIsOneStepOfTheTreesUndo) {
    OpenExample("properties.zaf");
    const std::string original = Save(path);
    OpenDialog();
    Choose(R::IDC_START_AT_TOP, true);
    Choose(R::IDC_MATCH_CASE, true);
    Choose(R::IDC_REGULAR_EXPRESSION, true);
    // Names the program refers to, the comments of several actions and the file's own comments.
    Type(R::IDC_FIND_TEXT, "Remember|Orders|the");
    Type(R::IDC_REPLACE_TEXT, "X");
    ASSERT_NE(ReplaceAll().find("occurrences have been replaced"), std::string::npos);
    CloseDialog();
    const std::string replaced = Save(path);
    ASSERT_EQ(Occurrences(replaced, "Remember"), 0);
    ASSERT_NE(Occurrences(original, "Orders of the sample"), 0);
    ASSERT_EQ(Occurrences(replaced, "the"), 0);
    auto edit = [&](UINT command) {
        Tree().SetFocus();
        window->SendMessage(WM_COMMAND, command, 0);
        QApplication::processEvents();
        return Save(path);
    };
    EXPECT_EQ(edit(ID_EDIT_UNDO), original);
    EXPECT_EQ(edit(ID_EDIT_REDO), replaced);
    EXPECT_EQ(edit(ID_EDIT_UNDO), original);
    EXPECT_NE(Item("Remember"), nullptr);
    EXPECT_EQ(Item("X"), nullptr);
}

TEST_F(ReplaceDialogStudio, ReplaceAllInAClassFileTakesEachListedMethod) {
    const std::string file = CopyExample("two_classes.zcf", "two_classes.zcf");
    const std::string before = corvane::test::ReadFile(file);
    CDocument* classFile = app->OpenDocumentFile(file.c_str());
    ASSERT_NE(classFile, nullptr);
    QApplication::processEvents();
    OpenDialog();
    Choose(R::IDC_CURRENT_FILE);
    Choose(R::IDC_START_AT_TOP, true);
    Choose(R::IDC_MATCH_CASE, true);
    // The methods the methods view lists, those of the class it shows (Cart): each one's action
    // and its No Results page, and a parameter's comments. Customer's stay as they were.
    Type(R::IDC_FIND_TEXT, "Nothing to show|How many");
    Choose(R::IDC_REGULAR_EXPRESSION, true);
    Type(R::IDC_REPLACE_TEXT, "Empty");
    ASSERT_EQ(Occurrences(before, "Nothing to show"), 5);
    ASSERT_EQ(Occurrences(before, "How many"), 1);
    EXPECT_EQ(ReplaceAll(), "4 occurrences have been replaced.");
    EXPECT_TRUE(classFile->IsModified());
    ASSERT_TRUE(classFile->OnSaveDocument(file.c_str()));
    const std::string saved = corvane::test::ReadFile(file);
    EXPECT_EQ(Occurrences(saved, "How many"), 0);
    EXPECT_EQ(Occurrences(saved, "Nothing to show"), 2);
    EXPECT_EQ(
        Occurrences(saved, "Customer.Greet.Hello.NoResults\" Type=\"HTML\"><![CDATA[<p>Nothing"),
        1);
    EXPECT_EQ(Occurrences(saved, "Empty"), 4);
    std::string out;
    EXPECT_EQ(corvane::test::RunCommand("xmllint --noout " + corvane::test::Quoted(file), &out), 0)
        << out;
}

TEST_F(ReplaceDialogStudio, ReplaceInAFileChangesTheShownMatchUnlessTheFileRefuses) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        path = CopyExample("properties.zaf", readOnly ? "locked.zaf" : "open.zaf");
        if (readOnly)
            chmod(path.c_str(), 0444);
        Open(path);
        frame->ShowPropertyWindow(TRUE);
        QApplication::processEvents();
        OpenDialog();
        EXPECT_EQ(dialog->GetScope(), dlg::kScopeFile);
        Type(R::IDC_FIND_TEXT, "remember");
        Type(R::IDC_REPLACE_TEXT, "Recall");
        // The first press finds the action's name in the tree; a read-only file says so once,
        // when the walk first takes the actions.
        if (readOnly)
            modal::ExpectMessageBox("read-only", IDOK);
        Click(R::IDC_REPLACE);
        EXPECT_TRUE(modal::VerifyAndClear());
        EXPECT_EQ(dialog->GetMatch().GetPropertyId(), 1);
        EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
        // Either way on to the comments.
        EXPECT_EQ(dialog->GetMatch().GetPropertyId(), 2);
        EXPECT_EQ(Item("Recall") != nullptr, !readOnly);
        EXPECT_EQ(Item("Remember") != nullptr, readOnly);
        modal::ExpectMessageBox("Finished searching", IDOK);
        Click(R::IDC_REPLACE);
        EXPECT_TRUE(modal::VerifyAndClear());
        // After a replacement the next search starts at the top.
        if (!readOnly) {
            EXPECT_EQ(dialog->IsDlgButtonChecked(R::IDC_START_AT_TOP), BST_CHECKED);
        }
        CActionItem* item = Item(readOnly ? "Remember" : "Recall");
        ASSERT_NE(item, nullptr);
        CText comments;
        item->GetSpecification()->GetPropertyText(comments, 2, 0);
        EXPECT_EQ(std::string(comments.GetString()).rfind(readOnly ? "Remembers" : "Recalls", 0),
                  0u);
        EXPECT_EQ(document->IsModified() != FALSE, !readOnly);
        CloseDialog();
        if (!readOnly) {
            const std::string saved = Save(path);
            EXPECT_EQ(Occurrences(saved, "Remember"), 0);
        }
        document->SetModifiedFlag(FALSE);
        document->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(ReplaceDialogStudio, ReplaceAllReachesAnActionsPages) {
    OpenExample("catalogue.zaf");
    OpenDialog();
    Choose(R::IDC_START_AT_TOP, true);
    Choose(R::IDC_MATCH_CASE, true);
    Type(R::IDC_FIND_TEXT, "VAR products");
    Type(R::IDC_REPLACE_TEXT, "VAR goods");
    EXPECT_EQ(ReplaceAll(), "1 occurrences have been replaced.");
    CloseDialog();
    const std::string saved = Save(path);
    EXPECT_NE(saved.find("<![CDATA[<h1>Products</h1><@VAR goods>]]>"), std::string::npos);
    EXPECT_EQ(Occurrences(saved, "VAR products"), 0);
}

TEST_F(ReplaceDialogStudio, ASmartEditOutsideAnyEditorIsTheTextSearchedAndChanged) {
    // A smart edit in a window of its own, nothing open in the studio: the edit itself is the
    // current window, also after a click on the dialog and after the end of a search.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420,
                               300, nullptr, nullptr));
    CSmartEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN,
                            CRect(10, 10, 400, 200), &owner, 2001));
    edit.SetWindowText("one fish two fish\r\nred fish");
    const auto text = [&edit] {
        CString now;
        edit.GetWindowText(now);
        return std::string(now.GetString());
    };
    const auto selected = [&edit, &text] {
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        return text().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    };
    // Open before the edit has the focus: nothing to search but the project.
    OpenDialog();
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeProject);
    EXPECT_FALSE(dialog->GetDlgItem(R::IDC_CURRENT_WINDOW)->IsWindowEnabled());
    // The Replace command again from the edit with a selection.
    owner.GetWidget()->activateWindow();
    edit.SetFocus();
    edit.SetSel(4, 8);
    QApplication::processEvents();
    OpenDialog();
    // The selection became the text to find.
    EXPECT_EQ(WindowText(R::IDC_FIND_TEXT), "fish");
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeWindow);
    EXPECT_TRUE(dialog->GetDlgItem(R::IDC_CURRENT_WINDOW)->IsWindowEnabled());
    EXPECT_TRUE(dialog->GetDlgItem(R::IDC_FIND_NEXT)->IsWindowEnabled());

    Type(R::IDC_REPLACE_TEXT, "cat");
    // Find Next from the top selects the first match; Replace changes it and selects the next.
    EXPECT_TRUE(Click(R::IDC_FIND_NEXT).empty());
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 8);
    EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    EXPECT_EQ(text(), "one cat two fish\r\nred fish");
    edit.GetSel(start, end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(selected(), "fish");
    EXPECT_TRUE(edit.CanUndo());
    // A click on the dialog takes the target anew: the focus is there now, the edit stays.
    EXPECT_TRUE(dialog->IsChild(CWnd::GetFocus()));
    dialog->SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    QApplication::processEvents();
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeWindow);
    EXPECT_TRUE(Click(R::IDC_REPLACE).empty());
    EXPECT_EQ(text(), "one cat two cat\r\nred fish");
    // The match on the next line, then the end of the search; the edit is still the target.
    EXPECT_EQ(selected(), "fish");
    modal::ExpectMessageBox("Finished searching", IDOK);
    EXPECT_EQ(Click(R::IDC_REPLACE).size(), 1u);
    EXPECT_TRUE(modal::VerifyAndClear());
    EXPECT_EQ(text(), "one cat two cat\r\nred cat");
    EXPECT_EQ(dialog->GetScope(), dlg::kScopeWindow);

    // Replace All from the selection's start: a selected match is replaced as well.
    Type(R::IDC_FIND_TEXT, "cat");
    Type(R::IDC_REPLACE_TEXT, "dog");
    Choose(R::IDC_START_AT_TOP, false);
    edit.SetSel(12, 15);
    EXPECT_EQ(ReplaceAll(), "2 occurrences have been replaced.");
    EXPECT_EQ(text(), "one cat two dog\r\nred dog");
    // The edit's one Undo takes back every replacement of the Replace All.
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(text(), "one cat two cat\r\nred cat");
    edit.SetSel(12, 15);
    EXPECT_EQ(ReplaceAll(), "2 occurrences have been replaced.");
    EXPECT_EQ(ReplaceAll(), "The text was not found.");
    Choose(R::IDC_START_AT_TOP, true);
    EXPECT_EQ(ReplaceAll(), "1 occurrences have been replaced.");
    EXPECT_EQ(text(), "one dog two dog\r\nred dog");
    CloseDialog();
    owner.DestroyWindow();
}

}  // namespace
