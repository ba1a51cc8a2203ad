#pragma once
// TSQLQueryGenerator: the base of the generators that turn one action into one SQL statement and
// run it on a data source; it owns the statement text.
//
// TSQLSearchGenerator: what the Search, Insert, Update and Delete generators share — the table
// list with its table aliases, the action's row limits, and the conversion of a criteria array
// into one parenthesised SQL condition.
//
// On the engine's road the request expands meta tags and receives errors; on the studio's road
// (null request) nothing is expanded and every request setting is an empty text.
//
// A value the generator quotes is a literal the server cannot leave: its apostrophes are doubled
// and, where the server reads a backslash as an escape (MariaDB's default sql_mode, PostgreSQL
// with standard_conforming_strings off), its backslashes too. In a LIKE pattern its % and _ are
// escaped. A value for a number column that is no number is not quoted for the server to cast:
// the statement is refused (-101 with a detail).
//
// A value the rules leave unquoted stands bare only as a number (the engine's number test), as
// the data source's parameter marker or date/time literal, as a literal the action wrote quoted,
// or, with QuoteValue false, as the action's own text (an expression). A meta tag's output and a
// value for a numeric column that is none of these is quoted (quotes inside doubled), so outside
// input cannot change the statement. Tags in values are expanded without their SQL quoting,
// since the generator quotes the values itself.
//
// A generator is used by one request (or the studio's one thread) at a time.

#include <cstdint>
#include <string>

#include "data/query_generator.h"
#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/search_records.h"

class TSearchSpecification;

// Operator and conjunction codes of the criteria records.
namespace sqlcode {
constexpr uint32_t Code(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
constexpr uint32_t kEqual = Code("iseq");
constexpr uint32_t kNotEqual = Code("isnt");
constexpr uint32_t kLess = Code("lthn");
constexpr uint32_t kGreater = Code("gthn");
constexpr uint32_t kLessEqual = Code("lteq");
constexpr uint32_t kGreaterEqual = Code("gteq");
constexpr uint32_t kContains = Code("cont");
constexpr uint32_t kBeginsWith = Code("swth");
constexpr uint32_t kEndsWith = Code("ewth");
constexpr uint32_t kIsNull = Code("inul");
constexpr uint32_t kIsNotNull = Code("nnul");
constexpr uint32_t kIsIn = Code("isin");
constexpr uint32_t kIsEmpty = Code("iemp");
constexpr uint32_t kIsNotEmpty = Code("nemp");
constexpr uint32_t kAnd = Code("and ");
constexpr uint32_t kOr = Code("or  ");
constexpr uint32_t kTrue = Code("true");
}  // namespace sqlcode

class TSQLQueryGenerator : public TQueryGenerator {
public:
    TSQLQueryGenerator(TQueryThread* request, TQuerySpecification* specification,
                       TDataSource* dataSource);
    ~TSQLQueryGenerator() override;

    // Empties the statement; no total-row count is pending.
    void Generate() override;
    // The statement through the data source's ExecuteStatement; -101 without a data source.
    int16_t Execute() override;
    void GetText(CText* out) override;

    const CText& GetStatement() const { return statement_; }

protected:
    // Whether the data source's server reads a backslash in a literal as an escape
    // (TODBCDataSource::ReadsBackslashEscapes); false for every other kind.
    bool BackslashEscapes() const;

    CText statement_;
};

// One table of the FROM list: the name after its last ".", its alias, the name as written.
struct TTableAlias {
    CText* shortName;
    CText* alias;
    CText* fullName;
};

// The table aliases of one statement; owns the texts of its entries.
class CTableAliasArray : public CDynamicArray {
public:
    CTableAliasArray();
    CTableAliasArray(const CTableAliasArray&) = delete;
    CTableAliasArray& operator=(const CTableAliasArray&) = delete;
    ~CTableAliasArray() override;

    // Destroys every entry's texts, then empties the array.
    void Clear() override;
    // False when no room can be had.
    bool AddEntry(const CText& shortName, const CText& alias, const CText& fullName);
    // Requires: index < GetCount().
    const TTableAlias& EntryAt(uint32_t index) const {
        return *static_cast<const TTableAlias*>(ElementAt(index));
    }
};

// What the preparation of a value learnt about it: how it may stand in the statement.
struct TValueFacts {
    bool alreadyQuoted = false;   // written quoted in the action (or a well-formed literal)
    bool expanded = false;        // meta tags changed it: it holds a tag's output
    bool number = false;          // one number token, as the engine's calculator reads it
    bool fromDataSource = false;  // the data source's parameter marker or date/time literal
    bool numericColumn = false;   // the column is numeric: a bare value must be a number
};

class TSQLSearchGenerator : public TSQLQueryGenerator {
public:
    TSQLSearchGenerator(TQueryThread* request, TSearchSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLSearchGenerator() override;

    // Row limits, then the statement; refused (-101 with a detail, nothing run) when a criterion
    // of a number column had a value that is no number.
    int16_t Execute() override;

    // The comparison of a join condition: " *= ", " =* " for the two outer-join codes, "<>",
    // "<=", "<", ">=", ">" by operator code, "=" otherwise.
    virtual void OperatorText(CText* out, uint32_t joinType);
    // Appends the action's tables to the table list, each with an alias when asked; tables that
    // already have an alias (outer-join tables) are skipped.
    virtual void BuildTableList(bool useAliases);
    // Hands the action's start row ("1" for 0) and maximum (empty for a negative one, stored
    // back into the action) to the data source.
    virtual void ApplyRowLimits();

    // The WHERE criteria into the condition text; forgets the refusal of an earlier run.
    void BuildWhere(bool useAliases);
    // Appends one parenthesised condition for the criteria to out, or nothing.
    void BuildCriteria(const CCriteriaArray& criteria, bool useAliases, CText* out);
    // Operator and value; with leaveUnquoted clear the value is quoted first (QuoteLiteral),
    // and for LIKE its wildcards are escaped, with an ESCAPE clause after it.
    void AppendComparison(CText* out, uint32_t op, CText* value, bool leaveUnquoted);
    // The text as a literal the server reads back as the same text: between apostrophes, each
    // apostrophe doubled, and each backslash doubled where the server reads it as an escape.
    std::string QuoteLiteral(const std::string& text) const;
    // A well-formed literal that came as data (a tag's output, an array cell), written so that
    // the server reads it as it was meant: where a backslash escapes, its inside is quoted again.
    std::string LiteralAsData(const std::string& literal) const;
    static void AppendConjunction(CText* out, uint32_t conjunction);
    static void AppendNullTest(CText* out, uint32_t op);
    // Prepares the value in place (meta tags, decimal character, type formatting) and answers
    // whether the rules leave it unquoted; facts (optional) receives what was learnt.
    bool IsLiteralValue(CText* value, bool quote, uint32_t dataType, uint32_t op,
                        const TCriteriaRec& record, TValueFacts* facts = nullptr);
    // Formats the value by the catalogue type of the column (bound parameter, date, time or
    // timestamp literal, database decimal character); textResult is the answer for `text`
    // columns. False for an empty value or a column the catalogue does not list.
    bool FormatValueByType(const CText& column, const CText& table, CText* value, bool textResult,
                           TValueFacts* facts = nullptr);
    // True when a value the rules leave unquoted may stand bare in the statement; otherwise the
    // caller quotes it. quote is the criterion's QuoteValue flag.
    static bool MayStandUnquoted(const TValueFacts& facts, bool quote);

    // --- Aliases ---

    // First ASCII letter of the short name ("A" without one) and the next alias number.
    void MakeAlias(const CText& shortName, CText* alias);
    bool AddAlias(const CText& shortName, const CText& alias, const CText& fullName);
    // The alias of the first entry whose short or full name equals the name ignoring case;
    // otherwise the name itself and false.
    bool FindAlias(const CText& name, CText* alias) const;
    // The first of the action's tables whose short name equals the name ignoring case.
    bool FindQualifiedTable(const CText& name, CText* fullName) const;
    // Alias and "." for a table that has an alias; nothing otherwise.
    void AppendAliasPrefix(CText* out, const CText& table) const;
    // Replaces each full name + "." by alias + "." ignoring case, outside quoted literals and
    // only where the name is not the tail of a longer name.
    void ApplyAliases(CText* text) const;
    void ResetAliases();

    // --- Inspection ---

    const CText& GetTableList() const { return tableList_; }
    const CText& GetWhereText() const { return whereText_; }
    const CTableAliasArray& GetAliases() const { return aliases_; }
    // True when the last BuildWhere left out every criterion for its empty value while at least
    // one was given: a Delete or Update would then reach the whole table.
    bool WhereLostAllCriteria() const { return whereText_.IsEmpty() && whereDroppedEmpty_ > 0; }
    // The column of the first criterion whose value was no number for a number column (the
    // statement is then refused); empty when none.
    const CText& GetNotNumberColumn() const { return notNumberColumn_; }
    uint32_t GetWhereDroppedEmpty() const { return whereDroppedEmpty_; }

    // The short name: the text after the last ".", the whole name without one.
    static CText ShortTableName(const CText& name);
    // A quoted text whose inside quote characters are all doubled.
    static bool IsWellFormedLiteral(const CText& value);
    // A table or column name as the actions store it, its parts in '"' where they need quotes
    // (owner."Order Details", SUM("Unit Price")), written with the driver's identifier quote
    // instead: MariaDB reads '"' as a string unless its sql_mode says ANSI_QUOTES. Any other
    // text (an expression, a literal) is returned as it is.
    static CText RequoteName(const CText& name, char quote);

protected:
    // Counts of one BuildCriteria run.
    struct TCriteriaCounts {
        uint32_t written = 0;
        uint32_t droppedEmpty = 0;
    };

    // Meta tags of names, codes and flags (with a request; the tags' output SQL-quoted).
    void ExpandText(CText* text) const;
    // Meta tags of a value: the generator quotes values itself, so the tags' output is taken
    // as it is. handlerValue 0 asks tags for object references instead of their text.
    void ExpandValue(CText* text, int32_t handlerValue) const;
    // The code of a flag or code field: expanded, padded to four characters when asked, the
    // first four characters lower-cased (missing ones 0).
    uint32_t ReadCode(const char* field, bool pad, bool* empty = nullptr) const;
    bool ReadFlag(const char* field) const;
    // The catalogue type of the column under the table (any table when empty); 0 when absent.
    uint32_t ColumnType(const CText& table, const CText& column) const;
    bool IsTextColumn(const CText& table, const CText& column) const;
    // A column written "table.column" with an empty table: the catalogue decides the table.
    void ResolveColumn(CText* column, CText* table) const;
    // The engine's number test with the request's decimal, currency and thousands characters.
    bool IsNumberText(const CText& text) const;
    void BuildCriteria(const CCriteriaArray& criteria, bool useAliases, CText* out,
                       TCriteriaCounts* counts);
    // The IN value: an array reference becomes the list of its cells; any other value is
    // prepared as written, and a tag's output is made a list of numbers and quoted texts.
    void PrepareInList(CText* value, bool quote, uint32_t dataType, const TCriteriaRec& record);
    void ConvertDecimal(CText* value) const;
    void ReportError(int32_t code) const;
    // With a criterion refused for its value, reports it (-101 with a detail) and answers true.
    bool RefuseNotNumber() const;
    void WriteDebugLine(const char* line) const;
    // A name as it goes into the statement: RequoteName with the data source's identifier quote.
    CText DriverName(const CText& name) const;
    int32_t GetLoggingLevel() const;

    CTableAliasArray aliases_;
    uint32_t aliasCounter_ = 0;
    TSearchSpecification* search_;
    CText tableList_;
    CText whereText_;
    const char quoteChar_ = '\'';
    uint32_t whereDroppedEmpty_ = 0;
    CText notNumberColumn_;
};
