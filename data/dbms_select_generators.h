#pragma once
// The select generators of the ODBC (kinds 'odbc' and 'bsql'), JDBC ('jdbc') and Oracle call
// interface ('oci ') data sources. They differ from TSQLSelectGenerator only in how outer joins
// are written: the old operators " *= " and " =* " in the WHERE part (Mossel SQL and the SQL
// Server family), Oracle's "(+)" marker, or an ‘{oj ...}’ clause in the FROM list.
//
// Used by one request (or the studio's one thread) at a time.

#include <cstdint>

#include "data/sql_select_generator.h"
#include "model/engine_seams.h"

// Server errors of invalid outer joins.
constexpr int16_t kInvalidOuterJoin = -700;
constexpr int16_t kInnerToTwoOuterTables = -701;
constexpr int16_t kCyclicOuterJoin = -702;

class TODBCSelectGenerator : public TSQLSelectGenerator {
public:
    TODBCSelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                         TDataSource* dataSource);
    ~TODBCSelectGenerator() override;

    void OperatorText(CText* out, uint32_t joinType) override;
    // Only for a DBMS that is neither of the SQL Server family nor Oracle.
    void BuildOuterJoins() override;
    void BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) override;
};

class TJDBCSelectGenerator : public TSQLSelectGenerator {
public:
    TJDBCSelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                         TDataSource* dataSource);
    ~TJDBCSelectGenerator() override;

    void OperatorText(CText* out, uint32_t joinType) override;
    // Only when the DBMS is not Oracle.
    void BuildOuterJoins() override;
    void BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) override;
};

class TOCISelectGenerator : public TSQLSelectGenerator {
public:
    TOCISelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                        TDataSource* dataSource);
    ~TOCISelectGenerator() override;

    void OperatorText(CText* out, uint32_t joinType) override;
    void BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) override;
};

// The select generator of a kind (SelectSQL, SelectODBC, SelectJDBC, SelectOCI) for the data
// access factory; null for any other kind, a specification that is not a Search action, or a
// failed allocation.
TQueryGenerator* CreateSelectGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification, TDataSource* dataSource);
