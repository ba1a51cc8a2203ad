// Editor windows as the actions window opens them in the assembled studio, one after the other
// as a user does: each fills its tab (the window the tab shows has the tab area's whole client
// rectangle, so no window of another tab shows around it) and keeps filling it when the area
// changes size; and the tabs name the file, the whole path in their tool tips.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <string>

#include "model/query_specification.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/win32/messages.h"
#include "studio/services/dialog_layout.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/editors/editor_frames.h"

namespace {

class EditorTabs : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "every_action.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
    }

    // The action's editor as the actions window opens it (Enter on its entry).
    CActionWindow* OpenEditorOf(const char* action) {
        CActionItem* item = Item(action);
        EXPECT_NE(item, nullptr) << action;
        if (item == nullptr)
            return nullptr;
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        QApplication::processEvents();
        return item->GetFrameEditor();
    }
    static QMdiSubWindow* TabWindowOf(CWnd* wnd) {
        CFrameWnd* frame = wnd != nullptr ? wnd->GetParentFrame() : nullptr;
        QWidget* widget = frame != nullptr ? frame->GetWidget() : nullptr;
        return widget != nullptr ? qobject_cast<QMdiSubWindow*>(widget->parentWidget()) : nullptr;
    }
    QMdiArea* Area() { return frame->GetMdiArea(); }
    QTabBar* Tabs() { return Area()->findChild<QTabBar*>(); }
    int TabOf(QMdiSubWindow* sub) {
        return static_cast<int>(Area()->subWindowList(QMdiArea::CreationOrder).indexOf(sub));
    }

    std::string path;
};

TEST_F(EditorTabs, EachEditorFillsItsTab) {
    struct Case {
        const char* action;
        const char* editor;
    };
    // The database editors and the Presentation editor size their frames after they are shown.
    const Case cases[] = {
        {"OpenTransaction", "CBeginTransActionWindow"},
        {"FindProducts", "CSearchActionWindow"},
        {"AddProduct", "CInsertActionWindow"},
        {"FixCategory", "CUpdateActionWindow"},
        {"ShowProducts", "CPresentationActionWindow"},
        {"RemoveOld", "CDeleteActionWindow"},
        {"CountRows", "CCustomSQLActionWindow"},
        {"CloseTransaction", "CEndTransActionWindow"},
        {"GoBack", "CBranchActionWindow"},
        {"PageScript", "CScriptActionWindow"},
        {"EachItem", "CObjectsLoopAction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CActionWindow* editor = OpenEditorOf(c.action);
        ASSERT_NE(editor, nullptr);
        EXPECT_STREQ(editor->GetRuntimeClass()->m_lpszClassName, c.editor);
        QMdiSubWindow* sub = TabWindowOf(editor);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(Area()->activeSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), sub->parentWidget()->contentsRect());
        // The editor takes the frame's whole inside.
        CRect inside;
        editor->GetParentFrame()->GetClientRect(&inside);
        EXPECT_EQ(editor->GetWidget()->size(), QSize(inside.Width(), inside.Height()));
    }
    // A larger main window: every editor's tab window grows with the area.
    frame->GetWidget()->window()->resize(frame->GetWidget()->window()->size() + QSize(150, 90));
    QApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QMdiSubWindow* sub = TabWindowOf(Item(c.action)->GetFrameEditor());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->geometry(), sub->parentWidget()->contentsRect());
    }
}

TEST_F(EditorTabs, TabsNameTheFileAndTipItsPath) {
    QMdiSubWindow* file = TabWindowOf(window);
    ASSERT_NE(file, nullptr);
    CActionWindow* editor = OpenEditorOf("FindProducts");
    ASSERT_NE(editor, nullptr);
    QMdiSubWindow* search = TabWindowOf(editor);
    ASSERT_NE(search, nullptr);
    QTabBar* tabs = Tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(TabOf(file), 0);
    ASSERT_GE(TabOf(search), 0);
    EXPECT_EQ(tabs->tabText(TabOf(file)).toStdString(), "every_action.zaf");
    EXPECT_EQ(tabs->tabToolTip(TabOf(file)).toStdString(), path);
    EXPECT_EQ(tabs->tabText(TabOf(search)).toStdString(), "every_action.zaf : FindProducts");
    EXPECT_EQ(tabs->tabToolTip(TabOf(search)).toStdString(), path + " : FindProducts");

    // Modified, the file's tab keeps its name and shows the mark; a moved tab keeps its texts.
    document->SetModifiedAndRefresh(TRUE);
    QApplication::processEvents();
    EXPECT_EQ(tabs->tabText(TabOf(file)).toStdString(), "every_action.zaf *");
    tabs->moveTab(TabOf(file), tabs->count() - 1);
    document->SetModifiedAndRefresh(FALSE);
    QApplication::processEvents();
    EXPECT_EQ(tabs->tabText(TabOf(file)).toStdString(), "every_action.zaf");
    EXPECT_EQ(tabs->tabText(TabOf(search)).toStdString(), "every_action.zaf : FindProducts");
}

}  // namespace
