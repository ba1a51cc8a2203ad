/*
 * Builds the parts of a Search's SQL, namely table list, criteria and row limits, and runs the
 * finished statement. BuildTableList gives the tables their aliases, which the criteria and
 * ApplyAliases look up later, so it has to run first when aliases are wanted. BuildCriteria takes
 * each record through expansion, type lookup and literal formatting; what is learnt about a value
 * travels in TValueFacts and decides whether it may stand bare or must be quoted. A value that is
 * no number for a number column is remembered in notNumberColumn_, and Execute then refuses to run
 * the statement.
 */
#include "data/sql_search_generator.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "data/data_source.h"
#include "data/odbc_data_source.h"
#include "data/result_array.h"
#include "engine/calc_evaluator.h"
#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/variable.h"
#include "model/search_action.h"

namespace {

constexpr uint32_t kTypeUpperText = MakeTypeCode("TEXT");
constexpr uint32_t kTypeMoney = MakeTypeCode("mone");
constexpr uint32_t kKindDAM = MakeTypeCode("dam ");
// MaxRows at or above this, read as unsigned, was written as a negative number.
constexpr uint32_t kNegativeRows = 0x80000000u;

// The types whose decimal character is converted for the database. Integers are left out, as they
// have none.
bool IsNumericType(uint32_t type) {
    return type == kColumnDecimal || type == kColumnFloat || type == kColumnDouble ||
           type == kTypeMoney;
}

// Numeric columns as far as bare values go: the decimal kinds and the integers.
bool IsNumericColumnType(uint32_t type) {
    return IsNumericType(type) || type == kColumnLong || type == kColumnShort;
}

// Values for these operators skip formatting by column type and the not-a-number refusal: a LIKE
// pattern may be a mere fragment of a value, and a null test uses no value.
bool IsLikeOrNullOperator(uint32_t op) {
    return op == sqlcode::kContains || op == sqlcode::kBeginsWith || op == sqlcode::kEndsWith ||
           op == sqlcode::kIsNull || op == sqlcode::kIsNotNull;
}

// Copies by length, so a zero byte inside the text does not cut it short.
std::string Std(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// The dot counts as a name character, so a dotted name is seen as one word. Bytes from 0x80 up let
// UTF-8 names through; the cast is needed because plain char may be signed.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

void TrimBlanks(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The escape character of a LIKE pattern made from a value: neither PostgreSQL nor MariaDB reads
// it as an escape of their own inside the literal, whatever their settings.
constexpr char kLikeEscape = '!';

// Escapes the value's LIKE wildcards (and the escape character itself) so that they match only
// themselves; true when the pattern needs the escape clause: for one of them, or for a
// backslash, which PostgreSQL and MariaDB read as the pattern's escape without the clause.
bool EscapeLikeWildcards(std::string* text) {
    if (text->find_first_of("%_!\\") == std::string::npos) {
        return false;
    }
    std::string escaped;
    escaped.reserve(text->size() + 8);
    for (char c : *text) {
        // "50%!" becomes "50!%!!". A backslash is copied unchanged; it merely makes the result
        // true, so that the escape clause is written.
        if (c == '%' || c == '_' || c == kLikeEscape) {
            escaped += kLikeEscape;
        }
        escaped += c;
    }
    *text = std::move(escaped);
    return true;
}

// A name's part: every quote character doubled, the whole between quote characters.
std::string QuoteText(const std::string& text, char quote) {
    std::string quoted(1, quote);
    for (char c : text) {
        quoted += c;
        if (c == quote) {
            quoted += quote;
        }
    }
    quoted += quote;
    return quoted;
}

// A dotted name of bare and '"'-quoted parts from `at`, written with the quote into out; false
// (out undefined) when the text there is not such a name. `at` ends after it.
bool RequoteDottedName(const std::string& text, size_t* at, char quote, std::string* out) {
    // Reads one part per turn. "a""b".c has the parts a"b and c; only the first was quoted, so
    // only that one is written with the new quote.
    size_t i = *at;
    for (;;) {
        if (i < text.size() && text[i] == '"') {
            std::string part;
            bool closed = false;
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') {
                    part += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    part += '"';
                    ++i;
                } else {
                    closed = true;
                    ++i;
                    break;
                }
            }
            if (!closed) {
                return false;
            }
            *out += QuoteText(part, quote);
        } else {
            const size_t start = i;
            // IsNameChar accepts the dot, so it has to be excluded here for the parts to be read
            // one by one.
            while (i < text.size() && text[i] != '.' && IsNameChar(text[i])) {
                ++i;
            }
            // An empty part, as in "a..b" or a trailing dot, makes the text no name.
            if (i == start) {
                return false;
            }
            *out += text.substr(start, i - start);
        }
        if (i >= text.size() || text[i] != '.') {
            break;
        }
        *out += '.';
        ++i;
    }
    *at = i;
    return true;
}

// The heading row of a Search result comes from the action's selected columns.
bool ReadSelectedColumns(TQuerySpecification* action, std::vector<TSearchColumnRef>* out) {
    // An action of another class gives null here and therefore no heading columns.
    auto* search = dynamic_cast<TSearchSpecification*>(action);
    if (search == nullptr || out == nullptr) {
        return false;
    }
    CSearchColumnArray columns;
    search->GetSearchColumns(columns);
    out->clear();
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        const TSearchColumnRec& record = columns.At(i);
        out->push_back({FieldText(record.columnName), FieldText(record.tableName),
                        FieldText(record.columnAlias)});
    }
    return !out->empty();
}

// Installed with the SQL generators: any program that can run a Search has its reader. A reader
// installed before (a test's own) is kept.
[[maybe_unused]] const bool kSelectedColumnsReaderInstalled = [] {
    if (GetSearchColumnReader() == nullptr) {
        SetSearchColumnReader(ReadSelectedColumns);
    }
    return true;
}();

}  // namespace

// --- TSQLQueryGenerator ---

TSQLQueryGenerator::TSQLQueryGenerator(TQueryThread* request, TQuerySpecification* specification,
                                       TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource) {}

TSQLQueryGenerator::~TSQLQueryGenerator() = default;

// Writes no SQL itself. It drops the earlier statement and the pending count, so a generator used
// twice does not carry over either.
void TSQLQueryGenerator::Generate() {
    statement_.Clear();
    if (dataSource_ != nullptr) {
        dataSource_->SetCountPending(false);
    }
}

int16_t TSQLQueryGenerator::Execute() {
    if (request_ != nullptr) {
        // The statement is noted on the request before it runs, so it can be looked up even when
        // the run fails.
        request_->SetLastStatement(statement_);
    }
    if (dataSource_ == nullptr) {
        return kDataSourceGeneralError;
    }
    return dataSource_->ExecuteStatement(&statement_);
}

void TSQLQueryGenerator::GetText(CText* out) {
    if (out != nullptr) {
        out->AssignText(statement_);
    }
}

bool TSQLQueryGenerator::BackslashEscapes() const {
    // Only an ODBC source can say that its server reads backslashes as escapes. With another
    // source, or none, a backslash counts as an ordinary character.
    const auto* odbc = dynamic_cast<const TODBCDataSource*>(dataSource_);
    return odbc != nullptr && odbc->ReadsBackslashEscapes();
}

// --- CTableAliasArray ---

CTableAliasArray::CTableAliasArray() : CDynamicArray(sizeof(TTableAlias)) {}

// The base sees the entries as plain records of pointers, so the texts must be deleted while this
// class still exists.
CTableAliasArray::~CTableAliasArray() {
    CTableAliasArray::Clear();
}

// Each entry owns its three texts. They are deleted first, and the count is set to 0 before the
// base clears, so a further Clear finds no entry whose texts are already gone.
void CTableAliasArray::Clear() {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        const TTableAlias& entry = EntryAt(i);
        delete entry.shortName;
        delete entry.alias;
        delete entry.fullName;
    }
    // Not RemoveAll: releasing the buffer calls Clear again.
    count_ = 0;
    CDynamicArray::Clear();
}

bool CTableAliasArray::AddEntry(const CText& shortName, const CText& alias, const CText& fullName) {
    // The entry gets copies of the texts, and the array owns them once Add succeeds. A negative
    // result means it took nothing, so they are deleted here.
    TTableAlias entry{new CText(shortName), new CText(alias), new CText(fullName)};
    if (Add(&entry) < 0) {
        delete entry.shortName;
        delete entry.alias;
        delete entry.fullName;
        return false;
    }
    return true;
}

// --- TSQLSearchGenerator ---

TSQLSearchGenerator::TSQLSearchGenerator(TQueryThread* request, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLQueryGenerator(request, specification, dataSource), search_(specification) {}

TSQLSearchGenerator::~TSQLSearchGenerator() = default;

// The refusal comes first, so a refused statement reaches neither the row limits nor the database.
// The limits must be set before the run, because the data source applies them to it.
int16_t TSQLSearchGenerator::Execute() {
    if (RefuseNotNumber()) {
        return kDataSourceGeneralError;
    }
    ApplyRowLimits();
    return TSQLQueryGenerator::Execute();
}

bool TSQLSearchGenerator::RefuseNotNumber() const {
    if (notNumberColumn_.IsEmpty()) {
        return false;
    }
    if (request_ != nullptr) {
        const std::string detail = "The value given for the number column " +
                                   Std(notNumberColumn_) +
                                   " is not a number; the statement was not run.";
        // Without a request the reason cannot be reported, but the statement is refused all the
        // same.
        request_->ReportError(kDataSourceGeneralError, detail.c_str());
    }
    return true;
}

void TSQLSearchGenerator::OperatorText(CText* out, uint32_t joinType) {
    switch (joinType) {
        // Outer joins are written as comparison operators between the two columns, not as JOIN
        // clauses, so the server must know the *= and =* notation.
        case kJoinLeftOuter:
            out->AppendString(" *= ");
            break;
        case kJoinRightOuter:
            out->AppendString(" =* ");
            break;
        case sqlcode::kNotEqual:
            out->AppendString("<>");
            break;
        case sqlcode::kLessEqual:
            out->AppendString("<=");
            break;
        case sqlcode::kLess:
            out->AppendString("<");
            break;
        case sqlcode::kGreaterEqual:
            out->AppendString(">=");
            break;
        case sqlcode::kGreater:
            out->AppendString(">");
            break;
        default:
            out->AppendString("=");
            break;
    }
}

// Takes what follows the last dot: "dbo.orders" gives "orders". A name without a dot comes back
// whole, as SplitAtChar puts the entire source on the right.
CText TSQLSearchGenerator::ShortTableName(const CText& name) {
    CText left;
    CText right;
    SplitAtChar(&name, &left, &right, '.', false);
    return right;
}

void TSQLSearchGenerator::BuildTableList(bool useAliases) {
    CTextArray names;
    search_->GetTables(names);
    // The list is appended to. If it already holds text, even the first table written here needs a
    // comma before it.
    const bool emptyAtStart = tableList_.IsEmpty();
    bool firstWritten = true;
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const CText* fullName = names.GetTextAt(i);
        if (fullName == nullptr) {
            continue;
        }
        CText alias;
        // A table that has an alias is in the list already and is skipped. Tables dbo.orders and
        // customers, with aliases on and the counter at 0, give "dbo.orders o1,customers c2".
        if (FindAlias(*fullName, &alias)) {
            continue;
        }
        const CText shortName = ShortTableName(*fullName);
        if (useAliases) {
            MakeAlias(shortName, &alias);
            AddAlias(shortName, alias, *fullName);
        }
        if (!(firstWritten && emptyAtStart)) {
            tableList_.AppendChar(',');
        }
        firstWritten = false;
        tableList_.AppendText(DriverName(*fullName));
        if (useAliases) {
            tableList_.AppendChar(' ');
            tableList_.AppendText(alias);
        }
    }
    names.DeleteAll();
}

void TSQLSearchGenerator::ApplyRowLimits() {
    CText startRow;
    search_->GetStartRow(startRow);
    if (!startRow.IsEmpty()) {
        ExpandText(&startRow);
    }
    // A start row that reads as 0 becomes 1, the first row. The test follows the expansion, since
    // the setting may be a tag.
    if (startRow.ToUInt() == 0) {
        startRow.AssignString("1");
    }
    CText maxRows;
    search_->GetMaxRows(maxRows);
    if (!maxRows.IsEmpty()) {
        ExpandText(&maxRows);
    }
    // Read as unsigned, -1 is 4294967295 and so lies above the limit. The cleared value is also
    // written back into the specification, not just handed to the data source.
    if (maxRows.ToUInt() >= kNegativeRows) {
        maxRows.Clear();
        search_->SetMaxRows(&maxRows);
    }
    if (dataSource_ != nullptr) {
        dataSource_->SetMaxRows(&startRow, &maxRows);
    }
}

void TSQLSearchGenerator::BuildWhere(bool useAliases) {
    // Reset with each build, because BuildCriteria records only the first offending column and
    // Execute refuses for as long as one is recorded. whereText_ is not cleared here; the criteria
    // are appended to it.
    notNumberColumn_.Clear();
    CCriteriaArray criteria;
    search_->GetCriteria(criteria);
    TCriteriaCounts counts;
    BuildCriteria(criteria, useAliases, &whereText_, &counts);
    whereDroppedEmpty_ = counts.droppedEmpty;
}

// For callers that need no counts. A refused number found through this form is recorded in
// notNumberColumn_ as well.
void TSQLSearchGenerator::BuildCriteria(const CCriteriaArray& criteria, bool useAliases,
                                        CText* out) {
    TCriteriaCounts counts;
    BuildCriteria(criteria, useAliases, out, &counts);
}

// Collects criteria into group and finished groups into outer. The records a=1, AND b=2, a
// separator with OR, and c=3 give ((a=1 AND b=2) OR (c=3)); without a separator the result is (a=1
// AND b=2). A record without a column name is the separator.
void TSQLSearchGenerator::BuildCriteria(const CCriteriaArray& criteria, bool useAliases, CText* out,
                                        TCriteriaCounts* counts) {
    CText group;
    CText outer;
    uint32_t inGroup = 0;
    uint32_t closedGroups = 0;
    bool firstInGroup = true;
    bool hasPending = false;
    uint32_t pending = 0;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        const TCriteriaRec& record = criteria.At(i);
        CText table = FieldText(record.tableName);
        CText column = FieldText(record.columnName);
        ExpandText(&column);
        // A column written as table.column is taken apart before the type lookup, which needs the
        // two names separately.
        if (table.IsEmpty()) {
            ResolveColumn(&column, &table);
        }
        if (column.IsEmpty()) {
            // A group separator: its conjunction joins the group before with the one after.
            if (inGroup > 0) {
                // The conjunction waits until a group with content follows, so a group whose
                // criteria were all dropped leaves no stray OR. If another separator comes first,
                // its conjunction replaces the waiting one.
                if (hasPending && closedGroups > 0) {
                    AppendConjunction(&outer, pending);
                }
                outer.AppendChar('(').AppendText(group).AppendChar(')');
                ++closedGroups;
            }
            group.Clear();
            inGroup = 0;
            firstInGroup = true;
            bool empty = true;
            // Conjunction codes are read padded with blanks to four characters, unlike operators
            // and flags. The empty result tells a missing conjunction from a real one.
            pending = ReadCode(record.conjunction, true, &empty);
            hasPending = !empty;
            continue;
        }

        const uint32_t type = ColumnType(table, column);
        const uint32_t op = ReadCode(record.operatorCode, false);
        const bool quote = ReadFlag(record.quoteValue);
        CText value = FieldText(record.value);
        TValueFacts facts;
        bool leaveUnquoted = true;
        // An IN value is a list whose items are quoted one by one, so it takes its own path and
        // leaves facts at their defaults.
        if (op == sqlcode::kIsIn) {
            PrepareInList(&value, quote, type, record);
        } else {
            leaveUnquoted = IsLiteralValue(&value, quote, type, op, record, &facts);
        }

        const bool empty = value.IsEmpty() || value == "''" || value == "\"\"";
        // Null tests are kept because they need no value. A dropped criterion leaves firstInGroup
        // unchanged, so the next one written still opens the group without a conjunction.
        if (empty && !ReadFlag(record.includeIfEmpty) && op != sqlcode::kIsNull &&
            op != sqlcode::kIsNotNull) {
            ++counts->droppedEmpty;
            continue;
        }
        if (!firstInGroup) {
            AppendConjunction(&group, ReadCode(record.conjunction, true));
        }
        firstInGroup = false;
        if (useAliases) {
            AppendAliasPrefix(&group, table);
        }
        group.AppendText(DriverName(column));

        const bool nullFlag = ReadFlag(record.nullValue);
        const bool mossel = dataSource_ != nullptr && dataSource_->IsMosselSQL();
        // An empty value that got this far was asked for by includeIfEmpty. On a column that is
        // not text it becomes a null test, since an empty literal is no number or date; on a text
        // column it is compared as a value, unless the source is one for which IsMosselSQL holds.
        if (nullFlag || op == sqlcode::kIsNull || op == sqlcode::kIsNotNull ||
            (empty && (mossel || !IsTextColumn(table, column)))) {
            AppendNullTest(&group, op);
        } else {
            // With quoting off the value asks to stand bare. That is just a wish: MayStandUnquoted
            // below can still have it quoted.
            if (!quote) {
                leaveUnquoted = true;
            }
            // An IN list is never quoted as a whole.
            if (type == kColumnVarChar && op != sqlcode::kIsIn && dataSource_ != nullptr &&
                dataSource_->GetKindCode() == kKindDAM) {
                leaveUnquoted = false;
            }
            if (leaveUnquoted && op != sqlcode::kIsIn && !MayStandUnquoted(facts, quote)) {
                leaveUnquoted = false;
            }
            // Quoted, it would be left to the server to cast, and MariaDB reads '1 OR 1=1' as 1.
            if (!leaveUnquoted && op != sqlcode::kIsIn && !IsLikeOrNullOperator(op) &&
                IsNumericColumnType(type) && !facts.number && !facts.alreadyQuoted &&
                !facts.fromDataSource && notNumberColumn_.IsEmpty()) {
                // The first such column is kept for the message. The criterion is written
                // nonetheless, because Execute turns down the statement as a whole.
                notNumberColumn_.AssignText(column);
            }
            AppendComparison(&group, op, &value, leaveUnquoted);
        }
        ++inGroup;
        ++counts->written;
    }
    if (inGroup > 0) {
        // The last group gets its own parentheses only when it is joined to an earlier one.
        if (hasPending && closedGroups > 0) {
            AppendConjunction(&outer, pending);
            outer.AppendChar('(').AppendText(group).AppendChar(')');
        } else {
            outer.AppendText(group);
        }
    }
    // The outer parentheses let the caller join further conditions without changing how these
    // bind. When no criterion was written, out stays as it was.
    if (!outer.IsEmpty()) {
        out->AppendChar('(').AppendText(outer).AppendChar(')');
    }
}

// Writes operator and value, and leaves in value the text as written. Quoting, escaping and
// wildcards are applied in that fixed order: escaping later would also neutralise the wildcards
// added here.
void TSQLSearchGenerator::AppendComparison(CText* out, uint32_t op, CText* value,
                                           bool leaveUnquoted) {
    std::string text = Std(*value);
    const bool like =
        op == sqlcode::kContains || op == sqlcode::kBeginsWith || op == sqlcode::kEndsWith;
    bool escaped = false;
    if (!leaveUnquoted) {
        // The value is data: its own % and _ match only themselves.
        escaped = like && EscapeLikeWildcards(&text);
        text = QuoteLiteral(text);
    }
    // The positions count on quotes at both ends: 'ab' becomes '%ab%', with the wildcards inside
    // the quotes.
    auto insertAfterFirst = [&] { text.insert(text.empty() ? 0 : 1, 1, '%'); };
    auto insertBeforeLast = [&] { text.insert(text.empty() ? 0 : text.size() - 1, 1, '%'); };
    switch (op) {
        case sqlcode::kContains:
            insertAfterFirst();
            insertBeforeLast();
            out->AppendString(" LIKE ");
            break;
        case sqlcode::kBeginsWith:
            insertBeforeLast();
            out->AppendString(" LIKE ");
            break;
        case sqlcode::kEndsWith:
            insertAfterFirst();
            out->AppendString(" LIKE ");
            break;
        case sqlcode::kIsIn:
            out->AppendString(" in ");
            text = "(" + text + ")";
            break;
        case sqlcode::kNotEqual:
            out->AppendString("<>");
            break;
        case sqlcode::kLess:
            out->AppendString("<");
            break;
        case sqlcode::kGreater:
            out->AppendString(">");
            break;
        case sqlcode::kLessEqual:
            out->AppendString("<=");
            break;
        case sqlcode::kGreaterEqual:
            out->AppendString(">=");
            break;
        default:
            out->AppendString("=");
            break;
    }
    value->AssignBytes(text.data(), static_cast<uint32_t>(text.size()));
    out->AppendText(*value);
    if (escaped) {
        out->AppendString(" ESCAPE '").AppendChar(kLikeEscape).AppendChar('\'');
    }
}

void TSQLSearchGenerator::AppendConjunction(CText* out, uint32_t conjunction) {
    if (conjunction == sqlcode::kAnd) {
        out->AppendString(" AND ");
    } else if (conjunction == sqlcode::kOr) {
        out->AppendString(" OR ");
    }
}

void TSQLSearchGenerator::AppendNullTest(CText* out, uint32_t op) {
    // The two negative operators give IS NOT NULL; with the rest, such as < or =, an empty value
    // gives IS NULL.
    out->AppendString(op == sqlcode::kNotEqual || op == sqlcode::kIsNotNull ? " IS NOT " : " IS ");
    out->AppendString("NULL");
}

bool TSQLSearchGenerator::IsLiteralValue(CText* value, bool quote, uint32_t dataType, uint32_t op,
                                         const TCriteriaRec& record, TValueFacts* facts) {
    TValueFacts local;
    TValueFacts& learnt = facts != nullptr ? *facts : local;
    learnt = TValueFacts();
    // Checked before expansion, so quotes that come out of a tag do not make the value count as a
    // literal of the action's own.
    if (value->IsQuoted()) {
        learnt.alreadyQuoted = true;
        return true;
    }
    const CText written(*value);
    ExpandValue(value, 1);
    // Tag output is recognised by comparing the text before and after expansion. MayStandUnquoted
    // uses this to tell the action's own SQL from data that came in.
    learnt.expanded = !value->EqualsCase(written, true);
    learnt.number = IsNumberText(*value);
    learnt.numericColumn = IsNumericColumnType(dataType);
    // The number test has to come first: it reads the value with the request's decimal character,
    // and the conversion replaces that by the database's.
    if (IsNumericType(dataType) && learnt.number) {
        ConvertDecimal(value);
    }
    if (!IsLikeOrNullOperator(op) && quote &&
        FormatValueByType(FieldText(record.columnName), FieldText(record.tableName), value, true,
                          &learnt)) {
        // Text columns are formatted like the others but still report false, so that their value
        // gets quoted.
        return dataType != kColumnText;
    }
    return false;
}

bool TSQLSearchGenerator::MayStandUnquoted(const TValueFacts& facts, bool quote) {
    // A quoted literal, a form made by the data source and a number may go bare. Other text needs
    // quoting switched off, no tag output and a column that is not numeric: UPPER(name) typed into
    // the action stays bare, but the same text from a tag is quoted.
    if (facts.alreadyQuoted || facts.fromDataSource || facts.number) {
        return true;
    }
    // The action's own text, written bare on purpose (an expression, another column).
    return !quote && !facts.expanded && !facts.numericColumn;
}

// Rewrites value into the form its column type needs and returns true when that form is meant to
// stand bare. A column the dictionary does not know, or an empty value, is left unchanged with
// false.
bool TSQLSearchGenerator::FormatValueByType(const CText& column, const CText& table, CText* value,
                                            bool textResult, TValueFacts* facts) {
    if (value->IsEmpty()) {
        return false;
    }
    TColumnInfoRec info;
    if (!search_->DataDictionaryArray()->FindColumn(table, column, info)) {
        return false;
    }
    const CText before(*value);
    // Only a text the data source really changed counts as its own form. One handed back unchanged
    // is still the incoming value and must go through quoting.
    auto noteDataSourceForm = [&] {
        if (facts != nullptr && !value->EqualsCase(before, true)) {
            facts->fromDataSource = true;
        }
    };
    CText format;
    switch (info.dataType) {
        case kColumnLongChar:
        case kColumnBinary:
        case kColumnLongBinary:
        case kColumnVarBinary:
        case kColumnVarChar: {
            if (dataSource_ == nullptr) {
                return false;
            }
            // Character and binary values are offered as bound parameters. If the source does not
            // take one, false sends the value down the quoting path.
            const bool taken = dataSource_->AddBoundParameter(
                value, info.dataType, TBoundParameter::kInput, 0, 0, nullptr);
            if (taken) {
                noteDataSourceForm();
            }
            return taken;
        }
        // Dates and times return true even when the source left the text as it was.
        // MayStandUnquoted then decides by the facts, so an unchanged text that is not a number
        // still gets quoted if it came from a tag.
        case kColumnDate:
            if (request_ != nullptr) {
                request_->GetDateFormat(&format);
            }
            if (dataSource_ != nullptr) {
                dataSource_->FormatDateLiteral(value, &format);
            }
            noteDataSourceForm();
            return true;
        case kColumnTime:
            if (request_ != nullptr) {
                request_->GetTimeFormat(&format);
            }
            if (dataSource_ != nullptr) {
                dataSource_->FormatTimeLiteral(value, &format);
            }
            noteDataSourceForm();
            return true;
        case kColumnTimestamp:
            if (request_ != nullptr) {
                request_->GetTimestampFormat(&format);
            }
            if (dataSource_ != nullptr) {
                dataSource_->FormatTimestampLiteral(value, &format);
            }
            noteDataSourceForm();
            return true;
        case kColumnDecimal:
        case kColumnFloat:
        case kColumnDouble:
        case kTypeMoney:
            ConvertDecimal(value);
            if (facts != nullptr) {
                facts->numericColumn = true;
            }
            return true;
        case kColumnText:
            // IsLiteralValue and PrepareInList pass true here and then rule out this type
            // themselves, so a value for it ends up quoted.
            return textResult;
        default:
            return false;
    }
}

// Turns value into the items of an IN list, without the parentheses, which AppendComparison adds.
// The items come from the cells of a referenced array or from the value's own text.
void TSQLSearchGenerator::PrepareInList(CText* value, bool quote, uint32_t dataType,
                                        const TCriteriaRec& record) {
    if (request_ != nullptr) {
        // The reference is looked for in an expanded copy. If there is no array, the path further
        // down still finds the value as written and can tell whether a tag changed it.
        CText probe(*value);
        ExpandValue(&probe, 0);
        if (probe.Find("@__REF", 0, true) == 1) {
            std::unique_ptr<Variable> object(request_->GetObjectByReference(probe));
            if (object != nullptr && object->GetKind() == Variable::kKindArray) {
                const auto& array = static_cast<const Array&>(*object);
                std::string list;
                // Rows start at 1, which leaves out the heading row 0. The whole array is read row
                // by row, so two rows of two columns give four items.
                for (uint32_t row = 1; row <= array.GetRows(); ++row) {
                    for (uint32_t column = 1; column <= array.GetColumns(); ++column) {
                        const char* bytes = nullptr;
                        uint32_t length = 0;
                        array.GetElementDataAndLength(row, column, &bytes, &length);
                        CText element;
                        if (bytes != nullptr && length > 0) {
                            element.AssignBytes(bytes, length);
                        }
                        // Cells are data: their text is neither expanded nor trusted as SQL.
                        TValueFacts facts;
                        // Marking the cell as expanded closes the way by which MayStandUnquoted
                        // lets the action's own text stand bare.
                        facts.expanded = true;
                        facts.numericColumn = IsNumericColumnType(dataType);
                        bool bare = false;
                        if (IsWellFormedLiteral(element)) {
                            facts.alreadyQuoted = true;
                            bare = true;
                            const std::string data = LiteralAsData(Std(element));
                            element.AssignBytes(data.data(), static_cast<uint32_t>(data.size()));
                        } else {
                            facts.number = IsNumberText(element);
                            if (IsNumericType(dataType) && facts.number) {
                                ConvertDecimal(&element);
                            }
                            bare = quote &&
                                   FormatValueByType(FieldText(record.columnName),
                                                     FieldText(record.tableName), &element, true,
                                                     &facts) &&
                                   dataType != kColumnText;
                        }
                        if (!list.empty()) {
                            list += ", ";
                        }
                        const std::string text = Std(element);
                        if (bare && MayStandUnquoted(facts, quote)) {
                            list += text;
                        } else if (quote || !facts.number) {
                            list += QuoteLiteral(text);
                        } else {
                            list += text;
                        }
                    }
                }
                // An array without cells gives an empty list, which BuildCriteria then treats like
                // an empty value: the criterion is dropped unless it is to be included when empty.
                value->AssignBytes(list.data(), static_cast<uint32_t>(list.size()));
                return;
            }
        }
    }
    TValueFacts facts;
    IsLiteralValue(value, quote, dataType, sqlcode::kIsIn, record, &facts);
    // A list typed into the action without tags is left exactly as written, as are a form made by
    // the data source and a value that is one quoted literal.
    if (!facts.expanded || facts.fromDataSource || facts.alreadyQuoted) {
        return;
    }
    // A tag's output becomes a list of numbers and well-formed quoted texts; anything else in
    // it is quoted, so that it cannot leave the parentheses.
    const std::string text = Std(*value);
    std::vector<std::string> items;
    std::string item;
    char open = 0;
    // Splits at commas outside quotes. The tag output 1, 'a,b', x has three items, and since x is
    // neither number nor literal the list becomes 1, 'a,b', 'x'.
    for (char c : text) {
        if (open != 0) {
            item += c;
            if (c == open) {
                open = 0;  // a doubled quote reopens at once
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            open = c;
            item += c;
        } else if (c == ',') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    bool changed = false;
    std::string list;
    for (std::string& part : items) {
        // Blanks go first, because a literal is recognised by the quotes at its very ends.
        TrimBlanks(part);
        const CText partText(part.c_str());
        if (IsWellFormedLiteral(partText)) {
            const std::string data = LiteralAsData(part);
            changed = changed || data != part;
            part = data;
        } else if (!IsNumberText(partText)) {
            part = QuoteLiteral(part);
            changed = true;
        }
        if (!list.empty()) {
            list += ", ";
        }
        list += part;
    }
    // If no item had to be rewritten, the value keeps its own spacing and stays byte for byte as
    // it was expanded.
    if (changed) {
        value->AssignBytes(list.data(), static_cast<uint32_t>(list.size()));
    }
}

CText TSQLSearchGenerator::RequoteName(const CText& name, char quote) {
    const std::string text = Std(name);
    // Names arrive with double quotes, so there is nothing to change when the driver uses these or
    // the name has none. A name that cannot be read to its end is returned untouched, not half
    // rewritten.
    if (quote == '"' || text.find('"') == std::string::npos) {
        return name;
    }
    // An aggregate over one name: FUNCTION(name) or FUNCTION(DISTINCT name).
    std::string out;
    size_t at = 0;
    const size_t open = text.find('(');
    if (open != std::string::npos && text.back() == ')') {
        // Before the parenthesis only letters and blanks pass as a function name; with other
        // characters the text is taken for an expression and left alone.
        for (; at < open; ++at) {
            const char c = text[at];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')) {
                return name;
            }
        }
        out = text.substr(0, open + 1);
        at = open + 1;
        if (text.compare(at, 9, "DISTINCT ") == 0) {
            out += "DISTINCT ";
            at += 9;
        }
    }
    if (!RequoteDottedName(text, &at, quote, &out)) {
        return name;
    }
    if (open != std::string::npos && text.back() == ')') {
        // The closing parenthesis must be the one character left after the name, so SUM("a"+"b")
        // is not rewritten.
        if (at + 1 != text.size()) {
            return name;
        }
        out += ')';
    } else if (at != text.size()) {
        return name;
    }
    return CText(out.c_str());
}

CText TSQLSearchGenerator::DriverName(const CText& name) const {
    // Only an ODBC source brings an identifier quote of its own; for other sources the name stays
    // as it is.
    const auto* odbc = dynamic_cast<const TODBCDataSource*>(dataSource_);
    return odbc != nullptr ? RequoteName(name, odbc->GetIdentifierQuote()) : name;
}

std::string TSQLSearchGenerator::QuoteLiteral(const std::string& text) const {
    std::string quoted(1, quoteChar_);
    AppendSqlLiteralInside(&quoted, text.data(), text.size(), quoteChar_, BackslashEscapes());
    quoted += quoteChar_;
    return quoted;
}

std::string TSQLSearchGenerator::LiteralAsData(const std::string& literal) const {
    // Only a backslash on a server that reads it as an escape calls for rewriting. Expects a
    // literal that passed IsWellFormedLiteral, as the loop below relies on doubled quotes.
    if (literal.size() < 2 || !BackslashEscapes() || literal.find('\\') == std::string::npos) {
        return literal;
    }
    const char quote = literal[0];
    std::string inside;
    // Recovers the plain text between the outer quotes, so 'it''s' gives it's, and then writes it
    // anew with the backslash treated as data.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        inside += literal[i];
        if (literal[i] == quote) {
            ++i;  // the doubled one
        }
    }
    std::string written(1, quote);
    AppendSqlLiteralInside(&written, inside.data(), inside.size(), quote, true);
    written += quote;
    return written;
}

bool TSQLSearchGenerator::IsWellFormedLiteral(const CText& value) {
    if (!value.IsQuoted()) {
        return false;
    }
    const char* text = value.GetString();
    const uint32_t count = value.GetCharCount();
    const char quote = text[0];
    // Quotes inside must come in pairs. 'a''b' passes, while 'a' OR 'b' fails at its second quote,
    // which a blank follows. The closing quote does not count as a partner, so 'a'' fails too.
    for (uint32_t i = 1; i + 1 < count; ++i) {
        if (text[i] != quote) {
            continue;
        }
        if (i + 2 >= count || text[i + 1] != quote) {
            return false;
        }
        ++i;
    }
    return true;
}

// --- Aliases ---

void TSQLSearchGenerator::MakeAlias(const CText& shortName, CText* alias) {
    // The alias is the name's first ASCII letter, or A if it has none, and a running number. The
    // number keeps orders and order_items apart, as o1 and o2.
    char letter = 'A';
    const char* text = shortName.IsEmpty() ? "" : shortName.GetString();
    for (const char* c = text; *c != 0; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')) {
            letter = *c;
            break;
        }
    }
    alias->AssignChar(letter);
    alias->AppendUnsigned(++aliasCounter_);
}

bool TSQLSearchGenerator::AddAlias(const CText& shortName, const CText& alias,
                                   const CText& fullName) {
    return aliases_.AddEntry(shortName, alias, fullName);
}

bool TSQLSearchGenerator::FindAlias(const CText& name, CText* alias) const {
    for (uint32_t i = 0; i < aliases_.GetCount(); ++i) {
        const TTableAlias& entry = aliases_.EntryAt(i);
        // Short and full names both match, without regard to case, and the first entry wins: if
        // a.orders and b.orders are both listed, plain "orders" finds the alias of the first.
        if (AsciiCompareNoCase(entry.shortName->GetString(), name.GetString()) == 0 ||
            AsciiCompareNoCase(entry.fullName->GetString(), name.GetString()) == 0) {
            alias->AssignText(*entry.alias);
            return true;
        }
    }
    // Even without a match alias receives a usable text, the name itself; the result tells the two
    // cases apart.
    alias->AssignText(name);
    return false;
}

bool TSQLSearchGenerator::FindQualifiedTable(const CText& name, CText* fullName) const {
    CTextArray names;
    search_->GetTables(names);
    bool found = false;
    // Stops at the first table whose last part matches. fullName is left alone when none does.
    for (uint32_t i = 0; i < names.GetCount() && !found; ++i) {
        const CText* table = names.GetTextAt(i);
        if (table != nullptr &&
            AsciiCompareNoCase(ShortTableName(*table).GetString(), name.GetString()) == 0) {
            fullName->AssignText(*table);
            found = true;
        }
    }
    names.DeleteAll();
    return found;
}

void TSQLSearchGenerator::AppendAliasPrefix(CText* out, const CText& table) const {
    if (table.IsEmpty()) {
        return;
    }
    CText alias;
    // A table without an alias adds no prefix, and the column then stands unqualified.
    if (FindAlias(table, &alias)) {
        out->AppendText(alias).AppendChar('.');
    }
}

void TSQLSearchGenerator::ApplyAliases(CText* text) const {
    for (uint32_t i = 0; i < aliases_.GetCount(); ++i) {
        const TTableAlias& entry = aliases_.EntryAt(i);
        // The search uses the driver's quoting, because the text being changed holds names in that
        // form. The dot belongs to the match, so a table name standing alone is not replaced.
        const std::string find = Std(DriverName(*entry.fullName)) + ".";
        const std::string replacement = Std(*entry.alias) + ".";
        const std::string source = Std(*text);
        // An empty name would leave a lone dot to search for, which could match where no table is
        // meant.
        if (find.size() < 2) {
            continue;
        }
        std::string result;
        bool inLiteral = false;
        for (size_t at = 0; at < source.size();) {
            const char c = source[at];
            // A doubled quote inside a literal flips the state twice and so changes nothing. With
            // the alias o1 for orders, orders.id='orders.x' becomes o1.id='orders.x'.
            if (c == '\'') {
                inLiteral = !inLiteral;
            } else if (!inLiteral && (at == 0 || !IsNameChar(source[at - 1])) &&
                       AsciiCompareNoCaseN(source.c_str() + at, find.c_str(), find.size()) == 0) {
                result += replacement;
                at += find.size();
                continue;
            }
            result += c;
            ++at;
        }
        text->AssignBytes(result.data(), static_cast<uint32_t>(result.size()));
    }
}

void TSQLSearchGenerator::ResetAliases() {
    aliases_.Clear();
    aliasCounter_ = 0;
}

// --- Helpers ---

void TSQLSearchGenerator::ExpandText(CText* text) const {
    // For names, codes and limits, which are not quoted afterwards, so tag output is encoded for
    // SQL during the expansion.
    if (request_ != nullptr && !text->IsEmpty()) {
        request_->ExpandMetaTags(text, {.encodeSql = true, .displayText = 1});
    }
}

void TSQLSearchGenerator::ExpandValue(CText* text, int32_t handlerValue) const {
    // For values. No SQL encoding is asked for, since QuoteLiteral does that later and a second
    // round would change the data.
    if (request_ != nullptr && !text->IsEmpty()) {
        request_->ExpandMetaTags(text, {.displayText = handlerValue});
    }
}

uint32_t TSQLSearchGenerator::ReadCode(const char* field, bool pad, bool* empty) const {
    CText text = FieldText(field);
    ExpandText(&text);
    if (empty != nullptr) {
        *empty = text.IsEmpty();
    }
    const char* chars = text.IsEmpty() ? "" : text.GetString();
    const uint32_t count = text.GetCharCount();
    uint32_t code = 0;
    // Packs the first four characters in lower case, the first one in the highest byte; later ones
    // are ignored. "OR" gives 0x6F722020 when padded and 0x6F720000 when not, so pad must suit the
    // constant it is compared with.
    for (uint32_t i = 0; i < 4; ++i) {
        char c = i < count ? AsciiToLower(chars[i]) : (pad ? ' ' : '\0');
        code = (code << 8) | static_cast<uint8_t>(c);
    }
    return code;
}

bool TSQLSearchGenerator::ReadFlag(const char* field) const {
    return ReadCode(field, false) == sqlcode::kTrue;
}

uint32_t TSQLSearchGenerator::ColumnType(const CText& table, const CText& column) const {
    TColumnInfoRec info;
    if (!search_->DataDictionaryArray()->FindColumn(table, column, info)) {
        // 0 marks a column the dictionary does not know.
        return 0;
    }
    return info.dataType;
}

bool TSQLSearchGenerator::IsTextColumn(const CText& table, const CText& column) const {
    const uint32_t type = ColumnType(table, column);
    return type == kTypeUpperText || type == kColumnVarChar || type == kColumnLongChar ||
           type == kColumnText;
}

void TSQLSearchGenerator::ResolveColumn(CText* column, CText* table) const {
    CText prefix;
    CText name;
    // "orders.id" becomes column id and table orders, but only if the dictionary confirms it;
    // otherwise both stay unchanged, as the dot may mean something else.
    SplitAtChar(column, &prefix, &name, '.', false);
    if (prefix.IsEmpty()) {
        return;
    }
    TColumnInfoRec info;
    if (!search_->DataDictionaryArray()->FindColumn(prefix, name, info)) {
        return;
    }
    column->AssignText(name);
    CText owner;
    CText last;
    SplitAtChar(&prefix, &owner, &last, '.', false);
    // With an owner in front just the table's own name is kept: dbo.orders.id gives the table
    // orders.
    table->AssignText(!owner.IsEmpty() && !last.IsEmpty() ? last : prefix);
}

bool TSQLSearchGenerator::IsNumberText(const CText& text) const {
    CText decimal;
    CText currency;
    CText thousands;
    // What counts as a number follows the request's decimal, currency and thousands characters, so
    // the same text may pass for one request and fail for another.
    if (request_ != nullptr) {
        request_->GetDecimalChar(&decimal);
        request_->GetCurrencyChar(&currency);
        request_->GetThousandsChar(&thousands);
    }
    TCalcEvaluator evaluator(nullptr, decimal, currency, thousands);
    return evaluator.IsNumber(text);
}

void TSQLSearchGenerator::ConvertDecimal(CText* value) const {
    CText decimal;
    if (request_ != nullptr) {
        request_->GetDBDecimalChar(&decimal);
    }
    // Without a database decimal character there is nothing to convert to; replacing "." by
    // nothing would turn 1.5 into 15.
    if (dataSource_ != nullptr && !decimal.IsEmpty()) {
        dataSource_->ConvertDecimalChar(value, &decimal);
    }
}

void TSQLSearchGenerator::ReportError(int32_t code) const {
    // A generator may be made without a request, so this and the two helpers below test for it:
    // nothing is reported or logged then, and the logging level reads as 0.
    if (request_ != nullptr) {
        request_->ReportError(code);
    }
}

void TSQLSearchGenerator::WriteDebugLine(const char* line) const {
    if (request_ != nullptr) {
        request_->WriteDebugLine(CText(line));
    }
}

int32_t TSQLSearchGenerator::GetLoggingLevel() const {
    return request_ != nullptr ? request_->GetLoggingLevel() : 0;
}
