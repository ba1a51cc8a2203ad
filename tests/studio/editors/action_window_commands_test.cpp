// The commands every action editor offers in the assembled studio: the Insert commands reach the
// focused grid, list or smart edit and follow what that control offers; SQL Query opens the query
// tool through the application and shows the written-back action there; Properties and the
// editor's activation announce the action to a real broadcast listener, once.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "model/query_specification.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/win32/messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/lists/drag_list_box.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/editors_fixture.h"
#include "studio/services/action_windows.h"
#include "studio/workspace/core/project_item.h"

// The SQL query tool as far as these tests need it: its document, its frame that takes an action
// and its view, under the names the shell's template asks for.
class CSQLQueryDocument : public CDocument {
    DECLARE_DYNCREATE(CSQLQueryDocument)
};
IMPLEMENT_DYNCREATE(CSQLQueryDocument, CDocument)
class CSQLQueryWindow : public CMDIChildWnd, public corvane::shell::CQueryToolWindow {
    DECLARE_DYNCREATE(CSQLQueryWindow)
public:
    BOOL TakeAction(CActionItem* pItem) override {
        taken.push_back(pItem);
        return TRUE;
    }
    static inline std::vector<CActionItem*> taken;
};
IMPLEMENT_DYNCREATE(CSQLQueryWindow, CMDIChildWnd)
class CSQLQueryResultsView : public CView {
    DECLARE_DYNCREATE(CSQLQueryResultsView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CSQLQueryResultsView, CView)

namespace {

constexpr UINT kInsertMetaTag = 32937;
constexpr UINT kInsertCustomColumn = 33089;
constexpr UINT kInsertSeparator = 33090;
constexpr UINT kSqlQuery = 32883;
constexpr UINT kProperties = 32888;

// A window that hears the editors' announcements, as the properties window does.
class BroadcastLog : public CWnd {
public:
    struct Heard {
        UINT code;
        LPARAM data;
        CActionItem* action;  // the announced project item's action
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != BroadcastMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        Heard heard{static_cast<UINT>(wParam), lParam, nullptr};
        if (wParam == kBroadcastActionCurrent) {
            auto* items = reinterpret_cast<CProjectItemList*>(lParam);
            if (items != nullptr && items->GetCount() == 1)
                if (auto* item = dynamic_cast<CProjectItemAction*>(items->GetHead()))
                    heard.action = item->m_pActionItem;
        }
        log.push_back(heard);
        if (onHeard)
            onHeard(heard);
        return 0;
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Heard& h : log)
            n += h.code == code ? 1 : 0;
        return n;
    }
    std::vector<Heard> log;
    std::function<void(const Heard&)> onHeard;
};

// A list whose Insert commands are recorded where a real list would act on them.
class RecordingList : public CDragandDropListBox {
public:
    void OnListCommand(UINT id) override { commands.push_back(id); }
    std::vector<UINT> commands;
};

// A grid that records the commands it is sent before acting on them.
class RecordingGrid : public CGridListCtrl {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CGridListCtrl::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

class EditorCommands : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        Open(CopyExample("every_action.zaf", "every_action.zaf"));
        ASSERT_NE(window, nullptr);
        listener.CreateEx(0, "STATIC", "listener", WS_CHILD, CRect(0, 0, 1, 1), frame, 0);
        for (UINT code : {UINT(kBroadcastActionEditorActive), UINT(kBroadcastActionCurrent),
                          UINT(kBroadcastActionWrittenBack)})
            app->GetBroadcast().Register(&listener, code);
    }
    void TearDown() override {
        app->GetBroadcast().Unregister(&listener);
        EditorsStudio::TearDown();
    }

    // An editor of the shell's pane templates in an editor frame, bound to the named action of
    // the open file and to the actions window's tree.
    CActionWindow* OpenEditor(const char* action) {
        CMultiDocTemplate* pTemplate = app->GetTextFrameTemplateForActionType(17);
        CDocument* doc =
            pTemplate != nullptr ? pTemplate->OpenDocumentFile(nullptr, TRUE) : nullptr;
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        auto* editor =
            pos != nullptr ? dynamic_cast<CActionWindow*>(doc->GetNextView(pos)) : nullptr;
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return nullptr;
        CActionItem* item = Item(action);
        editor->AttachToItem(nullptr, item, window->GetActionItemList());
        // As the opener does: the item knows its frame editor, so it unbinds it when it goes.
        item->SetFrameEditor(editor);
        editor->SetOwnerDocument(document);
        editor->SetTreeCtrl(&Tree());
        return editor;
    }
    static void Activate(CActionWindow* editor) {
        CFrameWnd* pFrame = editor->GetParentFrame();
        pFrame->SetActiveView(nullptr);
        pFrame->SetActiveView(editor);
    }
    static int Update(CActionWindow* editor, UINT id) { return UpdatedState(editor, id); }
    void SelectOnly(const char* name) {
        Tree().SelectItem(Item(name)->GetTreeEntry(1),
                          TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    }

    BroadcastLog listener;
};

TEST_F(EditorCommands, InsertCommandsGoToTheFocusedControlAndFollowWhatItOffers) {
    CActionWindow* editor = OpenEditor("FindProducts");
    ASSERT_NE(editor, nullptr);
    RecordingGrid grid;
    corvane::test::OpenGrid(grid, *editor, CRect(4, 4, 200, 80), 2001, {"Column"}, 120);
    RecordingGrid plainGrid;
    corvane::test::OpenGrid(plainGrid, *editor, CRect(4, 84, 200, 160), 2002, {"Column"}, 120);
    grid.m_bMenuMetaTag = TRUE;
    grid.m_bMenuSeparator = TRUE;
    RecordingList list;
    list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(210, 4, 300, 80), editor, 2003);
    list.m_bOfferCustomColumn = TRUE;
    CSmartEdit smart;
    smart.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(210, 84, 300, 104), editor, 2004);
    CEdit plain;
    plain.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(210, 110, 300, 130), editor, 2005);

    const struct {
        CWnd* focus;
        const char* name;
        int metaTag, customColumn, separator;
    } cases[] = {
        {&grid, "grid offering meta tags and separators", 1, 0, 1},
        {&plainGrid, "grid offering nothing", 0, 0, 0},
        {&list, "list offering custom columns", 0, 1, 0},
        {&smart, "smart edit", 1, 0, 0},
        {&plain, "plain edit", 0, 0, 0},
    };
    for (const auto& c : cases) {
        c.focus->SetFocus();
        QApplication::processEvents();
        ASSERT_EQ(CWnd::GetFocus(), c.focus) << c.name;
        EXPECT_EQ(Update(editor, kInsertMetaTag), c.metaTag) << c.name;
        EXPECT_EQ(Update(editor, kInsertCustomColumn), c.customColumn) << c.name;
        EXPECT_EQ(Update(editor, kInsertSeparator), c.separator) << c.name;
    }

    // The commands themselves reach the control that has the focus, and only a control that
    // takes them.
    list.SetFocus();
    editor->SendMessage(WM_COMMAND, kInsertCustomColumn, 0);
    editor->SendMessage(WM_COMMAND, kInsertMetaTag, 0);
    editor->SendMessage(WM_COMMAND, kInsertSeparator, 0);
    // A command the focused control does not offer is disabled and never reaches it.
    EXPECT_EQ(list.commands, std::vector<UINT>{kInsertCustomColumn});
    grid.SetFocus();
    editor->SendMessage(WM_COMMAND, kInsertSeparator, 0);
    EXPECT_EQ(grid.commands, std::vector<UINT>{kInsertSeparator});
    EXPECT_TRUE(plainGrid.commands.empty());
}

TEST_F(EditorCommands, SqlQueryFollowsTheTreeAndShowsTheWrittenBackAction) {
    CActionWindow* editor = OpenEditor("FindProducts");
    ASSERT_NE(editor, nullptr);
    const struct {
        std::vector<const char*> selected;
        int enabled;
    } cases[] = {
        {{"FindProducts"}, 1},
        {{"SetDefaults"}, 0},  // Assign
        {{"FindProducts", "SetDefaults"}, 0},
    };
    for (const auto& c : cases) {
        SelectOnly(c.selected[0]);
        for (size_t i = 1; i < c.selected.size(); ++i)
            Tree().SelectItem(Item(c.selected[i])->GetTreeEntry(1), TVXSEL_SELECT);
        EXPECT_EQ(Update(editor, kSqlQuery), c.enabled) << c.selected.size() << c.selected[0];
    }
    editor->SetTreeCtrl(nullptr);
    EXPECT_EQ(Update(editor, kSqlQuery), -1);

    CSQLQueryWindow::taken.clear();
    listener.log.clear();
    editor->SendMessage(WM_COMMAND, kSqlQuery, 0);
    editor->SendMessage(WM_COMMAND, kSqlQuery, 0);
    int documents = 0;
    for (POSITION pos = app->GetQueryToolTemplate()->GetFirstDocPosition(); pos != nullptr;
         app->GetQueryToolTemplate()->GetNextDoc(pos))
        ++documents;
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(CSQLQueryWindow::taken,
              (std::vector<CActionItem*>{Item("FindProducts"), Item("FindProducts")}));
    // Written back before the query tool reads it.
    EXPECT_EQ(listener.Count(kBroadcastActionWrittenBack), 2);
}

TEST_F(EditorCommands, ActivationAnnouncesTheActionAndNoEditorAListenerActivates) {
    CActionWindow* editor = OpenEditor("FindProducts");
    CActionWindow* other = OpenEditor("SetDefaults");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(other, nullptr);
    // The properties window may activate another editor while it follows this one.
    listener.onHeard = [&](const BroadcastLog::Heard& heard) {
        if (heard.code == kBroadcastActionEditorActive && heard.data == LPARAM(editor))
            Activate(other);
    };
    listener.log.clear();
    Activate(editor);
    listener.onHeard = nullptr;

    // Only this editor announced itself: the editor, then its action as the current item.
    ASSERT_GE(listener.log.size(), 2u);
    for (size_t i = 0; i < listener.log.size(); ++i) {
        const BroadcastLog::Heard& heard = listener.log[i];
        if (i % 2 == 0) {
            EXPECT_EQ(heard.code, UINT(kBroadcastActionEditorActive)) << i;
            EXPECT_EQ(heard.data, LPARAM(editor)) << i;
        } else {
            EXPECT_EQ(heard.code, UINT(kBroadcastActionCurrent)) << i;
            EXPECT_EQ(heard.action, Item("FindProducts")) << i;
        }
    }
    EXPECT_EQ(document->GetSelectedAction(), Item("FindProducts"));

    // Once the announcement is over the other editor announces itself again.
    listener.log.clear();
    Activate(other);
    ASSERT_GE(listener.log.size(), 2u);
    EXPECT_EQ(listener.log[0].data, LPARAM(other));
    EXPECT_EQ(listener.log[1].action, Item("SetDefaults"));
}

TEST_F(EditorCommands, PropertiesAnnouncesTheActionAndTogglesThePropertiesWindow) {
    CActionWindow* editor = OpenEditor("SetDefaults");
    ASSERT_NE(editor, nullptr);
    listener.log.clear();
    const BOOL shown = frame->IsPropertyWindowVisible();
    editor->SendMessage(WM_COMMAND, kProperties, 0);
    ASSERT_EQ(listener.log.size(), 2u);
    EXPECT_EQ(listener.log[0].data, LPARAM(editor));
    EXPECT_EQ(listener.log[1].action, Item("SetDefaults"));
    if (frame->GetPropertyWindow() != nullptr) {
        EXPECT_NE(frame->IsPropertyWindowVisible(), shown);
        editor->SendMessage(WM_COMMAND, kProperties, 0);
        EXPECT_EQ(frame->IsPropertyWindowVisible(), shown);
    }
}

}  // namespace
