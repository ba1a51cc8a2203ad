/*
 * Keeps the server's pooled connections and its per-source statistics, and turns either into a
 * status array for a request. One mutex, poolLock_, guards both vectors. The pool owns its
 * connections: removal takes an entry out under the lock, then closes and deletes it outside, so a
 * slow close holds nobody up. The status builders likewise copy what they need under poolLock_,
 * release it, and only then write to the request store under the store's own lock, so neither
 * builder holds both locks at once.
 */
#include "engine/connection_pool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "model/engine_seams.h"

namespace {

// Both widths must equal the number of cells that the matching row builder returns, since the
// array is created with this width and cells are stored by position.
constexpr uint32_t kDataSourceStatusColumns = 16;
constexpr uint32_t kConnectionStatusColumns = 10;

using TStatusRow = std::vector<CText>;

// Gives null for a null source as well as for one that does not implement the pool's interface;
// the callers treat both as nothing to do.
IPooledConnection* AsPooled(IDataSource* source) {
    return dynamic_cast<IPooledConnection*>(source);
}

// Does nothing when the record or its value table is absent, so connections can be released
// without statistics. The index is not range checked.
void LowerStatusValue(TServerStatistics* record, int32_t index) {
    if (record != nullptr && record->values != nullptr) {
        --record->values[index];
    }
}

CText Decimal(uint64_t value) {
    CText text;
    text.AssignUnsigned(value);
    return text;
}

// A query time as the report shows it, x 60 / 1000 truncated; in 64 bits so that long times do
// not wrap.
CText ReportedTime(uint32_t milliseconds) {
    // For example 1500 gives 90, 17 gives 1 (1020 / 1000) and 16 gives 0 (960 / 1000). In 32 bits
    // the product would wrap from 71,582,789 ms on, a little under 20 hours.
    return Decimal(static_cast<uint64_t>(milliseconds) * 60 / 1000);
}

// An empty filter passes everything; any other must equal the value, ignoring case.
bool PassesFilter(const CText& filter, const CText& value) {
    return filter.IsEmpty() || filter.Equals(value);
}

// The column number doubles as the entry number in the string list, so both count from 1. A
// missing entry becomes an empty heading rather than being skipped, which would shift every later
// heading to the left.
TStatusRow HeadingRow(int16_t listId, uint32_t columns) {
    TStatusRow row;
    for (uint32_t column = 1; column <= columns; ++column) {
        const char* name = FindServerStringEntry(listId, static_cast<int16_t>(column));
        row.emplace_back(name != nullptr ? name : "");
    }
    return row;
}

TStatusRow DataSourceStatusRow(const TDataSourceStats& record) {
    CText name;
    CText kind;
    CText info;
    CText user;
    record.GetName(&name);
    record.GetKindName(&kind);
    record.GetDisplayText(&info);
    record.GetUser(&user);
    // Read once, so that the zero tests and the divisions below use the same count. The average is
    // truncated twice: 3 queries taking 1000 ms give 333 ms, which is reported as 19.
    const uint32_t queries = record.GetStatements();
    const auto totalTime = static_cast<uint32_t>(record.GetTotalStatementMs());
    return {CText("1"),
            name,
            kind,
            info,
            Decimal(record.IsEnabled() ? 1 : 0),
            user,
            Decimal(record.GetMaxConnections()),
            Decimal(record.GetOpenConnections()),
            Decimal(record.GetClosedConnections()),
            Decimal(record.MinutesSinceUse()),
            Decimal(queries),
            ReportedTime(static_cast<uint32_t>(record.GetMaxStatementMs())),
            ReportedTime(queries != 0 ? totalTime / queries : 0),
            Decimal(record.GetMaxRows()),
            Decimal(queries != 0 ? record.GetTotalRows() / queries : 0),
            Decimal(record.GetErrors())};
}

// What the connection status array shows of one connection, read under the pool's lock.
struct TConnectionFacts {
    CText name;
    CText host;
    bool expand = false;  // the asking request owns the connection
    CText kind;
    CText display;
    CText user;
    bool connected = false;
    // Ticks are kept raw here; ConnectionStatusRow turns them into minutes later, after the lock
    // has been released.
    uint32_t openedTick = 0;
    uint32_t lastUseTick = 0;
    CText lastUser;
    uint32_t errors = 0;
};

// Call with poolLock_ held. Everything is copied by value because another thread may remove and
// delete the connection as soon as the lock is released.
TConnectionFacts ReadConnectionFacts(IPooledConnection& connection, TQueryThread* request) {
    TConnectionFacts facts;
    connection.GetStoredNames(&facts.name, &facts.host);
    // Only the asking request may expand its own connection's names: another request's
    // expansion belongs to that request's thread.
    TQueryThread* owner = connection.GetQueryThread();
    // Without the null test an unowned connection would match a null request, and the caller would
    // then expand names through that null pointer.
    facts.expand = owner != nullptr && owner == request;
    connection.GetKindName(&facts.kind);
    connection.GetDisplayName(&facts.display);
    // GetLogin fills both values, but only the user is kept; the password ends with this function
    // and does not reach the status array.
    CText password;
    connection.GetLogin(facts.user, password);
    facts.connected = connection.IsConnected();
    facts.openedTick = connection.GetOpenedTick();
    facts.lastUseTick = connection.GetLastUseTick();
    connection.GetLastUserKey(&facts.lastUser);
    facts.errors = connection.GetErrorCount();
    return facts;
}

// The host is shown only behind a display name: "Sales" with host "db1" gives "Sales, db1", while
// an empty display name leaves the cell empty.
TStatusRow ConnectionStatusRow(const TConnectionFacts& facts) {
    CText info(facts.display);
    if (!info.IsEmpty()) {
        info.AppendString(", ");
        info.AppendText(facts.host);
    }
    return {CText("1"),
            facts.name,
            facts.kind,
            info,
            facts.user,
            Decimal(facts.connected ? 1 : 0),
            Decimal(MinutesSinceTick(facts.openedTick)),
            Decimal(MinutesSinceTick(facts.lastUseTick)),
            facts.lastUser,
            Decimal(facts.errors)};
}

// The rows (row 0 the headings) as a new temporary array in the request's local scope; a copy
// the caller owns, or null when it cannot be made. The store's lock is held for the whole build
// so that the copy and the stored array grow together.
Variable* WriteStatusArray(VariableStore* store, std::recursive_mutex& storeLock,
                           TQueryThread* request, uint32_t columns,
                           const std::vector<TStatusRow>& rows) {
    if (store == nullptr || request == nullptr) {
        return nullptr;
    }
    CText name;
    request->NextGeneratedName(&name);
    CText key;
    request->GetScopeKey(kScopeLocal, &key);
    std::lock_guard<std::recursive_mutex> lock(storeLock);
    Variable* array = nullptr;
    // The array is created with no added rows, since row 0 for the headings is there from the
    // start. On failure the delete covers a copy that was already handed out, and does nothing for
    // null.
    if (!store->CreateArray(&array, name.GetString(), key.IsEmpty() ? "" : key.GetString(), 0,
                            columns)) {
        delete array;
        return nullptr;
    }
    for (uint32_t row = 0; row < rows.size(); ++row) {
        // Three entries in rows, headings included, mean two calls here. If a row cannot be added,
        // the rest are dropped and the caller still gets the array with the rows written so far.
        if (row > 0 && !store->AddArrayRow(array)) {
            break;
        }
        const TStatusRow& cells = rows[row];
        for (uint32_t column = 1; column <= cells.size(); ++column) {
            // Array columns count from 1, the vector's cells from 0.
            const CText& cell = cells[column - 1];
            store->SetArrayElement(array, row, column, cell.GetString(), cell.GetCharCount());
        }
    }
    return array;
}

}  // namespace

// The pool takes ownership: RemoveDataSource or RemovePooledDataSources deletes the connection
// later. Add a connection only once, as duplicates are not looked for and each entry is deleted on
// its own.
void TServerContext::AddPooledDataSource(IPooledConnection* connection) {
    if (connection == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(poolLock_);
    connection->SetPooled(true);
    pool_.push_back(connection);
}

uint32_t TServerContext::CountPooledDataSources() {
    std::lock_guard<std::mutex> lock(poolLock_);
    return static_cast<uint32_t>(pool_.size());
}

// Finds the record or makes it. Search and insertion share one hold of the lock, so two requests
// asking for the same new source get the same record. The vector stores owning pointers, so a
// returned address survives the vector's growth. Null means that the record could not be
// allocated.
TDataSourceStats* TServerContext::FindDataSourceStatus(const CText& name, const CText& user,
                                                       const CText& password,
                                                       const CText& kindName) {
    std::lock_guard<std::mutex> lock(poolLock_);
    for (const auto& record : dataSourceStats_) {
        if (record->Matches(name, user, password, kindName)) {
            return record.get();
        }
    }
    std::unique_ptr<TDataSourceStats> made(new (std::nothrow)
                                               TDataSourceStats(name, user, password, kindName));
    if (!made) {
        return nullptr;
    }
    dataSourceStats_.push_back(std::move(made));
    return dataSourceStats_.back().get();
}

uint32_t TServerContext::CountDataSourceStatus() {
    std::lock_guard<std::mutex> lock(poolLock_);
    return static_cast<uint32_t>(dataSourceStats_.size());
}

void TServerContext::ReleaseDataSource(IDataSource* dataSource) {
    IPooledConnection* connection = AsPooled(dataSource);
    if (connection == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(poolLock_);
    // Tested before SetInUse ends the check-out, so that giving back an idle connection does not
    // lower the active count a second time. The connection itself stays in the pool.
    if (connection->IsCheckedOut()) {
        LowerStatusValue(statistics, kStatActiveDataSources);
    }
    connection->SetInUse(false, nullptr);
}

void TServerContext::RemoveDataSource(IDataSource* dataSource) {
    IPooledConnection* connection = AsPooled(dataSource);
    if (connection == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        connection->SetPooled(false);
        connection->ClearQueryThread();
        const auto found = std::find(pool_.begin(), pool_.end(), connection);
        // A connection that is not in the pool loses its pooled flag and its request, but is
        // neither closed nor deleted here; it remains its holder's.
        if (found == pool_.end()) {
            return;
        }
        if (connection->IsCheckedOut()) {
            LowerStatusValue(statistics, kStatActiveDataSources);
            LowerStatusValue(statistics, kStatDataSourceCount);
        }
        pool_.erase(found);
    }
    connection->CloseConnection(1);
    delete connection;
}

Variable* TServerContext::BuildDataSourceStatusArray(const CText& nameFilter,
                                                     const CText& kindFilter,
                                                     TQueryThread* request) {
    // Read under the pool's lock, written into the store after it.
    std::vector<TStatusRow> rows;
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        // Null means that there are no records at all. Records that all fail the filters still
        // give an array, with the heading row alone.
        if (dataSourceStats_.empty()) {
            return nullptr;
        }
        rows.push_back(HeadingRow(kDataSourceStatisticsListId, kDataSourceStatusColumns));
        for (const auto& record : dataSourceStats_) {
            CText name;
            CText kind;
            record->GetName(&name);
            record->GetKindName(&kind);
            if (PassesFilter(nameFilter, name) && PassesFilter(kindFilter, kind)) {
                rows.push_back(DataSourceStatusRow(*record));
            }
        }
    }
    return WriteStatusArray(requestStore, LockOf(requestStore), request, kDataSourceStatusColumns,
                            rows);
}

Variable* TServerContext::BuildConnectionStatusArray(const CText& nameFilter,
                                                     const CText& kindFilter,
                                                     TQueryThread* request) {
    std::vector<TConnectionFacts> connections;
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        if (pool_.empty()) {
            return nullptr;
        }
        for (IPooledConnection* connection : pool_) {
            // Disabled connections are left out, so a pool holding nothing else yields only the
            // headings.
            if (connection->IsEnabled()) {
                connections.push_back(ReadConnectionFacts(*connection, request));
            }
        }
    }
    // Expanded once the lock is given up: a tag in a name may itself ask the pool.
    std::vector<TStatusRow> rows;
    rows.push_back(HeadingRow(kGatewayStatisticsListId, kConnectionStatusColumns));
    for (TConnectionFacts& facts : connections) {
        if (facts.expand) {
            request->ExpandMetaTags(&facts.name, {.displayText = 1});
            request->ExpandMetaTags(&facts.host, {.displayText = 1});
        }
        // Filtering waits for the expansion above: the request's own connections are matched by
        // what their names expand to, the others by the name as stored.
        if (PassesFilter(nameFilter, facts.name) && PassesFilter(kindFilter, facts.kind)) {
            rows.push_back(ConnectionStatusRow(facts));
        }
    }
    return WriteStatusArray(requestStore, LockOf(requestStore), request, kConnectionStatusColumns,
                            rows);
}

void TServerContext::RemovePooledDataSources() {
    std::vector<IPooledConnection*> connections;
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        // The swap empties the pool in one step, after which this function alone holds the
        // connections and can close them without the lock. Unlike RemoveDataSource, it leaves the
        // statistics as they are.
        connections.swap(pool_);
    }
    for (IPooledConnection* connection : connections) {
        // The requests are gone by now: nobody is left to take a report.
        connection->ClearQueryThread();
        connection->CloseConnection(1);
        delete connection;
    }
}
