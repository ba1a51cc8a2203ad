/*
 * Gives the rest of the studio free functions for reaching the workspace window's views and for
 * reading or changing the current data source, so callers hold no window pointers. The workspace
 * functions look up the main frame, its workspace window and the wanted view afresh on every call
 * and store nothing. A missing link in that chain ends in null, FALSE, 0 or no action. The
 * variants that take a specification first copy out its data-source part, then go through the
 * descriptor variants.
 */
#include "studio/services/workspace_accessors.h"

#include "data/catalog_records.h"
#include "model/source_specification.h"
#include "platform/afx/wnd.h"
#include "platform/sec/sec_frame_wnd.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"

namespace corvane::shell {
namespace {

// "Data Source", the label of the status-bar pane.
constexpr UINT kDataSourceLabelId = 63940;
constexpr int kDataSourcePane = 1;

struct KindName {
    DWORD code;
    const char* name;
};

// Two codes share the name "ODBC", so a name can't be turned back into one code.
const KindName kKindNames[] = {
    {kSourceDAM, "DAM"},
    {kSourceODBC, "ODBC"},
    {kSourceBrantwoodSQL, "ODBC"},
    {kSourceJDBC, "JDBC"},
    {kSourceFileMaker, "FileMaker"},
    {kSourceOracle, "Oracle"},
    {kSourceDefault, "Default Host"},
};

CWorkspaceWindowBase* WorkspaceWindow() {
    CMainFrameServices* frame = MainFrameServices();
    return frame != nullptr ? frame->GetWorkspaceWindow() : nullptr;
}

// The data-source part of an action as a description of its own (the file's default resolved).
bool DescriptionOf(TSourceSpecification* specification, TSourceDescriptor* description) {
    if (specification == nullptr)
        return false;
    const TSourceDescriptor* part = specification->GetSourceDescriptor();
    if (part == nullptr)
        return false;
    // The caller's descriptor is written only here, on success; after a false return it is still
    // as the caller constructed it.
    description->CopyFrom(*part);
    return true;
}

}  // namespace

CWnd* GetWorkspaceView(int kind) {
    CWorkspaceWindowBase* workspace = WorkspaceWindow();
    return workspace != nullptr ? workspace->GetView(kind) : nullptr;
}

CDocument* GetProjectDocument() {
    CWorkspaceWindowBase* workspace = WorkspaceWindow();
    // The document is handed out only while the project view exists, even if the workspace window
    // itself is there.
    if (workspace == nullptr || workspace->GetView(kWorkspaceProjectView) == nullptr)
        return nullptr;
    return workspace->GetProjectDocument();
}

CDataSourceViewOps* GetDataSourceView() {
    // The cast gives null both for a missing view and for one that doesn't implement
    // CDataSourceViewOps, so callers need just one null test.
    return dynamic_cast<CDataSourceViewOps*>(GetWorkspaceView(kWorkspaceDataSourceView));
}

const TSourceDescriptor* GetCurrentDataSource() {
    CDataSourceViewOps* view = GetDataSourceView();
    return view != nullptr ? view->GetCurrent() : nullptr;
}

// FALSE may mean no view, no description or a FALSE from Connect itself; the caller can't tell
// these apart.
BOOL ConnectDataSource(const TSourceDescriptor* description) {
    CDataSourceViewOps* view = GetDataSourceView();
    if (view == nullptr || description == nullptr)
        return FALSE;
    return view->Connect(*description);
}

BOOL SelectDataSourceBySpecification(TSourceSpecification* specification) {
    TSourceDescriptor description;
    if (!DescriptionOf(specification, &description))
        return FALSE;
    // The descriptor is a local that dies on return, so the pointer is good only during this call.
    return ConnectDataSource(&description);
}

void SetCurrentDataSource(const TSourceDescriptor* description) {
    CDataSourceViewOps* view = GetDataSourceView();
    if (view != nullptr && description != nullptr)
        view->SetCurrent(*description);
}

// A null specification, or one without a data-source part, leaves the current data source
// unchanged.
void SetCurrentDataSourceBySpecification(TSourceSpecification* specification) {
    TSourceDescriptor description;
    if (DescriptionOf(specification, &description))
        SetCurrentDataSource(&description);
}

const TTableCatalogRec* FindCurrentDataSourceTable(const CString& name) {
    CDataSourceViewOps* view = GetDataSourceView();
    return view != nullptr ? view->FindTable(name) : nullptr;
}

const TColumnCatalogRec* FindCurrentDataSourceColumn(const CString& table, const CString& column) {
    CDataSourceViewOps* view = GetDataSourceView();
    return view != nullptr ? view->FindColumn(table, column) : nullptr;
}

// 0 also stands for a missing view or description.
LPARAM GetDataSourceEntryValue(const TSourceDescriptor* description) {
    CDataSourceViewOps* view = GetDataSourceView();
    if (view == nullptr || description == nullptr)
        return 0;
    return view->GetEntryValue(*description);
}

void ShowDataSourceInStatusBar(const CString& name) {
    CMainFrameServices* frame = MainFrameServices();
    // The frame can exist while its status bar has no window, before creation or after
    // destruction, so the handle is tested too.
    if (frame == nullptr || !::IsWindow(frame->GetStatusBar().m_hWnd))
        return;
    CString text;
    // An empty name leaves the text empty, which blanks the pane; "Sales" with the label "Data
    // Source" gives "Data Source: Sales".
    if (!name.IsEmpty())
        text.Format("%s: %s", CString(MAKEINTRESOURCE(kDataSourceLabelId)).GetString(),
                    name.GetString());
    frame->GetStatusBar().SetPaneText(kDataSourcePane, text);
}

// An unlisted code leaves text untouched, so the caller's earlier value serves as the fallback.
void GetDataSourceKindName(DWORD code, CString& text) {
    for (const KindName& kind : kKindNames) {
        if (kind.code == code) {
            text = kind.name;
            return;
        }
    }
}

}  // namespace corvane::shell
