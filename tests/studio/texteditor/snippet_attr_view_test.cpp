// The snippet attribute view over a tag read from a real library file: the rows and their
// in-place editors by kind, Tab between rows, the divider dragged and scaled, Clear and Default,
// and the tag inserted by Insert, by a double click and by dragging the description into an
// e-mail body's edit. Until the snippet tree is merged, a small owner over the loaded record
// stands in for it: it fills the view and builds the tag from the rows as the tree does.

#include "studio/texteditor/snippet_attr_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/new_snippet_dialog.h"
#include "studio/texteditor/core/snippet_attr_rules.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/texteditor/snippet_page.h"
#include "studio/texteditor/snippet_view.h"
#include "support/corvane_home.h"

namespace te = corvane::texteditor;
namespace modal = corvane::modal;

namespace {

constexpr char kLibrary[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!DOCTYPE Cache>\n"
    "<Cache Version=\"1\">\n"
    "<SnippetFolder><SnippetFolderName>Tags</SnippetFolderName><SnippetType>0</SnippetType>\n"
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

// Stands in for the snippet tree: its selected snippet is the library's tag snippet. It fills
// the view and builds the tag from the rows as the tree's ShowAttributes and BuildInsertText
// do, and inserts into the e-mail body's edit, as Insert does for an e-mail body.
class TreeStandIn : public CSnippetAttrOwner {
public:
    BOOL CanInsert() override { return canInsert; }
    void InsertFirstSelected() override {
        CString text;
        if (target != nullptr && BuildFirstSelectedInsertText(text))
            target->ReplaceSelection(text);
    }
    void ShowSelectedAttributes() override {
        view->ClearRows();
        const SnippetTag& tag = record->tag;
        view->SetTitle(tag.name.c_str());
        view->SetDescription(tag.description.c_str());
        for (const SnippetAttr* attribute : tag.attributes)
            view->AddAttributeRow(attribute->name.c_str(), attribute->defaultValue.c_str(),
                                  attribute->values.c_str());
        while (view->GetRowCount() < 3)
            view->AddEmptyRow();
        view->RecalcLayout();
    }
    BOOL BuildFirstSelectedInsertText(CString& text) override {
        std::string attributes;
        for (size_t i = 0; i < record->tag.attributes.size(); ++i) {
            const SnippetAttr& attribute = *record->tag.attributes[i];
            CString name, value;
            view->GetRow(static_cast<int>(i), name, value);
            value.TrimRight();
            if (attribute.optional && value.IsEmpty())
                continue;
            const std::string shown =
                attribute.quote ? "\"" + std::string(value) + "\"" : std::string(value.GetString());
            attributes += " " + std::string(name.GetString()) + "=" + shown;
        }
        std::string tag = record->tag.name;
        tag.insert(tag.size() - 1, attributes);
        text = tag.c_str();
        return TRUE;
    }

    CSnippetAttrListView* view = nullptr;
    const SnippetRecord* record = nullptr;
    CSmartEdit* target = nullptr;
    BOOL canInsert = TRUE;
};

// The window the view and the e-mail body's edit sit in: it lets the edit change.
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
    modal::Expectation expectation;
    expectation.kind = kind;
    expectation.answer.callback = std::move(callback);
    modal::Expect(std::move(expectation));
}

class SnippetAttrView : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::win::ResetKeyState();
        const std::string folder = corvane::test::MakeTempDir("attrview");
        path = folder + "/MySnippets.xml";
        ASSERT_TRUE(corvane::test::WriteFile(path, kLibrary));
        library.SetPath(path.c_str());
        ASSERT_TRUE(library.Load());
        ASSERT_EQ(library.GetObjects().size(), 2u);
        tree.record = dynamic_cast<const SnippetRecord*>(library.GetObjects()[1]);
        ASSERT_NE(tree.record, nullptr);

        ASSERT_TRUE(host.CreateEx(0, nullptr, "Snippets", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  420, 520, nullptr, nullptr));
        ASSERT_TRUE(body.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE,
                                CRect(0, 330, 400, 480), &host, 2001));
        view = new CSnippetAttrListView;
        CWnd* window = view;
        ASSERT_TRUE(window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 320),
                                   &host, 100, nullptr));
        tree.view = view;
        tree.target = &body;
        view->SetSnippetView(&tree);
        host.GetWidget()->activateWindow();
    }
    void TearDown() override {
        host.DestroyWindow();
        GuiTest::TearDown();
    }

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
    CPoint OnDescription() {
        CRect rect;
        view->GetDescription().GetWindowRect(&rect);
        view->ScreenToClient(&rect);
        return CPoint(rect.left + 4, rect.top + 4);
    }
    void Mouse(UINT message, CPoint at, WPARAM keys) {
        view->SendMessage(message, keys, MAKELPARAM(at.x, at.y));
    }

    std::string path;
    SnippetCache library;
    TreeStandIn tree;
    Host host;
    CSmartEdit body;
    CSnippetAttrListView* view = nullptr;
};

TEST_F(SnippetAttrView, StartsWithoutATagAndThreeEmptyRows) {
    EXPECT_FALSE(view->HasTag());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "=", "="}));
    ASSERT_EQ(view->GetHeader().GetCount(), 1);
    EXPECT_EQ(view->GetHeader().GetRowItem(0)->m_nItemType, te::kAttrRowHeader);
    for (UINT command : {CSnippetAttrListView::ID_ATTR_INSERT, CSnippetAttrListView::ID_ATTR_CLEAR,
                         CSnippetAttrListView::ID_ATTR_DEFAULT})
        EXPECT_FALSE(Enabled(command)) << command;
    // No tag: a double click on the description inserts nothing; an empty row opens no editor.
    Mouse(WM_LBUTTONDBLCLK, OnDescription(), MK_LBUTTON);
    EXPECT_EQ(Body(), "");
    ClickRow(1);
    EXPECT_TRUE(view->GetRows().GetEditBox().m_hWnd == nullptr ||
                !view->GetRows().GetEditBox().IsWindowVisible());
    EXPECT_TRUE(view->GetRows().GetComboBox().m_hWnd == nullptr);
}

TEST_F(SnippetAttrView, RowsOpenTheEditorOfTheirKindAndStoreWhatIsChosen) {
    tree.ShowSelectedAttributes();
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
    EXPECT_EQ(Rows()[0], "NAME=grand");

    // A fixed list: a drop-down list of the choices with the default selected.
    ClickRow(1);
    CComboBox& combo = rows.GetComboBox();
    ASSERT_TRUE(combo.m_hWnd != nullptr && combo.IsWindowVisible());
    EXPECT_EQ(combo.GetStyle() & 0x3, static_cast<DWORD>(CBS_DROPDOWNLIST));
    std::vector<std::string> choices;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString choice;
        combo.GetLBText(i, choice);
        choices.emplace_back(choice.GetString());
    }
    EXPECT_EQ(choices, (std::vector<std::string>{" local", "user"}));
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.SetCurSel(0);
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
    EXPECT_EQ(Rows()[2], "ENCODING=" + std::string(typed));
    EXPECT_NE(Rows()[2], "ENCODING=html");
}

TEST_F(SnippetAttrView, TabMovesBetweenRowsAndStopsAtTheEnds) {
    tree.ShowSelectedAttributes();
    CAttribBoxList& rows = view->GetRows();
    ClickRow(0);
    struct Step {
        bool shift;
        int current;
    };
    // Shift+Tab on the first row keeps it; Tab walks down and stops on the last.
    for (const Step& step : {Step{true, 0}, Step{false, 1}, Step{false, 2}, Step{false, 3},
                             Step{false, 3}, Step{true, 2}}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab, step.shift ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(rows.GetCurrentRow(), step.current) << step.shift;
        EXPECT_EQ(rows.GetCurSel(), step.current);
    }
}

TEST_F(SnippetAttrView, TheDividerDraggedInTheRowsMovesTheHeadersAndScalesWithTheWidth) {
    tree.ShowSelectedAttributes();
    QApplication::processEvents();
    view->GetWidget()->repaint();
    CAttribBoxList& rows = view->GetRows();
    const int start = rows.GetDivider();
    ASSERT_GT(start, 0);
    // Laid out again once the rows have placed their divider, the header takes it.
    view->RecalcLayout();
    EXPECT_EQ(view->GetHeader().GetDivider(), start);
    const auto mouse = [&rows](UINT message, int x, WPARAM keys) {
        rows.SendMessage(message, keys, MAKELPARAM(x, 10));
    };
    mouse(WM_LBUTTONDOWN, start + 3, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, start - 40, MK_LBUTTON);
    mouse(WM_LBUTTONUP, start - 60, 0);
    EXPECT_EQ(rows.GetDivider(), start - 60);
    EXPECT_EQ(view->GetHeader().GetDivider(), start - 60);
    // Never past the list's margins.
    mouse(WM_LBUTTONDOWN, start - 60, MK_LBUTTON);
    mouse(WM_LBUTTONUP, -50, 0);
    EXPECT_EQ(rows.GetDivider(), 10);
    EXPECT_EQ(view->GetHeader().GetDivider(), 10);

    rows.SetDivider(100);
    CRect client;
    rows.GetClientRect(&client);
    const int width = client.Width();
    rows.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width / 2, client.Height()));
    EXPECT_EQ(rows.GetDivider(), 100 * (width / 2) / width);
}

TEST_F(SnippetAttrView, ClearEmptiesFreeTextDefaultPutsEveryRowBack) {
    tree.ShowSelectedAttributes();
    const auto edit = [this](int row, const char* value) {
        view->GetRows().GetRowItem(row)->m_curValue = value;
    };
    edit(0, "grand");
    edit(1, "local");
    edit(2, "none");
    ASSERT_TRUE(Enabled(CSnippetAttrListView::ID_ATTR_CLEAR));
    view->SendMessage(WM_COMMAND, CSnippetAttrListView::ID_ATTR_CLEAR, 0);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME=", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    edit(0, "grand");
    edit(2, "none");
    view->SendMessage(WM_COMMAND, CSnippetAttrListView::ID_ATTR_DEFAULT, 0);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME= total", "SCOPE=user", "ENCODING=html", "FORMAT="}));
}

TEST_F(SnippetAttrView, TheTagGoesInByInsertDoubleClickAndDraggedDescription) {
    tree.ShowSelectedAttributes();
    view->GetRows().GetRowItem(0)->m_curValue = "total  ";
    const std::string tag = "<@VAR NAME=\"total\" SCOPE=\"user\" ENCODING=html>";

    tree.canInsert = FALSE;
    EXPECT_FALSE(Enabled(CSnippetAttrListView::ID_ATTR_INSERT));
    EXPECT_TRUE(Enabled(CSnippetAttrListView::ID_ATTR_CLEAR));
    Mouse(WM_LBUTTONDBLCLK, OnDescription(), MK_LBUTTON);
    EXPECT_EQ(Body(), "");

    tree.canInsert = TRUE;
    ASSERT_TRUE(Enabled(CSnippetAttrListView::ID_ATTR_INSERT));
    view->SendMessage(WM_COMMAND, CSnippetAttrListView::ID_ATTR_INSERT, 0);
    EXPECT_EQ(Body(), tag);

    body.SetWindowText("");
    Mouse(WM_LBUTTONDOWN, OnDescription(), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, OnDescription(), 0);
    Mouse(WM_LBUTTONDBLCLK, OnDescription(), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, OnDescription(), 0);
    EXPECT_EQ(Body(), tag);

    // Dragged: the description is a source of plain text, copied only, dropped into the body.
    body.SetWindowText("<p></p>");
    body.SetSel(3, 3);
    DROPEFFECT dropped = DROPEFFECT_NONE;
    ExpectAnswer(modal::Kind::kDragDrop, [&](const modal::Request& r) {
        EXPECT_EQ(r.text, tag);
        EXPECT_EQ(r.flags, static_cast<UINT>(DROPEFFECT_COPY));
        const CPoint at = body.PosFromChar(3);
        dropped = corvane::ole::DropOnto(body.GetSafeHwnd(), static_cast<COleDataSource*>(r.object),
                                         CPoint(at.x + 1, at.y + 4), 0, r.flags);
        return static_cast<int>(dropped);
    });
    const CPoint start = OnDescription();
    Mouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, CPoint(start.x + 1, start.y), MK_LBUTTON);
    EXPECT_EQ(modal::PendingExpectations(), 1u);
    Mouse(WM_MOUSEMOVE, CPoint(start.x + 30, start.y + 30), MK_LBUTTON);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
    EXPECT_EQ(dropped, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(Body(), "<p>" + tag + "</p>");
}

TEST_F(SnippetAttrView, TheContextMenuOffersClearDefaultAndInsert) {
    tree.ShowSelectedAttributes();
    tree.canInsert = FALSE;
    std::string offered;
    view->GetRows().GetRowItem(0)->m_curValue = "grand";
    ExpectAnswer(modal::Kind::kPopupMenu, [&](const modal::Request& r) {
        offered = r.text;
        auto* menu = static_cast<CMenu*>(r.object);
        EXPECT_EQ(
            menu->GetMenuState(CSnippetAttrListView::ID_ATTR_INSERT, MF_BYCOMMAND) & MF_GRAYED,
            static_cast<UINT>(MF_GRAYED));
        return static_cast<int>(CSnippetAttrListView::ID_ATTR_CLEAR);
    });
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(20, 20));
    EXPECT_EQ(offered, "&Clear\n&Default\n&Insert\n");
    EXPECT_EQ(Rows()[0], "NAME=");
}

TEST_F(SnippetAttrView, ANarrowViewWithALongWordStillLaysOut) {
    tree.ShowSelectedAttributes();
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
    EXPECT_EQ(header.top, description.Height() + 5);
    EXPECT_EQ(rows.top, description.Height() + 27);
}

TEST_F(SnippetAttrView, AGrabShowsTheHeaderAndTheRows) {
    tree.ShowSelectedAttributes();
    ClickRow(1);
    QApplication::processEvents();
    const QImage grab = view->GetWidget()->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    const char* kept = std::getenv("CORVANE_GRAB_DIR");
    const std::string out =
        (kept != nullptr ? std::string(kept) : corvane::test::MakeTempDir("attrgrab")) +
        "/attributes.png";
    EXPECT_TRUE(grab.save(QString::fromStdString(out)));
    // The name cells are grey, the header's value cell too.
    CRect rows, header;
    view->GetRows().GetWindowRect(&rows);
    view->GetHeader().GetWindowRect(&header);
    view->ScreenToClient(&rows);
    view->ScreenToClient(&header);
    const QColor grey(192, 192, 192);
    const int divider = view->GetRows().GetDivider();
    EXPECT_EQ(grab.pixelColor(rows.left + divider - 8,
                              rows.top + 2 + CAttribBoxList::kRowHeight * 3 + 10),
              grey);
    EXPECT_EQ(grab.pixelColor(header.right - 20, header.top + 4), grey);
    std::cout << "grab: " << out << "\n";
}

// ---- Under the real snippet tree of a Snippets tab --------------------------------------------

class SnippetAttrTab : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::texteditor::RegisterSnippetResources();
        corvane::texteditor::RegisterSnippetAttrView();
        const std::string program = corvane::test::MakeTempDir("attrtab");
        profile = program + "/profile";
        ASSERT_TRUE(corvane::test::WriteFile(
            program + "/snippets.ini",
            "[SNIPPETS]\nMySnippets=1\n[MYSNIPPETS]\n"
            "SnippetDataPath=.\\%userdir%\\Corvane\\MySnippets.xml\nIMAGE=3\n"));
        library = profile + "/Corvane/MySnippets.xml";
        std::string text = kLibrary;
        const std::string folder = "<SnippetFolderName>Tags</SnippetFolderName>";
        text.replace(text.find(folder), folder.size(),
                     "<SnippetFolderName>My Snippets</SnippetFolderName>");
        ::mkdir(profile.c_str(), 0755);
        ::mkdir((profile + "/Corvane").c_str(), 0755);
        ASSERT_TRUE(corvane::test::WriteFile(library, text));
        // The builders' library is given to every user beside their own.
        ASSERT_TRUE(corvane::test::WriteFile(profile + "/Corvane/builders.xml",
                                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                             "<!DOCTYPE Cache>\n<Cache Version=\"1\"/>\n"));
        corvane::texteditor::SetSnippetFolders(program.c_str(), profile.c_str());

        ASSERT_TRUE(host.CreateEx(0, nullptr, "Workspace", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  320, 640, nullptr, nullptr));
        page = new CSnippetpage;
        ASSERT_TRUE(page->CreateInWorkspace(nullptr, &host, 200));
        page->MoveWindow(0, 0, 300, 600);
        page->LinkViews(nullptr);
        tree = page->GetSnippetView();
        ASSERT_NE(tree, nullptr);
        view = dynamic_cast<CSnippetAttrListView*>(page->GetAttributeView());
        ASSERT_NE(view, nullptr);
        hVariable = tree->GetTree().GetChildItem(tree->GetUserFolder());
        ASSERT_NE(hVariable, nullptr);
        ASSERT_EQ(std::string(tree->GetTree().GetItemText(hVariable)), "Variable");
    }
    void TearDown() override {
        host.DestroyWindow();
        delete page;
        corvane::texteditor::SetSnippetFolders("", "");
        corvane::texteditor::SetNewSnippetNamePrompt(nullptr);
        GuiTest::TearDown();
    }
    void Select(HTREEITEM hItem) {
        tree->GetTree().ClearSelection();
        tree->GetTree().SelectItem(
            hItem, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_EXCLUSIVE | TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < view->GetRowCount(); ++i) {
            CString name, value;
            view->GetRow(i, name, value);
            rows.push_back(std::string(name) + "=" + std::string(value));
        }
        return rows;
    }

    std::string profile;
    std::string library;
    CWnd host;
    CSnippetpage* page = nullptr;
    CSnippetView* tree = nullptr;
    CSnippetAttrListView* view = nullptr;
    HTREEITEM hVariable = nullptr;
};

TEST_F(SnippetAttrTab, TheTreeFillsTheRowsAndBuildsTheTagFromThem) {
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
    view->SendMessage(WM_COMMAND, CSnippetAttrListView::ID_ATTR_CLEAR, 0);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"NAME=", "SCOPE=user", "ENCODING=html", "FORMAT="}));
    text.Empty();
    tree->BuildInsertText(hVariable, text);
    EXPECT_EQ(std::string(text), "<@VAR NAME=\"\" SCOPE=\"user\" ENCODING=html>");

    // A folder has no tag: the view shows none and its commands wait.
    Select(tree->GetUserFolder());
    EXPECT_FALSE(view->HasTag());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"=", "=", "="}));
}

TEST_F(SnippetAttrTab, NewSnippetAsksForAFreeNameInTheDialog) {
    Select(tree->GetUserFolder());
    modal::ExpectDialog(CNewSnippetDialog::IDD, [](const modal::Request& request) {
        auto& dialog = *static_cast<CNewSnippetDialog*>(static_cast<CDialog*>(request.object));
        dialog.m_name.SetWindowText("variable");
        modal::ExpectMessageBox("That name is already in use.", IDOK);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(dialog.IsEnded());
        dialog.m_name.SetWindowText("Counter");
        return IDOK;
    });
    ASSERT_TRUE(tree->NewSnippet());
    std::vector<std::string> names;
    for (HTREEITEM h = tree->GetTree().GetChildItem(tree->GetUserFolder()); h != nullptr;
         h = tree->GetTree().GetNextSiblingItem(h))
        names.emplace_back(tree->GetTree().GetItemText(h).GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Counter", "Variable"}));
    EXPECT_NE(corvane::test::ReadFile(library).find("<SnippetName>Counter</SnippetName>"),
              std::string::npos);

    modal::ExpectDialog(CNewSnippetDialog::IDD, IDCANCEL);
    Select(tree->GetUserFolder());
    EXPECT_TRUE(tree->NewSnippet());
    EXPECT_EQ(corvane::test::ReadFile(library).find("Untitled"), std::string::npos);
}

}  // namespace
