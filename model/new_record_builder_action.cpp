/*
 * Keeps the state of a generated entry form and moves it between memory, the XML document and the
 * binary chunks. List entries are tied to columns by column name, not by position: the XML nests
 * them under a column, while the chunks keep two flat arrays. One field list per record type
 * drives encoding, decoding and the conversion of the earlier column layout, so the stored order
 * is set in one place. The virtual methods deal with the ids, tags and elements of this class and
 * pass the rest on to TSourceSpecification. In the action tree the node runs nothing itself and
 * leaves the step to its child or parent to a shared helper.
 */
#include "model/new_record_builder_action.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model/action_record.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "model/internal/record_codec.h"
#include "model/internal/record_compare.h"
#include "xmltree/dom.h"

namespace {

// These tags mark the chunks in stored files, so a changed value would leave existing chunks
// unrecognised. The switches below test them before they hand over to the base class, so a tag
// that the base class also used would be taken here and never reach it.
constexpr uint32_t kTagColumns = MakeKind("icol");
constexpr uint32_t kTagValues = MakeKind("fval");
constexpr uint32_t kTagFormat = MakeKind("frmt");
constexpr uint32_t kTagHeader = MakeKind("head");
constexpr uint32_t kTagFooter = MakeKind("foot");
constexpr uint32_t kTagResponse = MakeKind("resp");
constexpr uint32_t kTagSaveButton = MakeKind("sbtn");
constexpr uint32_t kTagResetButton = MakeKind("rbtn");

// The earlier column layout: the same record without the password flag.
constexpr uint32_t kOldColumnSize = 940;

// Older writers left the fixed kind and the maximum length in the byte order of memory, least
// significant byte first.
template <class Codec, class Record>
void InsertColumnFields(Codec& codec, Record& column) {
    // The order of these calls is the stored layout, and the same list serves for encoding and
    // decoding. Moving a line or changing its byte order therefore changes how existing files are
    // read, even though a round trip within one build would still agree.
    codec.Field(column.columnName);
    codec.BigEndian(column.dataType);
    codec.Field(column.tableName);
    codec.Field(column.tableOwner);
    codec.Field(column.fixedValue);
    codec.Field(column.fieldTitle);
    codec.BigEndian(column.length);
    codec.BigEndian(column.userInput);
    codec.BigEndian(column.required);
    codec.LittleEndian(column.fixedKind);
    codec.BigEndian(column.inputType);
    codec.BigEndian(column.scrolling);
    codec.BigEndian(column.width);
    codec.LittleEndian(column.maxLength);
    codec.BigEndian(column.height);
    codec.Field(column.defaultValue);
    codec.Field(column.checkBoxValue);
    codec.BigEndian(column.checked);
    // The earlier layout ends before this field. Because the flag comes last, the bytes in front
    // of it have the same positions in both layouts, which is what lets UpgradeChunkItem decode an
    // old item with this very list.
    codec.BigEndian(column.password);
}

template <class Codec, class Record>
void InsertValueFields(Codec& codec, Record& value) {
    // The column name stored with the entry is its one link to a column. Renaming a column in
    // insertColumns_ without renaming it here leaves the entry without an owner, and WriteXML
    // would then not write it.
    codec.Field(value.columnName);
    codec.Field(value.name);
    codec.Field(value.value);
    codec.BigEndian(value.selected);
}

// Compares the settings that take effect for the way a column is filled, so leftovers of another
// input type do not make two columns differ. SetInsertColumns may well store such leftovers.
bool SameColumn(const TInsertColumnRec& a, const TInsertColumnRec& b) {
    if (!FieldEquals(a.columnName, b.columnName) || !FieldEquals(a.tableName, b.tableName) ||
        !FieldEquals(a.tableOwner, b.tableOwner) || !FieldEquals(a.fieldTitle, b.fieldTitle) ||
        a.length != b.length || a.dataType != b.dataType || a.userInput != b.userInput) {
        return false;
    }
    // A column that is not entered by the user takes its value from the fixed part, so width,
    // input type and default are passed over. Two fixed columns with widths 20 and 40 still
    // compare equal.
    if (a.userInput == 0) {
        // Kinds up to kFixedSQLStatement have a text that counts. For the kinds numbered above it
        // the content of fixedValue is ignored, so an old text left there makes no difference.
        // This leans on the numeric order of the kinds.
        return a.fixedKind == b.fixedKind &&
               (a.fixedKind > kFixedSQLStatement || FieldEquals(a.fixedValue, b.fixedValue));
    }
    if (a.inputType != b.inputType)
        return false;
    switch (a.inputType) {
        // A text box is described by its size, length limit, scrolling, password switch and
        // default; the check box fields are not looked at here.
        case kInputTextBox:
            return a.width == b.width && a.height == b.height && a.maxLength == b.maxLength &&
                   a.scrolling == b.scrolling && a.password == b.password &&
                   FieldEquals(a.defaultValue, b.defaultValue);
        case kInputCheckBox:
            return a.checked == b.checked && FieldEquals(a.checkBoxValue, b.checkBoxValue);
        // The other input types have no settings of their own in the record. Their list entries
        // are in fieldValues_, which IsEqual compares as a separate array.
        default:
            return true;
    }
}

bool SameValue(const TInsertFieldValueRec& a, const TInsertFieldValueRec& b) {
    return FieldEquals(a.columnName, b.columnName) && FieldEquals(a.name, b.name) &&
           FieldEquals(a.value, b.value);
}

// Translates the fixed-size record into the settings that the shared input option reader and
// writer work with; ApplyInput is the way back. A new input field has to be added to both, or it
// is lost on a load or a save.
TInputSettings InputOf(const TInsertColumnRec& column) {
    TInputSettings settings;
    settings.userInput = column.userInput;
    settings.inputType = column.inputType;
    settings.fixedKind = column.fixedKind;
    settings.fixedValue = FieldText(column.fixedValue);
    settings.width = column.width;
    settings.height = column.height;
    settings.maxLength = column.maxLength;
    settings.scrolling = column.scrolling;
    settings.password = column.password;
    settings.required = column.required;
    settings.defaultValue = FieldText(column.defaultValue);
    settings.checkBoxValue = FieldText(column.checkBoxValue);
    settings.checked = column.checked;
    // The form keeps no allow-multiple flag: a pick list is written with "False".
    settings.allowMultiple = 0;
    return settings;
}

// Overwrites the input part of the record and leaves the column's names, title, type and length
// alone, so it can run after those were read. The allow-multiple setting has no field in the
// record and ends here.
void ApplyInput(const TInputSettings& settings, TInsertColumnRec& column) {
    column.userInput = settings.userInput;
    column.inputType = settings.inputType;
    column.fixedKind = settings.fixedKind;
    CutFieldText(column.fixedValue, settings.fixedValue);
    column.width = settings.width;
    column.height = settings.height;
    column.maxLength = settings.maxLength;
    column.scrolling = settings.scrolling;
    column.password = settings.password;
    column.required = settings.required;
    CutFieldText(column.defaultValue, settings.defaultValue);
    CutFieldText(column.checkBoxValue, settings.checkBoxValue);
    column.checked = settings.checked;
}

}  // namespace

TInsertGroupSpecification::TInsertGroupSpecification()
    : pageFormat_(EmptyRecord<TPageFormatRec>()) {
    SetKind(kKindNewRecordBuilder);
}

TInsertGroupSpecification::~TInsertGroupSpecification() = default;

void TInsertGroupSpecification::SetInsertColumns(const TInsertColumnInfoArray* in) {
    if (in != nullptr)
        insertColumns_.AssignArray(*in);
}

// Null leaves the present entries untouched. The entries are not checked against the columns, so
// the two setters may be called in either order.
void TInsertGroupSpecification::SetFieldValues(const TFieldValueInfoArray* in) {
    if (in != nullptr)
        fieldValues_.AssignArray(*in);
}

void TInsertGroupSpecification::GetSummary(CText& out) {
    CText dataSourceName;
    GetDataSourceName(dataSourceName);
    std::vector<CText> tables;
    // One name goes in for each column, repeats included: three columns of one table put its name
    // in three times. Without columns the list stays empty, which leads to the summary text for no
    // tables.
    for (uint32_t i = 0; i < insertColumns_.GetCount(); ++i)
        tables.push_back(FieldText(insertColumns_.At(i).tableName));
    MakeBuilderSummary(dataSourceName, tables, out);
}

TQuerySpecification* TInsertGroupSpecification::Clone(TQuerySpecification* target) {
    // A null target asks for a new object of this class; a subclass passes its own object instead.
    // Null comes back when the memory for a new one cannot be had.
    if (target == nullptr)
        target = new (std::nothrow) TInsertGroupSpecification;
    if (target == nullptr)
        return nullptr;
    // The cast is unchecked, so a target passed in must be of this class or derived from it.
    auto* copy = static_cast<TInsertGroupSpecification*>(target);
    copy->insertColumns_.AssignArray(insertColumns_);
    copy->fieldValues_.AssignArray(fieldValues_);
    copy->pageFormat_ = pageFormat_;
    copy->headerOutput_.AssignText(headerOutput_);
    copy->footerOutput_.AssignText(footerOutput_);
    copy->insertResponse_.AssignText(insertResponse_);
    copy->saveButtonTitle_.AssignText(saveButtonTitle_);
    copy->resetButtonTitle_.AssignText(resetButtonTitle_);
    // The base class copies its own part last and its result is what the caller gets. A member
    // added to this class needs a line above, since nothing here copies the object as a whole.
    return TSourceSpecification::Clone(target);
}

bool TInsertGroupSpecification::IsEqual(TQuerySpecification* other) {
    // The base comparison has to come first: the cast after it takes for granted that the other
    // action is of this class, and the members read through it would otherwise be foreign memory.
    if (!TSourceSpecification::IsEqual(other))
        return false;
    auto* that = static_cast<TInsertGroupSpecification*>(other);
    if (!headerOutput_.EqualsCase(that->headerOutput_, true) ||
        !footerOutput_.EqualsCase(that->footerOutput_, true) ||
        !insertResponse_.EqualsCase(that->insertResponse_, true) ||
        !saveButtonTitle_.EqualsCase(that->saveButtonTitle_, true) ||
        !resetButtonTitle_.EqualsCase(that->resetButtonTitle_, true) ||
        !SamePageFormat(pageFormat_, that->pageFormat_)) {
        return false;
    }
    // The arrays come last because they cost the most; the texts and the page format settle many
    // unequal pairs before a record is looked at.
    return SameRecords(insertColumns_, that->insertColumns_, SameColumn) &&
           SameRecords(fieldValues_, that->fieldValues_, SameValue);
}

TActionNode* TInsertGroupSpecification::Execute(TActionNode* previous, IActionRequest*, int32_t*,
                                                CText*, CText*) {
    // The helper tells from the previous node whether the group is entered or left. The request
    // and the output parameters play no part, since the group has no result of its own.
    return StepGroupNode(treeNode_, previous);
}

bool TInsertGroupSpecification::ValidateStructure(IActionFile*) {
    return HasContainerChild(treeNode_);
}

bool TInsertGroupSpecification::IsGroup() {
    return true;
}

// --- Property walk ---

int32_t TInsertGroupSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The base class walks first. Its end is the signal to start the ids of this class, while
    // kPropertyNotMine means that the walk is already past the base part and the switch below has
    // to advance it.
    const int32_t result = TSourceSpecification::NextPropertyId(id, index);
    const uint32_t count = insertColumns_.GetCount();
    if (result == kPropertyEnd) {
        if (count == 0)
            return kPropertyEnd;
        // With two columns the walk goes on as (5100, 1), (5100, 2), (5101, 0), (5102, 0), (5103,
        // 0) and then ends. Without columns the three texts are not visited either.
        id = kPropertyColumnTitle;
        index = 1;
        return kPropertyFound;
    }
    if (result == kPropertyFound)
        return result;
    switch (id) {
        case kPropertyColumnTitle:
            // The index counts from 1, so index 1 of 2 columns moves to 2, and index 2 leaves the
            // titles for the header. The test for a negative index keeps the conversion to
            // unsigned from turning it into a huge number.
            if (index >= 0 && uint32_t(index) < count) {
                ++index;
            } else {
                id = kPropertyHeader;
                index = 0;
            }
            return kPropertyFound;
        case kPropertyHeader:
        case kPropertyFooter:
            // Adding one is enough because header, footer and response have consecutive ids; an id
            // put between them would become part of the walk.
            ++id;
            index = 0;
            return kPropertyFound;
        case kPropertyResponse:
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TInsertGroupSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The three texts exist once, so their index is not tested. They count as valid even without
    // columns, although the walk does not offer them then.
    if (id >= kPropertyHeader && id <= kPropertyResponse)
        return true;
    if (id == kPropertyColumnTitle)
        return index >= 1 && uint32_t(index) <= insertColumns_.GetCount();
    return TSourceSpecification::IsValidPropertyId(id, index);
}

int32_t TInsertGroupSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyColumnTitle:
            if (index < 1 || uint32_t(index) > insertColumns_.GetCount())
                return kPropertyNotMine;
            // Property indexes count from 1 and the array from 0, so index 1 reads element 0. The
            // range test above has to stand before the subtraction, as index 0 would wrap around
            // to the largest unsigned value.
            out.AssignText(FieldText(insertColumns_.At(uint32_t(index) - 1).fieldTitle));
            return kPropertyFound;
        case kPropertyHeader:
            out.AssignText(headerOutput_);
            return kPropertyFound;
        case kPropertyFooter:
            out.AssignText(footerOutput_);
            return kPropertyFound;
        case kPropertyResponse:
            out.AssignText(insertResponse_);
            return kPropertyFound;
        default:
            return TSourceSpecification::GetPropertyText(out, id, index);
    }
}

int32_t TInsertGroupSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyColumnTitle:
            if (index >= 1 && uint32_t(index) <= insertColumns_.GetCount()) {
                // The title is changed in a copy of the record, and SetAt then puts the whole
                // record back, so the other fields of the column keep their values. An index
                // outside 1 to the count changes nothing.
                TInsertColumnRec column = insertColumns_.At(uint32_t(index) - 1);
                CutFieldText(column.fieldTitle, text);
                insertColumns_.SetAt(uint32_t(index) - 1, &column);
            }
            return kPropertyNotMine;
        case kPropertyHeader:
            headerOutput_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyFooter:
            footerOutput_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyResponse:
            insertResponse_.AssignText(text);
            return kPropertyNotMine;
        default:
            return TSourceSpecification::SetPropertyText(text, id, index);
    }
}

// --- XML ---

dom::Element* TInsertGroupSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                  dom::Node* actionParent, dom::Node* outputParent,
                                                  dom::Node* dataSourceParent,
                                                  const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    // A caller that already has an element passes it and gets the content written into it;
    // otherwise one is created under the action parent.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "NewRecordBuilderAction");
        if (element == nullptr)
            return nullptr;
    }
    if (TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                       dataSourceParent, mangler) == nullptr) {
        return nullptr;
    }
    if (dom::Element* columns = AppendChildElement(document, element, "InsertColumns")) {
        for (uint32_t i = 0; i < insertColumns_.GetCount(); ++i) {
            const TInsertColumnRec& record = insertColumns_.At(i);
            dom::Element* column = AppendChildElement(document, columns, "InsertColumn");
            // A column whose element cannot be made is skipped and the others are still written,
            // so the result is a shorter list rather than a failed save.
            if (column == nullptr)
                continue;
            // The closing 0 stands in the place of the primary key value, which the form record
            // has no field for; ReadXML reads that value into a local and drops it.
            WriteColumnInfoElement(document, column, record.columnName, record.tableName,
                                   record.tableOwner, record.fieldTitle, record.dataType,
                                   record.length, 0);
            dom::Element* options = AppendChildElement(document, column, "InputOptions");
            if (options == nullptr)
                continue;
            // Entries belong to every column of their name; they are written under the first
            // such column only, so a load does not double them.
            std::vector<TListEntry> entries;
            // Example: columns ID of table A and ID of table B share three entries. The first ID
            // column gets the three, the second finds an earlier column of its name and gets none,
            // so a load appends three entries and not six.
            bool first = true;
            for (uint32_t j = 0; j < i && first; ++j)
                first = !FieldEquals(insertColumns_.At(j).columnName, record.columnName);
            for (uint32_t j = 0; first && j < fieldValues_.GetCount(); ++j) {
                const TInsertFieldValueRec& value = fieldValues_.At(j);
                if (FieldEquals(value.columnName, record.columnName)) {
                    entries.push_back(
                        TListEntry{FieldText(value.name), FieldText(value.value), value.selected});
                }
            }
            WriteInputOptions(document, options, InputOf(record), entries);
        }
    }
    // The output blocks are named after the action, so an action named Form1 refers to
    // Form1.Header, Form1.Footer and Form1.Response. Two actions of one name in a document would
    // ask for the same blocks.
    const std::string name = MakeStdString(name_);
    WriteOutputElement(document, element, outputParent, name + ".Header", "HeaderOutput",
                       headerOutput_);
    WriteOutputElement(document, element, outputParent, name + ".Footer", "FooterOutput",
                       footerOutput_);
    WriteOutputElement(document, element, outputParent, name + ".Response", "InsertResponse",
                       insertResponse_);
    WriteTextElement(document, element, "SaveButtonTitle", saveButtonTitle_);
    WriteTextElement(document, element, "ResetButtonTitle", resetButtonTitle_);
    WritePageFormat(document, element, pageFormat_);
    return element;
}

uint16_t TInsertGroupSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                            dom::Node* outputScope, dom::Node* dataSourceScope,
                                            const TNameMangler& mangler) {
    // The outputs are read before the columns, so a broken reference ends the load before anything
    // is appended to the arrays.
    if (ReadOutputElement(element, outputScope, "HeaderOutput", headerOutput_) != kActionOk ||
        ReadOutputElement(element, outputScope, "FooterOutput", footerOutput_) != kActionOk ||
        ReadOutputElement(element, outputScope, "InsertResponse", insertResponse_) != kActionOk) {
        return kActionStructureCorrupt;
    }
    ReadChildText(element, "SaveButtonTitle", saveButtonTitle_);
    ReadChildText(element, "ResetButtonTitle", resetButtonTitle_);
    ReadPageFormat(element, pageFormat_);
    const dom::Element* columns = FindChildElement(element, "InsertColumns");
    if (columns == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(columns, "InsertColumn");
    for (dom::Element* column = items.First(); column != nullptr; column = items.Next()) {
        // Starting from an empty record matters because a later step copies whole fields, and a
        // field the element does not supply must not carry over from the column before.
        TInsertColumnRec record = EmptyRecord<TInsertColumnRec>();
        uint32_t primaryKey = 0;
        if (ReadColumnInfoElement(column, record.columnName, record.tableName, record.tableOwner,
                                  record.fieldTitle, &record.dataType, &record.length,
                                  &primaryKey) != kActionOk) {
            return kActionStructureCorrupt;
        }
        // The settings start from the record just read, so an option that ReadInputOptions leaves
        // alone keeps the empty record's value when ApplyInput writes it back.
        TInputSettings settings = InputOf(record);
        std::vector<TListEntry> entries;
        if (ReadInputOptions(column, settings, entries) != kActionOk)
            return kActionStructureCorrupt;
        ApplyInput(settings, record);
        for (const TListEntry& entry : entries) {
            TInsertFieldValueRec value = EmptyRecord<TInsertFieldValueRec>();
            // The entry takes the column's name as a whole field of kRecordFieldSize bytes, which
            // requires both arrays to be at least that large. The identical bytes are what later
            // ties the entry to its column.
            std::memcpy(value.columnName, record.columnName, kRecordFieldSize);
            CutFieldText(value.name, entry.name);
            CutFieldText(value.value, entry.value);
            value.selected = entry.selected;
            fieldValues_.Append(value);
        }
        // Appended only after the options were read, so a faulty column is not added. The columns
        // and entries taken before it stay in the arrays when the load fails.
        insertColumns_.Append(record);
    }
    return TSourceSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Chunks ---

void TInsertGroupSpecification::EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                                                uint8_t* stored) {
    switch (tag) {
        case kTagColumns:
            EncodeRecord<TInsertColumnRec>(item, stored, InsertColumnFields);
            break;
        case kTagValues:
            EncodeRecord<TInsertFieldValueRec>(item, stored, InsertValueFields);
            break;
        default:
            TSourceSpecification::EncodeChunkItem(tag, item, itemSize, stored);
            break;
    }
}

void TInsertGroupSpecification::DecodeChunkItem(uint32_t tag, const uint8_t* stored,
                                                uint32_t itemSize, void* item) {
    switch (tag) {
        case kTagColumns:
            DecodeRecord<TInsertColumnRec>(stored, item, InsertColumnFields);
            break;
        case kTagValues:
            DecodeRecord<TInsertFieldValueRec>(stored, item, InsertValueFields);
            break;
        default:
            TSourceSpecification::DecodeChunkItem(tag, stored, itemSize, item);
            break;
    }
}

void TInsertGroupSpecification::UpgradeChunkItem(uint32_t tag, uint32_t oldSize,
                                                 const void* oldItem, uint32_t newSize,
                                                 void* newItem) {
    // Only column items that are to become the present record are converted here; anything else,
    // including entries, is left to the base class.
    if (tag != kTagColumns || newSize != sizeof(TInsertColumnRec)) {
        TSourceSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
        return;
    }
    // The buffer starts as zeros and takes at most 940 bytes of the old item. The password flag
    // beyond them therefore decodes as 0, and a shorter old item gets zeros for whatever it lacks.
    uint8_t stored[sizeof(TInsertColumnRec)] = {};
    std::memcpy(stored, oldItem, std::min(oldSize, kOldColumnSize));
    DecodeRecord<TInsertColumnRec>(stored, newItem, InsertColumnFields);
}

uint16_t TInsertGroupSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Chunk(kTagColumns, [&](uint32_t at, uint32_t& length) {
        return WriteArrayChunk(file, at, &length, kTagColumns, sizeof(TInsertColumnRec),
                               insertColumns_);
    });
    out.Chunk(kTagValues, [&](uint32_t at, uint32_t& length) {
        return WriteArrayChunk(file, at, &length, kTagValues, sizeof(TInsertFieldValueRec),
                               fieldValues_);
    });
    // The page format goes out as the bytes it has in memory, without the field codec of the two
    // arrays. A change to the layout of TPageFormatRec therefore changes the stored chunk.
    out.Bytes(kTagFormat, &pageFormat_, sizeof pageFormat_);
    out.Text(kTagHeader, headerOutput_);
    out.Text(kTagFooter, footerOutput_);
    out.Text(kTagResponse, insertResponse_);
    out.Text(kTagSaveButton, saveButtonTitle_);
    out.Text(kTagResetButton, resetButtonTitle_);
    // The status is asked once, after the chunks of this class. On a failure the base class is not
    // called, so its chunks are not added behind an incomplete set.
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

uint16_t TInsertGroupSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagColumns:
            return ReadArrayChunk(file, offset, length, tag, sizeof(TInsertColumnRec),
                                  insertColumns_);
        case kTagValues:
            return ReadArrayChunk(file, offset, length, tag, sizeof(TInsertFieldValueRec),
                                  fieldValues_);
        case kTagFormat: {
            CData block;
            const uint16_t status = file->ReadBlock(tag, offset, length, &block);
            // A shorter block fills the front of the record and leaves the remaining bytes as they
            // were, zero in a new action. A longer one is cut at the size of the record, so it
            // cannot write past it.
            if (status == 0 && block.GetLength() > 0) {
                std::memcpy(&pageFormat_, block.GetBuffer(),
                            std::min<size_t>(block.GetLength(), sizeof pageFormat_));
            }
            return status;
        }
        case kTagHeader:
            return ReadTextChunk(file, tag, offset, length, headerOutput_);
        case kTagFooter:
            return ReadTextChunk(file, tag, offset, length, footerOutput_);
        case kTagResponse:
            return ReadTextChunk(file, tag, offset, length, insertResponse_);
        case kTagSaveButton:
            return ReadTextChunk(file, tag, offset, length, saveButtonTitle_);
        case kTagResetButton:
            return ReadTextChunk(file, tag, offset, length, resetButtonTitle_);
        default:
            return TSourceSpecification::ReadChunk(file, tag, offset, length);
    }
}
