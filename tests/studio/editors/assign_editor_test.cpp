// The Assign editor on the Assign action of a real application file: its rows, each edit in the
// action and the tree's Details column at once, the document-variable menu, the scopes of an
// application and of a class file, a text too long for the action refused with the row named
// rather than cut, a released pane editor bound to another Assign action, and the saved file:
// well-formed, read back equal, byte for byte when the editors close unchanged, a value
// committed with Return saved as typed.

#include "studio/editors/assign_editor.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/assign_action.h"
#include "model/property_search.h"
#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "studio/services/action_windows.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using AssignWindow = CAssignActionWindow;

// A document that says it is a class file and hears which Assign editor closed.
class AssignClassFile : public CZeltaActionDocument, public corvane::shell::CClassFileMethods {
public:
    BOOL IsZcfDocument() override { return TRUE; }
    int GetMethodName(int, CString& name) override {
        name = "Main";
        return 0;
    }
    void RefreshInstanceVariables(CActionItem* pItem) override { refreshed.push_back(pItem); }
    std::vector<CActionItem*> refreshed;
};

class AssignEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "assign.zaf");
        original = corvane::test::ReadFile(path);
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("SetDefaults");
        ASSERT_NE(item, nullptr);
    }

    TAssignSpecification& Assign(CActionItem* of = nullptr) {
        return *dynamic_cast<TAssignSpecification*>(
            (of != nullptr ? of : item)->GetSpecification());
    }
    // The action's assignments as "scope$name=value".
    std::vector<std::string> Stored(CActionItem* of = nullptr) {
        std::vector<std::string> out;
        TAssignItemArray* items = Assign(of).AssignItems();
        for (uint32_t i = 0; i < items->GetCount(); ++i) {
            const TAssignItem* a = items->GetItem(i);
            out.push_back(std::string(a->scope) + "$" + a->name + "=" + Str(a->value));
        }
        return out;
    }
    static std::vector<std::string> Column(AssignWindow& editor, int column) {
        std::vector<std::string> cells;
        CAssignGridListCtrl& grid = editor.GetGrid();
        for (int i = 0; i < grid.GetItemCount(); ++i)
            cells.emplace_back(grid.GetItemText(i, column).GetString());
        return cells;
    }
    std::string Details() { return std::string(Tree().GetItemText(item->GetTreeEntry(1), 2)); }
    // Opens the cell's editor and types the text into it, key by key.
    static void TypeInCell(AssignWindow& editor, int row, int column, const char* text) {
        CAssignGridListCtrl& grid = editor.GetGrid();
        ASSERT_TRUE(grid.BeginEdit(row, column));
        QWidget* cell = nullptr;
        if (column == 1) {
            cell = grid.m_nameEdit.GetWidget();
        } else if (column == 2) {
            cell = grid.m_valueEdit.GetWidget();
        } else {
            // The combo's edit part takes the keys.
            grid.m_combo.SetWindowText("");
            cell = QApplication::focusWidget();
        }
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, text);
        corvane::win::PumpMessages();
    }
    // A text dragged from another program and dropped on the grid.
    static void DropText(AssignWindow& editor, const std::string& text) {
        QWidget* surface = editor.GetGrid().GetClientWidget();
        QMimeData data;
        data.setText(QString::fromStdString(text));
        const QPoint at(40, 40);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &drop);
    }
    // A copy of SetDefaults pasted after it.
    CActionItem* PasteCopy() {
        Tree().SetFocus();
        Tree().SelectItem(Tree().FindEntryByName("SetDefaults"), TVXSEL_SELECT | TVXSEL_CARET);
        window->SendMessage(WM_COMMAND, kCopy, 0);
        window->SendMessage(WM_COMMAND, kPaste, 0);
        return Item("SetDefaults1");
    }
    static void SetItems(TAssignSpecification& spec,
                         std::initializer_list<std::pair<const char*, const char*>> items) {
        spec.AssignItems()->DeleteAll();
        for (const auto& [name, value] : items) {
            auto* a = new TAssignItem;
            std::strcpy(a->name, name);
            std::strcpy(a->scope, "Default");
            a->value = value;
            spec.AssignItems()->AppendItem(a);
        }
    }

    std::string path;
    std::string original;
    CActionItem* item = nullptr;
};

TEST_F(AssignEditor, EachEditReachesTheActionAndItsDetailsAtOnce) {
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Column(*editor, 0), std::vector<std::string>{"user"});
    EXPECT_EQ(Column(*editor, 1), std::vector<std::string>{"pageSize"});
    EXPECT_EQ(Column(*editor, 2), std::vector<std::string>{"20"});
    EXPECT_FALSE(document->IsModified());

    const struct {
        int column;
        const char* typed;
        const char* stored;  // while the cell's editor is open
    } cases[] = {
        {1, "rows", "user$rows=20"},
        {2, "5", "user$rows=5"},
        {0, "Cookie", "Cookie$rows=5"},
    };
    for (const auto& c : cases) {
        TypeInCell(*editor, 0, c.column, c.typed);
        EXPECT_EQ(Stored(), std::vector<std::string>{c.stored}) << c.typed;
        EXPECT_EQ(Details(), c.stored) << c.typed;
        editor->GetGrid().EndEdit(TRUE);
        EXPECT_EQ(Stored(), std::vector<std::string>{c.stored}) << c.typed;
    }
    EXPECT_TRUE(document->IsModified());

    // Insert Assignment: a new row in its name edit; blanks around a name go.
    editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(Column(*editor, 0), (std::vector<std::string>{"Cookie", "Default"}));
    QTest::keyClicks(editor->GetGrid().m_nameEdit.GetWidget(), "  x  ");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Cookie$rows=5", "Default$x="}));
    Close(editor);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Cookie$rows=5", "Default$x="}));
}

TEST_F(AssignEditor, TheScopesFollowTheFileKind) {
    AssignClassFile classFile;
    CDocument* own = window->m_pDocument;
    const struct {
        bool classFile;
        std::vector<std::string> scopes;
        const char* newRow;
    } cases[] = {
        {false,
         {"Default", "Request", "User", "Cookie", "Application", "Domain", "System"},
         "Default"},
        {true,
         {"Default", "Method", "Instance", "Request", "User", "Cookie", "Application", "Domain",
          "System"},
         "Instance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classFile);
        // Until the class-file editor exists, the window is lent to a class-file document.
        if (c.classFile)
            window->m_pDocument = &classFile;
        AssignWindow* editor = OpenAs<AssignWindow>(item);
        ASSERT_NE(editor, nullptr);
        CAssignGridListCtrl& grid = editor->GetGrid();
        ASSERT_TRUE(grid.BeginEdit(0, 0));
        std::vector<std::string> offered;
        for (int i = 0; i < grid.m_combo.GetCount(); ++i) {
            CString text;
            grid.m_combo.GetLBText(i, text);
            offered.emplace_back(text.GetString());
        }
        EXPECT_EQ(offered, c.scopes);
        grid.EndEdit(FALSE);
        editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
        EXPECT_EQ(Column(*editor, 0).back(), c.newRow);
        if (c.classFile)
            editor->SetOwnerDocument(&classFile);
        Close(editor);
        window->m_pDocument = own;
    }
    // The class file hears of its Assign action when its editor closes.
    EXPECT_EQ(classFile.refreshed, std::vector<CActionItem*>{item});
    // The scope table is one for every grid of the program.
    corvane::controls::UseClassMethodScopeTable(FALSE);
}

TEST_F(AssignEditor, TheDocumentVariableMenuOffersEachNameOnce) {
    CActionItem* copy = PasteCopy();
    ASSERT_NE(copy, nullptr);
    SetItems(Assign(copy), {{"pageSize", "1"}, {"PageSize", "2"}, {"total", ""}, {"", "x"}});
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    // A name being typed here is offered too.
    editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    QTest::keyClicks(editor->GetGrid().m_nameEdit.GetWidget(), "typed");

    std::vector<std::string> offered;
    UINT totalCommand = 0;
    corvane::modal::Expectation menu;
    menu.kind = corvane::modal::Kind::kPopupMenu;
    menu.answer.callback = [&](const corvane::modal::Request& request) {
        CMenu* variables = static_cast<CMenu*>(request.object)->GetSubMenu(0);
        for (UINT i = 0; variables != nullptr && i < variables->GetMenuItemCount(); ++i) {
            CString name;
            const UINT id = variables->GetMenuItemID(static_cast<int>(i));
            variables->GetMenuString(id, name, MF_BYCOMMAND);
            offered.emplace_back(name.GetString());
            if (name == "total")
                totalCommand = id;
        }
        return static_cast<int>(totalCommand);
    };
    corvane::modal::Expect(menu);
    editor->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editor->GetSafeHwnd()),
                        MAKELPARAM(-1, -1));
    corvane::win::PumpMessages();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"PageSize", "pageSize", "total", "typed"}));
    // The chosen name comes as a new row in its name edit.
    EXPECT_EQ(Column(*editor, 1), (std::vector<std::string>{"pageSize", "typed", "total"}));
    EXPECT_TRUE(editor->GetGrid().IsEditing());
    Close(editor);
}

// A name dropped with more characters than the action holds is not cut: the action keeps what
// it had, and the editor names the row and stays open until the name is shortened.
TEST_F(AssignEditor, ATextTooLongForTheActionKeepsTheEditorOpen) {
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    const std::string longName(300, 'n');
    DropText(*editor, "<@ASSIGN NAME=" + longName + " VALUE=\"1\">");
    ASSERT_EQ(Column(*editor, 1).size(), 2u);
    editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(Stored(), std::vector<std::string>{"user$pageSize=20"});

    corvane::modal::ExpectMessageBox("The name of the assignment in row 2 is longer than 255",
                                     IDOK);
    EXPECT_EQ(editor->SendMessage(kValidateQuery, 0, 0), 0);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(editor->GetGrid().GetNextItem(-1, LVNI_SELECTED), 1);
    editor->GetGrid().SetCellText(1, 1, longName.substr(0, 255).c_str());
    EXPECT_EQ(editor->SendMessage(kValidateQuery, 0, 0), 1);
    editor->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"user$pageSize=20",
                                                  "Default$" + longName.substr(0, 255) + "=1"}));

    // The cell editors stop typing at the action's widths.
    const struct {
        int column;
        size_t width;
    } limits[] = {{1, 255}, {0, 127}};
    for (const auto& c : limits) {
        TypeInCell(*editor, 0, c.column, std::string(300, 'a').c_str());
        CString typed;
        if (c.column == 1)
            editor->GetGrid().m_nameEdit.GetWindowText(typed);
        else
            typed = editor->GetGrid().m_combo.GetText();
        EXPECT_EQ(static_cast<size_t>(typed.GetLength()), c.width) << c.column;
        editor->GetGrid().EndEdit(FALSE);
    }
    Close(editor);
}

TEST_F(AssignEditor, AReleasedPaneEditorShowsTheNextAssignAction) {
    CActionItem* copy = PasteCopy();
    ASSERT_NE(copy, nullptr);
    SetItems(Assign(copy), {{"a", "1"}, {"b", "2"}});
    AssignWindow* editor = OpenAs<AssignWindow>(item, true);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->CanRebind());
    editor->ReleaseAction();
    copy->SetPaneEditor(editor);
    editor->SetAction(copy, window->GetActionItemList());
    EXPECT_EQ(Column(*editor, 1), (std::vector<std::string>{"a", "b"}));
    TypeInCell(*editor, 1, 2, "3");
    EXPECT_EQ(Stored(copy), (std::vector<std::string>{"Default$a=1", "Default$b=3"}));
    EXPECT_EQ(Stored(), std::vector<std::string>{"user$pageSize=20"});
    Close(editor);
}

TEST_F(AssignEditor, ValuesSaveWellFormedAndReadBackEqual) {
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    CAssignGridListCtrl& grid = editor->GetGrid();
    ASSERT_TRUE(grid.BeginEdit(0, 2));
    grid.m_valueEdit.SetWindowText("a & <@VAR x>\r\n\"q\" 'r'\r\nend");
    corvane::win::PumpMessages();
    grid.EndEdit(TRUE);
    const std::string stored = "a & <@VAR x>\r\"q\" 'r'\rend";
    EXPECT_EQ(Stored(), std::vector<std::string>{"user$pageSize=" + stored});

    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TAssignSpecification*>(FindAction(*model, "SetDefaults"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->AssignItems()->GetCount(), 1u);
    EXPECT_STREQ(read->AssignItems()->GetItem(0)->name, "pageSize");
    // Shown again as it was typed.
    EXPECT_EQ(std::string(corvane::editors::AssignRowOf(*read->AssignItems()->GetItem(0)).value),
              stored);
    Close(editor);
}

TEST_F(AssignEditor, AValueCommittedWithReturnIsSavedWithoutIt) {
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    CAssignGridListCtrl& grid = editor->GetGrid();
    // The cell's text is selected when its edit begins: "30" replaces "20".
    TypeInCell(*editor, 0, 2, "30");
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Return);
    corvane::win::PumpMessages();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Stored(), std::vector<std::string>{"user$pageSize=30"});
    EXPECT_TRUE(document->IsModified());
    const std::string expected = [&] {
        std::string text = original;
        const size_t at = text.find("<Value>20</Value>");
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? text : text.replace(at, 17, "<Value>30</Value>");
    }();
    EXPECT_EQ(Save(path), expected);

    // A line break is Shift+Return, and the value keeps it.
    TypeInCell(*editor, 0, 2, "3");
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(grid.m_valueEdit.GetWidget(), "0");
    QTest::keyClick(grid.m_valueEdit.GetWidget(), Qt::Key_Return);
    corvane::win::PumpMessages();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Stored(), std::vector<std::string>{"user$pageSize=3\r0"});
    Close(editor);
}

// Typing on a selected row starts the edit of its cell, the typed characters in place of its
// text: the cell the row was chosen by, else its name; what is typed reaches the action.
TEST_F(AssignEditor, TypingOnASelectedRowEditsItsCell) {
    AssignWindow* editor = OpenAs<AssignWindow>(item);
    ASSERT_NE(editor, nullptr);
    CAssignGridListCtrl& grid = editor->GetGrid();
    QWidget* rows = grid.GetClientWidget();
    ASSERT_NE(rows, nullptr);
    const auto cellPoint = [&grid](int column) {
        CRect cell;
        EXPECT_TRUE(grid.GetCellRect(&cell, 0, column));
        return QPoint(cell.CenterPoint().x, cell.CenterPoint().y);
    };
    const struct {
        const char* how;
        int clicked;  // the column clicked to choose the row; -1: chosen without the mouse
        bool escaped;  // the cell's own edit began and was left with Escape first
        int column;   // the cell whose edit the keys start
        const char* typed;
        const char* stored;
    } cases[] = {
        {"row chosen by the keyboard", -1, false, 1, "rows", "user$rows=20"},
        {"value cell clicked", 2, false, 2, "35", "user$rows=35"},
        {"scope cell left with Escape", -1, true, 0, "Cookie", "Cookie$rows=35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        grid.SetFocus();
        grid.SetRowSelected(-1, FALSE);
        if (c.clicked >= 0) {
            corvane::test::ClickAt(rows, cellPoint(c.clicked));
        } else {
            grid.SelectRow(0, -1);
        }
        if (c.escaped) {
            ASSERT_TRUE(grid.BeginEdit(0, c.column));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            corvane::win::PumpMessages();
        }
        ASSERT_FALSE(grid.IsEditing());
        ASSERT_EQ(grid.GetNextItem(-1, LVNI_SELECTED), 0);
        QTest::keyClicks(rows, QString(QChar(c.typed[0])));
        corvane::win::PumpMessages();
        ASSERT_TRUE(grid.IsEditing());
        EXPECT_EQ(grid.m_nCurrentColumn, c.column);
        QWidget* cell = CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetWidget() : nullptr;
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, c.typed + 1);
        QTest::keyClick(cell, Qt::Key_Return);
        corvane::win::PumpMessages();
        EXPECT_FALSE(grid.IsEditing());
        EXPECT_EQ(Stored(), std::vector<std::string>{c.stored});
    }
    EXPECT_EQ(Column(*editor, 0), std::vector<std::string>{"Cookie"});
    Close(editor);
}

TEST_F(AssignEditor, FindStartsInTheScopeColumn) {
    CActionItem* copy = PasteCopy();
    ASSERT_NE(copy, nullptr);
    SetItems(Assign(copy), {{"a", "1"}, {"b", "2"}});
    AssignWindow* editor = OpenAs<AssignWindow>(copy);
    ASSERT_NE(editor, nullptr);
    CActionMatch match;
    match.SetLocation(TAssignSpecification::kPropertyValue, 1);
    editor->ShowMatch(match);
    EXPECT_EQ(editor->GetGrid().GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(editor->GetFindStart(match, FALSE));
    EXPECT_EQ(std::make_pair(match.GetPropertyId(), match.GetItem()),
              std::make_pair(TAssignSpecification::kPropertyScope, 1));
    EXPECT_TRUE(editor->GetFindStart(match, TRUE));
    EXPECT_EQ(std::make_pair(match.GetPropertyId(), match.GetItem()),
              std::make_pair(TAssignSpecification::kPropertyScope, 0));
    EXPECT_TRUE(editor->ReplaceMatch(match, 0, "User"));
    EXPECT_EQ(Column(*editor, 0), (std::vector<std::string>{"User", "Default"}));
    Close(editor);
}

TEST_F(AssignEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    Close(OpenAs<AssignWindow>(item));
    Close(OpenAs<AssignWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

}  // namespace
