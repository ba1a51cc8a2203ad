/*
 * Copies, compares, summarizes and steps through the stored state of a search application action,
 * and registers the two builder actions. Comparison goes through a set of per-record predicates
 * that skip settings without effect for the record's type or kind, so leftover values do not make
 * two actions differ. The property walk hands out an id and a column index, which the validity
 * check, the text getter and the text setter accept in turn; ids unknown here go to the base
 * class. Column indexes count from 1 in the walk and from 0 in the arrays, so each access
 * subtracts 1 after a range check.
 */
#include "model/search_builder_action.h"

#include <new>
#include <vector>

#include "model/action_factory.h"
#include "model/internal/record_compare.h"
#include "model/new_record_builder_action.h"

namespace {

using T = TSearchGroupSpecification;

bool SameText(const CText& a, const CText& b) {
    return a.EqualsCase(b, true);
}

// The primary key flag is compared as a truth value, so 1 and 2 count as the same, while length
// and data type must match exactly.
bool SameIdentity(const TColumnIdentityRec& a, const TColumnIdentityRec& b) {
    return FieldEquals(a.columnName, b.columnName) && FieldEquals(a.tableName, b.tableName) &&
           FieldEquals(a.tableOwner, b.tableOwner) && FieldEquals(a.fieldTitle, b.fieldTitle) &&
           a.length == b.length && a.dataType == b.dataType &&
           (a.primaryKey != 0) == (b.primaryKey != 0);
}

// Records converted from older files may hold the number 1 for 'iseq'.
bool SameOperator(uint32_t a, uint32_t b) {
    // Both orders are tested so that the result does not depend on which record comes first. A 1
    // still differs from any operator other than kOperatorEqual.
    return a == b || (a == kOperatorEqual && b == 1) || (a == 1 && b == kOperatorEqual);
}

// The input settings that matter for the input type (search and details records share names).
template <class Record>
bool SameInput(const Record& a, const Record& b) {
    // Once the types are known to match, the switch can look at the type of a alone.
    if (a.inputType != b.inputType)
        return false;
    switch (a.inputType) {
        case kInputTextBox:
            // The checked and allowMultiple fields are ignored here: two text boxes that differ in
            // nothing else are the same.
            return a.required == b.required && a.width == b.width && a.height == b.height &&
                   a.maxLength == b.maxLength && a.scrolling == b.scrolling &&
                   a.password == b.password && FieldEquals(a.defaultValue, b.defaultValue);
        case kInputCheckBox:
            return a.checked == b.checked && FieldEquals(a.checkBoxValue, b.checkBoxValue);
        case kInputPickList:
            // The field value records are not looked at here; IsEqual compares those arrays
            // separately with SameFieldValue.
            return a.allowMultiple == b.allowMultiple;
        default:
            // Any other input type has no settings that count, so a matching type is enough.
            return true;
    }
}

// The display settings that matter for the display kind (list and details records).
template <class Record>
bool SameDisplay(const Record& a, const Record& b) {
    // The kinds must match first, because the tests below look at the kind of a and let it stand
    // for both records.
    if (a.displayKind != b.displayKind)
        return false;
    // Line breaks count for normal and HTML display; for another kind a difference in them is
    // ignored.
    if ((a.displayKind == kDisplayNormal || a.displayKind == kDisplayHTML) &&
        a.lineBreaks != b.lineBreaks) {
        return false;
    }
    if (a.displayKind == kDisplayNormal || a.displayKind == kDisplayDetailLink) {
        if (a.format != b.format)
            return false;
        // Decimals count only under a format that uses them. With a format that has none, records
        // holding "2" and "3" in this field are still the same. The size is passed because this
        // field has its own, kDecimalsFieldSize.
        if (FormatHasDecimals(a.format) &&
            !FieldEquals(a.decimals, b.decimals, kDecimalsFieldSize)) {
            return false;
        }
    }
    // For an image file the path decides; for any other kind the records have passed all tests by
    // now and a differing path is ignored.
    return a.displayKind != kDisplayImageFile || FieldEquals(a.imagePath, b.imagePath);
}

bool SameSearchColumn(const TSearchColumnInfoRec& a, const TSearchColumnInfoRec& b) {
    // Unlike the primary key flag, userInput is compared as a raw number: 1 and 2 differ here,
    // though both are nonzero.
    if (!SameIdentity(a.identity, b.identity) || !SameOperator(a.operatorCode, b.operatorCode) ||
        a.userInput != b.userInput) {
        return false;
    }
    // A nonzero userInput makes the input settings decide, and the fixed kind and value are
    // ignored. With 0 it is the other way round.
    if (a.userInput != 0)
        return SameInput(a, b);
    if (a.fixedKind != b.fixedKind)
        return false;
    // This depends on the numeric order of the fixed kinds: up to and including kFixedSQLStatement
    // the value is compared, above it the kind alone decides. A new kind has to be numbered on the
    // side that suits it.
    return a.fixedKind > kFixedSQLStatement || FieldEquals(a.fixedValue, b.fixedValue);
}

bool SameFieldValue(const TFieldValueInfoRec& a, const TFieldValueInfoRec& b) {
    return FieldEquals(a.columnName, b.columnName) && FieldEquals(a.tableName, b.tableName) &&
           FieldEquals(a.tableOwner, b.tableOwner) && FieldEquals(a.name, b.name) &&
           FieldEquals(a.value, b.value);
}

bool SameListColumn(const TListColumnInfoRec& a, const TListColumnInfoRec& b) {
    return SameIdentity(a.identity, b.identity) && SameDisplay(a, b);
}

// Two different sort codes still match when IsAscendingSort accepts both. Two different codes of
// which at least one is not ascending do not match.
bool SameSortColumn(const TSortColumnInfoRec& a, const TSortColumnInfoRec& b) {
    return FieldEquals(a.columnName, b.columnName) && FieldEquals(a.tableName, b.tableName) &&
           FieldEquals(a.tableOwner, b.tableOwner) &&
           (a.ascending == b.ascending ||
            (IsAscendingSort(a.ascending) && IsAscendingSort(b.ascending)));
}

// The sides are compared in their stored order, so a join of A to B differs from the same join
// written as B to A.
bool SameJoin(const TJoinCriteriaRec& a, const TJoinCriteriaRec& b) {
    return FieldEquals(a.firstColumn, b.firstColumn) && FieldEquals(a.firstTable, b.firstTable) &&
           FieldEquals(a.secondColumn, b.secondColumn) &&
           FieldEquals(a.secondTable, b.secondTable) && a.joinType == b.joinType &&
           a.selfJoin == b.selfJoin;
}

bool SameDetailColumn(const TDetailColumnInfoRec& a, const TDetailColumnInfoRec& b) {
    if (!SameIdentity(a.identity, b.identity) || a.editable != b.editable)
        return false;
    // The flag is already known to be equal, so one branch serves both records: an editable column
    // is compared by its input settings, a read-only one by its display settings. Differences in
    // the unused group are ignored.
    return a.editable != 0 ? SameInput(a, b) : SameDisplay(a, b);
}

// A column index counted from 1, when the array has that column.
bool HasColumn(int32_t index, uint32_t count) {
    // With a count of 3, the indexes 1 to 3 pass and 0 and 4 fail; with a count of 0 nothing
    // passes. Callers rely on this before they subtract 1, since index 0 would wrap round to a
    // huge unsigned position.
    return index >= 1 && uint32_t(index) <= count;
}

}  // namespace

// The page formats are filled here because their declarations have no initial value; multiPage_
// and allowDelete_ get their 0 in the class itself.
TSearchGroupSpecification::TSearchGroupSpecification()
    : searchPageFormat_(EmptyRecord<TPageFormatRec>()),
      listPageFormat_(EmptyRecord<TPageFormatRec>()),
      detailsPageFormat_(EmptyRecord<TPageFormatRec>()) {
    SetKind(kKindSearchBuilder);
}

TSearchGroupSpecification::~TSearchGroupSpecification() = default;

// To empty the columns, pass an empty array: null leaves the present ones in place. The other
// array setters work the same way.
void TSearchGroupSpecification::SetSearchColumns(const CSearchColumnInfoArray* in) {
    if (in != nullptr)
        searchColumns_.AssignArray(*in);
}

void TSearchGroupSpecification::SetSearchFieldValues(const CFieldValueInfoArray* in) {
    if (in != nullptr)
        searchFieldValues_.AssignArray(*in);
}

void TSearchGroupSpecification::SetListColumns(const CListColumnInfoArray* in) {
    if (in != nullptr)
        listColumns_.AssignArray(*in);
}

void TSearchGroupSpecification::SetSortColumns(const CSortColumnInfoArray* in) {
    if (in != nullptr)
        sortColumns_.AssignArray(*in);
}

void TSearchGroupSpecification::SetDetailColumns(const CDetailColumnInfoArray* in) {
    if (in != nullptr)
        detailColumns_.AssignArray(*in);
}

void TSearchGroupSpecification::SetDetailFieldValues(const CFieldValueInfoArray* in) {
    if (in != nullptr)
        detailFieldValues_.AssignArray(*in);
}

// Collects one table name per column, in the order search, list, sort, details, and leaves the
// wording to MakeBuilderSummary. Names are passed on with repeats: two search columns of one table
// add it twice. Tables named only in a join or in deleteTable_ are not collected.
void TSearchGroupSpecification::GetSummary(CText& out) {
    CText dataSourceName;
    GetDataSourceName(dataSourceName);
    std::vector<CText> tables;
    for (uint32_t i = 0; i < searchColumns_.GetCount(); ++i)
        tables.push_back(FieldText(searchColumns_.At(i).identity.tableName));
    for (uint32_t i = 0; i < listColumns_.GetCount(); ++i)
        tables.push_back(FieldText(listColumns_.At(i).identity.tableName));
    for (uint32_t i = 0; i < sortColumns_.GetCount(); ++i)
        tables.push_back(FieldText(sortColumns_.At(i).tableName));
    for (uint32_t i = 0; i < detailColumns_.GetCount(); ++i)
        tables.push_back(FieldText(detailColumns_.At(i).identity.tableName));
    MakeBuilderSummary(dataSourceName, tables, out);
}

// With a null target a new object is made, and null is returned if the allocation fails. A given
// target is filled in place, which lets a derived class pass its own object down the chain. This
// level copies its own members and then hands the same target to the base class for the rest.
TQuerySpecification* TSearchGroupSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new (std::nothrow) TSearchGroupSpecification;
    if (target == nullptr)
        return nullptr;
    // The cast is unchecked, so a caller's target must be a TSearchGroupSpecification or derived
    // from it.
    auto* copy = static_cast<TSearchGroupSpecification*>(target);
    copy->listJoins_.AssignArray(listJoins_);
    copy->detailJoins_.AssignArray(detailJoins_);
    copy->searchColumns_.AssignArray(searchColumns_);
    copy->searchFieldValues_.AssignArray(searchFieldValues_);
    copy->listColumns_.AssignArray(listColumns_);
    copy->sortColumns_.AssignArray(sortColumns_);
    copy->detailColumns_.AssignArray(detailColumns_);
    copy->detailFieldValues_.AssignArray(detailFieldValues_);
    // Pointers to members let one loop copy the texts. A new text member has to be added here and
    // to the comparison in IsEqual, or copies lose it and differences in it go unnoticed.
    CText TSearchGroupSpecification::*texts[] = {
        &T::searchHeader_,
        &T::searchFooter_,
        &T::noResults_,
        &T::findButtonTitle_,
        &T::searchResetButtonTitle_,
        &T::listHeader_,
        &T::listFooter_,
        &T::maxRows_,
        &T::detailsHeader_,
        &T::detailsFooter_,
        &T::deleteResponse_,
        &T::updateResponse_,
        &T::deleteTable_,
        &T::saveButtonTitle_,
        &T::detailsResetButtonTitle_,
        &T::deleteButtonTitle_,
    };
    for (const auto member : texts)
        (copy->*member).AssignText(this->*member);
    copy->multiPage_ = multiPage_;
    copy->allowDelete_ = allowDelete_;
    copy->searchPageFormat_ = searchPageFormat_;
    copy->listPageFormat_ = listPageFormat_;
    copy->detailsPageFormat_ = detailsPageFormat_;
    // The base class gets target, not null, so it fills the object made above instead of creating
    // another.
    return TSourceSpecification::Clone(target);
}

bool TSearchGroupSpecification::IsEqual(TQuerySpecification* other) {
    // This must come before the cast below, which is unchecked and relies on the base comparison
    // to accept nothing but an object of this class.
    if (!TSourceSpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TSearchGroupSpecification*>(other);
    // maxRows_ and deleteTable_ are left out of this list because they are compared further down,
    // next to the flags.
    CText TSearchGroupSpecification::*texts[] = {
        &T::searchHeader_,
        &T::searchFooter_,
        &T::listHeader_,
        &T::listFooter_,
        &T::detailsHeader_,
        &T::detailsFooter_,
        &T::noResults_,
        &T::deleteResponse_,
        &T::updateResponse_,
        &T::findButtonTitle_,
        &T::searchResetButtonTitle_,
        &T::saveButtonTitle_,
        &T::detailsResetButtonTitle_,
        &T::deleteButtonTitle_,
    };
    for (const auto member : texts) {
        if (!SameText(this->*member, that->*member))
            return false;
    }
    if (!SamePageFormat(searchPageFormat_, that->searchPageFormat_) ||
        !SamePageFormat(listPageFormat_, that->listPageFormat_) ||
        !SamePageFormat(detailsPageFormat_, that->detailsPageFormat_)) {
        return false;
    }
    // The two flags are compared as raw numbers, so 1 and 2 differ.
    if (!SameText(maxRows_, that->maxRows_) || multiPage_ != that->multiPage_ ||
        allowDelete_ != that->allowDelete_ || !SameText(deleteTable_, that->deleteTable_)) {
        return false;
    }
    // The predicate given with each array decides which fields count. The two join arrays share
    // SameJoin, and the two field value arrays share SameFieldValue. The chain stops at the first
    // array that differs.
    return SameRecords(searchColumns_, that->searchColumns_, SameSearchColumn) &&
           SameRecords(searchFieldValues_, that->searchFieldValues_, SameFieldValue) &&
           SameRecords(listColumns_, that->listColumns_, SameListColumn) &&
           SameRecords(sortColumns_, that->sortColumns_, SameSortColumn) &&
           SameRecords(listJoins_, that->listJoins_, SameJoin) &&
           SameRecords(detailJoins_, that->detailJoins_, SameJoin) &&
           SameRecords(detailColumns_, that->detailColumns_, SameDetailColumn) &&
           SameRecords(detailFieldValues_, that->detailFieldValues_, SameFieldValue);
}

// The step depends only on this action's tree node and on the node control came from; the request
// and the output parameters are not touched.
TActionNode* TSearchGroupSpecification::Execute(TActionNode* previous, IActionRequest*, int32_t*,
                                                CText*, CText*) {
    return StepGroupNode(treeNode_, previous);
}

bool TSearchGroupSpecification::ValidateStructure(IActionFile*) {
    return HasContainerChild(treeNode_);
}

bool TSearchGroupSpecification::IsGroup() {
    return true;
}

// --- Property walk ---

int32_t TSearchGroupSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base class walks its own properties first. Its end is turned into the first property of
    // this class, and a property it found is returned as it is. Any other result means the id is
    // not one of its own, and the switch below takes over.
    const int32_t result = TSourceSpecification::NextPropertyId(id, index);
    if (result == kPropertyEnd) {
        id = kPropertySearchHeader;
        index = 0;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    const auto go = [&](int32_t nextId, int32_t nextIndex) {
        id = nextId;
        index = nextIndex;
        return kPropertyFound;
    };
    const uint32_t searchCount = searchColumns_.GetCount();
    const uint32_t listCount = listColumns_.GetCount();
    const uint32_t detailCount = detailColumns_.GetCount();
    switch (id) {
        case kPropertySearchHeader:
        case kPropertySearchFooter:
        case kPropertyListHeader:
        case kPropertyListFooter:
        case kPropertyDetailsHeader:
        case kPropertyDetailsFooter:
        case kPropertyDeleteResponse:
            // Adding 1 relies on these ids being consecutive: 5000 leads to 5001 and then 5002,
            // 5010 to 5011 and then 5012, 5020 up to 5023. Renumbering them or putting an id in
            // between changes the walk.
            return go(id + 1, 0);
        case kPropertyNoResults:
            // Without search columns the titles are skipped. With two, the walk goes 5002, then
            // 5003 with index 1, 5003 with index 2, then 5010.
            return searchCount > 0 ? go(kPropertySearchTitle, 1) : go(kPropertyListHeader, 0);
        case kPropertySearchTitle:
            // The index is the column just visited. With 3 columns, index 2 moves on to 3, and
            // index 3 leaves for the list header. The test for a negative index comes before the
            // cast to unsigned.
            return index >= 0 && uint32_t(index) < searchCount ? go(id, index + 1)
                                                               : go(kPropertyListHeader, 0);
        case kPropertyListSpare:
            return listCount > 0 ? go(kPropertyListTitle, 1) : go(kPropertyMaxRows, 0);
        case kPropertyListTitle:
        case kPropertyListImagePath:
            // The index is kept, so the title, image path and decimals of one column follow each
            // other before the next column starts.
            return go(id + 1, index);
        case kPropertyListDecimals:
            // Goes back to the title of the next column: with two columns the pairs run 5013/1,
            // 5014/1, 5015/1, 5013/2, 5014/2, 5015/2, then 5016.
            return index >= 0 && uint32_t(index) < listCount ? go(kPropertyListTitle, index + 1)
                                                             : go(kPropertyMaxRows, 0);
        case kPropertyMaxRows:
            return go(kPropertyDetailsHeader, 0);
        case kPropertyUpdateResponse:
            // Without details columns the walk ends here, with id and index left as they were.
            if (detailCount == 0)
                return kPropertyEnd;
            return go(kPropertyDetailTitle, 1);
        case kPropertyDetailTitle:
        case kPropertyDetailImagePath:
            return go(id + 1, index);
        case kPropertyDetailDecimals:
            if (index >= 0 && uint32_t(index) < detailCount)
                return go(kPropertyDetailTitle, index + 1);
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TSearchGroupSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    switch (id) {
        case kPropertySearchHeader:
        case kPropertySearchFooter:
        case kPropertyNoResults:
        case kPropertyListHeader:
        case kPropertyListFooter:
        case kPropertyListSpare:
        case kPropertyMaxRows:
        case kPropertyDetailsHeader:
        case kPropertyDetailsFooter:
        case kPropertyDeleteResponse:
        case kPropertyUpdateResponse:
            // The id alone decides for these properties; the index is not checked.
            return true;
        case kPropertySearchTitle:
            // Checked against the present number of columns, so a pair that was valid can stop
            // being so after a setter stores a shorter array.
            return HasColumn(index, searchColumns_.GetCount());
        case kPropertyListTitle:
        case kPropertyListImagePath:
        case kPropertyListDecimals:
            return HasColumn(index, listColumns_.GetCount());
        case kPropertyDetailTitle:
        case kPropertyDetailImagePath:
        case kPropertyDetailDecimals:
            return HasColumn(index, detailColumns_.GetCount());
        default:
            return TSourceSpecification::IsValidPropertyId(id, index);
    }
}

namespace {

// A column field of the walk and its size.
struct ColumnField {
    // Points into a record held by one of the column arrays and owns nothing, so it must be used
    // before that array changes.
    char* field = nullptr;
    // The default suits titles and image paths; the decimals field needs its own size set.
    uint32_t size = kRecordFieldSize;
};

}  // namespace

// Shared by the text getter and setter, so both agree on which member an id means. Null sends them
// on to their own handling of the spare and column ids and then to the base class. The button
// captions and deleteTable_ have no id here.
CText* TSearchGroupSpecification::WalkText(int32_t id) {
    switch (id) {
        case kPropertySearchHeader:
            return &searchHeader_;
        case kPropertySearchFooter:
            return &searchFooter_;
        case kPropertyNoResults:
            return &noResults_;
        case kPropertyListHeader:
            return &listHeader_;
        case kPropertyListFooter:
            return &listFooter_;
        case kPropertyMaxRows:
            return &maxRows_;
        case kPropertyDetailsHeader:
            return &detailsHeader_;
        case kPropertyDetailsFooter:
            return &detailsFooter_;
        case kPropertyDeleteResponse:
            return &deleteResponse_;
        case kPropertyUpdateResponse:
            return &updateResponse_;
        default:
            return nullptr;
    }
}

int32_t TSearchGroupSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (const CText* text = WalkText(id)) {
        out.AssignText(*text);
        return kPropertyFound;
    }
    // The walk visits this id although no member stands behind it, so it is answered with an empty
    // text instead of being passed to the base class.
    if (id == kPropertyListSpare) {
        out.Clear();
        return kPropertyFound;
    }
    ColumnField column;
    switch (id) {
        case kPropertySearchTitle:
            // On an index without a column the method returns before out is touched, so the
            // caller's text stays as it was.
            if (!HasColumn(index, searchColumns_.GetCount()))
                return kPropertyNotMine;
            column.field = searchColumns_.At(uint32_t(index) - 1).identity.fieldTitle;
            break;
        case kPropertyListTitle:
        case kPropertyListImagePath:
        case kPropertyListDecimals: {
            if (!HasColumn(index, listColumns_.GetCount()))
                return kPropertyNotMine;
            TListColumnInfoRec& record = listColumns_.At(uint32_t(index) - 1);
            column.field = id == kPropertyListTitle       ? record.identity.fieldTitle
                           : id == kPropertyListImagePath ? record.imagePath
                                                          : record.decimals;
            // The size has to go with the chosen field, because the shared FieldText call at the
            // end reads the field by it.
            column.size = id == kPropertyListDecimals ? kDecimalsFieldSize : kRecordFieldSize;
            break;
        }
        case kPropertyDetailTitle:
        case kPropertyDetailImagePath:
        case kPropertyDetailDecimals: {
            if (!HasColumn(index, detailColumns_.GetCount()))
                return kPropertyNotMine;
            TDetailColumnInfoRec& record = detailColumns_.At(uint32_t(index) - 1);
            column.field = id == kPropertyDetailTitle       ? record.identity.fieldTitle
                           : id == kPropertyDetailImagePath ? record.imagePath
                                                            : record.decimals;
            column.size = id == kPropertyDetailDecimals ? kDecimalsFieldSize : kRecordFieldSize;
            break;
        }
        default:
            return TSourceSpecification::GetPropertyText(out, id, index);
    }
    // The column cases that get this far have set the field; the others have already returned.
    out.AssignText(FieldText(column.field, column.size));
    return kPropertyFound;
}

int32_t TSearchGroupSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (CText* member = WalkText(id)) {
        member->AssignText(text);
        return kPropertyNotMine;
    }
    switch (id) {
        case kPropertyListSpare:
            // The spare property has no storage, so the text is dropped.
            return kPropertyNotMine;
        case kPropertySearchTitle: {
            if (!HasColumn(index, searchColumns_.GetCount()))
                return kPropertyNotMine;
            // Works on a copy of the whole record and stores it back with SetAt, so the other
            // fields of the column keep their values. The list and details cases below do the
            // same.
            TSearchColumnInfoRec record = searchColumns_.At(uint32_t(index) - 1);
            CutFieldText(record.identity.fieldTitle, text);
            searchColumns_.SetAt(uint32_t(index) - 1, &record);
            return kPropertyNotMine;
        }
        case kPropertyListTitle:
        case kPropertyListImagePath:
        case kPropertyListDecimals: {
            if (!HasColumn(index, listColumns_.GetCount()))
                return kPropertyNotMine;
            TListColumnInfoRec record = listColumns_.At(uint32_t(index) - 1);
            if (id == kPropertyListTitle) {
                CutFieldText(record.identity.fieldTitle, text);
            } else if (id == kPropertyListImagePath) {
                CutFieldText(record.imagePath, text);
            } else {
                // The size is given because the decimals field does not share that of the title
                // and the image path.
                CutFieldText(record.decimals, text, kDecimalsFieldSize);
            }
            listColumns_.SetAt(uint32_t(index) - 1, &record);
            return kPropertyNotMine;
        }
        case kPropertyDetailTitle:
        case kPropertyDetailImagePath:
        case kPropertyDetailDecimals: {
            if (!HasColumn(index, detailColumns_.GetCount()))
                return kPropertyNotMine;
            TDetailColumnInfoRec record = detailColumns_.At(uint32_t(index) - 1);
            if (id == kPropertyDetailTitle) {
                CutFieldText(record.identity.fieldTitle, text);
            } else if (id == kPropertyDetailImagePath) {
                CutFieldText(record.imagePath, text);
            } else {
                CutFieldText(record.decimals, text, kDecimalsFieldSize);
            }
            detailColumns_.SetAt(uint32_t(index) - 1, &record);
            return kPropertyNotMine;
        }
        default:
            return TSourceSpecification::SetPropertyText(text, id, index);
    }
}

// --- Registration ---

void RegisterBuilderActionClasses() {
    // Each entry pairs a kind with a function that makes an empty action of that kind, or returns
    // null when memory runs out. Register before the factory is asked for either kind.
    RegisterActionClass(kKindSearchBuilder, []() -> TQuerySpecification* {
        return new (std::nothrow) TSearchGroupSpecification;
    });
    RegisterActionClass(kKindNewRecordBuilder, []() -> TQuerySpecification* {
        return new (std::nothrow) TInsertGroupSpecification;
    });
}
