#pragma once
// The run logic of the SQL query tool on one data source, without its window: the definition
// and the connection made from it, connecting (in manual-commit mode), running a statement and
// copying its rows out, committing and rolling back, and the log of what ran and what came back.
// The SQL query document owns one and is its host; the host paints status texts, shows the log
// or the rows, beeps and asks the user what to do with uncommitted changes.
//
// Changes are never ended silently: whenever the connection is to go (another data source, the
// window closing) while a statement that may have changed data ran since the last commit or
// roll back, the host is asked to commit, roll back or cancel. Errors of Connect, Disconnect,
// Commit, Rollback and an action's SQL go into the log at once.
//
// GUI thread only: every connection call blocks until it returns.

#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/core/user_prompt.h"
#include "studio/dbeditors/core/sql_query_rules.h"
#include "studio/workspace/core/ds_pref.h"

class TDataSource;
class TQuerySpecification;

namespace corvane::dbeditors {

class ISQLQueryHost {
public:
    virtual ~ISQLQueryHost() = default;
    // Shows a status text (string id; IDS_SQL_BLANK blanks it) at once.
    virtual void SetStatusText(UINT id) = 0;
    virtual void SetDataSourceName(const CString& name) = 0;
    virtual void ShowLogs() = 0;
    virtual void ShowResults() = 0;
    virtual void Beep() = 0;
    // What to do with uncommitted changes: IDYES commit, IDNO roll back, IDCANCEL keep them
    // and the connection.
    virtual int AskEndTransaction() = 0;
    virtual void MakeCurrentDataSource(const CDSPref& definition) = 0;
    // The login of a data source that asks for one each time: IDOK with the typed values.
    virtual INT_PTR RunLogin(const CString& name, const CDSPref& definition, CString* user,
                             CString* password, BOOL* remember) = 0;
    // The data-source view shows the stored login of the definition.
    virtual void UpdateListedDefinition(const CDSPref& definition) = 0;
};

class CSQLQuerySession {
public:
    // The scratch result array's variable in the process store.
    static constexpr const char* kResultName = "name2";
    static constexpr const char* kResultUser = "user2";

    explicit CSQLQuerySession(ISQLQueryHost* host = nullptr);
    CSQLQuerySession(const CSQLQuerySession&) = delete;
    CSQLQuerySession& operator=(const CSQLQuerySession&) = delete;
    // Disconnects (uncommitted changes are rolled back by the driver) and deletes the connection.
    ~CSQLQuerySession();

    void SetHost(ISQLQueryHost* host) { m_pHost = host; }

    // Copies the definition and shows its name.
    void SetDefinition(const CDSPref& definition);
    // Makes the connection object of a definition (none when undefined or no manager serves
    // its kind) and makes the definition the current data source.
    void CreateDataSource(const CDSPref& definition);
    // Ends the connection for a new one: asks about uncommitted changes, then disconnects.
    // FALSE, nothing changed, when the user cancelled.
    BOOL ReleaseConnection();
    // ReleaseConnection, then the new definition and its connection; FALSE when cancelled.
    BOOL ResetDataSource(const CDSPref& definition);

    void Connect();
    void Disconnect();
    void Commit();
    void Rollback();
    // Connects when needed, then runs the SQL within the row limit (the Max. Matches text) and
    // shows the outcome.
    void Execute(const CString& sql, const CString& maxMatches);
    // The SQL an action generates, logged under the action's name; its data source becomes the
    // session's when it differs. FALSE (out untouched) for a null action or when the user kept
    // the current connection.
    BOOL LoadActionSQL(TQuerySpecification* specification, CString& out);

    BOOL IsConnected() const { return m_nConnected != 0; }
    BOOL HasConnection() const { return m_pConnection != nullptr; }
    BOOL HasUncommittedChanges() const { return m_bChanged; }
    TDataSource* GetConnection() const { return m_pConnection.get(); }
    const CDSPref& GetDefinition() const { return m_definition; }
    const CSQLQueryLogs& GetLogs() const { return m_log; }
    CSQLResultSet& GetResultSet() { return m_resultSet; }
    const CStringArray& GetColumnNames() const { return m_columnNames; }
    const CString& GetSQLText() const { return m_strSQL; }
    const CString& GetActionName() const { return m_strActionName; }

    void AddLog(const CString& text) { m_log.Add(text); }
    void AddError(int code, LPCSTR detail = nullptr);
    void AddErrorRecord(const TErrorRecord& record);
    // Drains the connection's error records into the pending error lines; fetch warnings go
    // straight into the log instead.
    void CollectErrors();
    BOOL HasPendingErrors() const { return !m_pendingErrors.IsEmpty(); }

private:
    void SetStatusText(UINT id);
    void ShowLogs();
    // The pending error lines go into the log; a beep and the log shown. FALSE when none were
    // pending.
    BOOL ShowPendingErrors();
    // Commit or roll back: the Part's text only when the driver agreed; the next transaction
    // begins at once while the connection lives.
    void EndTransaction(bool commit);
    // A failed call may have lost the connection: then it counts as closed.
    void NoteLostConnection();
    BOOL LoginWhenAsked();
    void ExecuteQuery(const CString& sql, const CString& maxMatches);
    void FetchResults();
    void ShowOutcome();
    BOOL SetDataSourceFromAction(TQuerySpecification* specification);

    ISQLQueryHost* m_pHost;
    CSQLQueryLogs m_log;
    CSQLResultSet m_resultSet;
    CStringArray m_columnNames;
    CStringList m_pendingErrors{10};
    CString m_strActionName;
    std::unique_ptr<TDataSource> m_pConnection;
    int m_nConnected = 0;
    CString m_strSQL;
    CDSPref m_definition;
    BOOL m_bChanged = FALSE;
};

}  // namespace corvane::dbeditors
