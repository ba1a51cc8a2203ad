// Undo and Redo of every edit of the action tree on examples/every_action.zaf, by the file's
// bytes: the edit saved gives A, Undo saved gives the bytes before the edit, Redo saved gives A
// again, from the Edit menu's commands and from Ctrl+Z and Ctrl+Y. And the keyboard after the
// question that confirms a deletion.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/action_kind.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/afx_command_ids.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/updated_state.h"
#include "studio/editors/window_probes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/ds_pref.h"

namespace action_tree_undo_test {

// A table of edits runs through one loop: each case opens its own copy of the example, may prepare
// it, saves it for the bytes before the edit, makes the edit, and compares the saved bytes after
// each Undo and Redo. The fixture's helpers act on the live tree, menu frame and keyboard focus,
// and the file named by path is where every comparison gets its bytes. The builder case also needs
// a second frame, whose document lasts from its first build to the next. The other test switches
// message box scripting off, so that a real question takes the focus and has to give it back.
constexpr UINT kDeleteCommand = ID_EDIT_CLEAR;
constexpr UINT kCutCommand = ID_EDIT_CUT;
constexpr UINT kUndoCommand = ID_EDIT_UNDO;
constexpr UINT kRedoCommand = ID_EDIT_REDO;
constexpr char kDeleteQuestion[] = "Are you sure you want to delete the selected action(s)?";

class ActionTreeUndo : public EditorsStudio {
protected:
    void TearDown() override {
        // Goes before the base class teardown, because the editor in this frame holds pointers to
        // the studio's document and tree. It is still open here when an ASSERT left the loop
        // early.
        if (editorFrame != nullptr)
            editorFrame->DestroyWindow();
        // The clipboard is shared state reached through a free function, so cut or copied actions
        // would otherwise carry over into the next test.
        corvane::editors::ActionClipboard().Clear();
        EditorsStudio::TearDown();
    }

    HTREEITEM Entry(const char* name) { return Tree().FindEntryByName(name); }
    // The names add up, since no exclusive flag is passed; the last one ends with the caret.
    // Entries are looked up by their current text, so a renamed action needs its new name.
    void Select(std::initializer_list<const char*> names) {
        Tree().ClearSelection(nullptr, FALSE);
        for (const char* name : names)
            Tree().SelectItem(Entry(name), TVXSEL_SELECT | TVXSEL_CARET);
    }
    // A command as the menu sends it to the frame, the tree holding the keyboard.
    void Menu(UINT id) {
        Tree().SetFocus();
        frame->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    void Keys(Qt::Key key) {
        Tree().SetFocus();
        // A failed ASSERT leaves just this helper: the test goes on to its next comparison without
        // the key having been sent.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // What the Edit menu offers for the command.
    int Offered(UINT id) {
        Tree().SetFocus();
        return UpdatedState(frame, id);
    }
    // Each call rewrites the file at path, which must be the copy now open. As it also runs
    // between an edit and its Undo, the tests require that saving keeps the undo and redo steps.
    std::string Saved() {
        window->CommitActions();
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        return corvane::test::ReadFile(path);
    }
    CPoint RowPoint(const char* name, bool lower) {
        HTREEITEM hEntry = Entry(name);
        EXPECT_NE(hEntry, nullptr) << name;
        // Scrolling moves the rectangles, so it has to come before they are measured. For a row
        // from y 40 to 60 the result is y 42, or 57 with lower set: near an edge, not in the
        // middle.
        Tree().EnsureVisible(hEntry);
        CRect row;
        CRect label;
        Tree().GetItemRect(hEntry, TVXIR_ROW, &row);
        Tree().GetItemRect(hEntry, TVXIR_LABEL, &label);
        return CPoint(label.left + 4, lower ? row.bottom - 3 : row.top + 2);
    }
    // Packs x into the low word and y into the high word: (300, 200) gives 0x00C8012C. The casts
    // through WORD keep the sign bits of a negative x out of y's half.
    DWORD Screen(CPoint client) {
        Tree().ClientToScreen(&client);
        return static_cast<DWORD>(static_cast<WORD>(client.x)) |
               (static_cast<DWORD>(static_cast<WORD>(client.y)) << 16);
    }
    CActionsPalette* Palette() {
        return dynamic_cast<CActionsPalette*>(frame->GetToolBarByKind(kToolBarActions));
    }

    // The New Record Builder's Build Actions below NewProduct, for a form of these columns, as
    // its editor document replaces the group.
    void Build(std::initializer_list<const char*> columns) {
        // The first call opens the editor frame and later calls reuse it, so a second build
        // replaces the first one's actions through the same editor document.
        if (editorDocument == nullptr) {
            CCreateContext context;
            editorDocument = new CActionWindowDoc;
            context.m_pCurrentDoc = editorDocument;
            context.m_pNewViewClass = RUNTIME_CLASS(CActionWindow);
            editorFrame = new CFrameWnd;
            ASSERT_TRUE(editorFrame->Create(nullptr, "builder", WS_OVERLAPPEDWINDOW,
                                            CRect(0, 0, 300, 200), nullptr, nullptr, 0, &context));
            editorFrame->InitialUpdateFrame(editorDocument, FALSE);
            auto* editor = dynamic_cast<CActionWindow*>(editorFrame->GetActiveView());
            ASSERT_NE(editor, nullptr);
            editorDocument->SetItem(Item("NewProduct"), window->GetActionItemList());
            editor->SetOwnerDocument(document);
            editor->SetTreeCtrl(&Tree());
        }
        // A fresh builder for each call, so columns of an earlier build do not pile up in the
        // form.
        CRecordBuilder builder(editorDocument);
        builder.GetForm().SetHeaderHtml("");
        builder.GetForm().SetFooterHtml("");
        builder.GetForm().SetResponseHtml("Thanks");
        builder.GetDataSource().m_dwKind = MakeKind("odbc");
        builder.GetDataSource().m_strName = "shopdb";
        builder.GetDataSource().m_strHost = "shopdb";
        for (const char* name : columns) {
            auto* column = new CNRFormColumnInfo;
            column->SetColumnName(name);
            column->SetTableName("products");
            column->SetDataType(MakeKind("long"));
            column->SetLength(10);
            column->InitDefaults();
            // The std::string makes this a comparison of text; two char pointers would compare
            // addresses.
            column->SetRequired(std::string(name) == "product_id");
            builder.GetForm().AddColumn(column);
        }
        CUserMessage message;
        // The list is deleted when Build returns. A null result is a failed build, with its reason
        // in message.
        std::unique_ptr<CBuiltActionList> built(builder.BuildActions(message));
        ASSERT_NE(built, nullptr) << message.text.Str();
        ASSERT_TRUE(editorDocument->ClearBuilderGroup("NewProduct"));
        ASSERT_TRUE(editorDocument->FillBuilderGroup(*built, "NewProduct"));
    }

    std::string path;
    // Set together with editorFrame in Build and reset together with it in the loop; null tells
    // Build to open a new pair.
    CActionWindowDoc* editorDocument = nullptr;
    CFrameWnd* editorFrame = nullptr;
};

// Each edit of the tree, then Undo and Redo twice over: by the menu, then by the keys.
TEST_F(ActionTreeUndo, UndoAndRedoOfEveryTreeEditRestoreTheBytes) {
    const struct {
        const char* name;
        std::function<void()> before;  // what the user did earlier: not the edit undone
        std::function<void()> edit;
    } cases[] = {
        {"cut of several actions, with children and one inside another", nullptr,
         [&] {
             Select({"FindProducts", "AnyFound", "FewFound", "WriteLog"});
             Menu(kCutCommand);
         }},
        {"paste",
         [&] {
             Select({"Notify"});
             Menu(kCopy);
         },
         [&] {
             Select({"Welcome"});
             Menu(kPaste);
         }},
        {"delete, confirmed", nullptr,
         [&] {
             Select({"SetDefaults", "OpenTransaction", "Retry"});
             // Queued before the command, because the question is answered while Menu is still
             // running. VerifyAndClear then fails the case if it was not asked.
             corvane::modal::ExpectMessageBox(kDeleteQuestion, IDYES);
             Menu(kDeleteCommand);
             EXPECT_TRUE(corvane::modal::VerifyAndClear());
         }},
        {"drag move", nullptr,
         [&] {
             Select({"Notify", "MakeCart", "AddToCart"});
             EXPECT_TRUE(Tree().MoveSelectionTo(RowPoint("Welcome", false)));
         }},
        {"drag copy", nullptr,
         [&] {
             Select({"EachItem", "CountRows"});
             // The point lies far outside the tree, so the drop is delivered by hand: the shared
             // set gets its drop point in screen coordinates first, then its address goes to the
             // tree in the message.
             ASSERT_TRUE(Tree().CopySelectionTo(CPoint(-5000, -5000)));
             CActionItemSet& dragged = corvane::editors::ActionClipboard();
             dragged.m_dwDropPoint = Screen(RowPoint("Done", true));
             Tree().SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&dragged));
             QApplication::processEvents();
         }},
        {"group of actions apart from each other", nullptr,
         [&] {
             Select({"SetDefaults", "FindProducts", "CountRows", "StopRetry"});
             Menu(ID_ACTIONS_GROUP);
             // Grouping leaves the new group's name open for editing. TRUE abandons that rename,
             // while the rename case passes FALSE to keep the typed text.
             Tree().EndRename(TRUE);
         }},
        {"ungroup", nullptr,
         [&] {
             Select({"Notify"});
             Menu(ID_ACTIONS_UNGROUP);
         }},
        {"rename in place", nullptr,
         [&] {
             Select({"CountRows"});
             Menu(ID_RENAME_SELECTED);
             ASSERT_TRUE(Tree().IsRenameEditorShown());
             Tree().GetRenameEditor()->SetWindowText("RowCount");
             Tree().EndRename(FALSE);
         }},
        {"a new action from the palette", nullptr,
         [&] {
             CRect button;
             // Index 9 is tied to the name Presentation expected below; reordering the palette
             // means changing both. Press and release pick the button, and the later release over
             // the tree places the action.
             Palette()->GetItemRect(9, &button);
             const LPARAM at = MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y);
             Palette()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
             Palette()->SendMessage(WM_LBUTTONUP, 0, at);
             const CPoint place = RowPoint("Notify", true);
             Tree().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(place.x, place.y));
             QApplication::processEvents();
             EXPECT_NE(Item("Presentation"), nullptr);
         }},
        {"a builder's Build Actions over its earlier actions",
         [&] {
             Build({"product_id", "name", "qty"});
         },
         [&] {
             // Against the first build, name and qty go and price comes, so the bytes differ and
             // Undo has to bring back the earlier generated actions.
             Build({"product_id", "price"});
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path = CopyExample("every_action.zaf", ("undo" + std::to_string(index++) + ".zaf").c_str());
        Open(path);
        ASSERT_NE(window, nullptr);
        corvane::editors::ActionClipboard().Clear();
        if (c.before)
            c.before();
        const std::string original = Saved();
        // Without a preparing step nothing has changed yet, so opening and saving must reproduce
        // the example byte for byte.
        if (!c.before) {
            EXPECT_EQ(original, Example("every_action.zaf"));
        }
        c.edit();
        const std::string edited = Saved();
        // If the edit changed nothing, the Undo and Redo comparisons below would prove nothing.
        ASSERT_NE(edited, original);
        EXPECT_EQ(Offered(kRedoCommand), 0);
        ASSERT_EQ(Offered(kUndoCommand), 1);

        Menu(kUndoCommand);
        EXPECT_EQ(Saved(), original) << "Edit > Undo";
        // One step is expected, not a history: in the builder case the first build is an earlier
        // edit, yet Undo is not offered for it.
        EXPECT_EQ(Offered(kUndoCommand), 0);
        ASSERT_EQ(Offered(kRedoCommand), 1);
        Menu(kRedoCommand);
        EXPECT_EQ(Saved(), edited) << "Edit > Redo";
        EXPECT_EQ(Offered(kRedoCommand), 0);

        Keys(Qt::Key_Z);
        EXPECT_EQ(Saved(), original) << "Ctrl+Z";
        Keys(Qt::Key_Y);
        EXPECT_EQ(Saved(), edited) << "Ctrl+Y";

        document->OnCloseDocument();
        QApplication::processEvents();
        // Cleared so that the null check after the next Open cannot pass on the closed file's
        // window.
        window = nullptr;
        if (editorFrame != nullptr) {
            editorFrame->DestroyWindow();
            // TearDown destroys any frame still recorded here, so a stale pointer would be
            // destroyed twice.
            editorFrame = nullptr;
            editorDocument = nullptr;
        }
    }
}

// The real question, answered from the keyboard: the keys go to the tree again afterwards.
TEST_F(ActionTreeUndo, AfterTheDeleteQuestionTheKeyboardIsInTheTree) {
    path = CopyExample("every_action.zaf", "question.zaf");
    Open(path);
    ASSERT_NE(window, nullptr);
    const std::string original = Saved();
    // No comes first because it leaves Welcome in place for the second pass to delete.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Select({"Welcome"});
        Tree().SetFocus();
        ASSERT_EQ(CWnd::GetFocus(), &Tree());
        // Enter takes the default button, Yes; Escape the last, No.
        bool asked = false;
        QTimer answer;
        // The question runs its own event loop inside the key click below, so the answer has to
        // come from a timer. Ticks before the box is active do nothing; the first that finds it
        // stops the timer and answers.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                answer.stop();
                QTest::keyClick(box, yes ? Qt::Key_Return : Qt::Key_Escape);
            }
        });
        answer.start(5);
        // With scripting off the real box appears. It goes back on right after the key, with a
        // handler that turns scripting failures into test failures.
        corvane::modal::DisableScripting();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
        QApplication::processEvents();
        ASSERT_TRUE(asked);
        EXPECT_EQ(Item("Welcome") == nullptr, yes);
        // The window system gives the activation back to the main window.
        QWidget* main = frame->GetMainWindow();
        ASSERT_TRUE(corvane::test::WaitFor(
            [&] {
                if (QApplication::activeWindow() == main)
                    return true;
                // Asked again at each poll until the window is active or the 2000 ms run out.
                main->activateWindow();
                return false;
            },
            2000));
        // Focus is checked on both sides, the window layer's and Qt's, which must name the same
        // window.
        EXPECT_EQ(CWnd::GetFocus(), &Tree());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(corvane::win::HandleOfWidget(QApplication::focusWidget()), Tree().m_hWnd);
    }
    // The next key reaches the tree: Ctrl+Z brings Welcome back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(Item("Welcome"), nullptr);
    // The answer No left nothing to undo, so a single Ctrl+Z after both passes returns to the
    // first bytes.
    EXPECT_EQ(Saved(), original);
}

}  // namespace action_tree_undo_test
