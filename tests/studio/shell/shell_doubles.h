/*
 * Stands in for the windows and services the shell works with. Window doubles are registered under
 * run-time class names by the macros below, so a lookup by name can create them, while services
 * come from the factories that InstallShellDoubles sets. Calls of interest append a line to one
 * shared event log, which a test reads back with Logged for a whole line or IndexOf for order.
 * Where a test has to steer an answer, the double has a public field for it. InstallShellDoubles
 * belongs before each test's start-up, because the log and the splash flag are static and would
 * carry over.
 */
#pragma once
// Windows of the studio's other libraries, as the shell's tests stand them in: classes under the
// run-time class names the shell looks up (documents, frames and views of the templates, the
// workspace view) and the services the shell is given at start-up. The action editors' own
// classes are stood in by editor_doubles.h, so that the editors' tests can take these doubles
// beside the real editors. Each records what the shell
// asked of it in one event log, so tests can check order. Several test files may include it: a
// class registers once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/document.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/view.h"
#include "platform/win32/resources.h"
#include "studio/services/action_windows.h"
#include "studio/services/html_pages.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"
#include "studio/services/text_views.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "support/shell_seams.h"

namespace shell_doubles {

// A static local of an inline function is one object for the whole program, so a double compiled
// in one test file and a check in another use the same log. The reference is writable:
// InstallShellDoubles empties the log through it.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}
// Repeated events are kept, in call order, so a test can also count them.
inline void Log(std::string event) {
    Events().push_back(std::move(event));
}
// Compares the whole text, unlike IndexOf: after "tab 1", Logged("tab") is false while
// IndexOf("tab") finds the event.
inline bool Logged(const std::string& event) {
    for (const std::string& e : Events())
        if (e == event)
            return true;
    return false;
}
// Position of the first event that starts with the prefix; -1 when none.
inline int IndexOf(const std::string& prefix) {
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test. With the log {"cache load", "tab 1", "tab 2"}, the prefix "tab" gives 1. A test
    // that compares two positions must also check that the earlier one is not -1, because -1 is
    // smaller than every real index.
    for (size_t i = 0; i < Events().size(); ++i)
        if (Events()[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace shell_doubles

// A run-time class under a name of the studio's (the C++ class has a name of the tests').
#define SHELL_DOUBLE_CLASS(cls, name, base)                       \
public:                                                           \
    static CObject* CreateObject() {                              \
        return new cls;                                           \
    }                                                             \
    static CRuntimeClass* GetThisClass() {                        \
        static CRuntimeClass rc = {name,                          \
                                   static_cast<int>(sizeof(cls)), \
                                   0xFFFF,                        \
                                   &cls::CreateObject,            \
                                   &base::GetThisClass,           \
                                   nullptr};                      \
        return &rc;                                               \
    }                                                             \
    CRuntimeClass* GetRuntimeClass() const override {             \
        return GetThisClass();                                    \
    }

// The static object registers the class while it is constructed, during static initialization.
// Each including file has its own object, but GetThisClass hands them all the same CRuntimeClass.
// The object's name is pasted from cls, so cls must be a plain identifier and can be registered
// only once in a file.
#define SHELL_DOUBLE_REGISTER(cls) \
    static const AFX_CLASSINIT _double_init_##cls(cls::GetThisClass());

// --- Documents ----------------------------------------------------------------------------------

// The documents of later subsystems derive from the real CZeltaDocument; the double's own C++
// class shares its run-time class, so only the subclasses below carry names of their own.
class DoubleZeltaDocument : public CZeltaDocument {
public:
    // The class macro takes the address of this function as the base link of the subclasses below.
    // Their run-time chain therefore leads straight to CZeltaDocument, and IsKindOf checks against
    // that class hold for them.
    static CRuntimeClass* GetThisClass() { return RUNTIME_CLASS(CZeltaDocument); }
    // Reports success without touching the file, so the path need not exist for this call. It must
    // not be null, since it is appended to a std::string.
    BOOL OnOpenDocument(LPCSTR lpszPathName) override {
        shell_doubles::Log(std::string("open ") + lpszPathName);
        return TRUE;
    }
};

// Makes a document that differs from its base only in its run-time class. Uses of the macro take
// no semicolon, because the registration it ends with brings its own.
#define SHELL_DOUBLE_DOCUMENT(cls, name)                   \
    class cls : public DoubleZeltaDocument {               \
        SHELL_DOUBLE_CLASS(cls, name, DoubleZeltaDocument) \
    };                                                     \
    SHELL_DOUBLE_REGISTER(cls)

// A class file: it names no method, selects what it is asked to and shows the method tree a test
// gives it.
class DoubleZcfDocument : public DoubleZeltaDocument, public corvane::shell::CClassFileMethods {
    // A run-time class has a single base link, and it names the document side. The
    // CClassFileMethods side can be reached by a C++ cast but not through IsKindOf.
    SHELL_DOUBLE_CLASS(DoubleZcfDocument, "CZCFDocument", DoubleZeltaDocument)
    int GetMethodName(int, CString&) override { return -1; }
    void SelectMethod(LPCSTR lpszName) override {
        shell_doubles::Log(std::string("select method ") + lpszName);
    }
    corvane::shell::CActionTreeWindow* GetMethodTree() override { return methodTree; }

public:
    // Null until a test sets it. The document never deletes the tree, so whoever sets it keeps it
    // alive for as long as GetMethodTree may be called.
    corvane::shell::CActionTreeWindow* methodTree = nullptr;
};
SHELL_DOUBLE_REGISTER(DoubleZcfDocument)
SHELL_DOUBLE_DOCUMENT(DoubleMethodDocument, "CMethodDefinitionDoc")
SHELL_DOUBLE_DOCUMENT(DoubleSearchBuilderDocument, "TSearchBuilder")
SHELL_DOUBLE_DOCUMENT(DoubleRecordBuilderDocument, "CRecordBuilderDocument")
SHELL_DOUBLE_DOCUMENT(DoubleQueryDocument, "CSQLQueryDocument")

// --- Frames -------------------------------------------------------------------------------------

#define SHELL_DOUBLE_FRAME(cls, name)               \
    class cls : public CMDIChildWnd {               \
        SHELL_DOUBLE_CLASS(cls, name, CMDIChildWnd) \
    };                                              \
    SHELL_DOUBLE_REGISTER(cls)

SHELL_DOUBLE_FRAME(DoubleZcfFrame, "CMDIChildZCFDocWnd")
SHELL_DOUBLE_FRAME(DoubleMethodFrame, "CMethodDefMDIChild")
SHELL_DOUBLE_FRAME(DoubleSearchBuilderFrame, "CMDIChildSearchBuilderWnd")
SHELL_DOUBLE_FRAME(DoubleRecordFrame, "CRecordChildWnd")

class DoubleQueryWindow : public CMDIChildWnd, public corvane::shell::CQueryToolWindow {
    SHELL_DOUBLE_CLASS(DoubleQueryWindow, "CSQLQueryWindow", CMDIChildWnd)
    BOOL TakeAction(CActionItem*) override {
        // The item is not looked at, so the event tells that an action arrived but not which one.
        shell_doubles::Log("query takes action");
        return TRUE;
    }
};
SHELL_DOUBLE_REGISTER(DoubleQueryWindow)

// --- Views --------------------------------------------------------------------------------------

class DoubleView : public CView {
    // OnDraw is pure virtual in CView, so the `new cls` in CreateObject compiles only because of
    // the empty override below.
    SHELL_DOUBLE_CLASS(DoubleView, "DoubleView", CView)
    void OnDraw(CDC*) override {}
};
SHELL_DOUBLE_REGISTER(DoubleView)

class DoubleEditorView : public DoubleView, public corvane::shell::CActionEditorView {
    // The editor views declared further down inherit both logging methods, so their events read
    // alike and do not tell which view was asked. A test that needs to know must look at the
    // active view itself.
    SHELL_DOUBLE_CLASS(DoubleEditorView, "DoubleEditorView", DoubleView)
    void SetAction(CActionItem* pItem, void*) override {
        // Only the presence of an item is recorded: null gives "view no action". The second
        // argument is ignored.
        shell_doubles::Log(pItem ? "view action" : "view no action");
    }
    void UpdateCommandFlags(int actionType) override {
        shell_doubles::Log("flags " + std::to_string(actionType));
    }
};
SHELL_DOUBLE_REGISTER(DoubleEditorView)

#define SHELL_DOUBLE_VIEW(cls, name, base)  \
    class cls : public base {               \
        SHELL_DOUBLE_CLASS(cls, name, base) \
    };                                      \
    SHELL_DOUBLE_REGISTER(cls)

SHELL_DOUBLE_VIEW(DoubleSearchView, "CSearchActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleDeleteView, "CDeleteActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleInsertView, "CInsertActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleUpdateView, "CUpdateActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleCustomSqlView, "CCustomSQLActionWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleSearchBuilderView, "CSearchBuilderView", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleRecordBuilderView, "CRecordBuilderWindow", DoubleEditorView)
SHELL_DOUBLE_VIEW(DoubleZcfView, "CZCFView", DoubleView)
SHELL_DOUBLE_VIEW(DoubleMethodParamsView, "CZCFMethodParamsView", DoubleView)
SHELL_DOUBLE_VIEW(DoubleQueryResultsView, "CSQLQueryResultsView", DoubleView)
SHELL_DOUBLE_VIEW(DoublePropertyView, "CPropertyWindow", DoubleView)
SHELL_DOUBLE_VIEW(DoubleMethodBrowseView, "CZCFMethodBrowseView", DoubleView)

// An actions tree: it takes the front of its frame when reactivated.
class DoubleActionsTree : public DoubleView, public corvane::shell::CActionTreeWindow {
    SHELL_DOUBLE_CLASS(DoubleActionsTree, "DoubleActionsTree", DoubleView)
    void RetitleItems() override {}
    // Like RetitleItems above, the calls down to UpdateSelectedItem do nothing and leave no event,
    // so the log cannot show whether they were made.
    void SetRootTitle(LPCSTR) override {}
    void CommitActions() override {}
    void RebuildTree() override {}
    void UpdateSelectedItem() override {}
    // Hands out the test's own list, or null rather than an empty list when there is none.
    CPtrList* GetActionItemList() override { return items; }
    CWnd* OpenActionEditor(CActionItem* pItem, int outputKind) override {
        // Logged before the hook runs, so whatever the hook logs while it makes an editor comes
        // after this line. Without a hook the answer is null, as from a tree that could open no
        // window.
        shell_doubles::Log(label + " opens editor " + std::to_string(outputKind));
        return openEditor ? openEditor(pItem, outputKind) : nullptr;
    }
    void Reactivate() override {
        shell_doubles::Log(label + " reactivated");
        // A tree that is not inside a frame gets null here and leaves only its event. Inside one,
        // the frame's active view really changes, so tests can check the outcome as well as the
        // call.
        if (CFrameWnd* pFrame = GetParentFrame())
            pFrame->SetActiveView(this);
    }
    void OnDeactivateTab() override { shell_doubles::Log(label + " left"); }

public:
    // Starts each event of this tree. A test with two trees gives them different labels to tell
    // "browser tree left" from the other's.
    std::string label = "browser tree";
    CPtrList* items = nullptr;  // none unless a test gives them
    // Takes the place of the editor's creation: it receives the item and output kind unchanged,
    // and its window goes straight back to the caller.
    std::function<CWnd*(CActionItem*, int outputKind)> openEditor;
};
SHELL_DOUBLE_REGISTER(DoubleActionsTree)

// A page of the result-HTML frame: records its binding and what it was asked.
class DoubleHtmlView : public DoubleView, public corvane::shell::CHtmlPageView {
    SHELL_DOUBLE_CLASS(DoubleHtmlView, "CHTMLView", DoubleView)
    int GetPageKind() const override { return kind; }
    // The kind kept here is part of the later events, so a page that was never attached logs "load
    // 0". The item is stored as a plain pointer and never followed, and the document is ignored.
    void AttachActionHtml(int pageKind, CActionItem* pItem, CZeltaActionDocument*) override {
        kind = pageKind;
        item = pItem;
        shell_doubles::Log("attach " + std::to_string(pageKind));
    }
    void LoadActionHtml() override { shell_doubles::Log("load " + std::to_string(kind)); }
    void StoreActionHtml() override { shell_doubles::Log("store " + std::to_string(kind)); }
    // The option value is dropped, so the event shows which page was told but not what.
    void ApplyTextOptions(int) override { shell_doubles::Log("options " + std::to_string(kind)); }
    // The text follows the kind and a space, so replacing with an empty string on page 1 logs
    // "replace 1 " with the space at its end. A null text is not allowed.
    void ReplaceSelection(LPCSTR text) override {
        shell_doubles::Log("replace " + std::to_string(kind) + " " + text);
    }
    // The numbers stand in the order kind, start, length: page 2 with start 10 and length 4 logs
    // "select 2 10 4".
    void SelectMatch(long start, long length) override {
        shell_doubles::Log("select " + std::to_string(kind) + " " + std::to_string(start) + " " +
                           std::to_string(length));
    }
    void GoToLine(int line) override {
        shell_doubles::Log("line " + std::to_string(kind) + " " + std::to_string(line));
    }

public:
    int kind = 0;
    // The item last attached, not owned by the page.
    CActionItem* item = nullptr;
};
SHELL_DOUBLE_REGISTER(DoubleHtmlView)

// The snippet view's folder of column snippets.
class DoubleSnippetView : public CWnd, public corvane::shell::CColumnSnippets {
    // Unlike the views it derives from CWnd directly and writes no events; tests read its columns
    // instead.
    SHELL_DOUBLE_CLASS(DoubleSnippetView, "CSnippetView", CWnd)
    void AddColumnSnippets(const CStringList& names) override {
        // GetNext moves pos on as it returns a name, which is why the loop has no step of its own.
        // An empty list has a null head position and adds nothing. Names are added to those
        // already there, duplicates included, until ClearColumnSnippets empties the list.
        for (POSITION pos = names.GetHeadPosition(); pos != nullptr;)
            columns.push_back(names.GetNext(pos).GetString());
    }
    void ClearColumnSnippets() override { columns.clear(); }

public:
    std::vector<std::string> columns;
};
SHELL_DOUBLE_REGISTER(DoubleSnippetView)

class DoubleTextEditView : public DoubleView, public corvane::shell::CTextInsertTarget {
    SHELL_DOUBLE_CLASS(DoubleTextEditView, "CTextEditView", DoubleView)
    void InsertText(LPCSTR lpszText) override {
        // The text is logged whole, so a test can compare exactly what would have been inserted.
        // It must not be null.
        shell_doubles::Log(std::string("insert ") + lpszText);
    }
};
SHELL_DOUBLE_REGISTER(DoubleTextEditView)

// --- The workspace window -----------------------------------------------------------------------

// A workspace view: an edit control inside it takes the focus in the routing tests.
class DoubleWorkspaceView : public CWnd {
    SHELL_DOUBLE_CLASS(DoubleWorkspaceView, "CWorkspaceView", CWnd)
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // Takes the command only when it is being carried out: CN_COMMAND with both pointers null.
        // An update of the command's menu state comes with another code, and a search for its
        // handler passes pHandlerInfo; both go on to CWnd, so for them this view does not claim
        // 40001.
        if (nCode == CN_COMMAND && pExtra == nullptr && pHandlerInfo == nullptr && nID == 40001) {
            shell_doubles::Log("workspace command");
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // Exists as an object together with the view, but has no window until
    // DoubleWorkspaceWindow::Create makes one.
    CEdit edit;
};
SHELL_DOUBLE_REGISTER(DoubleWorkspaceView)

class DoubleWorkspaceWindow : public corvane::shell::CWorkspaceWindowBase {
public:
    BOOL Create(CWnd* pParentWnd, LPCSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle,
                UINT nID) override {
        // Logged before anything is made, so the event shows the attempt even when creation fails.
        shell_doubles::Log("workspace create");
        // The order is fixed by parentage: each window needs its parent's handle, so this window
        // comes first, then the view, then the edit control. The first failure ends the method
        // with FALSE.
        if (!corvane::shell::CWorkspaceWindowBase::Create(pParentWnd, lpszWindowName, dwStyle,
                                                          dwExStyle, nID))
            return FALSE;
        if (!view.CWnd::Create(nullptr, "project", WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 300),
                               this, 1))
            return FALSE;
        return view.edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(4, 4, 140, 28), &view, 2);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // The view is asked first and the base class only gets what it declines. This does not
        // depend on projectTab, so command 40001 reaches the view even while the project tab is
        // hidden.
        if (view.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return corvane::shell::CWorkspaceWindowBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // Both layout flags are ignored, so the size is 180 by 300 in whatever way the bar is docked.
    CSize CalcFixedLayout(BOOL, BOOL) override { return CSize(180, 300); }
    CWnd* GetView(int kind) override {
        if (kind == corvane::shell::kWorkspaceSnippetView)
            return snippetView;
        // With projectTab FALSE and projectViewMade TRUE this returns the view while HasViewTab
        // says FALSE, which is the state of a project view left behind without a project. Kinds
        // other than the two named give null.
        return kind == corvane::shell::kWorkspaceProjectView && (projectTab || projectViewMade)
                   ? &view
                   : nullptr;
    }
    BOOL ActivateViewTab(int kind) override {
        // Answers TRUE for every kind, even where HasViewTab would say FALSE, and switches
        // nothing.
        shell_doubles::Log("tab " + std::to_string(kind));
        return TRUE;
    }
    BOOL HasViewTab(int kind) override {
        // Only the project tab can be absent; other kinds are reported as present.
        return kind == corvane::shell::kWorkspaceProjectView ? projectTab : TRUE;
    }
    void CycleTab(BOOL) override {}
    BOOL ShowProjectTab(BOOL show) override {
        // Must be worked out before the assignment. Showing the tab twice gives TRUE and then
        // FALSE. The values are compared as integers, so callers should pass exactly TRUE or
        // FALSE.
        const BOOL changed = projectTab != show;
        projectTab = show;
        return changed;
    }
    BOOL RemoveProjectTab() override {
        // The old state is the answer, so a second removal in a row returns FALSE.
        const BOOL was = projectTab;
        projectTab = FALSE;
        return was;
    }
    BOOL IsProjectEmpty() override { return !projectTab; }
    CString GetProjectPath() override { return projectTab ? "/tmp/p.zep" : ""; }
    BOOL AddFileToProject(LPCSTR) override { return TRUE; }
    int SaveProject() override {
        shell_doubles::Log("project saved");
        return 0;
    }
    BOOL NewProject() override {
        // The outcome is projectChosen alone. Neither this nor BrowseOpenProject turns projectTab
        // on; that takes ShowProjectTab or the test itself.
        shell_doubles::Log("new project dialog");
        return projectChosen;
    }
    BOOL BrowseOpenProject() override {
        shell_doubles::Log("open project dialog");
        return projectChosen;
    }
    BOOL CloseProject() override {
        // Leaves projectTab as it is, so GetProjectPath goes on answering with a path until the
        // tab is removed.
        shell_doubles::Log("project closed");
        return TRUE;
    }
    int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) override {
        // The caller's list is replaced, not added to, so a list used twice holds only the latest
        // selection.
        paths.RemoveAll();
        for (POSITION pos = selectedPaths.GetHeadPosition(); pos != nullptr;) {
            const CString path = selectedPaths.GetNext(pos);
            // A folder is known only by its last character. With one file and one folder selected,
            // the method returns 2 when folders are included and 1 when they are not.
            if (bIncludeFolders || path.Right(1) != "\\")
                paths.AddTail(path);
        }
        return static_cast<int>(paths.GetCount());
    }
    BOOL IsRootSelected() override { return rootSelected; }
    CStringList selectedPaths;  // folders end in a backslash
    // Independent of selectedPaths: a test that selects the root sets this as well.
    BOOL rootSelected = FALSE;

    // Held by value, so the pointer GetView returns is good only while this window object lives.
    DoubleWorkspaceView view;
    // Stands for the open project too: IsProjectEmpty and GetProjectPath answer from it, so
    // setting this one flag changes them together.
    BOOL projectTab = FALSE;
    // The project view exists without a project once made; the tab shows it in any case.
    BOOL projectViewMade = FALSE;
    // What the project view's New and Open dialogs end with.
    BOOL projectChosen = TRUE;
    CWnd* snippetView = nullptr;  // none unless a test gives one
};

// --- Source control -----------------------------------------------------------------------------

// A source-control client with a server but no project and no file under control; tests override
// what they need.
class SourceControlDouble : public corvane::shell::CSourceControlClient {
public:
    int Connect() override { return 0; }
    int Disconnect() override { return 0; }
    int Uninitialize(int) override { return 0; }
    int CloseProject() override { return 0; }
    // Returns FALSE and leaves the caller's string untouched.
    BOOL GetErrorText(int, CString&) override { return FALSE; }
    BOOL HasServer() const override { return TRUE; }
    BOOL IsProjectOpen() const override { return FALSE; }
    // No capability bit is set. A test that overrides IsProjectOpen may have to override this too,
    // if the command it tries depends on a capability.
    DWORD GetCapabilities() const override { return 0; }
    BOOL AnyControlledNoneDeleted(const CStringList&) override { return FALSE; }
    BOOL CanCheckOut(LPCSTR) override { return FALSE; }
    DWORD AllFilesHaveStatus(const CStringList&, DWORD) override { return 0; }
    BOOL AnyCheckedOutByUser(const CStringList&) override { return FALSE; }
    BOOL IsControlled(LPCSTR) override { return FALSE; }
    int RefreshStatus(const CStringList*) override { return 0; }
};

// --- Start-up services ---------------------------------------------------------------------------

class DoubleObjectStore : public corvane::shell::CObjectStore {
public:
    void SetCacheSizeLimit(DWORD limit) override {
        shell_doubles::Log("cache limit " + std::to_string(limit));
    }
    // The path is left out of the event, so tests see only that an index path was set, and when.
    void SetIndexPath(LPCSTR) override { shell_doubles::Log("cache index"); }
    // Claims success although nothing is loaded, so start-up goes on as after a good load.
    BOOL LoadFromCache() override {
        shell_doubles::Log("cache load");
        return TRUE;
    }
    void ReleaseItems() override { shell_doubles::Log("cache release"); }
};

// Closes when told to, as the real one does once its time has passed.
class DoubleSplash : public corvane::shell::CSplashScreen {
public:
    // Static because the splash is made by a factory: a test can set the flag before the object
    // exists and without holding it.
    static inline bool timeUp = false;
    void Show(UINT ms) override {
        shell_doubles::Log("splash " + std::to_string(ms));
        // No window is made; this flag is what HasWindow reports. The time given is only logged,
        // and closing waits for timeUp or a key.
        open = true;
    }
    BOOL HasWindow() const override { return open; }
    void OnIdleCheck(BOOL* pMore) override {
        // While the time is not up, *pMore asks for another idle call; without it the message loop
        // could go to sleep and not come back to see timeUp change. Once it is up, *pMore is left
        // alone, because other idle work may have set it.
        if (timeUp) {
            open = false;
            shell_doubles::Log("splash closed");
        } else {
            *pMore = TRUE;
        }
    }
    void FilterMessage(const MSG* pMsg) override {
        // A key before Show, or after the splash has closed, changes nothing and adds no event.
        // Messages other than WM_KEYDOWN are ignored.
        if (open && pMsg->message == WM_KEYDOWN) {
            open = false;
            shell_doubles::Log("splash closed by key");
        }
    }
    bool open = false;
};

inline void InstallShellDoubles() {
    using corvane::shell::Dialogs;
    using corvane::shell::Parts;
    // Comes before the assignments below, so that what it clears cannot include the factories set
    // here.
    ClearShellSeams();
    shell_doubles::Events().clear();
    DoubleSplash::timeUp = false;
    // This factory returns a plain pointer, so deleting the window falls to the receiving side,
    // while the next two hand over a unique_ptr. None of the lambdas captures anything, so they
    // stay valid after this function returns.
    Parts().createWorkspaceWindow = [] { return new DoubleWorkspaceWindow; };
    Parts().createObjectStore = [] { return std::make_unique<DoubleObjectStore>(); };
    Parts().createSplash = [] { return std::make_unique<DoubleSplash>(); };
    Dialogs().showTipOfDay = [](const corvane::shell::TipOfDayRequest& request,
                                corvane::shell::TipOfDayResult* result) {
        // Answers at once, as a user who changes nothing: the start-up choice is passed back as it
        // came, and the tip offered counts as the last one shown. A request for tip 3 logs "tip 3"
        // and returns 3 in nLastTipShown.
        shell_doubles::Log("tip " + std::to_string(request.nNextTip));
        result->bShowAtStartup = request.bShowAtStartup;
        result->nLastTipShown = request.nNextTip;
        return TRUE;
    };
}
