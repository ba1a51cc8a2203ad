/*
 * Runs statements on one connection at a time and turns whatever the driver reports into log lines
 * and host calls. Errors travel in two steps: CollectErrors and AddError queue formatted lines in
 * m_pendingErrors, and ShowPendingErrors later moves them into the log, with a beep. While lines
 * are queued, no statement runs and no rows are fetched. m_nConnected and m_bChanged carry the
 * state between calls: the first decides whether Execute must connect, the second whether
 * ReleaseConnection must ask about uncommitted work. A connection therefore has to be released
 * before CreateDataSource replaces it.
 */
#include "studio/dbeditors/core/sql_query_session.h"

#include "data/catalog_records.h"
#include "data/data_source.h"
#include "data/query_generator.h"
#include "model/query_specification.h"
#include "model/source_specification.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/scratch_result_array.h"

namespace corvane::dbeditors {
namespace {

// The one kind of data source for which Connect may ask for a login. The trailing blank fills the
// code up to four characters.
constexpr DWORD kOracleKind = MakeTypeCode("oci ");

}  // namespace

CSQLQuerySession::CSQLQuerySession(ISQLQueryHost* host) : m_pHost(host) {}

CSQLQuerySession::~CSQLQuerySession() {
    // With the host gone first, Disconnect still closes the connection but paints no status, beeps
    // at nobody and shows no log. Calling it directly, instead of ReleaseConnection, also means
    // that no question is asked here.
    m_pHost = nullptr;
    Disconnect();
    m_resultSet.RemoveAll();
}

void CSQLQuerySession::SetStatusText(UINT id) {
    if (m_pHost != nullptr)
        m_pHost->SetStatusText(id);
}

void CSQLQuerySession::ShowLogs() {
    if (m_pHost != nullptr)
        m_pHost->ShowLogs();
}

// The session keeps its own copy because LoginWhenAsked changes the login fields in it.
void CSQLQuerySession::SetDefinition(const CDSPref& definition) {
    m_definition = definition;
    if (m_pHost != nullptr)
        m_pHost->SetDataSourceName(m_definition.m_strName);
}

// Deletes the old connection object without asking or closing it, so callers go through
// ReleaseConnection first. An undefined definition leaves no connection and the host is not told.
// A kind without a manager also leaves none, but the host still makes the definition current.
void CSQLQuerySession::CreateDataSource(const CDSPref& definition) {
    m_pConnection.reset();
    m_nConnected = 0;
    m_bChanged = FALSE;
    if (definition.IsUndefined())
        return;
    TDSrcTypeManagerList managers;
    if (TDSrcTypeManager* manager = managers.FindByKind(definition.m_dwKind)) {
        m_pConnection.reset(
            manager->CreateConnection(nullptr, definition.m_strHost, definition.m_strDatabase));
        if (m_pConnection != nullptr) {
            m_pConnection->SetLogin(CText(definition.m_strUID), CText(definition.m_strPWD));
            // Long values are shown whole, never cut to the fetch buffer.
            m_pConnection->SetWholeValues(true);
        }
    }
    if (m_pHost != nullptr)
        m_pHost->MakeCurrentDataSource(definition);
}

BOOL CSQLQuerySession::ReleaseConnection() {
    if (m_nConnected != 0 && m_pConnection != nullptr && m_bChanged) {
        // Without a host nobody can be asked, and the changes are rolled back. Any answer other
        // than IDYES and IDCANCEL rolls back too.
        const int answer = m_pHost != nullptr ? m_pHost->AskEndTransaction() : IDNO;
        if (answer == IDCANCEL)
            return FALSE;
        EndTransaction(answer == IDYES);
    }
    Disconnect();
    return TRUE;
}

BOOL CSQLQuerySession::ResetDataSource(const CDSPref& definition) {
    // Must come first: a cancel has to leave both the definition and the connection as they were,
    // and CreateDataSource would delete the connection along with its open work.
    if (!ReleaseConnection())
        return FALSE;
    SetDefinition(definition);
    CreateDataSource(definition);
    return TRUE;
}

BOOL CSQLQuerySession::LoginWhenAsked() {
    // TRUE means that Connect may go on, either because no login is needed or because one was
    // given. Connect has already checked m_pConnection, which is used below without a test.
    if (m_definition.m_dwKind != kOracleKind || !m_definition.m_bAskEachTime)
        return TRUE;
    const CString name =
        m_definition.m_strName.IsEmpty() ? m_definition.m_strHost : m_definition.m_strName;
    CString user;
    CString password;
    BOOL remember = FALSE;
    if (m_pHost == nullptr ||
        m_pHost->RunLogin(name, m_definition, &user, &password, &remember) != IDOK)
        return FALSE;
    // Without "remember" the flag stays set, so the next Connect asks again, although the session
    // keeps the typed values in its definition.
    m_definition.m_bAskEachTime = !remember;
    m_definition.m_strUID = user;
    m_definition.m_strPWD = password;
    m_pConnection->SetLogin(CText(user), CText(password));
    if (remember) {
        TDSrcTypeManagerList managers;
        if (TDSrcTypeManager* manager = managers.FindByKind(kOracleKind)) {
            CDSPref stored;
            CString storedName = m_definition.m_strName;
            // The stored definition is read first and only its login fields are replaced, so that
            // its other settings are written back as they were stored.
            manager->LoadDataSource(storedName, &stored);
            stored.m_strUID = user;
            stored.m_strPWD = password;
            stored.m_bAskEachTime = FALSE;
            manager->SaveDataSource(storedName, &stored);
        }
        m_pHost->UpdateListedDefinition(m_definition);
    }
    return TRUE;
}

void CSQLQuerySession::Connect() {
    if (m_nConnected != 0 || m_pConnection == nullptr)
        return;
    if (!LoginWhenAsked())
        return;
    SetStatusText(IDS_SQL_CONNECTING);
    // The transaction is requested before the connection opens. EndTransaction requests the
    // following one after each commit or roll back.
    m_pConnection->BeginTransaction(1, 1);
    if (m_pConnection->OpenConnection(0, 0) != 0) {
        // The driver's records are collected before the status changes and are shown last, so the
        // log opens with the reasons already in it. m_nConnected stays 0, which is how Execute
        // learns of the failure.
        CollectErrors();
        SetStatusText(IDS_SQL_FAILED);
        ShowPendingErrors();
        return;
    }
    m_nConnected = 1;
    m_bChanged = FALSE;
    SetStatusText(IDS_SQL_CONNECTED);
}

void CSQLQuerySession::Disconnect() {
    if (m_nConnected == 0 || m_pConnection == nullptr)
        return;
    SetStatusText(IDS_SQL_DISCONNECTING);
    if (m_pConnection->CloseConnection(1) != 0) {
        CollectErrors();
        SetStatusText(IDS_SQL_FAILED);
        ShowPendingErrors();
        // After a failed close the session still counts as connected, and m_bChanged keeps its
        // value.
        return;
    }
    m_nConnected = 0;
    m_bChanged = FALSE;
    SetStatusText(IDS_SQL_DISCONNECTED);
}

void CSQLQuerySession::EndTransaction(bool commit) {
    if (m_nConnected == 0 || m_pConnection == nullptr)
        return;
    SetStatusText(commit ? IDS_SQL_COMMITTING : IDS_SQL_ROLLING_BACK);
    const bool ended = m_pConnection->EndTransaction(commit);
    // The status is blanked before the result is examined, because NoteLostConnection may set the
    // failed text below and that text has to remain.
    SetStatusText(IDS_SQL_BLANK);
    // A failed commit is rolled back by the connection; either way the work is gone or kept.
    m_bChanged = FALSE;
    if (ended && m_pConnection->GetLastTransactionResult() != 0) {
        CollectErrors();
        // A driver may report a failure without leaving an error record. The result code then
        // makes the line, so that the log still names an error.
        if (m_pendingErrors.IsEmpty())
            AddError(m_pConnection->GetLastTransactionResult());
        NoteLostConnection();
        ShowPendingErrors();
    } else {
        AddLog(SqlQueryText(commit ? IDS_SQL_COMMIT_DONE : IDS_SQL_ROLLBACK_DONE));
        ShowLogs();
    }
    // Tested again because NoteLostConnection may have cleared it just above; a lost connection
    // gets no new transaction.
    if (m_nConnected != 0) {
        m_pConnection->BeginTransaction(1, 1);
        m_pConnection->BeginTransactionMode();
    }
}

void CSQLQuerySession::Commit() {
    EndTransaction(true);
}

void CSQLQuerySession::Rollback() {
    EndTransaction(false);
}

// Call this after CollectErrors: the loop below discards the connection's remaining error records,
// and the cause of the loss would go with them.
void CSQLQuerySession::NoteLostConnection() {
    if (m_nConnected == 0 || m_pConnection == nullptr || m_pConnection->IsConnectionValid())
        return;
    m_nConnected = 0;
    m_bChanged = FALSE;
    // Forget the handle and the transaction, so that Connect starts afresh.
    m_pConnection->CloseConnection(0);
    // Empties out what the forced close reported, so that only the single connection-lost line is
    // added.
    while (m_pConnection->GetLastError(nullptr) == 0) {
    }
    AddError(0, SqlQueryText(IDS_SQL_CONNECTION_LOST));
    SetStatusText(IDS_SQL_FAILED);
}

void CSQLQuerySession::Execute(const CString& sql, const CString& maxMatches) {
    if (m_nConnected == 0) {
        SetStatusText(IDS_SQL_CONNECTING);
        Connect();
        // Connect returns nothing, so the flag tells whether it worked. On failure or a cancelled
        // login the statement is not run and the earlier rows stay.
        if (m_nConnected == 0)
            return;
        SetStatusText(IDS_SQL_BLANK);
    }
    SetStatusText(IDS_SQL_EXECUTING);
    ExecuteQuery(sql, maxMatches);
    // A connection lost during the run leaves its failed status text standing.
    if (m_nConnected != 0)
        SetStatusText(IDS_SQL_BLANK);
}

void CSQLQuerySession::ExecuteQuery(const CString& sql, const CString& maxMatches) {
    // Old rows and names go before anything can fail, so a failed statement cannot leave the
    // previous result beside the new SQL text.
    m_resultSet.RemoveAll();
    m_columnNames.RemoveAll();
    m_strSQL = sql;
    if (m_pendingErrors.IsEmpty() && m_pConnection != nullptr && !m_strSQL.IsEmpty()) {
        CText start("0");
        // Text such as "50 rows" gives the limit "50"; "abc" or an empty text gives "0", which
        // means no limit.
        CText limit(RowLimitText(maxMatches));
        m_pConnection->SetMaxRows(&start, &limit);
        CText statement(m_strSQL);
        if (m_pConnection->ExecuteStatement(&statement) != 0) {
            CollectErrors();
            NoteLostConnection();
        } else if (MayChangeData(m_strSQL)) {
            // Only ever set here, never cleared: after an UPDATE, a following SELECT leaves it
            // TRUE until a commit, a roll back or the end of the connection.
            m_bChanged = TRUE;
        }
        if (m_pendingErrors.IsEmpty()) {
            // The array lives just for this block. FetchResults copies the values out as texts, so
            // ShowOutcome no longer needs it.
            CScratchResultArray lent(m_pConnection.get(), kResultName, kResultUser);
            FetchResults();
        }
    }
    ShowOutcome();
}

void CSQLQuerySession::FetchResults() {
    m_columnNames.RemoveAll();
    m_resultSet.RemoveAll();
    // Whatever the statement's first word, a statement with result columns has rows to show.
    CColumnCatalogArray columns;
    const int32_t count = m_pConnection->DescribeResultColumns(&columns);
    // A statement without result columns, such as an UPDATE, ends here without rows, and
    // ShowOutcome then shows the log.
    if (count <= 0)
        return;
    if (m_pConnection->FetchIntoResult() != 0) {
        CollectErrors();
        NoteLostConnection();
        return;
    }
    // The fetch's warnings (values changed to fit) go into the log; the rows still show.
    CollectErrors();
    // CollectErrors has logged the warnings already, so a line still pending is a real error and
    // stops the copying.
    if (!m_pendingErrors.IsEmpty())
        return;
    for (int32_t c = 0; c < count; ++c) {
        // Column records count from 0, whereas GetResultValue below counts columns from 1 and
        // SetStartRow counts rows from 1.
        const TColumnCatalogRec* record = columns.RecordAt(uint32_t(c));
        m_columnNames.Add(record != nullptr ? ToCString(CText(record->column)) : CString());
    }
    // SetStartRow answers something other than 0 past the last row, and that ends the loop: with
    // three rows it fails at row 4.
    for (uint32_t row = 1; m_pConnection->SetStartRow(row) == 0; ++row) {
        auto* values = new CSQLResultRow;
        for (int32_t c = 1; c <= count; ++c) {
            CText value;
            if (m_pConnection->GetResultValue(uint32_t(c), &value) != 0) {
                CString detail;
                detail.Format(SqlQueryText(IDS_SQL_COLUMN), static_cast<int>(c));
                AddError(0, detail);
                // The unfinished row is not in the result set yet, so it is deleted here. Complete
                // rows stay there, but the pending error makes ShowOutcome show the log instead.
                delete values;
                return;
            }
            values->Add(ToCString(value));
        }
        m_resultSet.Add(values);
    }
}

void CSQLQuerySession::ShowOutcome() {
    if (m_pHost == nullptr)
        return;
    AddLog(SqlQueryText(IDS_SQL_QUERY_HEADING) + m_strSQL);
    // Pending errors replace the success line and the rows. The heading with the SQL was logged
    // first, so the error lines stand below their statement.
    if (ShowPendingErrors())
        return;
    AddLog(SqlQueryText(IDS_SQL_SUCCESS));
    if (m_resultSet.GetCount() > 0)
        m_pHost->ShowResults();
    else
        m_pHost->ShowLogs();
}

// The answer tells the caller whether to skip its success text. However many lines were pending,
// there is one beep.
BOOL CSQLQuerySession::ShowPendingErrors() {
    if (m_pendingErrors.IsEmpty())
        return FALSE;
    for (POSITION pos = m_pendingErrors.GetHeadPosition(); pos != nullptr;)
        m_log.Add(m_pendingErrors.GetNext(pos));
    m_pendingErrors.RemoveAll();
    if (m_pHost != nullptr) {
        m_pHost->Beep();
        m_pHost->ShowLogs();
    }
    return TRUE;
}

// A detail replaces the record's second text. With code 0 the line carries no number, which suits
// messages that have no driver code.
void CSQLQuerySession::AddError(int code, LPCSTR detail) {
    TErrorRecord record = MakeErrorRecord(code);
    if (detail != nullptr)
        record.message2.AssignString(detail);
    AddErrorRecord(record);
}

void CSQLQuerySession::AddErrorRecord(const TErrorRecord& record) {
    m_pendingErrors.AddTail(FormatErrorLine(record));
}

void CSQLQuerySession::CollectErrors() {
    if (m_pConnection == nullptr)
        return;
    TErrorRecord record;
    while (static_cast<int16_t>(m_pConnection->GetLastError(&record)) == 0) {
        if (IsFetchWarning(record))
            m_log.Add(FormatErrorLine(record, IDS_SQL_WARNING_PREFIX));
        else
            AddErrorRecord(record);
        // A fresh record for each round keeps the texts of one error from showing up in the next.
        record = TErrorRecord();
    }
}

// TRUE means that LoadActionSQL may go on, also when nothing changed: an action without a source,
// an undefined one or the same data source keeps the current connection and its uncommitted work.
BOOL CSQLQuerySession::SetDataSourceFromAction(TQuerySpecification* specification) {
    auto* source = dynamic_cast<TSourceSpecification*>(specification);
    std::unique_ptr<CDSPref> definition(
        source != nullptr ? CDSPref::FromSourceSpecification(source) : nullptr);
    if (definition == nullptr || definition->IsUndefined() ||
        definition->IsSameDataSource(&m_definition))
        return TRUE;
    // The old connection may hold work: it is ended and closed before it goes.
    if (!ReleaseConnection())
        return FALSE;
    SetDefinition(*definition);
    CreateDataSource(*definition);
    return TRUE;
}

BOOL CSQLQuerySession::LoadActionSQL(TQuerySpecification* specification, CString& out) {
    m_strSQL.Empty();
    if (specification == nullptr)
        return FALSE;
    m_strActionName = ToCString(specification->GetName());
    CString heading;
    heading.Format(SqlQueryText(IDS_SQL_GENERATED_BY), static_cast<LPCSTR>(m_strActionName));
    AddLog(heading);
    // The data source has to be switched before the generator is made, because the generator is
    // created for the session's connection. After a cancel the heading stays in the log and
    // m_strSQL is empty.
    if (!SetDataSourceFromAction(specification))
        return FALSE;
    if (m_pConnection != nullptr) {
        std::unique_ptr<TQueryGenerator> generator(
            specification->CreateQueryGenerator(nullptr, m_pConnection.get()));
        if (generator != nullptr) {
            generator->Generate();
            CText text;
            generator->GetText(&text);
            m_strSQL = ToCString(text);
            if (!m_strSQL.IsEmpty())
                AddLog(m_strSQL);
        }
    } else {
        AddError(-4);
    }
    ShowPendingErrors();
    out = m_strSQL;
    return TRUE;
}

}  // namespace corvane::dbeditors
