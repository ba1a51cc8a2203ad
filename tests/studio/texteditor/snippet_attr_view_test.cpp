// The snippet attribute view in a Snippets tab, under the snippet tree that fills it from a tag
// of a real library file: the rows and their in-place editors by kind, Tab between rows, the
// divider dragged and scaled, Clear and Default, the tag built from the rows and inserted by
// Insert, by a double click and by dragging the description into an e-mail body's edit, the
// context menu, a narrow layout, New Snippet's name dialog, and a grab.

#include "studio/texteditor/snippet_attr_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/core/user_prompt.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/core/page_models.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/new_snippet_dialog.h"
#include "studio/shell/shell_fixture.h"
#include "studio/texteditor/core/snippet_attr_rules.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/texteditor/snippet_page.h"
#include "studio/texteditor/snippet_view.h"
#include "studio/texteditor/texteditor_registration.h"
#include "studio/workspace/zelta_workspace_wnd.h"
#include "support/corvane_home.h"

namespace te = corvane::texteditor;
namespace modal = corvane::modal;

namespace {

// Drives the attribute view through real windows over a temporary library: selecting a snippet in
// the tree fills the rows, edits change the rows' current values, and the tag is built again from
// those values and put into an edit. The first fixture makes the tab by itself in a plain host
// window; the second starts the whole studio to reach the workspace window's own menu entries.
// Menus, drags and dialogs are answered by expectations that are registered before the action that
// opens them. Snippet folders and the name prompt are set through free functions and outlive a
// fixture, so both fixtures reset them in TearDown.
constexpr char kLibrary[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!DOCTYPE Cache>\n"
    "<Cache Version=\"1\">\n"
    "<SnippetFolder><SnippetFolderName>My "
    "Snippets</SnippetFolderName><SnippetType>0</SnippetType>\n"
    "<Snippet><SnippetName>Variable</SnippetName><SnippetType>0</SnippetType>"
    "<SnippetID>0</SnippetID><SnippetText>&lt;@VAR&gt;</SnippetText>\n"
    "<SnippetTag><TagName>&lt;@VAR&gt;</TagName>"
    "<TagDescription>Shows the value of a variable in the chosen scope</TagDescription>\n"
    "<TagAttributes>\n"
    "<TagAttribute><TagAttributeName>NAME</TagAttributeName>"
    "<TagAttributeValue>total</TagAttributeValue></TagAttribute>\n"
    "<TagAttribute><TagAttributeName Optional=\"true\">SCOPE</TagAttributeName>"
    "<TagAttributeValue>local</TagAttributeValue>"
    "<TagAttributeValue Default=\"true\">user</TagAttributeValue></TagAttribute>\n"
    "<TagAttribute><TagAttributeName Quote=\"false\">ENCODING</TagAttributeName>"
    "<TagAttributeValue>none</TagAttributeValue>"
    "<TagAttributeValue Default=\"true\">html</TagAttributeValue>"
    "<TagAttributeValue></TagAttributeValue></TagAttribute>\n"
    "<TagAttribute><TagAttributeName Optional=\"true\">FORMAT</TagAttributeName>"
    "</TagAttribute>\n"
    "</TagAttributes></SnippetTag></Snippet>\n"
    "</SnippetFolder>\n"
    "</Cache>\n";

// The e-mail body's edit stands for the active view that takes the tag (the editors' views
// come with their own branch): the real tree shows the attributes and builds the tag, and the
// insertion goes into the edit as Insert does for an e-mail body.
class InsertIntoBody : public CSnippetAttrOwner {
public:
    BOOL CanInsert() override { return canInsert; }
    // Leaves the edit alone when the tree has no selected item, since the build then returns
    // FALSE.
    void InsertFirstSelected() override {
        CString text;
        if (BuildFirstSelectedInsertText(text))
            body->ReplaceSelection(text);
    }
    void ShowSelectedAttributes() override {
        tree->ShowAttributes(tree->GetTree().GetSelectedItem());
    }
    // Returns FALSE with the text untouched when nothing is selected; otherwise the tree builds
    // the tag from the rows as they stand now, not from the library's defaults.
    BOOL BuildFirstSelectedInsertText(CString& text) override {
        const HTREEITEM hItem = tree->GetTree().GetFirstSelectedItem();
        if (hItem == nullptr)
            return FALSE;
        tree->BuildInsertText(hItem, text);
        return TRUE;
    }

    // Neither pointer is owned. Both are set at the end of the fixture's SetUp, and the methods
    // above use them unchecked, so the view may be given this owner only after that.
    CSnippetView* tree = nullptr;
    CSmartEdit* body = nullptr;
    BOOL canInsert = TRUE;
};

// The window the Snippets tab and the e-mail body's edit sit in: it lets the edit change.
class Host : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACTIONEDIT_QUERY)
            return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Answers the next modal window of the kind through the callback.
void ExpectAnswer(modal::Kind kind, std::function<int(const modal::Request&)> callback) {
    // Only the kind is filled in, no pattern. The callback's return value is the answer the
    // window's caller receives: a command id for a menu, the drop effect for a drag. Callbacks
    // here capture locals by reference, so the window has to open while those are still in scope.
    modal::Expectation expectation;
    expectation.kind = kind;
    expectation.answer.callback = std::move(callback);
    modal::Expect(std::move(expectation));
}

// A Snippets tab over a user library that holds the tag snippet "Variable", and an e-mail
// body's edit beside it.
class SnippetAttrView : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Keys left down by an earlier test would otherwise count as held in this one.
        corvane::win::ResetKeyState();
        corvane::texteditor::RegisterSnippetResources();
        corvane::texteditor::RegisterSnippetAttrView();
        CSnippetpage::ResetRowSize();
        const std::string program = corvane::test::MakeTempDir("attrview");
        const std::string profile = program + "/profile";
        // With %userdir% standing for the profile folder set below, this path leads to the same
        // file as the library member, so the folder and file names in both places have to agree.
        ASSERT_TRUE(corvane::test::WriteFile(
            program + "/snippets.ini",
            "[SNIPPETS]\nMySnippets=1\n[MYSNIPPETS]\n"
            "SnippetDataPath=.\\%userdir%\\Corvane\\MySnippets.xml\nIMAGE=3\n"));
        ::mkdir(profile.c_str(), 0755);
        ::mkdir((profile + "/Corvane").c_str(), 0755);
        library = profile + "/Corvane/MySnippets.xml";
        ASSERT_TRUE(corvane::test::WriteFile(library, kLibrary));
        // The builders' library is given to every user beside their own.
        ASSERT_TRUE(corvane::test::WriteFile(profile + "/Corvane/builders.xml",
                                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                             "<!DOCTYPE Cache>\n<Cache Version=\"1\"/>\n"));
        // Set before the page is created, because the tree is expected to hold the library's
        // snippet as soon as the views are linked.
        corvane::texteditor::SetSnippetFolders(program.c_str(), profile.c_str());

        // Tall enough for both children: the page takes 0 to 900 and the edit 920 to 1060, so a
        // click or a drop meant for one cannot land on the other.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "Snippets", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  420, 1100, nullptr, nullptr));
        ASSERT_TRUE(body.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE,
                                CRect(0, 920, 400, 1060), &host, 2001));
        page = new CSnippetpage;
        ASSERT_TRUE(page->CreateInWorkspace(nullptr, &host, 200));
        page->MoveWindow(0, 0, 400, 900);
        page->LinkViews(nullptr);
        tree = page->GetSnippetView();
        ASSERT_NE(tree, nullptr);
        // The tab makes the lower pane from the class's name.
        view = dynamic_cast<CSnippetAttrListView*>(page->GetAttributeView());
        ASSERT_NE(view, nullptr);
        hVariable = tree->GetTree().GetChildItem(tree->GetUserFolder());
        ASSERT_NE(hVariable, nullptr);
        ASSERT_EQ(std::string(tree->GetTree().GetItemText(hVariable)), "Variable");
        // Only filled in here. A test that wants the view to insert through this owner calls
        // SetSnippetView itself; the others keep the link the page made.
        insertion.tree = tree;
        insertion.body = &body;
        // Several tests send keys to QApplication::focusWidget(), which is null while no window of
        // the program is active.
        host.GetWidget()->activateWindow();
    }
    void TearDown() override {
        host.DestroyWindow();
        // Deleted after the host, so the object is still there while its window is destroyed as
        // the host's child. If SetUp stopped early the pointer is null and the delete does
        // nothing.
        delete page;
        corvane::texteditor::SetSnippetFolders("", "");
        corvane::texteditor::SetNewSnippetNamePrompt(nullptr);
        GuiTest::TearDown();
    }

    // Clears the old selection first and gives the new item selection, caret and anchor together,
    // so the caret item shown in the rows and the first selected item used for the tag are the
    // same. The notify flag makes the tree report the change, which fills the rows.
    void Select(HTREEITEM hItem) {
        tree->GetTree().ClearSelection();
        tree->GetTree().SelectItem(
            hItem, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_EXCLUSIVE | TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
    // Gives each row as name=value with the blanks kept, such as "NAME= total"; an empty row reads
    // "=".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < view->GetRowCount(); ++i) {
            CString name, value;
            view->GetRow(i, name, value);
            rows.push_back(std::string(name) + "=" + std::string(value));
        }
        return rows;
    }
    // A click on a row's value cell, as the user makes it.
    void ClickRow(int row) {
        CRect rect;
        view->GetRows().GetItemRect(row, &rect);
        corvane::test::ClickAt(view->GetRows().GetClientWidget(),
                               QPoint(rect.right - 10, rect.top + rect.Height() / 2));
        QApplication::processEvents();
    }
    // Asks the view as an idle update would. The result starts at -1, so a command for which no
    // handler calls Enable comes back as non-zero, not as disabled.
    BOOL Enabled(UINT command) {
        struct State : CCmdUI {
            void Enable(BOOL bOn) override { enabled = bOn; }
            BOOL enabled = -1;
        } state;
        state.m_nID = command;
        view->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.enabled;
    }
    std::string Body() {
        CString text;
        body.GetWindowText(text);
        return text.GetString();
    }
    // A point four pixels inside the description's top left corner, in the view's client
    // coordinates, which is what Mouse packs into its message.
    CPoint OnDescription() {
        CRect rect;
        view->GetDescription().GetWindowRect(&rect);
        view->ScreenToClient(&rect);
        return CPoint(rect.left + 4, rect.top + 4);
    }
    // Sends the message straight to the view and so passes by Qt's search for the widget under the
    // pointer; the tests that depend on that search send Qt events instead.
    void Mouse(UINT message, CPoint at, WPARAM keys) {
        view->SendMessage(message, keys, MAKELPARAM(at.x, at.y));
    }

    std::string library;
    Host host;
    CSmartEdit body;
    CSnippetpage* page = nullptr;
    CSnippetView* tree = nullptr;
    CSnippetAttrListView* view = nullptr;
    HTREEITEM hVariable = nullptr;
    InsertIntoBody insertion;
};

TEST_F(SnippetAttrView, StartsWithoutATagAndThreeEmptyRows) {
    EXPECT_FALSE(view->HasTag());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "=", "="}));
    ASSERT_EQ(view->GetHeader().GetCount(), 1);
    EXPECT_EQ(view->GetHeader().GetRowItem(0)->m_nItemType, te::kAttrRowHeader);
    for (UINT command : {ID_ATTR_INSERT, ID_ATTR_CLEAR, ID_ATTR_DEFAULT})
        EXPECT_FALSE(Enabled(command)) << command;
    // No tag: a double click on the description inserts nothing; an empty row opens no editor.
    Mouse(WM_LBUTTONDBLCLK, OnDescription(), MK_LBUTTON);
    EXPECT_EQ(Body(), "");
    ClickRow(1);
    // The edit box may be missing or merely hidden; both mean that no editor opened. The combo box
    // must not even have been created.
    EXPECT_TRUE(view->GetRows().GetEditBox().m_hWnd == nullptr ||
                !view->GetRows().GetEditBox().IsWindowVisible());
    EXPECT_TRUE(view->GetRows().GetComboBox().m_hWnd == nullptr);
}

TEST_F(SnippetAttrView, RowsOpenTheEditorOfTheirKindAndStoreWhatIsChosen) {
    Select(hVariable);
    ASSERT_TRUE(view->HasTag());
    EXPECT_EQ(std::string(view->GetTitle().GetText()), "<@VAR> ");
    EXPECT_NE(std::string(view->GetDescription().GetText()).find(" Shows the value"),
              std::string::npos);
    // As the library stores them: a single value is the free text's default, blank first.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME= total", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    CAttribBoxList& rows = view->GetRows();
    struct Kind {
        int row;
        int kind;
    };
    // NAME has one value and FORMAT none, so both are free text. SCOPE has two values and is a
    // fixed list. ENCODING has none, html and an empty value and becomes a list that also takes
    // typed text; its box later shows two choices, so the empty value is not one of them.
    for (const Kind& k : {Kind{0, te::kAttrRowText}, Kind{1, te::kAttrRowList},
                          Kind{2, te::kAttrRowListOrText}, Kind{3, te::kAttrRowText}})
        EXPECT_EQ(rows.GetRowItem(k.row)->m_nItemType, k.kind) << k.row;

    // Free text: the edit box over the value, every change stored.
    ClickRow(0);
    EXPECT_EQ(rows.GetCurrentRow(), 0);
    CEdit& edit = rows.GetEditBox();
    ASSERT_TRUE(edit.m_hWnd != nullptr && edit.IsWindowVisible());
    CString shown;
    edit.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), " total");
    edit.SetWindowText("grand");
    // Stored by the change of text alone: no Enter, Tab or change of row comes between setting the
    // text and reading the row.
    EXPECT_EQ(Rows()[0], "NAME=grand");

    // A fixed list: a drop-down list of the choices with the default selected.
    ClickRow(1);
    CComboBox& combo = rows.GetComboBox();
    ASSERT_TRUE(combo.m_hWnd != nullptr && combo.IsWindowVisible());
    // The low two bits of the style hold the combo box's type, where CBS_DROPDOWN is 2 and
    // CBS_DROPDOWNLIST is 3, so the mask leaves just the type to compare.
    EXPECT_EQ(combo.GetStyle() & 0x3, static_cast<DWORD>(CBS_DROPDOWNLIST));
    std::vector<std::string> choices;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString choice;
        combo.GetLBText(i, choice);
        choices.emplace_back(choice.GetString());
    }
    // In this library the values without a Default mark come out with a blank in front and the
    // marked ones without: local reads " local" and user stays "user".
    EXPECT_EQ(choices, (std::vector<std::string>{" local", "user"}));
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.SetCurSel(0);
    // SetCurSel moves the selection without notifying the parent, so the message a user's choice
    // would cause is sent by hand; the rows store the choice on receiving it.
    combo.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(CAttribBoxList::IDC_COMBO, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(combo.m_hWnd));
    EXPECT_EQ(Rows()[1], "SCOPE= local");

    // An editable list: the box takes typed text too, and is made anew with that style.
    ClickRow(2);
    ASSERT_TRUE(rows.GetComboBox().m_hWnd != nullptr);
    EXPECT_EQ(rows.GetComboBox().GetStyle() & 0x3, static_cast<DWORD>(CBS_DROPDOWN));
    EXPECT_EQ(rows.GetComboBox().GetCount(), 2);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QApplication::processEvents();
    CString typed;
    rows.GetComboBox().GetWindowText(typed);
    // Compared with what the box itself shows, because where the x lands depends on the caret and
    // selection the box opened with. The next check makes sure that the typing changed the value
    // at all.
    EXPECT_EQ(Rows()[2], "ENCODING=" + std::string(typed));
    EXPECT_NE(Rows()[2], "ENCODING=html");
}

TEST_F(SnippetAttrView, TabMovesBetweenRowsAndStopsAtTheEnds) {
    Select(hVariable);
    CAttribBoxList& rows = view->GetRows();
    ClickRow(0);
    struct Step {
        bool shift;
        int current;
    };
    // Shift+Tab on the first row keeps it; Tab walks down and stops on the last.
    for (const Step& step : {Step{true, 0}, Step{false, 1}, Step{false, 2}, Step{false, 3},
                             Step{false, 3}, Step{true, 2}}) {
        // Looked up again for each step, since moving from a text row to a list row changes the
        // editor that has the focus and the old widget would no longer be the right target.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab, step.shift ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(rows.GetCurrentRow(), step.current) << step.shift;
        EXPECT_EQ(rows.GetCurSel(), step.current);
    }
}

TEST_F(SnippetAttrView, TheDividerDraggedInTheRowsMovesTheHeadersAndScalesWithTheWidth) {
    Select(hVariable);
    QApplication::processEvents();
    view->GetWidget()->repaint();
    CAttribBoxList& rows = view->GetRows();
    const int start = rows.GetDivider();
    ASSERT_GT(start, 0);
    // Laid out again once the rows have placed their divider, the header takes it.
    view->RecalcLayout();
    EXPECT_EQ(view->GetHeader().GetDivider(), start);
    // The user's mouse on the rows' client area.
    QWidget* area = rows.GetClientWidget();
    const auto mouse = [area](QEvent::Type type, int x) {
        const QPointF at(x, 10);
        // Qt reports the buttons still held after the event: none on release, the left one on
        // press and move. A move also names no button as its cause, as the constructor call below
        // shows.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, area->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(area, &event);
    };
    mouse(QEvent::MouseButtonPress, start + 3);
    mouse(QEvent::MouseMove, start - 40);
    // Released at a different place from the last move, to show that the release position decides:
    // the divider ends at start - 60, not at start - 40. The press three pixels beside the divider
    // was still close enough to take hold of it.
    mouse(QEvent::MouseButtonRelease, start - 60);
    EXPECT_EQ(rows.GetDivider(), start - 60);
    EXPECT_EQ(view->GetHeader().GetDivider(), start - 60);
    // Never past the list's margins.
    mouse(QEvent::MouseButtonPress, start - 60);
    // Released 50 pixels left of the list, the divider stops at 10, and the header follows it
    // there.
    mouse(QEvent::MouseButtonRelease, -50);
    EXPECT_EQ(rows.GetDivider(), 10);
    EXPECT_EQ(view->GetHeader().GetDivider(), 10);

    rows.SetDivider(100);
    CRect client;
    rows.GetClientRect(&client);
    const int width = client.Width();
    // Just the size message is sent, with half the width; the window itself keeps its size, so the
    // width read above stays the old width in the sum.
    rows.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width / 2, client.Height()));
    // The divider keeps its share of the width in whole numbers: from 381 to 190 pixels, 100
    // becomes 100 * 190 / 381 = 49.
    EXPECT_EQ(rows.GetDivider(), 100 * (width / 2) / width);
}

TEST_F(SnippetAttrView, ClearEmptiesFreeTextDefaultPutsEveryRowBack) {
    Select(hVariable);
    // Writes the row's current value directly, without opening an editor, so what follows tests
    // the commands alone.
    const auto edit = [this](int row, const char* value) {
        view->GetRows().GetRowItem(row)->m_curValue = value;
    };
    edit(0, "grand");
    edit(1, "local");
    edit(2, "none");
    ASSERT_TRUE(Enabled(ID_ATTR_CLEAR));
    view->SendMessage(WM_COMMAND, ID_ATTR_CLEAR, 0);
    // Clear empties only the free text, even where the library gives a default such as total; the
    // two lists go back to their defaults because they need a choice.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME=", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    edit(0, "grand");
    edit(2, "none");
    // Default, unlike Clear, also brings back the free text's default, with its leading blank.
    view->SendMessage(WM_COMMAND, ID_ATTR_DEFAULT, 0);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME= total", "SCOPE=user", "ENCODING=html", "FORMAT="}));
}

TEST_F(SnippetAttrView, TheTagGoesInByInsertDoubleClickAndDraggedDescription) {
    view->SetSnippetView(&insertion);
    Select(hVariable);
    view->GetRows().GetRowItem(0)->m_curValue = "total  ";
    // The tag expected from the rows: the blanks after total are dropped, ENCODING has no quotes
    // because the library marks it Quote="false", and the optional FORMAT is left out while it is
    // empty. SCOPE is optional too but has a value, so it goes in.
    const std::string tag = "<@VAR NAME=\"total\" SCOPE=\"user\" ENCODING=html>";

    insertion.canInsert = FALSE;
    // Insert and the double click both depend on the owner's CanInsert, while Clear needs only a
    // tag and stays enabled.
    EXPECT_FALSE(Enabled(ID_ATTR_INSERT));
    EXPECT_TRUE(Enabled(ID_ATTR_CLEAR));
    Mouse(WM_LBUTTONDBLCLK, OnDescription(), MK_LBUTTON);
    EXPECT_EQ(Body(), "");

    insertion.canInsert = TRUE;
    ASSERT_TRUE(Enabled(ID_ATTR_INSERT));
    view->SendMessage(WM_COMMAND, ID_ATTR_INSERT, 0);
    EXPECT_EQ(Body(), tag);

    // A double click on the description's label, as the user makes it: the label lets the
    // mouse through to the view.
    body.SetWindowText("");
    QWidget* client = view->GetClientWidget();
    const QPoint at = view->GetDescription().GetWidget()->mapTo(client, QPoint(4, 4));
    // childAt passes over widgets that let the mouse through, so this finds what a real press
    // would hit. It returns null when no child is left at the point, and then the client widget
    // itself is the target.
    QWidget* under = client->childAt(at);
    QWidget* target = under != nullptr ? under : client;
    const QPoint press = target->mapFrom(client, at);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, press);
    QApplication::processEvents();
    EXPECT_EQ(Body(), tag);

    // Dragged: the description is a source of plain text, copied only, dropped into the body.
    body.SetWindowText("<p></p>");
    // Position 3 is the gap between <p> and </p>, where the dropped tag is expected.
    body.SetSel(3, 3);
    DROPEFFECT dropped = DROPEFFECT_NONE;
    // Plays the part of the drop target's side: checks the text and the effects on offer, drops
    // the data source onto the edit, and returns the resulting effect to the drag's caller.
    ExpectAnswer(modal::Kind::kDragDrop, [&](const modal::Request& r) {
        EXPECT_EQ(r.text, tag);
        EXPECT_EQ(r.flags, static_cast<UINT>(DROPEFFECT_COPY));
        // The drop is aimed at a point, not a character, so the position of character 3 is moved
        // one pixel right and four down to lie within the line.
        const CPoint at = body.PosFromChar(3);
        dropped = corvane::ole::DropOnto(body.GetSafeHwnd(), static_cast<COleDataSource*>(r.object),
                                         CPoint(at.x + 1, at.y + 4), 0, r.flags);
        return static_cast<int>(dropped);
    });
    // Pressed on the label, the drag starts once the pointer has left the drag rectangle.
    const auto move = [target](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, press);
    move(press + QPoint(1, 0));
    // One pixel is still within the drag rectangle, so no drag has begun and the expectation
    // waits. The move by 30 pixels uses it up.
    EXPECT_EQ(modal::PendingExpectations(), 1u);
    move(press + QPoint(30, 30));
    EXPECT_EQ(modal::PendingExpectations(), 0u);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 30));
    EXPECT_EQ(dropped, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(Body(), "<p>" + tag + "</p>");
}

TEST_F(SnippetAttrView, TheContextMenuOffersClearDefaultAndInsert) {
    view->SetSnippetView(&insertion);
    Select(hVariable);
    insertion.canInsert = FALSE;
    std::string offered;
    view->GetRows().GetRowItem(0)->m_curValue = "grand";
    ExpectAnswer(modal::Kind::kPopupMenu, [&](const modal::Request& r) {
        offered = r.text;
        auto* menu = static_cast<CMenu*>(r.object);
        // A disabled Insert stays in the menu and is greyed, which is why the offered text below
        // still lists it.
        EXPECT_EQ(menu->GetMenuState(ID_ATTR_INSERT, MF_BYCOMMAND) & MF_GRAYED,
                  static_cast<UINT>(MF_GRAYED));
        // The id returned here is taken as the user's choice, so the row's "grand" has to be gone
        // once the menu closes.
        return static_cast<int>(ID_ATTR_CLEAR);
    });
    // A right click on the rows, as the user makes it.
    QWidget* rows = view->GetRows().GetClientWidget();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            rows->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(rows, &click);
    QApplication::processEvents();
    EXPECT_EQ(offered, "&Clear\n&Default\n&Insert\n");
    EXPECT_EQ(Rows()[0], "NAME=");
}

TEST_F(SnippetAttrView, ANarrowViewWithALongWordStillLaysOut) {
    Select(hVariable);
    // The first word is far wider than the 60 pixels the view gets below and has no blank to break
    // at.
    view->SetDescription(
        "Supercalifragilisticexpialidocious-and-then-some-more-without-any-blank words");
    view->MoveWindow(0, 0, 60, 300);
    view->RecalcLayout();
    CRect description, rows, header;
    view->GetDescription().GetWindowRect(&description);
    view->GetRows().GetWindowRect(&rows);
    view->GetHeader().GetWindowRect(&header);
    view->ScreenToClient(&description);
    view->ScreenToClient(&rows);
    view->ScreenToClient(&header);
    EXPECT_GT(description.Height(), 0);
    // The header starts 5 pixels below the description and the rows 22 below that: for a
    // description 40 high, at 45 and 67.
    EXPECT_EQ(header.top, description.Height() + 5);
    EXPECT_EQ(rows.top, description.Height() + 27);
}

TEST_F(SnippetAttrView, AGrabOfTheTabShowsTheTreeOverTheRows) {
    tree->GetTree().Expand(tree->GetUserFolder(), TVE_EXPAND);
    Select(hVariable);
    ClickRow(1);
    QApplication::processEvents();
    const QImage grab = page->GetWidget()->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    // With CORVANE_GRAB_DIR set the picture is kept in that folder, which has to exist already;
    // otherwise it goes into a fresh temporary folder.
    const char* kept = std::getenv("CORVANE_GRAB_DIR");
    const std::string out =
        (kept != nullptr ? std::string(kept) : corvane::test::MakeTempDir("attrgrab")) +
        "/snippets_tab.png";
    EXPECT_TRUE(grab.save(QString::fromStdString(out)));
    // The name cells are grey, the header's value cell too, below the tree.
    CRect rows, header, treeRect;
    view->GetRows().GetWindowRect(&rows);
    view->GetHeader().GetWindowRect(&header);
    tree->GetWindowRect(&treeRect);
    page->ScreenToClient(&rows);
    page->ScreenToClient(&header);
    page->ScreenToClient(&treeRect);
    EXPECT_LT(treeRect.bottom, header.top);
    const QColor grey(192, 192, 192);
    const int divider = view->GetRows().GetDivider();
    // Eight pixels left of the divider is inside the name column, and index 3 is the fourth row,
    // clear of row 1 whose list is open over its value.
    EXPECT_EQ(grab.pixelColor(rows.left + divider - 8,
                              rows.top + 2 + CAttribBoxList::kRowHeight * 3 + 10),
              grey);
    EXPECT_EQ(grab.pixelColor(header.right - 20, header.top + 4), grey);
    // The labels above them are drawn on white.
    CRect description;
    view->GetDescription().GetWindowRect(&description);
    page->ScreenToClient(&description);
    EXPECT_EQ(grab.pixelColor(description.right - 3, description.top + 2), QColor(Qt::white));
    std::cout << "grab: " << out << "\n";
}

TEST_F(SnippetAttrView, TheTreeFillsTheRowsAndBuildsTheTagFromThem) {
    Select(hVariable);
    ASSERT_TRUE(view->HasTag());
    EXPECT_EQ(std::string(view->GetTitle().GetText()), "<@VAR> ");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME= total", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    view->GetRows().GetRowItem(0)->m_curValue = "grand";
    view->GetRows().GetRowItem(3)->m_curValue = "%d";
    CString text;
    tree->BuildInsertText(hVariable, text);
    EXPECT_EQ(std::string(text),
              "<@VAR NAME=\"grand\" SCOPE=\"user\" ENCODING=html FORMAT=\"%d\">");

    // Clear asks the tree for the defaults, then empties the free text.
    view->SendMessage(WM_COMMAND, ID_ATTR_CLEAR, 0);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME=", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    // Emptied so that nothing of the first tag can pass for part of the second.
    text.Empty();
    tree->BuildInsertText(hVariable, text);
    // An emptied NAME stays in the tag as NAME="" because the library does not mark it optional,
    // whereas the optional FORMAT disappears once it is empty.
    EXPECT_EQ(std::string(text), "<@VAR NAME=\"\" SCOPE=\"user\" ENCODING=html>");

    // A folder has no tag: the view shows none and its commands wait.
    Select(tree->GetUserFolder());
    EXPECT_FALSE(view->HasTag());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "=", "="}));
}

TEST_F(SnippetAttrView, NewSnippetAsksForAFreeNameInTheDialog) {
    Select(tree->GetUserFolder());
    modal::ExpectDialog(CNewSnippetDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CNewSnippetDialog*>(static_cast<CDialog*>(request.object));
        // Differs from the library's Variable only in case, so the refusal shows that names are
        // compared without regard to it.
        dialog.m_name.SetWindowText("variable");
        // Registered inside the callback and before OK is sent, since the message box opens while
        // that SendMessage is still running.
        modal::ExpectMessageBox("That name is already in use.", IDOK);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        // A refused name leaves the dialog open, so a second name can be given in the same run.
        EXPECT_FALSE(dialog.IsEnded());
        dialog.m_name.SetWindowText("Counter");
        return IDOK;
    });
    ASSERT_TRUE(tree->NewSnippet());
    std::vector<std::string> names;
    for (HTREEITEM h = tree->GetTree().GetChildItem(tree->GetUserFolder()); h != nullptr;
         h = tree->GetTree().GetNextSiblingItem(h))
        names.emplace_back(tree->GetTree().GetItemText(h).GetString());
    // The new snippet stands before the older one, in order of name and not of creation.
    EXPECT_EQ(names, (std::vector<std::string>{"Counter", "Variable"}));
    EXPECT_NE(corvane::test::ReadFile(library).find("<SnippetName>Counter</SnippetName>"),
              std::string::npos);

    modal::ExpectDialog(CNewSnippetDialog::IDD, IDCANCEL);
    Select(tree->GetUserFolder());
    // Cancelling the name dialog still returns TRUE, so the result does not tell whether a snippet
    // was made; the library file is checked for that.
    EXPECT_TRUE(tree->NewSnippet());
    EXPECT_EQ(corvane::test::ReadFile(library).find("Untitled"), std::string::npos);
}

// ---- In the assembled studio's workspace window --------------------------------------------

class SnippetAttrInStudio : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        const std::string program = corvane::test::MakeTempDir("attrprogram");
        const std::string profile = program + "/profile";
        ::mkdir(profile.c_str(), 0755);
        ::mkdir((profile + "/Corvane").c_str(), 0755);
        ASSERT_TRUE(corvane::test::WriteFile(
            program + "/snippets.ini",
            "[SNIPPETS]\nMySnippets=1\n[MYSNIPPETS]\n"
            "SnippetDataPath=.\\%userdir%\\Corvane\\MySnippets.xml\nIMAGE=3\n"));
        ASSERT_TRUE(corvane::test::WriteFile(profile + "/Corvane/MySnippets.xml", kLibrary));
        ASSERT_TRUE(corvane::test::WriteFile(profile + "/Corvane/builders.xml",
                                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                             "<!DOCTYPE Cache>\n<Cache Version=\"1\"/>\n"));
        // Folders and registrations all come before Start, which creates the windows that use
        // them.
        corvane::texteditor::SetSnippetFolders(program.c_str(), profile.c_str());
        CSnippetpage::ResetRowSize();
        // As the program's main does before the shell's windows.
        RegisterWorkspaceWindow();
        corvane::texteditor::RegisterTextEditor();
        frame = Start();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // The studio's windows are closed first, then the factory and text source they could still
        // call are replaced by empty ones.
        ShellStartup::TearDown();
        SetWorkspaceViewFactory(kWorkspaceSnippetPage, {});
        corvane::builders::SetSnippetTextSource({});
        corvane::texteditor::SetSnippetFolders("", "");
        corvane::texteditor::SetNewSnippetNamePrompt(nullptr);
    }

    CMainFrame* frame = nullptr;
};

TEST_F(SnippetAttrInStudio, TheMenuEndsWithTheWorkspaceWindowsDockingEntries) {
    auto* workspace = dynamic_cast<CZeltaWorkspaceWnd*>(frame->GetWorkspaceWindow());
    ASSERT_NE(workspace, nullptr);
    auto* page = dynamic_cast<CSnippetpage*>(workspace->GetView(kWorkspaceSnippetPage));
    ASSERT_NE(page, nullptr);
    auto* view = dynamic_cast<CSnippetAttrListView*>(page->GetAttributeView());
    ASSERT_NE(view, nullptr);
    const DWORD style = workspace->GetExBarStyle();
    // Turns on the bar's context menu style, on which its docking entries depend; the style read
    // just before is put back at the end.
    workspace->ModifyExBarStyle(0, SECControlBar::kExStyleContextMenu);
    // The bar has to be visible first, or the check after Hide would pass without the command
    // doing anything.
    frame->ShowControlBar(workspace, TRUE, FALSE);
    ASSERT_TRUE(workspace->IsWindowVisible());

    std::string offered;
    ExpectAnswer(modal::Kind::kPopupMenu, [&](const modal::Request& r) {
        offered = r.text;
        return static_cast<int>(SECControlBar::kCommandHide);
    });
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(5, 5));
    // The view's three entries come first and the workspace window's two follow. Hide is one of
    // the latter, and choosing it from the view's menu has to reach the workspace window.
    EXPECT_EQ(offered, "&Clear\n&Default\n&Insert\n&Allow Docking\n&Hide\n");
    EXPECT_FALSE(workspace->IsWindowVisible());
    // The studio keeps its bars' layout for the next start: leave it as it was.
    frame->ShowControlBar(workspace, TRUE, FALSE);
    workspace->SetExBarStyle(style);
}

}  // namespace
