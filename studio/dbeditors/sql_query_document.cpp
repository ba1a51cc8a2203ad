/*
 * Joins a SQL query window to its session: menu commands become session calls, and the session's
 * host callbacks come back here to be shown in the window or put to the user. The window is looked
 * up through the first view each time, and the callbacks that display something do nothing without
 * one. Execute gathers its input from the window and may first lead through the data source
 * choice. The state of the commands follows the connection, the definition, the query text or the
 * focus.
 */
#include "studio/dbeditors/sql_query_document.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/cmd_target.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/controls/edits/edit_window.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/dbeditors/sql_query_window.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/data_source_view.h"

namespace db = corvane::dbeditors;
namespace sh = corvane::shell;

IMPLEMENT_DYNCREATE(CSQLQueryDocument, CDocument)

BEGIN_MESSAGE_MAP(CSQLQueryDocument, CDocument)
ON_COMMAND(ID_SQL_CONNECT, &CSQLQueryDocument::OnConnect)
ON_COMMAND(ID_SQL_DISCONNECT, &CSQLQueryDocument::OnDisconnect)
ON_COMMAND(ID_SQL_COMMIT, &CSQLQueryDocument::OnCommit)
ON_COMMAND(ID_SQL_ROLLBACK, &CSQLQueryDocument::OnRollback)
ON_COMMAND(ID_SQL_EXECUTE, &CSQLQueryDocument::OnExecute)
ON_COMMAND(ID_DATASOURCE_SET, &CSQLQueryDocument::OnSetDataSource)
ON_COMMAND(ID_EDIT_FIND, &CSQLQueryDocument::OnFind)
ON_COMMAND(ID_EDIT_REPLACE, &CSQLQueryDocument::OnReplace)
ON_UPDATE_COMMAND_UI(ID_SQL_CONNECT, &CSQLQueryDocument::OnUpdateConnect)
ON_UPDATE_COMMAND_UI(ID_SQL_DISCONNECT, &CSQLQueryDocument::OnUpdateDisconnect)
ON_UPDATE_COMMAND_UI(ID_SQL_COMMIT, &CSQLQueryDocument::OnUpdateCommit)
ON_UPDATE_COMMAND_UI(ID_SQL_ROLLBACK, &CSQLQueryDocument::OnUpdateCommit)
ON_UPDATE_COMMAND_UI(ID_SQL_EXECUTE, &CSQLQueryDocument::OnUpdateExecute)
ON_UPDATE_COMMAND_UI(ID_DATASOURCE_SET, &CSQLQueryDocument::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CSQLQueryDocument::OnUpdateFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CSQLQueryDocument::OnUpdateAlways)
END_MESSAGE_MAP()

CSQLQueryDocument::CSQLQueryDocument() : m_session(this) {}

CSQLQueryDocument::~CSQLQueryDocument() {
    // The status texts reach no window any more.
    m_session.SetHost(nullptr);
}

// Null while no view is attached or when the view sits in a frame of another class; callers check
// it before use.
CSQLQueryWindow* CSQLQueryDocument::GetFrame() const {
    POSITION pos = GetFirstViewPosition();
    CView* pView = pos != nullptr ? GetNextView(pos) : nullptr;
    return pView != nullptr ? dynamic_cast<CSQLQueryWindow*>(pView->GetParentFrame()) : nullptr;
}

void CSQLQueryDocument::Serialize(CArchive&) {}

// Takes the place of the usual save prompt: the framework asks here before it closes the document,
// and a FALSE from the session keeps it open.
BOOL CSQLQueryDocument::SaveModified() {
    return m_session.ReleaseConnection();
}

BOOL CSQLQueryDocument::ResetDataSource(const CDSPref& definition) {
    return m_session.ResetDataSource(definition);
}

BOOL CSQLQueryDocument::LoadActionSQL(TQuerySpecification* specification, CString& sql) {
    return m_session.LoadActionSQL(specification, sql);
}

// --- Host
// -----------------------------------------------------------------------------------------

void CSQLQueryDocument::SetStatusText(UINT id) {
    if (CSQLQueryWindow* pFrame = GetFrame()) {
        pFrame->SetStatusText(db::SqlQueryText(id));
        // Painted now: the next call blocks the window until the data source answers.
        pFrame->UpdateWindow();
    }
}

void CSQLQueryDocument::SetDataSourceName(const CString& name) {
    if (CSQLQueryWindow* pFrame = GetFrame())
        pFrame->SetDataSourceName(name);
}

void CSQLQueryDocument::ShowLogs() {
    if (CSQLQueryWindow* pFrame = GetFrame())
        pFrame->ShowLogs(m_session.GetLogs());
}

// Column names and rows are read from the session during the call, so it must have both in place
// before it calls.
void CSQLQueryDocument::ShowResults() {
    if (CSQLQueryWindow* pFrame = GetFrame())
        pFrame->ShowResults(m_session.GetColumnNames(), m_session.GetResultSet());
}

void CSQLQueryDocument::Beep() {
    MessageBeep(MB_ICONHAND);
}

// Hands back the id of the pressed button, which lets the session tell declining (IDNO) from
// cancelling (IDCANCEL).
int CSQLQueryDocument::AskEndTransaction() {
    return AfxMessageBox(db::SqlQueryText(db::IDS_SQL_END_TRANSACTION),
                         MB_YESNOCANCEL | MB_ICONQUESTION);
}

void CSQLQueryDocument::MakeCurrentDataSource(const CDSPref& definition) {
    corvane::controls::MakeDataSourceCurrent(&definition);
}

// Without an installed login dialog the answer is IDCANCEL, as if the user had backed out. The
// dialog works on a local object built from the definition, which is gone on return, so the
// session gets its results only through the return code and the user, password and remember
// pointers.
INT_PTR CSQLQueryDocument::RunLogin(const CString& name, const CDSPref& definition, CString* user,
                                    CString* password, BOOL* remember) {
    const auto& run = DataSourceDialogServices().runDataSourceLogin;
    if (!run)
        return IDCANCEL;
    CDataSourceInfo info(definition);
    return run(name, &info, user, password, remember);
}

// Does nothing when the workspace has no data source view, since the cast passes a null pointer
// through as null.
void CSQLQueryDocument::UpdateListedDefinition(const CDSPref& definition) {
    if (auto* pView =
            dynamic_cast<CDataSourceView*>(sh::GetWorkspaceView(sh::kWorkspaceDataSourceView)))
        pView->UpdateCredentials(&definition);
}

// --- Commands
// -------------------------------------------------------------------------------------

void CSQLQueryDocument::OnConnect() {
    m_session.Connect();
}

void CSQLQueryDocument::OnDisconnect() {
    m_session.Disconnect();
}

void CSQLQueryDocument::OnCommit() {
    m_session.Commit();
}

void CSQLQueryDocument::OnRollback() {
    m_session.Rollback();
}

void CSQLQueryDocument::OnExecute() {
    CSQLQueryWindow* pFrame = GetFrame();
    if (pFrame == nullptr)
        return;
    // A query without a data source is not ignored: the user is told and may choose one.
    if (m_session.GetDefinition().IsUndefined()) {
        if (AfxMessageBox(db::SqlQueryText(db::IDS_SQL_NO_DATA_SOURCE),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        OnSetDataSource();
        // The choice can be cancelled and the handler returns no result, so the definition itself
        // is read again; if it is still undefined, nothing runs.
        if (m_session.GetDefinition().IsUndefined())
            return;
    }
    CString sql;
    // "0" is what the session receives if the window leaves the string untouched.
    CString maxMatches("0");
    pFrame->GetQueryText(sql);
    pFrame->GetMaxMatchesText(maxMatches);
    m_session.Execute(sql, maxMatches);
}

void CSQLQueryDocument::OnSetDataSource() {
    const auto& choose = sh::Dialogs().chooseDataSource;
    if (!choose)
        return;
    // The choice goes into a separate object, so a cancelled dialog leaves the session's
    // definition as it was.
    CDSPref chosen;
    if (!choose(&m_session.GetDefinition(), &chosen, 0))
        return;
    m_session.ResetDataSource(chosen);
}

void CSQLQueryDocument::OnFind() {
    // The search is for whichever edit window holds the focus, not a fixed one; with the focus
    // elsewhere the command does nothing.
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus == nullptr || !corvane::controls::IsEditWindow(pFocus->GetSafeHwnd()))
        return;
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowFindDialog(0, pFocus, 0);
}

// Unlike Find, this command is enabled whatever has the focus, so the check here is what makes it
// a no-op outside an edit window.
void CSQLQueryDocument::OnReplace() {
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus == nullptr || !corvane::controls::IsEditWindow(pFocus->GetSafeHwnd()))
        return;
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowReplaceDialog(0, pFocus, 0);
}

// Needs a defined data source and no open connection, so Connect and Disconnect are not offered
// together.
void CSQLQueryDocument::OnUpdateConnect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_session.IsConnected() && !m_session.GetDefinition().IsUndefined());
}

void CSQLQueryDocument::OnUpdateDisconnect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_session.IsConnected());
}

// Serves Rollback too through the message map. It looks only at the connection, not at whether
// changes are pending.
void CSQLQueryDocument::OnUpdateCommit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_session.IsConnected());
}

void CSQLQueryDocument::OnUpdateExecute(CCmdUI* pCmdUI) {
    CSQLQueryWindow* pFrame = GetFrame();
    // Offered without a data source too: it then asks for one.
    pCmdUI->Enable(pFrame != nullptr && !pFrame->IsQueryEmpty());
}

void CSQLQueryDocument::OnUpdateFind(CCmdUI* pCmdUI) {
    CWnd* pFocus = CWnd::GetFocus();
    pCmdUI->Enable(pFocus != nullptr && corvane::controls::IsEditWindow(pFocus->GetSafeHwnd()));
}

void CSQLQueryDocument::OnUpdateAlways(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}
