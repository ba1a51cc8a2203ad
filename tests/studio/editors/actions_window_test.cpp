// The actions window of an application file as the program shows it: examples/every_action.zaf
// in its Actions tab as the five-column tree, opening an action's editor by keys, clicks and
// message, committing the tree into the file, and the question about outside changes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/query_specification.h"
#include "platform/win32/messages.h"
#include "storage/atomic_save.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/window_probes.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/core/window_messages.h"

namespace {

class ActionsWindow : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        path = CopyExample("every_action.zaf", "every_action.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
    }
    HTREEITEM Entry(const char* name) {
        CActionItem* pItem = Item(name);
        return pItem != nullptr ? pItem->GetTreeEntry(1) : nullptr;
    }
    void SelectOnly(HTREEITEM hEntry) {
        Tree().SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    }

    std::string path;
};

TEST_F(ActionsWindow, EveryActionShowsAsTheFiveColumnTree) {
    CActionTreeCtrl& tree = Tree();
    EXPECT_EQ(tree.GetColumnCount(), 5);
    ASSERT_EQ(window->GetActionItemList()->GetCount(), 30);
    EXPECT_EQ(tree.GetCount(), 31u);
    HTREEITEM hFile = tree.GetFileEntry();
    ASSERT_NE(hFile, nullptr);
    EXPECT_EQ(tree.GetRootItem(), hFile);
    EXPECT_EQ(tree.GetItemText(hFile), "every_action.zaf");
    EXPECT_TRUE(tree.IsExpanded(hFile));
    EXPECT_EQ(tree.GetItemText(hFile, 4),
              "An application that uses every kind of action once.\r\nOpen it to see how each "
              "action is set up.");

    struct Case {
        const char* name;
        const char* parent;  // null: the file entry
        const char* flags;
        const char* objectOrSource;
        const char* comments;
    };
    const Case cases[] = {
        {"Welcome", nullptr, "7", "", "Greets the visitor"},
        {"SetDefaults", nullptr, "6", "", "Sets the page size for this visit"},
        {"FindProducts", nullptr, "7", nullptr, "Looks up the products of the chosen category"},
        {"ShowProducts", "AnyFound", nullptr, "", nullptr},
        {"FewFound", nullptr, nullptr, "", nullptr},
        {"NoneFound", nullptr, nullptr, "", nullptr},
        {"AddProduct", "FewFound", nullptr, nullptr, nullptr},
        {"WriteLog", "Notify", nullptr, "", nullptr},
        {"RunJava", "EachItem", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CActionItem* pItem = Item(c.name);
        ASSERT_NE(pItem, nullptr);
        HTREEITEM hEntry = pItem->GetTreeEntry(1);
        ASSERT_NE(hEntry, nullptr);
        EXPECT_EQ(pItem->GetTree(1), &tree);
        EXPECT_EQ(tree.GetItemData(hEntry), reinterpret_cast<DWORD_PTR>(pItem));
        EXPECT_EQ(tree.GetParentItem(hEntry), c.parent != nullptr ? Entry(c.parent) : hFile);
        EXPECT_EQ(tree.GetItemText(hEntry), c.name);
        int image = -1;
        int selected = -1;
        tree.GetItemImage(hEntry, image, selected);
        EXPECT_EQ(image,
                  corvane::controls::ActionItemImage(pItem->GetType(), pItem->GetSpecification()));
        EXPECT_EQ(selected, image + 1);
        if (c.flags != nullptr) {
            EXPECT_EQ(tree.GetItemText(hEntry, 1), c.flags);
        }
        CString summary;
        pItem->GetSummaryLine(summary);
        EXPECT_EQ(tree.GetItemText(hEntry, 2), summary);
        if (c.objectOrSource != nullptr) {
            EXPECT_EQ(tree.GetItemText(hEntry, 3), c.objectOrSource);
        }
        if (c.comments != nullptr) {
            EXPECT_EQ(tree.GetItemText(hEntry, 4), c.comments);
        }
    }
    // The object actions name their object, here none; an item never shares the model's own
    // object.
    EXPECT_EQ(tree.GetItemText(Entry("MakeCart"), 3), "");
    for (TActionNode* node = document->GetActionTree(); node != nullptr;
         node = TActionNode::NextPreOrder(node, document->GetActionTree())) {
        for (POSITION pos = window->GetActionItemList()->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(window->GetActionItemList()->GetNext(pos));
            EXPECT_NE(pItem->GetSpecification(), node->specification);
        }
    }
}

TEST_F(ActionsWindow, SavedUnchangedTheFileStaysByteForByte) {
    const std::string before = corvane::test::ReadFile(path);
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    EXPECT_EQ(corvane::test::ReadFile(path), before);
    // Once more after a commit of its own: the tree hands back what it was given.
    window->CommitActions();
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    EXPECT_EQ(corvane::test::ReadFile(path), before);
}

TEST_F(ActionsWindow, EditsInTheTreeAreSavedInTreeOrder) {
    // A rename and a new comment on the items, and a move in the tree.
    CActionItem* pLog = Item("WriteLog");
    ASSERT_NE(pLog, nullptr);
    pLog->SetName("WriteLogFirst");
    Tree().SetItemText(pLog->GetTreeEntry(1), "WriteLogFirst");
    pLog->GetSpecification()->SetComments(CText("Logged before the report"));
    HTREEITEM hLog = pLog->GetTreeEntry(1);
    ASSERT_TRUE(Tree().MoveItem(hLog, Entry("SendReport")));
    window->SendMessage(WM_ACTIONMODIFIED, 0, 0);
    EXPECT_TRUE(document->IsModified());

    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    const std::string saved = corvane::test::ReadFile(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    std::vector<std::string> order;
    std::string comments;
    for (TActionNode* node = model->GetActionTree(); node != nullptr;
         node = TActionNode::NextPreOrder(node, model->GetActionTree())) {
        TQuerySpecification* spec = node->specification;
        if (spec == nullptr || spec->GetKind() == kKindContainer)
            continue;
        order.emplace_back(spec->GetName().GetString());
        if (order.back() == "WriteLogFirst") {
            CText text;
            spec->GetComments(text);
            comments = text.GetString() != nullptr ? text.GetString() : "";
        }
    }
    const auto at = [&order](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    ASSERT_LT(at("WriteLogFirst"), static_cast<long>(order.size()));
    EXPECT_LT(at("Notify"), at("WriteLogFirst"));
    EXPECT_LT(at("WriteLogFirst"), at("SendReport"));
    EXPECT_EQ(at("WriteLog"), static_cast<long>(order.size()));
    EXPECT_EQ(comments, "Logged before the report");
    EXPECT_EQ(order.size(), 30u);
}

// Enter, a double-click and the message open what the action has: a Results action its Results
// HTML page, a Group nothing; and only for one selected entry, never with Ctrl held.
TEST_F(ActionsWindow, EnterDoubleClickAndTheMessageOpenTheSelectedAction) {
    CActionTreeCtrl& tree = Tree();
    QWidget* widget = tree.GetWidget();
    ASSERT_NE(widget, nullptr);
    CActionItem* pWelcome = Item("Welcome");
    CActionItem* pNotify = Item("Notify");

    SelectOnly(Entry("Notify"));
    QTest::keyClick(widget, Qt::Key_Return);
    ProcessPosted();
    EXPECT_EQ(document->GetSelectedAction(), pNotify);
    EXPECT_EQ(pNotify->GetHtmlFrame(), nullptr);
    EXPECT_EQ(pNotify->GetFrameEditor(), nullptr);

    SelectOnly(Entry("Welcome"));
    QTest::keyClick(widget, Qt::Key_Return, Qt::ControlModifier);
    ProcessPosted();
    EXPECT_EQ(document->GetSelectedAction(), pNotify);
    QTest::keyClick(widget, Qt::Key_Return);
    ProcessPosted();
    EXPECT_EQ(document->GetSelectedAction(), pWelcome);
    EXPECT_EQ(pWelcome->GetFrameEditor(), nullptr);

    // The message opens the item it names, whatever is selected.
    CActionItem* pSearch = Item("FindProducts");
    window->SendMessage(WM_OPENACTIONEDITOR, 0, reinterpret_cast<LPARAM>(pSearch));
    EXPECT_EQ(document->GetSelectedAction(), pSearch);

    // Two selected entries: a double-click opens nothing.
    CActionItem* pAssign = Item("SetDefaults");
    SelectOnly(Entry("Notify"));
    tree.SelectItem(Entry("SetDefaults"), TVXSEL_SELECT);
    ASSERT_EQ(tree.GetSelectedCount(), 2u);
    CRect label;
    tree.GetItemRect(Entry("SetDefaults"), TVXIR_LABEL, &label);
    document->SetSelectedAction(nullptr);
    window->SendMessage(WM_OPENACTIONEDITOR, 0, 0);
    EXPECT_EQ(document->GetSelectedAction(), nullptr);
    SelectOnly(Entry("SetDefaults"));
    tree.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
    ProcessPosted();
    EXPECT_EQ(document->GetSelectedAction(), pAssign);
}

TEST_F(ActionsWindow, AnOutsideChangeIsAskedAboutOnceAndNeverAfterNo) {
    // Another process appends to the file and moves its time.
    ASSERT_EQ(
        std::system(
            ("echo ' ' >> '" + path + "' && touch -d '2001-01-01 10:00' '" + path + "'").c_str()),
        0);
    ASSERT_TRUE(document->IsModifiedOnDisk());
    corvane::modal::ExpectMessageBox("changed outside the Corvane Studio", IDNO);
    window->ReloadIfChangedOnDisk();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    // No: never asked again, however often the window is activated.
    window->ReloadIfChangedOnDisk();
    window->ReloadIfChangedOnDisk();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(window->GetActionItemList()->GetCount(), 30);
}

// The window's question and the main frame's (through the document) never both come up for one
// change, and the window records no No for a question it did not put.
TEST_F(ActionsWindow, TheWindowAndTheMainFrameNeverBothAskAboutOneChange) {
    ASSERT_EQ(std::system(("touch -d '2001-01-01 10:00' '" + path + "'").c_str()), 0);
    const size_t shown = corvane::modal::Records().size();
    // The main frame's question is on screen when the window is activated.
    EXPECT_FALSE(document->AskReloadOnce([&] {
        window->ReloadIfChangedOnDisk();
        EXPECT_EQ(corvane::modal::Records().size(), shown);
        return FALSE;
    }));
    // That No was the main frame's: the change is known and not asked about again.
    EXPECT_FALSE(document->IsModifiedOnDisk());
    window->ReloadIfChangedOnDisk();
    EXPECT_EQ(corvane::modal::Records().size(), shown);
    // The window asks about the next change, and the main frame then sees nothing to ask.
    ASSERT_EQ(std::system(("touch -d '2002-02-02 10:00' '" + path + "'").c_str()), 0);
    corvane::modal::ExpectMessageBox("every_action.zaf has been changed outside", IDNO);
    window->ReloadIfChangedOnDisk();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_FALSE(document->IsModifiedOnDisk());
}

// Another program put the run-only form in the file's place: the reload is refused, and that
// file is never offered for reloading again.
TEST_F(ActionsWindow, ARunOnlyFileIsNeverOfferedAgain) {
    std::unique_ptr<TZeltaFile> model = Read(path);
    ASSERT_EQ(SaveZeltaFileAtomically(*model, path, true, true), 0);
    ASSERT_EQ(std::system(("touch -d '2001-01-01 10:00' '" + path + "'").c_str()), 0);
    corvane::modal::ExpectMessageBox("every_action.zaf has been changed outside", IDYES);
    corvane::modal::ExpectMessageBox("\"Run-Only\" application file", IDOK);
    window->ReloadIfChangedOnDisk();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_TRUE(document->IsRunOnlyFile());
    ASSERT_EQ(std::system(("touch -d '2002-02-02 10:00' '" + path + "'").c_str()), 0);
    window->ReloadIfChangedOnDisk();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
}

TEST_F(ActionsWindow, YesReloadsTheChangedFileIntoTheTree) {
    // The file as another program left it: one action fewer.
    std::string bytes = corvane::test::ReadFile(path);
    const std::string ref = "<ActionRef Ref=\"Done\" />";
    const size_t at = bytes.find(ref);
    ASSERT_NE(at, std::string::npos);
    bytes.erase(at, ref.size());
    ASSERT_TRUE(corvane::test::WriteFile(path + ".new", bytes));
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    ASSERT_EQ(std::system(("touch -d '2001-01-01 10:00' '" + path + "'").c_str()), 0);
    corvane::modal::ExpectMessageBox("every_action.zaf has been changed outside", IDYES);
    window->ReloadIfChangedOnDisk();
    ProcessPosted();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(window->GetActionItemList()->GetCount(), 29);
    EXPECT_EQ(Tree().GetCount(), 30u);
    EXPECT_FALSE(document->IsModified());
}

}  // namespace

namespace {

// An item that goes while an editor and the document still point at it: every one of them
// learns it first, so nothing reads or writes through the freed item afterwards.
TEST_F(ActionsWindow, AnItemGoingAwayLeavesNoWindowOrDocumentPointingAtIt) {
    CActionItem* pSearch = Item("FindProducts");
    ASSERT_NE(pSearch, nullptr);
    CActionWindow frameEditor;
    CActionWindow paneEditor;
    frameEditor.SetAction(pSearch, window->GetActionItemList());
    paneEditor.SetAction(pSearch, window->GetActionItemList());
    pSearch->SetFrameEditor(&frameEditor);
    pSearch->SetPaneEditor(&paneEditor);
    window->SetCurrentItem(pSearch);
    ASSERT_EQ(document->GetSelectedAction(), pSearch);
    ASSERT_EQ(app->GetActiveActionDocument(), document);

    // The tree is rebuilt from the model: every item goes, the editors stay open.
    window->CloseAllEditors(TRUE);
    EXPECT_EQ(frameEditor.GetActionItem(), nullptr);
    EXPECT_EQ(paneEditor.GetActionItem(), nullptr);
    EXPECT_EQ(document->GetSelectedAction(), nullptr);
    EXPECT_EQ(window->GetActionItemList()->GetCount(), 0);
    EXPECT_EQ(Tree().GetCount(), 1u);
    // Nothing for the editors or the document's commands to write into any more.
    frameEditor.SaveAction();
    paneEditor.SaveAction();
    document->SetSelectedItemFlags(kOutputPush);
}

// The active file is closed from its frame: its windows go after the file itself, and their
// items, as they go, must not find the closed file as the application's active one.
TEST_F(ActionsWindow, AClosedActiveFileIsNoLongerTheApplicationsActiveOne) {
    window->SetCurrentItem(Item("FindProducts"));
    ASSERT_EQ(app->GetActiveActionDocument(), document);
    document->SetModifiedFlag(FALSE);
    document->OnCloseDocument();
    EXPECT_EQ(app->GetActiveActionDocument(), nullptr);
    corvane::win::PumpMessages();
    document = nullptr;
    window = nullptr;
}

}  // namespace

namespace {

TEST_F(ActionsWindow, AnItemShownOnlyInTheSecondTreeClearsThatEntryWhenItGoes) {
    CActionItem* pDone = Item("Done");
    ASSERT_NE(pDone, nullptr);
    HTREEITEM hEntry = pDone->GetTreeEntry(1);
    window->GetActionItemList()->RemoveAt(window->GetActionItemList()->Find(pDone));
    pDone->SetTree(1, nullptr);
    pDone->SetTreeEntry(1, nullptr);
    pDone->SetTree(2, &Tree());
    pDone->SetTreeEntry(2, hEntry);
    delete pDone;
    EXPECT_EQ(Tree().GetItemData(hEntry), 0u);
    EXPECT_EQ(Tree().GetCellText(nullptr, 0), "every_action.zaf");
}

}  // namespace

namespace {

// Bad input: a comment of 100,000 characters is drawn at once, cut on screen only; and a file
// that may not change keeps its tree as it was.
TEST_F(ActionsWindow, AHugeCommentIsCutOnScreenOnly) {
    CActionItem* pWelcome = Item("Welcome");
    const std::string huge(100000, 'c');
    pWelcome->GetSpecification()->SetComments(CText(huge.c_str()));
    Tree().RedrawItem(pWelcome->GetTreeEntry(1));
    const CString shown = Tree().GetItemText(pWelcome->GetTreeEntry(1), 4);
    EXPECT_GT(shown.GetLength(), 0);
    EXPECT_LT(shown.GetLength(), 500);
    const QImage grab = window->GetWidget()->grab().toImage();
    EXPECT_FALSE(grab.isNull());
    CString kept;
    pWelcome->GetComments(kept);
    EXPECT_EQ(kept.GetLength(), 100000);
}

class ReadOnlyActionsWindow : public EditorsStudio {};

TEST_F(ReadOnlyActionsWindow, ARefusedPermissionChangesNothing) {
    const std::string path = CopyExample("every_action.zaf", "locked.zaf");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Open(path);
    ASSERT_NE(window, nullptr);
    TActionNode* before = document->GetActionTree();
    CActionItem* pLog = Item("WriteLog");
    const CString linkBefore = pLog->GetPrecedingLink();
    HTREEITEM hSend = Item("SendReport")->GetTreeEntry(1);
    ASSERT_TRUE(window->GetTreeCtrl().MoveItem(pLog->GetTreeEntry(1), hSend));
    corvane::modal::ExpectMessageBox("has read-only attributes and cannot be modified", IDOK);
    window->CommitActions();
    EXPECT_EQ(document->GetActionTree(), before);
    EXPECT_EQ(window->GetActionItemList()->GetTail(), Item("Done"));
    EXPECT_EQ(pLog->GetPrecedingLink(), linkBefore);
    ::chmod(path.c_str(), 0644);
}

}  // namespace

namespace {

// What the other libraries ask of an item through the services: the file it belongs to (not
// the active one) and the list of the window or editor it is edited in.
TEST_F(ActionsWindow, TheServicesAnswerForTheItemsOwnFileAndList) {
    const auto& items = corvane::shell::Editors().actionItems;
    ASSERT_TRUE(items);
    CActionItem* pSearch = Item("FindProducts");
    CZAFDocument* first = document;
    CZAFActionsWindow* firstWindow = window;
    Open(CopyExample("every_action.zaf", "second.zaf"));
    ASSERT_NE(document, first);
    ASSERT_EQ(app->GetActiveActionDocument(), document);
    EXPECT_EQ(items->GetActionDocument(pSearch), first);
    EXPECT_EQ(items->GetSpecification(pSearch), pSearch->GetSpecification());

    CActionWindow editor;
    editor.SetAction(pSearch, firstWindow->GetActionItemList());
    corvane::controls::SmartEditHost& host = corvane::controls::GetSmartEditHost();
    EXPECT_EQ(host.GetActionItemList(&editor), firstWindow->GetActionItemList());
    EXPECT_EQ(host.GetActionItemList(firstWindow), firstWindow->GetActionItemList());
    EXPECT_EQ(host.GetActionItemList(frame), nullptr);
    EXPECT_EQ(host.GetActionItemList(nullptr), nullptr);
}

}  // namespace

namespace {

// A row of the build output names a file and an action: going to it opens the file's action.
TEST_F(ActionsWindow, ABuildOutputRowOpensItsAction) {
    CWarningInfo row;
    row.m_strFilePath = path.c_str();
    row.m_strLocation = "AddToCart";
    row.GoToSource();
    EXPECT_EQ(document->GetSelectedAction(), Item("AddToCart"));
    row.m_strLocation = "NoSuchAction";
    row.GoToSource();
    EXPECT_EQ(document->GetSelectedAction(), Item("AddToCart"));
}

}  // namespace

namespace {

TEST_F(ActionsWindow, ABranchEntryTipsItsTargetAndNoOtherEntryTipsAtAll) {
    CActionTreeCtrl& tree = Tree();
    EXPECT_EQ(tree.GetTipText(Entry("GoBack")), "catalogue.zaf:");
    EXPECT_EQ(tree.GetTipText(Entry("Done")), "");
    for (const char* name : {"GoBack", "Done"}) {
        SCOPED_TRACE(name);
        tree.EnsureVisible(Entry(name));
        CRect label;
        ASSERT_TRUE(tree.GetItemRect(Entry(name), TVXIR_LABEL, &label));
        TOOLINFO info{};
        const INT_PTR hit = tree.OnToolHitTest(label.CenterPoint(), &info);
        EXPECT_EQ(hit >= 0, std::string(name) == "GoBack");
    }
}

}  // namespace
