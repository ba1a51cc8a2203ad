/*
 * Builds INSERT, UPDATE and DELETE text from an action's records, runs it, and ends a request's
 * transaction. Generate clears the generator's text members, fills them part by part (tables,
 * columns and values or SET items, condition) and joins them into statement_ only when the
 * required parts are there. It also sets refuseStatement_, which the shared Execute reads, so
 * Generate has to run first. A value gets its column and table from ReadValueColumn, and
 * PrepareValue then works on its text and decides whether it may stand without quotes. The factory
 * at the end picks the generator by the kind and the action's dynamic type.
 */
#include "data/dml_generators.h"

#include <new>
#include <string>

#include "data/catalog_records.h"
#include "data/data_source.h"
#include "engine/query_thread.h"
#include "model/action_kind.h"
#include "model/modify_actions.h"
#include "model/transaction_actions.h"

namespace {

constexpr uint32_t kKindDAM = MakeTypeCode("dam ");
// Only BuildSetList uses this code: a column of this type counts as text there, so its empty value
// is not turned into NULL unless IsMosselSQL answers true.
constexpr uint32_t kTypeUpperText = MakeTypeCode("TEXT");

constexpr const char kLostCriteriaDetail[] =
    "Every criterion of the action was left out for its empty value; the statement would have "
    "changed every row of the table and was not run.";

// Whether the action's own text reads as one arithmetic expression: numbers, names (columns,
// functions, constants), closed quoted literals, + - * / % and balanced parentheses, commas only
// between a function's arguments. Nothing in it can end the value, the list or the statement.
bool IsValueExpression(const CText& value) {
    const char* text = value.IsEmpty() ? "" : value.GetString();
    const uint32_t length = value.GetCharCount();
    // depth counts the open parentheses. operand turns true at the first number, name or literal,
    // so a text such as "+" or "()" fails at the end although nothing in it is forbidden.
    int32_t depth = 0;
    bool operand = false;
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        const char next = i + 1 < length ? text[i + 1] : 0;
        if (c == '\'') {
            // A quoted literal, its apostrophes doubled inside.
            for (++i;; ++i) {
                // The text ran out inside the literal. Written bare, it would take the following
                // part of the statement into the quotes.
                if (i >= length) {
                    return false;
                }
                // In 'it''s' the doubled apostrophe is passed as one pair and the scan goes on;
                // the last apostrophe has no partner and ends the literal. i then rests on it, and
                // the outer loop steps past it.
                if (text[i] == '\'') {
                    if (i + 1 < length && text[i + 1] == '\'') {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            operand = true;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                   c == '_' || c == '.') {
            operand = true;
        } else if (c == ' ' || c == '\t') {
            continue;
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            return false;  // a comment would swallow the rest of the statement
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%') {
            // A minus or slash gets here only after the comment test above, so the order of the
            // two branches matters: "a--b" is refused while "a - -b" passes.
            continue;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Checked at each ')' and not just at the end: "a) + (b" has as many closing as
            // opening parentheses, but its first one would close a parenthesis of the surrounding
            // statement.
            if (--depth < 0) {
                return false;
            }
        } else if (c != ',' || depth == 0) {
            // Semicolons, double quotes and other characters not named above end here, as does a
            // comma outside parentheses: "round(price,2)" passes, "1,2" is refused because it
            // would add a second value to the list.
            return false;
        }
    }
    return depth == 0 && operand;
}

}  // namespace

// --- TSQLModifyGenerator ---

TSQLModifyGenerator::TSQLModifyGenerator(TQueryThread* request, TDeleteSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLSearchGenerator(request, specification, dataSource), modify_(specification) {}

TSQLModifyGenerator::~TSQLModifyGenerator() = default;

int16_t TSQLModifyGenerator::Execute() {
    // Tested before the base class's Execute, so nothing of a refused statement reaches the data
    // source. Without a request there is nobody to tell, but the caller still gets the error code.
    if (refuseStatement_) {
        if (request_ != nullptr) {
            request_->ReportError(kDataSourceGeneralError, kLostCriteriaDetail);
        }
        return kDataSourceGeneralError;
    }
    const int16_t result = TSQLSearchGenerator::Execute();
    // A statement that failed is not committed, and its own code is returned. The same return
    // serves an action without auto-commit, where a result of 0 says only that the statement ran.
    if (result != 0 || dataSource_ == nullptr || modify_->GetAutoCommit() == 0) {
        return result;
    }
    // The statement's work is not kept until this commit goes through: a failure must not read
    // as success.
    const int16_t committed = dataSource_->CommitAndWait(false);
    if (committed != 0) {
        // The code goes to the data source and to the request's errors before it replaces the
        // statement's 0 as the result.
        dataSource_->NoteError(committed);
        ReportError(committed);
    }
    return committed;
}

void TSQLModifyGenerator::ReadValueColumn(const TValueRec& record, CText* column,
                                          CText* table) const {
    // table is emptied first, so no name from an earlier use can survive. The column's tags are
    // expanded before ResolveColumn, which needs the final name to look up.
    table->Clear();
    column->AssignText(FieldText(record.name));
    ExpandText(column);
    ResolveColumn(column, table);
}

// Decides in three steps: IsLiteralValue makes a proposal and fills facts, the quote flag and the
// column's type may override it, and the last return checks the outcome. False obliges the caller
// to quote the value.
bool TSQLModifyGenerator::PrepareValue(CText* value, const CText& column, const CText& table,
                                       bool quote) {
    // The criteria's preparation reads its column from a criteria record.
    TCriteriaRec record = EmptyRecord<TCriteriaRec>();
    CutFieldText(record.columnName, column);
    CutFieldText(record.tableName, table);
    const uint32_t type = ColumnType(table, column);
    TValueFacts facts;
    // A value to be stored is judged like the right side of an equals comparison, so it follows
    // the same rules as a criterion's value.
    bool leaveUnquoted = IsLiteralValue(value, quote, type, sqlcode::kEqual, record, &facts);
    if (!quote) {
        leaveUnquoted = true;
    }
    // This has to follow the test of the quote flag: on such a data source even a value whose flag
    // is clear gets its quotes.
    if (type == kColumnVarChar && dataSource_ != nullptr &&
        dataSource_->GetKindCode() == kKindDAM) {
        leaveUnquoted = false;
    }
    if (!leaveUnquoted) {
        return false;
    }
    // An expression the action marked as SQL computes the number itself (2*3, price*1.1).
    return MayStandUnquoted(facts, quote) ||
           (!quote && !facts.expanded && facts.numericColumn && IsValueExpression(*value));
}

// --- TSQLInsertGenerator ---

TSQLInsertGenerator::TSQLInsertGenerator(TQueryThread* request, TInsertSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLModifyGenerator(request, specification, dataSource), insert_(specification) {}

TSQLInsertGenerator::~TSQLInsertGenerator() = default;

void TSQLInsertGenerator::Generate() {
    TSQLQueryGenerator::Generate();
    ResetAliases();
    // The lists are only appended to further on, so a second Generate without this clearing would
    // repeat the columns and values of the first.
    tableList_.Clear();
    columnList_.Clear();
    valuesText_.Clear();
    // An INSERT has no criteria that could be lost, so there is nothing to refuse.
    refuseStatement_ = false;

    BuildTableList(false);
    BuildValueLists();
    // For instance, when every record was left out for its empty value, both lists are empty and
    // no INSERT text is put together.
    if (tableList_.IsEmpty() || columnList_.IsEmpty() || valuesText_.IsEmpty()) {
        return;
    }
    statement_.AssignString("INSERT INTO ");
    statement_.AppendText(tableList_).AppendString(" ");
    statement_.AppendString("(").AppendText(columnList_).AppendString(")");
    statement_.AppendString(" VALUES ");
    statement_.AppendString("(").AppendText(valuesText_).AppendString(")");
}

bool TSQLModifyGenerator::LeavesOut(const TValueRec& record, const CText& value) const {
    return value.IsEmpty() && !ReadFlag(record.includeIfEmpty);
}

void TSQLModifyGenerator::AppendQuoted(CText* out, const CText& value) const {
    // The length is passed along, so the copy does not depend on a terminating zero. An empty
    // value is quoted as an empty string.
    const std::string quoted = QuoteLiteral(
        value.IsEmpty() ? std::string() : std::string(value.GetString(), value.GetCharCount()));
    CText literal;
    literal.AssignBytes(quoted.data(), static_cast<uint32_t>(quoted.size()));
    out->AppendText(literal);
}

// Appends to both lists within the same pass of the loop, which keeps the n-th column matched with
// the n-th value. A record must be skipped before either list is touched.
void TSQLInsertGenerator::BuildValueLists() {
    CValueArray values;
    insert_->GetValues(values);
    const bool mossel = dataSource_ != nullptr && dataSource_->IsMosselSQL();
    bool first = true;
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const TValueRec& record = values.At(i);
        CText column;
        CText table;
        ReadValueColumn(record, &column, &table);
        const bool quote = ReadFlag(record.quoteValue);
        CText value = FieldText(record.value);
        const bool leaveUnquoted = PrepareValue(&value, column, table, quote);
        const bool nullFlag = ReadFlag(record.nullValue);
        // The null flag is looked at first: a record with it set is written as NULL even if its
        // value is empty and IncludeIfEmpty is false.
        if (!nullFlag && LeavesOut(record, value)) {
            continue;
        }

        // The flag decides on the comma, not the index, because record 0 may have been skipped:
        // with a left out and b and c written, the list must read "b,c" and not ",b,c".
        if (!first) {
            columnList_.AppendChar(',');
            valuesText_.AppendChar(',');
        }
        first = false;
        columnList_.AppendText(DriverName(column));

        // An empty value that gets this far has IncludeIfEmpty set. It becomes NULL in a column
        // that is not text, and in any column when IsMosselSQL answers true.
        const bool useNull =
            nullFlag || (value.IsEmpty() && (mossel || !IsTextColumn(table, column)));
        if (useNull) {
            if (dataSource_ != nullptr) {
                dataSource_->GetNullLiteral(&valuesText_);
            }
        } else if (leaveUnquoted) {
            valuesText_.AppendText(value);
        } else {
            AppendQuoted(&valuesText_, value);
        }
    }
}

// --- TSQLUpdateGenerator ---

TSQLUpdateGenerator::TSQLUpdateGenerator(TQueryThread* request, TUpdateSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLModifyGenerator(request, specification, dataSource), update_(specification) {}

TSQLUpdateGenerator::~TSQLUpdateGenerator() = default;

void TSQLUpdateGenerator::Generate() {
    TSQLQueryGenerator::Generate();
    ResetAliases();
    tableList_.Clear();
    setList_.Clear();
    whereText_.Clear();
    whereDroppedEmpty_ = 0;

    BuildTableList(false);
    BuildSetList();
    BuildWhere(false);
    // Asked after BuildWhere, whose outcome it judges, and before the early return, so the flag
    // belongs to this run on both paths. The statement's text is still built when it is true;
    // Execute is what holds it back.
    refuseStatement_ = WhereLostAllCriteria();
    if (tableList_.IsEmpty() || setList_.IsEmpty()) {
        return;
    }
    // Two blanks before SET, as the server always wrote it.
    statement_.AssignString("UPDATE ");
    statement_.AppendText(tableList_).AppendString(" ").AppendString(" SET ").AppendText(setList_);
    if (!whereText_.IsEmpty()) {
        statement_.AppendString(" WHERE ").AppendText(whereText_);
    }
}

void TSQLUpdateGenerator::BuildSetList() {
    CValueArray values;
    update_->GetValues(values);
    const bool mossel = dataSource_ != nullptr && dataSource_->IsMosselSQL();
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const TValueRec& record = values.At(i);
        CText column;
        CText table;
        ReadValueColumn(record, &column, &table);
        CText value;
        // Starts as true for the null branch below, where the literal has to stand bare: in quotes
        // it would be stored as text.
        bool leaveUnquoted = true;
        if (ReadFlag(record.nullValue)) {
            if (dataSource_ != nullptr) {
                dataSource_->GetNullLiteral(&value);
            }
        } else {
            value = FieldText(record.value);
            leaveUnquoted = PrepareValue(&value, column, table, ReadFlag(record.quoteValue));
            // Comes after PrepareValue, so a value whose tags expanded to nothing counts as empty
            // too, and before setList_ is touched, so a skipped record leaves no stray comma or
            // column name.
            if (LeavesOut(record, value)) {
                continue;
            }
            // Unlike Insert, a `text` column takes NULL for an empty value here.
            const uint32_t type = ColumnType(table, column);
            const bool textColumn =
                type == kTypeUpperText || type == kColumnVarChar || type == kColumnLongChar;
            if (value.IsEmpty() && (mossel || !textColumn)) {
                if (dataSource_ != nullptr) {
                    dataSource_->GetNullLiteral(&value);
                }
                // PrepareValue's answer was about the empty text. The value is now the NULL
                // literal, which must not be quoted.
                leaveUnquoted = true;
            }
        }
        // Looks at the list built so far, not at the index, since the first records may have been
        // skipped.
        if (!setList_.IsEmpty()) {
            setList_.AppendChar(',');
        }
        setList_.AppendText(DriverName(column));
        // The helper that writes comparisons writes the assignment as well, with the equals code
        // as its operator.
        AppendComparison(&setList_, sqlcode::kEqual, &value, leaveUnquoted);
    }
}

// --- TSQLDeleteGenerator ---

TSQLDeleteGenerator::TSQLDeleteGenerator(TQueryThread* request, TDeleteSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLModifyGenerator(request, specification, dataSource) {}

TSQLDeleteGenerator::~TSQLDeleteGenerator() = default;

void TSQLDeleteGenerator::Generate() {
    TSQLQueryGenerator::Generate();
    ResetAliases();
    tableList_.Clear();
    whereText_.Clear();
    whereDroppedEmpty_ = 0;

    BuildTableList(false);
    BuildWhere(false);
    // Set before the return below, so a flag from an earlier run cannot outlive this one.
    refuseStatement_ = WhereLostAllCriteria();
    if (tableList_.IsEmpty()) {
        return;
    }
    // A DELETE without criteria ends in a blank, one with criteria has two before WHERE.
    statement_.AssignString("DELETE FROM ");
    statement_.AppendText(tableList_).AppendString(" ");
    if (!whereText_.IsEmpty()) {
        statement_.AppendString(" WHERE ").AppendText(whereText_);
    }
}

// --- TSQLTransactionGenerator ---

TSQLTransactionGenerator::TSQLTransactionGenerator(TQueryThread* request,
                                                   TQuerySpecification* specification,
                                                   TDataSource* dataSource)
    : TSQLQueryGenerator(request, specification, dataSource) {
    enabled_ = false;
}

TSQLTransactionGenerator::~TSQLTransactionGenerator() = default;

int16_t TSQLTransactionGenerator::Execute() {
    // Begin Transaction, or a generator without a specification, leaves here without touching the
    // data source or the request.
    if (specification_ == nullptr || specification_->GetKind() != kKindEndTransaction) {
        return 0;
    }
    return EndTransaction();
}

int16_t TSQLTransactionGenerator::EndTransaction() {
    int16_t result = 0;
    // Every kind keeps the code of its commit or roll back, rolls back a failed commit and
    // reports the failure itself.
    if (dataSource_ != nullptr && dataSource_->EndTransaction(commit_)) {
        // Read only when the data source's EndTransaction answers true; otherwise the result stays
        // 0.
        result = dataSource_->GetLastTransactionResult();
    }
    // Done whatever the result, even without a data source: a failed commit has been rolled back,
    // so the request must not go on as if its transaction were open.
    if (request_ != nullptr) {
        request_->SetTransactionOpen(false);
    }
    return result;
}

// --- Factory ---

TQueryGenerator* CreateModifyGenerator(TGeneratorKind kind, TQueryThread* request,
                                       TQuerySpecification* specification,
                                       TDataSource* dataSource) {
    switch (kind) {
        case TGeneratorKind::Insert:
            // The second cast turns away an Update action that arrives with the Insert kind, so it
            // cannot be run as an INSERT.
            if (auto* insert = dynamic_cast<TInsertSpecification*>(specification);
                insert != nullptr &&
                dynamic_cast<TUpdateSpecification*>(specification) == nullptr) {
                return new (std::nothrow) TSQLInsertGenerator(request, insert, dataSource);
            }
            return nullptr;
        case TGeneratorKind::Update:
            if (auto* update = dynamic_cast<TUpdateSpecification*>(specification)) {
                return new (std::nothrow) TSQLUpdateGenerator(request, update, dataSource);
            }
            return nullptr;
        case TGeneratorKind::Delete:
            // An Insert action converts to TDeleteSpecification too, as the constructor of
            // TSQLInsertGenerator shows. Without the second cast, a kind that does not match its
            // action could turn an insert into a DELETE.
            if (auto* remove = dynamic_cast<TDeleteSpecification*>(specification);
                remove != nullptr &&
                dynamic_cast<TInsertSpecification*>(specification) == nullptr) {
                return new (std::nothrow) TSQLDeleteGenerator(request, remove, dataSource);
            }
            return nullptr;
        case TGeneratorKind::Transaction: {
            if (specification == nullptr) {
                return nullptr;
            }
            auto* generator =
                new (std::nothrow) TSQLTransactionGenerator(request, specification, dataSource);
            auto* close = dynamic_cast<TTransCloseSpecification*>(specification);
            // An action that is not a TTransCloseSpecification keeps the default false, which
            // means roll back and not commit.
            if (generator != nullptr && close != nullptr) {
                generator->SetCommit(close->IsCommit());
            }
            return generator;
        }
        default:
            return nullptr;
    }
}
