/*
 * Turns the table and column names a user picks into SQL text and column records, and takes
 * aggregate expressions apart again. Names have their outer quotes stripped, then pass through
 * QuoteSqlIdentifier, which asks the installed catalogue whether an owner stands in front;
 * MakeColumnReference writes them into a record and PutColumnReference stores it. The catalogue
 * and the join dialog are shared by the whole process, so a new catalogue changes how later names
 * are quoted but not the records already stored.
 */
#include "studio/shell/core/sql_names.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "data/catalog_records.h"
#include "foundation/text.h"
#include "model/engine_seams.h"
#include "model/search_records.h"
#include "studio/shell/core/studio_code_page.h"

namespace corvane::shell {
namespace {

// Not owned: nothing here deletes it, so whoever installs a catalogue keeps it alive until
// another, or null, replaces it.
CCurrentDataSourceCatalog* g_catalog = nullptr;
NotJoinedTablesDialog g_notJoinedDialog;

// The function names the query builder offers, as its string table spells them.
const char* const kAggregateFunctions[] = {"MAX",   "MIN",  "AVG",           "SUM",
                                           "COUNT", "NONE", "COUNT DISTINCT"};

// Explicit ranges keep the answer independent of the C library's locale, which isalnum would
// follow.
bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool NeedsQuotes(const CString& name) {
    const bool multibyte = IsMultibyteCodePage() != FALSE;
    const int length = name.GetLength();
    for (int i = 0; i < length; ++i) {
        // Where char is signed, a byte such as 0xE9 would otherwise be negative and miss the 0x80
        // test below.
        const auto c = static_cast<unsigned char>(name.GetAt(i));
        if (c >= 0x80) {
            // A lead byte carries its trail byte only in a multibyte code page; in the studio's
            // 1252 texts the next byte is a character of its own and is checked.
            if (multibyte && i % 2 == 0)
                ++i;
            continue;
        }
        if (!IsAsciiLetterOrDigit(c) && c != '_' && c != '.')
            return true;
    }
    return false;
}

// The name between double quotes, a double quote inside it doubled so that it stays part of the
// name instead of ending it.
CString DoubleQuoted(const CString& name) {
    CString quoted = name;
    quoted.Replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

}  // namespace

CCurrentDataSourceCatalog* SetCurrentDataSourceCatalog(CCurrentDataSourceCatalog* catalog) {
    return std::exchange(g_catalog, catalog);
}

CCurrentDataSourceCatalog* GetCurrentDataSourceCatalog() {
    return g_catalog;
}

NotJoinedTablesDialog SetNotJoinedTablesDialog(NotJoinedTablesDialog dialog) {
    return std::exchange(g_notJoinedDialog, std::move(dialog));
}

void StripEnclosingQuotes(CString& text) {
    const int length = text.GetLength();
    // A lone quote is its own first and last character; without this test Mid would be asked for a
    // length of -1.
    if (length < 2)
        return;
    const char first = text.GetAt(0);
    if ((first != '"' && first != '\'') || text.GetAt(length - 1) != first)
        return;
    text = text.Mid(1, length - 2);
}

CString Unquoted(const CString& text) {
    CString copy = text;
    StripEnclosingQuotes(copy);
    return copy;
}

CString FieldString(const char* field) {
    // A field filled to its last byte has no terminator, so the search is bounded by the field
    // size.
    return CString(field, static_cast<int>(strnlen(field, kRecordFieldSize)));
}

// When the catalogue has the table order items, dbo.order items becomes dbo."order items"; with no
// catalogue, or no such table in it, the result is "dbo.order items".
void QuoteSqlIdentifier(CString& name) {
    if (name.IsEmpty() || !NeedsQuotes(name))
        return;
    CString owner;
    CString rest = name;
    if (g_catalog != nullptr) {
        if (const TTableCatalogRec* table = g_catalog->FindTable(name)) {
            const int dot = name.Find('.');
            if (dot >= 0) {
                owner = name.Left(dot);
                rest = name.Mid(dot + 1);
            }
            if (rest.CompareNoCase(table->table) != 0)
                return;
        }
    }
    name = owner.IsEmpty() ? DoubleQuoted(rest) : owner + "." + DoubleQuoted(rest);
}

void QuoteSqlStringLiteral(CString& text) {
    CText value(text.GetString());
    QuoteTagAttributeValue(value);
    const char* bytes = value.GetString();
    text = CString(bytes != nullptr ? bytes : "", static_cast<int>(value.GetCharCount()));
}

void MakeColumnReference(TColumnInfoRec* reference, const CString& table, const CString& column,
                         DWORD kind) {
    if (reference == nullptr)
        return;
    // Stripping comes first because a quote character itself makes NeedsQuotes true: a name still
    // in its quotes would be wrapped a second time.
    CString tableName = Unquoted(table);
    QuoteSqlIdentifier(tableName);
    CString columnName = Unquoted(column);
    QuoteSqlIdentifier(columnName);
    std::memset(reference, 0, sizeof *reference);
    CutFieldText(reference->columnName, CText(columnName.GetString()));
    CutFieldText(reference->tableName, CText(tableName.GetString()));
    reference->dataType = kind;
    reference->flags[0] = 1;
    reference->columnType = kind == kColumnRowId ? 3 : 0;
}

void PutColumnReference(CColumnInfoArray& references, const CString& table, const CString& column,
                        DWORD kind) {
    CString tableName = table;
    // Tested on the caller's kind, before the next step can change it: a reference given as
    // kColumnReferenceNoKind with a column text becomes kDataTypeCustom yet keeps its table name.
    if (kind == kDataTypeCustom || kind == kDataTypeVariable)
        tableName.Empty();
    if (kind == kColumnReferenceNoKind && !column.IsEmpty())
        kind = kDataTypeCustom;

    TColumnInfoRec fresh;
    MakeColumnReference(&fresh, tableName, column, kind);
    const CString wantedTable = Unquoted(tableName);
    const CString wantedColumn = Unquoted(column);
    const CString freshTable = FieldString(fresh.tableName);
    const CString freshColumn = FieldString(fresh.columnName);
    for (uint32_t i = 0; i < references.GetCount(); ++i) {
        TColumnInfoRec& existing = references.At(i);
        const CString existingTable = FieldString(existing.tableName);
        const CString existingColumn = FieldString(existing.columnName);
        // Stored names are quoted as MakeColumnReference writes them: an owner-qualified name
        // keeps its owner outside the quotes, which stripping the ends does not undo, so the
        // stored forms are compared too.
        const bool sameAsGiven = Unquoted(existingTable).CompareNoCase(wantedTable) == 0 &&
                                 Unquoted(existingColumn).CompareNoCase(wantedColumn) == 0;
        const bool sameAsStored = existingTable.CompareNoCase(freshTable) == 0 &&
                                  existingColumn.CompareNoCase(freshColumn) == 0;
        if (sameAsGiven || sameAsStored) {
            // Overwritten in place, so the reference keeps its position in the array while its
            // kind, flags and names come from the new record.
            existing = fresh;
            return;
        }
    }
    references.Append(fresh);
}

// Works on local copies, so until the function is found in the list nothing but the cleared
// function has changed. With table and owner empty, COUNT(DISTINCT dbo.orders.id) gives function
// COUNT DISTINCT, owner dbo, table orders and expression id.
void SplitAggregateExpression(CString& table, CString& owner, CString& expression,
                              CString& function) {
    function.Empty();
    const int open = expression.Find('(');
    if (open < 1)
        return;
    CString name = expression.Left(open);
    const int close = expression.ReverseFind(')');
    CString argument =
        close > open ? expression.Mid(open + 1, close - open - 1) : expression.Mid(open + 1);
    const int distinct = argument.Find("DISTINCT ");
    if (distinct >= 0) {
        argument.Delete(distinct, static_cast<int>(std::strlen("DISTINCT ")));
        // The longer name must be in the list too: MAX(DISTINCT id) becomes MAX DISTINCT, which is
        // not, so that expression is left whole.
        name += " DISTINCT";
    }
    bool known = false;
    for (const char* candidate : kAggregateFunctions)
        known = known || name.Compare(candidate) == 0;
    if (!known)
        return;
    function = name;

    if (table.IsEmpty()) {
        // Qualifiers are read from the left, owner first; when the caller already has an owner,
        // the single one taken is the table.
        const int wanted = owner.IsEmpty() ? 2 : 1;
        const bool ownerWasEmpty = owner.IsEmpty();
        int taken = 0;
        for (int dot = argument.Find('.'); taken < wanted && dot >= 0; dot = argument.Find('.')) {
            const CString qualifier = argument.Left(dot);
            argument = argument.Mid(dot + 1);
            if (owner.IsEmpty())
                owner = qualifier;
            else
                table = qualifier;
            ++taken;
        }
        // One qualifier alone is a table: for orders.id the loop put orders into owner, and it
        // moves over here.
        if (taken == 1 && ownerWasEmpty) {
            table = owner;
            owner.Empty();
        }
    } else {
        const int dot = argument.ReverseFind('.');
        if (dot >= 0)
            argument = argument.Mid(dot + 1);
    }
    expression = argument;
}

// Starts from the full list and strikes off both tables of each join it reads. With orders, items
// and notes and one join of orders to items, notes remains and the answer is FALSE, whether or not
// a dialog is installed.
BOOL VerifyTablesJoined(const CStringList& tables, const CJoinCriteriaArray& joins) {
    if (tables.GetCount() < 2)
        return TRUE;
    std::vector<CString> unjoined;
    for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;)
        unjoined.push_back(tables.GetNext(pos));
    // Strikes off one entry per mention, so a table listed twice needs two mentions, as a join to
    // itself gives. Erasing invalidates the iterator, hence the immediate return.
    auto removeFirst = [&](const CString& name) {
        for (auto it = unjoined.begin(); it != unjoined.end(); ++it) {
            if (it->CompareNoCase(name) == 0) {
                unjoined.erase(it);
                return;
            }
        }
    };
    for (uint32_t i = 0; i < joins.GetCount() && !unjoined.empty(); ++i) {
        removeFirst(FieldString(joins.At(i).firstTable));
        removeFirst(FieldString(joins.At(i).secondTable));
    }
    if (unjoined.empty())
        return TRUE;
    if (g_notJoinedDialog) {
        CStringArray list;
        for (const CString& name : unjoined)
            list.Add(name);
        g_notJoinedDialog(list);
    }
    return FALSE;
}

}  // namespace corvane::shell
