/*
 * Writes the outer joins of a Search action for ODBC, JDBC and Oracle call interface data sources,
 * and picks the generator for each kind. Each join ends up in one of two places:
 * BuildOuterJoinClause collects the joins in a TOuterJoinBuilder and puts the resulting clause
 * into tableList_, or BuildJoinCondition writes them as a condition. BuildOuterJoins and
 * BuildJoinCondition therefore have to test the DBMS the same way; if only one of them changes, a
 * join is written twice or not at all. Aliases made while collecting stay registered, which is why
 * refused joins need a repair step at the end.
 */
#include "data/dbms_select_generators.h"

#include <new>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/outer_join_rewriter.h"
#include "model/search_action.h"

namespace {

bool IsOuterJoin(uint32_t joinType) {
    return joinType == kJoinLeftOuter || joinType == kJoinRightOuter;
}

// Mossel SQL and the SQL Server family keep the old " *= " operators in the WHERE part.
bool IsFirstGroup(TDataSource* source) {
    // A null data source belongs to no group, here and in IsOracle, so the ODBC and JDBC
    // generators then write the joins into the FROM list.
    return source != nullptr &&
           (source->IsMosselSQL() || source->IsMicrosoftSQLServer() || source->IsSQLServer());
}

bool IsOracle(TDataSource* source) {
    return source != nullptr && source->IsOracle();
}

}  // namespace

// --- The outer-join clause (ODBC and JDBC) ---

void TSQLSelectGenerator::BuildOuterJoinClause(bool odbc) {
    TOuterJoinBuilder builder;
    CJoinCriteriaArray joins;
    search_->GetJoinCriteria(joins);
    struct Registered {
        CText fullName;
        CText alias;
        uint32_t number;
    };
    // Holds only the tables whose alias was made in this call. A table that had an alias before is
    // not put back by the repair loop below.
    std::vector<Registered> registered;

    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const TJoinCriteriaRec& join = joins.At(i);
        // Equal joins are left to BuildJoinCondition.
        if (join.joinType == kJoinEqual) {
            continue;
        }
        uint32_t numbers[2] = {0, 0};
        const char* const names[2] = {join.firstTable, join.secondTable};
        for (int side = 0; side < 2; ++side) {
            const CText name = FieldText(names[side]);
            const CText shortName = ShortTableName(name);
            CText fullName(name);
            // A name without a dot is looked up for its qualified form. If the lookup fails the
            // plain name is set again, so nothing it may have left in fullName is used.
            if (name.Find(".", 0, true) < 0 && !FindQualifiedTable(name, &fullName)) {
                fullName.AssignText(name);
            }
            CText alias;
            bool made = false;
            // One alias serves a table in all its joins: with A-B and B-C, the second join finds
            // the alias that the first one made for B, and B is registered once.
            if (!FindAlias(fullName, &alias)) {
                MakeAlias(shortName, &alias);
                AddAlias(shortName, alias, fullName);
                made = true;
            }
            numbers[side] = builder.AddTable(DriverName(fullName), alias);
            if (made) {
                registered.push_back({fullName, alias, numbers[side]});
            }
        }
        const uint32_t firstColumn = builder.AddColumn(DriverName(FieldText(join.firstColumn)));
        const uint32_t secondColumn = builder.AddColumn(DriverName(FieldText(join.secondColumn)));
        int32_t answer = 0;
        if (join.joinType == kJoinLeftOuter) {
            answer = builder.AddOuterJoin(numbers[0], firstColumn, numbers[1], secondColumn);
        } else if (join.joinType == kJoinRightOuter) {
            // The sides are swapped so that the table whose rows are all kept comes first, as for
            // a left join: A right outer B is handed over as B left outer A.
            answer = builder.AddOuterJoin(numbers[1], secondColumn, numbers[0], firstColumn);
        } else {
            // Both tables already have a number and an alias here, but no join connects them.
            // Skipping the rest avoids a second error for the same join.
            ReportError(kInvalidOuterJoin);
            continue;
        }
        // A refused join is reported but does not end the loop, so later joins are still collected
        // and can report their own errors.
        if (answer == TOuterJoinBuilder::kInnerToTwoOuter) {
            ReportError(kInnerToTwoOuterTables);
        } else if (answer == TOuterJoinBuilder::kCycle) {
            ReportError(kCyclicOuterJoin);
        } else if (answer != TOuterJoinBuilder::kJoined) {
            ReportError(kInvalidOuterJoin);
        }
    }

    const TDriverSupport support = GetDriverSupport();
    // Two tables need a single join, while a third in the same tree nests one join in another. The
    // clause is written even if the driver denies support; only the log tells.
    if (odbc && builder.LargestTree() > 2 && !support.nestedOuterJoins && GetLoggingLevel() >= 3) {
        WriteDebugLine(
            "[Warning] SQL contains nested ODBC outer join, driver reports nested joins "
            "unsupported");
    }
    builder.BuildJoinTrees();
    builder.ReorderJoinTrees();
    // Only an ODBC driver is asked whether it knows right joins; for JDBC they are used without
    // asking.
    if (!odbc || support.rightOuterJoins) {
        builder.UseRightJoins();
    }
    if (builder.CountLeftNested() > 0 && GetLoggingLevel() >= 3) {
        WriteDebugLine("[Warning] ODBC outer join not fully ODBC-syntax compliant");
    }
    const CText clause = builder.EmitText(true);
    // ODBC adds the clause to what the table list already holds, while JDBC replaces the list.
    if (odbc) {
        tableList_.AppendText(clause);
    } else {
        tableList_.AssignText(clause);
    }

    // A table whose join was refused has its alias already, so the table list would skip it:
    // it stands here on its own instead of vanishing from the FROM list.
    CTextArray tables;
    search_->GetTables(tables);
    for (const Registered& table : registered) {
        if (builder.HasTable(table.number)) {
            continue;
        }
        // Only a table that the search itself lists under this full name is put back; one named by
        // the join criteria alone stays out.
        bool listed = false;
        for (uint32_t i = 0; i < tables.GetCount() && !listed; ++i) {
            const CText* name = tables.GetTextAt(i);
            listed = name != nullptr &&
                     AsciiCompareNoCase(name->GetString(), table.fullName.GetString()) == 0;
        }
        if (!listed) {
            continue;
        }
        // The clause can be empty when every join was refused, and the list must not start with a
        // comma.
        if (!tableList_.IsEmpty()) {
            tableList_.AppendChar(',');
        }
        tableList_.AppendText(DriverName(table.fullName)).AppendChar(' ').AppendText(table.alias);
    }
    tables.DeleteAll();
}

// --- ODBC ---

TODBCSelectGenerator::TODBCSelectGenerator(TQueryThread* request,
                                           TSearchSpecification* specification,
                                           TDataSource* dataSource)
    : TSQLSelectGenerator(request, specification, dataSource) {}

TODBCSelectGenerator::~TODBCSelectGenerator() = default;

void TODBCSelectGenerator::OperatorText(CText* out, uint32_t joinType) {
    if (IsOuterJoin(joinType) && !IsFirstGroup(dataSource_) && IsOracle(dataSource_)) {
        out->AppendString("(+)");
        return;
    }
    TSQLSelectGenerator::OperatorText(out, joinType);
}

void TODBCSelectGenerator::BuildOuterJoins() {
    // These DBMSs get their outer joins from BuildJoinCondition instead.
    if (IsFirstGroup(dataSource_) || IsOracle(dataSource_)) {
        return;
    }
    BuildOuterJoinClause(true);
}

void TODBCSelectGenerator::BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) {
    // Every join that is not an equal join is an outer join here, as in BuildOuterJoins.
    if (join.joinType == kJoinEqual || IsFirstGroup(dataSource_)) {
        TSQLSelectGenerator::BuildJoinCondition(join, out);
        return;
    }
    if (IsOracle(dataSource_)) {
        // The marker belongs to the side that may lack a matching row: a left outer join gives the
        // form a.x=b.y(+), a right outer join a.x(+)=b.y.
        AppendJoinColumns(join, out, join.joinType == kJoinRightOuter ? "(+)" : "", "=",
                          join.joinType == kJoinLeftOuter ? "(+)" : "");
    }
    // Any other DBMS has the join in the FROM list.
}

// --- JDBC ---

TJDBCSelectGenerator::TJDBCSelectGenerator(TQueryThread* request,
                                           TSearchSpecification* specification,
                                           TDataSource* dataSource)
    : TSQLSelectGenerator(request, specification, dataSource) {}

TJDBCSelectGenerator::~TJDBCSelectGenerator() = default;

void TJDBCSelectGenerator::OperatorText(CText* out, uint32_t joinType) {
    // Unlike the ODBC generator, this one has no case for the SQL Server family, whose outer joins
    // go into the FROM list like those of other DBMSs.
    if (IsOuterJoin(joinType) && IsOracle(dataSource_)) {
        out->AppendString("(+)");
        return;
    }
    TSQLSelectGenerator::OperatorText(out, joinType);
}

void TJDBCSelectGenerator::BuildOuterJoins() {
    if (IsOracle(dataSource_)) {
        return;
    }
    BuildOuterJoinClause(false);
}

void TJDBCSelectGenerator::BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) {
    // Oracle is tested before the join type, so equal joins pass here as well, with both markers
    // empty and a plain "=".
    if (IsOracle(dataSource_)) {
        AppendJoinColumns(join, out, join.joinType == kJoinRightOuter ? "(+)" : "", "=",
                          join.joinType == kJoinLeftOuter ? "(+)" : "");
        return;
    }
    // Any other join type adds nothing, because BuildOuterJoinClause has already handled it.
    if (join.joinType == kJoinEqual) {
        TSQLSelectGenerator::BuildJoinCondition(join, out);
    }
}

// --- Oracle call interface ---

TOCISelectGenerator::TOCISelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLSelectGenerator(request, specification, dataSource) {}

TOCISelectGenerator::~TOCISelectGenerator() = default;

void TOCISelectGenerator::OperatorText(CText* out, uint32_t joinType) {
    // No DBMS test is needed, as this interface speaks to Oracle only.
    if (IsOuterJoin(joinType)) {
        out->AppendString("(+)");
        return;
    }
    TSQLSelectGenerator::OperatorText(out, joinType);
}

void TOCISelectGenerator::BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) {
    // Equal joins come through here too and get no marker on either side.
    AppendJoinColumns(join, out, join.joinType == kJoinRightOuter ? "(+)" : "", "=",
                      join.joinType == kJoinLeftOuter ? "(+)" : "");
}

// --- Factory ---

TQueryGenerator* CreateSelectGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification,
                                       TDataSource* dataSource) {
    // The cast also gives null for a null specification, so both cases end in the same answer.
    auto* search = dynamic_cast<TSearchSpecification*>(specification);
    if (search == nullptr) {
        return nullptr;
    }
    switch (kind) {
        case TGeneratorKind::SelectODBC:
            return new (std::nothrow) TODBCSelectGenerator(request, search, dataSource);
        case TGeneratorKind::SelectJDBC:
            return new (std::nothrow) TJDBCSelectGenerator(request, search, dataSource);
        case TGeneratorKind::SelectOCI:
            return new (std::nothrow) TOCISelectGenerator(request, search, dataSource);
        case TGeneratorKind::SelectSQL:
            return new (std::nothrow) TSQLSelectGenerator(request, search, dataSource);
        default:
            return nullptr;
    }
}
