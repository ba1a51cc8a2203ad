// The Search action's record in the older chunk format, and the conversion of array items that
// older versions stored in other layouts.
//
// The files were written by a little-endian program that stored most numbers big-endian, but
// kept the join code and the self-join flag of a join item in its own (little-endian) word
// order, except that it wrote the join code big-endian from one version on. The readers here
// turn every layout into host order; the writers write the current layout byte by byte.

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_status.h"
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

// A join item is stored without the last two bytes of its self-join word.
constexpr uint32_t kStoredJoinSize = 646;
constexpr uint32_t kOldestJoinSize = 168;
constexpr uint32_t kOldCriterionSize = 448;
constexpr uint32_t kShortCriterionSize = 896;
// Text fields of the oldest layouts.
constexpr uint32_t kOldFieldSize = 32;

uint32_t GetLittleEndian32(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutLittleEndian32(void* bytes, uint32_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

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
    // The four bytes as stored (zero beyond the item).
    void Word(uint32_t at, void* out) const {
        std::memset(out, 0, 4);
        if (at + 4 <= size_)
            std::memcpy(out, bytes_ + at, 4);
    }
    uint8_t Byte(uint32_t at) const { return at < size_ ? uint8_t(bytes_[at]) : 0; }
    void Bytes(uint32_t count, void* out) const {
        std::memcpy(out, bytes_, std::min(count, size_));
    }

private:
    const char* bytes_;
    uint32_t size_;
};

// The join code of a 646- or 168-byte item, stored big-endian, as the member it gives. The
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

void PutField(uint8_t* out, const char* field) {
    const size_t count = strnlen(field, kRecordFieldSize);
    std::memset(out, 0, kRecordFieldSize);
    std::memcpy(out, field, count);
}

// The 'cols' items, built field by field: texts zero-filled, numbers big-endian.
std::vector<uint8_t> EncodeColumns(const CColumnInfoArray& columns) {
    const uint32_t count = columns.GetCount();
    std::vector<uint8_t> bytes(4 + size_t(count) * sizeof(TColumnInfoRec), 0);
    PutBigEndian32(bytes.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const TColumnInfoRec& record = columns.At(i);
        uint8_t* item = bytes.data() + 4 + size_t(i) * sizeof(TColumnInfoRec);
        PutField(item, record.columnName);
        PutField(item + 128, record.tableName);
        PutBigEndian32(item + 256, record.dataType);
        std::memcpy(item + 260, record.flags, 4);
        PutBigEndian32(item + 264, uint32_t(record.columnType));
        PutField(item + 268, record.refColumn);
        PutField(item + 396, record.refTable);
    }
    return bytes;
}

// The 'join' items: the first 646 bytes of each record, the join code big-endian and the
// self-join word's two low bytes in the older program's word order.
std::vector<uint8_t> EncodeJoins(const CJoinCriteriaArray& joins) {
    const uint32_t count = joins.GetCount();
    std::vector<uint8_t> bytes(4 + size_t(count) * kStoredJoinSize, 0);
    PutBigEndian32(bytes.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const TJoinCriteriaRec& record = joins.At(i);
        uint8_t* item = bytes.data() + 4 + size_t(i) * kStoredJoinSize;
        std::memcpy(item, &record, 512);
        PutBigEndian32(item + 512, record.joinType);
        std::memcpy(item + 516, record.extraText, kRecordFieldSize);
        item[644] = uint8_t(record.selfJoin);
        item[645] = uint8_t(record.selfJoin >> 8);
    }
    return bytes;
}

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
    const auto array = [&](uint32_t tag, CDynamicArray& items) {
        out.Chunk(tag, [&](uint32_t at, uint32_t& length) {
            return WriteArrayChunk(file, at, &length, tag, items.GetElementSize(), items);
        });
    };
    out.StringList(kTagTables, tables_);
    const std::vector<uint8_t> columns = EncodeColumns(dataDictionary_);
    out.Bytes(kTagColumns, columns.data(), uint32_t(columns.size()));
    array(kTagSelected, searchColumns_);
    array(kTagCriteria, criteria_);
    const std::vector<uint8_t> joins = EncodeJoins(joinCriteria_);
    out.Bytes(kTagJoins, joins.data(), uint32_t(joins.size()));
    array(kTagOrder, orderColumns_);
    array(kTagGroup, groupColumns_);
    array(kTagHaving, havingCriteria_);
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
            // The two words stay big-endian here; SwapChunkItem turns them to host order.
            old.Word(64, &record.dataType);
            record.flags[0] = old.Byte(68);
            record.flags[1] = old.Byte(69);
            record.flags[2] = old.Byte(70);
            old.Word(72, &record.columnType);
            old.Text(76, kOldFieldSize, record.refColumn);
            old.Text(108, kOldFieldSize, record.refTable);
            std::memcpy(newItem, &record, sizeof record);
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
            std::memcpy(newItem, &record, sizeof record);
            return;
        }
        case kTagGroup: {
            if (!fits(sizeof(TColumnRefRec)))
                break;
            TColumnRefRec record = EmptyRecord<TColumnRefRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            std::memcpy(newItem, &record, sizeof record);
            return;
        }
        case kTagOrder: {
            if (!fits(sizeof(TOrderInfoRec)))
                break;
            TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            old.Text(64, kOldFieldSize, record.ascending);
            std::memcpy(newItem, &record, sizeof record);
            return;
        }
        case kTagSelected: {
            if (!fits(sizeof(TSearchColumnRec)))
                break;
            TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
            old.Text(0, kOldFieldSize, record.columnName);
            old.Text(32, kOldFieldSize, record.tableName);
            old.Text(64, kOldFieldSize, record.columnAlias);
            std::memcpy(newItem, &record, sizeof record);
            return;
        }
        case kTagJoins: {
            if (!fits(sizeof(TJoinCriteriaRec)))
                break;
            auto* item = static_cast<uint8_t*>(newItem);
            std::memset(item, 0, sizeof(TJoinCriteriaRec));
            uint8_t code[4];
            if (oldSize == kStoredJoinSize) {
                old.Bytes(kStoredJoinSize, item);
                old.Word(512, code);
            } else if (oldSize == kOldestJoinSize) {
                TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
                old.Text(0, kOldFieldSize, record.firstColumn);
                old.Text(32, kOldFieldSize, record.firstTable);
                old.Text(64, kOldFieldSize, record.secondColumn);
                old.Text(96, kOldFieldSize, record.secondTable);
                old.Text(132, kOldFieldSize, record.extraText);
                std::memcpy(item, &record, sizeof record);
                old.Word(128, code);
                // The flag byte becomes the self-join word, in the stored word order.
                PutLittleEndian32(item + 644, old.Byte(164));
            } else {
                // No older layout has any other size: such an item reads as an empty join.
                return;
            }
            // Left in the stored word order, as a current item is; SwapChunkItem finishes.
            PutLittleEndian32(item + 512, StoredJoinCode(GetBigEndian32(code)));
            return;
        }
        default:
            break;
    }
    TSourceSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
}

void TSearchSpecification::SwapChunkItem(uint32_t tag, void* item) {
    auto* bytes = static_cast<uint8_t*>(item);
    if (tag == kTagColumns) {
        SwapBigEndian32InPlace(bytes + 256);
        SwapBigEndian32InPlace(bytes + 264);
        return;
    }
    if (tag == kTagJoins) {
        const uint32_t code =
            std::memcmp(bytes + 512, "iseq", 4) == 0 ? kJoinEqual : GetLittleEndian32(bytes + 512);
        std::memcpy(bytes + 512, &code, 4);
        const uint32_t selfJoin = GetLittleEndian32(bytes + 644);
        std::memcpy(bytes + 644, &selfJoin, 4);
        return;
    }
    TSourceSpecification::SwapChunkItem(tag, item);
}
