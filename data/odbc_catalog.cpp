// TODBCDataSource: the catalogue of tables and columns, from the driver's catalogue functions.

#include "data/odbc_data_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/catalog_records.h"
#include "data/internal/odbc_shared.h"
#include "engine/variable.h"
#include "foundation/text.h"

using odbc_internal::SqlText;
using odbc_internal::StrOf;
using odbc_internal::Succeeded;

namespace {

// SQLTables takes the types in this quoted, comma-separated form. Types such as SYSTEM TABLE are
// left out here, but the unfiltered call in GetTableCatalog can still return them.
const char kUserTableTypes[] = "'TABLE','SYNONYM','VIEW'";

// A search pattern that matches the name only: the pattern characters and the escape itself are
// escaped, and so is a double quote.
std::string EscapeSearchPattern(const char* name, const char* escape) {
    // With a backslash as the escape, MY_TAB becomes MY\_TAB, so the underscore no longer stands
    // for any character and MYXTAB is not matched. The escape must not be empty, which
    // GetColumnCatalog sees to before it calls.
    std::string pattern;
    for (const char* p = name; *p != 0; ++p) {
        if (*p == '%' || *p == '_' || *p == '"' || *p == escape[0]) {
            pattern += escape;
        }
        pattern += *p;
    }
    return pattern;
}

// The database the connection works in, for a driver whose catalogue functions otherwise reach
// every database of the server (MariaDB's); empty for a driver without catalogues. It comes
// from the driver, so it goes back in the driver's own encoding.
std::string CurrentCatalog(SQLHDBC hdbc) {
    char supported[4] = {};
    SQLSMALLINT length = 0;
    // A driver that knows catalogue names answers Y. Any other answer, or a failure, gives an
    // empty string, which CatalogArgument turns into a null pointer, so the search is not narrowed
    // by database.
    if (!Succeeded(SQLGetInfo(hdbc, SQL_CATALOG_NAME, supported, sizeof supported, &length)) ||
        supported[0] != 'Y') {
        return std::string();
    }
    char name[256] = {};
    SQLINTEGER nameLength = 0;
    if (!Succeeded(SQLGetConnectAttr(hdbc, SQL_ATTR_CURRENT_CATALOG, name, sizeof name - 1,
                                     &nameLength))) {
        return std::string();
    }
    name[sizeof name - 1] = 0;
    return name;
}

// On the UTF-8 road a driver's wide text type holds the same texts as its narrow one: MariaDB's
// connector calls every utf8mb4 column wide, though the server has no other VARCHAR.
int32_t TextTypeOnRoad(int32_t sqlType, TODBCTextRoad road) {
    if (road != TODBCTextRoad::kUtf8) {
        return sqlType;
    }
    switch (sqlType) {
        case SQL_WCHAR:
            return SQL_CHAR;
        case SQL_WVARCHAR:
            return SQL_VARCHAR;
        case SQL_WLONGVARCHAR:
            return SQL_LONGVARCHAR;
        default:
            return sqlType;
    }
}

// SQLite's driver reports a column declared DECIMAL (or NUMBER) as VARCHAR, with the declared
// name beside it in TYPE_NAME: such a column holds numbers, and a text type would have the
// studio quote its values and write '' for an empty one.
bool DeclaresExactNumber(int32_t sqlType, const char* typeName) {
    if (sqlType != SQL_VARCHAR && sqlType != SQL_CHAR) {
        return false;
    }
    // The name ends at a parenthesis or a blank, so DECIMAL(10,2) is compared by its first 7
    // characters. Length and letters must both agree: NUMBERS is also 7 long but matches none of
    // the names.
    const size_t length = strcspn(typeName, "( ");
    for (const char* name : {"DECIMAL", "NUMERIC", "NUMBER"}) {
        if (length == strlen(name) && AsciiCompareNoCaseN(typeName, name, length) == 0) {
            return true;
        }
    }
    return false;
}

// The catalogue argument of SQLTables, SQLColumns and SQLPrimaryKeys.
SQLCHAR* CatalogArgument(const std::string& catalog) {
    return catalog.empty() ? nullptr : SqlText(catalog.c_str());
}

SQLSMALLINT CatalogLength(const std::string& catalog) {
    return catalog.empty() ? 0 : SQL_NTS;
}

}  // namespace

// ---- Catalogue ----

int32_t TODBCDataSource::GetTableCatalog(CTableCatalogArray* out, const char* filter) {
    if (out == nullptr || hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    // Ordinary queries use the same statement handle, so an open result has to be closed before a
    // catalogue function can run on it. resultOpen_ is set before the call, so a later
    // SetInUse(false) closes the cursor even when this method leaves early.
    CloseResult();
    resultOpen_ = 1;
    const bool userTables = filter != nullptr && std::strcmp(filter, "USERTABLES") == 0;
    const std::string catalog = CurrentCatalog(hdbc_);
    const SQLRETURN rc = WhileExecuting([&] {
        return userTables ? SQLTables(hstmt_, CatalogArgument(catalog), CatalogLength(catalog),
                                      nullptr, 0, nullptr, 0, SqlText(kUserTableTypes), SQL_NTS)
                          : SQLTables(hstmt_, CatalogArgument(catalog), CatalogLength(catalog),
                                      nullptr, 0, nullptr, 0, nullptr, 0);
    });
    if (!Succeeded(rc)) {
        return 0;
    }
    ResetResults();
    if (FetchIntoResult() != 0) {
        out->RemoveAll();
        return 0;
    }
    // SetStartRow picks the row and GetResultValue reads one column of it, counted from 1 in the
    // order SQLTables defines: 2 is the schema, 3 the table name, 4 the type. A failure on any row
    // empties the array, so the caller gets the whole list or none of it.
    const int32_t rows = GetResultRowCount();
    CText value;
    for (int32_t row = 1; row <= rows; ++row) {
        TTableCatalogRec record;
        record.Init();
        if (SetStartRow(static_cast<uint32_t>(row)) != 0 || GetResultValue(3, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetTableName(StrOf(value), -1);
        if (GetResultValue(2, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetCatalogFirstName(StrOf(value), -1);
        if (GetResultValue(4, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetTableType(StrOf(value), -1);
        if (out->AddRecord(record) < 0) {
            out->RemoveAll();
            return 0;
        }
    }
    return static_cast<int32_t>(out->GetCount());
}

int32_t TODBCDataSource::GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) {
    if (table == nullptr || out == nullptr || table->table[0] == 0) {
        return 0;
    }
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    char escape[4] = {};
    SQLSMALLINT escapeLength = 0;
    // The escape is the driver's choice, so it is asked for; when the driver fails or names none,
    // a backslash is used.
    if (!Succeeded(
            SQLGetInfo(hdbc_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &escapeLength)) ||
        escape[0] == 0) {
        std::strcpy(escape, "\\");
    }
    escape[sizeof escape - 1] = 0;
    const char* owner = table->owner;
    std::string driverTable;
    std::string driverOwner;
    // The names sit in fixed arrays, so strnlen bounds them in case no zero ends them. They are
    // put into the driver's encoding first and escaped afterwards, because the escape has to stand
    // before the characters the driver will see.
    DriverText(table->table, strnlen(table->table, sizeof table->table), &driverTable);
    DriverText(owner, strnlen(owner, sizeof table->owner), &driverOwner);
    const std::string tablePattern = EscapeSearchPattern(driverTable.c_str(), escape);
    const std::string ownerPattern = EscapeSearchPattern(driverOwner.c_str(), escape);
    auto ownerArgument = [&](const std::string& text) {
        return owner[0] != 0 ? SqlText(text.c_str()) : nullptr;
    };
    // A table of the same name in another database is not this one.
    const std::string catalog = CurrentCatalog(hdbc_);

    CloseResult();
    TErrorRecord discarded;
    char state[6];
    while (ReadDriverError(&discarded, state)) {
    }
    resultOpen_ = 1;
    SQLRETURN rc = WhileExecuting([&] {
        return SQLColumns(hstmt_, CatalogArgument(catalog), CatalogLength(catalog),
                          ownerArgument(ownerPattern), SQL_NTS, SqlText(tablePattern.c_str()),
                          SQL_NTS, nullptr, 0);
    });
    if (!Succeeded(rc)) {
        while (ReadDriverError(&discarded, state)) {
        }
        return 0;
    }
    ResetResults();
    if (FetchIntoResult() != 0) {
        out->RemoveAll();
        return 0;
    }
    const int32_t rows = GetResultRowCount();
    CText value;
    for (int32_t row = 1; row <= rows; ++row) {
        TColumnCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(table->table, -1);
        // The flag turns false at the first step that fails and the later blocks are then skipped,
        // so one test at the end handles every failure. The columns follow SQLColumns: 4 name, 5
        // type code, 6 type name, 7 size, 8 length in bytes, 11 nullability.
        bool read = SetStartRow(static_cast<uint32_t>(row)) == 0;
        read = read && GetResultValue(4, &value) == 0;
        if (read) {
            record.SetColumnName(StrOf(value), -1);
            read = GetResultValue(5, &value) == 0;
        }
        if (read) {
            // The type is folded before DeclaresExactNumber sees it, because that test accepts
            // only the narrow text types. On the UTF-8 road a column reported as SQL_WVARCHAR with
            // the type name DECIMAL(8,2) thus becomes decimal.
            const int32_t sqlType = TextTypeOnRoad(std::atoi(StrOf(value)), textRoad_);
            record.typeCode = TypeCodeOfSQLType(std::to_string(sqlType).c_str());
            read = GetResultValue(6, &value) == 0;
            if (read && DeclaresExactNumber(sqlType, StrOf(value))) {
                record.typeCode = kColumnDecimal;
            }
            read = read && GetResultValue(7, &value) == 0;
        }
        if (read) {
            record.precision = std::atoi(StrOf(value));
            read = GetResultValue(8, &value) == 0;
        }
        if (read) {
            record.length = static_cast<int32_t>(std::atol(StrOf(value)));
            read = GetResultValue(11, &value) == 0;
        }
        if (read) {
            record.nullable = std::atol(StrOf(value)) != 0 ? 1 : 0;
            read = out->AddRecord(record) >= 0;
        }
        if (!read) {
            out->RemoveAll();
            return 0;
        }
    }
    // The columns are complete by now, so the count is taken before the key lookup. Whatever fails
    // from here on costs only key marks, and the same count is returned.
    const int32_t count = static_cast<int32_t>(out->GetCount());

    SQLUSMALLINT supported = SQL_FALSE;
    if (!Succeeded(SQLGetFunctions(hdbc_, SQL_API_SQLPRIMARYKEYS, &supported)) ||
        supported != SQL_TRUE) {
        return count;
    }
    CloseResult();
    resultOpen_ = 1;
    // Key lookups take names, not patterns.
    rc = WhileExecuting([&] {
        return SQLPrimaryKeys(hstmt_, CatalogArgument(catalog), CatalogLength(catalog),
                              owner[0] != 0 ? SqlText(driverOwner.c_str()) : nullptr, SQL_NTS,
                              SqlText(driverTable.c_str()), SQL_NTS);
    });
    if (!Succeeded(rc) || result_ == nullptr) {
        return count;
    }
    ResetResults();
    result_->Resize(0, 0);
    if (FetchIntoResult() != 0) {
        return count;
    }
    const int32_t keys = GetResultRowCount();
    // A key over two columns gives two rows and so two marks. A read that fails ends the loop and
    // leaves the marks made so far.
    for (int32_t row = 1; row <= keys; ++row) {
        if (SetStartRow(static_cast<uint32_t>(row)) != 0 || GetResultValue(4, &value) != 0) {
            break;
        }
        MarkPrimaryKey(out, out->GetCount(), StrOf(value));
    }
    return count;
}

int32_t TODBCDataSource::DescribeResultColumns(CColumnCatalogArray* out) {
    if (out == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    TErrorRecord discarded;
    char state[6];
    SQLSMALLINT columns = 0;
    if (!Succeeded(WhileExecuting([&] { return SQLNumResultCols(hstmt_, &columns); }))) {
        while (ReadDriverError(&discarded, state)) {
        }
        return 0;
    }
    // A statement without a result set reports 0 columns and the loop does not run. A negative
    // count is raised to 0 first, as the cast to an unsigned type would turn -1 into 65535.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(columns, 0));
         ++c) {
        SQLCHAR name[255] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(WhileExecuting([&] {
                return SQLDescribeCol(hstmt_, c, name, sizeof name, &nameLength, &type, &size,
                                      &digits, &nullable);
            }))) {
            while (ReadDriverError(&discarded, state)) {
            }
            continue;
        }
        name[sizeof name - 1] = 0;
        std::string columnName;
        // The length is measured in the buffer and not taken from nameLength, which can give the
        // full length of a name that was cut to fit.
        StudioText(reinterpret_cast<const char*>(name),
                   strnlen(reinterpret_cast<const char*>(name), sizeof name), &columnName);
        TColumnCatalogRec record;
        record.Init();
        record.SetColumnName(columnName.c_str(), -1);
        record.typeCode = ::TypeCodeOfSQLType(TextTypeOnRoad(type, textRoad_));
        // SQLULEN may be 64 bits wide and a driver can report very large sizes for long columns;
        // without the cap, 4294967295 would turn into -1.
        record.length = static_cast<int32_t>(std::min<SQLULEN>(size, INT32_MAX));
        record.nullable = nullable != SQL_NO_NULLS ? 1 : 0;
        out->AddRecord(record);
    }
    return columns;
}
