#include "engine/variable.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <sys/mman.h>

#include "engine/variable_dump.h"
#include "foundation/cipher_block_file.h"

VariableAttributes::~VariableAttributes() = default;

VariableAttributes* VariableAttributes::AssignFrom(const VariableAttributes&) {
    return this;
}

VariableAttributes* VariableAttributes::CreateEmpty() const {
    return new VariableAttributes;
}

VariableAttributes* VariableAttributes::Clone() const {
    return new VariableAttributes;
}

bool VariableAttributes::Serialize(CipherBlockFile&) const {
    return true;
}

bool VariableAttributes::Deserialize(VariableDumpReader&) {
    return true;
}

ValueData& ValueData::operator=(const ValueData& other) {
    if (this != &other) {
        Assign(other.bytes_.get(), other.length_);
    }
    return *this;
}

bool ValueData::Assign(const void* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) {
        bytes_.reset();
        length_ = 0;
        return true;
    }
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!copy) {
        bytes_.reset();
        length_ = 0;
        return false;
    }
    std::memcpy(copy.get(), bytes, length);
    copy[length] = 0;
    bytes_ = std::move(copy);
    length_ = length;
    return true;
}

const ValueData& SharedValue::GetOrCreate() {
    if (!body_) {
        body_ = std::make_shared<ValueData>();
    }
    return *body_;
}

ValueData& SharedValue::MakeUnique() {
    if (!body_) {
        body_ = std::make_shared<ValueData>();
    } else if (body_.use_count() > 1) {
        body_ = std::make_shared<ValueData>(*body_);
    }
    return *body_;
}

namespace {

bool CopyTerminated(const CText& text, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    const uint32_t length = text.GetCharCount();
    const uint32_t n = length < size - 1 ? length : size - 1;
    if (n > 0) {
        std::memcpy(buffer, text.GetString(), n);
    }
    buffer[n] = 0;
    return n == length;
}

bool EqualsNoCase(const char* bytes, uint32_t length, const char* name, size_t nameLength) {
    return bytes != nullptr && length == nameLength &&
           AsciiCompareNoCaseN(bytes, name, nameLength) == 0;
}

bool WriteLineFeed(CipherBlockFile& file) {
    return file.WriteBytes("\n", 1);
}

bool WriteCounted(CipherBlockFile& file, const char* bytes, uint32_t length) {
    if (length > INT32_MAX) {
        return false;
    }
    return file.WriteInt(static_cast<int32_t>(length)) && WriteLineFeed(file) &&
           file.WriteBytes(bytes, length);
}

const char kRuleLine[] = "----------------------------------------\n";

}  // namespace

Variable::Variable(const char* name, const char* userRef, VariableStore* store)
    : name_(name != nullptr ? name : ""),
      userRef_(userRef != nullptr ? userRef : ""),
      store_(store) {}

Variable::Variable(const Variable& other)
    : flags_(other.flags_),
      name_(other.name_),
      userRef_(other.userRef_),
      store_(other.store_),
      sequence_(other.sequence_),
      attributes_(other.attributes_ ? other.attributes_->Clone() : nullptr),
      releaseCallback_(other.releaseCallback_),
      releaseContext_(other.releaseContext_) {}

Variable::~Variable() = default;

bool Variable::GetName(char* buffer, uint32_t size) const {
    return CopyTerminated(name_, buffer, size);
}

bool Variable::GetUserRef(char* buffer, uint32_t size) const {
    return CopyTerminated(userRef_, buffer, size);
}

void Variable::Assign(const Variable& other) {
    if (&other == this) {
        return;
    }
    flags_ = other.flags_;
    attributes_.reset(other.attributes_ ? other.attributes_->Clone() : nullptr);
    releaseCallback_ = other.releaseCallback_;
    releaseContext_ = other.releaseContext_;
}

void Variable::SetName(const char* name) {
    name_.AssignString(name != nullptr ? name : "");
}

void Variable::SetUserRef(const char* userRef) {
    userRef_.AssignString(userRef != nullptr ? userRef : "");
}

void Variable::SetAttributes(const VariableAttributes* attributes) {
    if (attributes != nullptr) {
        attributes_.reset(attributes->Clone());
    }
}

void Variable::DumpToText(FILE*) const {}

bool Variable::Serialize(CipherBlockFile& file) const {
    return file.WriteInt(GetKind()) && WriteLineFeed(file) &&
           file.WriteBytes(TextOrEmpty(name_), name_.GetCharCount()) && WriteLineFeed(file);
}

bool Variable::Deserialize(VariableDumpReader&) {
    return true;
}

void Variable::SetReleaseCallback(ReleaseCallback callback, uintptr_t context) {
    releaseCallback_ = callback;
    releaseContext_ = context;
}

void Variable::RunReleaseCallback(VariableStore* store) {
    if ((flags_ & kHasReleaseCallback) != 0 && releaseCallback_ != nullptr) {
        releaseCallback_(releaseContext_, this, store);
    }
}

Scalar::Scalar(const char* name, const char* userRef, VariableStore* store)
    : Variable(name, userRef, store) {}

Scalar::Scalar(const char* name, const char* userRef, VariableStore* store, const void* bytes,
               uint32_t length)
    : Variable(name, userRef, store) {
    SetValue(bytes, length);
}

Scalar::Scalar(const Scalar& other) : Variable(other) {
    value_.Share(other.value_);
}

Scalar::Scalar(const Array& array, uint32_t row, uint32_t column)
    : Variable(array.Name().GetString(), array.UserRef().GetString(), array.GetStore()) {
    AssignElement(array, row, column);
}

Scalar::~Scalar() = default;

uint32_t Scalar::GetLength() const {
    const ValueData* data = value_.Get();
    return data != nullptr ? data->GetLength() : 0;
}

void Scalar::Assign(const Variable& other) {
    if (&other == this) {
        return;
    }
    Variable::Assign(other);
    if (other.GetKind() == kKindScalar) {
        AssignValue(static_cast<const Scalar&>(other));
    }
}

const char* Scalar::GetData() const {
    const ValueData* data = value_.Get();
    return data != nullptr ? data->GetBytes() : nullptr;
}

void Scalar::SetValue(const void* bytes, uint32_t length) {
    value_.MakeUnique().Assign(bytes, length);
}

void Scalar::AssignValue(const Scalar& other) {
    if (&other != this) {
        SetValue(other.GetData(), other.GetLength());
    }
}

void Scalar::AssignElement(const Array& array, uint32_t row, uint32_t column) {
    SetValue(array.GetElementData(row, column), array.GetElementLength(row, column));
}

void Scalar::DumpToText(FILE* out) const {
    const char* data = GetData();
    std::fputs(kRuleLine, out);
    std::fprintf(out, "Name: %s\n", TextOrEmpty(name_));
    std::fprintf(out, "UserRef: %s\n", TextOrEmpty(userRef_));
    std::fprintf(out, "Data: %.*s\n", static_cast<int>(GetLength()), data != nullptr ? data : "");
    std::fprintf(out, "DataLen: %" PRIu32 "\n", GetLength());
    std::fputs(kRuleLine, out);
}

bool Scalar::Serialize(CipherBlockFile& file) const {
    return Variable::Serialize(file) && file.WriteUnsigned(flags_) && WriteLineFeed(file) &&
           (!attributes_ || attributes_->Serialize(file)) &&
           WriteCounted(file, GetData(), GetLength());
}

bool Scalar::Deserialize(VariableDumpReader& reader) {
    uint32_t length = 0;
    std::string bytes;
    if (!reader.ReadUnsigned(flags_) || (attributes_ && !attributes_->Deserialize(reader)) ||
        !reader.ReadLength(length) || !reader.ReadBytes(bytes, length)) {
        return false;
    }
    SetValue(bytes.data(), length);
    return true;
}

// One cell: its bytes (followed by a NUL) and how many of them the value uses. A value of up to
// 8 KiB lives in a slot carved from the table's blocks, a longer one in an allocation of its own,
// so filling a table costs no allocation per cell.
struct ArrayCell {
    char* bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;  // longest value the bytes can hold (their size less the terminator)
};

namespace {

// Classes of the slots given back for reuse, terminator included: 8 << class up to 256 bytes,
// then four classes to each doubling up to 8 KiB, so that a value of some hundred bytes or a
// few KiB (an accented text of a result, say) that takes a slot given back wastes at most a
// fifth of it and still costs no allocation of its own. Longer values get their own
// allocation.
constexpr uint32_t kSmallClasses = 6;
constexpr uint32_t kClasses = kSmallClasses + 4 * 5;

constexpr size_t SlotSize(uint32_t index) {
    if (index < kSmallClasses) {
        return size_t{8} << index;
    }
    const uint32_t doubling = (index - kSmallClasses) / 4;
    const uint32_t quarter = (index - kSmallClasses) % 4;
    return (size_t{64} << doubling) * (5 + quarter);
}
constexpr size_t kLargestSlot = SlotSize(kClasses - 1);
constexpr size_t kFirstBlock = 512;
constexpr size_t kLargestBlock = size_t{64} * 1024;
static_assert(kLargestSlot <= kLargestBlock);

}  // namespace

// 2 MiB blocks for a table grown large, each aligned so that the system can back it with one
// huge page: filling a table of many rows (a fetch) then costs a page fault per block rather
// than one per 4 KiB of its cells and values. Where huge pages are not to be had the blocks
// are ordinary pages. Every block is given back with the table.
class LargeBlocks {
public:
    static constexpr size_t kSize = size_t{2} << 20;

    LargeBlocks() = default;
    LargeBlocks(const LargeBlocks&) = delete;
    LargeBlocks& operator=(const LargeBlocks&) = delete;
    ~LargeBlocks() {
        for (char* block : blocks_) {
            munmap(block, kSize);
        }
    }

    // Null when no block can be had.
    char* Take() {
        blocks_.reserve(blocks_.size() + 1);
        void* mapped =
            mmap(nullptr, 2 * kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        char* const start = static_cast<char*>(mapped);
        char* const block = reinterpret_cast<char*>(
            (reinterpret_cast<uintptr_t>(start) + kSize - 1) & ~uintptr_t{kSize - 1});
        if (block > start) {
            munmap(start, static_cast<size_t>(block - start));
        }
        char* const end = start + 2 * kSize;
        if (end > block + kSize) {
            munmap(block + kSize, static_cast<size_t>(end - (block + kSize)));
        }
        madvise(block, kSize, MADV_HUGEPAGE);
        blocks_.push_back(block);
        return block;
    }
    void swap(LargeBlocks& other) noexcept { blocks_.swap(other.blocks_); }

private:
    std::vector<char*> blocks_;
};

// The cells of a table, row after row, in chunks of a fixed size: a table that grows a row at a
// time never copies its cells to a larger array. The first chunk starts small and doubles up to
// the chunk size, so that a table of a few cells stays small; the chunks of a large table are
// cut from large blocks.
class CellChunks {
public:
    CellChunks() = default;
    CellChunks(const CellChunks&) = delete;
    CellChunks& operator=(const CellChunks&) = delete;
    ~CellChunks() {
        for (size_t i = 0; i < chunks_.size() && i < kOwnChunks; ++i) {
            delete[] chunks_[i];
        }
    }

    size_t size() const { return size_; }
    ArrayCell& operator[](size_t index) { return chunks_[index >> kShift][index & kMask]; }
    const ArrayCell& operator[](size_t index) const {
        return chunks_[index >> kShift][index & kMask];
    }
    // New cells are empty; cells cut off must have been released (emptied) first, since their
    // chunks serve a later growth.
    void resize(size_t count);
    void swap(CellChunks& other) noexcept {
        chunks_.swap(other.chunks_);
        spare_.swap(other.spare_);
        large_.swap(other.large_);
        std::swap(size_, other.size_);
        std::swap(firstCapacity_, other.firstCapacity_);
        std::swap(cut_, other.cut_);
        std::swap(cutLeft_, other.cutLeft_);
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (size_t i = 0; i < size_; i += kChunk) {
            const ArrayCell* chunk = chunks_[i >> kShift];
            const size_t end = std::min(size_ - i, kChunk);
            for (size_t k = 0; k < end; ++k) {
                visit(chunk[k]);
            }
        }
    }

private:
    // 32 KiB of cells.
    static constexpr size_t kShift = 11;
    static constexpr size_t kChunk = size_t{1} << kShift;
    static constexpr size_t kMask = kChunk - 1;
    static constexpr size_t kChunkBytes = kChunk * sizeof(ArrayCell);
    // Chunks allocated one by one (2 MiB of cells); those after them are cut from large blocks.
    static constexpr size_t kOwnChunks = LargeBlocks::kSize / kChunkBytes;

    ArrayCell* NewChunk();

    std::vector<ArrayCell*> chunks_;
    // Cut chunks given up by a shrinking table, for its next growth.
    std::vector<ArrayCell*> spare_;
    LargeBlocks large_;
    size_t size_ = 0;
    size_t firstCapacity_ = 0;
    char* cut_ = nullptr;
    size_t cutLeft_ = 0;
};

ArrayCell* CellChunks::NewChunk() {
    if (chunks_.size() < kOwnChunks) {
        return new ArrayCell[kChunk];
    }
    if (!spare_.empty()) {
        ArrayCell* chunk = spare_.back();
        spare_.pop_back();
        return chunk;
    }
    if (cutLeft_ < kChunkBytes) {
        cut_ = large_.Take();
        if (cut_ == nullptr) {
            throw std::bad_alloc();
        }
        cutLeft_ = LargeBlocks::kSize;
    }
    ArrayCell* chunk = reinterpret_cast<ArrayCell*>(cut_);
    std::uninitialized_default_construct_n(chunk, kChunk);
    cut_ += kChunkBytes;
    cutLeft_ -= kChunkBytes;
    return chunk;
}

void CellChunks::resize(size_t count) {
    if (count < size_) {
        // The first chunk stays, so that the table keeps its heading cell's room.
        const size_t kept = std::max<size_t>((count + kMask) >> kShift, 1);
        spare_.reserve(spare_.size() + chunks_.size() - kept);
        for (size_t i = kept; i < chunks_.size(); ++i) {
            if (i < kOwnChunks) {
                delete[] chunks_[i];
            } else {
                spare_.push_back(chunks_[i]);
            }
        }
        chunks_.resize(kept);
        size_ = count;
        return;
    }
    if (count > firstCapacity_ && firstCapacity_ < kChunk) {
        size_t capacity = std::max<size_t>(firstCapacity_ * 2, 8);
        while (capacity < count && capacity < kChunk) {
            capacity *= 2;
        }
        capacity = std::min(capacity, kChunk);
        std::unique_ptr<ArrayCell[]> first(new ArrayCell[capacity]);
        if (!chunks_.empty()) {
            std::copy_n(chunks_[0], size_, first.get());
            delete[] chunks_[0];
            chunks_[0] = first.release();
        } else {
            chunks_.push_back(first.get());
            first.release();
        }
        firstCapacity_ = capacity;
    }
    while (chunks_.size() * kChunk < count) {
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(NewChunk());
    }
    size_ = count;
}

class ArrayTable {
public:
    ArrayTable() = default;
    // A table of its own with the other's values (the bytes are copied, and packed).
    ArrayTable(const ArrayTable& other);
    ArrayTable& operator=(const ArrayTable&) = delete;
    ~ArrayTable();

    // Null or zero length empties the cell. False when the bytes cannot be had: the cell is
    // then empty. The bytes may be those of a cell of this table.
    bool Store(ArrayCell& cell, const void* bytes, uint32_t length);
    void Release(ArrayCell& cell);

    CellChunks cells;

private:
    // The smallest class whose slot holds `size` bytes (kClasses or more beyond the largest).
    static uint32_t ClassOf(size_t size) {
        if (size <= 8) {
            return 0;
        }
        const size_t last = size - 1;
        const uint32_t top = 63 - static_cast<uint32_t>(__builtin_clzll(last));
        if (top < 8) {
            return top - 2;
        }
        return kSmallClasses + (top - 8) * 4 + static_cast<uint32_t>((last >> (top - 2)) & 3);
    }
    // The largest class whose slot fits in `size` bytes (at least 8).
    static uint32_t FloorClassOf(size_t size) {
        return std::min(ClassOf(size + 1) - 1, kClasses - 1);
    }
    // A slot for `size` bytes (at most kLargestSlot), with in `capacity` the longest value it
    // holds; null when no block can be had.
    char* TakeSlot(size_t size, uint32_t* capacity);

    std::vector<std::unique_ptr<char[]>> blocks_;
    LargeBlocks large_;
    size_t heldBytes_ = 0;
    size_t nextBlock_ = kFirstBlock;
    char* cursor_ = nullptr;
    size_t left_ = 0;
    // Slots given back, by class; each holds the address of the next one in its first bytes.
    char* free_[kClasses] = {};
};

ArrayTable::ArrayTable(const ArrayTable& other) {
    cells.resize(other.cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const ArrayCell& source = other.cells[i];
        // A value whose bytes cannot be had stays empty, as a copied value would.
        Store(cells[i], source.bytes, source.length);
    }
}

ArrayTable::~ArrayTable() {
    cells.ForEach([](const ArrayCell& cell) {
        if (cell.bytes != nullptr && cell.capacity >= kLargestSlot) {
            delete[] cell.bytes;
        }
    });
}

char* ArrayTable::TakeSlot(size_t size, uint32_t* capacity) {
    const uint32_t index = ClassOf(size);
    if (char* slot = free_[index]) {
        std::memcpy(&free_[index], slot, sizeof(char*));
        *capacity = static_cast<uint32_t>(SlotSize(index) - 1);
        return slot;
    }
    // A fresh slot is cut to the value, not to its class: a table filled once (a fetch) takes
    // no more pages than its values need. The slot still holds the link of a free list.
    const size_t cut = std::max<size_t>(size, 8);
    if (left_ < cut) {
        // What is left of the block is too small for this value; it goes to the free lists.
        while (left_ >= 8) {
            const uint32_t piece = FloorClassOf(left_);
            const size_t pieceSize = SlotSize(piece);
            std::memcpy(cursor_, &free_[piece], sizeof(char*));
            free_[piece] = cursor_;
            cursor_ += pieceSize;
            left_ -= pieceSize;
        }
        while (nextBlock_ < cut) {
            nextBlock_ *= 2;
        }
        // A table that already holds a large block's worth of values takes large blocks.
        char* large = heldBytes_ >= LargeBlocks::kSize ? large_.Take() : nullptr;
        if (large != nullptr) {
            cursor_ = large;
            left_ = LargeBlocks::kSize;
        } else {
            std::unique_ptr<char[]> block(new (std::nothrow) char[nextBlock_]);
            if (!block) {
                return nullptr;
            }
            cursor_ = block.get();
            left_ = nextBlock_;
            blocks_.push_back(std::move(block));
            if (nextBlock_ < kLargestBlock) {
                nextBlock_ *= 2;
            }
        }
        heldBytes_ += left_;
    }
    char* slot = cursor_;
    cursor_ += cut;
    left_ -= cut;
    *capacity = static_cast<uint32_t>(cut - 1);
    return slot;
}

bool ArrayTable::Store(ArrayCell& cell, const void* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) {
        Release(cell);
        return true;
    }
    const size_t size = static_cast<size_t>(length) + 1;
    // A small slot that still fits is written over; a larger slot or a long value's own
    // allocation only while the value uses at least half of it.
    if (cell.bytes != nullptr && length <= cell.capacity &&
        (cell.capacity < SlotSize(kSmallClasses - 1) || length >= cell.capacity / 2)) {
        std::memmove(cell.bytes, bytes, length);
        cell.bytes[length] = 0;
        cell.length = length;
        return true;
    }
    char* made = nullptr;
    uint32_t capacity = 0;
    if (size <= kLargestSlot) {
        made = TakeSlot(size, &capacity);
    } else {
        made = new (std::nothrow) char[size];
        capacity = length;
    }
    if (made == nullptr) {
        Release(cell);
        return false;
    }
    // The old bytes go only after the copy: the value may have come from them.
    std::memcpy(made, bytes, length);
    made[length] = 0;
    Release(cell);
    cell.bytes = made;
    cell.length = length;
    cell.capacity = capacity;
    return true;
}

void ArrayTable::Release(ArrayCell& cell) {
    if (cell.bytes != nullptr) {
        if (cell.capacity < kLargestSlot) {
            // A slot cut to its value joins the largest class it can serve.
            const uint32_t index = FloorClassOf(static_cast<size_t>(cell.capacity) + 1);
            std::memcpy(cell.bytes, &free_[index], sizeof(char*));
            free_[index] = cell.bytes;
        } else {
            delete[] cell.bytes;
        }
    }
    cell = ArrayCell();
}

Array::Array(const char* name, const char* userRef, VariableStore* store, uint32_t rows,
             uint32_t columns)
    : Variable(name, userRef, store), table_(std::make_shared<ArrayTable>()) {
    table_->cells.resize(1);
    Resize(rows, columns);
}

Array::Array(const Array& other)
    : Variable(other), rows_(other.rows_), columns_(other.columns_), table_(other.table_) {}

Array::Array(const Array& array, int32_t row, int32_t column)
    : Variable(array.Name().GetString(), array.UserRef().GetString(), array.GetStore()),
      table_(std::make_shared<ArrayTable>()) {
    const bool wholeRows = row < 0;
    const bool wholeColumns = column < 0;
    if (row == -1 && column == -1) {
        rows_ = array.rows_;
        columns_ = array.columns_;
        table_ = array.table_;
        return;
    }
    table_->cells.resize(1);
    Resize(wholeRows ? array.rows_ : 1, wholeColumns ? array.columns_ : 1);
    if (!wholeColumns && static_cast<uint32_t>(column) <= array.columns_) {
        for (uint32_t r = 0; r <= rows_; ++r) {
            const uint32_t from = wholeRows ? r : (r == 0 ? 0 : static_cast<uint32_t>(row));
            SetElement(r, 0, array.GetElementData(from, 0), array.GetElementLength(from, 0));
            SetElement(r, 1, array.GetElementData(from, column),
                       array.GetElementLength(from, column));
        }
    } else if (!wholeRows && static_cast<uint32_t>(row) <= array.rows_) {
        for (uint32_t c = 0; c <= columns_; ++c) {
            SetElement(0, c, array.GetElementData(0, c), array.GetElementLength(0, c));
            SetElement(1, c, array.GetElementData(row, c), array.GetElementLength(row, c));
        }
    }
}

Array::~Array() = default;

ArrayTable& Array::MakeUnique() {
    if (table_.use_count() > 1) {
        table_ = std::make_shared<ArrayTable>(*table_);
    }
    return *table_;
}

uint32_t Array::GetLength() const {
    uint32_t total = 0;
    table_->cells.ForEach([&total](const ArrayCell& cell) { total += cell.length; });
    return total;
}

void Array::Assign(const Variable& other) {
    if (&other == this) {
        return;
    }
    Variable::Assign(other);
    if (other.GetKind() != kKindArray) {
        return;
    }
    const Array& source = static_cast<const Array&>(other);
    rows_ = source.rows_;
    columns_ = source.columns_;
    table_ = source.table_;
}

const char* Array::GetElementData(uint32_t row, uint32_t column) const {
    if (!Inside(row, column)) {
        return nullptr;
    }
    return table_->cells[static_cast<size_t>(row) * (columns_ + 1) + column].bytes;
}

uint32_t Array::GetElementLength(uint32_t row, uint32_t column) const {
    if (!Inside(row, column)) {
        return 0;
    }
    return table_->cells[static_cast<size_t>(row) * (columns_ + 1) + column].length;
}

bool Array::GetElementDataAndLength(uint32_t row, uint32_t column, const char** bytes,
                                    uint32_t* length) const {
    const char* data = GetElementData(row, column);
    if (bytes != nullptr) {
        *bytes = data;
    }
    if (length != nullptr) {
        *length = GetElementLength(row, column);
    }
    return data != nullptr;
}

int32_t Array::SetElement(uint32_t row, uint32_t column, const void* bytes, uint32_t length) {
    if (!Inside(row, column)) {
        return kOutside;
    }
    ArrayTable& table = MakeUnique();
    table.Store(table.cells[static_cast<size_t>(row) * (columns_ + 1) + column], bytes, length);
    return kStored;
}

int32_t Array::SetElementFromScalar(uint32_t row, uint32_t column, const Scalar& scalar) {
    return SetElement(row, column, scalar.GetData(), scalar.GetLength());
}

bool Array::AddRow() {
    // The cells sit row after row, so a row more is only more cells at the end.
    ArrayTable& table = MakeUnique();
    table.cells.resize(table.cells.size() + columns_ + 1);
    ++rows_;
    return true;
}

bool Array::AddColumn() {
    Resize(rows_, columns_ + 1);
    return true;
}

void Array::Resize(uint32_t rows, uint32_t columns) {
    ArrayTable& table = MakeUnique();
    CellChunks& cells = table.cells;
    const size_t oldWidth = static_cast<size_t>(columns_) + 1;
    const size_t newWidth = static_cast<size_t>(columns) + 1;
    const size_t newCount = (static_cast<size_t>(rows) + 1) * newWidth;
    if (newWidth == oldWidth) {
        for (size_t i = newCount; i < cells.size(); ++i) {
            table.Release(cells[i]);
        }
        cells.resize(newCount);
    } else {
        CellChunks laid;
        laid.resize(newCount);
        const size_t oldRows = static_cast<size_t>(rows_) + 1;
        for (size_t r = 0; r < oldRows; ++r) {
            for (size_t c = 0; c < oldWidth; ++c) {
                ArrayCell& cell = cells[r * oldWidth + c];
                if (r <= rows && c < newWidth) {
                    laid[r * newWidth + c] = cell;
                } else {
                    table.Release(cell);
                }
            }
        }
        cells.swap(laid);
    }
    rows_ = rows;
    columns_ = columns;
}

uint32_t Array::FindRowByName(const char* name) const {
    if (name == nullptr) {
        return 0xFFFFFFFFu;
    }
    const size_t length = std::strlen(name);
    for (uint32_t r = 1; r <= rows_; ++r) {
        if (EqualsNoCase(GetElementData(r, 0), GetElementLength(r, 0), name, length)) {
            return r;
        }
    }
    return 0;
}

uint32_t Array::FindColumnByName(const char* name) const {
    if (name == nullptr) {
        return 0xFFFFFFFFu;
    }
    const size_t length = std::strlen(name);
    for (uint32_t c = 1; c <= columns_; ++c) {
        if (EqualsNoCase(GetElementData(0, c), GetElementLength(0, c), name, length)) {
            return c;
        }
    }
    return 0;
}

bool Array::CopyFrom(const Array& other, int32_t row, int32_t column) {
    if (&other == this) {
        return true;
    }
    if (row == 0 && column >= 0 && static_cast<uint32_t>(column) <= other.columns_ &&
        rows_ == other.rows_) {
        for (uint32_t r = 0; r <= rows_; ++r) {
            SetElement(r, 0, other.GetElementData(r, 0), other.GetElementLength(r, 0));
            SetElement(r, 1, other.GetElementData(r, column), other.GetElementLength(r, column));
        }
    } else if (column == 0 && row >= 0 && static_cast<uint32_t>(row) <= other.rows_ &&
               columns_ == other.columns_) {
        for (uint32_t c = 0; c <= columns_; ++c) {
            SetElement(0, c, other.GetElementData(0, c), other.GetElementLength(0, c));
            SetElement(1, c, other.GetElementData(row, c), other.GetElementLength(row, c));
        }
    } else if (row == -1 && column == -1 && rows_ == other.rows_ && columns_ == other.columns_) {
        table_ = other.table_;
    }
    return true;
}

namespace {

// The entity that stands for a byte in page text, or null for a byte written as it is.
const char* EntityFor(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '>':
            return "&gt;";
        case '<':
            return "&lt;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

}  // namespace

bool Array::FormatText(CText& out, const char* rowPrefix, const char* rowSuffix,
                       const char* cellPrefix, const char* cellSuffix, bool raw) const {
    out.Clear();
    const std::string_view rowBefore = rowPrefix != nullptr ? rowPrefix : "";
    const std::string_view rowAfter = rowSuffix != nullptr ? rowSuffix : "";
    const std::string_view cellBefore = cellPrefix != nullptr ? cellPrefix : "";
    const std::string_view cellAfter = cellSuffix != nullptr ? cellSuffix : "";
    // The whole length first, so the text is assembled in one allocation.
    uint64_t total = 0;
    for (uint32_t r = 1; r <= rows_; ++r) {
        total += rowBefore.size() + rowAfter.size();
        for (uint32_t c = 1; c <= columns_; ++c) {
            total += cellBefore.size() + cellAfter.size();
            const char* bytes = GetElementData(r, c);
            const uint32_t length = GetElementLength(r, c);
            for (uint32_t i = 0; i < length; ++i) {
                const char* entity = raw ? nullptr : EntityFor(bytes[i]);
                total += entity != nullptr ? std::strlen(entity) : 1;
            }
        }
    }
    if (total >= UINT32_MAX - 1) {
        return false;
    }
    std::string text;
    try {
        text.reserve(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t r = 1; r <= rows_; ++r) {
        text.append(rowBefore);
        for (uint32_t c = 1; c <= columns_; ++c) {
            text.append(cellBefore);
            const char* bytes = GetElementData(r, c);
            const uint32_t length = GetElementLength(r, c);
            for (uint32_t i = 0; i < length; ++i) {
                const char* entity = raw ? nullptr : EntityFor(bytes[i]);
                if (entity != nullptr) {
                    text.append(entity);
                } else {
                    text.push_back(bytes[i]);
                }
            }
            text.append(cellAfter);
        }
        text.append(rowAfter);
    }
    return out.AssignBytes(text.data(), static_cast<uint32_t>(text.size()));
}

void Array::DumpToText(FILE* out) const {
    std::fputs(kRuleLine, out);
    std::fprintf(out, "Name: %s\n", TextOrEmpty(name_));
    std::fprintf(out, "UserRef: %s\n", TextOrEmpty(userRef_));
    for (uint32_t r = 1; r <= rows_; ++r) {
        for (uint32_t c = 1; c <= columns_; ++c) {
            std::fputs("\t------------------------------------\n", out);
            std::fprintf(out, "\tArray Element: %" PRIu32 ", %" PRIu32 "\n", r, c);
            const char* bytes = GetElementData(r, c);
            if (bytes == nullptr) {
                std::fputs("\tNULL Data!\n", out);
                continue;
            }
            const uint32_t length = GetElementLength(r, c);
            std::fprintf(out, "\tData: %.*s\n", static_cast<int>(length), bytes);
            std::fprintf(out, "\tDataLen: %" PRIu32 "\n", length);
        }
    }
    std::fputs(kRuleLine, out);
}

bool Array::Serialize(CipherBlockFile& file) const {
    if (rows_ > INT32_MAX || columns_ > INT32_MAX) {
        return false;
    }
    if (!Variable::Serialize(file) || !file.WriteInt(static_cast<int32_t>(rows_)) ||
        !WriteLineFeed(file) || !file.WriteInt(static_cast<int32_t>(columns_)) ||
        !WriteLineFeed(file) || !file.WriteUnsigned(flags_) || !WriteLineFeed(file) ||
        (attributes_ && !attributes_->Serialize(file))) {
        return false;
    }
    for (uint32_t r = 0; r <= rows_; ++r) {
        for (uint32_t c = 0; c <= columns_; ++c) {
            if (!WriteCounted(file, GetElementData(r, c), GetElementLength(r, c))) {
                return false;
            }
        }
    }
    return true;
}

bool Array::Deserialize(VariableDumpReader& reader) {
    return Deserialize(reader, rows_, columns_);
}

bool Array::Deserialize(VariableDumpReader& reader, uint32_t rows, uint32_t columns) {
    // Every cell takes at least its length and line feed ("0\n"), so dimensions the rest of the
    // stream cannot hold are refused before the table is made.
    const uint64_t cells = (uint64_t{rows} + 1) * (uint64_t{columns} + 1);
    if (rows > INT32_MAX || columns > INT32_MAX || cells > INT32_MAX ||
        cells > reader.Available() / 2) {
        return false;
    }
    if (!reader.ReadUnsigned(flags_) || (attributes_ && !attributes_->Deserialize(reader))) {
        return false;
    }
    if (rows != rows_ || columns != columns_) {
        Resize(rows, columns);
    }
    std::string bytes;
    for (uint32_t r = 0; r <= rows_; ++r) {
        for (uint32_t c = 0; c <= columns_; ++c) {
            uint32_t length = 0;
            if (!reader.ReadLength(length) || !reader.ReadBytes(bytes, length)) {
                return false;
            }
            SetElement(r, c, bytes.data(), length);
        }
    }
    return true;
}

void SplitNameIndex(const char* text, CText& name, CText& index) {
    name.Clear();
    index.Clear();
    if (text == nullptr) {
        return;
    }
    const char* open = std::strchr(text, '[');
    const char* close = open != nullptr ? std::strchr(open + 1, ']') : nullptr;
    if (open == nullptr || close == nullptr) {
        name.AssignString(text);
        return;
    }
    name.AssignBytes(text, static_cast<uint32_t>(open - text));
    index.AssignBytes(open + 1, static_cast<uint32_t>(close - open - 1));
}

void SplitNameIndex(const char* text, char* name, uint32_t nameSize, char* index,
                    uint32_t indexSize) {
    CText nameText;
    CText indexText;
    SplitNameIndex(text, nameText, indexText);
    if (name != nullptr) {
        CopyTerminated(nameText, name, nameSize);
    }
    if (index != nullptr) {
        CopyTerminated(indexText, index, indexSize);
    }
}

namespace {

// One part of an index: blanks before it, blanks after it and every tab dropped.
std::string CleanIndexPart(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) {
        ++begin;
    }
    std::string part;
    part.reserve(static_cast<size_t>(end - begin));
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\t') {
            part.push_back(*p);
        }
    }
    while (!part.empty() && part.back() == ' ') {
        part.pop_back();
    }
    return part;
}

// Reads one part into `out`: -1 for "*", the number, or the row (column) of that name in the
// array. False for a number beyond 31 bits.
bool ReadIndexPart(const std::string& part, const Array* array, bool isRow, int32_t* out) {
    if (part == "*") {
        return true;
    }
    size_t digits = 0;
    uint64_t value = 0;
    bool tooLarge = false;
    while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') {
        value = value * 10 + static_cast<uint64_t>(part[digits] - '0');
        tooLarge = tooLarge || value > INT32_MAX;
        if (tooLarge) {
            value = INT32_MAX;  // stays bounded however many digits follow
        }
        ++digits;
    }
    const bool isName = digits < part.size();
    if (isName && array != nullptr) {
        const uint32_t found =
            isRow ? array->FindRowByName(part.c_str()) : array->FindColumnByName(part.c_str());
        if (found > INT32_MAX) {
            return false;
        }
        *out = static_cast<int32_t>(found);
        return true;
    }
    if (tooLarge) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool ParseRowColumn(const char* text, const Array* array, int32_t* row, int32_t* column) {
    int32_t rowValue = -1;
    int32_t columnValue = -1;
    bool done = false;
    const char* comma = text != nullptr ? std::strchr(text, ',') : nullptr;
    if (comma != nullptr) {
        const std::string rowPart = CleanIndexPart(text, comma);
        const std::string columnPart =
            CleanIndexPart(comma + 1, comma + 1 + std::strlen(comma + 1));
        done = ReadIndexPart(rowPart, array, true, &rowValue) &&
               ReadIndexPart(columnPart, array, false, &columnValue);
    }
    if (row != nullptr) {
        *row = rowValue;
    }
    if (column != nullptr) {
        *column = columnValue;
    }
    return done;
}
