#pragma once
// CSQLQueryDocument: the document of the SQL query window. It owns the tool's run logic
// (core/sql_query_session.h) and is its host: status texts, the log and the rows go to its
// window, questions and refusals to message boxes. Its commands are those of the "&SQL" menu
// and the window's tool bar. It stores nothing: its window clears the modified flag before it
// closes, and a closing window or the studio's exit first settles uncommitted work.
//
// The shell creates it by its run-time class name "CSQLQueryDocument".
//
// GUI thread only.

#include "platform/afx/document.h"
#include "studio/dbeditors/core/sql_query_session.h"
#include "studio/shell/core/command_ids.h"

class CCmdUI;
class CSQLQueryWindow;
class TQuerySpecification;

class CSQLQueryDocument : public CDocument, public corvane::dbeditors::ISQLQueryHost {
    DECLARE_DYNCREATE(CSQLQueryDocument)
public:
    CSQLQueryDocument();
    ~CSQLQueryDocument() override;

    corvane::dbeditors::CSQLQuerySession& GetSession() { return m_session; }
    // The window of the first view; null when there is none.
    CSQLQueryWindow* GetFrame() const;

    // Disconnects (asking about uncommitted work) and takes the definition; FALSE when the user
    // kept the current connection.
    BOOL ResetDataSource(const CDSPref& definition);
    BOOL LoadActionSQL(TQuerySpecification* specification, CString& sql);

    void Serialize(CArchive& ar) override;
    // Settles uncommitted work before the window or the studio closes; FALSE keeps it open.
    BOOL SaveModified() override;

    // The host's side.
    void SetStatusText(UINT id) override;
    void SetDataSourceName(const CString& name) override;
    void ShowLogs() override;
    void ShowResults() override;
    void Beep() override;
    int AskEndTransaction() override;
    void MakeCurrentDataSource(const CDSPref& definition) override;
    INT_PTR RunLogin(const CString& name, const CDSPref& definition, CString* user,
                     CString* password, BOOL* remember) override;
    void UpdateListedDefinition(const CDSPref& definition) override;

    void OnConnect();
    void OnDisconnect();
    void OnCommit();
    void OnRollback();
    void OnExecute();
    void OnSetDataSource();
    void OnFind();
    void OnReplace();

protected:
    void OnUpdateConnect(CCmdUI* pCmdUI);
    void OnUpdateDisconnect(CCmdUI* pCmdUI);
    void OnUpdateCommit(CCmdUI* pCmdUI);
    void OnUpdateExecute(CCmdUI* pCmdUI);
    void OnUpdateFind(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    corvane::dbeditors::CSQLQuerySession m_session;
};
