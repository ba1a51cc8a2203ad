// The action tree's Edit commands on examples/every_action.zaf in the assembled studio: copy and
// paste, delete and its question, the Branch rule, Undo of each step (also from the keyboard
// after a menu was opened and closed) and renaming; every result saved, checked with xmllint and
// read back with python's xml.etree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <string>

#include "model/action_harness.h"
#include "model/jump_actions.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/message_box.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/editors/action_window.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"

namespace {

constexpr UINT kDelete = 57632;
constexpr UINT kCut = 57635;
constexpr UINT kUndo = 57643;

class ActionClipboard : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "every_action.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        original = ProgramNesting(path);
        ASSERT_NE(original.find("Notify(SendReport WriteLog)"), std::string::npos) << original;
        Tree().SetFocus();
        corvane::editors::ActionClipboard().Clear();
    }
    void TearDown() override {
        corvane::editors::ActionClipboard().Clear();
        EditorFramesStudio::TearDown();
    }
    HTREEITEM Entry(const char* name) { return Tree().FindEntryByName(name); }
    void Select(std::initializer_list<const char*> names) {
        Tree().ClearSelection();
        for (const char* name : names)
            Tree().SelectItem(name != nullptr ? Entry(name) : Tree().GetFileEntry(),
                              TVXSEL_SELECT | TVXSEL_CARET);
    }
    void Command(UINT id) {
        Tree().SetFocus();
        window->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    // Saves, checks the bytes with xmllint and answers the program's nesting.
    std::string Saved() {
        window->CommitActions();
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        EXPECT_EQ(modeltest::RunXmllint(corvane::test::ReadFile(path)), 0);
        return ProgramNesting(path);
    }
    std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
    // GoBack becomes a Branch to Notify in this file.
    void BranchToNotify() {
        CActionItem* pGoBack = Item("GoBack");
        auto* pBranch = dynamic_cast<TBranchSpecification*>(pGoBack->GetSpecification());
        ASSERT_NE(pBranch, nullptr);
        pBranch->SetActionName(CText("Notify"));
        pBranch->SetDocumentName(CText(""));
        pBranch->SetFullName(CText(""));
        pGoBack->SetBranchTarget("");
    }
    CString BranchTarget() {
        auto* pBranch = dynamic_cast<TBranchSpecification*>(Item("GoBack")->GetSpecification());
        return CString(pBranch->GetActionName().GetString());
    }

    std::string path;
    std::string original;
};

TEST_F(ActionClipboard, PasteGivesRenamedCopiesWithTheirChildrenAndUndoTakesThemBack) {
    // Notify and one of its children: the subtree is copied once.
    Select({"Notify", "WriteLog"});
    Command(kCopy);
    ASSERT_EQ(corvane::editors::ActionClipboard().m_items.GetCount(), 3);
    EXPECT_FALSE(document->IsModified());

    // After an action: the copies go below it, at its level.
    Select({"Welcome"});
    Command(kPaste);
    EXPECT_TRUE(document->IsModified());
    const std::string once =
        Replace(original, "Welcome ", "Welcome Notify1(SendReport1 WriteLog1) ");
    EXPECT_EQ(Saved(), once);
    // Into a container: at its end; the clipboard keeps its names, so the next copies count on.
    Select({"AnyFound"});
    Command(kPaste);
    EXPECT_EQ(Saved(), Replace(once, "AnyFound(ShowProducts)",
                               "AnyFound(ShowProducts Notify2(SendReport2 WriteLog2))"));
    // The copies are actions of their own: their markers are new, their names in the file.
    EXPECT_NE(Item("Notify2"), nullptr);
    EXPECT_EQ(Item("SendReport2")->GetParentLink(), "Notify2");

    Command(kUndo);
    EXPECT_EQ(Saved(), once);
    EXPECT_EQ(Item("Notify2"), nullptr);
    EXPECT_FALSE(Tree().CanUndo());

    // With the file entry selected: at the end of the file.
    Select({nullptr});
    Command(kPaste);
    EXPECT_EQ(Saved(), once + " Notify2(SendReport2 WriteLog2)");
}

// A paste taken back leaves the file's names as the paste found them, and the next paste starts
// from there; a name that changed or left meanwhile counts as it is now.
TEST_F(ActionClipboard, PastesAfterAnUndoNameTheCopiesByTheFileAsItIsThen) {
    Select({"Notify"});
    Command(kCopy);
    // As after a save: a paste taken back leaves the tree as synced.
    ASSERT_TRUE(Tree().SyncItemListWithTree());
    const auto pasteAfterWelcome = [&] {
        Select({"Welcome"});
        Command(kPaste);
    };
    for (int i = 0; i < 3; ++i) {
        pasteAfterWelcome();
        EXPECT_NE(Item("Notify1"), nullptr) << i;
        EXPECT_EQ(Item("Notify2"), nullptr) << i;
        Command(kUndo);
        EXPECT_EQ(Item("Notify1"), nullptr) << i;
    }

    // Taken by a rename after the undo: the copy takes the next number.
    Item("Retry")->SetName("Notify1");
    pasteAfterWelcome();
    EXPECT_NE(Item("Notify2"), nullptr);
    EXPECT_NE(Item("SendReport1"), nullptr);
    Command(kUndo);
    // Given back by a rename: the number is free again.
    Item("Notify1")->SetName("Retry");
    pasteAfterWelcome();
    EXPECT_EQ(Saved(), Replace(original, "Welcome ", "Welcome Notify1(SendReport1 WriteLog1) "));
}

TEST_F(ActionClipboard, UndoOfAPasteClosesTheCopysOpenEditors) {
    Select({"CloseTransaction"});
    Command(kCopy);
    Select({"Welcome"});
    Command(kPaste);
    CActionItem* pCopy = Item("CloseTransaction1");
    ASSERT_NE(pCopy, nullptr);
    CActionWindow* pFrameEditor = OpenEditor(pCopy);
    CActionWindow* pPaneEditor = OpenEditor(pCopy, true);
    ASSERT_NE(pFrameEditor, nullptr);
    ASSERT_NE(pPaneEditor, nullptr);
    const HWND hFrame = pFrameEditor->GetParentFrame()->GetSafeHwnd();
    document->SetSelectedAction(pCopy);

    // The user comes back to the file's window.
    frame->MDIActivate(window->GetParentFrame());
    Command(kUndo);
    QApplication::processEvents();
    EXPECT_EQ(Item("CloseTransaction1"), nullptr);
    EXPECT_FALSE(::IsWindow(hFrame));
    // The pane editor outlives the item and knows it is gone.
    EXPECT_EQ(pPaneEditor->GetActionItem(), nullptr);
    EXPECT_EQ(document->GetSelectedAction(), nullptr);
    pPaneEditor->SaveAction();
    EXPECT_EQ(Saved(), original);
    Close(pPaneEditor);
}

TEST_F(ActionClipboard, DeleteAsksAndUndoPutsTheSubtreeBack) {
    Select({"Notify"});
    corvane::modal::ExpectMessageBox("Are you sure you want to delete the selected action(s)?",
                                     IDNO);
    Command(kDelete);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_NE(Entry("Notify"), nullptr);
    EXPECT_FALSE(document->IsModified());

    corvane::modal::ExpectMessageBox("Are you sure you want to delete the selected action(s)?",
                                     IDYES);
    Command(kDelete);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(document->IsModified());
    const std::string without = Replace(original, "Notify(SendReport WriteLog) ", "");
    EXPECT_EQ(Saved(), without);

    Command(kUndo);
    EXPECT_EQ(Saved(), original);
    EXPECT_NE(Item("WriteLog"), nullptr);
    EXPECT_EQ(Tree().GetParentItem(Entry("WriteLog")), Entry("Notify"));

    // Cut: the same, and the clipboard holds the actions for a paste elsewhere.
    Select({"Retry"});
    Command(kCut);
    EXPECT_EQ(Saved(), Replace(original, "Retry(StopRetry) ", ""));
    Select({nullptr});
    Command(kPaste);
    EXPECT_EQ(Saved(), Replace(original, "Retry(StopRetry) ", "") + " Retry(StopRetry)");
}

TEST_F(ActionClipboard, CtrlDeleteDeletesWithoutAskingAndMarksTheFile) {
    Select({"Notify"});
    const size_t shown = corvane::modal::Records().size();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(corvane::modal::Records().size(), shown);
    EXPECT_EQ(Entry("Notify"), nullptr);
    // The file knows, so closing asks to save instead of losing the deletion.
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(Saved(), Replace(original, "Notify(SendReport WriteLog) ", ""));
}

TEST_F(ActionClipboard, ABranchTargetIsNotDeletedAlone) {
    BranchToNotify();
    // The target's child selected: the Branch's target goes with it only through its parent,
    // so this one may go.
    Select({"WriteLog"});
    Tree().DeleteSelection();
    EXPECT_EQ(Entry("WriteLog"), nullptr);

    Select({"Notify"});
    corvane::modal::ExpectMessageBox(
        "Couldn't delete the selected action \"Notify\" because this action is the destination "
        "of a branch action \"GoBack\".",
        IDOK);
    Tree().DeleteSelection();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_NE(Entry("Notify"), nullptr);

    // With the Branch selected as well, both go.
    Select({"Notify", "GoBack"});
    Tree().DeleteSelection();
    EXPECT_EQ(Entry("Notify"), nullptr);
    EXPECT_EQ(Entry("GoBack"), nullptr);
}

TEST_F(ActionClipboard, RenameInPlaceMarksTheFileAndBranchTargetsFollowBothWays) {
    BranchToNotify();
    Select({"Notify"});
    QWidget* tree = QApplication::focusWidget();
    ASSERT_NE(tree, nullptr);
    QTest::keyClick(tree, Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_TRUE(Tree().IsRenameEditorShown());
    CHitsEditor* pEditor = Tree().GetRenameEditor();
    EXPECT_EQ(CWnd::GetFocus(), pEditor);

    // A name another action has, case aside: a beep, and the editor stays for a correction.
    ResetBeepCount();
    pEditor->SetWindowText("welcome");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_TRUE(Tree().IsRenameEditorShown());
    EXPECT_NE(Item("Notify"), nullptr);

    pEditor->SetWindowText("Announce");
    document->SetModifiedFlag(FALSE);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(Tree().IsRenameEditorShown());
    EXPECT_EQ(Tree().GetItemText(Entry("Announce")), "Announce");
    EXPECT_EQ(BranchTarget(), "Announce");
    // The file knows: the new name is saved, the children follow.
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(Saved(),
              Replace(original, "Notify(SendReport WriteLog)", "Announce(SendReport WriteLog)"));

    Command(kUndo);
    EXPECT_NE(Item("Notify"), nullptr);
    EXPECT_EQ(BranchTarget(), "Notify");
    EXPECT_EQ(Saved(), original);
}

TEST_F(ActionClipboard, ASecondClickOnTheFocusedLabelStartsARename) {
    Select({"Welcome"});
    QWidget* tree = Tree().GetClientWidget();
    ASSERT_NE(tree, nullptr);
    CRect label;
    ASSERT_TRUE(Tree().GetItemRect(Entry("Welcome"), TVXIR_LABEL, &label));
    CPoint centre = label.CenterPoint();
    Tree().ClientToScreen(&centre);
    const QPoint at = tree->mapFromGlobal(QPoint(centre.x, centre.y));
    const int wait = static_cast<int>(::GetDoubleClickTime()) + 60;

    // A click on the label of an entry that was not focused only selects it.
    Select({"SetDefaults"});
    QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(wait);
    EXPECT_FALSE(Tree().IsRenameEditorShown());
    ASSERT_EQ(Tree().GetFocusedItem(), Entry("Welcome"));

    QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(wait);
    ASSERT_TRUE(Tree().IsRenameEditorShown());
    CString text;
    Tree().GetRenameEditor()->GetWindowText(text);
    EXPECT_EQ(text, "Welcome");
    QTest::keyClick(Tree().GetRenameEditor()->GetWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Tree().IsRenameEditorShown());
    EXPECT_NE(Item("Welcome"), nullptr);
}

// A click that brings the focus back to the tree is no second click on its caret entry: it
// starts no rename, so Ctrl+V after it pastes actions instead of filling a name. A second click
// still arms the rename, and a key pressed before it opens drops it.
TEST_F(ActionClipboard, AClickThatBringsTheFocusBackStartsNoRenameForCtrlVToFill) {
    Select({"Welcome"});
    Command(kCopy);
    QWidget* tree = Tree().GetClientWidget();
    ASSERT_NE(tree, nullptr);
    const int wait = static_cast<int>(::GetDoubleClickTime()) + 60;
    const auto labelOf = [&](const char* name) {
        CRect label;
        EXPECT_TRUE(Tree().GetItemRect(Entry(name), TVXIR_LABEL, &label));
        CPoint centre = label.CenterPoint();
        Tree().ClientToScreen(&centre);
        return tree->mapFromGlobal(QPoint(centre.x, centre.y));
    };
    struct Case {
        const char* what;
        int clicks;                // on the label of the selected entry, the focus elsewhere
        bool pasteBeforeTheTimer;  // Ctrl+V at once after the clicks, else after the wait
        const char* pasted;
    };
    const Case cases[] = {
        {"one click taking the focus back", 1, false, "Welcome1"},
        {"a second click, then Ctrl+V at once", 2, true, "Welcome2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select({"Notify"});
        // The focus leaves the tree, as for a menu, a dialog or another window.
        frame->SetFocus();
        QApplication::processEvents();
        ASSERT_NE(CWnd::GetFocus(), &Tree());
        for (int i = 0; i < c.clicks; ++i) {
            if (i > 0)
                QTest::qWait(wait);  // slow: no double click
            QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, labelOf("Notify"));
        }
        ASSERT_EQ(CWnd::GetFocus(), &Tree());
        if (!c.pasteBeforeTheTimer) {
            QTest::qWait(wait);
            EXPECT_FALSE(Tree().IsRenameEditorShown()) << "the click started a rename";
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(wait);
        QApplication::processEvents();
        EXPECT_FALSE(Tree().IsRenameEditorShown());
        EXPECT_NE(Item(c.pasted), nullptr) << "Ctrl+V pasted no action";
        EXPECT_NE(Item("Notify"), nullptr) << "the selected action was renamed";
    }
}

// A menu of the frame opened by a click on its title and closed with Escape gives the focus back
// to the tree, whose keys work on at once: Ctrl+Z undoes the deletion made before.
TEST_F(ActionClipboard, TheTreeKeepsTheFocusOverAMenuClosedWithEscape) {
    Select({"Welcome"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(Item("Welcome"), nullptr);

    QToolButton* title = nullptr;
    for (QToolButton* button : frame->GetMainWindow()->findChildren<QToolButton*>()) {
        if (button->isVisible() && button->defaultAction() != nullptr &&
            button->defaultAction()->menu() != nullptr &&
            button->defaultAction()->text() == "&Edit")
            title = button;
    }
    ASSERT_NE(title, nullptr) << "no Edit menu title";
    bool closed = false;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            closed = true;
            escape.stop();
        }
    });
    escape.start(5);
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_TRUE(corvane::test::WaitFor([&] { return closed; }, 2000)) << "the menu never opened";
    // The offscreen platform made the menu the active window; the activation goes back to the
    // main window, as the window system gives it back when a popup closes.
    QWidget* main = frame->GetMainWindow();
    ASSERT_TRUE(corvane::test::WaitFor(
        [&] {
            if (QApplication::activeWindow() == main)
                return QApplication::focusWidget() != nullptr;
            main->activateWindow();
            return false;
        },
        2000));

    EXPECT_EQ(CWnd::GetFocus(), &Tree());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(corvane::win::HandleOfWidget(QApplication::focusWidget()), Tree().m_hWnd);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(Item("Welcome"), nullptr) << "Ctrl+Z did not undo the deletion";
    EXPECT_EQ(Saved(), original);
}

TEST_F(ActionClipboard, ARenameFromOutsideSaysWhatIsWrong) {
    Select({"Welcome"});
    const struct {
        const char* name;
        const char* message;  // null: renamed
    } cases[] = {
        {"has blank", "The action name can only include alphabetic charactesr"},
        {"abcdefghijabcdefghijabcdefghij12", "the maximum length would be exceeded"},
        {"Greeting", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.message != nullptr)
            corvane::modal::ExpectMessageBox(c.message, IDOK);
        EXPECT_EQ(Tree().RenameSelected(c.name), c.message == nullptr);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }
    EXPECT_NE(Item("Greeting"), nullptr);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(ActionClipboard, AMoveIsTakenBackToItsOldPlace) {
    // A move as drops record it: origins first, then the step.
    CActionTreeCtrl& tree = Tree();
    tree.UndoState().ClearMoves();
    for (const char* name : {"SendReport", "Welcome"}) {
        tree.RecordMoveOrigin(Entry(name));
        tree.MoveEntry(Entry(name), Entry("Retry"), TVI_LAST);
    }
    tree.UndoState().SetLast(corvane::editors::kUndoMove);
    std::string moved = Replace(original, "Welcome ", "");
    moved = Replace(moved, "Notify(SendReport WriteLog)", "Notify(WriteLog)");
    moved = Replace(moved, "Retry(StopRetry)", "Retry(StopRetry SendReport Welcome)");
    EXPECT_EQ(Saved(), moved);
    Command(kUndo);
    EXPECT_EQ(Saved(), original);
}

// The item list as a sync must leave it: every item in tree order, each with the names of its
// parent (empty under the file entry) and of its previous sibling.
std::string TreeOrder(CActionTreeCtrl& tree, HTREEITEM hParent) {
    std::string out;
    const CActionItem* pParent = hParent != tree.GetFileEntry() ? tree.ItemOf(hParent) : nullptr;
    CString before;
    for (HTREEITEM hChild = tree.GetChildItem(hParent); hChild != nullptr;
         hChild = tree.GetNextSiblingItem(hChild)) {
        const CActionItem* pItem = tree.ItemOf(hChild);
        out += std::string(pItem->GetName()) + "<" +
               (pParent != nullptr ? pParent->GetName().GetString() : "") + "<" +
               before.GetString() + "\n" + TreeOrder(tree, hChild);
        before = pItem->GetName();
    }
    return out;
}

std::string ListOrder(const CPtrList& list) {
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const auto* pItem = static_cast<const CActionItem*>(list.GetNext(pos));
        out += std::string(pItem->GetName()) + "<" + pItem->GetParentLink().GetString() + "<" +
               pItem->GetPrecedingLink().GetString() + "\n";
    }
    return out;
}

TEST_F(ActionClipboard, TheItemListFollowsEveryChangeOfTheTreeAndTheNames) {
    CActionTreeCtrl& tree = Tree();
    CPtrList& list = *tree.GetItemList();
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        // As an editor's name field renames: the next sibling's link follows.
        {"rename", [&] { Item("Welcome")->SetName("Greeting"); }},
        {"move", [&] { tree.MoveEntry(Entry("SendReport"), Entry("Retry"), TVI_FIRST); }},
        {"paste",
         [&] {
             Select({"Notify"});
             Command(kCopy);
             Select({"Greeting"});
             Command(kPaste);
         }},
        {"undo of the paste", [&] { Command(kUndo); }},
        {"delete",
         [&] {
             Select({"Retry"});
             tree.DeleteSelection();
         }},
        {"undo of the delete", [&] { Command(kUndo); }},
        {"an item taken out of the list", [&] { list.RemoveTail(); }},
        {"the list reordered", [&] { list.AddTail(list.RemoveHead()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(tree.SyncItemListWithTree());
        EXPECT_EQ(ListOrder(list), TreeOrder(tree, tree.GetFileEntry()));
    }
}

TEST_F(ActionClipboard, TheEditCommandsLeaveAFocusedEditUnmarked) {
    // An edit control of the window's frame with the focus: the commands' enabling asks it
    // nothing that changes it.
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), window, 4711));
    edit.SetWindowText("text");
    edit.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &edit);
    EXPECT_TRUE(Tree().CanEditCommand(kDelete));
    EXPECT_FALSE(Tree().CanEditCommand(kCopy));
    EXPECT_EQ(edit.SendMessage(EM_GETMODIFY, 0, 0), 0);
    // Select All goes to the edit, not the tree.
    Tree().OnEditCommand(24634);
    EXPECT_EQ(static_cast<DWORD>(edit.SendMessage(EM_GETSEL, 0, 0)), MAKELONG(0, 4));
    EXPECT_EQ(Tree().GetSelectedCount(), 0u);
    edit.DestroyWindow();
}

}  // namespace
