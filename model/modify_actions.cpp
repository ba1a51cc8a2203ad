/*
 * Implements the delete, insert and update actions as a chain: update builds on insert, insert on
 * delete, and delete on TSearchSpecification. Delete contributes the auto-commit switch and insert
 * the list of column values, which update shares. Copying, comparing, chunk and XML methods treat
 * the part of their own level and pass the rest down the chain, so a derived class must create its
 * object or element before it calls its base. Property ids of the values use an index that starts
 * at 1, while the array behind them starts at 0.
 */
#include "model/modify_actions.h"

#include <algorithm>
#include <cstring>

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "model/internal/record_compare.h"
#include "xmltree/dom.h"

namespace {

// Each tag is used for both writing and reading, so changing one would make chunks in existing
// files go unrecognised at this level.
constexpr uint32_t kTagAutoCommit = MakeKind("cmit");
constexpr uint32_t kTagValues = MakeKind("valu");

// Fields of the older 'valu' layout: Name 0, Value 32, NullValue 288, IncludeIfEmpty 320.
constexpr uint32_t kOldNameSize = 32;
// The sizes add up to the offsets above: 32 + 256 = 288 for NullValue, 288 + 32 = 320 for
// IncludeIfEmpty, and a full old item ends at 352.
constexpr uint32_t kOldValueSize = 256;

// Passed to SameRecords as the test for one pair of records. All five fields take part, so a new
// field of TValueRec must be added here to count as a difference.
bool SameValue(const TValueRec& x, const TValueRec& y) {
    return FieldEquals(x.name, y.name) && FieldEquals(x.value, y.value) &&
           FieldEquals(x.nullValue, y.nullValue) &&
           FieldEquals(x.includeIfEmpty, y.includeIfEmpty) &&
           FieldEquals(x.quoteValue, y.quoteValue);
}

// Returns a pointer into the record itself, so a write through it changes the stored value. An id
// other than the first two yields quoteValue, which is why callers test the id range beforehand.
// The nullValue and includeIfEmpty fields cannot be reached by a property id.
char* ValueField(TValueRec& record, int32_t id) {
    switch (id) {
        case TInsertSpecification::kPropertyValueName:
            return record.name;
        case TInsertSpecification::kPropertyValue:
            return record.value;
        default:
            return record.quoteValue;
    }
}

}  // namespace

// --- Delete ---

TDeleteSpecification::TDeleteSpecification() {
    // Constructors run from base to derived, so for an insert or update the kind set here is
    // replaced by the later constructor.
    SetKind(kKindDelete);
    // A delete yields no rows. Insert and update run this constructor too and keep the setting.
    hasResultSet = 0;
}

TDeleteSpecification::~TDeleteSpecification() = default;

TQuerySpecification* TDeleteSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TDeleteSpecification;
    // The switch is copied whenever the target is a delete or something derived from it. Copying
    // onto itself is harmless here, as it is a single value.
    if (auto* deletion = dynamic_cast<TDeleteSpecification*>(target))
        deletion->autoCommit_ = autoCommit_;
    return TSearchSpecification::Clone(target);
}

bool TDeleteSpecification::IsEqual(TQuerySpecification* other) {
    // The search part is compared first, and the cast afterwards makes an object outside this
    // chain unequal.
    if (!TSearchSpecification::IsEqual(other))
        return false;
    auto* deletion = dynamic_cast<TDeleteSpecification*>(other);
    return deletion != nullptr && autoCommit_ == deletion->autoCommit_;
}

uint16_t TDeleteSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Int32(kTagAutoCommit, autoCommit_);
    // The search chunks follow only if the switch was written. Both steps use the same offset
    // variable, so the base continues from there.
    if (out.Status() != 0)
        return out.Status();
    return TSearchSpecification::WriteChunks(file, offset, map);
}

uint16_t TDeleteSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag != kTagAutoCommit)
        return TSearchSpecification::ReadChunk(file, tag, offset, length);
    uint32_t value = 0;
    const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
    // A switch that cannot be read commits, as a new action does.
    autoCommit_ = status == 0 ? (value != 0 ? 1 : 0) : 1;
    return status;
}

TQueryGenerator* TDeleteSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Delete, request, this, dataSource);
}

void TDeleteSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Delete Action] ");
    suffix.Clear();
}

dom::Element* TDeleteSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    // Only a plain delete gets here without an element. Insert and update bring their own, which
    // keeps the name of the element that of the actual action.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "DeleteAction");
        if (element == nullptr)
            return nullptr;
    }
    if (TSearchSpecification::WriteXML(document, element, actionParent, outputParent,
                                       dataSourceParent, mangler) == nullptr) {
        return nullptr;
    }
    // Set after the search part has been written, so the attribute is missing if that part fails
    // and null is returned.
    element->setAttribute("AutoCommit", autoCommit_ != 0 ? kTrueAttributeValue : "False");
    return element;
}

uint16_t TDeleteSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    // The flag is normalised to 1 or 0, the same two values that ReadChunk stores.
    autoCommit_ = ReadFlagAttribute(element, "AutoCommit") ? 1 : 0;
    return TSearchSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Insert ---

TInsertSpecification::TInsertSpecification() {
    SetKind(kKindInsert);
}

TInsertSpecification::~TInsertSpecification() = default;

void TInsertSpecification::SetValues(const CValueArray* in) {
    // A null list leaves the present values alone; to remove them the caller has to pass an empty
    // array.
    if (in != nullptr)
        values_.AssignArray(*in);
}

// WriteXML asks for the name here instead of spelling it out, and the update action supplies
// another one.
const char* TInsertSpecification::ElementName() const {
    return "InsertAction";
}

// Converts one stored value record of the older layout into a TValueRec. Any other tag, or a
// target size that is not that of TValueRec, goes to the base.
void TInsertSpecification::UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem,
                                            uint32_t newSize, void* newItem) {
    if (tag != kTagValues || newSize != sizeof(TValueRec)) {
        TDeleteSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
        return;
    }
    // Nothing is read beyond the stored item, however short it is.
    const auto* old = static_cast<const char*>(oldItem);
    // Copies one field as far as the stored item reaches. With an oldSize of 300, NullValue at 288
    // gets min(32, 300 - 288) = 12 bytes, and IncludeIfEmpty at 320 lies beyond the end and is
    // filled with zeros.
    const auto copy = [old, oldSize](uint32_t at, uint32_t size, char* field) {
        if (at >= oldSize) {
            std::memset(field, 0, kRecordFieldSize);
            return;
        }
        CopyOldField(field, old + at, std::min(size, oldSize - at));
    };
    TValueRec record = EmptyRecord<TValueRec>();
    copy(0, kOldNameSize, record.name);
    copy(32, kOldValueSize, record.value);
    copy(288, kOldNameSize, record.nullValue);
    copy(320, kOldNameSize, record.includeIfEmpty);
    // The older layout has no quote field, so an upgraded record gets the fixed value "true".
    StoreFieldText(record.quoteValue, "true");
    *static_cast<TValueRec*>(newItem) = record;
}

TQuerySpecification* TInsertSpecification::Clone(TQuerySpecification* target) {
    // The insert must be created before the base is called: given null, the delete level would
    // make a TDeleteSpecification, which has no place for the values.
    if (target == nullptr)
        target = new TInsertSpecification;
    auto* insert = dynamic_cast<TInsertSpecification*>(target);
    if (insert != nullptr && insert != this)
        insert->values_.AssignArray(values_);
    return TDeleteSpecification::Clone(target);
}

bool TInsertSpecification::IsEqual(TQuerySpecification* other) {
    if (!TDeleteSpecification::IsEqual(other))
        return false;
    auto* insert = dynamic_cast<TInsertSpecification*>(other);
    // SameRecords goes through the two lists with SameValue, so the values take part in the
    // comparison along with the switch and the search part.
    return insert != nullptr && SameRecords(values_, insert->values_, SameValue);
}

uint16_t TInsertSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The writer calls the lambda with the position for the chunk, and the lambda reports the
    // length through its reference. The values come first, then the auto-commit switch, then the
    // search chunks.
    out.Chunk(kTagValues, [&](uint32_t at, uint32_t& length) {
        return WriteArrayChunk(file, at, &length, kTagValues, sizeof(TValueRec), values_);
    });
    if (out.Status() != 0)
        return out.Status();
    return TDeleteSpecification::WriteChunks(file, offset, map);
}

uint16_t TInsertSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag != kTagValues)
        return TDeleteSpecification::ReadChunk(file, tag, offset, length);
    // The count before the read marks where the new records begin, so TerminateFields starts there
    // and not at records already in the list.
    const uint32_t from = values_.GetCount();
    const uint16_t status = ReadArrayChunk(file, offset, length, tag, sizeof(TValueRec), values_);
    // Runs before the status is returned, so records that a failed read has already added are
    // treated as well.
    TerminateFields(tag, values_, from);
    return status;
}

TQueryGenerator* TInsertSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Insert, request, this, dataSource);
}

void TInsertSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Insert Action] ");
    suffix.Clear();
}

int32_t TInsertSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The inherited properties come first. Only when they are used up, or the id is not theirs, do
    // the values get their turn.
    const int32_t result = TDeleteSpecification::NextPropertyId(id, index);
    if (result == kPropertyFound)
        return result;
    const int32_t count = int32_t(values_.GetCount());
    // The column of a value is offered only when it is not a catalogue column.
    const auto startValue = [this, &id, &index](int32_t at) {
        id = IsCustomColumnProperty(kPropertyValueName, at) ? kPropertyValueName : kPropertyValue;
        index = at;
        return kPropertyFound;
    };
    // The first value has index 1. An action without values ends here, together with the inherited
    // properties.
    if (result == kPropertyEnd)
        return count > 0 ? startValue(1) : kPropertyEnd;
    switch (id) {
        case kPropertyValueName:
        case kPropertyValue:
            // Relies on the ids of name, value and quote following one another in that order.
            ++id;
            return kPropertyFound;
        case kPropertyValueQuote:
            // The quote is the last property of a value. With 2 values, of which only the second
            // has a custom column, the walk is value 1, quote 1, name 2, value 2, quote 2, end.
            return index < count ? startValue(index + 1) : kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TInsertSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    if (id >= kPropertyValueName && id <= kPropertyValueQuote)
        return index >= 1 && uint32_t(index) <= values_.GetCount();
    return TDeleteSpecification::IsValidPropertyId(id, index);
}

int32_t TInsertSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id < kPropertyValueName || id > kPropertyValueQuote)
        return TDeleteSpecification::GetPropertyText(out, id, index);
    // Index 1 is the record at position 0. With an index outside the list, out is left as it was
    // and the result is still kPropertyFound.
    if (index >= 1 && uint32_t(index) <= values_.GetCount())
        out = FieldText(ValueField(values_.At(uint32_t(index) - 1), id));
    return kPropertyFound;
}

int32_t TInsertSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id < kPropertyValueName || id > kPropertyValueQuote)
        return TDeleteSpecification::SetPropertyText(text, id, index);
    // Tested before the subtraction below, since index 0 would otherwise turn into a huge unsigned
    // position.
    if (index < 1 || uint32_t(index) > values_.GetCount())
        return kPropertyNotMine;
    char* field = ValueField(values_.At(uint32_t(index) - 1), id);
    // The fields have a fixed size, so storing can fail; the caller then learns that the text is
    // too long.
    return StoreFieldText(field, text) ? kPropertyFound : kPropertyTooLong;
}

dom::Element* TInsertSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, ElementName());
        if (element == nullptr)
            return nullptr;
    }
    // The delete level adds its content to the same element first, so the value list comes after
    // the search part.
    if (TDeleteSpecification::WriteXML(document, element, actionParent, outputParent,
                                       dataSourceParent, mangler) == nullptr) {
        return nullptr;
    }
    // Created even when there are no values, because ReadXML treats an element without a ValueList
    // as corrupt.
    dom::Element* list = document->createElement("ValueList");
    if (list == nullptr)
        return nullptr;
    element->appendChild(list);
    for (uint32_t i = 0; i < values_.GetCount(); ++i) {
        const TValueRec& record = values_.At(i);
        dom::Element* item = document->createElement("ValueItem");
        if (item == nullptr)
            return nullptr;
        list->appendChild(item);
        const struct {
            const char* name;
            const char* field;
        } children[] = {
            {"Name", record.name},
            {"Value", record.value},
            {"QuoteValue", record.quoteValue},
            {"IncludeIfEmpty", record.includeIfEmpty},
            {"NullValue", record.nullValue},
        };
        // All five children are written for each value, empty ones included. Their names must
        // match those in ReadXML, or a field would be lost on the way back.
        for (const auto& child : children) {
            if (WriteTextElement(document, item, child.name, FieldText(child.field)) == nullptr)
                return nullptr;
        }
    }
    return element;
}

uint16_t TInsertSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    const dom::Element* list = FindChildElement(element, "ValueList");
    // Tested before anything is read, so a missing list leaves the action unchanged. An empty list
    // is accepted and adds no values.
    if (list == nullptr)
        return kActionStructureCorrupt;
    TChildElementIterator items(list, "ValueItem");
    for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
        // Each item starts from an empty record, so no field carries over from the item before.
        TValueRec record = EmptyRecord<TValueRec>();
        ReadFieldChild(item, "Name", record.name);
        ReadFieldChild(item, "Value", record.value);
        ReadFieldChild(item, "QuoteValue", record.quoteValue);
        ReadFieldChild(item, "IncludeIfEmpty", record.includeIfEmpty);
        ReadFieldChild(item, "NullValue", record.nullValue);
        // A negative result means the record was not added. Reading stops there: earlier records
        // stay in the list, and the delete and search parts are not read.
        if (values_.Append(record) < 0)
            return kActionFileFailed;
    }
    return TDeleteSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Update ---

TUpdateSpecification::TUpdateSpecification() {
    // Runs after the insert and delete constructors, so this kind is the one that remains.
    SetKind(kKindUpdate);
}

TUpdateSpecification::~TUpdateSpecification() = default;

const char* TUpdateSpecification::ElementName() const {
    return "UpdateAction";
}

TQuerySpecification* TUpdateSpecification::Clone(TQuerySpecification* target) {
    // Creating the right class is all that an update adds to cloning; the values, the switch and
    // the search part are copied by the levels below.
    if (target == nullptr)
        target = new TUpdateSpecification;
    return TInsertSpecification::Clone(target);
}

TQueryGenerator* TUpdateSpecification::CreateQueryGenerator(IActionRequest* request,
                                                            IDataSource* dataSource) {
    // The generator kind is what separates an update from an insert here, since both hand over the
    // same values and search part.
    return MakeQueryGenerator(TGeneratorKind::Update, request, this, dataSource);
}

void TUpdateSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Update Action] ");
    // Emptied so that text left in the caller's variable does not end up in the label.
    suffix.Clear();
}
