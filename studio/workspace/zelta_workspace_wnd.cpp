/*
 * Fills the workspace bar with the project, data source, object and snippet views and answers the
 * shell's requests about the project. Factories registered by kind make the views when the bar's
 * window is created; a kind without a factory, or whose window fails, is left out. The project
 * view is created with the others but gets its tab later, through ShowProjectTab. The bar owns the
 * views, while the snippet tree is a borrowed pointer obtained from the snippet page. Shell
 * requests are forwarded to the project view when it offers the project operations, and otherwise
 * mostly get a neutral answer.
 */
#include "studio/workspace/zelta_workspace_wnd.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <array>
#include <map>

#include "platform/afx/tool_tip_ctrl.h"
#include "platform/core/codepage.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"

IMPLEMENT_DYNAMIC(CZeltaWorkspaceWnd, CWorkspaceWnd)

namespace {

const corvane::res::StringEntry kStrings[] = {
    {IDS_WORKSPACE_PROJECT, "Project"},
    {IDS_WORKSPACE_DATA_SOURCES, "Data Sources"},
    {IDS_WORKSPACE_SNIPPETS, "Snippets"},
    {IDS_WORKSPACE_OBJECTS, "Objects"},
};
// An object at namespace scope, so the strings are handed over without a call from elsewhere;
// UpdateTabToolTips looks them up by id.
const corvane::res::Registrar kRegistrar([] { corvane::res::RegisterStrings(kStrings); });

std::map<int, WorkspaceViewFactory>& Factories() {
    // Local to the function, so the map is built on first use and a factory may be set even from
    // another file's static initializer.
    static std::map<int, WorkspaceViewFactory> factories;
    return factories;
}

// Null when the kind has no factory; otherwise the caller owns the new view, which has yet to get
// its window through CreateInWorkspace.
std::unique_ptr<CWorkspaceView> MakeView(int kind) {
    const auto found = Factories().find(kind);
    if (found == Factories().end() || !found->second)
        return nullptr;
    return std::unique_ptr<CWorkspaceView>(found->second());
}

// One tab's picture and text. The icon id doubles as the tool's id in the tooltip control, so it
// must differ from tab to tab.
struct TabTool {
    UINT iconId;
    UINT textId;
};
// Left to right, as the tabs stand.
constexpr std::array<TabTool, 4> kTabTools = {{
    {IDI_WORKSPACE_PROJECT, IDS_WORKSPACE_PROJECT},
    {IDI_WORKSPACE_DATA_SOURCES, IDS_WORKSPACE_DATA_SOURCES},
    {IDI_WORKSPACE_OBJECTS, IDS_WORKSPACE_OBJECTS},
    {IDI_WORKSPACE_SNIPPETS, IDS_WORKSPACE_SNIPPETS},
}};

// A plain 16 x 16 picture per tab: a folder, a drum, a box and a sheet.
QImage PaintTabIcon(UINT id) {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill makes whatever the shapes leave uncovered
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(64, 64, 64));
    switch (id) {
        case IDI_WORKSPACE_PROJECT:
            painter.setBrush(QColor(230, 190, 60));
            painter.drawRect(1, 4, 13, 10);
            painter.drawRect(1, 2, 5, 2);
            break;
        case IDI_WORKSPACE_DATA_SOURCES:
            painter.setBrush(QColor(80, 130, 210));
            painter.drawRect(3, 3, 10, 11);
            painter.drawEllipse(3, 1, 10, 4);
            break;
        case IDI_WORKSPACE_OBJECTS:
            painter.setBrush(QColor(90, 170, 90));
            // Drawn with a one-pixel pen, the rectangle's outline reaches x = 2 + 9 = 11 and y = 5
            // + 9 = 14. The slanted lines start at its corners and move 3 right and 3 up, for
            // example from (11, 14) to (14, 11), so changing its size means moving them too.
            painter.drawRect(2, 5, 9, 9);
            painter.drawLine(2, 5, 5, 2);
            painter.drawLine(11, 5, 14, 2);
            painter.drawLine(5, 2, 14, 2);
            painter.drawLine(14, 2, 14, 11);
            painter.drawLine(11, 14, 14, 11);
            break;
        // The sheet serves the snippets tab, which has no case of its own.
        default:
            painter.setBrush(QColor(250, 250, 250));
            painter.drawRect(3, 1, 10, 13);
            painter.drawLine(5, 5, 11, 5);
            painter.drawLine(5, 8, 11, 8);
            painter.drawLine(5, 11, 9, 11);
            break;
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

// Icons of the tabs that no resource file of the program provides. The bytes stay for the
// rest of the run: the resource table refers to them.
void RegisterMissingTabIcons() {
    static std::array<QByteArray, kTabTools.size()>* bytes = nullptr;
    for (size_t i = 0; i < kTabTools.size(); ++i) {
        const UINT id = kTabTools[i].iconId;
        corvane::res::ImageData found;
        // An icon the table already holds is kept, so a picture from the program's resources takes
        // precedence over the painted one.
        if (corvane::res::FindImage(corvane::res::ImageKind::kIcon, id, &found))
            continue;
        // Allocated when the first icon proves missing and not freed. The array has a fixed size,
        // so adding a later picture does not move the bytes objects already registered.
        if (bytes == nullptr)
            bytes = new std::array<QByteArray, kTabTools.size()>();
        (*bytes)[i] = corvane::res::EncodePng(PaintTabIcon(id));
        corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, id,
                                    corvane::res::BytesOf((*bytes)[i]));
    }
}

}  // namespace

// Sets, replaces or, with an empty factory, removes the maker of one kind of view; an unknown kind
// is ignored. The snippet tree's kind is refused as well, since the tree comes from the snippet
// page. CreateViews reads the factories, so a change does not affect a bar whose window already
// exists.
void SetWorkspaceViewFactory(int kind, WorkspaceViewFactory factory) {
    if (kind != corvane::shell::kWorkspaceProjectView &&
        kind != corvane::shell::kWorkspaceDataSourceView &&
        kind != corvane::shell::kWorkspaceObjectView && kind != kWorkspaceSnippetPage)
        return;
    if (factory)
        Factories()[kind] = std::move(factory);
    else
        Factories().erase(kind);
}

void RegisterWorkspaceWindow() {
    // Makes the bare object; the views follow when its window is created and OnCreate calls
    // CreateViews.
    corvane::shell::Parts().createWorkspaceWindow = [] { return new CZeltaWorkspaceWnd; };
}

CZeltaWorkspaceWnd::CZeltaWorkspaceWnd() = default;

CZeltaWorkspaceWnd::~CZeltaWorkspaceWnd() {
    // The windows go first, while every view still exists: the tab window reports the tabs
    // that change on the way.
    if (m_hWnd != nullptr)
        DestroyWindow();
    toolTip.reset();
    // Cleared before the views are freed, so GetActiveView cannot return a destroyed one. The base
    // destructor, which runs later, deletes the records without touching the views they point to.
    activeView = nullptr;
    objectView.reset();
    // Points to a tree obtained from the snippet page, so it is dropped before the page.
    snippetView = nullptr;
    snippetPage.reset();
    dataSourceView.reset();
    projectView.reset();
}

// --- Views and tabs ----------------------------------------------------------------------------

CWnd* CZeltaWorkspaceWnd::GetView(int kind) {
    switch (kind) {
        case corvane::shell::kWorkspaceProjectView:
            // The project view is reported once it has a window, whether or not its tab is shown.
            return projectView != nullptr && projectView->m_hWnd != nullptr ? projectView.get()
                                                                            : nullptr;
        case corvane::shell::kWorkspaceDataSourceView:
            return dataSourceView.get();
        case corvane::shell::kWorkspaceSnippetView:
            return snippetView;
        case corvane::shell::kWorkspaceObjectView:
            return objectView.get();
        case kWorkspaceSnippetPage:
            return snippetPage.get();
        default:
            return nullptr;
    }
}

// Maps a kind to the view that stands in the tab strip. It differs from GetView for the snippet
// tree, which has no tab of its own: its page is returned instead, or null when there is no tree.
CWorkspaceView* CZeltaWorkspaceWnd::TabViewOf(int kind) {
    switch (kind) {
        case corvane::shell::kWorkspaceProjectView:
            return projectView.get();
        case corvane::shell::kWorkspaceDataSourceView:
            return dataSourceView.get();
        case corvane::shell::kWorkspaceSnippetView:
            return snippetView != nullptr ? snippetPage.get() : nullptr;
        case corvane::shell::kWorkspaceObjectView:
            return objectView.get();
        case kWorkspaceSnippetPage:
            return snippetPage.get();
        default:
            return nullptr;
    }
}

BOOL CZeltaWorkspaceWnd::HasViewTab(int kind) {
    CWorkspaceView* pView = TabViewOf(kind);
    return pView != nullptr && HasView(pView);
}

BOOL CZeltaWorkspaceWnd::ActivateViewTab(int kind) {
    CWorkspaceView* pView = TabViewOf(kind);
    return pView != nullptr && ActivateView(pView);
}

BOOL CZeltaWorkspaceWnd::EnableViewTab(int kind, BOOL bEnable) {
    CWorkspaceView* pView = TabViewOf(kind);
    return pView != nullptr && EnableView(pView, bEnable);
}

// Puts the project view's tab in or takes it out, keeping the view itself. Both flags are compared
// as truth values, so a bShow of 2 equals a stored TRUE; a call that would change nothing returns
// FALSE and leaves the tooltips alone.
BOOL CZeltaWorkspaceWnd::ShowProjectTab(BOOL bShow) {
    // Without a project view there is no tab to show.
    if (projectView == nullptr || (bShow != FALSE) == (projectTabShown != FALSE))
        return FALSE;
    if (bShow) {
        projectTabShown = TRUE;
        // Position 0 makes it the first tab, and label id 0 leaves it with an icon alone.
        InsertView(projectView.get(), 0, 0, IDI_WORKSPACE_PROJECT);
        if (projectView->m_hWnd != nullptr) {
            // Must come before ActivateView, which refuses a disabled tab.
            EnableView(projectView.get(), TRUE);
            ActivateView(projectView.get());
        }
    } else {
        projectTabShown = FALSE;
        RemoveView(projectView.get());
    }
    // Adding or removing the first tab shifts the others, so the tools' rectangles have to be
    // measured again.
    UpdateTabToolTips();
    return TRUE;
}

BOOL CZeltaWorkspaceWnd::CreateViews() {
    // Comes before any AddView, because adding a tab sets its icon by id.
    RegisterMissingTabIcons();
    projectView = MakeView(corvane::shell::kWorkspaceProjectView);
    // The window is made now but no record is added: the tab waits for ShowProjectTab. On failure
    // the pointer is cleared, and later calls treat the project view as absent.
    if (projectView != nullptr && !projectView->CreateInWorkspace(this, &tabWnd, kProjectViewId))
        projectView.reset();

    // Takes the owning member by reference, so a view whose window cannot be made is destroyed and
    // its member left null. The window is created before AddView because AddView adds a tab for a
    // view that already has one.
    const auto addTab = [this](std::unique_ptr<CWorkspaceView>& view, UINT nID, UINT iconId) {
        if (view == nullptr)
            return;
        if (!view->CreateInWorkspace(this, &tabWnd, nID)) {
            view.reset();
            return;
        }
        AddView(view.get(), 0, iconId);
        EnableView(view.get(), TRUE);
    };
    dataSourceView = MakeView(corvane::shell::kWorkspaceDataSourceView);
    addTab(dataSourceView, kDataSourceViewId, IDI_WORKSPACE_DATA_SOURCES);
    objectView = MakeView(corvane::shell::kWorkspaceObjectView);
    addTab(objectView, kObjectViewId, IDI_WORKSPACE_OBJECTS);
    snippetPage = MakeView(kWorkspaceSnippetPage);
    addTab(snippetPage, kSnippetPageId, IDI_WORKSPACE_SNIPPETS);

    // A missing page casts to null as well, and the snippet tree then stays null. Linking comes
    // after the other views are made, so a lookup through the bar's GetView can find them.
    if (auto* pPage = dynamic_cast<CSnippetPageViews*>(snippetPage.get())) {
        snippetView = pPage->GetSnippetTree();
        pPage->LinkViews(this);
    }

    toolTip = std::make_unique<CToolTipCtrl>();
    toolTip->Create(this, 0);
    UpdateTabToolTips();
    return TRUE;
}

// Rebuilds the tooltips from the tabs as they now stand. It does nothing until both the tab window
// and the tooltip control exist, so it has to be called again after a change to the strip.
void CZeltaWorkspaceWnd::UpdateTabToolTips() {
    if (tabWnd.m_hWnd == nullptr || tabWnd.GetTabWidget() == nullptr || toolTip == nullptr ||
        toolTip->m_hWnd == nullptr)
        return;
    // All four tools are removed, shown or not, so a tab that has gone leaves no tip behind.
    for (const TabTool& tool : kTabTools)
        toolTip->DelTool(&tabWnd, tool.iconId);
    // Must keep the order of kTabTools, since both are read with the same i. A hidden project view
    // is entered as null and skipped below.
    const std::array<CWorkspaceView*, kTabTools.size()> views = {
        projectTabShown ? projectView.get() : nullptr, dataSourceView.get(), objectView.get(),
        snippetPage.get()};
    for (size_t i = 0; i < kTabTools.size(); ++i) {
        int index = -1;
        // The tab's index is looked up because it can differ from i: with the project tab hidden,
        // the data sources are entry 1 but can stand at tab 0.
        if (views[i] == nullptr || !tabWnd.FindTab(views[i], index))
            continue;
        CRect rect;
        tabWnd.GetTabRect(index, &rect);
        const char* text = corvane::res::FindString(kTabTools[i].textId);
        if (text == nullptr)
            continue;
        toolTip->AddTool(&tabWnd, kTabTools[i].textId, &rect, kTabTools[i].iconId);
        // The tools' rectangles are the tabs' at this moment; the tab bar's own tip follows its
        // tab wherever the bar is laid out later.
        tabWnd.GetTabWidget()->setTabToolTip(index, QStringFromCp1252(text));
    }
}

BOOL CZeltaWorkspaceWnd::PreTranslateMessage(MSG* pMsg) {
    // The tooltip control learns of mouse movement over the tabs from relayed messages, so it gets
    // each one before the base class can consume it.
    if (toolTip != nullptr && toolTip->m_hWnd != nullptr)
        toolTip->RelayEvent(pMsg);
    return CWorkspaceWnd::PreTranslateMessage(pMsg);
}

// --- The shell's seam --------------------------------------------------------------------------

void CZeltaWorkspaceWnd::CycleTab(BOOL backwards) {
    CycleView(backwards);
}

BOOL CZeltaWorkspaceWnd::RemoveProjectTab() {
    return ShowProjectTab(FALSE);
}

// The project view seen through its operations interface; null when there is no view or it lacks
// that interface, so callers must test it. The tab plays no part: a project view whose tab is
// hidden still answers.
CWorkspaceProjectOperations* CZeltaWorkspaceWnd::Project() {
    return dynamic_cast<CWorkspaceProjectOperations*>(projectView.get());
}

BOOL CZeltaWorkspaceWnd::IsProjectEmpty() {
    CWorkspaceProjectOperations* pProject = Project();
    // No project view counts as an empty project.
    return pProject == nullptr || pProject->IsProjectEmpty();
}

CString CZeltaWorkspaceWnd::GetProjectPath() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr ? pProject->GetProjectPath() : CString();
}

BOOL CZeltaWorkspaceWnd::AddFileToProject(LPCSTR lpszPath) {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr && pProject->AddFileToProject(lpszPath);
}

int CZeltaWorkspaceWnd::SaveProject() {
    // Without a project view there is no file to write: the document's "untitled" result.
    constexpr int kProjectUntitled = 4;
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr ? pProject->SaveProject() : kProjectUntitled;
}

BOOL CZeltaWorkspaceWnd::CloseProject() {
    CWorkspaceProjectOperations* pProject = Project();
    // With no project view there is nothing to close, which counts as success, so a caller waiting
    // for the close can go on.
    return pProject == nullptr || pProject->CloseProject();
}

int CZeltaWorkspaceWnd::CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) {
    CWorkspaceProjectOperations* pProject = Project();
    if (pProject != nullptr)
        return pProject->CollectSelectedPaths(bIncludeFolders, paths);
    // The list is emptied, so the caller does not take paths from an earlier use for the
    // selection.
    paths.RemoveAll();
    return 0;
}

BOOL CZeltaWorkspaceWnd::IsRootSelected() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr && pProject->IsRootSelected();
}

BOOL CZeltaWorkspaceWnd::OpenProjectFile(LPCSTR lpszPath) {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr && pProject->OpenProjectFile(lpszPath);
}

BOOL CZeltaWorkspaceWnd::NewProject() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr && pProject->NewProject();
}

BOOL CZeltaWorkspaceWnd::BrowseOpenProject() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr && pProject->BrowseOpenProject();
}

void CZeltaWorkspaceWnd::ReloadProject() {
    if (CWorkspaceProjectOperations* pProject = Project())
        pProject->ReloadProject();
}

CDocument* CZeltaWorkspaceWnd::GetProjectDocument() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr ? pProject->GetProjectDocument() : nullptr;
}

CString CZeltaWorkspaceWnd::GetDataSourceDriverDescription(LPCSTR lpszName) {
    // This request goes to the data source view, not the project; without one that offers driver
    // descriptions the text is empty.
    auto* pSources = dynamic_cast<CDataSourceDriverDescriptions*>(dataSourceView.get());
    return pSources != nullptr ? pSources->GetDriverDescription(lpszName) : CString();
}

void CZeltaWorkspaceWnd::ResolveDependencies(const TDependencyList& dependencies) {
    if (CWorkspaceProjectOperations* pProject = Project())
        pProject->ResolveDependencies(dependencies);
}

int CZeltaWorkspaceWnd::CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors,
                                         BOOL wholeProject, CStringList& paths) {
    if (CWorkspaceProjectOperations* pProject = Project())
        return pProject->CollectItemPaths(kindMask, selection, withAncestors, wholeProject, paths);
    // Without a project view the base class gives the answer, so its default stays in one place;
    // BindToSourceControl does the same.
    return CWorkspaceWnd::CollectItemPaths(kindMask, selection, withAncestors, wholeProject, paths);
}

void CZeltaWorkspaceWnd::SaveItemDocuments(DWORD kindMask, int selection, BOOL withAncestors,
                                           BOOL wholeProject) {
    if (CWorkspaceProjectOperations* pProject = Project())
        pProject->SaveItemDocuments(kindMask, selection, withAncestors, wholeProject);
}

int CZeltaWorkspaceWnd::BindToSourceControl() {
    CWorkspaceProjectOperations* pProject = Project();
    return pProject != nullptr ? pProject->BindToSourceControl()
                               : CWorkspaceWnd::BindToSourceControl();
}

void CZeltaWorkspaceWnd::RemoveSccBinding(BOOL bSave) {
    // Without a project view there is no binding to remove, so the call does nothing.
    if (CWorkspaceProjectOperations* pProject = Project())
        pProject->RemoveSccBinding(bSave);
}

void CZeltaWorkspaceWnd::RefreshSccState(LPCSTR lpszPath) {
    if (CWorkspaceProjectOperations* pProject = Project())
        pProject->RefreshSccState(lpszPath);
}
