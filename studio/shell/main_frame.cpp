/*
 * Runs the studio's main window: it creates the bars, routes commands and passes work between the
 * workspace, the property window, the search dialogs and the open documents. The workspace,
 * property window and dialogs come from the Parts() and Dialogs() hooks; an unset hook leaves that
 * piece out, so the members are tested for null before use. Commands go to a focused workspace
 * view first and then along the standard route. Reloading and closing all documents work from a
 * list taken beforehand and check each entry again before touching it, because a question or a
 * close can change what is open.
 */
#include "studio/shell/main_frame.h"

#include <QDockWidget>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/document.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/view.h"
#include "platform/core/file_api.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/sec/sec_workspace_manager.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/broadcast.h"
#include "studio/services/class_lookup.h"
#include "studio/services/html_tools_cache.h"
#include "studio/services/property_window.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"
#include "studio/services/text_views.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/action_window_documents.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/window_messages.h"
#include "studio/shell/core/window_places.h"
#include "studio/shell/program_files.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/toolbar_manager.h"

using corvane::shell::Dialogs;
using corvane::shell::Parts;

namespace corvane::shell {
// The manager is made on the first call and shared by all callers until the program ends.
SECWorkspaceManager& WorkspaceManager() {
    static SECWorkspaceManager manager;
    return manager;
}
}  // namespace corvane::shell

namespace {

// The property window is placed beside the workspace's tree the first time it is shown in a
// run; afterwards it stays where the user leaves it.
bool g_propertyWindowFirstShow = true;

// The palette's tools: the pointer, then each kind's.
constexpr UINT kLastPaletteTool =
    corvane::editors::PaletteCommandOf(corvane::editors::kActionKindCount);

// The timer works as a one-shot: StartDdeTimer sets it and OnTimer kills it on the first tick.
constexpr UINT_PTR kDdeTimerId = 676;
constexpr UINT kDdeTimerMilliseconds = 500;

// Status bar panes: the message pane, a blank pane, CAP, NUM, SCRL, OVR.
constexpr UINT kIndicators[] = {ID_SEPARATOR,     ID_INDICATOR_BLANK, ID_INDICATOR_CAPS,
                                ID_INDICATOR_NUM, ID_INDICATOR_SCRL,  ID_INDICATOR_OVR};

// Whether a bar is shown as far as it is concerned, as a bar's visible style says: a bar of a
// frame that is not shown yet still counts as visible.
bool IsBarShown(CFrameWnd* pFrame, CControlBar* pBar) {
    // A bar held by a dock widget is shown and hidden through that widget, so the dock widget is
    // asked first; a bar without one answers for itself.
    QWidget* widget = pFrame->GetDockWidget(pBar);
    if (widget == nullptr)
        widget = pBar->GetWidget();
    return widget != nullptr && !widget->isHidden();
}

CRect ScreenRectOf(const QWidget* widget) {
    // The right and bottom edges lie one past the last pixel, as in any CRect: a widget at (100,
    // 50) that is 200 wide and 30 high gives (100, 50, 300, 80).
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return CRect(at.x(), at.y(), at.x() + widget->width(), at.y() + widget->height());
}

// Puts the floating properties window at its first place: from the main window as it is laid
// out now and from the window's own size, which its page sets once it is shown.
void PlacePropertyWindow(CMainFrame* pFrame, CControlBar* pProperties) {
    namespace sh = corvane::shell;
    QDockWidget* dock = pFrame->GetDockWidget(pProperties);
    QWidget* documents = corvane::win::WidgetOf(pFrame->m_hWndMDIClient);
    // A docked property window has its place from the layout, so there is nothing to compute
    // unless it floats. Callers must float the bar first.
    if (dock == nullptr || !dock->isFloating() || documents == nullptr)
        return;
    CRect tree;
    sh::DockedSide side = sh::DockedSide::kNone;
    CControlBar* pWorkspace = pFrame->GetWorkspaceWindow();
    QDockWidget* workspace = pWorkspace != nullptr ? pFrame->GetDockWidget(pWorkspace) : nullptr;
    // A hidden, floating or absent workspace leaves the tree rectangle empty and the side at
    // kNone, so the place is then worked out from the documents area and the screen.
    if (workspace != nullptr && !workspace->isFloating() && workspace->isVisible()) {
        tree = ScreenRectOf(workspace);
        switch (pFrame->GetBarDockSide(pWorkspace)) {
            case AFX_IDW_DOCKBAR_LEFT:
                side = sh::DockedSide::kLeft;
                break;
            case AFX_IDW_DOCKBAR_RIGHT:
                side = sh::DockedSide::kRight;
                break;
            case AFX_IDW_DOCKBAR_TOP:
                side = sh::DockedSide::kTop;
                break;
            case AFX_IDW_DOCKBAR_BOTTOM:
                side = sh::DockedSide::kBottom;
                break;
            default:
                break;
        }
    }
    // The size the page asked for is taken now, not at the next layout pass.
    if (QLayout* layout = dock->layout())
        layout->activate();
    // The frame geometry includes the title bar and borders of the floating window, so the whole
    // window is fitted and not just its contents.
    const QRect outer = dock->frameGeometry();
    const QScreen* screen = dock->screen() != nullptr ? dock->screen() : documents->screen();
    // The available geometry leaves out task bars and the like. Without any screen a work area of
    // 1024 by 768 at the origin stands in.
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The documents' tab strip stays free: its last tab's close button lies at its right end.
    CRect below = ScreenRectOf(documents);
    if (auto* tabs = documents->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        // While the strip is hidden its preferred height is kept free instead, so the window does
        // not cover the strip once it appears: a documents area starting at 100 with a hint of 24
        // gives a top of 124.
        below.top = tabs->isVisible() ? ScreenRectOf(tabs).bottom
                                      : below.top + tabs->sizeHint().height();
    }
    // The work area's edges are built from left plus width and top plus height because
    // QRect::right() and bottom() name the last pixel inside, one less than a CRect needs.
    const CPoint at = sh::PropertyWindowPlace(
        below, tree, side, CSize(outer.width(), outer.height()),
        CRect(work.left(), work.top(), work.left() + work.width(), work.top() + work.height()));
    dock->move(at.x, at.y);
}

bool IsFileDocument(const CObject* pDoc) {
    using corvane::shell::IsKindOfClass;
    // The classes are asked for by name, so the shell can pick these documents out without their
    // definitions. A new kind of file document must be added here to take part in Save All and in
    // adding open files to a project.
    return IsKindOfClass(pDoc, "CZAFDocument") || IsKindOfClass(pDoc, "CZCFDocument") ||
           IsKindOfClass(pDoc, "CTextEditDocument");
}

// Gives null for a document without views, which callers have to expect.
CView* FirstViewOf(CDocument* pDoc) {
    POSITION pos = pDoc->GetFirstViewPosition();
    return pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
}

}  // namespace

// The range entries hand a whole run of ids to one handler, which receives the id and tells the
// commands apart by it, so the ids in a run must stay consecutive. Ranges whose two ends are the
// same, such as ID_VIEW_TOOLBAR, are there because their handler takes the id as a parameter,
// which a plain ON_COMMAND entry would not pass.
IMPLEMENT_DYNAMIC(CMainFrame, SECMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, SECMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_ACTIVATEAPP()
ON_WM_TIMER()
ON_WM_DROPFILES()
ON_MESSAGE(BroadcastMessage, &CMainFrame::OnBroadcast)
ON_MESSAGE(WM_SHOW_STARTUP_TIP, &CMainFrame::ShowTipOfDay)
ON_COMMAND(ID_EDIT_UNDO, &CMainFrame::OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CMainFrame::OnUpdateEditUndo)
ON_COMMAND(ID_EDIT_CUT, &CMainFrame::OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CMainFrame::OnUpdateEditCut)
ON_COMMAND(ID_EDIT_COPY, &CMainFrame::OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CMainFrame::OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_PASTE, &CMainFrame::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CMainFrame::OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, &CMainFrame::OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CMainFrame::OnUpdateEditDelete)
ON_COMMAND(ID_EDIT_SELECT_ALL_ITEMS, &CMainFrame::OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL_ITEMS, &CMainFrame::OnUpdateEditSelectAll)
ON_COMMAND(ID_EDIT_INSERT, &CMainFrame::OnEditInsert)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, &CMainFrame::OnUpdateIndicatorOvr)
ON_COMMAND(ID_EDIT_GOTO, &CMainFrame::OnEditGoto)
ON_UPDATE_COMMAND_UI(ID_EDIT_GOTO, &CMainFrame::OnUpdateEditGoto)
ON_COMMAND(ID_RENAME_ITEM, &CMainFrame::OnRename)
ON_UPDATE_COMMAND_UI(ID_RENAME_ITEM, &CMainFrame::OnUpdateRename)
ON_COMMAND(ID_EDIT_FIND, &CMainFrame::OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CMainFrame::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CMainFrame::OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CMainFrame::OnUpdateEditFind)
ON_COMMAND_RANGE(ID_SNIPPET_NEW, ID_SNIPPET_NEW_FOLDER, &CMainFrame::OnSnippetNew)
ON_UPDATE_COMMAND_UI_RANGE(ID_SNIPPET_NEW, ID_SNIPPET_NEW_FOLDER,
                           &CMainFrame::OnUpdateSnippetCommand)
ON_COMMAND_RANGE(ID_SNIPPET_RENAME, ID_SNIPPET_EDIT, &CMainFrame::OnSnippetCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SNIPPET_RENAME, ID_SNIPPET_EDIT, &CMainFrame::OnUpdateSnippetCommand)
ON_COMMAND(ID_EDIT_DEFINE_SITES, &CMainFrame::OnDefineSites)
ON_UPDATE_COMMAND_UI(ID_EDIT_DEFINE_SITES, &CMainFrame::OnUpdateDialogCommand)
ON_COMMAND(ID_EDIT_PREFERENCES, &CMainFrame::OnPreferences)
ON_UPDATE_COMMAND_UI(ID_EDIT_PREFERENCES, &CMainFrame::OnUpdateDialogCommand)
ON_COMMAND(ID_VIEW_WORKSPACE, &CMainFrame::OnViewWorkspace)
ON_UPDATE_COMMAND_UI(ID_VIEW_WORKSPACE, &CMainFrame::OnUpdateViewWorkspace)
ON_COMMAND_RANGE(ID_VIEW_ATTRIBUTES_BAR, ID_VIEW_HTML_TOOLBAR, &CMainFrame::OnToggleToolBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ATTRIBUTES_BAR, ID_VIEW_HTML_TOOLBAR,
                           &CMainFrame::OnUpdateToggleToolBar)
ON_COMMAND_RANGE(ID_VIEW_ACTIONS_BAR, ID_VIEW_ACTIONS_BAR, &CMainFrame::OnToggleToolBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_ACTIONS_BAR, &CMainFrame::OnUpdateToggleToolBar)
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR, &CMainFrame::OnToggleToolBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateToggleToolBar)
ON_COMMAND(ID_VIEW_CYCLE_WORKSPACE, &CMainFrame::OnCycleWorkspace)
ON_UPDATE_COMMAND_UI(ID_VIEW_CYCLE_WORKSPACE, &CMainFrame::OnUpdateCycleWorkspace)
ON_COMMAND(ID_VIEW_CYCLE_WORKSPACE_BACK, &CMainFrame::OnCycleWorkspaceBack)
ON_COMMAND(ID_VIEW_PROPERTIES, &CMainFrame::OnViewProperties)
ON_UPDATE_COMMAND_UI(ID_VIEW_PROPERTIES, &CMainFrame::OnUpdateViewProperties)
ON_COMMAND(ID_VIEW_WORD_WRAP, &CMainFrame::OnViewWordWrap)
ON_UPDATE_COMMAND_UI(ID_VIEW_WORD_WRAP, &CMainFrame::OnUpdateViewWordWrap)
ON_COMMAND_RANGE(ID_PALETTE_SELECT, kLastPaletteTool, &CMainFrame::OnPaletteTool)
ON_UPDATE_COMMAND_UI_RANGE(ID_PALETTE_SELECT, kLastPaletteTool, &CMainFrame::OnUpdatePaletteTool)
ON_COMMAND_RANGE(ID_DATASOURCE_NEW, ID_DATASOURCE_PRIMARY_KEY, &CMainFrame::OnDataSourceCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_DATASOURCE_NEW, ID_DATASOURCE_PRIMARY_KEY,
                           &CMainFrame::OnUpdateDataSourceCommand)
ON_COMMAND_RANGE(ID_ADD_OBJECT_FIRST, ID_OBJECT_ADD, &CMainFrame::OnAddObjects)
ON_UPDATE_COMMAND_UI(ID_OBJECT_ADD, &CMainFrame::OnUpdateAddObjects)
ON_COMMAND_RANGE(ID_HTML_PAGE_TEMPLATE, ID_HTML_TABLE_DATA, &CMainFrame::OnHtmlTool)
ON_UPDATE_COMMAND_UI_RANGE(ID_HTML_PAGE_TEMPLATE, ID_HTML_TABLE_DATA, &CMainFrame::OnUpdateHtmlTool)
ON_COMMAND(ID_WINDOW_SQL_QUERY, &CMainFrame::OnWindowSqlQuery)
ON_UPDATE_COMMAND_UI(ID_WINDOW_SQL_QUERY, &CMainFrame::OnUpdateWindowSqlQuery)
ON_COMMAND(ID_WINDOW_CASCADE, &CMainFrame::OnWindowCascade)
ON_COMMAND(ID_WINDOW_CLOSE_ALL, &CMainFrame::OnWindowCloseAll)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CLOSE_ALL, &CMainFrame::OnUpdateWindowCloseAll)
ON_COMMAND(ID_FILE_SAVE_ALL_FILES, &CMainFrame::OnFileSaveAll)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_ALL_FILES, &CMainFrame::OnUpdateFileSaveAll)
ON_COMMAND(ID_PROJECT_NEW, &CMainFrame::OnProjectNew)
ON_COMMAND(ID_PROJECT_OPEN, &CMainFrame::OnProjectOpen)
ON_COMMAND(ID_BUILD_SYNTAX_CHECK, &CMainFrame::OnSyntaxCheck)
ON_UPDATE_COMMAND_UI(ID_BUILD_SYNTAX_CHECK, &CMainFrame::OnUpdateDialogCommand)
ON_COMMAND(ID_BUILD_COMPILE, &CMainFrame::OnCompileJ2EE)
ON_UPDATE_COMMAND_UI(ID_BUILD_COMPILE, &CMainFrame::OnUpdateDialogCommand)
ON_COMMAND(ID_BUILD_CLEAN, &CMainFrame::OnClean)
ON_COMMAND(ID_PROJECT_CLOSE, &CMainFrame::OnProjectClose)
ON_UPDATE_COMMAND_UI(ID_PROJECT_CLOSE, &CMainFrame::OnUpdateProjectClose)
ON_COMMAND_RANGE(ID_PROJECT_ADD_FILES, ID_PROJECT_ADD_FILES, &CMainFrame::OnProjectViewCommand)
ON_COMMAND_RANGE(ID_PROJECT_AST_SIGNATURE, ID_PROJECT_AST_SIGNATURE,
                 &CMainFrame::OnProjectViewCommand)
ON_COMMAND_RANGE(ID_PROJECT_ADD_SITE, ID_PROJECT_ADD_SITE, &CMainFrame::OnProjectViewCommand)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADD_FILES, &CMainFrame::OnUpdateProjectViewCommand)
ON_UPDATE_COMMAND_UI(ID_PROJECT_AST_SIGNATURE, &CMainFrame::OnUpdateProjectViewCommand)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADD_SITE, &CMainFrame::OnUpdateProjectViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SCC_GET_LATEST, ID_SCC_REMOVE,
                           &CMainFrame::OnUpdateSourceControlCommand)
ON_COMMAND(ID_SCC_REFRESH_STATUS, &CMainFrame::OnSccRefreshStatus)
ON_COMMAND(ID_SCC_GET_LATEST, &CMainFrame::OnSccGet)
ON_COMMAND(ID_SCC_CHECK_OUT, &CMainFrame::OnSccCheckOut)
ON_COMMAND(ID_SCC_CHECK_IN, &CMainFrame::OnSccCheckIn)
ON_COMMAND(ID_SCC_UNDO_CHECK_OUT, &CMainFrame::OnSccUndoCheckOut)
ON_COMMAND(ID_SCC_ADD, &CMainFrame::OnSccAdd)
ON_COMMAND(ID_SCC_REMOVE, &CMainFrame::OnSccRemove)
ON_COMMAND(ID_SCC_BROWSER, &CMainFrame::OnSccBrowser)
ON_UPDATE_COMMAND_UI(ID_SCC_BROWSER, &CMainFrame::OnUpdateSccBrowser)
ON_UPDATE_COMMAND_UI(ID_SCC_REFRESH_STATUS, &CMainFrame::OnUpdateSccRefreshStatus)
ON_COMMAND(ID_HELP_TIP_OF_DAY, &CMainFrame::OnHelpTipOfDay)
ON_UPDATE_COMMAND_UI(ID_HELP_TIP_OF_DAY, &CMainFrame::OnUpdateDialogCommand)
ON_COMMAND(ID_FILE_CONVERT_TEXT, &CMainFrame::OnConvertTextFile)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_BLANK, &CMainFrame::OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

void CMainFrame::ResetPropertyWindowFirstShow() {
    // The next ShowPropertyWindow(TRUE) floats and places the window again as on a first showing.
    g_propertyWindowFirstShow = true;
}

CMainFrame::CMainFrame() {
    // The hook has to be set before the frame is constructed; it is not looked at again here, and
    // without it no HTML tools cache is made.
    if (Parts().createHtmlToolsCache)
        m_pHtmlTools = Parts().createHtmlToolsCache();
    m_pToolBarManager = new CToolBarManager(this);
}

CMainFrame::~CMainFrame() {
    // The frame owns the manager. The pointer is cleared after the delete so that later steps of
    // the teardown find null and not a freed object.
    delete m_pToolBarManager;
    m_pToolBarManager = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // The styles must be in the structure before the base class works on it.
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return SECMDIFrameWnd::PreCreateWindow(cs);
}

// --- Command routing -------------------------------------------------------------------------

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // With FALSE the call sends nothing and just tells whether the focus lies in a workspace view.
    // It is asked before the frame may be raised below, since raising can move the focus.
    const BOOL bWorkspaceFocus = SendCommandToFocusedWorkspaceView(FALSE, 0, 0);
    if (CAdminApplication* pApp = AfxGetAdminApp()) {
        CPtrList documents;
        // Only while the studio is the active program: a window manager raises a background
        // window over the user's other programs, and idle updates route commands all the time.
        if (pApp->GetOpenDocuments(&documents, FALSE, TRUE) == 0 && CWnd::GetFocus() == nullptr &&
            ::GetActiveWindow() != nullptr)
            BringWindowToTop();
    }
    // The workspace gets the first chance at the command. When it does not handle it, the command
    // goes on along the standard route, so commands of the frame and the documents still work
    // while the tree has the focus.
    if (bWorkspaceFocus && m_pWorkspace != nullptr &&
        m_pWorkspace->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return SECMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Climbs from the focused window's owner, or its parent when it has no owner, through the parents
// to the nearest CWorkspaceView. TRUE means such a view was found, not that it handled the
// command; the two message parameters matter only when bSend is set.
BOOL CMainFrame::SendCommandToFocusedWorkspaceView(BOOL bSend, WPARAM wParam, LPARAM lParam) {
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus == nullptr)
        return FALSE;
    CWnd* pWnd = pFocus->GetOwner();
    if (pWnd == nullptr)
        pWnd = pFocus->GetParent();
    while (pWnd != nullptr && !corvane::shell::IsKindOfClass(pWnd, "CWorkspaceView"))
        pWnd = pWnd->GetParent();
    if (pWnd == nullptr)
        return FALSE;
    // Sent, not posted, so the view has dealt with the command by the time this returns.
    if (bSend)
        pWnd->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

// --- Bars --------------------------------------------------------------------------------------

BOOL CMainFrame::CreateStatusBar() {
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return FALSE;
    if (!m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    UINT nID = 0;
    UINT nStyle = 0;
    int cxWidth = 0;
    // The pane's id and width are read first and written back unchanged, because SetPaneInfo
    // replaces all three values. The stretch style makes the message pane take the spare width and
    // keeps the indicators at the right end.
    m_wndStatusBar.GetPaneInfo(0, nID, nStyle, cxWidth);
    m_wndStatusBar.SetPaneInfo(0, nID, SBPS_STRETCH, cxWidth);
    return TRUE;
}

BOOL CMainFrame::CreateWorkspaceBar() {
    if (!Parts().createWorkspaceWindow)
        return TRUE;  // a studio without the workspace library has no workspace window
    m_pWorkspace.reset(Parts().createWorkspaceWindow());
    // An unset hook is a valid setup and counts as success, but a hook that returns no window is a
    // failure.
    if (m_pWorkspace == nullptr)
        return FALSE;
    constexpr DWORD kStyle =
        WS_VISIBLE | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC;
    if (!m_pWorkspace->Create(this, "Workspace", kStyle, 0x0F31, kWorkspaceBarId))
        return FALSE;
    // Docking has to be enabled before the bar can be docked in the next step. All four sides are
    // allowed, which is why PlacePropertyWindow and GetFreeClientRect ask where the bar is.
    m_pWorkspace->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBarEx(m_pWorkspace.get(), AFX_IDW_DOCKBAR_RIGHT, 0, 0, 0.95f, 180);
    ShowControlBar(m_pWorkspace.get(), TRUE, TRUE);
    return TRUE;
}

BOOL CMainFrame::CreatePropertyBar() {
    if (!Parts().createPropertyWindow)
        return TRUE;
    // As with the workspace, a missing hook is accepted and a hook that yields null fails the
    // creation.
    m_pProperties.reset(Parts().createPropertyWindow());
    if (m_pProperties == nullptr)
        return FALSE;
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
                             CBRS_TOOLTIPS | CBRS_SIZE_FIXED;
    if (!m_pProperties->Create(this, kPropertyBarId, kStyle, kPropertyBarId))
        return FALSE;
    CString title;
    title.LoadString(IDS_PROPERTIES_TITLE);
    m_pProperties->SetWindowText(title);
    // No side is allowed, so the user cannot dock the window and it stays floating once
    // ShowPropertyWindow has floated it.
    m_pProperties->EnableDocking(0);
    // The bar is created with WS_VISIBLE, so it is put away here until ShowPropertyWindow asks for
    // it.
    if (IsBarShown(this, m_pProperties.get()))
        ShowDockingWindow(m_pProperties.get(), FALSE);
    return TRUE;
}

BOOL CMainFrame::IsPropertyWindowVisible() const {
    // The window handle is tested first because the bar object exists before its window does. The
    // cast only serves IsBarShown, which takes a frame that is not const.
    return m_pProperties != nullptr && m_pProperties->m_hWnd != nullptr &&
           IsBarShown(const_cast<CMainFrame*>(this), m_pProperties.get());
}

void CMainFrame::ShowDockingWindow(CControlBar* pBar, BOOL bShow) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr)
        return;
    if (!bShow) {
        // A bar that is already hidden is left alone and gets no tempHide mark, so the mark stands
        // for a hide done through this method.
        if (IsBarShown(this, pBar)) {
            pBar->m_nStateFlags |= CControlBar::tempHide;
            ShowControlBar(pBar, FALSE, FALSE);
        }
        return;
    }
    // The mark alone is enough to show the bar again, even when it already looks shown. It is
    // cleared before the bar is shown, so it does not outlive the show.
    if (!IsBarShown(this, pBar) || (pBar->m_nStateFlags & CControlBar::tempHide) != 0) {
        pBar->m_nStateFlags &= ~CControlBar::tempHide;
        ShowControlBar(pBar, TRUE, FALSE);
        UpdateWindow();
    }
}

void CMainFrame::ShowPropertyWindow(BOOL bShow) {
    if (m_pProperties == nullptr)
        return;
    // A hide request, or a show before the window exists, does not use up the first showing.
    const bool first = bShow && g_propertyWindowFirstShow && m_pProperties->m_hWnd != nullptr;
    if (first) {
        // Floating comes first because PlacePropertyWindow returns at once for a docked bar. The
        // point (100, 100) is just a start that the placing then replaces.
        FloatControlBar(m_pProperties.get(), CPoint(100, 100), CBRS_ALIGN_TOP);
        g_propertyWindowFirstShow = false;
        PlacePropertyWindow(this, m_pProperties.get());
    }
    ShowDockingWindow(m_pProperties.get(), bShow);
    // Placed again with the size its page gave it on showing.
    if (first)
        PlacePropertyWindow(this, m_pProperties.get());
}

void CMainFrame::ShowPropertyMatch(const CActionMatch& match) {
    if (m_pProperties != nullptr)
        m_pProperties->ShowMatch(match);
}

void CMainFrame::SetPropertyWindowTitle(int, LPCSTR* ppText) {
    // The text comes through a pointer to a pointer, so both levels are checked. A null at either
    // one leaves the present caption as it is.
    if (m_pProperties == nullptr || ppText == nullptr || *ppText == nullptr)
        return;
    m_pProperties->SetCaption(*ppText);
}

// Finds a toolbar by its window title: the kind gives a string id, and the loaded string is
// compared with the title of each toolbar of the frame. A bar must therefore carry exactly the
// title from the same resource. Null comes back for an unknown kind and for a bar that does not
// exist.
SECCustomToolBar* CMainFrame::GetToolBarByKind(int kind) {
    UINT titleId = 0;
    switch (kind) {
        case kToolBarStandard:
            titleId = IDS_TOOLBAR_TITLE;
            break;
        case kToolBarAttributes:
            titleId = IDS_ATTRIBUTES_TITLE;
            break;
        case kToolBarActions:
            titleId = IDS_ACTIONS_TITLE;
            break;
        case kToolBarHtml:
            titleId = IDS_HTML_TITLE;
            break;
        default:
            return nullptr;
    }
    CString title;
    title.LoadString(titleId);
    for (CControlBar* pBar : GetControlBars()) {
        // The frame's list also holds bars of other classes, such as the status bar or the
        // workspace; the cast skips them.
        auto* pToolBar = dynamic_cast<SECCustomToolBar*>(pBar);
        if (pToolBar == nullptr)
            continue;
        CString text;
        pToolBar->GetWindowText(text);
        if (text == title)
            return pToolBar;
    }
    return nullptr;
}

// Gives the client area less the docked workspace, moved to start at (0, 0). With a client area of
// 1000 by 700 and a workspace 180 wide at the right, the result is (0, 0, 820, 700). A floating or
// hidden workspace takes nothing away.
void CMainFrame::GetFreeClientRect(CRect* pRect) {
    GetClientRect(pRect);
    if (m_pWorkspace != nullptr && m_pWorkspace->m_hWnd != nullptr &&
        !IsBarFloating(m_pWorkspace.get()) && m_pWorkspace->IsWindowVisible()) {
        CRect bar;
        m_pWorkspace->GetWindowRect(&bar);
        const DWORD style = m_pWorkspace->GetBarStyle();
        // A bar at the top or bottom costs height, one at either side costs width. Taking it off
        // the bottom or right edge serves both sides, since the result describes a size from the
        // origin and not a position in the frame.
        if ((style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0)
            pRect->bottom -= bar.Height();
        else
            pRect->right -= bar.Width();
    }
    pRect->OffsetRect(-pRect->left, -pRect->top);
}

// --- Messages ----------------------------------------------------------------------------------

void CMainFrame::StartDdeTimer() {
    // A running timer is started over, so several requests in quick succession end in one tick:
    // calls at 0, 200 and 400 milliseconds fire once, at about 900.
    if (m_nDdeTimer != 0)
        KillTimer(kDdeTimerId);
    m_nDdeTimer = SetTimer(kDdeTimerId, kDdeTimerMilliseconds, nullptr);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kDdeTimerId)
        return;
    // Killed before anything else, because a window timer repeats until it is stopped and the work
    // below may take longer than one interval.
    KillTimer(kDdeTimerId);
    m_nDdeTimer = 0;
    CWinApp* pApp = AfxGetApp();
    CWnd* pMain = AfxGetMainWnd();
    if (pApp == nullptr || pMain == nullptr)
        return;
    int nShow = pApp->m_nCmdShow;
    // The value -1 says the start-up show command has been used already, as set further down. In
    // that case, and for a plain SW_SHOWNORMAL, a minimized window is restored and any other is
    // shown as it stands, so a maximized window keeps its size.
    if (nShow == -1 || nShow == SW_SHOWNORMAL)
        nShow = pMain->IsIconic() ? SW_RESTORE : SW_SHOW;
    pMain->ShowWindow(nShow);
    // A program started minimized must not take the foreground from the user.
    if (nShow != SW_MINIMIZE)
        pMain->SetForegroundWindow();
    // Once the user has the window, the program has to outlive its automation clients; without
    // user control it could end when the last of them lets go.
    if (!AfxOleGetUserCtrl())
        AfxOleSetUserCtrl(TRUE);
    pApp->m_nCmdShow = -1;
    if (CAdminApplication* pAdmin = AfxGetAdminApp())
        pAdmin->OpenFileList(nullptr);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo) {
    // The window is restored and activated before the files open, so that any question they raise
    // appears over a visible frame.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    SetActiveWindow();
    // Each name is read whole: a fixed buffer would cut a long path into another file's.
    CStringList files;
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    const UINT count = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the length without the terminator, hence the extra
        // byte: a path of 8 characters needs a buffer of 9.
        const UINT length = ::DragQueryFile(hDropInfo, i, nullptr, 0);
        std::vector<char> name(length + 1, '\0');
        ::DragQueryFile(hDropInfo, i, name.data(), length + 1);
        // The name is copied into the list here because DragFinish frees the drop data before the
        // list is opened.
        files.AddTail(CString(name.data()));
    }
    ::DragFinish(hDropInfo);
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->OpenFileList(&files);
}

LRESULT CMainFrame::OnBroadcast(WPARAM wParam, LPARAM) {
    if (wParam != kBroadcastShowWorkspace || m_pWorkspace == nullptr)
        return 0;
    // A workspace without a project tab is not brought up for this message.
    if (!m_pWorkspace->HasViewTab(corvane::shell::kWorkspaceProjectView))
        return 0;
    // The window is shown before its tab is activated, so the project view comes to the front in a
    // visible bar.
    if (!m_pWorkspace->IsWindowVisible())
        ShowControlBar(m_pWorkspace.get(), TRUE, FALSE);
    m_pWorkspace->ActivateViewTab(corvane::shell::kWorkspaceProjectView);
    return 0;
}

LRESULT CMainFrame::ShowTipOfDay(WPARAM wParam, LPARAM) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD showTips = 1;
    DWORD nextTip = 1;
    profile.GetDword("GeneralOptions", "ShowTipOfDay", 1, &showTips);
    profile.GetDword("GeneralOptions", "NextTip", 1, &nextTip);
    // A nonzero wParam shows the tip even when the user has switched tips off at start-up; a zero
    // obeys the setting. Both settings default to 1, so a first run shows tip 1.
    if (showTips == 0 && wParam == 0)
        return 0;
    if (!Dialogs().showTipOfDay)
        return 0;
    corvane::shell::TipOfDayRequest request;
    request.strTipFile = ProgramFilePath("tod.tip");
    request.nNextTip = static_cast<int>(nextTip);
    request.bShowAtStartup = showTips != 0;
    request.pParent = this;
    corvane::shell::TipOfDayResult result;
    // When the dialog reports failure the settings stay untouched, and the same tip comes up next
    // time.
    if (!Dialogs().showTipOfDay(request, &result))
        return 0;
    profile.SetDword("GeneralOptions", "ShowTipOfDay", result.bShowAtStartup ? 1 : 0);
    // The user may page through several tips, so the next one is counted from the last one shown:
    // after starting at 4 and ending at 6, the stored number is 7.
    profile.SetDword("GeneralOptions", "NextTip", static_cast<DWORD>(result.nLastTipShown + 1));
    return 0;
}

// --- Find and replace --------------------------------------------------------------------------

void CMainFrame::ShowSearchDialog(
    corvane::shell::CSearchDialog*& pDialog, corvane::shell::CSearchDialog* pOther,
    const std::function<corvane::shell::CSearchDialog*(CFrameWnd*)>& create, bool bAsked) {
    // With no project there is nothing to search by default, so the dialog opens only when the
    // caller named something to search.
    if (IsProjectEmpty() && !bAsked)
        return;
    if (pDialog == nullptr) {
        // The two dialogs exclude each other.
        if (pOther != nullptr && pOther->GetWindow() != nullptr)
            pOther->GetWindow()->SendMessage(WM_CLOSE);
        // pDialog refers to the frame's own member, so the assignment is what makes the next call
        // find the dialog open.
        if (create)
            pDialog = create(this);
        return;
    }
    // An open dialog is reused: it is activated and told to look at its scope again, since the
    // project or documents may have changed since it was opened.
    if (CWnd* pWnd = pDialog->GetWindow())
        pWnd->SetActiveWindow();
    pDialog->RefreshScope();
}

void CMainFrame::ShowFindDialog(int a, CWnd* pTarget, int b) {
    // The three arguments are not passed on. Any of them being nonzero merely marks the call as
    // asked for, which lets the dialog open without a project.
    ShowSearchDialog(m_pFindDialog, m_pReplaceDialog, Dialogs().createFindDialog,
                     a != 0 || pTarget != nullptr || b != 0);
}

void CMainFrame::ShowReplaceDialog(int a, CWnd* pTarget, int b) {
    ShowSearchDialog(m_pReplaceDialog, m_pFindDialog, Dialogs().createReplaceDialog,
                     a != 0 || pTarget != nullptr || b != 0);
}

// Both dialogs are told, since either may hold a pointer to the window. This has to be called
// before the window is destroyed.
void CMainFrame::ForgetSearchTarget(CWnd* pWnd) {
    if (m_pFindDialog != nullptr)
        m_pFindDialog->ForgetTarget(pWnd);
    if (m_pReplaceDialog != nullptr)
        m_pReplaceDialog->ForgetTarget(pWnd);
}

// The same rule as for windows: call it while the item still exists, so neither dialog goes on
// using it.
void CMainFrame::ForgetActionItem(CActionItem* pItem) {
    if (m_pFindDialog != nullptr)
        m_pFindDialog->ForgetActionItem(pItem);
    if (m_pReplaceDialog != nullptr)
        m_pReplaceDialog->ForgetActionItem(pItem);
}

// A closing dialog must report here. Otherwise the member would keep pointing at it, and the next
// find or replace would activate a dialog that is gone.
void CMainFrame::OnSearchDialogClosed(corvane::shell::CSearchDialog* pDialog) {
    if (pDialog == m_pFindDialog)
        m_pFindDialog = nullptr;
    if (pDialog == m_pReplaceDialog)
        m_pReplaceDialog = nullptr;
}

// --- Project and documents ---------------------------------------------------------------------

BOOL CMainFrame::IsProjectEmpty() {
    // A frame without a workspace counts as one with an empty project.
    return m_pWorkspace == nullptr || m_pWorkspace->IsProjectEmpty();
}

BOOL CMainFrame::OpenProject(LPCSTR lpszPath) {
    // The conditions run in order: the project view must exist before a file is opened into it. On
    // failure nothing is shown or switched, so the user's layout stays as it was.
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr ||
        !m_pWorkspace->OpenProjectFile(lpszPath))
        return FALSE;
    ShowDockingWindow(m_pWorkspace.get(), TRUE);
    m_pWorkspace->ShowProjectTab(TRUE);
    return TRUE;
}

namespace {

// The name a question shows: the part after the last separator.
CString FileNameOf(const CString& path) {
    // Both separators are looked for and the later one wins; a missing one gives -1. In
    // "C:\web/a.txt" they are found at 2 and 6, so the name starts at 7: "a.txt". A path without
    // either comes back whole.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut < 0 ? path : path.Mid(cut + 1);
}

bool ListHolds(const CStringList* pFiles, const CString& path) {
    // A null list stands for no restriction: each path then counts as listed.
    return pFiles == nullptr || pFiles->Find(path) != nullptr;
}

bool AskToReload(const CString& path) {
    // The cast is needed because Format takes variable arguments, which would otherwise receive
    // the string object and not its characters.
    CString text;
    text.Format(CString(MAKEINTRESOURCE(IDS_FILE_CHANGED_OUTSIDE)),
                static_cast<LPCSTR>(FileNameOf(path)));
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

// Offers to reload what has changed on disk: first the project, then each open document, and
// finally the property window is refreshed. pFiles limits the questions to the listed paths, null
// meaning no limit, and includeModified also offers documents with unsaved changes.
void CMainFrame::ReloadChangedDocuments(BOOL includeModified, const CStringList* pFiles) {
    // The questions below run a message loop, so another call can arrive while one is still on
    // screen. That call is dropped.
    if (m_bReloading)
        return;
    m_bReloading = TRUE;
    CDocument* pProject = nullptr;
    if (m_pWorkspace != nullptr &&
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) != nullptr)
        pProject = m_pWorkspace->GetProjectDocument();
    if (pProject != nullptr) {
        const CString path = m_pWorkspace->GetProjectPath();
        auto* pStamped = dynamic_cast<CZeltaDocument*>(pProject);
        // The question comes last in the chain, so the user is asked only about a listed project
        // file that has really changed on disk.
        if (!path.IsEmpty() && ListHolds(pFiles, path) && pStamped != nullptr &&
            pStamped->IsModifiedOnDisk() && AskToReload(path))
            m_pWorkspace->ReloadProject();
        // The reload may have replaced the document.
        pProject = m_pWorkspace->GetProjectDocument();
        // The stamp is renewed after a No as well, so the same outside change does not bring the
        // question back on the next call.
        if (auto* pDoc = dynamic_cast<CZeltaDocument*>(pProject))
            pDoc->UpdateFileStamp();
        if (CAdminApplication* pApp = AfxGetAdminApp())
            pApp->GetBroadcast().Broadcast(kBroadcastSourceControlRefresh, 0, FALSE);
        // The reload can leave the project file outside source control; the open source control
        // project is then closed.
        if (m_pSourceControl != nullptr && m_pSourceControl->IsProjectOpen() && !path.IsEmpty() &&
            !m_pSourceControl->IsControlled(path))
            CloseSourceControlProject();
    }

    if (CAdminApplication* pApp = AfxGetAdminApp()) {
        CPtrList documents;
        pApp->GetOpenDocuments(&documents, FALSE, TRUE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
            auto* pDoc = static_cast<CDocument*>(documents.GetNext(pos));
            // A reload before may have closed it.
            CPtrList still;
            // The list is fetched anew for each document, and the old pointer is merely compared
            // with it. It must not be followed before it has been found there, since the document
            // may be gone.
            pApp->GetOpenDocuments(&still, FALSE, TRUE);
            if (still.Find(pDoc) == nullptr)
                continue;
            auto* pZelta = dynamic_cast<CZeltaDocument*>(pDoc);
            if (pZelta == nullptr)
                continue;
            const CString path = pZelta->GetPathName();
            // A document outside the list keeps its stamp: its own outside change is still to
            // be offered.
            const bool listed = ListHolds(pFiles, path);
            // Unsaved changes count only when the caller asks for them; a change on disk counts in
            // either case.
            const bool changed =
                pZelta->IsModifiedOnDisk() || (includeModified && pZelta->IsModified());
            // A question another window has on screen about the document is its answer.
            if (changed && listed && !path.IsEmpty() && !pZelta->IsReloadQuestionOpen()) {
                // Sent ahead of the question, so the actions window hears of the change whatever
                // the user answers.
                if (auto* pAction = dynamic_cast<CZeltaActionDocument*>(pZelta))
                    pAction->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
                // The question is handed over as a callback, so the document decides whether it is
                // put to the user. A Yes leads to the reload, which discards the state in memory.
                if (pZelta->AskReloadOnce([&path] { return AskToReload(path) ? TRUE : FALSE; }))
                    pZelta->ReloadFromDisk();
            }
            // The open question is tested again because the steps above may have changed it.
            // Renewing the stamp while one is pending would make the change it asks about look
            // settled.
            if (listed && !pZelta->IsReloadQuestionOpen())
                pZelta->UpdateFileStamp();
            // Documents of action windows are reloaded without a question and whatever the list or
            // the stamp says. Either test is enough to recognise one.
            if (pZelta->IsActionWindowDocument() || corvane::shell::IsActionWindowDocument(pZelta))
                pZelta->ReloadFromDisk();
        }
    }
    // Refreshed after the reloads, so the window shows the documents as they are now.
    if (m_pProperties != nullptr && m_pProperties->m_hWnd != nullptr)
        m_pProperties->Refresh();
    // No path past the guard returns before this line. An early return added above would leave the
    // flag set and block later reloads.
    m_bReloading = FALSE;
}

void CMainFrame::SendCommandToProjectView(UINT nID) {
    // Without an open project the command is dropped silently.
    if (m_pWorkspace == nullptr || m_pWorkspace->GetProjectPath().IsEmpty())
        return;
    if (CWnd* pView = m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView))
        pView->SendMessage(WM_COMMAND, nID, 0);
}

BOOL CMainFrame::CloseSourceControlProject() {
    if (m_pSourceControl == nullptr)
        return TRUE;
    const int result = m_pSourceControl->CloseProject();
    // The result -25 counts as closed: no error is shown and TRUE comes back, but no broadcast
    // goes out. Other negative results show the error and return FALSE; 0 and above return TRUE
    // and tell the listeners.
    if (result < 0 && result != -25) {
        ShowSccError(result);
        return FALSE;
    }
    if (result >= 0) {
        if (CAdminApplication* pApp = AfxGetAdminApp())
            pApp->GetBroadcast().Broadcast(kBroadcastSourceControlClosed, 0, FALSE);
    }
    return TRUE;
}

void CMainFrame::CollectFileDocuments(CPtrList* pList) {
    // Emptied first, so a caller's list holds nothing stale even when there is no application to
    // ask.
    pList->RemoveAll();
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return;
    CPtrList all;
    pApp->GetOpenDocuments(&all, FALSE, FALSE);
    for (POSITION pos = all.GetHeadPosition(); pos != nullptr;) {
        void* pDoc = all.GetNext(pos);
        if (IsFileDocument(static_cast<CDocument*>(pDoc)))
            pList->AddTail(pDoc);
    }
}

int CMainFrame::AddOpenFilesToProject() {
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr)
        return 0;
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return 0;
    CPtrList open;
    // The user is asked only when documents are open, and a No leaves the project as it is.
    if (pApp->GetOpenDocuments(&open, FALSE, TRUE) > 0 &&
        AfxMessageBox(IDS_ADD_OPEN_FILES, MB_YESNO | MB_ICONINFORMATION) == IDNO)
        return 0;
    CPtrList documents;
    CollectFileDocuments(&documents);
    int added = 0;
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        auto* pDoc = static_cast<CDocument*>(documents.GetNext(pos));
        const CString path = pDoc->GetPathName();
        // A document that has not been saved yet has no path, so it is treated as having no file
        // and goes on to the save.
        const DWORD attributes =
            path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributes(path);
        const bool readOnlyFile =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        // A read-only file cannot be saved over, so it is added as it stands on disk. Any other
        // document must be saved first, and one whose save fails or is cancelled is left out of
        // the count.
        if (readOnlyFile || pDoc->DoFileSave()) {
            // The path is read again here because the save may just have given a new document its
            // name.
            if (m_pWorkspace->AddFileToProject(pDoc->GetPathName()))
                ++added;
        }
    }
    return added;
}

void CMainFrame::OfferToAddFileToProject(LPCSTR lpszPath) {
    if (m_pWorkspace == nullptr || !m_pWorkspace->HasViewTab(corvane::shell::kWorkspaceProjectView))
        return;
    if (AfxMessageBox(IDS_ADD_FILE_TO_PROJECT, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // The project is written only when the file was really added.
    if (m_pWorkspace->AddFileToProject(lpszPath))
        m_pWorkspace->SaveProject();
}

void CMainFrame::SaveAllDocuments() {
    // A save that fails or is cancelled does not stop the others.
    CPtrList documents;
    CollectFileDocuments(&documents);
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;)
        static_cast<CDocument*>(documents.GetNext(pos))->DoFileSave();
}

BOOL CMainFrame::CloseAllDocuments() {
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return TRUE;
    CPtrList documents;
    pApp->GetOpenDocuments(&documents, FALSE, TRUE);
    // Each close may take other documents with it, so the frames are collected first.
    std::vector<HWND> frames;
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        // The frame is reached through the document's first view; a document without views adds no
        // frame.
        CView* pView = FirstViewOf(static_cast<CDocument*>(documents.GetNext(pos)));
        CFrameWnd* pFrame = pView != nullptr ? pView->GetParentFrame() : nullptr;
        if (pFrame != nullptr)
            frames.push_back(pFrame->GetSafeHwnd());
    }
    for (HWND hFrame : frames) {
        // Handles are kept instead of pointers because a handle can be tested after its window is
        // gone. A frame closed along with an earlier one, or listed twice, is passed over.
        if (!::IsWindow(hFrame))
            continue;
        ::SendMessage(hFrame, WM_CLOSE, 0, 0);
        // A frame still there was kept (Cancel): the others are not asked about.
        if (::IsWindow(hFrame))
            return FALSE;
    }
    // Counted afresh, so a document that had no frame to close, or one opened meanwhile, makes the
    // answer FALSE.
    return pApp->GetOpenDocuments(&documents, FALSE, TRUE) == 0;
}

void CMainFrame::InsertTextInActiveView(LPCSTR lpszText) {
    CFrameWnd* pFrame = GetActiveFrame();
    CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    if (pView == nullptr)
        return;
    using corvane::shell::IsKindOfClass;
    if (IsKindOfClass(pView, "CHTMLView") || IsKindOfClass(pView, "CTextEditView")) {
        // The text goes in through the insert interface, so the view classes themselves stay
        // unknown here.
        if (auto* pTarget = dynamic_cast<corvane::shell::CTextInsertTarget*>(pView))
            pTarget->InsertText(lpszText);
        // The click that led here may have taken the focus away; giving it back lets the user go
        // on typing in the view.
        pView->SetFocus();
    } else if (IsKindOfClass(pView, "CEmailBody")) {
        // An email body holds several controls, so it is given the focus first and the control
        // that then has it is the target. Text goes in only when that is a CSmartEdit; with the
        // order reversed, the control asked would be the one focused before.
        pView->SetFocus();
        CWnd* pFocus = CWnd::GetFocus();
        if (pFocus != nullptr && IsKindOfClass(pFocus, "CSmartEdit")) {
            if (auto* pTarget = dynamic_cast<corvane::shell::CTextInsertTarget*>(pFocus))
                pTarget->InsertText(lpszText);
        }
    }
}
