#pragma once
// The generators of the data-changing actions: INSERT, UPDATE and DELETE statements built from
// an Insert, Update or Delete action, and the generator of the transaction actions, which ends
// the request's open transaction for End Transaction.
//
// None of these statements uses table aliases. A value whose NullValue flag is set is written as
// NULL; an empty value is written only when its IncludeIfEmpty flag is set (as NULL, or as ''
// for a text column), otherwise its column is left out of the statement. A value the rules leave
// unquoted goes through the search generator's guard (TSQLSearchGenerator::MayStandUnquoted): only
// a number, the data source's own literal or marker, a literal the action wrote quoted, or the
// action's own bare text stands unquoted (in a numeric column only when it reads as one arithmetic
// expression); anything else is quoted, so that a tag's output cannot change the statement.
//
// A DELETE or UPDATE whose criteria were all left out for their empty values would reach every
// row of the table: it is not run, and the request is told (-101 with a detail).
//
// Used by one request (or the studio's one thread) at a time.

#include <cstdint>

#include "data/sql_search_generator.h"
#include "model/engine_seams.h"

class TDeleteSpecification;
class TInsertSpecification;
class TUpdateSpecification;
struct TValueRec;

// The Execute shared by the three data-changing generators: row limits, the statement, and, when
// it went through and the action asks for it, the commit, whose failure is reported and returned.
class TSQLModifyGenerator : public TSQLSearchGenerator {
public:
    TSQLModifyGenerator(TQueryThread* request, TDeleteSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLModifyGenerator() override;

    int16_t Execute() override;

protected:
    // The column of a value record: expanded, then resolved through the catalogue ("table.col").
    void ReadValueColumn(const TValueRec& record, CText* column, CText* table) const;
    // Prepares a non-empty value as the criteria's values are prepared and answers whether it
    // may stand unquoted: quote flag clear, written quoted, or formatted by its column's type —
    // then checked by the guard. A `vcha` column on a 'dam ' data source is always quoted.
    bool PrepareValue(CText* value, const CText& column, const CText& table, bool quote);
    // An empty value (after its tags) whose IncludeIfEmpty flag is false: its column is not
    // written at all, and the database keeps its default or the row's value.
    bool LeavesOut(const TValueRec& record, const CText& value) const;
    // The value quoted as QuoteLiteral quotes it.
    void AppendQuoted(CText* out, const CText& value) const;
    // Set by Generate when the WHERE part lost every criterion; Execute then runs nothing.
    bool refuseStatement_ = false;

private:
    TDeleteSpecification* modify_;
};

class TSQLInsertGenerator : public TSQLModifyGenerator {
public:
    TSQLInsertGenerator(TQueryThread* request, TInsertSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLInsertGenerator() override;

    // "INSERT INTO " tables " (" columns ") VALUES (" values ")"; empty when any part is.
    void Generate() override;
    // The column list and the values text of the action's value records.
    void BuildValueLists();

    const CText& GetColumnList() const { return columnList_; }
    const CText& GetValuesText() const { return valuesText_; }

private:
    TInsertSpecification* insert_;
    CText columnList_;
    CText valuesText_;
};

class TSQLUpdateGenerator : public TSQLModifyGenerator {
public:
    TSQLUpdateGenerator(TQueryThread* request, TUpdateSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLUpdateGenerator() override;

    // "UPDATE " tables "  SET " items [" WHERE " condition]; empty without tables or items.
    void Generate() override;
    // The "column=value" items of the action's value records.
    void BuildSetList();

    const CText& GetSetList() const { return setList_; }

private:
    TUpdateSpecification* update_;
    CText setList_;
};

class TSQLDeleteGenerator : public TSQLModifyGenerator {
public:
    TSQLDeleteGenerator(TQueryThread* request, TDeleteSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLDeleteGenerator() override;

    // "DELETE FROM " tables " " [" WHERE " condition]; empty without tables.
    void Generate() override;
};

// The generator of Begin and End Transaction. Begin's work is done when its data source is made
// or reused; End commits or rolls back on the data source of the request's transaction.
class TSQLTransactionGenerator : public TSQLQueryGenerator {
public:
    TSQLTransactionGenerator(TQueryThread* request, TQuerySpecification* specification,
                             TDataSource* dataSource);
    ~TSQLTransactionGenerator() override;

    // For End Transaction: ends the transaction with the commit flag, and the request has no
    // transaction open any more. 0, or the code of a commit or roll back that failed (reported);
    // the work of a failed commit is rolled back. Begin Transaction and other kinds: 0.
    int16_t Execute() override;
    void SetCommit(bool commit) { commit_ = commit; }
    bool GetCommit() const { return commit_; }

private:
    int16_t EndTransaction();

    bool commit_ = false;
};

// The generator of a kind (Insert, Update, Delete, Transaction) for the data access factory;
// null for any other kind, an action of another class, or a failed allocation. A Transaction
// generator for End Transaction takes its commit flag from the action's end type.
TQueryGenerator* CreateModifyGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification, TDataSource* dataSource);
