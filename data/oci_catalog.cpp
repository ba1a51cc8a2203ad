// TOCIDataSource: the catalogue of tables and columns, from the Oracle data dictionary.

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/oci_data_source.h"
#include "engine/variable.h"

namespace {

// GetTableCatalog reads the results by position: 1 is the name, 2 the owner, 3 the type. Both
// statements must keep this order.
constexpr const char kAllTables[] = "select table_name, owner, table_type from all_catalog";
constexpr const char kUserTables[] =
    "select table_name, owner, table_type from all_catalog where owner not in "
    "('PUBLIC','SYS','SYSTEM','SYSMAN')";

// Gives a string that can go straight into std::string or atoi; an empty text read as a number
// thus counts as 0.
const char* StrOf(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

// A name as a literal's content: its quotes doubled, so a name never ends the literal.
std::string Quoted(const char* name) {
    std::string quoted;
    for (const char* c = name; *c != 0; ++c) {
        // The quote is copied first and then a second one added, so O'NEIL becomes O''NEIL, which
        // Oracle reads back as the single name.
        quoted += *c;
        if (*c == '\'') {
            quoted += '\'';
        }
    }
    return quoted;
}

// A record's field may be filled to its last byte without a closing zero; the search stops at the
// field's size and never reads into the next field.
std::string Bounded(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

struct TypeName {
    const char* name;
    uint32_t code;
};

// An Oracle DATE also holds a time of day, hence the timestamp code. DescribeResultColumns looks
// up CHAR, DATE and VAR RAW here, so these entries serve it as well as the dictionary's type
// names.
constexpr TypeName kTypeNames[] = {
    {"VARCHAR2", kColumnVarChar},    {"STRING", kColumnVarChar},    {"ROWID", kColumnVarChar},
    {"VARCHAR", kColumnVarChar},     {"NUMBER", kColumnDecimal},    {"INTEGER", kColumnLong},
    {"FLOAT", kColumnDouble},        {"LONG", kColumnLongChar},     {"DATE", kColumnTimestamp},
    {"VAR RAW", kColumnVarBinary},   {"MSLABEL", kColumnVarBinary}, {"RAW", kColumnBinary},
    {"LONG RAW", kColumnLongBinary}, {"CHAR", kColumnText},
};

}  // namespace

// A null name or one not in the table, such as CLOB, counts as kColumnVarChar, so each column gets
// a usable code.
uint32_t TOCIDataSource::TypeCodeOfOracleTypeName(const char* typeName) {
    if (typeName == nullptr) {
        return kColumnVarChar;
    }
    for (const TypeName& entry : kTypeNames) {
        if (AsciiCompareNoCase(entry.name, typeName) == 0) {
            return entry.code;
        }
    }
    return kColumnVarChar;
}

int32_t TOCIDataSource::GetTableCatalog(CTableCatalogArray* out, const char* filter) {
    if (out == nullptr) {
        return 0;
    }
    // The filter must be exactly USERTABLES in capitals; null or any other text lists the whole
    // catalogue.
    const bool userTables = filter != nullptr && std::strcmp(filter, "USERTABLES") == 0;
    const CText statement(userTables ? kUserTables : kAllTables);
    if (ExecuteText(&statement, false) != 0) {
        out->RemoveAll();
        return 0;
    }
    // Both catalogue methods keep this order for a query: execute, reset the results, fetch, and
    // only then read rows.
    ResetResults();
    if (FetchIntoResult() != 0) {
        out->RemoveAll();
        return 0;
    }
    const int32_t rows = GetResultRowCount();
    if (rows <= 0) {
        return 0;
    }
    bool lastRead = false;
    CText name;
    CText owner;
    CText type;
    for (int32_t row = 1; row <= rows; ++row) {
        TTableCatalogRec record;
        record.Init();
        // SetStartRow selects the row that the following GetResultValue calls read; rows and
        // columns count from 1. The chain stops at the first failure, so a half-read record is not
        // added.
        lastRead = SetStartRow(static_cast<uint32_t>(row)) == 0 && GetResultValue(1, &name) == 0 &&
                   GetResultValue(2, &owner) == 0 && GetResultValue(3, &type) == 0;
        if (lastRead) {
            record.SetTableName(StrOf(name), -1);
            record.SetCatalogFirstName(StrOf(owner), -1);
            record.SetTableType(StrOf(type), -1);
            out->AddRecord(record);
        }
    }
    if (!lastRead) {
        out->RemoveAll();
        return 0;
    }
    return rows;
}

// Works in up to three queries: a synonym is first resolved to its table, then the columns are
// read, then the primary key's columns are marked in the records. Returns the number of column
// rows, or 0 when one of the first two steps fails; a failed key query only leaves the marks out.
int32_t TOCIDataSource::GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) {
    if (table == nullptr || out == nullptr) {
        return 0;
    }
    // Name and owner are copied out now because the synonym branch replaces both and also changes
    // the caller's record.
    std::string name = Bounded(table->table, sizeof table->table);
    std::string owner = Bounded(table->owner, sizeof table->owner);
    CText value;
    if (AsciiCompareNoCase(Bounded(table->type, sizeof table->type).c_str(), "SYNONYM") == 0) {
        // The synonym's own row goes into an array of its own; the caller's stays lent after.
        Array* lent = result_;
        // The array lives only inside this block, so result_ may point to it only until the block
        // ends. It uses the store of the lent array when there is one.
        Array synonym("synonym", "", lent != nullptr ? lent->GetStore() : nullptr, 0, 0);
        result_ = &synonym;
        const CText statement(("select table_owner, table_name from all_synonyms where "
                               "synonym_name = '" +
                               Quoted(name.c_str()) + "'")
                                  .c_str());
        bool resolved = ExecuteText(&statement, false) == 0;
        if (resolved) {
            ResetResults();
            currentRow_ = 1;
            resolved = FetchResults() == 0 && GetResultValue(1, &value) == 0;
        }
        // For a synonym EMP that stands for HR.EMPLOYEES, the first value gives the owner HR and
        // the second the name EMPLOYEES, and the column query then asks for these. The owner is
        // copied before the second read because both reads fill the same text.
        if (resolved) {
            owner = StrOf(value);
            resolved = GetResultValue(2, &value) == 0;
            name = StrOf(value);
        }
        table->SetCatalogFirstName("", -1);
        // Put back before the failure return, so that neither way out leaves result_ pointing to
        // an array that no longer exists.
        result_ = lent;
        if (!resolved) {
            return 0;
        }
    }
    // The five columns are read below by position, from column_name as 1 to nullable as 5; a
    // change to this list must be followed there.
    const CText columns(("select column_name, data_type, data_precision, data_length, nullable "
                         "from all_tab_columns where table_name = '" +
                         Quoted(name.c_str()) + "' and owner = '" + Quoted(owner.c_str()) + "'")
                            .c_str());
    if (ExecuteText(&columns, false) != 0) {
        return 0;
    }
    ResetResults();
    FetchIntoResult();
    const int32_t rows = GetResultRowCount();
    if (rows <= 0) {
        return 0;
    }
    bool lastRead = true;
    for (int32_t row = 1; row <= rows; ++row) {
        TColumnCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(name.c_str(), -1);
        // One text buffer serves all five reads, so each value is put into the record before the
        // next read replaces it. A failed read skips the rest of the row, and the record is added
        // only after the fifth.
        lastRead = SetStartRow(static_cast<uint32_t>(row)) == 0 && GetResultValue(1, &value) == 0;
        if (lastRead) {
            record.SetColumnName(StrOf(value), -1);
            lastRead = GetResultValue(2, &value) == 0;
        }
        if (lastRead) {
            record.typeCode = TypeCodeOfOracleTypeName(StrOf(value));
            lastRead = GetResultValue(3, &value) == 0;
        }
        if (lastRead) {
            // A column without a precision, such as a character column, yields 0 when its text is
            // empty.
            record.precision = std::atoi(StrOf(value));
            lastRead = GetResultValue(4, &value) == 0;
        }
        if (lastRead) {
            record.length = static_cast<int32_t>(std::atol(StrOf(value)));
            lastRead = GetResultValue(5, &value) == 0;
        }
        if (lastRead) {
            record.nullable = AsciiCompareNoCase(StrOf(value), "Y") == 0 ? 1 : 0;
            out->AddRecord(record);
        }
    }
    if (!lastRead) {
        out->RemoveAll();
        return 0;
    }
    // Constraint type P is Oracle's mark for a primary key. A key over two columns gives two rows,
    // one for each column to mark.
    const CText keys(("select ucc.column_name from sys.user_constraints uc, sys.user_cons_columns "
                      "ucc where uc.owner = ucc.owner and uc.table_name = '" +
                      Quoted(name.c_str()) +
                      "' and uc.constraint_name = ucc.constraint_name and uc.table_name = "
                      "ucc.table_name and uc.constraint_type = 'P'")
                         .c_str());
    if (ExecuteText(&keys, false) == 0 && result_ != nullptr) {
        // The column rows are already in out, so they can be dropped here; otherwise they would be
        // counted and read as key rows. The return value is not affected, as rows was taken
        // earlier.
        result_->Resize(0, 0);
        ResetResults();
        FetchIntoResult();
        const int32_t keyRows = GetResultRowCount();
        for (int32_t row = 1; row <= keyRows; ++row) {
            // A key row that cannot be read ends the marking, but the columns and the marks set so
            // far stay.
            if (SetStartRow(static_cast<uint32_t>(row)) != 0 || GetResultValue(1, &value) != 0) {
                break;
            }
            MarkPrimaryKey(out, static_cast<uint32_t>(rows), StrOf(value));
        }
    }
    return rows;
}

// Describes the current statement's result from its describe records, without a query of its own.
// A column count of -1 is handed back as -1, which callers can tell from the 0 for missing
// arguments or describes.
int32_t TOCIDataSource::DescribeResultColumns(CColumnCatalogArray* out) {
    if (columnCount_ == -1) {
        return -1;
    }
    if (out == nullptr || describes_ == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < columnCount_ && i < static_cast<int32_t>(describes_->size()); ++i) {
        const OCIDescribe& describe = (*describes_)[i];
        TColumnCatalogRec record;
        record.Init();
        record.SetColumnName(describe.name, describe.nameLength);
        const int16_t type = describe.dataType;
        // Only three groups are told apart: dates become kColumnTimestamp, the four raw types
        // kColumnVarBinary, and all others, numbers included, kColumnText through CHAR.
        const char* typeName = "CHAR";
        if (type == kOracleTypeDate) {
            typeName = "DATE";
        } else if (type == kOracleTypeVarRaw || type == kOracleTypeRaw ||
                   type == kOracleTypeLongRaw || type == kOracleTypeLongVarRaw) {
            typeName = "VAR RAW";
        }
        record.typeCode = TypeCodeOfOracleTypeName(typeName);
        record.length = describe.dataSize;
        record.nullable = describe.nullable != 0 ? 1 : 0;
        out->AddRecord(record);
    }
    return columnCount_;
}
