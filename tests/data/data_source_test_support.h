#pragma once
// What the tests of every data-source kind share: running a statement as the engine does, lending
// a result array around the fetch and reading it back as the SQL window shows it, and draining
// the kind's error records as the studio does.
//
// Used from the test's own thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_source.h"
#include "engine/variable.h"
#include "engine/variable_store.h"

namespace corvane::test {

// Rows read back as the SQL window reads them; a NULL arrives as an empty text.
struct FetchedResult {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};

// A store for the result arrays the tests lend.
inline VariableHeapStore& ResultStore() {
    static VariableHeapStore store;
    return store;
}

inline int16_t Exec(TDataSource& source, const std::string& sql) {
    CText statement(sql.c_str());
    return source.ExecuteStatement(&statement);
}

// Lends an empty array around FetchIntoResult and reads it back, headings included.
inline FetchedResult FetchLent(TDataSource& source, int16_t* code = nullptr) {
    Array array("resultSet", "LOC@1", &ResultStore(), 0, 0);
    source.SetResultArray(&array);
    const int16_t fetched = source.FetchIntoResult();
    FetchedResult result;
    for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
        const char* bytes = nullptr;
        uint32_t length = 0;
        array.GetElementDataAndLength(0, c, &bytes, &length);
        result.headings.emplace_back(bytes != nullptr ? std::string(bytes, length) : "");
    }
    for (uint32_t r = 1; r <= array.GetRows(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
            const char* bytes = nullptr;
            uint32_t length = 0;
            array.GetElementDataAndLength(r, c, &bytes, &length);
            row.emplace_back(bytes != nullptr ? std::string(bytes, length) : "");
        }
        result.rows.push_back(std::move(row));
    }
    source.SetResultArray(nullptr);
    if (code != nullptr) {
        *code = fetched;
    }
    return result;
}

inline FetchedResult Query(TDataSource& source, const std::string& sql) {
    EXPECT_EQ(Exec(source, sql), 0) << sql;
    return FetchLent(source);
}

// The driver's texts as the studio shows them: GetLastError until it answers non-zero.
inline std::vector<TErrorRecord> DrainErrors(TDataSource& source) {
    std::vector<TErrorRecord> records;
    TErrorRecord record;
    while (records.size() < 50 && source.GetLastError(&record) == 0) {
        records.push_back(record);
        record = TErrorRecord();
    }
    return records;
}

}  // namespace corvane::test
