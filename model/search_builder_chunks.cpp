// The Search Builder action in the older chunk format: its array, text, layout and flag chunks,
// the byte order of its array items and the conversion of items of older record layouts.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/byte_order.h"
#include "model/action_record.h"
#include "model/action_status.h"
#include "model/internal/action_support.h"
#include "model/search_builder_action.h"

namespace {

constexpr uint32_t kTagListJoins = MakeKind("join");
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

// A list-page join is stored two bytes short of the record.
constexpr uint32_t kStoredListJoinSize = 646;
// The older search and details layouts: without the password, and without password and
// required.
constexpr uint32_t kOldSearchColumnSize = 952;
constexpr uint32_t kOldDetailColumnSize = 984;

void SwapIdentity(void* item) {
    SwapBigEndianWordAt(item, offsetof(TColumnIdentityRec, dataType));
    SwapBigEndianWordAt(item, offsetof(TColumnIdentityRec, length));
    SwapBigEndianWordAt(item, offsetof(TColumnIdentityRec, primaryKey));
}

uint32_t GetLittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

// A join of an older layout, into the big-endian form that SwapChunkItem then converts. The
// self-join flag is the byte at 644; a list-page join keeps it least significant byte first,
// where the byte lies in the 646 bytes stored.
void UpgradeJoin(uint32_t tag, uint32_t oldSize, const uint8_t* old, uint8_t* item) {
    const auto copyText = [&](size_t offset) {
        if (oldSize > offset) {
            CopyOldField(reinterpret_cast<char*>(item + offset),
                         reinterpret_cast<const char*>(old + offset),
                         std::min<uint32_t>(kRecordFieldSize, oldSize - uint32_t(offset)));
        }
    };
    copyText(offsetof(TJoinCriteriaRec, firstColumn));
    copyText(offsetof(TJoinCriteriaRec, firstTable));
    copyText(offsetof(TJoinCriteriaRec, secondColumn));
    copyText(offsetof(TJoinCriteriaRec, secondTable));
    copyText(offsetof(TJoinCriteriaRec, extraText));
    const size_t typeAt = offsetof(TJoinCriteriaRec, joinType);
    if (oldSize >= typeAt + 4)
        std::memcpy(item + typeAt, old + typeAt, 4);
    const size_t flagAt = offsetof(TJoinCriteriaRec, selfJoin);
    const uint32_t flag = oldSize > flagAt ? old[flagAt] : 0;
    std::memset(item + flagAt, 0, 4);
    if (tag == kTagListJoins) {
        item[flagAt] = uint8_t(flag);
    } else {
        PutBigEndian32(item + flagAt, flag);
    }
}

// The older operator numbers become their codes. A number is recognised as it stands in the
// item (least significant byte first, as older writers left it) and also in big-endian form.
void UpgradeOperator(uint8_t* item) {
    uint8_t* word = item + offsetof(TSearchColumnInfoRec, operatorCode);
    const uint32_t asStored = GetLittleEndian32(word);
    const uint32_t bigEndian = GetBigEndian32(word);
    if (asStored >= 1 && asStored <= 11) {
        PutBigEndian32(word, UpgradeOperatorCode(asStored));
    } else if (bigEndian >= 1 && bigEndian <= 11) {
        PutBigEndian32(word, UpgradeOperatorCode(bigEndian));
    }
}

}  // namespace

void TSearchGroupSpecification::SwapChunkItem(uint32_t tag, void* item) {
    switch (tag) {
        case kTagSearchColumns:
            SwapIdentity(item);
            for (size_t offset :
                 {offsetof(TSearchColumnInfoRec, userInput),
                  offsetof(TSearchColumnInfoRec, fixedKind),
                  offsetof(TSearchColumnInfoRec, inputType),
                  offsetof(TSearchColumnInfoRec, scrolling), offsetof(TSearchColumnInfoRec, width),
                  offsetof(TSearchColumnInfoRec, height), offsetof(TSearchColumnInfoRec, checked),
                  offsetof(TSearchColumnInfoRec, allowMultiple),
                  offsetof(TSearchColumnInfoRec, operatorCode),
                  offsetof(TSearchColumnInfoRec, required),
                  offsetof(TSearchColumnInfoRec, password)}) {
                SwapBigEndianWordAt(item, offset);
            }
            SwapLittleEndianWordAt(item, offsetof(TSearchColumnInfoRec, maxLength));
            break;
        case kTagListColumns:
            SwapIdentity(item);
            SwapBigEndianWordAt(item, offsetof(TListColumnInfoRec, displayKind));
            SwapBigEndianWordAt(item, offsetof(TListColumnInfoRec, format));
            SwapBigEndianWordAt(item, offsetof(TListColumnInfoRec, lineBreaks));
            break;
        case kTagDetailColumns:
            SwapIdentity(item);
            for (size_t offset :
                 {offsetof(TDetailColumnInfoRec, editable),
                  offsetof(TDetailColumnInfoRec, inputType),
                  offsetof(TDetailColumnInfoRec, scrolling), offsetof(TDetailColumnInfoRec, width),
                  offsetof(TDetailColumnInfoRec, height), offsetof(TDetailColumnInfoRec, checked),
                  offsetof(TDetailColumnInfoRec, allowMultiple),
                  offsetof(TDetailColumnInfoRec, displayKind),
                  offsetof(TDetailColumnInfoRec, format),
                  offsetof(TDetailColumnInfoRec, lineBreaks),
                  offsetof(TDetailColumnInfoRec, password),
                  offsetof(TDetailColumnInfoRec, required)}) {
                SwapBigEndianWordAt(item, offset);
            }
            SwapLittleEndianWordAt(item, offsetof(TDetailColumnInfoRec, maxLength));
            break;
        case kTagSearchValues:
        case kTagDetailValues:
            SwapBigEndianWordAt(item, offsetof(TFieldValueInfoRec, selected));
            break;
        case kTagSortColumns:
            SwapBigEndianWordAt(item, offsetof(TSortColumnInfoRec, ascending));
            break;
        case kTagListJoins:
            SwapBigEndianWordAt(item, offsetof(TJoinCriteriaRec, joinType));
            // Least significant byte first, so that the 646 bytes stored hold the flag.
            SwapLittleEndianWordAt(item, offsetof(TJoinCriteriaRec, selfJoin));
            break;
        case kTagDetailJoins:
            SwapBigEndianWordAt(item, offsetof(TJoinCriteriaRec, joinType));
            SwapBigEndianWordAt(item, offsetof(TJoinCriteriaRec, selfJoin));
            break;
        default:
            TSourceSpecification::SwapChunkItem(tag, item);
            break;
    }
}

void TSearchGroupSpecification::UpgradeChunkItem(uint32_t tag, uint32_t oldSize,
                                                 const void* oldItem, uint32_t newSize,
                                                 void* newItem) {
    const auto* old = static_cast<const uint8_t*>(oldItem);
    auto* item = static_cast<uint8_t*>(newItem);
    switch (tag) {
        case kTagListJoins:
        case kTagDetailJoins:
            if (newSize == sizeof(TJoinCriteriaRec))
                UpgradeJoin(tag, oldSize, old, item);
            return;
        case kTagSearchColumns:
            if (newSize != sizeof(TSearchColumnInfoRec))
                return;
            std::memset(item, 0, newSize);
            std::memcpy(item, old, std::min(oldSize, kOldSearchColumnSize));
            UpgradeOperator(item);
            return;
        case kTagDetailColumns:
            if (newSize != sizeof(TDetailColumnInfoRec))
                return;
            std::memset(item, 0, newSize);
            std::memcpy(item, old, std::min(oldSize, kOldDetailColumnSize));
            return;
        default:
            TSourceSpecification::UpgradeChunkItem(tag, oldSize, oldItem, newSize, newItem);
            return;
    }
}

uint16_t TSearchGroupSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    const auto array = [&](uint32_t tag, uint32_t itemSize, CDynamicArray& items) {
        out.Chunk(tag, [&](uint32_t at, uint32_t& length) {
            return WriteArrayChunk(file, at, &length, tag, itemSize, items);
        });
    };
    array(kTagListJoins, kStoredListJoinSize, listJoins_);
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
    if (status == 0 && block.GetLength() > 0)
        std::memcpy(&format, block.GetBuffer(), std::min<size_t>(block.GetLength(), sizeof format));
    return status;
}

}  // namespace

uint16_t TSearchGroupSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    const auto array = [&](uint32_t itemSize, CDynamicArray& items) {
        return ReadArrayChunk(file, offset, length, tag, itemSize, items);
    };
    const auto text = [&](CText& member) {
        return ReadTextChunk(file, tag, offset, length, member);
    };
    switch (tag) {
        case kTagListJoins:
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
