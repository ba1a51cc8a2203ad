/*
 * Answers each statement by looking up its exact text in maps the test fills beforehand. Execute
 * tries failures first, then results, and keeps the match as the current result; FetchResults then
 * steps through its rows and FetchRow hands out one column per call. The public fields serve both
 * as the controls a test sets before the calls and as the record it reads afterwards. The cursor
 * keeps pointers into the canned results, so these must stay unchanged while a result is being
 * read.
 */
#pragma once
// A data-source kind that exists only for the tests: an in-memory database of canned statement
// results, driven through the same primitive slots as the real kinds. It lets the tests run the
// base's loops (connect with retries, execute and wait, fetch, describe, commit) on both roads.

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "engine/tag_iterator.h"

namespace corvane::test {

// A custom tag for the tests that expand data-source texts: <@ECHO VALUE=...> writes its value.
inline bool EchoTag(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*, TQueryThread*,
                    CText*) {
    // The comparison is case-sensitive, so the name has to arrive in capitals. For another name
    // the function returns false before it touches output.
    const CText& name = tags->GetTagName();
    if (name.IsEmpty() || std::strcmp(name.GetString(), "@ECHO") != 0) {
        return false;
    }
    tags->GetAttribute("VALUE", 0, output, true);
    return true;
}

struct TestColumn {
    std::string name;
    uint32_t typeCode;
};

struct TestResult {
    std::vector<TestColumn> columns;
    // An empty optional is SQL NULL, which differs from an empty string: with lengthBonus 0,
    // FetchRow reports length -1 for the first and 1 for the second. The end of a row goes by the
    // row's own size, so give each row as many values as there are columns.
    std::vector<std::vector<std::optional<std::string>>> rows;
};

struct TestTable {
    std::string owner;
    std::string name;
    std::string type;  // "TABLE", "VIEW", "SYSTEM TABLE"
    std::vector<TestColumn> columns;
};

class TestDataSource : public TDataSource {
public:
    static constexpr uint32_t kKind = MakeTypeCode("test");

    TestDataSource(TQueryThread* request, const char* name, const char* host)
        : TestDataSource(request, CText(name), CText(host)) {}
    TestDataSource(TQueryThread* request, const CText& name, const CText& host)
        : TDataSource(request, &name, &host) {}

    // --- The database ---
    std::map<std::string, TestResult> results;
    // Statements that fail with a code and the driver messages they leave.
    std::map<std::string, std::pair<int16_t, std::vector<std::string>>> failures;
    std::vector<TestTable> tables;

    // --- Behaviour knobs ---
    int connectRefusals = 0;  // Connect calls refused before one succeeds (-1: all)
    int16_t refusalCode = -4;
    // With connectRefusals 3, refusalCode -4 and refusalCodes {-1, -2}, the calls return -1, -2,
    // -4 and then 0.
    std::vector<int16_t> refusalCodes;  // per refused call, overriding refusalCode
    int16_t disconnectCode = 0;
    int pollsWhileExecuting = 0;  // PollExecution answers 1 this many times per statement
    void (*onPoll)() = nullptr;   // called on every poll (tests move the clock here)
    int32_t lengthBonus = 0;      // added to every non-null length FetchRow reports
    int16_t commitCode = 0;

    // --- What happened ---
    int connectCalls = 0;
    bool connectedInTransaction = false;
    int commits = 0;
    int rollbacks = 0;
    int transactionModeBegins = 0;
    int transactionModeEnds = 0;
    std::vector<std::string> executed;
    std::string maxRows;

    int16_t Connect(bool inTransaction) override {
        // Refused calls count too, and the number taken here is zero-based so that it can index
        // refusalCodes.
        const int call = connectCalls++;
        connectedInTransaction = inTransaction;
        if (connectRefusals < 0 || call < connectRefusals) {
            const size_t index = static_cast<size_t>(call);
            return index < refusalCodes.size() ? refusalCodes[index] : refusalCode;
        }
        connected_ = true;
        return 0;
    }
    int16_t Disconnect(uint32_t) override {
        // A nonzero disconnectCode plays a failed disconnect, so IsConnected keeps its answer.
        if (disconnectCode == 0) {
            connected_ = false;
        }
        return disconnectCode;
    }
    bool DataSourceExists(CText* name) override {
        return name->IsEmpty() || std::strcmp(name->GetString(), "missing") != 0;
    }
    int16_t Execute(CText* statement) override {
        const std::string text = statement->IsEmpty() ? "" : statement->GetString();
        // Recorded before the lookup, so statements that fail or are unknown show up in executed
        // as well.
        executed.push_back(text);
        lastStatement_.AssignText(*statement);
        // Without this reset, a failing statement would leave the previous statement's rows to be
        // fetched. A text found in neither map succeeds with 0 and has no rows.
        current_ = nullptr;
        pollsLeft_ = pollsWhileExecuting;
        const auto failure = failures.find(text);
        if (failure != failures.end()) {
            // GetLastError uses up this copy; the entry in failures stays whole, so the same
            // statement can fail again with the same messages.
            pendingErrors_ = failure->second.second;
            return failure->second.first;
        }
        const auto found = results.find(text);
        if (found != results.end()) {
            current_ = &found->second;
            nextRow_ = 0;
        }
        return 0;
    }
    int16_t PollExecution() override {
        if (onPoll != nullptr) {
            onPoll();
        }
        // With pollsWhileExecuting 2 the answers are 1, 1, 0, and onPoll has run three times by
        // then.
        if (pollsLeft_ > 0) {
            --pollsLeft_;
            return 1;
        }
        return 0;
    }
    int16_t FetchResults() override {
        // No current result and a result read to its end give the same answer.
        if (current_ == nullptr || nextRow_ >= current_->rows.size()) {
            return kDataSourceNoData;
        }
        // Row and column must be set before the base's FetchResults runs, because FetchRow and
        // IsEndOfData answer from them.
        row_ = &current_->rows[nextRow_++];
        column_ = 0;
        return TDataSource::FetchResults();
    }
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override {
        if (row_ == nullptr || column_ >= row_->size()) {
            return kDataSourceGeneralError;
        }
        const std::optional<std::string>& value = (*row_)[column_++];
        if (!value) {
            *length = -1;  // NULL
            return 0;
        }
        // One byte is kept for the terminator, so size must be at least 1. The reported length is
        // that of the whole value plus its terminator: "hello" with size 4 stores "hel" and
        // reports 6, which shows the caller the cut. The column counts as read even then, and the
        // next call moves on to the next one.
        const size_t n = std::min<size_t>(value->size(), size - 1);
        std::memcpy(buffer, value->data(), n);
        buffer[n] = 0;
        *length = static_cast<int32_t>(value->size()) + 1 + lengthBonus;
        return 0;
    }
    bool IsEndOfData() override { return row_ == nullptr || column_ >= row_->size(); }
    int32_t DescribeResultColumns(CColumnCatalogArray* out) override {
        if (current_ == nullptr) {
            return 0;
        }
        // Built afresh for each result, so names of an earlier statement do not linger.
        resultColumnNames_ = std::make_unique<CDynamicArray>(kResultColumnNameSize);
        for (const TestColumn& column : current_->columns) {
            TColumnCatalogRec record;
            record.Init();
            record.SetColumnName(column.name.c_str(), -1);
            record.typeCode = column.typeCode;
            out->AddRecord(record);
            // The zero fill together with the copy limit of one less than the size keeps a name
            // that is too long terminated.
            char name[kResultColumnNameSize] = {};
            std::strncpy(name, column.name.c_str(), sizeof name - 1);
            resultColumnNames_->Add(name);
        }
        return static_cast<int32_t>(current_->columns.size());
    }
    int16_t GetLastError(TErrorRecord* out) override {
        // Messages come out in their listed order, one per call; the error code marks that none is
        // left.
        if (pendingErrors_.empty()) {
            return kDataSourceGeneralError;
        }
        out->errorClass = kErrorClassSQL;
        out->number1 = 42;
        SetErrorText(out->message1, pendingErrors_.front().c_str());
        pendingErrors_.erase(pendingErrors_.begin());
        return 0;
    }
    int16_t Commit() override {
        ++commits;
        return commitCode;
    }
    int16_t Rollback() override {
        ++rollbacks;
        return 0;
    }
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override {
        transaction_.Begin(rollbackOnError != 0, isolation);
    }
    void BeginTransactionMode() override { ++transactionModeBegins; }
    bool EndTransactionMode() override {
        ++transactionModeEnds;
        return true;
    }
    void SetMaxRows(CText*, CText* maximum) override {
        maxRows = maximum != nullptr && !maximum->IsEmpty() ? maximum->GetString() : "";
    }
    int32_t GetTableCatalog(CTableCatalogArray* out, const char* filter) override {
        // Only the exact word USERTABLES hides the system tables; a null or different filter lists
        // them all.
        const bool userOnly = filter != nullptr && std::strcmp(filter, "USERTABLES") == 0;
        int32_t added = 0;
        for (const TestTable& table : tables) {
            if (userOnly && table.type == "SYSTEM TABLE") {
                continue;
            }
            TTableCatalogRec record;
            record.Init();
            record.SetCatalogFirstName(table.owner.c_str(), -1);
            record.SetTableName(table.name.c_str(), -1);
            record.SetTableType(table.type.c_str(), -1);
            added += out->AddRecord(record) >= 0 ? 1 : 0;
        }
        return added;
    }
    int32_t GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) override {
        for (const TestTable& candidate : tables) {
            // The candidate's name goes through the same setter as a listed table's, so whatever
            // the setter does to a name applies to both sides of the comparison. The owner is not
            // compared: of two tables with one name, the first in the list answers.
            TTableCatalogRec listed;
            listed.Init();
            listed.SetTableName(candidate.name.c_str(), -1);
            if (std::strcmp(listed.table, table->table) != 0) {
                continue;
            }
            for (const TestColumn& column : candidate.columns) {
                TColumnCatalogRec record;
                record.Init();
                record.SetCatalogFirstName(candidate.name.c_str(), -1);
                record.SetColumnName(column.name.c_str(), -1);
                record.typeCode = column.typeCode;
                out->AddRecord(record);
            }
            return static_cast<int32_t>(candidate.columns.size());
        }
        return 0;
    }
    void GetKindName(CText* out) override { out->AssignString("Test"); }
    uint32_t GetKindCode() override { return kKind; }
    void GetDisplayName(CText* out) override { out->AssignString("Test Source"); }
    bool IsConnected() override { return connected_; }

    using TDataSource::FindResultColumn;
    // Sets the text without running anything, so executed does not grow.
    void SetLastStatement(const char* text) { lastStatement_.AssignString(text); }

private:
    bool connected_ = false;
    TestResult* current_ = nullptr;
    size_t nextRow_ = 0;
    const std::vector<std::optional<std::string>>* row_ = nullptr;
    size_t column_ = 0;
    int pollsLeft_ = 0;
    std::vector<std::string> pendingErrors_;
};

}  // namespace corvane::test
