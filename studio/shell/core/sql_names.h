#pragma once
// The routines the database editors, the query builder and the builders share to turn the table
// and column names a user picks into SQL: quoting a name that needs it, quoting a text value as
// a literal, keeping a query's column references, splitting an aggregate column such as
// COUNT(DISTINCT owner.table.column) into its parts, and checking that a query's tables are all
// joined.
//
// Names are the studio's Windows-1252 bytes. The catalogue of the data source current in the
// workspace's data-source view decides whether a name that needs quotes is written with its
// owner outside them; the window library installs it at start-up (without one every such name
// is quoted whole). A routine never shows a message except the join check's dialog.
//
// GUI thread only: the installed catalogue and dialog are process-wide and unlocked.

#include <functional>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

struct TColumnInfoRec;
struct TColumnCatalogRec;
struct TTableCatalogRec;
class CColumnInfoArray;
class CJoinCriteriaArray;

namespace corvane::shell {

// The catalogue of the current data source, as the workspace's data-source view holds it.
class CCurrentDataSourceCatalog {
public:
    virtual ~CCurrentDataSourceCatalog() = default;
    // The table whose name equals the part of the given name after its first full stop and,
    // when there is a part before it, whose owner equals that part; case is ignored. Null when
    // there is none or no data source is current.
    virtual const TTableCatalogRec* FindTable(const CString& name) = 0;
    // The column of that table whose name equals the given one, case ignored; null when none.
    // Both answers may be a record the catalogue refills on its next call: copy what is kept.
    virtual const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) = 0;
};

// Each installs its service (null or empty removes it) and returns the one installed before.
CCurrentDataSourceCatalog* SetCurrentDataSourceCatalog(CCurrentDataSourceCatalog* catalog);
CCurrentDataSourceCatalog* GetCurrentDataSourceCatalog();
// The modal list of the tables of a query that take part in no join.
using NotJoinedTablesDialog = std::function<void(const CStringArray& tables)>;
NotJoinedTablesDialog SetNotJoinedTablesDialog(NotJoinedTablesDialog dialog);

// The kind of a plain column reference; the other kinds are the catalogue's type codes
// (kColumnRowId) and the query builder's kDataTypeCustom and kDataTypeVariable.
constexpr DWORD kColumnReferenceNoKind = 0xFFFFFFFF;

// Removes the first and last characters when the text has at least two and they are the same
// quote character, single or double.
void StripEnclosingQuotes(CString& text);
// A copy of the text with its enclosing quotes stripped.
CString Unquoted(const CString& text);
// The text of a record's fixed text field (up to its terminator or the field's end).
CString FieldString(const char* field);

// Writes a table or column name that holds a character other than a letter, a digit, '_' and
// '.' in double quotes, a double quote inside it doubled. When the current catalogue has the
// (possibly owner-qualified) table, its owner stays outside the quotes; when the catalogue's
// table is named otherwise than the part after the first full stop, the name is left as it is.
// Bytes above 0x7F are letters of the code page; only under a multibyte code page is the byte
// after one at an even position taken as its second byte.
void QuoteSqlIdentifier(CString& name);

// Turns the text into a tag value in single quotes (the engine's tag-value quoting): '' for an
// empty text, enclosing quotes removed, and in a text without "<@" the quotes inside written as
// <@SQ> and <@DQ>. A text that holds "<@" keeps its quotes as they are: it is a tag expression.
void QuoteSqlStringLiteral(CString& text);

// Fills the record: the names lose their enclosing quotes, are quoted where needed and cut to
// 127 characters; the kind becomes the data type, the first flag byte 1, the type 3 for a row
// identifier and 0 otherwise; every other byte of the record is cleared.
void MakeColumnReference(TColumnInfoRec* reference, const CString& table, const CString& column,
                         DWORD kind);

// Replaces the array's reference to the same column (table and column compared without their
// enclosing quotes and without regard to case) by a new one, or appends it. A constant or a
// variable has no table; a plain column kind with a column text is stored as a constant.
void PutColumnReference(CColumnInfoArray& references, const CString& table, const CString& column,
                        DWORD kind);

// Splits a column expression of the form FUNCTION(argument) whose function is one of MAX, MIN,
// AVG, SUM, COUNT, NONE and COUNT DISTINCT (case counts; "DISTINCT " inside the parentheses
// makes the second word): function gets the name, the argument's leading qualifiers go to owner
// and table while table is empty (dropped when it is not), and the expression becomes the
// column. Any other expression leaves everything but the cleared function as it was.
void SplitAggregateExpression(CString& table, CString& owner, CString& expression,
                              CString& function);

// TRUE when every table of the query takes part in a join (always with fewer than two tables);
// otherwise shows the installed dialog with the tables that take part in none and answers FALSE.
BOOL VerifyTablesJoined(const CStringList& tables, const CJoinCriteriaArray& joins);

}  // namespace corvane::shell
