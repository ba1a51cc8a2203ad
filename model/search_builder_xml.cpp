// The `SearchBuilderAction` element of a Search Builder action: the data-source part, then one
// element per page with its columns, layout, joins, captions and references to its HTML blocks.

#include <cstring>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "model/search_builder_action.h"
#include "xmltree/dom.h"

namespace {

// Converts the action to and from its XML element. WriteXML lets the base class write the
// data-source part and then adds the search, list and details pages; ReadXML finds the three
// pages, reads each with its own method and calls the base class last. Small helpers move values
// between the fixed-size records and the settings structures that the shared XML functions take.
// List entries lie in one flat array per page in memory but inside their column in XML, so
// EntriesFor gathers them by column and AppendEntries spreads them out again. The read methods
// append to the arrays without emptying them first.
const char* BooleanText(uint32_t flag) {
    return flag != 0 ? "True" : "False";
}

// The operator as its four characters; the older numbers as the codes they stand for, and no
// characters for 0 (an attribute may not hold NUL characters).
std::string OperatorText(uint32_t code) {
    // An old number must be converted first, since its characters would be control characters and
    // NULs, which XML attributes cannot carry.
    if (code >= 1 && code <= 11)
        code = UpgradeOperatorCode(code);
    std::string text = KindToString(code);
    // For code 0 the first NUL is at position 0 and the result is empty. With no NUL, find gives
    // npos and substr keeps all four characters.
    return text.substr(0, text.find('\0'));
}

// Works for search and details records alike, so it takes over just the members both have. The
// user-input flag, the fixed kind and the fixed value exist in search records alone, and the
// caller sets them afterwards.
template <class Record>
TInputSettings InputOf(const Record& record) {
    TInputSettings settings;
    settings.inputType = record.inputType;
    settings.width = record.width;
    settings.height = record.height;
    settings.maxLength = record.maxLength;
    settings.scrolling = record.scrolling;
    settings.password = record.password;
    settings.required = record.required;
    settings.defaultValue = FieldText(record.defaultValue);
    settings.checkBoxValue = FieldText(record.checkBoxValue);
    settings.checked = record.checked;
    settings.allowMultiple = record.allowMultiple;
    return settings;
}

// The counterpart of InputOf, and it must cover the same members: one that is missing here would
// be written to XML but lost on loading.
template <class Record>
void ApplyInput(const TInputSettings& settings, Record& record) {
    record.inputType = settings.inputType;
    record.width = settings.width;
    record.height = settings.height;
    record.maxLength = settings.maxLength;
    record.scrolling = settings.scrolling;
    record.password = settings.password;
    record.required = settings.required;
    CutFieldText(record.defaultValue, settings.defaultValue);
    CutFieldText(record.checkBoxValue, settings.checkBoxValue);
    record.checked = settings.checked;
    record.allowMultiple = settings.allowMultiple;
}

// Shared by list columns and details columns. The decimals are passed with a size of their own
// because that field does not have the usual record field size; ApplyDisplay has to name the same
// size.
template <class Record>
TDisplaySettings DisplayOf(const Record& record) {
    TDisplaySettings settings;
    settings.displayKind = record.displayKind;
    settings.format = record.format;
    settings.imagePath = FieldText(record.imagePath);
    settings.decimals = FieldText(record.decimals, kDecimalsFieldSize);
    settings.lineBreaks = record.lineBreaks;
    return settings;
}

template <class Record>
void ApplyDisplay(const TDisplaySettings& settings, Record& record) {
    record.displayKind = settings.displayKind;
    record.format = settings.format;
    CutFieldText(record.imagePath, settings.imagePath);
    CutFieldText(record.decimals, settings.decimals, kDecimalsFieldSize);
    record.lineBreaks = settings.lineBreaks;
}

// Title, type, length and key flag do not count, so a column placed twice with different titles is
// still the same column. Equal names in two tables are different columns.
bool SameColumn(const TColumnIdentityRec& a, const TColumnIdentityRec& b) {
    return FieldEquals(a.columnName, b.columnName) && FieldEquals(a.tableName, b.tableName) &&
           FieldEquals(a.tableOwner, b.tableOwner);
}

// The list entries written under column `index` of a page. Entries belong to a column by its
// name, table and owner; when the page shows one column twice (a range search, for example)
// they go under its first appearance only, so a load does not double them.
template <class Array>
std::vector<TListEntry> EntriesFor(const Array& columns, uint32_t index,
                                   const CFieldValueInfoArray& values) {
    std::vector<TListEntry> entries;
    const TColumnIdentityRec& column = columns.At(index).identity;
    // With the same column at positions 0 and 3, the call for 3 stops here and returns nothing,
    // while the call for 0 returns all its entries. Without this, two entries would be written
    // under both columns and load as four, then as eight after the next round.
    for (uint32_t i = 0; i < index; ++i) {
        if (SameColumn(columns.At(i).identity, column))
            return entries;
    }
    // The entries keep the order they have in the array, so the order of a selection list survives
    // saving and loading.
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const TFieldValueInfoRec& value = values.At(i);
        if (!FieldEquals(value.columnName, column.columnName) ||
            !FieldEquals(value.tableName, column.tableName) ||
            !FieldEquals(value.tableOwner, column.tableOwner)) {
            continue;
        }
        entries.push_back(
            TListEntry{FieldText(value.name), FieldText(value.value), value.selected});
    }
    return entries;
}

// Turns the entries of one column back into flat records. Each receives the column's name, table
// and owner, the three fields by which EntriesFor will find it at the next save. An empty list
// adds nothing.
void AppendEntries(const TColumnIdentityRec& column, const std::vector<TListEntry>& entries,
                   CFieldValueInfoArray& values) {
    for (const TListEntry& entry : entries) {
        TFieldValueInfoRec value = EmptyRecord<TFieldValueInfoRec>();
        // The three fields are copied at their full size and not as text, so the names in column
        // and entry are identical byte for byte.
        std::memcpy(value.columnName, column.columnName, kRecordFieldSize);
        std::memcpy(value.tableName, column.tableName, kRecordFieldSize);
        std::memcpy(value.tableOwner, column.tableOwner, kRecordFieldSize);
        CutFieldText(value.name, entry.name);
        CutFieldText(value.value, entry.value);
        value.selected = entry.selected;
        values.Append(value);
    }
}

// The writing and the reading helper pass on the same seven members; a new identity member has to
// be added to both.
void WriteIdentity(dom::Document* document, dom::Element* column,
                   const TColumnIdentityRec& identity) {
    WriteColumnInfoElement(document, column, identity.columnName, identity.tableName,
                           identity.tableOwner, identity.fieldTitle, identity.dataType,
                           identity.length, identity.primaryKey);
}

uint16_t ReadIdentity(const dom::Element* column, TColumnIdentityRec& identity) {
    return ReadColumnInfoElement(column, identity.columnName, identity.tableName,
                                 identity.tableOwner, identity.fieldTitle, &identity.dataType,
                                 &identity.length, &identity.primaryKey);
}

}  // namespace

// Returns the element written to, or null when the document is missing, the element cannot be
// created or the base class fails. A caller may pass an element that exists already; otherwise one
// is created under the action parent. Failures further down are not reported: a child that cannot
// be appended is left out together with its contents.
dom::Element* TSearchGroupSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                  dom::Node* actionParent, dom::Node* outputParent,
                                                  dom::Node* dataSourceParent,
                                                  const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "SearchBuilderAction");
        if (element == nullptr)
            return nullptr;
    }
    // By now the element exists, so the base class is handed this one and its content goes into
    // the same element, ahead of the pages.
    if (TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                       dataSourceParent, mangler) == nullptr) {
        return nullptr;
    }
    // The action's name is the prefix that tells its HTML blocks apart under the output parent:
    // for an action named Orders, the search header is called Orders.SearchHeader.
    const std::string name = MakeStdString(name_);

    if (dom::Element* page = AppendChildElement(document, element, "SearchPageInfo")) {
        if (dom::Element* columns = AppendChildElement(document, page, "SearchPageColumns")) {
            for (uint32_t i = 0; i < searchColumns_.GetCount(); ++i) {
                const TSearchColumnInfoRec& record = searchColumns_.At(i);
                dom::Element* column = AppendChildElement(document, columns, "SearchPageColumn");
                if (column == nullptr)
                    continue;
                WriteIdentity(document, column, record.identity);
                column->setAttribute("Operator", OperatorText(record.operatorCode));
                if (dom::Element* options = AppendChildElement(document, column, "InputOptions")) {
                    // InputOf leaves out what a details column does not have, so the three members
                    // special to a search column are added before the options are written.
                    TInputSettings settings = InputOf(record);
                    settings.userInput = record.userInput;
                    settings.fixedKind = record.fixedKind;
                    settings.fixedValue = FieldText(record.fixedValue);
                    WriteInputOptions(document, options, settings,
                                      EntriesFor(searchColumns_, i, searchFieldValues_));
                }
            }
        }
        WritePageFormat(document, page, searchPageFormat_);
        // The block goes under the output parent and the page gets an element that refers to it.
        // ReadSearchPage looks for the same element name, HeaderOutput, so the two must match.
        WriteOutputElement(document, page, outputParent, name + ".SearchHeader", "HeaderOutput",
                           searchHeader_);
        WriteOutputElement(document, page, outputParent, name + ".SearchFooter", "FooterOutput",
                           searchFooter_);
        WriteTextElement(document, page, "FindButtonTitle", findButtonTitle_);
        WriteTextElement(document, page, "ResetButtonTitle", searchResetButtonTitle_);
    }

    if (dom::Element* page = AppendChildElement(document, element, "ListPageInfo")) {
        // The row limit is text in the action and is written unchanged, without being checked as a
        // number.
        page->setAttribute("MaxRows", MakeStdString(maxRows_));
        page->setAttribute("MultiPage", BooleanText(multiPage_));
        if (dom::Element* columns = AppendChildElement(document, page, "ListPageColumns")) {
            for (uint32_t i = 0; i < listColumns_.GetCount(); ++i) {
                const TListColumnInfoRec& record = listColumns_.At(i);
                dom::Element* column = AppendChildElement(document, columns, "ListPageColumn");
                if (column == nullptr)
                    continue;
                WriteIdentity(document, column, record.identity);
                if (dom::Element* options = AppendChildElement(document, column, "DisplayOptions"))
                    WriteDisplayOptions(document, options, DisplayOf(record));
            }
        }
        // Without sort columns the whole element is left out, which ReadListPage accepts as no
        // sorting.
        if (sortColumns_.GetCount() > 0) {
            if (dom::Element* order = AppendChildElement(document, page, "OrderColumns")) {
                for (uint32_t i = 0; i < sortColumns_.GetCount(); ++i) {
                    const TSortColumnInfoRec& record = sortColumns_.At(i);
                    dom::Element* column = AppendChildElement(document, order, "OrderColumn");
                    if (column == nullptr)
                        continue;
                    // A descending column says so; a missing attribute, which older writers
                    // left for it, reads as descending too.
                    column->setAttribute("Ascending",
                                         IsAscendingSort(record.ascending) ? "True" : "False");
                    WriteTextElement(document, column, "TableOwner", FieldText(record.tableOwner));
                    WriteTextElement(document, column, "TableName", FieldText(record.tableName));
                    WriteTextElement(document, column, "ColumnName", FieldText(record.columnName));
                }
            }
        }
        WriteJoinCriteria(document, page, listJoins_);
        WritePageFormat(document, page, listPageFormat_);
        WriteOutputElement(document, page, outputParent, name + ".ListHeader", "HeaderOutput",
                           listHeader_);
        WriteOutputElement(document, page, outputParent, name + ".ListFooter", "FooterOutput",
                           listFooter_);
        WriteOutputElement(document, page, outputParent, name + ".ListNoResults", "NoResultsOutput",
                           noResults_);
    }

    if (dom::Element* page = AppendChildElement(document, element, "DetailsPageInfo")) {
        if (dom::Element* columns = AppendChildElement(document, page, "DetailsPageColumns")) {
            for (uint32_t i = 0; i < detailColumns_.GetCount(); ++i) {
                const TDetailColumnInfoRec& record = detailColumns_.At(i);
                dom::Element* column = AppendChildElement(document, columns, "DetailsPageColumn");
                if (column == nullptr)
                    continue;
                WriteIdentity(document, column, record.identity);
                // The editable flag is not written itself. It decides which child the column gets,
                // InputOptions or DisplayOptions, and ReadDetailsPage recovers the flag from the
                // child it finds. Values belonging to the other kind are not saved.
                if (record.editable != 0) {
                    if (dom::Element* options =
                            AppendChildElement(document, column, "InputOptions")) {
                        TInputSettings settings = InputOf(record);
                        // A details record has no user-input member, and an editable column takes
                        // its value from the user, so the flag is set by hand.
                        settings.userInput = 1;
                        WriteInputOptions(document, options, settings,
                                          EntriesFor(detailColumns_, i, detailFieldValues_));
                    }
                } else if (dom::Element* options =
                               AppendChildElement(document, column, "DisplayOptions")) {
                    WriteDisplayOptions(document, options, DisplayOf(record));
                }
            }
        }
        WriteJoinCriteria(document, page, detailJoins_);
        WritePageFormat(document, page, detailsPageFormat_);
        WriteOutputElement(document, page, outputParent, name + ".DetailsHeader", "HeaderOutput",
                           detailsHeader_);
        WriteOutputElement(document, page, outputParent, name + ".DetailsFooter", "FooterOutput",
                           detailsFooter_);
        WriteOutputElement(document, page, outputParent, name + ".DetailsDelete", "DeleteResponse",
                           deleteResponse_);
        WriteOutputElement(document, page, outputParent, name + ".DetailsUpdate", "UpdateResponse",
                           updateResponse_);
        WriteTextElement(document, page, "SaveButtonTitle", saveButtonTitle_);
        WriteTextElement(document, page, "ResetButtonTitle", detailsResetButtonTitle_);
        WriteTextElement(document, page, "DeleteButtonTitle", deleteButtonTitle_);
        // The element stands for the permission as well as for the table: ReadDetailsPage allows
        // deleting when it finds a table name. With deleting switched off the name must stay out,
        // or the next load would switch it on.
        if (allowDelete_ != 0)
            WriteTextElement(document, page, "DeleteFromTable", deleteTable_);
    }
    return element;
}

// Fills the search part of the action from its page element. Header, footer, the column list and
// each column's identity and input options are required; page format and button titles are read
// without a check. What was stored before a failure remains, so after an error the action may be
// partly filled.
uint16_t TSearchGroupSpecification::ReadSearchPage(const dom::Element* page,
                                                   const dom::Node* outputScope) {
    if (ReadOutputElement(page, outputScope, "HeaderOutput", searchHeader_) != kActionOk ||
        ReadOutputElement(page, outputScope, "FooterOutput", searchFooter_) != kActionOk) {
        return kActionStructureCorrupt;
    }
    ReadPageFormat(page, searchPageFormat_);
    ReadChildText(page, "FindButtonTitle", findButtonTitle_);
    ReadChildText(page, "ResetButtonTitle", searchResetButtonTitle_);
    const dom::Element* columns = FindChildElement(page, "SearchPageColumns");
    // A missing list makes the page corrupt, while a list without any column is accepted.
    if (columns == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(columns, "SearchPageColumn");
    for (dom::Element* column = items.First(); column != nullptr; column = items.Next()) {
        // A fresh record for each column keeps values of the previous one from showing through
        // where the XML says nothing.
        TSearchColumnInfoRec record = EmptyRecord<TSearchColumnInfoRec>();
        if (ReadIdentity(column, record.identity) != kActionOk)
            return kActionStructureCorrupt;
        // The attribute holds characters, not a number. OperatorText has already replaced the old
        // numbers 1 to 11 when writing, so no conversion is needed here.
        record.operatorCode = CText(column->getAttribute("Operator").c_str()).AsFourCC();
        TInputSettings settings;
        std::vector<TListEntry> entries;
        if (ReadInputOptions(column, settings, entries) != kActionOk)
            return kActionStructureCorrupt;
        ApplyInput(settings, record);
        record.userInput = settings.userInput;
        record.fixedKind = settings.fixedKind;
        CutFieldText(record.fixedValue, settings.fixedValue);
        // The entries and the column are stored after all checks on this column have passed, so a
        // column that fails adds neither.
        AppendEntries(record.identity, entries, searchFieldValues_);
        searchColumns_.Append(record);
    }
    return kActionOk;
}

// Works like ReadSearchPage, with a third HTML block for an empty result, and ends with the joins.
// Order columns are optional, the column list is not.
uint16_t TSearchGroupSpecification::ReadListPage(const dom::Element* page,
                                                 const dom::Node* outputScope) {
    if (ReadOutputElement(page, outputScope, "HeaderOutput", listHeader_) != kActionOk ||
        ReadOutputElement(page, outputScope, "FooterOutput", listFooter_) != kActionOk ||
        ReadOutputElement(page, outputScope, "NoResultsOutput", noResults_) != kActionOk) {
        return kActionStructureCorrupt;
    }
    ReadPageFormat(page, listPageFormat_);
    maxRows_.AssignString(page->getAttribute("MaxRows").c_str());
    multiPage_ = ReadFlagAttribute(page, "MultiPage") ? 1 : 0;
    const dom::Element* columns = FindChildElement(page, "ListPageColumns");
    if (columns == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(columns, "ListPageColumn");
    for (dom::Element* column = items.First(); column != nullptr; column = items.Next()) {
        TListColumnInfoRec record = EmptyRecord<TListColumnInfoRec>();
        if (ReadIdentity(column, record.identity) != kActionOk)
            return kActionStructureCorrupt;
        // The settings start from the empty record, so an option that the reading does not touch
        // ends up with the record's own starting value.
        TDisplaySettings settings = DisplayOf(record);
        if (ReadDisplayOptions(column, settings) != kActionOk)
            return kActionStructureCorrupt;
        ApplyDisplay(settings, record);
        listColumns_.Append(record);
    }
    if (const dom::Element* order = FindChildElement(page, "OrderColumns")) {
        TChildElementIterator sorts(order, "OrderColumn");
        for (dom::Element* column = sorts.First(); column != nullptr; column = sorts.Next()) {
            TSortColumnInfoRec record = EmptyRecord<TSortColumnInfoRec>();
            ReadFieldChild(column, "ColumnName", record.columnName);
            // A sort column without a name cannot be used and makes the page corrupt. The table
            // and the owner, read next, may be empty.
            if (FieldIsEmpty(record.columnName))
                return kActionStructureCorrupt;
            ReadFieldChild(column, "TableName", record.tableName);
            ReadFieldChild(column, "TableOwner", record.tableOwner);
            // The attribute becomes one of the two sort constants and not a plain 1 or 0; WriteXML
            // tests the stored value through IsAscendingSort.
            record.ascending =
                ReadFlagAttribute(column, "Ascending") ? kSortAscending : kSortDescending;
            sortColumns_.Append(record);
        }
    }
    return ReadJoinCriteria(page, listJoins_);
}

// Reads the four HTML blocks, the titles, the columns and the joins of the details page. Two flags
// have no element of their own and are derived: permission to delete from the table name, and
// editable from the kind of options a column has.
uint16_t TSearchGroupSpecification::ReadDetailsPage(const dom::Element* page,
                                                    const dom::Node* outputScope) {
    if (ReadOutputElement(page, outputScope, "HeaderOutput", detailsHeader_) != kActionOk ||
        ReadOutputElement(page, outputScope, "FooterOutput", detailsFooter_) != kActionOk ||
        ReadOutputElement(page, outputScope, "DeleteResponse", deleteResponse_) != kActionOk ||
        ReadOutputElement(page, outputScope, "UpdateResponse", updateResponse_) != kActionOk) {
        return kActionStructureCorrupt;
    }
    ReadPageFormat(page, detailsPageFormat_);
    ReadChildText(page, "SaveButtonTitle", saveButtonTitle_);
    ReadChildText(page, "ResetButtonTitle", detailsResetButtonTitle_);
    ReadChildText(page, "DeleteButtonTitle", deleteButtonTitle_);
    ReadChildText(page, "DeleteFromTable", deleteTable_);
    // A table name such as Orders gives 1 and an empty one gives 0, matching WriteXML, which
    // writes the name only while deleting is allowed.
    allowDelete_ = deleteTable_.IsEmpty() ? 0 : 1;
    const dom::Element* columns = FindChildElement(page, "DetailsPageColumns");
    if (columns == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(columns, "DetailsPageColumn");
    for (dom::Element* column = items.First(); column != nullptr; column = items.Next()) {
        TDetailColumnInfoRec record = EmptyRecord<TDetailColumnInfoRec>();
        if (ReadIdentity(column, record.identity) != kActionOk)
            return kActionStructureCorrupt;
        TDisplaySettings display = DisplayOf(record);
        // A failure here is no error yet: it means the column is not a display column, and input
        // options are tried next. Only when those fail too is the page corrupt. Display settings
        // from the failed attempt are dropped, since they are applied in the successful branch
        // alone.
        if (ReadDisplayOptions(column, display) == kActionOk) {
            record.editable = 0;
            ApplyDisplay(display, record);
        } else {
            TInputSettings settings = InputOf(record);
            std::vector<TListEntry> entries;
            if (ReadInputOptions(column, settings, entries) != kActionOk)
                return kActionStructureCorrupt;
            record.editable = 1;
            ApplyInput(settings, record);
            AppendEntries(record.identity, entries, detailFieldValues_);
        }
        detailColumns_.Append(record);
    }
    return ReadJoinCriteria(page, detailJoins_);
}

// Loads the pages first and the data-source part last. The order of elements in the XML does not
// matter, because each page is looked up by name. The context, the data-source scope and the
// mangler are just passed on to the base class.
uint16_t TSearchGroupSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                            dom::Node* outputScope, dom::Node* dataSourceScope,
                                            const TNameMangler& mangler) {
    const dom::Element* searchPage = FindChildElement(element, "SearchPageInfo");
    const dom::Element* listPage = FindChildElement(element, "ListPageInfo");
    const dom::Element* detailsPage = FindChildElement(element, "DetailsPageInfo");
    // All three pages must be present, and this is checked before any of them is read, so a
    // missing page leaves the action unchanged.
    if (searchPage == nullptr || listPage == nullptr || detailsPage == nullptr)
        return kActionStructureCorrupt;
    // Reading stops at the first page that fails. Whatever status a page returned, including one
    // from its joins, is reported as a corrupt structure.
    if (ReadSearchPage(searchPage, outputScope) != kActionOk ||
        ReadListPage(listPage, outputScope) != kActionOk ||
        ReadDetailsPage(detailsPage, outputScope) != kActionOk) {
        return kActionStructureCorrupt;
    }
    return TSourceSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
