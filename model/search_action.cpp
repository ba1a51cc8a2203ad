/*
 * Holds a select query as editable lists (tables, selected columns, criteria, joins, grouping,
 * ordering) and can copy, compare, summarise and hand itself to a query generator. The same lists
 * are also exposed as a flat walk of properties: NextPropertyId yields an id and an index, which
 * GetPropertyText reads and SetPropertyText changes. The base class is asked first in the walk,
 * and SeekGroup then moves from list to list. Indexes in that walk count from 1, while the arrays
 * count from 0. Which columns the walk offers depends on the data dictionary and the first table,
 * so changing either changes the walk.
 */
#include "model/search_action.h"

#include <cstring>
#include <new>

#include "model/internal/record_compare.h"

namespace {

// The six comparison operators that have a display symbol.
constexpr uint32_t kSymbolOperators[] = {
    kOperatorEqual,   kOperatorNotEqual,    kOperatorLess,
    kOperatorGreater, kOperatorLessOrEqual, kOperatorGreaterOrEqual,
};

// MakeLower changes its object in place, so it runs on a copy and the caller's text keeps its
// case.
CText Lowered(const CText& text) {
    CText lowered(text);
    lowered.MakeLower();
    return lowered;
}

// A name of a selected record as the result-column lookup compares it: lower case, one pair of
// enclosing quotes removed.
CText Normalised(const CText& text) {
    CText normalised = Lowered(text);
    normalised.Unquote();
    return normalised;
}

// Null and "" both count as "not given", so the column lookup can ignore an owner or table passed
// either way.
bool Given(const char* text) {
    return text != nullptr && *text != 0;
}

// The text is changed in place. Without a request nothing can be expanded, and the text stays as
// it was.
void ExpandName(IActionRequest* request, CText& text) {
    if (request != nullptr)
        request->ExpandMetaTags(text, {.displayText = 1});
}

// The names are compared first because they decide whether the rest matters. Two items with
// conjunction "AND" and no column or table are equal even if their value fields differ. Once the
// names of x and y are known to match, testing x alone for emptiness is enough.
bool SameCriterion(const TCriteriaRec& x, const TCriteriaRec& y) {
    if (!FieldEquals(x.conjunction, y.conjunction) || !FieldEquals(x.columnName, y.columnName) ||
        !FieldEquals(x.tableName, y.tableName)) {
        return false;
    }
    // A conjunction-only item carries nothing else.
    if (FieldIsEmpty(x.columnName) && FieldIsEmpty(x.tableName))
        return true;
    return FieldEquals(x.operatorCode, y.operatorCode) && FieldEquals(x.value, y.value) &&
           FieldEquals(x.nullValue, y.nullValue) &&
           FieldEquals(x.includeIfEmpty, y.includeIfEmpty) &&
           FieldEquals(x.quoteValue, y.quoteValue);
}

bool SameSearchColumn(const TSearchColumnRec& x, const TSearchColumnRec& y) {
    return FieldEquals(x.columnName, y.columnName) && FieldEquals(x.tableName, y.tableName) &&
           FieldEquals(x.columnAlias, y.columnAlias);
}

bool SameOrderColumn(const TOrderInfoRec& x, const TOrderInfoRec& y) {
    return FieldEquals(x.columnName, y.columnName) && FieldEquals(x.tableName, y.tableName) &&
           FieldEquals(x.ascending, y.ascending);
}

bool SameGroupColumn(const TColumnRefRec& x, const TColumnRefRec& y) {
    return FieldEquals(x.columnName, y.columnName) && FieldEquals(x.tableName, y.tableName);
}

// The two sides are not interchangeable: a join of emp to dept differs from the same join written
// as dept to emp.
bool SameJoin(const TJoinCriteriaRec& x, const TJoinCriteriaRec& y) {
    return x.joinType == y.joinType && FieldEquals(x.firstColumn, y.firstColumn) &&
           FieldEquals(x.secondColumn, y.secondColumn) && FieldEquals(x.firstTable, y.firstTable) &&
           FieldEquals(x.secondTable, y.secondTable);
}

bool IsBlankColumn(const TColumnInfoRec& record) {
    return FieldIsEmpty(record.columnName) && FieldIsEmpty(record.tableName);
}

// Records that name neither a column nor a table are skipped on both sides; the walk ends when
// either side runs out.
bool DictionariesEqual(const CColumnInfoArray& a, const CColumnInfoArray& b) {
    // Each side has its own index because blank records can sit at different places. [A, blank, B]
    // and [A, B] pair A with A and then B with B.
    uint32_t i = 0;
    uint32_t j = 0;
    for (;;) {
        while (i < a.GetCount() && IsBlankColumn(a.At(i)))
            ++i;
        while (j < b.GetCount() && IsBlankColumn(b.At(j)))
            ++j;
        // This test must follow both skips, or a trailing blank record would be compared as a real
        // one. Since one exhausted side ends the walk as equal, [A] and [A, B] count as equal
        // dictionaries.
        if (i >= a.GetCount() || j >= b.GetCount())
            return true;
        const TColumnInfoRec& x = a.At(i);
        const TColumnInfoRec& y = b.At(j);
        if (x.dataType != y.dataType || x.columnType != y.columnType ||
            !FieldEquals(x.columnName, y.columnName) || !FieldEquals(x.tableName, y.tableName) ||
            !FieldEquals(x.refColumn, y.refColumn) || !FieldEquals(x.refTable, y.refTable)) {
            return false;
        }
        ++i;
        ++j;
    }
}

}  // namespace

// Splits at the first "(" and the last ")", so nested calls stay whole: "ROUND(AVG(x),2)" gives
// the name "ROUND" and the inner text "AVG(x),2". At least one character must precede the
// parenthesis, so "(x)" is not a call. On false the three outputs are untouched.
bool SplitFunctionCall(const CText& text, CText& name, CText& inner, CText& suffix) {
    const int32_t open = text.Find("(", 1, true);
    if (open < 1)
        return false;
    // The search runs backwards from the last character. The test above has already returned for
    // empty text, so the start position cannot be negative.
    const int32_t close = text.Find(")", int32_t(text.GetCharCount()) - 1, false);
    if (close <= open)
        return false;
    name = text.Left(uint32_t(open));
    // For "MAX(emp.sal) AS top", open is 3 and close is 11. Left(11) is "MAX(emp.sal", its last 11
    // - 3 - 1 = 7 characters are "emp.sal", and the suffix is the last 19 - 11 - 1 = 7 characters,
    // " AS top".
    inner = text.Left(uint32_t(close)).Right(uint32_t(close - open - 1));
    suffix = text.Right(text.GetCharCount() - uint32_t(close) - 1);
    return true;
}

// Cuts at the first dot that has a character before it: "emp.sal" gives "emp" and "sal". The text
// must not be the same object as the table output, because it is read again after that output is
// written. On false both outputs keep their old values.
bool SplitTablePrefix(const CText& text, CText& table, CText& column) {
    const int32_t dot = text.Find(".", 1, true);
    if (dot < 1)
        return false;
    table = text.Left(uint32_t(dot));
    column = text.Right(text.GetCharCount() - uint32_t(dot) - 1);
    return true;
}

// --- Construction ---

TSearchSpecification::TSearchSpecification()
    : resultSetName_("ResultSet"), resultSetType_("Array") {
    SetKind(kKindSearch);
}

// The table list holds pointers to texts that this object owns, so they are deleted here
// explicitly.
TSearchSpecification::~TSearchSpecification() {
    tables_.DeleteAll();
}

// --- Accessors ---

void TSearchSpecification::GetTables(CTextArray& out) const {
    // Emptying the output would destroy the source if both were the same list, so that case leaves
    // before DeleteAll.
    if (&out == &tables_)
        return;
    out.DeleteAll();
    for (uint32_t i = 0; i < tables_.GetCount(); ++i) {
        const CText* table = tables_.GetTextAt(i);
        if (table == nullptr)
            continue;
        // The caller receives its own copies and has to delete them. Null entries, and copies that
        // cannot be allocated or added, are left out, so the result can be shorter than tables_
        // but holds no null entry.
        auto* copy = new (std::nothrow) CText(*table);
        if (copy != nullptr && out.AddObject(copy) < 0)
            delete copy;
    }
}

// Takes over the text objects themselves instead of copying them, so they must be heap objects
// that nobody else deletes. A null argument leaves the current tables alone, and the object's own
// list is refused because it would be emptied before being read.
void TSearchSpecification::SetTables(CTextArray* in) {
    if (in == nullptr || in == &tables_)
        return;
    tables_.DeleteAll();
    for (uint32_t i = 0; i < in->GetCount(); ++i) {
        auto* table = in->GetTextAt(i);
        if (table != nullptr && tables_.AddObject(table) < 0)
            delete table;
    }
    // The texts now belong to tables_ or were deleted when adding failed, so the source list has
    // to let go of its pointers. Leaving them there would give two lists the same objects.
    in->RemoveAllObjects();
}

// Null means "no change", not "clear", and the setters below for criteria, joins, grouping,
// ordering and row limit follow the same rule.
void TSearchSpecification::SetSearchColumns(const CSearchColumnArray* in) {
    if (in != nullptr)
        searchColumns_.AssignArray(*in);
}

void TSearchSpecification::SetCriteria(const CCriteriaArray* in) {
    if (in != nullptr)
        criteria_.AssignArray(*in);
}

void TSearchSpecification::SetJoinCriteria(const CJoinCriteriaArray* in) {
    if (in != nullptr)
        joinCriteria_.AssignArray(*in);
}

void TSearchSpecification::SetGroupColumns(const CColumnReferenceArray* in) {
    if (in != nullptr)
        groupColumns_.AssignArray(*in);
}

void TSearchSpecification::SetOrderColumns(const COrderInfoArray* in) {
    if (in != nullptr)
        orderColumns_.AssignArray(*in);
}

void TSearchSpecification::SetHavingCriteria(const CCriteriaArray* in) {
    if (in != nullptr)
        havingCriteria_.AssignArray(*in);
}

void TSearchSpecification::SetMaxRows(const CText* in) {
    if (in != nullptr)
        maxRows_.AssignText(*in);
}

// --- Copying and comparison ---

TQuerySpecification* TSearchSpecification::Clone(TQuerySpecification* target) {
    // Without a target a new search is created and returned through the base class. A given target
    // is filled in place, and its type decides how much is copied.
    if (target == nullptr)
        target = new TSearchSpecification;
    auto* search = dynamic_cast<TSearchSpecification*>(target);
    // A target that is not a search skips this block and gets just what the base class copies.
    // Cloning onto itself is skipped too, since the table loop below would append the list to
    // itself and keep extending the count it runs to.
    if (search != nullptr && search != this) {
        search->dataDictionary_.AssignArray(dataDictionary_);
        search->criteria_.AssignArray(criteria_);
        search->groupColumns_.AssignArray(groupColumns_);
        search->havingCriteria_.AssignArray(havingCriteria_);
        search->joinCriteria_.AssignArray(joinCriteria_);
        search->orderColumns_.AssignArray(orderColumns_);
        search->searchColumns_.AssignArray(searchColumns_);
        search->maxRows_.AssignText(maxRows_);
        search->startRow_.AssignText(startRow_);
        search->resultSetName_.AssignText(resultSetName_);
        search->resultSetType_.AssignText(resultSetType_);
        search->totalRows_ = totalRows_;
        search->distinctRows_ = distinctRows_;
        // Names already in the target stay in front. hasResultSet belongs to the class.
        for (uint32_t i = 0; i < tables_.GetCount(); ++i) {
            const CText* table = tables_.GetTextAt(i);
            if (table == nullptr)
                continue;
            auto* copy = new CText(*table);
            if (search->tables_.AddObject(copy) < 0)
                delete copy;
        }
    }
    // The base part is copied last and for each kind of target, including one that skipped the
    // block above.
    return TSourceSpecification::Clone(target);
}

// The base class compares its own part first, then the cheap scalar fields are checked before the
// lists. A difference in the concrete type also means unequal, because the cast then yields null.
bool TSearchSpecification::IsEqual(TQuerySpecification* other) {
    if (!TSourceSpecification::IsEqual(other))
        return false;
    if (other == this)
        return true;
    auto* o = dynamic_cast<TSearchSpecification*>(other);
    if (o == nullptr)
        return false;
    if (totalRows_ != o->totalRows_ || distinctRows_ != o->distinctRows_ ||
        !maxRows_.EqualsCase(o->maxRows_, true) || !startRow_.EqualsCase(o->startRow_, true)) {
        return false;
    }
    // The name and type of the result set count only for a class that has one; otherwise two
    // searches may differ in them and still be equal.
    if (hasResultSet != 0 && (!resultSetName_.EqualsCase(o->resultSetName_, true) ||
                              !resultSetType_.EqualsCase(o->resultSetType_, true))) {
        return false;
    }
    if (tables_.GetCount() != o->tables_.GetCount())
        return false;
    // Tables are compared by position, so "emp", "dept" differs from "dept", "emp". If either
    // entry is null the pointers themselves are compared, which makes two nulls equal and a null
    // unequal to a text without dereferencing it.
    for (uint32_t i = 0; i < tables_.GetCount(); ++i) {
        const CText* a = tables_.GetTextAt(i);
        const CText* b = o->tables_.GetTextAt(i);
        if (a == nullptr || b == nullptr ? a != b : !a->EqualsCase(*b, true))
            return false;
    }
    if (!DictionariesEqual(dataDictionary_, o->dataDictionary_))
        return false;

    return SameRecords(searchColumns_, o->searchColumns_, SameSearchColumn) &&
           SameRecords(orderColumns_, o->orderColumns_, SameOrderColumn) &&
           SameRecords(groupColumns_, o->groupColumns_, SameGroupColumn) &&
           SameRecords(criteria_, o->criteria_, SameCriterion) &&
           SameRecords(havingCriteria_, o->havingCriteria_, SameCriterion) &&
           SameRecords(joinCriteria_, o->joinCriteria_, SameJoin);
}

// --- Summary, trace label, generator ---

void TSearchSpecification::GetSummary(CText& out) {
    CText dataSourceName;
    GetDataSourceName(dataSourceName);
    if (dataSourceName.IsEmpty()) {
        out.AssignString("No DataSource!!!");
        return;
    }
    CTextArray tables;
    GetTables(tables);
    // The list is a copy made by GetTables, which leaves out null entries, so the loop below can
    // dereference each entry. With no entries there is nothing to free before this return.
    if (tables.GetCount() == 0) {
        out.AssignString("No Tables selected!");
        return;
    }
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        CText table(*tables.GetTextAt(i));
        table.FilterChars("\"", true);
        if (i > 0)
            out.AppendString("; ");
        out.AppendText(table);
    }
    // These are the copies GetTables made for this call, so they are freed here; the tables of the
    // search are not affected.
    tables.DeleteAll();
}

void TSearchSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Search Action] ");
    suffix.Clear();
}

// The generator comes from the data access object, and the kind of data source selects its
// variant. Without a data access object the result is null, which the caller has to expect.
TQueryGenerator* TSearchSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    TGeneratorKind generator;
    switch (GetDataSourceKind(true)) {
        case kSourceJDBC:
            generator = TGeneratorKind::SelectJDBC;
            break;
        case kSourceOracle:
            generator = TGeneratorKind::SelectOCI;
            break;
        // Both of these kinds are served by the ODBC generator. A kind without its own case falls
        // to the plain SQL generator below.
        case kSourceODBC:
        case kSourceBrantwoodSQL:
            generator = TGeneratorKind::SelectODBC;
            break;
        default:
            generator = TGeneratorKind::SelectSQL;
            break;
    }
    return access->CreateQueryGenerator(generator, request, this, dataSource);
}

// --- Result columns ---

uint32_t TSearchSpecification::FindResultColumn(const char* owner, const char* table,
                                                const char* column, const char* fullName,
                                                IActionRequest* request) {
    // Returns the position of the selected column counted from 1, or 0 if none is found. A first
    // pass compares the parts of the name separately and tolerates missing ones; if it gives no
    // result, a second pass compares whole qualified names after tag expansion.
    if (column == nullptr)
        return 0;
    const CText wantedColumn(column);
    uint32_t result = 0;
    for (uint32_t i = 0; i < searchColumns_.GetCount(); ++i) {
        const TSearchColumnRec& record = searchColumns_.At(i);
        const CText name = Normalised(FieldText(record.columnName));
        if (name.IsEmpty())
            continue;
        bool match;
        const CText tableName = FieldText(record.tableName);
        if (!tableName.IsEmpty()) {
            CText ownerPart;
            CText tablePart = tableName;
            // The search starts at 0, so "scott.emp" splits into owner "scott" and table "emp",
            // while "emp" leaves the owner empty. The parts are normalised after the split,
            // because each may have its own quotes.
            const int32_t dot = tableName.Find(".", 0, true);
            if (dot >= 0) {
                ownerPart = tableName.Left(uint32_t(dot));
                tablePart = tableName.Right(tableName.GetCharCount() - uint32_t(dot) - 1);
            }
            ownerPart = Normalised(ownerPart);
            tablePart = Normalised(tablePart);
            // The table and owner can rule a record out only when both the caller and the record
            // give them. A record for "emp" without an owner thus still matches a request for
            // "scott", "emp".
            match = name.EqualsCase(wantedColumn, true);
            if (match && Given(table) && !tablePart.IsEmpty())
                match = tablePart.EqualsCase(CText(table), true);
            if (match && Given(owner) && !ownerPart.IsEmpty())
                match = ownerPart.EqualsCase(CText(owner), true);
        } else {
            // A record without a table may hold a complete qualified name in its column field, so
            // it is compared with the full name instead of the bare column.
            match = fullName != nullptr && name.EqualsCase(CText(fullName), true);
        }
        // A second match sets the result back to 0, so a name that fits two columns is not settled
        // by the first one and goes on to the stricter pass.
        if (match)
            result = result == 0 ? i + 1 : 0;
    }
    if (result != 0)
        return result;

    // Joins the given parts with dots: "scott", "emp" and "ename" become "scott.emp.ename", and
    // without owner and table the result is just "ename".
    CText qualified;
    if (Given(owner))
        qualified.AppendString(owner);
    if (Given(table)) {
        if (Given(owner))
            qualified.AppendString(".");
        qualified.AppendString(table);
    }
    if (Given(owner) || Given(table))
        qualified.AppendString(".");
    qualified.AppendString(column);
    for (uint32_t i = 0; i < searchColumns_.GetCount(); ++i) {
        const TSearchColumnRec& record = searchColumns_.At(i);
        CText name = Normalised(FieldText(record.columnName));
        if (name.IsEmpty())
            continue;
        // Expansion comes after normalising and works on the local copy, so the stored record
        // keeps its tags. With a null request the tags stay in the text and are compared
        // literally.
        ExpandName(request, name);
        CText candidate;
        CText tableName = FieldText(record.tableName);
        if (!tableName.IsEmpty()) {
            candidate = Normalised(tableName);
            ExpandName(request, candidate);
            candidate.AppendString(".");
        }
        candidate.AppendText(name);
        // Here the whole text has to match, and the first such record wins; a later duplicate is
        // not looked at.
        if (candidate.Equals(qualified))
            return i + 1;
    }
    return 0;
}

// --- Property walk ---

TSearchSpecification::Group TSearchSpecification::NextGroupAfter(Group group) const {
    // The cases fall through on purpose: each tests the list after its own and passes on when that
    // list is empty. After Selected, with no order or group columns but one having criterion, the
    // result is Having. Tail is the answer when nothing else is left.
    switch (group) {
        case Group::Selected:
            if (orderColumns_.GetCount() > 0)
                return Group::Order;
            [[fallthrough]];
        case Group::Order:
            if (groupColumns_.GetCount() > 0)
                return Group::GroupBy;
            [[fallthrough]];
        case Group::GroupBy:
            if (havingCriteria_.GetCount() > 0)
                return Group::Having;
            [[fallthrough]];
        case Group::Having:
            if (criteria_.GetCount() > 0)
                return Group::Criteria;
            [[fallthrough]];
        default:
            return Group::Tail;
    }
}

// Finds the next property at or after the given index in a group, moving on to later groups as
// needed. The loop ends because NextGroupAfter moves forward and Tail returns at once. Callers
// pass their own index as outIndex, which works because the starting index is taken by value.
int32_t TSearchSpecification::SeekGroup(Group group, int32_t index, int32_t& id,
                                        int32_t& outIndex) {
    for (;;) {
        int32_t listId = 0;
        int32_t count = 0;
        switch (group) {
            case Group::Selected:
                listId = kPropertySelectedColumn;
                count = int32_t(searchColumns_.GetCount());
                break;
            case Group::Order:
                listId = kPropertyOrderColumn;
                count = int32_t(orderColumns_.GetCount());
                break;
            case Group::GroupBy:
                listId = kPropertyGroupColumn;
                count = int32_t(groupColumns_.GetCount());
                break;
            case Group::Having:
                // A criterion is entered at its first field, the conjunction, without any test of
                // its column. NextPropertyId then steps through the remaining fields. In these two
                // groups listId stays 0, which keeps the column loop below from running.
                if (index <= int32_t(havingCriteria_.GetCount())) {
                    id = kPropertyHavingFirst;
                    outIndex = index;
                    return kPropertyFound;
                }
                break;
            case Group::Criteria:
                if (index <= int32_t(criteria_.GetCount())) {
                    id = kPropertyCriteriaFirst;
                    outIndex = index;
                    return kPropertyFound;
                }
                break;
            case Group::Tail:
                id = kPropertyMaxRows;
                outIndex = 0;
                return kPropertyFound;
        }
        // The column lists offer only the columns that are not plain catalogue columns.
        for (int32_t i = index; listId != 0 && i <= count; ++i) {
            if (IsCustomColumnProperty(listId, i)) {
                id = listId;
                outIndex = i;
                return kPropertyFound;
            }
        }
        // The index belonged to the group just finished, so the next group starts again at its
        // first entry.
        group = NextGroupAfter(group);
        index = 1;
    }
}

// On entry id and index name the current property; on kPropertyFound they name the next one. The
// base class goes first, and its kPropertyEnd means that its own properties are used up and those
// of the search begin.
int32_t TSearchSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t result = TSourceSpecification::NextPropertyId(id, index);
    if (result == kPropertyFound)
        return result;
    if (result == kPropertyEnd) {
        // A search without selected columns (Delete, say) goes straight to its criteria.
        if (searchColumns_.GetCount() > 0)
            return SeekGroup(Group::Selected, 1, id, index);
        if (criteria_.GetCount() > 0)
            return SeekGroup(Group::Criteria, 1, id, index);
        return SeekGroup(Group::Tail, 0, id, index);
    }
    switch (id) {
        case kPropertySelectedColumn:
            return SeekGroup(Group::Selected, index + 1, id, index);
        case kPropertyOrderColumn:
            return SeekGroup(Group::Order, index + 1, id, index);
        case kPropertyGroupColumn:
            return SeekGroup(Group::GroupBy, index + 1, id, index);
        // Stepping with ++id requires the ids of row limit, start row and result set name to be
        // consecutive in that order. The index is reset because these properties are not list
        // entries.
        case kPropertyMaxRows:
        case kPropertyStartRow:
            ++id;
            index = 0;
            return kPropertyFound;
        case kPropertyResultSetName:
            return kPropertyEnd;
        default:
            break;
    }
    // Both criteria lists use a block of six consecutive ids, so one piece of code serves both,
    // with field as the offset from 0 to 5.
    for (const int32_t first : {kPropertyCriteriaFirst, kPropertyHavingFirst}) {
        if (id < first || id > first + 5)
            continue;
        const int32_t field = id - first;
        // Field 5 is the last of a criterion. Leaving it for criterion 2 of 3 seeks index 3 and
        // lands on that criterion's conjunction; after criterion 3 the walk moves to the next
        // group.
        if (field == 5) {
            return SeekGroup(first == kPropertyHavingFirst ? Group::Having : Group::Criteria,
                             index + 1, id, index);
        }
        // The column of a criterion is offered only when it is not a catalogue column.
        if (field == 0 && !IsCustomColumnProperty(first + 1, index)) {
            id = first + 2;
        } else {
            ++id;
        }
        return kPropertyFound;
    }
    return kPropertyNotMine;
}

// Tests whether the entry exists, not whether the walk would offer it, so a plain catalogue column
// is valid here although SeekGroup passes over it. The three single properties are valid with any
// index.
bool TSearchSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    const auto within = [index](uint32_t count) { return index >= 1 && uint32_t(index) <= count; };
    switch (id) {
        case kPropertySelectedColumn:
            return within(searchColumns_.GetCount());
        case kPropertyOrderColumn:
            return within(orderColumns_.GetCount());
        case kPropertyGroupColumn:
            return within(groupColumns_.GetCount());
        case kPropertyMaxRows:
        case kPropertyStartRow:
        case kPropertyResultSetName:
            return true;
        default:
            break;
    }
    if (id >= kPropertyHavingFirst && id <= kPropertyHavingFirst + 5)
        return within(havingCriteria_.GetCount());
    if (id >= kPropertyCriteriaFirst && id <= kPropertyCriteriaFirst + 5)
        return within(criteria_.GetCount());
    return TSourceSpecification::IsValidPropertyId(id, index);
}

// Maps an id from either block to its record and reports the offset within the block through
// field. The pointer leads into the list itself, so writing through it changes the search. An id
// outside both blocks gives null and leaves field unset.
TCriteriaRec* TSearchSpecification::CriterionOf(int32_t id, int32_t index, int32_t* field) {
    CCriteriaArray* list = nullptr;
    if (id >= kPropertyHavingFirst && id <= kPropertyHavingFirst + 5) {
        list = &havingCriteria_;
        *field = id - kPropertyHavingFirst;
    } else if (id >= kPropertyCriteriaFirst && id <= kPropertyCriteriaFirst + 5) {
        list = &criteria_;
        *field = id - kPropertyCriteriaFirst;
    } else {
        return nullptr;
    }
    // Zero and negative indexes are rejected before the conversion to unsigned, which would turn a
    // negative one into a huge value.
    if (index < 1 || uint32_t(index) > list->GetCount())
        return nullptr;
    return &list->At(uint32_t(index) - 1);
}

namespace {

// The text field of a criterion that a property names (the operator has its own rules).
char* CriterionField(TCriteriaRec& record, int32_t field) {
    // Offset 2, the operator, has no case and gives null, so callers must handle it before coming
    // here, as both property methods do.
    switch (field) {
        case 0:
            return record.conjunction;
        case 1:
            return record.columnName;
        case 3:
            return record.value;
        case 4:
            return record.includeIfEmpty;
        case 5:
            return record.quoteValue;
        default:
            return nullptr;
    }
}

// The column text of a selected column: the inner text of a function wrapper, or all of it.
CText SelectedColumnText(const TSearchColumnRec& record) {
    // "MAX(sal)" is offered as "sal"; a column without a function, or with unmatched parentheses,
    // is offered unchanged.
    const CText text = FieldText(record.columnName);
    CText name;
    CText inner;
    CText suffix;
    return SplitFunctionCall(text, name, inner, suffix) ? inner : text;
}

}  // namespace

// An index outside its list gives kPropertyNotMine and leaves the output untouched. Ids unknown to
// this class are passed on to the base class.
int32_t TSearchSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    const auto entry = [index](uint32_t count) -> int32_t {
        return index >= 1 && uint32_t(index) <= count ? index - 1 : -1;
    };
    switch (id) {
        case kPropertySelectedColumn: {
            const int32_t at = entry(searchColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            out = SelectedColumnText(searchColumns_.At(uint32_t(at)));
            return kPropertyFound;
        }
        case kPropertyOrderColumn: {
            const int32_t at = entry(orderColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            // An order entry names its selected column by position.
            const unsigned long position =
                FieldText(orderColumns_.At(uint32_t(at)).columnName).ToULong();
            // With three selected columns, an order entry "2" shows the text of the second one. A
            // position of 0 or above 3 has no column to show, so the walk skips that entry.
            if (position < 1 || position > searchColumns_.GetCount())
                return kPropertyNotMine;
            out = SelectedColumnText(searchColumns_.At(uint32_t(position - 1)));
            return kPropertyFound;
        }
        case kPropertyGroupColumn: {
            const int32_t at = entry(groupColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            out = FieldText(groupColumns_.At(uint32_t(at)).columnName);
            return kPropertyFound;
        }
        case kPropertyMaxRows:
            out.AssignText(maxRows_);
            return kPropertyFound;
        case kPropertyStartRow:
            out.AssignText(startRow_);
            return kPropertyFound;
        case kPropertyResultSetName:
            out.AssignText(resultSetName_);
            return kPropertyFound;
        default:
            break;
    }
    int32_t field = 0;
    if ((id >= kPropertyCriteriaFirst && id <= kPropertyCriteriaFirst + 5) ||
        (id >= kPropertyHavingFirst && id <= kPropertyHavingFirst + 5)) {
        TCriteriaRec* record = CriterionOf(id, index, &field);
        if (record == nullptr)
            return kPropertyNotMine;
        // The operator is stored as a code but shown as a symbol, so it is converted here rather
        // than read as a plain text field.
        if (field == 2) {
            OperatorSymbol(out, FieldCode(record->operatorCode));
        } else {
            out = FieldText(CriterionField(*record, field));
        }
        return kPropertyFound;
    }
    return TSourceSpecification::GetPropertyText(out, id, index);
}

// Success is reported as kPropertyNotMine, the value SetPropertyText also returns when it changes
// nothing. Callers can therefore tell a text that was too long, but not whether a store took
// place.
int32_t TSearchSpecification::StoreProperty(char* field, const CText& text) {
    return StoreFieldText(field, text) ? kPropertyNotMine : kPropertyTooLong;
}

// Mirrors GetPropertyText so that a text read there can be edited and written back under the same
// id and index.
int32_t TSearchSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    const auto entry = [index](uint32_t count) -> int32_t {
        return index >= 1 && uint32_t(index) <= count ? index - 1 : -1;
    };
    switch (id) {
        case kPropertySelectedColumn: {
            const int32_t at = entry(searchColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            TSearchColumnRec& record = searchColumns_.At(uint32_t(at));
            CText name;
            CText inner;
            CText suffix;
            // The function around the column stays.
            if (SplitFunctionCall(FieldText(record.columnName), name, inner, suffix)) {
                // Rebuilds the call around the new column: setting "bonus" on "MAX(sal) AS m"
                // stores "MAX(bonus) AS m". The length limit applies to this rebuilt text, so a
                // short column can still be too long with its wrapper.
                name.AppendString("(");
                name.AppendText(text);
                name.AppendString(")");
                name.AppendText(suffix);
                return StoreProperty(record.columnName, name);
            }
            return StoreProperty(record.columnName, text);
        }
        case kPropertyOrderColumn: {
            const int32_t at = entry(orderColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            TOrderInfoRec& record = orderColumns_.At(uint32_t(at));
            // An entry that names a selected column by position keeps it: the text shown for it
            // is that column's, which the walk offers (and changes) as a selected column.
            const unsigned long position = FieldText(record.columnName).ToULong();
            // Overwriting a position such as "2" with the column text shown for it would cut the
            // link to the selected column. An entry that is no valid position holds its own text
            // and is replaced.
            if (position >= 1 && position <= searchColumns_.GetCount())
                return kPropertyNotMine;
            return StoreProperty(record.columnName, text);
        }
        case kPropertyGroupColumn: {
            const int32_t at = entry(groupColumns_.GetCount());
            if (at < 0)
                return kPropertyNotMine;
            return StoreProperty(groupColumns_.At(uint32_t(at)).columnName, text);
        }
        case kPropertyMaxRows:
            maxRows_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyStartRow:
            startRow_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyResultSetName:
            resultSetName_.AssignText(text);
            return kPropertyNotMine;
        default:
            break;
    }
    if ((id >= kPropertyCriteriaFirst && id <= kPropertyCriteriaFirst + 5) ||
        (id >= kPropertyHavingFirst && id <= kPropertyHavingFirst + 5)) {
        int32_t field = 0;
        TCriteriaRec* record = CriterionOf(id, index, &field);
        if (record == nullptr)
            return kPropertyNotMine;
        if (field != 2)
            return StoreProperty(CriterionField(*record, field), text);
        // The operator is shown as its symbol: the symbol shown (or the empty text of an
        // operator without one) leaves the code alone, another symbol stores its code, and any
        // other text is stored as given.
        const uint32_t current = FieldCode(record->operatorCode);
        CText symbol;
        // This has to come before the search and the final store. For an operator without a symbol
        // the text shown is empty, and writing it back unchanged would otherwise replace the code
        // with an empty text.
        if (text.EqualsCase(OperatorSymbol(symbol, current), true))
            return kPropertyNotMine;
        // The field holds text, so the code that belongs to the symbol is written in its string
        // form, which FieldCode turns back into a number when it is read.
        for (const uint32_t code : kSymbolOperators) {
            if (text.EqualsCase(OperatorSymbol(symbol, code), true))
                return StoreProperty(record->operatorCode, CText(KindToString(code).c_str()));
        }
        return StoreProperty(record->operatorCode, text);
    }
    return TSourceSpecification::SetPropertyText(text, id, index);
}

// Decides whether the walk offers a column: yes if the data dictionary does not know it, or knows
// it with the custom or variable data type. It reads the column through GetPropertyText, so
// function wrappers and order positions are already resolved.
bool TSearchSpecification::IsCustomColumnProperty(int32_t id, int32_t index) {
    CText column;
    // An entry with no readable text, such as an order entry with an invalid position, counts as
    // not custom and is left out of the walk.
    if (GetPropertyText(column, id, index) != kPropertyFound)
        return false;
    CText table;
    CText rest;
    if (SplitTablePrefix(column, table, rest)) {
        column = rest;
    } else if (tables_.GetCount() > 0 && tables_.GetTextAt(0) != nullptr) {
        // A column without a prefix is looked up in the first table. With "scott.emp" as the first
        // table, "sal" is looked up as column "sal" of "emp" once the owner is removed below.
        table = *tables_.GetTextAt(0);
    }
    // An owner in front of the table is dropped.
    CText owner;
    if (SplitTablePrefix(table, owner, rest))
        table = rest;
    TColumnInfoRec found;
    // Not finding the column is enough to call it custom, so with an empty dictionary the walk
    // offers each column that has a readable text.
    if (!dataDictionary_.FindColumn(table, column, found))
        return true;
    return found.dataType == kDataTypeCustom || found.dataType == kDataTypeVariable;
}
