#pragma once
// The window-free rules of the SQL query tool: its log ring, the rows of a result, the error
// lines, the row limit, the results grid's column widths, and the editing rules of the SQL text
// (overwrite, appended statements, dropped names).
//
// GUI thread only (like the windows that use them); no window here.

#include <vector>

#include "engine/server_errors.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

namespace corvane::dbeditors {

// The string-table texts of the tool.
constexpr UINT IDS_SQL_BLANK = 63740;  // " "
constexpr UINT IDS_SQL_NONE = 63519;   // "None"
constexpr UINT IDS_SQL_MAX_MATCHES_LABEL = 63952;
constexpr UINT IDS_SQL_MAX_MATCHES_TIP = 63950;
constexpr UINT IDS_SQL_COMMITTING = 63954;
constexpr UINT IDS_SQL_CONNECTING = 63955;
constexpr UINT IDS_SQL_FAILED = 63956;
constexpr UINT IDS_SQL_CONNECTED = 63957;
constexpr UINT IDS_SQL_DISCONNECTING = 63958;
constexpr UINT IDS_SQL_DISCONNECTED = 63959;
constexpr UINT IDS_SQL_EXECUTING = 63960;
constexpr UINT IDS_SQL_ROLLING_BACK = 63961;
constexpr UINT IDS_SQL_TOTAL_ROWS = 63963;
constexpr UINT IDS_SQL_CURRENT_ROW = 63964;
constexpr UINT IDS_SQL_COMMIT_DONE = 64008;
constexpr UINT IDS_SQL_ROLLBACK_DONE = 64009;
constexpr UINT IDS_SQL_GENERATED_BY = 64010;
constexpr UINT IDS_SQL_QUERY_HEADING = 64011;
constexpr UINT IDS_SQL_COLUMN = 64012;
constexpr UINT IDS_SQL_UNKNOWN_ERROR = 64013;
constexpr UINT IDS_SQL_ERROR_TEXT_MISSING = 64014;
constexpr UINT IDS_SQL_ERROR_PREFIX = 64015;
constexpr UINT IDS_SQL_SUCCESS = 64021;
constexpr UINT IDS_SQL_WARNING_PREFIX = 64022;
constexpr UINT IDS_SQL_END_TRANSACTION = 64023;
constexpr UINT IDS_SQL_CONNECTION_LOST = 64024;
constexpr UINT IDS_SQL_NO_DATA_SOURCE = 64025;

// A string-table text; empty when the id has none.
CString SqlQueryText(UINT id);

// The last 50 texts, oldest first.
class CSQLQueryLogs {
public:
    static constexpr int kCapacity = 50;

    void Add(const CString& text);
    // Empties out; FALSE when the log is empty, else the i-th text from the oldest.
    BOOL GetAt(int i, CString& out) const;
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }

private:
    CStringArray m_entries;
    int m_nNewest = -1;
    int m_nOldest = -1;
};

// One row of a result: its values as texts, first column first.
class CSQLResultRow : public CObject {
public:
    BOOL GetAt(int i, CString& out) const;
    int GetSize() const { return static_cast<int>(m_values.GetSize()); }
    void Add(const CString& value) { m_values.Add(value); }

private:
    CStringArray m_values;
};

// The rows of the last execution in fetch order; owns them.
class CSQLResultSet {
public:
    CSQLResultSet() = default;
    CSQLResultSet(const CSQLResultSet&) = delete;
    CSQLResultSet& operator=(const CSQLResultSet&) = delete;
    ~CSQLResultSet() { RemoveAll(); }

    // 0 without rows, else the number of values of the first row.
    int GetColumnCount() const;
    void RemoveAll();
    void Add(CSQLResultRow* row) { m_rows.AddTail(row); }
    int GetCount() const { return static_cast<int>(m_rows.GetCount()); }
    // The list the results grid reads (CSQLResultRow pointers).
    CPtrList& GetRows() { return m_rows; }
    const CPtrList& GetRows() const { return m_rows; }

private:
    CPtrList m_rows;
};

// A record of the tool's own for a code of the error table: message and a one-blank detail, or
// "Unknown error." and "Error text missing." for a code the table lacks.
TErrorRecord MakeErrorRecord(int code);
// "[Error] " (or the prefix given), then the code and the second code with "%d " when not 0,
// then the message and the detail each followed by a blank when not empty.
CString FormatErrorLine(const TErrorRecord& record, UINT prefixId = IDS_SQL_ERROR_PREFIX);
// Whether a record a connection left after a fetch is a warning about a changed value rather
// than an error.
bool IsFetchWarning(const TErrorRecord& record);

// The row limit sent for the Max. Matches text: its leading digits when they make a number
// above 0, else "0" (no limit).
CString RowLimitText(const CString& maxMatches);

// Whether a statement may have changed data, so that ending its transaction loses or keeps
// work: anything but a query (SELECT, VALUES, or WITH without a data-changing verb), leading
// blanks, line breaks, comments and opening brackets skipped.
bool MayChangeData(const CString& sql);

// The widths of the blank columns of an empty results grid for the frame's client width: 90
// pixels while more than 140 remain of the width less 6, then one column with the rest.
std::vector<int> BlankColumnWidths(int clientWidth);
// The width of each of n result columns: 90, or the visible width shared when all fit; the
// visible width leaves room for a vertical scroll bar when the rows need more than a page.
int ResultColumnWidth(int clientWidth, int rowCount, int rowsPerPage, int columnCount);

// Overwrite mode: whether typing ch at the caret first selects the character after it (so that
// it is replaced): nothing selected, no carriage return, and the caret at least two characters
// before the end of its line. Unlike the smart edit's rule, the last character of a line is
// never replaced: typing there inserts. (Enter and double click follow the smart edit's rules.)
bool OverwriteReplacesNext(int caret, int lineStart, int lineLength, bool hasSelection, char ch);

// A range of the text, [start, end).
struct TextRange {
    int start = 0;
    int end = 0;
};

// The text with a statement appended on a line of its own, and the statement's range in it; the
// text unchanged and an empty range for an empty statement.
struct AppendedText {
    CString text;
    TextRange statement;
};
AppendedText AppendStatementText(const CString& text, const CString& statement);

// The names joined with "," in list order.
CString JoinDroppedNames(const CStringList& names);

}  // namespace corvane::dbeditors
