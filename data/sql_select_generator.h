#pragma once
// TSQLSelectGenerator: turns a Search action into one SELECT statement and, when the action asks
// for the total number of rows, a second statement that counts them. It serves every data-source
// kind without a generator of its own; the ODBC, JDBC and Oracle kinds use the subclasses of
// dbms_select_generators.h, which change only how outer joins are written.
//
// A generator may be generated more than once: each Generate starts from empty clause texts and
// an empty alias table. Used by one request (or the studio's one thread) at a time.

#include <cstdint>

#include "data/sql_search_generator.h"

class TSQLSelectGenerator : public TSQLSearchGenerator {
public:
    TSQLSelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                        TDataSource* dataSource);
    ~TSQLSelectGenerator() override;

    void Generate() override;
    // Refused as TSQLSearchGenerator::Execute refuses, before anything runs. With TotalRows set,
    // the count statement first (its result is not looked at); then the row limits and the
    // statement, whose result is returned.
    int16_t Execute() override;

    // The outer-join clause of the FROM list; nothing here.
    virtual void BuildOuterJoins();
    // "SELECT COUNT(*) FROM ..." with the WHERE part and the join conditions.
    virtual void BuildCountQuery();
    // One join record's condition: "(" first column, OperatorText, second column ")".
    virtual void BuildJoinCondition(const TJoinCriteriaRec& join, CText* out);

    void BuildColumnList();
    void BuildJoinConditions();
    void BuildOrderBy();
    void BuildGroupBy();
    void BuildHaving();
    void BuildDistinct();

    const CText& GetSelectList() const { return selectList_; }
    const CText& GetJoinConditions() const { return joinConditions_; }
    const CText& GetOrderBy() const { return orderBy_; }
    const CText& GetGroupBy() const { return groupBy_; }
    const CText& GetHaving() const { return having_; }
    const CText& GetCountStatement() const { return countStatement_; }

    // A join record that gives no condition (the high byte of its last word; nothing in the
    // model sets it).
    static bool IsJoinExcluded(const TJoinCriteriaRec& join);

protected:
    // The ODBC driver's answers that the generators consult; a data source of another kind
    // reports full conformance and no outer-join support.
    struct TDriverSupport {
        uint32_t sqlConformance = 2;
        bool rightOuterJoins = false;
        bool nestedOuterJoins = false;
    };
    TDriverSupport GetDriverSupport() const;
    // Puts the action's outer joins into the table list as ‘{oj ...}’ clauses (appended for
    // ODBC, assigned for JDBC); invalid records are reported (-700, -701, -702) and left out,
    // their tables then standing in the list on their own.
    void BuildOuterJoinClause(bool odbc);
    // "(" + alias-prefixed first column + middle + alias-prefixed second column + ")".
    void AppendJoinColumns(const TJoinCriteriaRec& join, CText* out, const char* afterFirst,
                           const char* middle, const char* afterSecond) const;

    CText selectList_;
    CText joinConditions_;
    CText orderBy_;
    CText groupBy_;
    CText having_;
    CText distinct_;
    CText countStatement_;

private:
    // Whether " AS " + alias may follow a column.
    bool WritesColumnAliases() const;
    // The debug line about aggregate functions, once per statement.
    void CheckAggregate(const CText& writtenColumn, bool* warned) const;
};
