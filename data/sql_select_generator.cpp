/*
 * Builds a Search action into the text of one SELECT and a matching row count, then runs them.
 * Generate empties the clause texts and the alias table, lets each Build method fill its own
 * clause member, and joins the filled ones in the order SQL demands. Table references go through
 * the shared alias table while the clauses are built, and ApplyAliases works on the finished text
 * at the end. Execute relies on a preceding Generate, since it sends texts that were built there.
 * Subclasses can replace the outer-join, join-condition and count steps without touching the
 * assembly.
 */
#include "data/sql_select_generator.h"

#include <cstring>

#include "data/catalog_records.h"
#include "data/data_source.h"
#include "data/odbc_data_source.h"
#include "engine/query_thread.h"
#include "model/search_action.h"

namespace {

constexpr uint32_t kKindODBC = MakeTypeCode("odbc");

// The aggregate functions a driver of the minimum grammar may lack.
bool IsAggregateCall(const CText& column) {
    // An empty column is never a call. For COUNT(*) the bracket is at index 5, so the five
    // characters before it are compared with the names. COUNTER(x) gives length 7 and matches
    // none, because the length must agree as well as the letters.
    if (column.IsEmpty()) {
        return false;
    }
    const char* text = column.GetString();
    const char* open = std::strchr(text, '(');
    if (open == nullptr || std::strchr(open, ')') == nullptr) {
        return false;
    }
    const size_t length = static_cast<size_t>(open - text);
    for (const char* name : {"MAX", "MIN", "SUM", "AVG", "COUNT"}) {
        if (std::strlen(name) == length && std::strncmp(text, name, length) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the text can stand unquoted as a column alias: a letter or '_', then letters, digits
// and '_'.
bool IsPlainIdentifier(const CText& text) {
    if (text.IsEmpty()) {
        return false;
    }
    const char* c = text.GetString();
    // The ranges are tested by hand, so the locale has no say and an accented letter counts as not
    // plain. Total_1 passes, while 1st fails on its first character and COUNT(*) fails at the
    // bracket.
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_')) {
        return false;
    }
    for (++c; *c != '\0'; ++c) {
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
              *c == '_')) {
            return false;
        }
    }
    return true;
}

// The heading in double quotes, any inside doubled.
CText QuotedHeading(const CText& heading) {
    CText quoted;
    quoted.AppendChar('"');
    for (const char* c = heading.GetString(); *c != '\0'; ++c) {
        // Doubling keeps an inner quote from ending the quoted name early: a"b becomes "a""b".
        if (*c == '"') {
            quoted.AppendChar('"');
        }
        quoted.AppendChar(*c);
    }
    quoted.AppendChar('"');
    return quoted;
}

}  // namespace

TSQLSelectGenerator::TSQLSelectGenerator(TQueryThread* request, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLSearchGenerator(request, specification, dataSource) {}

TSQLSelectGenerator::~TSQLSelectGenerator() = default;

void TSQLSelectGenerator::Generate() {
    TSQLQueryGenerator::Generate();
    // The builders mostly append, so without this clearing a second Generate would repeat each
    // clause after the text of the first.
    ResetAliases();
    tableList_.Clear();
    selectList_.Clear();
    whereText_.Clear();
    joinConditions_.Clear();
    orderBy_.Clear();
    groupBy_.Clear();
    having_.Clear();
    distinct_.Clear();
    countStatement_.Clear();
    whereDroppedEmpty_ = 0;

    // The start row belongs to a running request, so it is expanded and handed over only when
    // there is one.
    if (request_ != nullptr) {
        CText startRow;
        search_->GetStartRow(startRow);
        ExpandText(&startRow);
        request_->SetStartRowText(startRow);
    }

    // Outer-join tables take their aliases first, so the table list skips them and follows the
    // outer-join clause.
    BuildOuterJoins();
    BuildTableList(true);
    BuildColumnList();
    BuildJoinConditions();
    BuildWhere(true);
    BuildOrderBy();
    BuildGroupBy();
    BuildHaving();
    BuildDistinct();
    // The count reuses the table list, the WHERE text and the join conditions, so it has to come
    // after the steps that fill them.
    BuildCountQuery();
    if (dataSource_ != nullptr) {
        dataSource_->SetCountPending(search_->GetTotalRows() != 0);
    }

    // A SELECT needs at least one column and one table. Without them no statement is assembled
    // here, and BuildCountQuery applies the same test to its own text.
    if (selectList_.IsEmpty() || tableList_.IsEmpty()) {
        return;
    }
    statement_.AssignString("SELECT ");
    statement_.AppendText(distinct_).AppendText(selectList_);
    statement_.AppendString(" FROM ").AppendText(tableList_);
    if (!whereText_.IsEmpty()) {
        statement_.AppendString(" WHERE ").AppendText(whereText_);
    }
    if (!joinConditions_.IsEmpty()) {
        // The join conditions share the WHERE clause with the criteria. With criteria present they
        // follow as " AND ((...))"; without any they have to open the clause themselves with "
        // WHERE ".
        statement_.AppendString(whereText_.IsEmpty() ? " WHERE " : " AND ");
        statement_.AppendText(joinConditions_);
    }
    if (!groupBy_.IsEmpty()) {
        statement_.AppendString(" GROUP BY ").AppendText(groupBy_);
    }
    if (!having_.IsEmpty()) {
        statement_.AppendString(" HAVING ").AppendText(having_);
    }
    if (!orderBy_.IsEmpty()) {
        statement_.AppendString(" ORDER BY ").AppendText(orderBy_);
    }
    // Runs last because it needs the whole text, with the prefixes of all clauses in place.
    ApplyAliases(&statement_);
}

int16_t TSQLSelectGenerator::Execute() {
    // The refusal comes before the count query, so a refused action sends nothing to the data
    // source.
    if (RefuseNotNumber()) {
        return kDataSourceGeneralError;
    }
    if (search_->GetTotalRows() != 0 && dataSource_ != nullptr) {
        dataSource_->RunCountQuery(&countStatement_);
    }
    return TSQLSearchGenerator::Execute();
}

void TSQLSelectGenerator::BuildOuterJoins() {}

void TSQLSelectGenerator::BuildCountQuery() {
    if (selectList_.IsEmpty() || tableList_.IsEmpty()) {
        return;
    }
    // Distinct, grouping, HAVING and ordering take no part in this text.
    countStatement_.AssignString("SELECT ");
    countStatement_.AppendString("COUNT(*)");
    countStatement_.AppendString(" FROM ").AppendText(tableList_);
    if (!whereText_.IsEmpty()) {
        countStatement_.AppendString(" WHERE ").AppendText(whereText_);
    }
    if (!joinConditions_.IsEmpty()) {
        countStatement_.AppendString(whereText_.IsEmpty() ? " WHERE " : " AND ");
        countStatement_.AppendText(joinConditions_);
    }
    ApplyAliases(&countStatement_);
}

void TSQLSelectGenerator::BuildJoinCondition(const TJoinCriteriaRec& join, CText* out) {
    // With an operator text of "=" the result has the form (first=second), each column carrying
    // its table's prefix. An empty operator text adds nothing between the columns.
    CText middle;
    OperatorText(&middle, join.joinType);
    AppendJoinColumns(join, out, "", middle.IsEmpty() ? "" : middle.GetString(), "");
}

void TSQLSelectGenerator::AppendJoinColumns(const TJoinCriteriaRec& join, CText* out,
                                            const char* afterFirst, const char* middle,
                                            const char* afterSecond) const {
    // The brackets keep the condition whole when others are joined to it with AND. The three text
    // arguments are written exactly as passed, so the caller supplies any spaces it needs.
    out->AppendChar('(');
    AppendAliasPrefix(out, FieldText(join.firstTable));
    out->AppendText(DriverName(FieldText(join.firstColumn)))
        .AppendString(afterFirst)
        .AppendString(middle);
    AppendAliasPrefix(out, FieldText(join.secondTable));
    out->AppendText(DriverName(FieldText(join.secondColumn))).AppendString(afterSecond);
    out->AppendChar(')');
}

bool TSQLSelectGenerator::IsJoinExcluded(const TJoinCriteriaRec& join) {
    // Only the top byte counts: 0x01000000 shifts down to 1 and excludes the join, while
    // 0x00000001 shifts down to 0 and keeps it.
    return (join.selfJoin >> 24) != 0;
}

void TSQLSelectGenerator::BuildColumnList() {
    CSearchColumnArray columns;
    search_->GetSearchColumns(columns);
    // Lives for one pass over the columns, which limits the aggregate warning to one per generated
    // statement.
    bool warned = false;
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        const TSearchColumnRec& record = columns.At(i);
        if (i > 0) {
            selectList_.AppendChar(',');
        }
        // The text as written is kept apart from the expanded copy, because the aggregate check
        // looks at what stands in the action and not at what its meta tags produce.
        const CText written = FieldText(record.columnName);
        CheckAggregate(written, &warned);
        CText column(written);
        ExpandText(&column);
        CText alias = FieldText(record.columnAlias);
        // A heading made of COUNT(*) or SUM(DISTINCT x) is no identifier: unquoted it would
        // break the statement.
        if (alias.IsEmpty() && MakeColumnHeading(&column, &alias) && !IsPlainIdentifier(alias)) {
            alias = DriverName(QuotedHeading(alias));
        }
        CText table = FieldText(record.tableName);
        // A record without a table leaves the column to be resolved. Both texts are passed by
        // pointer, so the prefix and the column may be written only after this call.
        if (table.IsEmpty()) {
            ResolveColumn(&column, &table);
        }
        AppendAliasPrefix(&selectList_, table);
        selectList_.AppendText(DriverName(column));
        if (!alias.IsEmpty() && WritesColumnAliases()) {
            selectList_.AppendString(" AS ").AppendText(alias);
        }
    }
}

bool TSQLSelectGenerator::WritesColumnAliases() const {
    if (request_ == nullptr) {
        return true;
    }
    // The request's current data source; the action's own one while the request has none.
    TDataSource* current = AsDataSource(request_->GetResultSource());
    if (current == nullptr) {
        current = dataSource_;
    }
    // With neither a current data source nor one of the action's own, no aliases are written.
    return current != nullptr && current->GetStatisticsFlag();
}

void TSQLSelectGenerator::CheckAggregate(const CText& writtenColumn, bool* warned) const {
    // The tests run from left to right, so the data source is known to exist before its kind is
    // read, and the column text is examined only when a warning could still be written.
    // Conformance 0 is the value that triggers it.
    if (*warned || request_ == nullptr || GetLoggingLevel() < 2 || dataSource_ == nullptr ||
        dataSource_->GetKindCode() != kKindODBC || GetDriverSupport().sqlConformance != 0 ||
        !IsAggregateCall(writtenColumn)) {
        return;
    }
    WriteDebugLine("[Warning] The ODBC driver may not support all aggregate functions");
    *warned = true;
}

void TSQLSelectGenerator::BuildJoinConditions() {
    CJoinCriteriaArray joins;
    search_->GetJoinCriteria(joins);
    CText all;
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const TJoinCriteriaRec& join = joins.At(i);
        // An excluded join is dropped before its condition is built, so it leaves neither text nor
        // separator.
        if (IsJoinExcluded(join)) {
            continue;
        }
        CText condition;
        BuildJoinCondition(join, &condition);
        // The base BuildJoinCondition writes at least its brackets, so this matters for overrides
        // that leave the text empty.
        if (condition.IsEmpty()) {
            continue;
        }
        // The separator depends on the text so far and not on the index, because joins may be
        // skipped. If the first of three is excluded, the second still starts the list without a
        // stray AND.
        if (!all.IsEmpty()) {
            all.AppendString(" AND ");
        }
        all.AppendText(condition);
    }
    // The outer brackets make the list one unit: two joins give ((a=b) AND (c=d)). With no
    // conditions the member stays empty, and Generate then adds no keyword for it.
    if (!all.IsEmpty()) {
        joinConditions_.AssignString("(").AppendText(all).AppendChar(')');
    }
}

void TSQLSelectGenerator::BuildOrderBy() {
    COrderInfoArray orders;
    search_->GetOrderColumns(orders);
    for (uint32_t i = 0; i < orders.GetCount(); ++i) {
        const TOrderInfoRec& record = orders.At(i);
        // No record is skipped in this loop, so the index alone decides about the comma.
        if (i > 0) {
            orderBy_.AppendChar(',');
        }
        CText column = FieldText(record.columnName);
        ExpandText(&column);
        CText table = FieldText(record.tableName);
        if (table.IsEmpty()) {
            ResolveColumn(&column, &table);
        }
        AppendAliasPrefix(&orderBy_, table);
        orderBy_.AppendText(DriverName(column));
        // The direction is written for both cases, so the result does not lean on the database's
        // default. Two records may give "a ASC,b DESC".
        orderBy_.AppendString(ReadFlag(record.ascending) ? " ASC" : " DESC");
    }
}

void TSQLSelectGenerator::BuildGroupBy() {
    CColumnReferenceArray groups;
    search_->GetGroupColumns(groups);
    for (uint32_t i = 0; i < groups.GetCount(); ++i) {
        const TColumnRefRec& record = groups.At(i);
        if (i > 0) {
            groupBy_.AppendChar(',');
        }
        CText column = FieldText(record.columnName);
        ExpandText(&column);
        CText table = FieldText(record.tableName);
        if (table.IsEmpty()) {
            // Columns are resolved and prefixed in the same steps as in the select list, so a
            // grouped column refers to its table in the same way there and here.
            ResolveColumn(&column, &table);
        }
        AppendAliasPrefix(&groupBy_, table);
        groupBy_.AppendText(DriverName(column));
    }
}

void TSQLSelectGenerator::BuildHaving() {
    CCriteriaArray having;
    search_->GetHavingCriteria(having);
    // The criteria text goes straight into the member; if it stays empty, Generate leaves out the
    // HAVING keyword too.
    BuildCriteria(having, true, &having_);
}

void TSQLSelectGenerator::BuildDistinct() {
    if (search_->GetDistinctRows() != 0) {
        // The trailing space is needed, since the select list is appended directly after this
        // text.
        distinct_.AssignString(" DISTINCT ");
    }
}

TSQLSelectGenerator::TDriverSupport TSQLSelectGenerator::GetDriverSupport() const {
    TDriverSupport support;
    // What the driver reported when the data source connected.
    if (const auto* odbc = dynamic_cast<const TODBCDataSource*>(dataSource_)) {
        support.sqlConformance = odbc->GetSqlConformance();
        support.rightOuterJoins = odbc->HasRightOuterJoins();
        support.nestedOuterJoins = odbc->HasNestedOuterJoins();
    }
    return support;
}
