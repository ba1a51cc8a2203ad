// The main frame's command table: each command and its enabling rule over the kinds of window
// that can have the focus, and the child frames' sizes and close rule.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/afx/list_ctrl.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/sec/sec_tree_ctrl.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/window_api.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/editor_services.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/shell_fixture.h"

namespace {

using shell_doubles::Logged;

// Records what an update handler decided.
class UpdateRecordingCmdUI : public CCmdUI {
public:
    // The id is set here because no menu or tool bar fills it in; the object goes straight to the
    // frame's command routing.
    explicit UpdateRecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL bOn) override { enabled = bOn != FALSE; }
    void SetCheck(int nCheck) override { checked = nCheck; }
    // Empty until a handler calls Enable, and an empty optional is not equal to false. A test that
    // expects false therefore also proves that a handler answered.
    std::optional<bool> enabled;
    std::optional<int> checked;
};

// Asks the frame the way an idle tool bar would, through OnCmdMsg, and gives back the answer by
// value. The handlers look at the focus and the open windows at the moment of the call, so a test
// sets those up first.
UpdateRecordingCmdUI Update(CMainFrame* frame, UINT id) {
    UpdateRecordingCmdUI ui(id);
    frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

// A window of the editor frame that holds the controls the focus moves between, and counts the
// list box notifications it gets.
class ControlHost : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // A control's notification code is in the high word of wParam and its id in the low word.
        // The message still goes on to the base class after it is counted.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            ++selectionChanges;
        return CWnd::OnCommand(wParam, lParam);
    }
    int selectionChanges = 0;
};

// Fixture with a running main frame, an open search editor and, inside that editor's view, a host
// window with two edits and a list box. The windows are members, so they live until the fixture
// itself is destroyed, after TearDown.
class ShellCommands : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        CView* view = app->OpenActionEditor(108, nullptr, nullptr);
        ASSERT_NE(view, nullptr);
        // The host is a child of the editor's view, so the focus in its controls is a focus inside
        // the editor frame and outside the workspace window.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                                  view->m_hWnd, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                CRect(5, 5, 200, 25), &host, 11));
        ASSERT_TRUE(readOnly.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY,
                                    CRect(5, 30, 200, 50), &host, 12));
        // The extended style lets several rows be selected, which Select All and the two-row
        // Rename case need.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_EXTENDEDSEL,
                                CRect(5, 55, 200, 150), &host, 13));
        edit.SetWindowText("alpha beta");
        readOnly.SetWindowText("gamma");
        list.AddString("one");
        list.AddString("two");
    }
    void Focus(CWnd* wnd) {
        wnd->SetFocus();
        // The focus can arrive later than the call that asks for it, and the update handlers read
        // it, so the helper returns only once it has moved. A failure here ends the helper, not
        // the test.
        ASSERT_TRUE(corvane::test::WaitFor([&] { return CWnd::GetFocus() == wnd; }));
    }

    CMainFrame* frame = nullptr;
    ControlHost host;
    CEdit edit;
    CEdit readOnly;
    CListBox list;
};

TEST_F(ShellCommands, EditingCommandsFollowTheFocusedWindow) {
    // Editing commands over the three edit cases.
    struct EditCase {
        const char* name;
        CEdit* control;
        int selStart, selEnd;
        bool clipboardText;
        bool cut, copy, paste, del, selectAll;
    };
    // The read-only case has text on the clipboard, so its refused Paste can only come from the
    // read-only style. In the second case Cut and Copy need a selection, while Delete stays
    // enabled without one.
    const EditCase editCases[] = {
        {"writable edit, selection", &edit, 0, 5, false, true, true, false, true, true},
        {"writable edit, no selection, text on clipboard", &edit, 2, 2, true, false, false, true,
         true, true},
        {"read-only edit, selection", &readOnly, 0, 3, true, false, true, false, false, true},
    };
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        // The clipboard keeps its contents from one case to the next, so each case sets or clears
        // it.
        if (c.clipboardText)
            QGuiApplication::clipboard()->setText("pasted");
        else
            QGuiApplication::clipboard()->clear();
        Focus(c.control);
        c.control->SetSel(c.selStart, c.selEnd);
        // Clears the flag that earlier steps may have set, which gives the GetModify check after
        // the five questions its meaning.
        c.control->SetModify(FALSE);
        EXPECT_EQ(Update(frame, ID_EDIT_CUT).enabled, c.cut);
        EXPECT_EQ(Update(frame, ID_EDIT_COPY).enabled, c.copy);
        EXPECT_EQ(Update(frame, ID_EDIT_PASTE).enabled, c.paste);
        EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, c.del);
        EXPECT_EQ(Update(frame, ID_EDIT_SELECT_ALL_ITEMS).enabled, c.selectAll);
        // Asking does not mark the control modified.
        EXPECT_FALSE(c.control->GetModify());
    }
    // Goto and Rename need other kinds of focus.
    EXPECT_EQ(Update(frame, ID_EDIT_GOTO).enabled, false);
    EXPECT_EQ(Update(frame, ID_RENAME_ITEM).enabled, false);

    // Cut and Select All act on the focused edit.
    Focus(&edit);
    // Positions 0 to 6 cover "alpha" and the space after it, so the cut leaves "beta" and Select
    // All then spans 0 to 4.
    edit.SetSel(0, 6);
    frame->SendMessage(WM_COMMAND, ID_EDIT_CUT);
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "beta");
    frame->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL_ITEMS);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
}

TEST_F(ShellCommands, ListBoxFocusSelectsAllAndRenamesOneItem) {
    Focus(&list);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, false);  // no current item yet
    list.SetSel(1, TRUE);
    // The row is now both selected and current, the state in which Rename and Delete are enabled.
    list.SetCurSel(1);
    EXPECT_EQ(Update(frame, ID_RENAME_ITEM).enabled, true);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, true);
    frame->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL_ITEMS);
    EXPECT_EQ(list.GetSelCount(), 2);
    // Select All must tell the parent as a user's selection would, and with one notification for
    // the whole change, not one for each row. It may arrive after the command returns, hence the
    // wait.
    ASSERT_TRUE(corvane::test::WaitFor([&] { return host.selectionChanges == 1; }));
    EXPECT_EQ(Update(frame, ID_RENAME_ITEM).enabled, false);  // two selected
}

TEST_F(ShellCommands, ViewTogglesWordWrapPaletteAndInsertMode) {
    // Each toggle hides the bar its kind names and checks as it shows.
    const struct {
        UINT id;
        int kind;
    } toggles[] = {{ID_VIEW_TOOLBAR, kToolBarStandard},
                   {ID_VIEW_ACTIONS_BAR, kToolBarActions},
                   {ID_VIEW_ATTRIBUTES_BAR, kToolBarAttributes},
                   {ID_VIEW_HTML_TOOLBAR, kToolBarHtml}};
    for (const auto& toggle : toggles) {
        SCOPED_TRACE(toggle.id);
        EXPECT_EQ(Update(frame, toggle.id).checked, 1);
        // Sending the same command twice hides the bar and brings it back, so the next toggle
        // starts from the same state.
        frame->SendMessage(WM_COMMAND, toggle.id);
        EXPECT_FALSE(frame->GetToolBarByKind(toggle.kind)->IsWindowVisible());
        EXPECT_EQ(Update(frame, toggle.id).checked, 0);
        frame->SendMessage(WM_COMMAND, toggle.id);
        EXPECT_TRUE(frame->GetToolBarByKind(toggle.kind)->IsWindowVisible());
    }

    frame->SendMessage(WM_COMMAND, ID_VIEW_WORKSPACE);
    EXPECT_FALSE(frame->GetWorkspaceWindow()->IsWindowVisible());
    EXPECT_EQ(Update(frame, ID_VIEW_WORKSPACE).checked, 0);
    // Cycling through the workspace's tabs makes no sense while it is hidden, so that command
    // follows its visibility.
    EXPECT_EQ(Update(frame, ID_VIEW_CYCLE_WORKSPACE).enabled, false);

    frame->SendMessage(WM_COMMAND, ID_VIEW_WORD_WRAP);
    EXPECT_TRUE(frame->IsWordWrap());
    EXPECT_EQ(Update(frame, ID_VIEW_WORD_WRAP).checked, 1);

    EXPECT_EQ(Update(frame, 32821).checked, 0);
    // Choosing an action tool makes it the selected one and takes the check mark from the plain
    // Select tool, as with radio buttons.
    frame->SendMessage(WM_COMMAND, 32821);
    EXPECT_EQ(frame->GetSelectedActionTool(), 32821u);
    EXPECT_EQ(Update(frame, 32821).checked, 1);
    EXPECT_EQ(Update(frame, ID_PALETTE_SELECT).checked, 0);
    // A plain Actions bar has no palette entries.
    EXPECT_EQ(frame->GetSelectedPaletteEntry(), nullptr);

    EXPECT_EQ(Update(frame, ID_INDICATOR_OVR).enabled, false);
    // The Insert command switches to overwriting, and the OVR indicator reports the mode through
    // its enabled state, not through a check mark.
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT);
    EXPECT_EQ(Update(frame, ID_INDICATOR_OVR).enabled, true);
}

TEST_F(ShellCommands, FindAndReplaceStringsKeepTheirFirstLine) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {{"one line", "one line"},
                 {"first\r\nsecond", "first"},
                 {"first\nsecond", "first"},
                 {"first\rsecond", "first"},
                 {"", ""}};
    // The text is cut at the first carriage return or line feed, whichever comes first, so
    // "first\r\nsecond" keeps "first" with no carriage return left at its end. Text without a line
    // break and empty text pass unchanged.
    for (const auto& c : cases) {
        frame->SetFindString(c.given);
        frame->SetReplaceString(c.given);
        EXPECT_STREQ(frame->m_strLastFind, c.kept);
        EXPECT_STREQ(frame->m_strLastReplace, c.kept);
    }
    // A null text puts the idle message "Ready" back into the pane.
    frame->SetStatusText(static_cast<LPCSTR>(nullptr), 0);
    EXPECT_STREQ(frame->GetStatusBar().GetPaneText(0), "Ready");
    frame->SetStatusText("Working", 0);
    EXPECT_STREQ(frame->GetStatusBar().GetPaneText(0), "Working");
}

TEST_F(ShellCommands, SqlQueryOpensOnceAndCloseAllEmptiesTheWindows) {
    frame->SendMessage(WM_COMMAND, ID_WINDOW_SQL_QUERY);
    EXPECT_TRUE(app->HasQueryToolDocument());
    EXPECT_EQ(Update(frame, ID_WINDOW_SQL_QUERY).checked, 1);
    // The second command has to find the open query window; the loop below counts the template's
    // documents to show that no other was made.
    frame->SendMessage(WM_COMMAND, ID_WINDOW_SQL_QUERY);
    int queries = 0;
    // GetNextDoc moves pos forward itself, and pos becomes null after the last document.
    for (POSITION pos = app->GetQueryToolTemplate()->GetFirstDocPosition(); pos != nullptr;
         app->GetQueryToolTemplate()->GetNextDoc(pos))
        ++queries;
    EXPECT_EQ(queries, 1);

    // A null path opens a new, empty document, and this open file is what enables Save All and
    // Close All.
    ASSERT_NE(app->GetRegisteredTemplate(1)->OpenDocumentFile(nullptr, TRUE), nullptr);
    EXPECT_EQ(Update(frame, ID_FILE_SAVE_ALL_FILES).enabled, true);
    EXPECT_EQ(Update(frame, ID_WINDOW_CLOSE_ALL).enabled, true);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_CLOSE_ALL);
    EXPECT_EQ(Update(frame, ID_WINDOW_CLOSE_ALL).enabled, false);
    EXPECT_EQ(Update(frame, ID_FILE_SAVE_ALL_FILES).enabled, false);

    CRect before;
    frame->GetWindowRect(&before);
    // Cascading arranges the documents' windows, never the main window.
    frame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    CRect after;
    frame->GetWindowRect(&after);
    EXPECT_EQ(after, before);
}

// The services the command table reaches in the workspace window's tabs.
class Snippets : public CWnd, public corvane::shell::CSnippetCommands {
public:
    void OnSnippetCommand(UINT nID) override {
        shell_doubles::Log("snippet " + std::to_string(nID));
    }
    // Refusing one command while allowing the rest shows that the frame passes the question on to
    // the view instead of deciding alone.
    BOOL IsSnippetCommandEnabled(UINT nID) override { return nID != ID_SNIPPET_EDIT; }
};

class DataSources : public CWnd, public corvane::shell::CDataSourceCommands {
public:
    void DoCommand(UINT nID) override { shell_doubles::Log("data source " + std::to_string(nID)); }
    // The refused command differs from 33045, which the test sees enabled once the view is shown,
    // so the two answers can only come from here.
    BOOL IsCommandEnabled(UINT nID) override { return nID != 33046; }
    BOOL IsPrimaryKeyChecked() override { return TRUE; }
};

// Gives the frame command targets for the snippet and data-source tabs; any other kind of view
// comes from the base class. Both views are members and live as long as the workspace window.
class TabbedWorkspace : public DoubleWorkspaceWindow {
public:
    CWnd* GetView(int kind) override {
        if (kind == corvane::shell::kWorkspaceSnippetView)
            return &snippets;
        if (kind == corvane::shell::kWorkspaceDataSourceView)
            return &sources;
        return DoubleWorkspaceWindow::GetView(kind);
    }
    Snippets snippets;
    DataSources sources;
};

TEST_F(ShellCommands, WorkspaceCommandsShowTheWorkspaceAndTheirTab) {
    // A workspace with snippet and data-source views, hidden.
    frame->DestroyWindow();
    // The application must not go on pointing at the destroyed frame while the next one is made.
    // The rest of the test uses second, not frame.
    app->m_pMainWnd = nullptr;
    // The workspace window is made while a frame loads, so the new maker has to be in place before
    // LoadFrame.
    corvane::shell::Parts().createWorkspaceWindow = [] { return new TabbedWorkspace; };
    CMainFrame* second = new CMainFrame;
    ASSERT_TRUE(second->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr));
    app->m_pMainWnd = second;
    second->ShowWindow(SW_SHOW);
    auto* workspace = static_cast<TabbedWorkspace*>(second->GetWorkspaceWindow());
    // Only the data-source view becomes a window, because its commands depend on whether it is
    // shown. The snippet view is asked and called without one.
    ASSERT_TRUE(workspace->sources.CreateEx(0, nullptr, "sources", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                            10, workspace->m_hWnd, nullptr));
    // Hiding the workspace first gives the visibility check after the command its meaning.
    second->ShowControlBar(workspace, FALSE, FALSE);

    // Both answers come from the snippet view although the workspace is hidden.
    EXPECT_EQ(Update(second, ID_SNIPPET_NEW).enabled, true);
    EXPECT_EQ(Update(second, ID_SNIPPET_EDIT).enabled, false);
    // The command shows the workspace, switches to the snippet tab and then hands its id to the
    // view; the two log entries and the visibility check cover the three effects.
    second->SendMessage(WM_COMMAND, ID_SNIPPET_NEW);
    EXPECT_TRUE(workspace->IsWindowVisible());
    EXPECT_TRUE(Logged("tab 3"));
    EXPECT_TRUE(Logged("snippet 32940"));
    // Delete asks for confirmation first. The answer is No, so the id 32983 must not reach the
    // snippet view.
    corvane::modal::ExpectMessageBox("", IDNO);
    second->SendMessage(WM_COMMAND, ID_SNIPPET_DELETE);
    EXPECT_FALSE(Logged("snippet 32983"));

    second->ShowControlBar(workspace, FALSE, FALSE);
    EXPECT_EQ(Update(second, 33045).enabled, false);  // the view is not shown
    // Sending a data-source command works from the hidden state and brings up the workspace and
    // its tab, after which 33045 becomes enabled.
    second->SendMessage(WM_COMMAND, 33039);
    EXPECT_TRUE(workspace->IsWindowVisible());
    EXPECT_TRUE(Logged("tab 2"));
    EXPECT_TRUE(Logged("data source 33039"));
    EXPECT_EQ(Update(second, 33045).enabled, true);
    EXPECT_EQ(Update(second, 33046).enabled, false);
    const UpdateRecordingCmdUI key = Update(second, ID_DATASOURCE_PRIMARY_KEY);
    EXPECT_EQ(key.enabled, true);
    EXPECT_EQ(key.checked, 1);
}

TEST_F(ShellCommands, HtmlToolsInsertIntoTextViewsOnly) {
    // The returned text tells which dialog was asked for: a frame set with layout 1 gives
    // "<frameset>", and every other combination gives "<font>".
    corvane::shell::Dialogs().runHtmlToolDialog = [](corvane::shell::HtmlToolDialog kind,
                                                     int layout, CString* html) {
        *html = kind == corvane::shell::HtmlToolDialog::kFrameSet && layout == 1 ? "<frameset>"
                                                                                 : "<font>";
        return TRUE;
    };
    // The active view is a search editor: nothing is inserted, so the tool is disabled.
    EXPECT_EQ(Update(frame, 33255).enabled, false);
    // The command is sent although it is disabled, since a command can arrive without its update
    // being asked; it must insert nothing.
    frame->SendMessage(WM_COMMAND, 33255);
    EXPECT_EQ(shell_doubles::IndexOf("insert "), -1);
    // A text file's view takes the dialog's HTML.
    ASSERT_NE(app->GetRegisteredTemplate(2)->OpenDocumentFile(nullptr, TRUE), nullptr);
    EXPECT_EQ(Update(frame, 33255).enabled, true);
    frame->SendMessage(WM_COMMAND, 33255);
    EXPECT_TRUE(Logged("insert <font>"));
    // This command has to pass both the frame-set kind and layout 1, or "<font>" would be logged
    // instead.
    frame->SendMessage(WM_COMMAND, 33254);
    EXPECT_TRUE(Logged("insert <frameset>"));
}

TEST_F(ShellCommands, EditorFrameOpensAtItsSizeAndKeepsItsMinimum) {
    // The search editor's frame is the shell's editor frame.
    auto* editorFrame = dynamic_cast<CMDIChildActionWnd*>(frame->GetActiveFrame());
    ASSERT_NE(editorFrame, nullptr);
    // Starting from zeros shows which fields the frame fills in: the maximum stays 0 until
    // m_nMaxTrackWidth is set below.
    MINMAXINFO info{};
    editorFrame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
    EXPECT_EQ(info.ptMaxTrackSize.x, 0);  // no limit unless the editor sets one
    editorFrame->m_nMaxTrackWidth = 640;
    editorFrame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 640);

    // Without a remembered rectangle the default size; with one, its place and size.
    CMDIChildActionWnd probe;
    // PreCreateWindow is called directly on a frame that never becomes a window, so only its
    // changes to this structure are tested.
    CREATESTRUCT cs{};
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    EXPECT_TRUE(probe.m_bUseDefaultSize);
    EXPECT_EQ(cs.cx, 420);
    EXPECT_EQ(cs.cy, 410);
    EXPECT_EQ(cs.x, CW_USEDEFAULT);

    // The rectangle is given by its edges while the structure takes a size: 330 - 30 gives the
    // width 300 and 290 - 40 the height 250.
    corvane::shell::Editors().selectedItemEditorRect = [](CZeltaActionDocument*, CRect* rect) {
        *rect = CRect(30, 40, 330, 290);
        return TRUE;
    };
    // The rectangle service above ignores the document it is given, and the pointer is cleared
    // right after the one call that needs it.
    app->m_pActiveActionDocument = reinterpret_cast<CZeltaActionDocument*>(frame);
    // The first call wrote the default size into the structure, so every field goes back to
    // CW_USEDEFAULT.
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    app->m_pActiveActionDocument = nullptr;
    EXPECT_FALSE(probe.m_bUseDefaultSize);
    EXPECT_EQ(cs.x, 30);
    EXPECT_EQ(cs.y, 40);
    EXPECT_EQ(cs.cx, 300);
    EXPECT_EQ(cs.cy, 250);

    CMDIChildTextEditWnd text;
    MINMAXINFO textInfo{};
    // The text frame's handler is reached through its map once it is a window: ask the class.
    EXPECT_EQ(text.m_nMinTrackWidth, 80);
    EXPECT_EQ(text.m_nMinTrackHeight, 60);
    (void)textInfo;
}

// An editor whose leave request answers 0 keeps its frame open.
class RefusingEditor : public DoubleEditorView {
    SHELL_DOUBLE_CLASS(RefusingEditor, "CActionWindow", DoubleEditorView)
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only the leave request is answered here, 0 to stay and 1 to go; all other messages keep
        // the base class's behaviour.
        if (message == kEditorLeaveRequest)
            return refuse ? 0 : 1;
        return DoubleEditorView::WindowProc(message, wParam, lParam);
    }
    // Static, so the test can change the answer without the editor object. It keeps its value
    // between tests, which is why the test sets it before each close.
    static inline bool refuse = true;
};
SHELL_DOUBLE_REGISTER(RefusingEditor)

TEST_F(ShellCommands, AnEditorThatRefusesToBeLeftKeepsItsFrame) {
    auto* editorFrame = dynamic_cast<CMDIChildActionWnd*>(frame->GetActiveFrame());
    ASSERT_NE(editorFrame, nullptr);
    auto* editor = new RefusingEditor;
    // Created below the frame's present view, so a walk upwards from the editor still passes that
    // view and reaches the frame.
    ASSERT_TRUE(editor->CreateEx(0, nullptr, "editor", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                                 editorFrame->GetActiveView()->m_hWnd, nullptr));
    // The walk starts at the active view and goes up: make the editor the active view, of the
    // class the walk looks for.
    editorFrame->SetActiveView(editor, FALSE);
    // The class the walk looks for is shared by the whole process. The former one is kept and put
    // back at the end, and the checks in between are EXPECTs, which do not leave the test before
    // that.
    const CRuntimeClass* editorClass = SetActionWindowClass(RUNTIME_CLASS(RefusingEditor));
    // The frame object may be gone after a successful close, so the test keeps the handle and asks
    // IsWindow about that.
    const HWND hFrame = editorFrame->m_hWnd;
    RefusingEditor::refuse = true;
    editorFrame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(hFrame));
    RefusingEditor::refuse = false;
    editorFrame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hFrame));
    SetActionWindowClass(editorClass);
}

}  // namespace

namespace {

// A source-control client whose files carry the status bits the tests give them.
class StatusClient : public SourceControlDouble {
public:
    // The client's answers come from static members, because the frame makes the client through a
    // factory and the test holds no pointer to it.
    BOOL HasServer() const override { return server; }
    BOOL IsProjectOpen() const override { return projectOpen; }
    DWORD GetCapabilities() const override { return capabilities; }
    // One deleted file turns the answer to FALSE whatever the others are; otherwise a single
    // controlled file is enough. Statuses 0x1 and 0x41 give FALSE, 0x1 and 0 give TRUE, and an
    // empty list gives FALSE.
    BOOL AnyControlledNoneDeleted(const CStringList& paths) override {
        bool any = false;
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
            const DWORD s = Status(paths.GetNext(pos));
            if (s & 0x40)
                return FALSE;
            any = any || (s & 0x1) != 0;
        }
        return any;
    }
    // The mask 0xA covers the bits 0x2 and 0x8, and either one rules out a check-out. A status of
    // 0x1 passes, while 0x7 fails because 0x7 & 0xA is 0x2.
    BOOL CanCheckOut(LPCSTR path) override {
        const DWORD s = Status(path);
        return (s & 0x1) != 0 && (s & 0x40) == 0 && (s & 0xA) == 0;
    }
    // Returns the whole mask or 0, never a part of it: each file must have all the bits asked for.
    // With mask 0x3, statuses 0x1003 and 0x1 give 0, because the second lacks 0x2. An empty list
    // gives the mask.
    DWORD AllFilesHaveStatus(const CStringList& paths, DWORD mask) override {
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
            if ((Status(paths.GetNext(pos)) & mask) != mask)
                return 0;
        }
        return mask;
    }
    // One file is enough here, and the controlled bit is not looked at, so a folder with only
    // 0x1000 counts too.
    BOOL AnyCheckedOutByUser(const CStringList& paths) override {
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
            if (Status(paths.GetNext(pos)) & 0x1000)
                return TRUE;
        }
        return FALSE;
    }
    BOOL IsControlled(LPCSTR path) override {
        const DWORD s = Status(path);
        return (s & 0x1) != 0 && (s & 0x40) == 0;
    }
    int RefreshStatus(const CStringList*) override {
        shell_doubles::Log("status refreshed");
        return 0;
    }
    // The status is stored in the pointer value itself, not behind it, so the map owns no memory
    // and can be emptied freely. A path that is not in the map has status 0, that of an
    // uncontrolled file.
    DWORD Status(const CString& path) const {
        void* value = nullptr;
        return statuses.Lookup(path, value) ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(value))
                                            : 0;
    }

    static inline BOOL server = TRUE;
    static inline BOOL projectOpen = FALSE;
    static inline DWORD capabilities = 0;
    static inline CMapStringToPtr statuses;
};

class ShellSourceControl : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        // The statics survive from one test to the next in the same process, so each test starts
        // by resetting them.
        StatusClient::server = TRUE;
        StatusClient::projectOpen = FALSE;
        StatusClient::capabilities = 0;
        StatusClient::statuses.RemoveAll();
        // Has to be set before Start, which makes the frame and with it the source-control client.
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<StatusClient>();
        };
        frame = Start();
        ASSERT_NE(frame, nullptr);
        workspace = static_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
    }
    // Replaces the selection and the status map together, so nothing of an earlier case remains
    // and each selected path has its status.
    void Select(std::initializer_list<std::pair<const char*, DWORD>> files) {
        workspace->selectedPaths.RemoveAll();
        StatusClient::statuses.RemoveAll();
        for (const auto& [path, status] : files) {
            workspace->selectedPaths.AddTail(path);
            StatusClient::statuses.SetAt(path, reinterpret_cast<void*>(uintptr_t{status}));
        }
    }
    CMainFrame* frame = nullptr;
    DoubleWorkspaceWindow* workspace = nullptr;
};

TEST_F(ShellSourceControl, CommandsFollowTheSelectedFilesStatus) {
    // Without a project tab nothing is enabled.
    Select({{"/p/a.zaf", 0x1}});
    // The file is controlled and the project open, so the missing project tab alone disables the
    // commands. The loop relies on the ids from Get Latest to Remove being consecutive.
    StatusClient::projectOpen = TRUE;
    for (UINT id = ID_SCC_GET_LATEST; id <= ID_SCC_REMOVE; ++id)
        EXPECT_EQ(Update(frame, id).enabled, false) << id;
    workspace->projectTab = TRUE;

    // Status bits: 0x1 controlled, 0x2 checked out, 0x4 by another user, 0x40 deleted,
    // 0x1000 checked out by this user. Folders end in a backslash.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, DWORD>> files;
        DWORD capabilities;
        bool get, checkOut, checkIn, undo, remove;
    } cases[] = {
        {"one controlled file", {{"/p/a.zaf", 0x1}}, 0, true, true, false, false, false},
        {"removal offered", {{"/p/a.zaf", 0x1}}, 0x1, true, true, false, false, true},
        {"checked out by me", {{"/p/a.zaf", 0x1003}}, 0x1, true, false, true, true, true},
        {"a deleted file",
         {{"/p/a.zaf", 0x1}, {"/p/b.zaf", 0x41}},
         0x1,
         false,
         true,
         false,
         false,
         false},
        {"all out by others", {{"/p/a.zaf", 0x7}}, 0, true, false, false, false, false},
        {"a folder only", {{"/p/folder\\", 0x1000}}, 0, false, false, true, false, false},
    };
    // In the deleted-file case 0x41 blocks Get Latest, yet Check Out stays enabled because a.zaf
    // qualifies by itself. The folder has only 0x1000: that allows Check In, but without 0x1 there
    // is nothing to get or undo. Remove also needs the capability bit 0x1, as the first two cases
    // show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.files);
        StatusClient::capabilities = c.capabilities;
        EXPECT_EQ(Update(frame, ID_SCC_GET_LATEST).enabled, c.get);
        EXPECT_EQ(Update(frame, ID_SCC_CHECK_OUT).enabled, c.checkOut);
        EXPECT_EQ(Update(frame, ID_SCC_CHECK_IN).enabled, c.checkIn);
        EXPECT_EQ(Update(frame, ID_SCC_UNDO_CHECK_OUT).enabled, c.undo);
        EXPECT_EQ(Update(frame, ID_SCC_REMOVE).enabled, c.remove);
    }

    // Add: files not yet controlled while a project is open; the project's root with a server
    // object while none is.
    Select({{"/p/a.zaf", 0x1}, {"/p/new.zaf", 0}});
    // One uncontrolled file among the selected ones is enough for Add, even next to a controlled
    // one.
    EXPECT_EQ(Update(frame, ID_SCC_ADD).enabled, true);
    Select({{"/p/a.zaf", 0x1}});
    EXPECT_EQ(Update(frame, ID_SCC_ADD).enabled, false);
    StatusClient::projectOpen = FALSE;
    EXPECT_EQ(Update(frame, ID_SCC_ADD).enabled, false);
    // With the project closed, Add changes its meaning and depends on the root being selected; the
    // other commands stay disabled.
    workspace->rootSelected = TRUE;
    EXPECT_EQ(Update(frame, ID_SCC_ADD).enabled, true);
    EXPECT_EQ(Update(frame, ID_SCC_GET_LATEST).enabled, false);

    EXPECT_EQ(Update(frame, ID_SCC_REFRESH_STATUS).enabled, false);
    StatusClient::projectOpen = TRUE;
    EXPECT_EQ(Update(frame, ID_SCC_REFRESH_STATUS).enabled, true);
    // Hidden first, so that the refresh has to bring the workspace back and show its project tab
    // as well as call the client.
    frame->ShowControlBar(workspace, FALSE, FALSE);
    frame->SendMessage(WM_COMMAND, ID_SCC_REFRESH_STATUS);
    EXPECT_TRUE(Logged("status refreshed"));
    EXPECT_TRUE(Logged("tab 1"));
    EXPECT_TRUE(workspace->IsWindowVisible());
}

TEST_F(ShellStartup, FindFollowsTheFocusAndTheOpenDocuments) {
    // The dialogs are there; only the enabling rule is asked.
    corvane::shell::Dialogs().createFindDialog = [](CFrameWnd*) {
        return static_cast<corvane::shell::CSearchDialog*>(nullptr);
    };
    corvane::shell::Dialogs().createReplaceDialog = corvane::shell::Dialogs().createFindDialog;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* workspace = static_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
    // No document, focus outside the workspace: the docked workspace takes the focus; enabled
    // only with a project that holds files.
    frame->SetFocus();
    corvane::test::WaitFor([&] { return CWnd::GetFocus() == frame; }, 500);
    EXPECT_EQ(Update(frame, ID_EDIT_FIND).enabled, false);
    // Asking about Find has an effect here: it moves the focus into the workspace. That is why the
    // test gives the focus back to the frame before each later question.
    EXPECT_EQ(CWnd::GetFocus(), workspace);
    // A project tab with files is now the only difference from the refused case, and Replace
    // follows the same rule as Find.
    workspace->projectTab = TRUE;
    frame->SetFocus();
    EXPECT_EQ(Update(frame, ID_EDIT_REPLACE).enabled, true);

    // With a file open and the focus outside the workspace: only the query window finds (the
    // editors' and the query tool's own documents do not count as open files).
    ASSERT_NE(app->GetRegisteredTemplate(1)->OpenDocumentFile(nullptr, TRUE), nullptr);
    frame->SetFocus();
    corvane::test::WaitFor([&] { return CWnd::GetFocus() == frame; }, 500);
    EXPECT_EQ(Update(frame, ID_EDIT_FIND).enabled, false);
    // The query window is now the active one, and Find becomes enabled although the file opened
    // before is unchanged.
    app->OpenQueryTool();
    frame->SetFocus();
    corvane::test::WaitFor([&] { return CWnd::GetFocus() == frame; }, 500);
    EXPECT_EQ(Update(frame, ID_EDIT_FIND).enabled, true);

    // The focus in a workspace view: the project decides.
    workspace->view.edit.SetFocus();
    ASSERT_TRUE(corvane::test::WaitFor(
        [&] { return CWnd::GetFocus() == static_cast<CWnd*>(&workspace->view.edit); }));
    EXPECT_EQ(Update(frame, ID_EDIT_FIND).enabled, true);
    // The file and the query window are still open, but with the focus in a workspace view they do
    // not count.
    workspace->projectTab = FALSE;
    EXPECT_EQ(Update(frame, ID_EDIT_FIND).enabled, false);
}

// A workspace view whose tree selection may be deleted, and who hears Edit > Delete.
class DeletingView : public DoubleWorkspaceView, public corvane::shell::CDeletableSelection {
    // Takes both roles the frame needs for a focused tree: it says whether the selection may be
    // deleted, and as the tree's parent it gets the Delete command.
    SHELL_DOUBLE_CLASS(DeletingView, "DeletingView", DoubleWorkspaceView)
    BOOL CanDeleteSelection() override { return deletable; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == ID_EDIT_CLEAR)
            shell_doubles::Log("view deletes");
        return DoubleWorkspaceView::OnCommand(wParam, lParam);
    }
    BOOL deletable = TRUE;
};
SHELL_DOUBLE_REGISTER(DeletingView)

class DeleteRequests : public CListCtrl {
public:
    // A focused list control is sent message 6030 for Delete instead of the command that a tree's
    // parent view gets, so the override listens for that number.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 6030)
            shell_doubles::Log("list delete request");
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ShellCommands, DeleteGoesToTheFocusedTreeOrListAsItsKindWants) {
    // Local windows are destroyed in reverse order of declaration, so the tree goes before the
    // view that is its parent.
    DeletingView view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "view", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200,
                              host.m_hWnd, nullptr));
    SECTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 150), &view, 21));
    HTREEITEM item = tree.InsertItem("snippets");
    Focus(&tree);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, false);  // nothing selected
    tree.SelectItem(item);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, true);
    frame->SendMessage(WM_COMMAND, ID_EDIT_CLEAR);
    EXPECT_TRUE(Logged("view deletes"));
    // The item is still selected, so the view's own answer is what now disables Delete.
    view.deletable = FALSE;
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, false);

    DeleteRequests listCtrl;
    ASSERT_TRUE(
        listCtrl.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 150, 100), &host, 22));
    // Report style shows rows under columns, so a column is added before the row.
    listCtrl.InsertColumn(0, "name");
    listCtrl.InsertItem(0, "row");
    Focus(&listCtrl);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, false);
    listCtrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Update(frame, ID_EDIT_CLEAR).enabled, true);
    frame->SendMessage(WM_COMMAND, ID_EDIT_CLEAR);
    EXPECT_TRUE(Logged("list delete request"));

    // Undo follows the edit's own answer.
    Focus(&edit);
    // Drops whatever the fixture's SetWindowText may have left to undo, so the first answer is a
    // definite no.
    edit.EmptyUndoBuffer();
    EXPECT_EQ(Update(frame, ID_EDIT_UNDO).enabled, false);
    // TRUE records the replacement as undoable; with FALSE there would be nothing for Undo to take
    // back.
    edit.ReplaceSel("typed", TRUE);
    EXPECT_EQ(Update(frame, ID_EDIT_UNDO).enabled, true);
}

}  // namespace

namespace {

// A find or replace dialog: a window that logs its close and its scope refreshes.
class SearchDialog : public corvane::shell::CSearchDialog {
public:
    class Window : public CWnd {
    public:
        explicit Window(std::string name) : name_(std::move(name)) {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            // Logs the close under the dialog's name and still passes it on, so the window closes
            // as usual.
            if (message == WM_CLOSE)
                shell_doubles::Log(name_ + " closed");
            return CWnd::WindowProc(message, wParam, lParam);
        }

    private:
        std::string name_;
    };
    // The constructor makes the window and logs "opened", so the log shows when the frame really
    // created a dialog and not merely showed one again.
    SearchDialog(const char* name, CFrameWnd* parent) : name_(name), window_(name) {
        window_.CreateEx(0, nullptr, name, WS_CHILD, 0, 0, 10, 10, parent->m_hWnd, nullptr);
        shell_doubles::Log(name_ + " opened");
    }
    CWnd* GetWindow() override { return &window_; }
    void RefreshScope() override { shell_doubles::Log(name_ + " refreshed"); }
    void ForgetTarget(CWnd*) override {}

private:
    std::string name_;
    Window window_;
};

TEST_F(ShellCommands, FindAndReplaceDialogsExcludeEachOther) {
    // The vector owns the dialogs while the frame gets plain pointers. Each dialog must therefore
    // outlive the frame's use of it, which the calls at the end of the test take care of.
    std::vector<std::unique_ptr<SearchDialog>> dialogs;
    corvane::shell::Dialogs().createFindDialog = [&](CFrameWnd* parent) {
        dialogs.push_back(std::make_unique<SearchDialog>("find", parent));
        return dialogs.back().get();
    };
    corvane::shell::Dialogs().createReplaceDialog = [&](CFrameWnd* parent) {
        dialogs.push_back(std::make_unique<SearchDialog>("replace", parent));
        return dialogs.back().get();
    };
    // Without a project and without a window asking, nothing opens.
    frame->ShowFindDialog(0, nullptr, 0);
    EXPECT_FALSE(Logged("find opened"));
    frame->ShowFindDialog(0, &edit, 0);
    EXPECT_TRUE(Logged("find opened"));
    // Asking again while the dialog is open refreshes its scope and creates no second one.
    frame->ShowFindDialog(0, &edit, 0);
    EXPECT_TRUE(Logged("find refreshed"));
    // Opening Replace closes Find first, so at most one of the two is open.
    frame->ShowReplaceDialog(0, &edit, 0);
    EXPECT_TRUE(Logged("find closed"));
    EXPECT_TRUE(Logged("replace opened"));
    // Tells the frame that both dialogs are gone before the vector destroys them.
    frame->OnReplaceDialogClosed();
    frame->OnFindDialogClosed();
    // The makers hold references to the local vector, so they are removed before it goes out of
    // scope.
    corvane::shell::Dialogs().createFindDialog = nullptr;
    corvane::shell::Dialogs().createReplaceDialog = nullptr;
}

}  // namespace
