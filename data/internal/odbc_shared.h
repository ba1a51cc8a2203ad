#pragma once
// What the files of TODBCDataSource share: the small adapters between the studio's texts and the
// driver manager's calls, the retry loop of asynchronous calls, and the process-wide count of
// results being fetched.

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <thread>

#include "data/odbc_data_source.h"
#include "engine/query_thread.h"
#include "foundation/text.h"

namespace odbc_internal {

inline bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

inline const char* StrOf(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

inline SQLCHAR* SqlText(const CText& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(StrOf(text)));
}

inline SQLCHAR* SqlText(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// A data source counts its result from the first fetch until the result ends or is dropped; the
// counts back GetActiveFetchCount and GetPeakActiveFetchCount.
void CountFetchStarted();
void CountFetchEnded();

}  // namespace odbc_internal

template <typename Call>
SQLRETURN TODBCDataSource::WhileExecuting(Call call) {
    SQLRETURN rc = call();
    for (int round = 1; rc == SQL_STILL_EXECUTING; ++round) {
        if (round > 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (request_ != nullptr) {
            request_->OnWait(0);
        }
        rc = call();
    }
    return rc;
}
