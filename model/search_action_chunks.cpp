// The Search action's record in the older chunk format, and the conversion of array items that
// older versions stored in other layouts.
//
// The files were written by a little-endian program that stored most numbers big-endian, but
// kept the join code and the self-join flag of a join item in its own (little-endian) word
// order, except that it wrote the join code big-endian from one version on. The readers here
// turn every layout into host order; the writers write the current layout byte by byte.

#include <algorithm>
#include <cstring>

#include "foundation/byte_order.h"
#include "model/action_status.h"
#include "model/internal/record_codec.h"
#include "model/search_action.h"

namespace {

constexpr uint32_t kTagTables = MakeKind("tabl");
constexpr uint32_t kTagColumns = MakeKind("cols");
constexpr uint32_t kTagSelected = MakeKind("slct");
constexpr uint32_t kTagCriteria = MakeKind("crit");
constexpr uint32_t kTagJoins = MakeKind("join");
constexpr uint32_t kTagOrder = MakeKind("ordr");
constexpr uint32_t kTagGroup = MakeKind("grup");
constexpr uint32_t kTagHaving = MakeKind("have");
constexpr uint32_t kTagMaxRows = MakeKind("maxm");
constexpr uint32_t kTagTotalRows = MakeKind("totr");
constexpr uint32_t kTagDistinctRows = MakeKind("rdro");
constexpr uint32_t kTagStartRow = MakeKind("strr");
constexpr uint32_t kTagValues = MakeKind("valu");

constexpr uint32_t kOldestJoinSize = 168;
constexpr uint32_t kOldCriterionSize = 448;
constexpr uint32_t kShortCriterionSize = 896;
// Text fields of the oldest layouts.
constexpr uint32_t kOldFieldSize = 32;

uint32_t ReverseBytes(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// An item of an older layout; nothing is read beyond its size, whatever the layout promises.
class OldItem {
public:
    OldItem(const void* bytes, uint32_t size)
        : bytes_(static_cast<const char*>(bytes)), size_(size) {}

    void Text(uint32_t at, uint32_t fieldSize, char* field) const {
        if (at >= size_) {
            std::memset(field, 0, kRecordFieldSize);
            return;
        }
        CopyOldField(field, bytes_ + at, std::min(fieldSize, size_ - at));
    }
    // The big-endian word (0 beyond the item).
    uint32_t BigEndian(uint32_t at) const {
        return at + 4 <= size_ ? GetBigEndian32(bytes_ + at) : 0;
    }
    uint8_t Byte(uint32_t at) const { return at < size_ ? uint8_t(bytes_[at]) : 0; }
    void Bytes(uint32_t count, void* out) const {
        std::memcpy(out, bytes_, std::min(count, size_));
    }

private:
    const char* bytes_;
    uint32_t size_;
};

// The join code of a written or oldest item, stored big-endian, as the member it gives. The
// files hold " *= ", " =* " and "iseq", and "qesi" from a version that stored the code in its
// own word order; any other code is kept as that word order reads it.
uint32_t StoredJoinCode(uint32_t bigEndian) {
    switch (bigEndian) {
        case kJoinLeftOuter:
        case kJoinRightOuter:
        case kJoinEqual:
            return bigEndian;
        default:
            return ReverseBytes(bigEndian);
    }
}

// A catalogue column: numbers big-endian; the texts are written zero-filled.
template <class Codec, class Record>
void ColumnFields(Codec& codec, Record& column) {
    codec.Text(column.columnName);
    codec.Text(column.tableName);
    codec.BigEndian(column.dataType);
    codec.Field(column.flags);
    codec.BigEndian(column.columnType);
    codec.Text(column.refColumn);
    codec.Text(column.refTable);
}

// A join of the full record size, as the older program stored it: both words in its own word
// order. Only read.
template <class Codec, class Record>
void FullSizeJoinFields(Codec& codec, Record& join) {
    codec.Field(join.firstColumn);
    codec.Field(join.firstTable);
    codec.Field(join.secondColumn);
    codec.Field(join.secondTable);
    codec.LittleEndian(join.joinType);
    codec.Field(join.extraText);
    codec.LittleEndian(join.selfJoin);
}

// Offsets of the 128-byte text fields of each record kind.
struct FieldLayout {
    uint32_t tag;
    uint32_t count;
    uint32_t offsets[8];
};

constexpr FieldLayout kFieldLayouts[] = {
    {kTagColumns, 4, {0, 128, 268, 396}},
    {kTagSelected, 3, {0, 128, 256}},
    {kTagCriteria, 8, {0, 128, 256, 384, 512, 640, 768, 896}},
    {kTagHaving, 8, {0, 128, 256, 384, 512, 640, 768, 896}},
    {kTagJoins, 5, {0, 128, 256, 384, 516}},
    {kTagOrder, 3, {0, 128, 256}},
    {kTagGroup, 2, {0, 128}},
    {kTagValues, 5, {0, 128, 256, 384, 512}},
};

}  // namespace

void TSearchSpecification::TerminateFields(uint32_t tag, CDynamicArray& array, uint32_t from) {
    for (const FieldLayout& layout : kFieldLayouts) {
        if (layout.tag != tag)
            continue;
        for (uint32_t i = from; i < array.GetCount(); ++i) {
            auto* item = static_cast<char*>(array.ElementAt(i));
            for (uint32_t f = 0; f < layout.count; ++f)
                item[layout.offsets[f] + kRecordFieldSize - 1] = 0;
        }
        return;
    }
}

uint16_t TSearchSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    const auto array = [&](uint32_t tag, const CDynamicArray& items, uint32_t itemSize) {
        out.Chunk(tag, [&](uint32_t at, uint32_t& length) {
            return WriteArrayChunk(file, at, &length, tag, itemSize, items);
        });
    };
    out.StringList(kTagTables, tables_);
    array(kTagColumns, dataDictionary_, sizeof(TColumnInfoRec));
    array(kTagSelected, searchColumns_, sizeof(TSearchColumnRec));
    array(kTagCriteria, criteria_, sizeof(TCriteriaRec));
    array(kTagJoins, joinCriteria_, kWrittenJoinSize);
    array(kTagOrder, orderColumns_, sizeof(TOrderInfoRec));
    array(kTagGroup, groupColumns_, sizeof(TColumnRefRec));
    array(kTagHaving, havingCriteria_, sizeof(TCriteriaRec));
    out.Text(kTagMaxRows, maxRows_);
    out.Int32(kTagTotalRows, uint32_t(totalRows_));
    out.Int32(kTagDistinctRows, uint32_t(distinctRows_));
    out.Text(kTagStartRow, startRow_);
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

uint16_t TSearchSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    const auto items = [&](CDynamicArray& destination) {
        const uint32_t from = destination.GetCount();
        const uint16_t status =
            ReadArrayChunk(file, offset, length, tag, destination.GetElementSize(), destination);
        TerminateFields(tag, destination, from);
        return status;
    };
    switch (tag) {
        case kTagTables: {
            CTextArray tables;
            const uint16_t status = ReadStringListChunk(file, tag, offset, length, tables);
            if (status == 0) {
                SetTables(&tables);
            } else {
                tables.DeleteAll();
            }
            return status;
        }
        case kTagColumns:
            return items(dataDictionary_);
        case kTagSelected:
            return items(searchColumns_);
        case kTagCriteria:
            return items(criteria_);
        case kTagJoins:
            return items(joinCriteria_);
        case kTagOrder:
            return items(orderColumns_);
        case kTagGroup:
            return items(groupColumns_);
        case kTagHaving:
            return items(havingCriteria_);
        case kTagMaxRows:
            return ReadTextChunk(file, tag, offset, length, maxRows_);
        case kTagStartRow:
            return ReadTextChunk(file, tag, offset, length, startRow_);
        case kTagTotalRows:
        case kTagDistinctRows: {
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            if (status == 0)
                (tag == kTagTotalRows ? totalRows_ : distinctRows_) = int32_t(value);
            return status;
        }
        default:
            return TSourceSpecification::ReadChunk(file, tag, offset, length);
    }
}

void TSearchSpecification::UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem,
                                            uint32_t newSize, void* newItem) {
    const OldItem old(oldItem, oldSize);
    const auto fits = [newSize](size_t size) { return newSize == size; };
    switch (tag) {
        case kTagColumns: {
            if (!fits(sizeof(TColumnInfoRec)))
                break;
            TColumnInfoRec record = EmptyRecord<TColumnInfoRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            record.dataType = old.BigEndian(64);
            record.flags[0] = old.Byte(68);
            record.flags[1] = old.Byte(69);
            record.flags[2] = old.Byte(70);
            record.columnType = int32_t(old.BigEndian(72));
            old.Text(76, kOldFieldSize, record.refColumn);
            old.Text(108, kOldFieldSize, record.refTable);
            *static_cast<TColumnInfoRec*>(newItem) = record;
            return;
        }
        case kTagCriteria:
        case kTagHaving: {
            if (!fits(sizeof(TCriteriaRec)))
                break;
            TCriteriaRec record = EmptyRecord<TCriteriaRec>();
            if (oldSize == kOldCriterionSize) {
                old.Text(0, kOldFieldSize, record.conjunction);
                old.Text(32, kOldFieldSize, record.operatorCode);
                old.Text(64, kOldFieldSize, record.columnName);
                old.Text(96, kOldFieldSize, record.tableName);
                old.Text(128, 256, record.value);
                old.Text(384, kOldFieldSize, record.nullValue);
                old.Text(416, kOldFieldSize, record.includeIfEmpty);
                StoreFieldText(record.quoteValue, "true");
            } else if (oldSize == kShortCriterionSize) {
                old.Bytes(kShortCriterionSize, &record);
                StoreFieldText(record.quoteValue, "true");
            }
            // No older layout has any other size: such an item reads as an empty criterion.
            *static_cast<TCriteriaRec*>(newItem) = record;
            return;
        }
        case kTagGroup: {
            if (!fits(sizeof(TColumnRefRec)))
                break;
            TColumnRefRec record = EmptyRecord<TColumnRefRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            *static_cast<TColumnRefRec*>(newItem) = record;
            return;
        }
        case kTagOrder: {
            if (!fits(sizeof(TOrderInfoRec)))
                break;
            TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            old.Text(64, kOldFieldSize, record.ascending);
            *static_cast<TOrderInfoRec*>(newItem) = record;
            return;
        }
        case kTagSelected: {
            if (!fits(sizeof(TSearchColumnRec)))
                break;
            TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            old.Text(64, kOldFieldSize, record.columnAlias);
            *static_cast<TSearchColumnRec*>(newItem) = record;
            return;
        }
        case kTagJoins: {
            if (!fits(sizeof(TJoinCriteriaRec)))
                break;
            TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
            if (oldSize == kWrittenJoinSize) {
                uint8_t full[sizeof(TJoinCriteriaRec)] = {};
                old.Bytes(kWrittenJoinSize, full);
                DecodeRecord<TJoinCriteriaRec>(full, &record, WrittenJoinFields);
                record.joinType = StoredJoinCode(record.joinType);
            } else if (oldSize == kOldestJoinSize) {
                old.Text(0, kOldFieldSize, record.firstColumn);
                old.Text(32, kOldFieldSize, record.firstTable);
                old.Text(64, kOldFieldSize, record.secondColumn);
                old.Text(96, kOldFieldSize, record.secondTable);
                old.Text(132, kOldFieldSize, record.extraText);
                record.joinType = StoredJoinCode(old.BigEndian(128));
                // The flag byte becomes the self-join word.
                record.selfJoin = old.Byte(164);
            }
            // No older layout has any other size: such an item reads as an empty join.
            *static_cast<TJoinCriteriaRec*>(newItem) = record;
            return;
        }
        default:
            break;
    }
    TSourceSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
}

void TSearchSpecification::EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                                           uint8_t* stored) {
    if (tag == kTagColumns) {
        EncodeRecord<TColumnInfoRec>(item, stored, ColumnFields);
        return;
    }
    if (tag == kTagJoins) {
        EncodeRecord<TJoinCriteriaRec>(item, stored, WrittenJoinFields);
        return;
    }
    TSourceSpecification::EncodeChunkItem(tag, item, itemSize, stored);
}

void TSearchSpecification::DecodeChunkItem(uint32_t tag, const uint8_t* stored, uint32_t itemSize,
                                           void* item) {
    if (tag == kTagColumns) {
        DecodeRecord<TColumnInfoRec>(stored, item, ColumnFields);
        return;
    }
    if (tag == kTagJoins) {
        auto* join = static_cast<TJoinCriteriaRec*>(item);
        DecodeRecord<TJoinCriteriaRec>(stored, join, FullSizeJoinFields);
        // The bytes "iseq" read in that word order give the code reversed.
        if (join->joinType == ReverseBytes(kJoinEqual))
            join->joinType = kJoinEqual;
        return;
    }
    TSourceSpecification::DecodeChunkItem(tag, stored, itemSize, item);
}
