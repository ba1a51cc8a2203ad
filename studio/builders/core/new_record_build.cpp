/*
 * Turns the form description of a New Record page into a list of actions: show the form, check
 * required fields, insert the row, then answer with a response page or an error. CanBuildActions
 * makes the checks that BuildActions does not repeat, so it belongs before it. BuildActions names
 * the actions, creates them in running order and links each to its parent by name. Values reach
 * the insert, the key criteria and the response through ValueExpression, so the three agree on
 * where a column's value comes from. During a build, m_givenNames and m_sqlActionNames carry the
 * names already handed out.
 */
#include "studio/builders/core/new_record_build.h"

#include <memory>
#include <new>

#include "data/catalog_records.h"
#include "engine/tag_iterator.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/jump_actions.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/builders/core/action_factories.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/column_model.h"
#include "studio/builders/core/new_record_html.h"
#include "studio/builders/core/search_group.h"
#include "studio/editors/core/editor_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/table_column_info.h"

using corvane::builders::GeneratedText;
using corvane::builders::LoadBuilderString;
using corvane::builders::MakeCode;
using corvane::builders::MakeIdentifier;
using corvane::builders::NextValueQueryName;
using corvane::builders::SetOnlyTable;

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kFunctionArgument[] = "<@ARG _function>";

CString Quoted(const CString& name) {
    CString text = name;
    corvane::shell::QuoteSqlIdentifier(text);
    return text;
}

CString FromText(const CText& text) {
    return text.IsEmpty() ? CString() : CString(text.GetString());
}

// False makes the callers give up the record, and with it the action being built.
bool Store(char* field, const CString& text) {
    return StoreFieldText(field, static_cast<LPCSTR>(text));
}

// Numbers and booleans go into the SQL unquoted.
const char* QuoteValueFor(DWORD type) {
    static const DWORD unquoted[] = {MakeCode("long"), MakeCode("dobl"), MakeCode("bool"),
                                     MakeCode("deci"), MakeCode("floa"), MakeCode("mone"),
                                     MakeCode("rowi"), MakeCode("shor")};
    for (DWORD code : unquoted) {
        if (type == code)
            return "false";
    }
    // A type code missing from the list is quoted too, so a new numeric type must be added above.
    return "true";
}

BOOL SameName(const CString& a, const char* b) {
    return a.CompareNoCase(b) == 0;
}

CUserMessage Stop(const CString& text) {
    return CUserMessage{text, MB_ICONSTOP | MB_OK};
}

// Visits the columns in form order. The list must hold CNRFormColumnInfo objects, as the cast is
// unchecked. A return inside a visitor skips that one column and does not end the walk, so with
// duplicate names the last match decides a value.
template <class Visit>
void ForEachColumn(const CFormInfo& form, Visit visit) {
    const CObList& columns = form.GetColumns();
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;)
        visit(*static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos)));
}

}  // namespace

// The item owns the action until DetachAction hands it over; after that the destructor deletes
// null, which does nothing, and GetName gives an empty name.
CBuiltActionItem::CBuiltActionItem(TQuerySpecification* action, const CString& parentName)
    : m_pAction(action), m_strParentName(parentName) {}

CBuiltActionItem::~CBuiltActionItem() {
    delete m_pAction;
}

TQuerySpecification* CBuiltActionItem::DetachAction() {
    TQuerySpecification* action = m_pAction;
    m_pAction = nullptr;
    return action;
}

CString CBuiltActionItem::GetName() const {
    return m_pAction != nullptr ? FromText(m_pAction->GetName()) : CString();
}

CRecordBuilder::CRecordBuilder(IBuilderActionHost* host) : m_pHost(host) {}

CRecordBuilder::~CRecordBuilder() = default;

// The first column's table stands for the whole form, so the columns are expected to belong to one
// table. An empty form gives an empty name.
CString CRecordBuilder::GetFormTable() const {
    const CObList& columns = m_form.GetColumns();
    if (columns.IsEmpty())
        return CString();
    return static_cast<const CNRFormColumnInfo*>(columns.GetHead())->GetQualifiedTable();
}

// False covers an empty form, no current data source, an unknown table, a catalogue that cannot
// list columns and a table without columns. Callers treat these alike, as "nothing known about the
// table".
BOOL CRecordBuilder::GetFormTableColumns(std::vector<TColumnCatalogRec>& columns) const {
    columns.clear();
    const CString name = GetFormTable();
    corvane::shell::CCurrentDataSourceCatalog* catalog =
        corvane::shell::GetCurrentDataSourceCatalog();
    if (name.IsEmpty() || catalog == nullptr)
        return FALSE;
    const TTableCatalogRec* found = catalog->FindTable(name);
    auto* lister = dynamic_cast<corvane::builders::CCatalogTableColumns*>(catalog);
    if (found == nullptr || lister == nullptr)
        return FALSE;
    // Copied first, so that the listing does not work from a pointer into the catalogue it is
    // called on.
    const TTableCatalogRec table = *found;
    lister->ListColumns(table, columns);
    return !columns.empty();
}

// The key flag comes from the catalogue's own record, looked up by qualified table and unquoted
// column name, not from the record passed in.
BOOL CRecordBuilder::IsKeyColumn(const TColumnCatalogRec& column) const {
    corvane::shell::CCurrentDataSourceCatalog* catalog =
        corvane::shell::GetCurrentDataSourceCatalog();
    if (catalog == nullptr)
        return FALSE;
    CString name = column.column;
    corvane::shell::StripEnclosingQuotes(name);
    const TColumnCatalogRec* found = catalog->FindColumn(QualifiedTable(), name);
    return found != nullptr && found->primaryKey ? TRUE : FALSE;
}

// True when the inserted row can be found again by its key: each key column must be on the form
// with a value that is not an SQL expression, since the database alone knows that result. A table
// without key columns gives false, because known is set only on meeting one. With keys id and
// line, a form holding just id fails at line.
BOOL CRecordBuilder::ArePrimaryKeyValuesKnown() const {
    std::vector<TColumnCatalogRec> columns;
    if (!GetFormTableColumns(columns))
        return FALSE;
    BOOL known = FALSE;
    for (const TColumnCatalogRec& key : columns) {
        if (!IsKeyColumn(key))
            continue;
        known = TRUE;
        BOOL found = FALSE;
        BOOL computed = FALSE;
        ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
            if (!SameName(column.GetColumnName(), key.column))
                return;
            found = TRUE;
            if (!column.GetUserEntersValue() && column.GetFixedValueKind() == kFixedSqlExpression)
                computed = TRUE;
        });
        if (!found || computed)
            return FALSE;
    }
    return known;
}

// Gives the column name a response tag refers to, or an empty string when it cannot tell. Other
// tags that begin with @COL also end up empty, which ResponseNeedsSearch takes as a reason to
// search.
CString CRecordBuilder::ReferencedColumn(const CText& tagName, const CText& attribute) const {
    CString name = FromText(tagName);
    CString value = FromText(attribute);
    if (name.CompareNoCase("@COL") == 0) {
        std::vector<TColumnCatalogRec> columns;
        // The digit test rejects values such as "-1" or "2a" before strtoul could read them in its
        // own way.
        if (value.IsEmpty() || value.SpanIncluding("0123456789") != value ||
            !GetFormTableColumns(columns))
            return CString();
        const unsigned long n = strtoul(value, nullptr, 10);
        // Column numbers start at 1 and follow the catalogue's order, not the form's: <@COL 2> is
        // columns[1]. A number too large for strtoul becomes its maximum and fails this test as
        // well.
        if (n < 1 || n > columns.size())
            return CString();
        return CString(columns[n - 1].column);
    }
    if (name.CompareNoCase("@COLUMN") == 0) {
        corvane::shell::StripEnclosingQuotes(value);
        const int stop = value.Find('.');
        if (stop >= 0 && IsPlainIdentifier(value))
            value = value.Mid(stop + 1);
        return value;
    }
    return CString();
}

// Decides whether the response can be written from the submitted values or must read the row back.
// A search is needed as soon as one tag names a column that is not on the form, or one whose
// stored value the response cannot repeat. Without catalogue information the answer is false, and
// ReplaceColumnTags then leaves the text as it is.
BOOL CRecordBuilder::ResponseNeedsSearch() const {
    std::vector<TColumnCatalogRec> catalogue;
    if (!GetFormTableColumns(catalogue) || m_form.GetColumns().IsEmpty())
        return FALSE;
    CText text(static_cast<LPCSTR>(m_form.GetResponseHtml()));
    CTagIterator tags(&text);
    CText prefix("@COL");
    while (tags.FindTagWithPrefix(&prefix)) {
        CText attribute;
        tags.GetAttribute("", 1, &attribute, false);
        const CString referenced = ReferencedColumn(tags.GetTagName(), attribute);
        BOOL found = FALSE;
        BOOL search = FALSE;
        ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
            if (referenced.IsEmpty() || column.GetColumnName().CompareNoCase(referenced) != 0)
                return;
            found = TRUE;
            const short kind = column.GetFixedValueKind();
            // An SQL expression is worked out by the database. A date or time tag repeated in the
            // response would be evaluated a second time and could differ from the value inserted.
            if (!column.GetUserEntersValue() &&
                (kind == kFixedSqlExpression || kind == kFixedCurrentTimestamp ||
                 kind == kFixedCurrentDate || kind == kFixedCurrentTime))
                search = TRUE;
        });
        if (!found || search)
            return TRUE;
        // The prefix is passed by pointer, so it is set afresh before the next search.
        prefix = "@COL";
    }
    return FALSE;
}

// The table follows the order of the kinds from kFixedCurrentTimestamp to kFixedMethod, and the
// subtraction makes the first kind index 0. A kind added or moved between them needs the same
// change here. Kinds outside the range give an empty string.
CString CRecordBuilder::GetFixedValueTag(short kind) {
    using namespace corvane::builders;
    static const UINT ids[] = {
        IDS_TAG_CURRENT_TIMESTAMP, IDS_TAG_CURRENT_DATE, IDS_TAG_CURRENT_TIME, IDS_TAG_USERNAME,
        IDS_TAG_CLIENT_ADDRESS,    IDS_TAG_CLIENT_IP,    IDS_TAG_USER_AGENT,   IDS_TAG_SERVER_NAME,
        IDS_TAG_SERVER_PORT,       IDS_TAG_REFERER,      IDS_TAG_METHOD};
    if (kind < kFixedCurrentTimestamp || kind > kFixedMethod)
        return CString();
    return "<@" + LoadBuilderString(ids[kind - kFixedCurrentTimestamp]) + ">";
}

// The names are made for the whole form at once, because making them unique depends on the other
// columns; the column's position then picks its name. The column is matched by address, so a copy
// of it gets the fallback, its plain reduced name.
CString CRecordBuilder::FieldName(const CNRFormColumnInfo& column) const {
    CStringArray names;
    corvane::builders::MakeFormFieldNames(m_form, names);
    INT_PTR index = 0;
    const CObList& columns = m_form.GetColumns();
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr; ++index) {
        if (columns.GetNext(pos) == &column)
            return names[index];
    }
    CString name = column.GetColumnName();
    MakeIdentifier(name);
    return name;
}

// The text that yields the column's value at run time: <@ARG City> for a user's entry, the stored
// text for a fixed value or SQL expression, the first result column of a query action for an SQL
// statement, and a meta tag for the remaining kinds.
CString CRecordBuilder::ValueExpression(const CNRFormColumnInfo& column) const {
    if (column.GetUserEntersValue())
        return "<@ARG " + FieldName(column) + ">";
    const short kind = column.GetFixedValueKind();
    if (kind == kFixedValueEntered || kind == kFixedSqlExpression)
        return column.GetFixedValue();
    if (kind == kFixedSqlStatement) {
        // BuildActions records the final action names here before it makes the insert. Outside a
        // build the map is empty, and the name is put together from the field name and the suffix.
        const auto found = m_sqlActionNames.find(&column);
        const CString action =
            found != m_sqlActionNames.end()
                ? found->second
                : FieldName(column) + LoadBuilderString(corvane::builders::IDS_SQL_ACTION_SUFFIX);
        return "<@ACTIONRESULT " + action + " 1>";
    }
    return GetFixedValueTag(kind);
}

// Adds the owner when the form's name lacks one and the catalogue knows it: "customers" owned by
// "sales" becomes "sales.customers". If the table is not found, the name stays as the form has it.
CString CRecordBuilder::QualifiedTable() const {
    CString name = GetFormTable();
    if (name.IsEmpty())
        return name;
    CString table = name;
    CString owner;
    SplitQualifiedName(table, owner);
    if (owner.IsEmpty()) {
        if (auto* catalog = corvane::shell::GetCurrentDataSourceCatalog()) {
            const TTableCatalogRec* found = catalog->FindTable(table);
            if (found != nullptr && found->owner[0] != 0)
                name.Format("%s.%s", found->owner, static_cast<LPCSTR>(table));
        }
    }
    return name;
}

// Makes one value record per form column. Returns null when the table cannot be set or a record
// cannot be stored; the caller owns the result.
TInsertSpecification* CRecordBuilder::MakeInsertAction(const CString& name) const {
    auto action = std::make_unique<TInsertSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    const CString table = Quoted(QualifiedTable());
    if (!table.IsEmpty()) {
        if (!SetOnlyTable(*action, table))
            return nullptr;
    }
    CValueArray values;
    CColumnInfoArray dictionary;
    BOOL fits = TRUE;
    ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
        TValueRec record = EmptyRecord<TValueRec>();
        // An SQL expression must stay unquoted even for a text column, or the database would store
        // its text instead of its result.
        const BOOL computed =
            !column.GetUserEntersValue() && column.GetFixedValueKind() == kFixedSqlExpression;
        // Once fits is false the chain stops at its first term, so later columns add neither
        // values nor dictionary entries, and the action is dropped after the walk.
        fits = fits && Store(record.name, Quoted(column.GetColumnName())) &&
               Store(record.value, ValueExpression(column)) && Store(record.nullValue, "false") &&
               Store(record.includeIfEmpty, "false") &&
               Store(record.quoteValue, computed ? "false" : QuoteValueFor(column.GetDataType())) &&
               values.Append(record) >= 0;
        // The data library finds a value's column type under the column's name, so the
        // dictionary records the column, not the argument that fills it.
        if (fits)
            corvane::shell::PutColumnReference(dictionary, table, column.GetColumnName(),
                                               column.GetDataType());
    });
    if (!fits)
        return nullptr;
    action->SetValues(&values);
    action->DataDictionaryArray()->AssignArray(dictionary);
    action->SetAutoCommit(1);
    return action.release();
}

// Adds one "equals" criterion per key column, so the search finds the row just inserted. The table
// name comes in unquoted and is quoted here. False means a record could not be stored; missing
// catalogue information leaves the criteria empty and still gives true.
BOOL CRecordBuilder::AddKeyCriteria(CCriteriaArray& criteria, const CString& table) const {
    std::vector<TColumnCatalogRec> catalogue;
    if (!GetFormTableColumns(catalogue) || m_form.GetColumns().IsEmpty())
        return TRUE;
    for (const TColumnCatalogRec& key : catalogue) {
        if (!IsKeyColumn(key))
            continue;
        CString value;
        ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
            if (!SameName(column.GetColumnName(), key.column))
                return;
            // A key computed by the database keeps an empty value here. CanBuildActions turns such
            // a form down beforehand when its response needs a search.
            if (column.GetUserEntersValue() || column.GetFixedValueKind() != kFixedSqlExpression)
                value = ValueExpression(column);
        });
        TCriteriaRec record = EmptyRecord<TCriteriaRec>();
        if (!Store(record.conjunction, "and ") || !Store(record.operatorCode, "iseq") ||
            !Store(record.tableName, Quoted(table)) ||
            !Store(record.columnName, Quoted(CString(key.column))) ||
            !Store(record.includeIfEmpty, "false") || !Store(record.value, value) ||
            !Store(record.quoteValue, QuoteValueFor(key.typeCode)) || criteria.Append(record) < 0)
            return FALSE;
    }
    return TRUE;
}

// Makes either a results action, whose column tags are already replaced by value expressions, or a
// search for the inserted row, whose response keeps its column tags for the search to fill. Null
// means the search could not be put together.
TQuerySpecification* CRecordBuilder::MakeResponseAction(const CString& name) const {
    using namespace corvane::builders;
    if (!ResponseNeedsSearch()) {
        // A copy is changed, so the form keeps the response text with its column tags.
        CString html = m_form.GetResponseHtml();
        ReplaceColumnTags(html);
        return NewResultsActionWithText(name, GeneratedText(html));
    }
    auto action = std::make_unique<TSearchSpecification>();
    action->SetName(CText(static_cast<LPCSTR>(name)));
    const CString table = QualifiedTable();
    if (!table.IsEmpty()) {
        if (!SetOnlyTable(*action, Quoted(table)))
            return nullptr;
    }
    CCriteriaArray criteria;
    CSearchColumnArray selected;
    CColumnInfoArray dictionary;
    // The whole table is selected in catalogue order, the order in which ReferencedColumn counts,
    // so a numbered tag means the same column in both.
    if (!AddKeyCriteria(criteria, table) || !AddTableColumnSelection(selected, dictionary, table))
        return nullptr;
    action->SetCriteria(&criteria);
    action->SetSearchColumns(&selected);
    action->DataDictionaryArray()->AssignArray(dictionary);
    const CText maxRows("1");
    action->SetMaxRows(&maxRows);
    const CText html = GeneratedText(m_form.GetResponseHtml());
    action->SetResultsOutput(&html);
    return action.release();
}

// Replaces column tags by the expression of the form column they name. A tag that matches no
// column, or one computed by SQL, is replaced by nothing, so this suits a response for which
// ResponseNeedsSearch is false.
void CRecordBuilder::ReplaceColumnTags(CString& out) const {
    std::vector<TColumnCatalogRec> catalogue;
    if (!GetFormTableColumns(catalogue) || m_form.GetColumns().IsEmpty())
        return;
    CText text(static_cast<LPCSTR>(out));
    CTagIterator tags(&text);
    CText prefix("@COL");
    while (tags.FindTagWithPrefix(&prefix)) {
        CText attribute;
        tags.GetAttribute("", 1, &attribute, false);
        const CString referenced = ReferencedColumn(tags.GetTagName(), attribute);
        CString value;
        ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
            if (referenced.IsEmpty() || column.GetColumnName().CompareNoCase(referenced) != 0)
                return;
            if (column.GetUserEntersValue() || column.GetFixedValueKind() != kFixedSqlExpression)
                value = ValueExpression(column);
        });
        // The position is kept as an offset, since the replacement changes the text that the tag
        // pointer points into.
        const auto start = static_cast<uint32_t>(tags.GetTagStart() - text.PointerAt(0));
        text.ReplaceText(start, tags.GetTagLength(), CText(static_cast<LPCSTR>(value)));
        // Scanning resumes behind the inserted value, so tags inside it are not replaced in turn.
        // With <@ARG City>, 11 characters, put in at offset 20, it goes on at 31.
        tags.Reset(start + static_cast<uint32_t>(value.GetLength()));
        prefix = "@COL";
    }
    out = FromText(text);
}

// Adds one "is empty" row per required field the user fills in, joined by "or", so a single empty
// field makes the condition true. The first row has no conjunction. The caller owns the rows and
// deletes them.
void CRecordBuilder::CollectRequiredFieldRows(CObList& rows) const {
    BOOL first = TRUE;
    ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
        if (!column.GetUserEntersValue() || !column.GetRequired())
            return;
        auto* row = new CExpressionInfo;
        row->m_strConjunction = first ? "" : "or  ";
        row->m_strLeft.Format("<@ARG %s>", static_cast<LPCSTR>(FieldName(column)));
        row->m_strOperator = "iemp";
        rows.AddTail(row);
        first = FALSE;
    });
}

// Wraps each list item in its own <@IFEMPTY> test, so that the page shown at run time names just
// the fields left empty. It must pick the same columns as CollectRequiredFieldRows, or the check
// could lead to a page with no items.
void CRecordBuilder::MakeMissingFieldsPage(CString& out) const {
    CString items;
    ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
        if (!column.GetUserEntersValue() || !column.GetRequired())
            return;
        items.AppendFormat("<@IFEMPTY <@ARG %s>>%s\t<LI>%s%s</@IF>%s",
                           static_cast<LPCSTR>(FieldName(column)), kLineEnd,
                           static_cast<LPCSTR>(column.GetFieldTitle()), kLineEnd, kLineEnd);
    });
    out = corvane::builders::MissingFieldsPage(items);
}

BOOL CRecordBuilder::CanBuildActions(CUserMessage& message) {
    using namespace corvane::builders;
    if (m_form.GetColumns().IsEmpty()) {
        message = Stop(LoadBuilderString(IDS_NO_INSERT_COLUMNS));
        return FALSE;
    }
    // A response that searches needs the key to find its row; without it the build is turned down
    // here, before actions are made.
    if (ResponseNeedsSearch() && !ArePrimaryKeyValuesKnown()) {
        message = Stop(LoadBuilderString(IDS_KEY_VALUES_UNKNOWN));
        return FALSE;
    }
    return TRUE;
}

// The host's check is combined with the names given in this build, whose actions are still in the
// list. If "Insert" is already given, "Insert1" is tried next, then "Insert2", and the host may
// alter each candidate again. Without a host the build's own names alone decide.
CString CRecordBuilder::UniqueName(const CString& base) {
    auto unique = [this](const CString& name) {
        return m_pHost != nullptr ? m_pHost->MakeUniqueActionName(name) : name;
    };
    CString name = unique(base);
    for (int n = 1; StringListContainsNoCase(m_givenNames, name); ++n) {
        CString numbered;
        numbered.Format("%s%d", static_cast<LPCSTR>(base), n);
        name = unique(numbered);
    }
    m_givenNames.AddTail(name);
    return name;
}

BOOL CRecordBuilder::Append(CBuiltActionList& list, TQuerySpecification* action,
                            const CString& parent, BOOL dataSource) {
    return corvane::builders::AppendBuiltAction(list, m_pHost, action, parent,
                                                dataSource ? &m_dataSource : nullptr);
}

// Returns the finished list, which the caller then owns, or null with notMade naming the first
// action that failed.
CBuiltActionList* CRecordBuilder::BuildActions(CUserMessage& notMade) {
    using namespace corvane::builders;
    m_givenNames.RemoveAll();
    m_sqlActionNames.clear();
    auto list = std::make_unique<CBuiltActionList>();
    CString failed;
    // Takes over the action in each case. After a failure the remaining steps still run, but their
    // actions are deleted at once, and the first failed name is kept for the message.
    auto add = [&](const CString& name, TQuerySpecification* action, const CString& parent,
                   BOOL dataSource) {
        if (!failed.IsEmpty())
            delete action;
        else if (!Append(*list, action, parent, dataSource))
            failed = name;
    };

    TNewRecordHTMLGenerator generator;
    generator.WriteInsertForm(m_form);
    const CString form = FromText(generator.GetOutput());

    CString branch;
    // The form is shown when _function is "nrform" or empty, so opening the page without arguments
    // shows it too.
    if (!form.IsEmpty()) {
        CObList rows;
        auto* first = new CExpressionInfo;
        first->m_strLeft = kFunctionArgument;
        first->m_strOperator = "iseq";
        first->m_strRight = "nrform";
        rows.AddTail(first);
        auto* second = new CExpressionInfo;
        second->m_strConjunction = "or  ";
        second->m_strLeft = kFunctionArgument;
        second->m_strOperator = "iemp";
        rows.AddTail(second);
        const CString ifForm = UniqueName("IfForm");
        add(ifForm, NewConditionActionFromRows(ifForm, kKindIf, rows), CString(), FALSE);
        // The condition is built by now; the rows still belong to this method.
        while (!rows.IsEmpty())
            delete rows.RemoveHead();
        const CString formName = UniqueName("Form");
        add(formName, NewResultsActionWithText(formName, GeneratedText(form)), ifForm, FALSE);
        branch = UniqueName("ElseIfInsert");
    } else {
        // Without a form this branch opens the chain, so it has to be an If instead of an ElseIf.
        branch = UniqueName("IfInsert");
    }
    CString left = kFunctionArgument;
    CString right = "insert";
    add(branch,
        NewConditionAction(branch, form.IsEmpty() ? kKindIf : kKindElseIf, left, "iseq", right),
        CString(), FALSE);

    // The query, insert and response actions hang below this parent. With required fields it moves
    // to the Else branch of the check, so nothing is inserted while one is empty.
    CString insertParent = branch;
    CObList required;
    CollectRequiredFieldRows(required);
    if (!required.IsEmpty()) {
        const CString check = UniqueName("IfMissingRequiredField");
        add(check, NewConditionActionFromRows(check, kKindIf, required), branch, FALSE);
        CString page;
        MakeMissingFieldsPage(page);
        const CString message = UniqueName("MissingFieldsMessage");
        add(message, NewResultsActionWithText(message, GeneratedText(page)), check, FALSE);
        insertParent = UniqueName("ElseDoInsert");
        add(insertParent, NewElseAction(insertParent), branch, FALSE);
    }
    while (!required.IsEmpty())
        delete required.RemoveHead();

    // The queries come before the insert both in the list and in this method: the insert reads
    // their results, and ValueExpression needs their recorded names.
    CStringList sqlNames;
    ForEachColumn(m_form, [&](const CNRFormColumnInfo& column) {
        if (column.GetUserEntersValue() || column.GetFixedValueKind() != kFixedSqlStatement)
            return;
        const CString candidate = NextValueQueryName(column.GetColumnName(), sqlNames);
        const CString name = UniqueName(candidate);
        // UniqueName may change the candidate, so the final name is recorded; otherwise the insert
        // would refer to an action that does not exist.
        m_sqlActionNames[&column] = name;
        add(name, NewDirectDBMSAction(name, column.GetFixedValue()), insertParent, TRUE);
    });

    const CString insert = UniqueName("Insert");
    add(insert, MakeInsertAction(insert), insertParent, TRUE);
    const CString response = UniqueName("InsertResponse");
    TQuerySpecification* responseAction = MakeResponseAction(response);
    // A response that searches reads the inserted row where the insert wrote it.
    add(response, responseAction, insertParent,
        responseAction != nullptr && responseAction->GetKind() == kKindSearch);
    // Catches values of _function that none of the branches above accept.
    const CString elseError = UniqueName("ElseError");
    add(elseError, NewElseAction(elseError), CString(), FALSE);
    const CString invalid = UniqueName("InvalidFunction");
    add(invalid, NewResultsAction(invalid, LoadBuilderString(IDS_INVALID_FUNCTION)), elseError,
        FALSE);
    const CString stop = UniqueName("Return");
    add(stop, NewReturnAction(stop), CString(), FALSE);

    // The keys are addresses of form columns, so they are not kept beyond the build.
    m_sqlActionNames.clear();
    if (!failed.IsEmpty()) {
        CString text;
        text.Format(LoadBuilderString(IDS_ACTION_NOT_MADE), static_cast<LPCSTR>(failed));
        notMade = Stop(text);
        return nullptr;
    }
    return list.release();
}

namespace corvane::builders {

// Selects the table's columns and records their types in the dictionary. Without a catalogue, a
// table name or a known table it adds nothing and still returns true; false is kept for a record
// that could not be stored.
BOOL AddTableColumnSelection(CSearchColumnArray& columns, CColumnInfoArray& dictionary,
                             const CString& table) {
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    if (catalog == nullptr || table.IsEmpty())
        return TRUE;
    const TTableCatalogRec* found = catalog->FindTable(table);
    auto* lister = dynamic_cast<CCatalogTableColumns*>(catalog);
    if (found == nullptr || lister == nullptr)
        return TRUE;
    const TTableCatalogRec tableRecord = *found;
    std::vector<TColumnCatalogRec> list;
    lister->ListColumns(tableRecord, list);
    const CString quotedTable = Quoted(table);
    for (const TColumnCatalogRec& column : list) {
        const CString name = Quoted(CString(column.column));
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        if (!Store(record.columnName, name) || !Store(record.tableName, quotedTable) ||
            columns.Append(record) < 0)
            return FALSE;
        shell::PutColumnReference(dictionary, quotedTable, name, column.typeCode);
    }
    return TRUE;
}

}  // namespace corvane::builders

namespace corvane::builders {

// Takes ownership of the action whatever the outcome: it ends up in the list or is deleted, so
// callers must not touch it after false. A null action counts as a failure, which lets the makers
// report theirs by returning null.
BOOL AppendBuiltAction(CBuiltActionList& list, IBuilderActionHost* host,
                       TQuerySpecification* action, const CString& parent, const CDSPref* source) {
    if (action == nullptr)
        return FALSE;
    if (host != nullptr && !host->MayCreateAction(*action)) {
        delete action;
        return FALSE;
    }
    // The cast is unchecked, so a source may be given only for actions derived from
    // TSourceSpecification, such as the insert, search and Direct DBMS actions.
    if (source != nullptr)
        CDSPref::ToSourceSpecification(source, static_cast<TSourceSpecification*>(action));
    auto* item = new (std::nothrow) CBuiltActionItem(action, parent);
    if (item == nullptr) {
        delete action;
        return FALSE;
    }
    list.AddTail(item);
    return TRUE;
}

}  // namespace corvane::builders
