// Methods copied, cut, pasted and dragged in two class files open at once (copies of
// examples/two_classes.zcf), each with its methods view and its Actions view: whole copies with
// numbered names, moves by drag inside a list, Ctrl+drag copies, drags from one file's list to
// the other's, the Edit commands' states, and the files saved and read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "model/query_specification.h"
#include "platform/afx/menu.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/messages.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/core/method_clipboard.h"
#include "studio/editors/core/method_list_rules.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"

namespace {

namespace ed = corvane::editors;
using Names = std::vector<std::string>;

// The names of a class's methods, in order.
Names MethodNames(CZCFDocument& classFile) {
    Names names;
    for (const TMethodDef& method : *classFile.GetMethodList())
        names.push_back(method.name.GetString());
    return names;
}

// The names of a method's actions, in tree order.
Names ActionNames(const TMethodDef& method) {
    Names names;
    for (TActionNode* node = method.GetBody(); node != nullptr;
         node = TActionNode::NextPreOrder(node, method.GetBody())) {
        const std::string name = node->specification->GetName().GetString();
        if (name.rfind("ContainerSpecif", 0) != 0)
            names.push_back(name);
    }
    return names;
}

class ZcfMethodClipboard : public EditorsStudio {
protected:
    struct Pane {
        std::string path;
        CZCFDocument* classFile = nullptr;
        CZCFMethodsView* view = nullptr;
        CZCFMethodTreeCtrl& List() const { return view->GetTreeCtrl(); }
    };

    void SetUp() override {
        EditorsStudio::SetUp();
        ed::MethodClipboard().Clear();
        ed::MethodDragBuffer().Clear();
        Open(cart, "cart.zcf", 10);
        Open(shop, "shop.zcf", 300);
        // The windows side by side, none maximized, as Window > Tile leaves them.
        if (CMDIChildWnd* active = frame->MDIGetActive())
            active->MDIRestore();
        frame->MDITile();
        corvane::win::PumpMessages();
    }
    void TearDown() override {
        for (Pane* pane : {&cart, &shop}) {
            if (pane->classFile != nullptr)
                pane->classFile->OnCloseDocument();
        }
        ed::MethodClipboard().Clear();
        ed::MethodDragBuffer().Clear();
        EditorsStudio::TearDown();
    }
    // The class file's methods view and, below it, its Actions view, each in a frame of its own.
    void Open(Pane& pane, const char* name, int left) {
        pane.path = CopyExample("two_classes.zcf", name);
        pane.classFile = new CZCFDocument;
        ASSERT_TRUE(pane.classFile->OnOpenDocument(pane.path.c_str()));
        pane.classFile->SetPathName(pane.path.c_str(), FALSE);
        ClassFileFrame(pane.classFile, RUNTIME_CLASS(CZCFActionView),
                       CRect(left, 330, left + 260, 520));
        CFrameWnd* child = ClassFileFrame(pane.classFile, RUNTIME_CLASS(CZCFMethodsView),
                                          CRect(left, 10, left + 260, 320));
        pane.view = dynamic_cast<CZCFMethodsView*>(child->GetActiveView());
        ASSERT_NE(pane.view, nullptr);
        ASSERT_NE(pane.classFile->GetActionView(), nullptr);
    }

    static Names Rows(const Pane& pane) {
        Names rows;
        for (const CString& name : pane.List().RowNames())
            rows.push_back(name.GetString());
        return rows;
    }
    static int Command(const Pane& pane, UINT id) {
        return pane.view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    static CPoint LabelPoint(const Pane& pane, const char* name) {
        CRect label;
        EXPECT_TRUE(pane.List().GetItemRect(pane.view->FindItemByName(name), TVXIR_LABEL, &label));
        return CPoint(label.left + 6, label.CenterPoint().y);
    }
    // Where a point of the list's client area lies on the widget the mouse events reach.
    static QPoint WidgetPoint(const Pane& pane, CPoint client) {
        pane.List().ClientToScreen(&client);
        return pane.List().GetClientWidget()->mapFromGlobal(QPoint(client.x, client.y));
    }
    // Selects the rows as clicks and Ctrl+clicks do.
    void Select(const Pane& pane, const Names& names) {
        // The clicks go to the window the user works in.
        frame->MDIActivate(pane.view->GetParentFrame());
        pane.List().SetFocus();
        QApplication::processEvents();
        for (size_t i = 0; i < names.size(); ++i) {
            const CPoint at = LabelPoint(pane, names[i].c_str());
            QTest::mouseClick(pane.List().GetClientWidget(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier, WidgetPoint(pane, at));
            QApplication::processEvents();
        }
        Names selected;
        for (HTREEITEM hRow : pane.List().SelectedRows())
            selected.push_back(pane.List().GetItemText(hRow).GetString());
        ASSERT_EQ(selected, names);
    }
    static void Mouse(const Pane& pane, QEvent::Type type, CPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        QWidget* to = pane.List().GetClientWidget();
        const QPoint point = WidgetPoint(pane, at);
        QMouseEvent e(type, QPointF(point), QPointF(to->mapToGlobal(point)), button, buttons, mods);
        QCoreApplication::sendEvent(to, &e);
    }
    // A drag as the user makes it from the row, a press, moves and a release at `end` (the
    // source list's client point); Ctrl, when asked, is held from the first move on.
    static void Drag(const Pane& pane, const char* from, CPoint end,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const CPoint start = LabelPoint(pane, from);
        Mouse(pane, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton,
              Qt::NoModifier);
        Mouse(pane, QEvent::MouseMove, CPoint(start.x + 6, start.y), Qt::NoButton, Qt::LeftButton,
              mods);
        Mouse(pane, QEvent::MouseMove, CPoint(end.x, end.y - 1), Qt::NoButton, Qt::LeftButton,
              mods);
        Mouse(pane, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, mods);
        Mouse(pane, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton, mods);
        QTest::qWait(5);
    }
    // A row of another list in the source list's client coordinates.
    static CPoint PointIn(const Pane& source, const Pane& target, const char* row) {
        CPoint point = LabelPoint(target, row);
        target.List().ClientToScreen(&point);
        source.List().ScreenToClient(&point);
        return point;
    }
    // Adds a method as New Method does, without the rename.
    static void AddMethod(const Pane& pane, const char* name) {
        pane.view->AddMethodToDocument(name);
        CString row = name;
        pane.List().AddMethodItem(row, FALSE, TRUE);
    }
    // Leaves the class those methods in that order and shows them again.
    static void Reorder(const Pane& pane, const Names& order) {
        TMethodList& methods = *pane.classFile->GetMethodList();
        methods.remove_if([&](const TMethodDef& method) {
            return std::find(order.begin(), order.end(), method.name.GetString()) == order.end();
        });
        for (const std::string& name : order) {
            for (auto it = methods.begin(); it != methods.end(); ++it) {
                if (name == it->name.GetString()) {
                    methods.splice(methods.end(), methods, it);
                    break;
                }
            }
        }
        pane.view->ReloadMethods();
        pane.classFile->SetModifiedFlag(FALSE);
    }
    // Saves the class file, checks it with xmllint and answers the methods read back.
    static Names SavedAndReadBack(const Pane& pane) {
        EXPECT_TRUE(pane.classFile->OnSaveDocument(pane.path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(pane.path)}), 0);
        CZCFDocument reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(pane.path.c_str()));
        return MethodNames(reopened);
    }

    Pane cart;
    Pane shop;
};

TEST_F(ZcfMethodClipboard, CopyInOneFilePastesWholeMethodsInAnother) {
    EXPECT_EQ(UpdatedState(shop.view, ID_EDIT_PASTE), 0);
    Select(cart, {"Add"});
    Command(cart, ID_EDIT_COPY);
    EXPECT_FALSE(cart.classFile->IsModified());
    EXPECT_EQ(UpdatedState(shop.view, ID_EDIT_PASTE), 1);

    // Pasted twice: the clipboard keeps its methods, the names number on.
    Command(shop, ID_EDIT_PASTE);
    Command(shop, ID_EDIT_PASTE);
    EXPECT_EQ(Rows(shop), (Names{"On_Create", "On_Destroy", "Add", "Total", "Add1", "Add2"}));
    EXPECT_EQ(shop.classFile->GetActionView()->GetShownMethod(), "Add2");
    EXPECT_TRUE(shop.classFile->IsModified());
    const TMethodDef* source = cart.classFile->GetClassDef()->FindMethod(CText("Add"));
    const TMethodDef* pasted = shop.classFile->GetClassDef()->FindMethod(CText("Add1"));
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->GetParameterCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(pasted->GetParameter(i)->name.GetString(),
                     source->GetParameter(i)->name.GetString());
        EXPECT_STREQ(pasted->GetParameter(i)->comments.GetString(),
                     source->GetParameter(i)->comments.GetString());
    }
    EXPECT_STREQ(pasted->comments.GetString(), "Puts a product into the cart");
    EXPECT_STREQ(pasted->returnValueName.GetString(), "itemCount");
    EXPECT_EQ(pasted->returnValueType, kParamTypeText);
    EXPECT_EQ(ActionNames(*pasted), (Names{"Added"}));
    EXPECT_NE(pasted->GetBody(), source->GetBody());

    // Cut takes the method out of its file; the paste brings it into the other.
    Select(cart, {"Total"});
    Command(cart, ID_EDIT_CUT);
    EXPECT_EQ(MethodNames(*cart.classFile), (Names{"Add"}));
    EXPECT_TRUE(cart.classFile->IsModified());
    Command(shop, ID_EDIT_PASTE);
    const TMethodDef* total = shop.classFile->GetClassDef()->FindMethod(CText("Total1"));
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->useReturnValue);

    EXPECT_EQ(SavedAndReadBack(shop), (Names{"Add", "Total", "Add1", "Add2", "Total1"}));
    CZCFDocument reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(shop.path.c_str()));
    const TMethodDef* read = reopened.GetClassDef()->FindMethod(CText("Add1"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetParameterCount(), 2u);
    EXPECT_STREQ(read->comments.GetString(), "Puts a product into the cart");
    EXPECT_EQ(ActionNames(*read), (Names{"Added"}));
}

TEST_F(ZcfMethodClipboard, ThePasteIsTheCopyTakenAtCopyTime) {
    const struct {
        const char* afterCopy;
        const char* pastedAs;
    } cases[] = {{"deleted", "Add"}, {"changed", "Add1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterCopy);
        Select(cart, {"Add"});
        Command(cart, ID_EDIT_COPY);
        TMethodDef* source = cart.classFile->GetClassDef()->FindMethod(CText("Add"));
        ASSERT_NE(source, nullptr);
        if (std::string(c.afterCopy) == "changed") {
            source->comments = CText("changed");
            source->parameters.clear();
            source->DeleteBody();
        } else {
            Select(cart, {"Add"});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(cart.classFile->GetClassDef()->FindMethod(CText("Add")), nullptr);
        }
        Command(cart, ID_EDIT_PASTE);
        const TMethodDef* pasted = cart.classFile->GetClassDef()->FindMethod(CText(c.pastedAs));
        ASSERT_NE(pasted, nullptr);
        EXPECT_STREQ(pasted->comments.GetString(), "Puts a product into the cart");
        EXPECT_EQ(pasted->GetParameterCount(), 2u);
        EXPECT_EQ(ActionNames(*pasted), (Names{"Added"}));
    }
}

// Each row: a drag of the selected rows onto a row of the same list (methods Add Total C D).
TEST_F(ZcfMethodClipboard, DragsInsideTheListMoveOrCopy) {
    AddMethod(cart, "C");
    AddMethod(cart, "D");
    const struct {
        const char* what;
        Names dragged;
        const char* onto;
        Qt::KeyboardModifiers mods;
        Names methods;
    } cases[] = {
        {"one onto the destructor",
         {"D"},
         "On_Destroy",
         Qt::NoModifier,
         {"D", "Add", "Total", "C"}},
        {"two onto a third", {"Add", "Total"}, "C", Qt::NoModifier, {"C", "Add", "Total", "D"}},
        {"two onto the last", {"Add", "C"}, "D", Qt::NoModifier, {"Total", "D", "Add", "C"}},
        {"onto the method right before",
         {"C"},
         "Total",
         Qt::NoModifier,
         {"Add", "Total", "C", "D"}},
        {"Ctrl: copies at the end",
         {"Add", "Total"},
         "C",
         Qt::ControlModifier,
         {"Add", "Total", "C", "D", "Add1", "Total1"}},
        {"the constructor in the drag",
         {"On_Create", "Add"},
         "D",
         Qt::NoModifier,
         {"Add", "Total", "C", "D"}},
        {"the destructor in the drag",
         {"On_Destroy", "C"},
         "Add",
         Qt::NoModifier,
         {"Add", "Total", "C", "D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reorder(cart, {"Add", "Total", "C", "D"});
        Select(cart, c.dragged);
        const bool special = ed::IsSpecialMethodName(c.dragged.front().c_str());
        Drag(cart, c.dragged.back().c_str(), LabelPoint(cart, c.onto), c.mods);
        EXPECT_FALSE(cart.List().m_bDragging);
        EXPECT_EQ(MethodNames(*cart.classFile), c.methods);
        Names rows{"On_Create", "On_Destroy"};
        rows.insert(rows.end(), c.methods.begin(), c.methods.end());
        EXPECT_EQ(Rows(cart), rows);
        if (c.methods != Names{"Add", "Total", "C", "D"}) {
            EXPECT_TRUE(cart.classFile->IsModified());
        }
        // A drag that never started left the buffer alone; a copying drop emptied it.
        if (special || c.mods == Qt::ControlModifier)
            EXPECT_TRUE(ed::MethodDragBuffer().IsEmpty());
        else
            EXPECT_EQ(ed::MethodDragBuffer().GetCount(), c.dragged.size());
        ed::MethodDragBuffer().Clear();
    }
}

// A move onto the constructor's row, as the list reports a drop there, goes after the
// destructor.
TEST_F(ZcfMethodClipboard, AMoveOntoTheConstructorMakesTheFirstMethod) {
    HTREEITEM dragged[] = {cart.view->FindItemByName("Total"), nullptr};
    cart.view->SendMessage(WM_DRAGDROP_MOVE,
                           reinterpret_cast<WPARAM>(cart.view->FindItemByName("On_Create")),
                           reinterpret_cast<LPARAM>(dragged));
    EXPECT_EQ(MethodNames(*cart.classFile), (Names{"Total", "Add"}));
    EXPECT_EQ(Rows(cart), (Names{"On_Create", "On_Destroy", "Total", "Add"}));
    EXPECT_TRUE(cart.classFile->IsModified());
}

TEST_F(ZcfMethodClipboard, ADragFromOneClassFileToAnotherPastesThere) {
    Select(cart, {"Add", "Total"});
    Drag(cart, "Total", PointIn(cart, shop, "Total"));
    EXPECT_EQ(MethodNames(*shop.classFile), (Names{"Add", "Total", "Add1", "Total1"}));
    EXPECT_EQ(MethodNames(*cart.classFile), (Names{"Add", "Total"}));
    EXPECT_FALSE(cart.classFile->IsModified());
    EXPECT_TRUE(shop.classFile->IsModified());
    EXPECT_TRUE(ed::MethodDragBuffer().IsEmpty());
    // The drag left the method clipboard alone.
    EXPECT_EQ(UpdatedState(shop.view, ID_EDIT_PASTE), 0);
    EXPECT_EQ(SavedAndReadBack(shop), (Names{"Add", "Total", "Add1", "Total1"}));
}

// While a drag is over the list, the pointer just below its top edge scrolls it up and the
// pointer at its bottom edge scrolls it down, a line per move.
TEST_F(ZcfMethodClipboard, ADragAtTheListsEdgesScrollsIt) {
    for (int i = 0; i < 40; ++i)
        AddMethod(cart, ("M" + std::to_string(i)).c_str());
    cart.view->ReloadMethods();
    Select(cart, {"Add"});
    CZCFMethodTreeCtrl& list = cart.List();
    CRect client;
    list.GetClientRect(&client);
    const CPoint start = LabelPoint(cart, "Add");
    Mouse(cart, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Mouse(cart, QEvent::MouseMove, CPoint(start.x + 6, start.y), Qt::NoButton, Qt::LeftButton,
          Qt::NoModifier);
    ASSERT_TRUE(list.m_bDragging);
    const auto moves = [&](int y, int count) {
        for (int i = 0; i < count; ++i)
            Mouse(cart, QEvent::MouseMove, CPoint(start.x, y), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    };
    const HTREEITEM top = list.GetFirstVisibleItem();
    moves(client.bottom - 5, 3);
    EXPECT_EQ(list.GetFirstVisibleItem(),
              list.GetNextSiblingItem(list.GetNextSiblingItem(list.GetNextSiblingItem(top))));
    moves(client.top + 25, 3);
    EXPECT_EQ(list.GetFirstVisibleItem(), top);
    // In the middle nothing scrolls.
    moves(client.CenterPoint().y, 3);
    EXPECT_EQ(list.GetFirstVisibleItem(), top);
    list.EndDrag();
    EXPECT_EQ(MethodNames(*cart.classFile).front(), "Add");
}

TEST_F(ZcfMethodClipboard, PasteStatesAndTheEditorsClipboardCommands) {
    Select(cart, {"Add"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_TRUE(cart.List().IsRenameEditorShown());
    // With the editor open the commands are the editor's: no method is copied.
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    EXPECT_EQ(UpdatedState(cart.view, ID_EDIT_PASTE), 0);
    Command(cart, ID_EDIT_COPY);
    EXPECT_TRUE(ed::MethodClipboard().IsEmpty());
    EXPECT_EQ(UpdatedState(cart.view, ID_EDIT_PASTE), 1);
    Command(cart, ID_EDIT_PASTE);
    EXPECT_EQ(MethodNames(*cart.classFile), (Names{"Add", "Total"}));
    QTest::keyClick(cart.List().GetRenameEditor().GetWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_FALSE(cart.List().IsRenameEditorShown());
    EXPECT_EQ(UpdatedState(cart.view, ID_EDIT_PASTE), 0);
    Command(cart, ID_EDIT_COPY);
    EXPECT_EQ(UpdatedState(cart.view, ID_EDIT_PASTE), 1);
}

TEST_F(ZcfMethodClipboard, FindReplaceAndPropertiesReachTheMainFrame) {
    std::vector<std::string> opened;
    corvane::shell::Dialogs().createFindDialog = [&](CFrameWnd*) {
        opened.push_back("find");
        return static_cast<corvane::shell::CSearchDialog*>(nullptr);
    };
    corvane::shell::Dialogs().createReplaceDialog = [&](CFrameWnd*) {
        opened.push_back("replace");
        return static_cast<corvane::shell::CSearchDialog*>(nullptr);
    };
    Command(cart, ID_EDIT_FIND);
    Command(cart, ID_EDIT_REPLACE);
    corvane::shell::Dialogs().createFindDialog = nullptr;
    corvane::shell::Dialogs().createReplaceDialog = nullptr;
    EXPECT_EQ(opened, (Names{"find", "replace"}));

    if (frame->GetPropertyWindow() != nullptr) {
        const BOOL shown = frame->IsPropertyWindowVisible();
        Command(cart, ID_VIEW_PROPERTIES);
        EXPECT_NE(frame->IsPropertyWindowVisible(), shown);
        Command(cart, ID_VIEW_PROPERTIES);
        EXPECT_EQ(frame->IsPropertyWindowVisible(), shown);
    }
}

}  // namespace
