// The Search Builder action in the older chunk format: its array, text, layout and flag chunks,
// the byte order of its array items and the conversion of items of older record layouts.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/byte_order.h"
#include "model/action_record.h"
#include "model/action_status.h"
#include "model/internal/record_codec.h"
#include "model/search_builder_action.h"

namespace {

// Stores the action's members as tagged chunks and loads them again. WriteChunks sends the arrays,
// texts, page formats and flags through one TChunkWriter and then lets TSourceSpecification write
// its part; ReadChunk takes one chunk, picks the member by its tag and passes tags it does not
// know to the same base class. Array items change byte order through field lists, templates shared
// by EncodeChunkItem and DecodeChunkItem so that both directions agree. UpgradeChunkItem turns an
// item of an older size into a current record. A new array needs its tag in the writer, the reader
// and both item switches.
constexpr uint32_t kTagListJoins = MakeKind("join");
// The tags are case labels in the switches below, so no two may be equal. They are also what a
// stored file holds: with a changed tag, ReadChunk would hand the chunks of existing files to the
// base class instead of filling the member.
constexpr uint32_t kTagDetailJoins = MakeKind("dltj");
constexpr uint32_t kTagSearchColumns = MakeKind("scit");
constexpr uint32_t kTagSearchValues = MakeKind("sfvt");
constexpr uint32_t kTagListColumns = MakeKind("lcit");
constexpr uint32_t kTagSortColumns = MakeKind("lsrt");
constexpr uint32_t kTagDetailColumns = MakeKind("dcit");
constexpr uint32_t kTagDetailValues = MakeKind("dfvt");
constexpr uint32_t kTagSearchHeader = MakeKind("schd");
constexpr uint32_t kTagSearchFooter = MakeKind("scft");
constexpr uint32_t kTagNoResults = MakeKind("snre");
constexpr uint32_t kTagListHeader = MakeKind("lchd");
constexpr uint32_t kTagListFooter = MakeKind("lcft");
constexpr uint32_t kTagDetailsHeader = MakeKind("dchd");
constexpr uint32_t kTagDetailsFooter = MakeKind("dcft");
constexpr uint32_t kTagDeleteResponse = MakeKind("delh");
constexpr uint32_t kTagUpdateResponse = MakeKind("updh");
constexpr uint32_t kTagSearchFormat = MakeKind("spgf");
constexpr uint32_t kTagListFormat = MakeKind("lpgf");
constexpr uint32_t kTagDetailsFormat = MakeKind("dpgf");
constexpr uint32_t kTagMaxRows = MakeKind("mrow");
constexpr uint32_t kTagMultiPage = MakeKind("mpgs");
constexpr uint32_t kTagAllowDelete = MakeKind("adel");
constexpr uint32_t kTagDeleteTable = MakeKind("dtbl");
constexpr uint32_t kTagFindButton = MakeKind("fbtn");
constexpr uint32_t kTagSearchResetButton = MakeKind("srbn");
constexpr uint32_t kTagSaveButton = MakeKind("sbtn");
constexpr uint32_t kTagDetailsResetButton = MakeKind("drbn");
constexpr uint32_t kTagDeleteButton = MakeKind("dbtn");

// The older search and details layouts: without the password, and without password and
// required.
constexpr uint32_t kOldSearchColumnSize = 952;
// Both sizes end just before the missing words, which the field lists name last. With text fields
// of 128 bytes the search layout adds up as 524 for the identity, 136 for user input and fixed
// value, 20 for five input words, 256 for two texts and 16 for four words, 952 in all. A new field
// therefore belongs at the end of its record.
constexpr uint32_t kOldDetailColumnSize = 984;

// The common head of the three column records. A field list serves for writing and for reading,
// depending on the codec it is given, so its order is the order in the file and may not be
// rearranged.
template <class Codec, class Record>
void IdentityFields(Codec& codec, Record& identity) {
    codec.Field(identity.columnName);
    codec.BigEndian(identity.dataType);
    codec.Field(identity.tableName);
    codec.Field(identity.tableOwner);
    codec.Field(identity.fieldTitle);
    codec.BigEndian(identity.length);
    codec.BigEndian(identity.primaryKey);
}

// Older writers left the maximum length in the byte order of memory, least significant byte
// first.
template <class Codec, class Record>
void SearchColumnFields(Codec& codec, Record& column) {
    IdentityFields(codec, column.identity);
    codec.BigEndian(column.userInput);
    codec.BigEndian(column.fixedKind);
    codec.Field(column.fixedValue);
    codec.BigEndian(column.inputType);
    codec.BigEndian(column.scrolling);
    codec.BigEndian(column.width);
    // A maximum length of 255 is stored as FF 00 00 00, while a width of 255 is stored as 00 00 00
    // FF. The exception holds when writing too, because the same list does both.
    codec.LittleEndian(column.maxLength);
    codec.BigEndian(column.height);
    codec.Field(column.defaultValue);
    codec.Field(column.checkBoxValue);
    codec.BigEndian(column.checked);
    codec.BigEndian(column.allowMultiple);
    codec.BigEndian(column.operatorCode);
    codec.BigEndian(column.required);
    codec.BigEndian(column.password);
}

// The decimals are a text field here, copied as bytes; just the numeric words change their byte
// order.
template <class Codec, class Record>
void ListColumnFields(Codec& codec, Record& column) {
    IdentityFields(codec, column.identity);
    codec.BigEndian(column.displayKind);
    codec.Field(column.imagePath);
    codec.BigEndian(column.format);
    codec.Field(column.decimals);
    codec.BigEndian(column.lineBreaks);
}

// The maximum length as in a search column.
template <class Codec, class Record>
void DetailColumnFields(Codec& codec, Record& column) {
    // The last two words stand the other way round than in a search column: password first, then
    // required. The older details layout lacks both, the older search layout just the password, so
    // the two lists cannot share their tail.
    IdentityFields(codec, column.identity);
    codec.BigEndian(column.editable);
    codec.BigEndian(column.inputType);
    codec.BigEndian(column.scrolling);
    codec.BigEndian(column.width);
    codec.LittleEndian(column.maxLength);
    codec.BigEndian(column.height);
    codec.Field(column.defaultValue);
    codec.Field(column.checkBoxValue);
    codec.BigEndian(column.checked);
    codec.BigEndian(column.allowMultiple);
    codec.BigEndian(column.displayKind);
    codec.Field(column.imagePath);
    codec.BigEndian(column.format);
    codec.Field(column.decimals);
    codec.BigEndian(column.lineBreaks);
    codec.BigEndian(column.password);
    codec.BigEndian(column.required);
}

// One layout for the list entries of both pages. An entry names its column by name, table and
// owner, not by an index, so the entries can be stored in a chunk apart from the columns.
template <class Codec, class Record>
void FieldValueFields(Codec& codec, Record& value) {
    codec.Field(value.columnName);
    codec.Field(value.tableName);
    codec.Field(value.tableOwner);
    codec.Field(value.name);
    codec.Field(value.value);
    codec.BigEndian(value.selected);
}

template <class Codec, class Record>
void SortColumnFields(Codec& codec, Record& column) {
    codec.Field(column.columnName);
    codec.Field(column.tableName);
    codec.Field(column.tableOwner);
    codec.BigEndian(column.ascending);
}

// A details-page join is stored whole, both words big-endian.
template <class Codec, class Record>
void DetailJoinFields(Codec& codec, Record& join) {
    codec.Field(join.firstColumn);
    codec.Field(join.firstTable);
    codec.Field(join.secondColumn);
    codec.Field(join.secondTable);
    codec.BigEndian(join.joinType);
    codec.Field(join.extraText);
    codec.BigEndian(join.selfJoin);
}

// A join of an older layout; its self-join flag is the one byte at 644.
void UpgradeJoin(uint32_t oldSize, const uint8_t* old, TJoinCriteriaRec& join) {
    // Copies a text field as far as the old item reaches and skips a field that starts beyond its
    // end. For an old item of 600 bytes, the extra text at 516 gets min(128, 600 - 516) = 84
    // bytes. A skipped field keeps what the new record already held.
    const auto copyText = [&](size_t offset, char* field) {
        if (oldSize > offset) {
            CopyOldField(field, reinterpret_cast<const char*>(old + offset),
                         std::min<uint32_t>(kRecordFieldSize, oldSize - uint32_t(offset)));
        }
    };
    copyText(offsetof(TJoinCriteriaRec, firstColumn), join.firstColumn);
    copyText(offsetof(TJoinCriteriaRec, firstTable), join.firstTable);
    copyText(offsetof(TJoinCriteriaRec, secondColumn), join.secondColumn);
    copyText(offsetof(TJoinCriteriaRec, secondTable), join.secondTable);
    copyText(offsetof(TJoinCriteriaRec, extraText), join.extraText);
    const size_t typeAt = offsetof(TJoinCriteriaRec, joinType);
    // The join type is taken only when all four of its bytes lie inside the old item; otherwise
    // the new record keeps its value.
    if (oldSize >= typeAt + 4)
        join.joinType = GetBigEndian32(old + typeAt);
    const size_t flagAt = offsetof(TJoinCriteriaRec, selfJoin);
    // Reading a whole word here could run past an old item that ends with the flag. An item of 645
    // bytes still has it, one of 644 bytes does not and gets 0.
    join.selfJoin = oldSize > flagAt ? old[flagAt] : 0;
}

// The older operator numbers become their codes. A number is recognised as it stands in the
// stored item (least significant byte first, as older writers left it) and also in big-endian
// form.
void UpgradeOperator(uint8_t* stored) {
    // The stored item has its fields at the same offsets as the record in memory, which is why
    // offsetof can find the operator before anything is decoded.
    uint8_t* word = stored + offsetof(TSearchColumnInfoRec, operatorCode);
    const uint32_t asStored = GetLittleEndian32(word);
    const uint32_t bigEndian = GetBigEndian32(word);
    // The bytes 03 00 00 00 read as 3 here. The bytes 00 00 00 03 read as 50331648 here and as 3
    // in the second test. No word passes both tests, and a code of four printable characters
    // passes neither, so current codes and 0 stay as they are. The result is put back big-endian
    // because SearchColumnFields reads the operator that way.
    if (asStored >= 1 && asStored <= 11) {
        PutBigEndian32(word, UpgradeOperatorCode(asStored));
    } else if (bigEndian >= 1 && bigEndian <= 11) {
        PutBigEndian32(word, UpgradeOperatorCode(bigEndian));
    }
}

}  // namespace

// Turns one array item from memory into its stored form, choosing the field list by tag. The item
// size is not looked at for the tags handled here, so the caller must supply buffers that fit the
// tag's record. Tags of the data-source part go on to the base class.
void TSearchGroupSpecification::EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                                                uint8_t* stored) {
    switch (tag) {
        case kTagSearchColumns:
            EncodeRecord<TSearchColumnInfoRec>(item, stored, SearchColumnFields);
            break;
        case kTagListColumns:
            EncodeRecord<TListColumnInfoRec>(item, stored, ListColumnFields);
            break;
        case kTagDetailColumns:
            EncodeRecord<TDetailColumnInfoRec>(item, stored, DetailColumnFields);
            break;
        case kTagSearchValues:
        case kTagDetailValues:
            EncodeRecord<TFieldValueInfoRec>(item, stored, FieldValueFields);
            break;
        case kTagSortColumns:
            EncodeRecord<TSortColumnInfoRec>(item, stored, SortColumnFields);
            break;
        // List joins have a field list of their own, and WriteChunks gives their items the size
        // kWrittenJoinSize to go with it. List and size have to change together.
        case kTagListJoins:
            EncodeRecord<TJoinCriteriaRec>(item, stored, WrittenJoinFields);
            break;
        case kTagDetailJoins:
            EncodeRecord<TJoinCriteriaRec>(item, stored, DetailJoinFields);
            break;
        default:
            TSourceSpecification::EncodeChunkItem(tag, item, itemSize, stored);
            break;
    }
}

// The reverse of EncodeChunkItem, with the same field list for each tag. The buffers trade places
// in the parameter list: here the stored bytes come before the size and the record after it.
void TSearchGroupSpecification::DecodeChunkItem(uint32_t tag, const uint8_t* stored,
                                                uint32_t itemSize, void* item) {
    switch (tag) {
        case kTagSearchColumns:
            DecodeRecord<TSearchColumnInfoRec>(stored, item, SearchColumnFields);
            break;
        case kTagListColumns:
            DecodeRecord<TListColumnInfoRec>(stored, item, ListColumnFields);
            break;
        case kTagDetailColumns:
            DecodeRecord<TDetailColumnInfoRec>(stored, item, DetailColumnFields);
            break;
        case kTagSearchValues:
        case kTagDetailValues:
            DecodeRecord<TFieldValueInfoRec>(stored, item, FieldValueFields);
            break;
        case kTagSortColumns:
            DecodeRecord<TSortColumnInfoRec>(stored, item, SortColumnFields);
            break;
        case kTagListJoins:
            DecodeRecord<TJoinCriteriaRec>(stored, item, WrittenJoinFields);
            break;
        case kTagDetailJoins:
            DecodeRecord<TJoinCriteriaRec>(stored, item, DetailJoinFields);
            break;
        default:
            TSourceSpecification::DecodeChunkItem(tag, stored, itemSize, item);
            break;
    }
}

// Fills a current record from an item of another size. The old item is still in its stored byte
// order. Joins are taken over field by field; search and details columns are first padded to the
// current stored size and then decoded in the usual way. List columns, sort columns and field
// values have no conversion here and go to the base class with the remaining tags.
void TSearchGroupSpecification::UpgradeChunkItem(uint32_t tag, uint32_t oldSize,
                                                 const void* oldItem, uint32_t newSize,
                                                 void* newItem) {
    const auto* old = static_cast<const uint8_t*>(oldItem);
    switch (tag) {
        case kTagListJoins:
        case kTagDetailJoins:
            // The size is checked before the cast, so that a caller with a different record size
            // does not have its buffer overrun. The new item is then left untouched.
            if (newSize == sizeof(TJoinCriteriaRec))
                UpgradeJoin(oldSize, old, *static_cast<TJoinCriteriaRec*>(newItem));
            return;
        case kTagSearchColumns: {
            if (newSize != sizeof(TSearchColumnInfoRec))
                return;
            // The zeroed buffer supplies the words the old item lacks. An item of 952 bytes is
            // copied whole and leaves the password at 0; one of 948 bytes leaves required at 0 as
            // well. From a longer item no more than the first 952 bytes are used.
            uint8_t stored[sizeof(TSearchColumnInfoRec)] = {};
            std::memcpy(stored, old, std::min(oldSize, kOldSearchColumnSize));
            // This has to come before the decoding, which would turn an operator stored as 03 00
            // 00 00 into 50331648 and so hide the old number.
            UpgradeOperator(stored);
            DecodeRecord<TSearchColumnInfoRec>(stored, newItem, SearchColumnFields);
            return;
        }
        case kTagDetailColumns: {
            if (newSize != sizeof(TDetailColumnInfoRec))
                return;
            // As for a search column, but with up to 984 bytes copied, so password and required
            // both start at 0. There is no operator to convert.
            uint8_t stored[sizeof(TDetailColumnInfoRec)] = {};
            std::memcpy(stored, old, std::min(oldSize, kOldDetailColumnSize));
            DecodeRecord<TDetailColumnInfoRec>(stored, newItem, DetailColumnFields);
            return;
        }
        default:
            TSourceSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
            return;
    }
}

// The same offset variable serves the writer and then the base class, whose chunks follow those
// written here. A missing file or map is refused before anything is written.
uint16_t TSearchGroupSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // Writes one array as one chunk. The item size is the size in the file, and the tag is handed
    // on with it because EncodeChunkItem chooses the field list by tag.
    const auto array = [&](uint32_t tag, uint32_t itemSize, CDynamicArray& items) {
        out.Chunk(tag, [&](uint32_t at, uint32_t& length) {
            return WriteArrayChunk(file, at, &length, tag, itemSize, items);
        });
    };
    array(kTagListJoins, kWrittenJoinSize, listJoins_);
    array(kTagDetailJoins, sizeof(TJoinCriteriaRec), detailJoins_);
    array(kTagSearchColumns, sizeof(TSearchColumnInfoRec), searchColumns_);
    array(kTagSearchValues, sizeof(TFieldValueInfoRec), searchFieldValues_);
    array(kTagListColumns, sizeof(TListColumnInfoRec), listColumns_);
    array(kTagSortColumns, sizeof(TSortColumnInfoRec), sortColumns_);
    array(kTagDetailColumns, sizeof(TDetailColumnInfoRec), detailColumns_);
    array(kTagDetailValues, sizeof(TFieldValueInfoRec), detailFieldValues_);
    out.Text(kTagSearchHeader, searchHeader_);
    out.Text(kTagSearchFooter, searchFooter_);
    out.Text(kTagNoResults, noResults_);
    out.Text(kTagListHeader, listHeader_);
    out.Text(kTagListFooter, listFooter_);
    out.Text(kTagDetailsHeader, detailsHeader_);
    out.Text(kTagDetailsFooter, detailsFooter_);
    out.Text(kTagDeleteResponse, deleteResponse_);
    out.Text(kTagUpdateResponse, updateResponse_);
    // The page formats go out as they lie in memory, without a field list. A change to the members
    // of TPageFormatRec therefore changes the stored form directly.
    out.Bytes(kTagSearchFormat, &searchPageFormat_, sizeof searchPageFormat_);
    out.Bytes(kTagListFormat, &listPageFormat_, sizeof listPageFormat_);
    out.Bytes(kTagDetailsFormat, &detailsPageFormat_, sizeof detailsPageFormat_);
    out.Text(kTagMaxRows, maxRows_);
    out.Int32(kTagMultiPage, multiPage_);
    out.Int32(kTagAllowDelete, allowDelete_);
    out.Text(kTagDeleteTable, deleteTable_);
    out.Text(kTagFindButton, findButtonTitle_);
    out.Text(kTagSearchResetButton, searchResetButtonTitle_);
    out.Text(kTagSaveButton, saveButtonTitle_);
    out.Text(kTagDetailsResetButton, detailsResetButtonTitle_);
    out.Text(kTagDeleteButton, deleteButtonTitle_);
    // The calls above do not return early; the writer's status is looked at once, here. After a
    // failure the base class is not asked to write.
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

namespace {

// Copies the chunk's first bytes, at most the record's, over the page format.
uint16_t ReadPageFormatChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                             TPageFormatRec& format) {
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    // A chunk shorter than the record replaces just its front and leaves the rest of the format as
    // it was; a longer one is cut so that it cannot write past the record. After a failed read or
    // an empty block the format is unchanged.
    if (status == 0 && block.GetLength() > 0)
        std::memcpy(&format, block.GetBuffer(), std::min<size_t>(block.GetLength(), sizeof format));
    return status;
}

}  // namespace

// Handles a single chunk per call and relies on no order among them. A member whose chunk is
// absent from the file keeps its present value. The status of the helper goes straight back to the
// caller.
uint16_t TSearchGroupSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // The item size given here is that of the record in memory, the same size UpgradeChunkItem
    // expects as its new size for joins, search columns and details columns.
    const auto array = [&](uint32_t itemSize, CDynamicArray& items) {
        return ReadArrayChunk(file, offset, length, tag, itemSize, items);
    };
    const auto text = [&](CText& member) {
        return ReadTextChunk(file, tag, offset, length, member);
    };
    switch (tag) {
        case kTagListJoins:
            // The full record size is asked for even though WriteChunks stores list joins with
            // kWrittenJoinSize.
            return array(sizeof(TJoinCriteriaRec), listJoins_);
        case kTagDetailJoins:
            return array(sizeof(TJoinCriteriaRec), detailJoins_);
        case kTagSearchColumns:
            return array(sizeof(TSearchColumnInfoRec), searchColumns_);
        case kTagSearchValues:
            return array(sizeof(TFieldValueInfoRec), searchFieldValues_);
        case kTagListColumns:
            return array(sizeof(TListColumnInfoRec), listColumns_);
        case kTagSortColumns:
            return array(sizeof(TSortColumnInfoRec), sortColumns_);
        case kTagDetailColumns:
            return array(sizeof(TDetailColumnInfoRec), detailColumns_);
        case kTagDetailValues:
            return array(sizeof(TFieldValueInfoRec), detailFieldValues_);
        case kTagSearchHeader:
            return text(searchHeader_);
        case kTagSearchFooter:
            return text(searchFooter_);
        case kTagNoResults:
            return text(noResults_);
        case kTagListHeader:
            return text(listHeader_);
        case kTagListFooter:
            return text(listFooter_);
        case kTagDetailsHeader:
            return text(detailsHeader_);
        case kTagDetailsFooter:
            return text(detailsFooter_);
        case kTagDeleteResponse:
            return text(deleteResponse_);
        case kTagUpdateResponse:
            return text(updateResponse_);
        case kTagSearchFormat:
            return ReadPageFormatChunk(file, tag, offset, length, searchPageFormat_);
        case kTagListFormat:
            return ReadPageFormatChunk(file, tag, offset, length, listPageFormat_);
        case kTagDetailsFormat:
            return ReadPageFormatChunk(file, tag, offset, length, detailsPageFormat_);
        case kTagMaxRows:
            return text(maxRows_);
        case kTagMultiPage:
            return ReadInt32Chunk(file, tag, offset, length, multiPage_);
        case kTagAllowDelete:
            return ReadInt32Chunk(file, tag, offset, length, allowDelete_);
        case kTagDeleteTable:
            return text(deleteTable_);
        case kTagFindButton:
            return text(findButtonTitle_);
        case kTagSearchResetButton:
            return text(searchResetButtonTitle_);
        case kTagSaveButton:
            return text(saveButtonTitle_);
        case kTagDetailsResetButton:
            return text(detailsResetButtonTitle_);
        case kTagDeleteButton:
            return text(deleteButtonTitle_);
        default:
            return TSourceSpecification::ReadChunk(file, tag, offset, length);
    }
}
