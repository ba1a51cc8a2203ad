#include "engine/variable.h"

#include <cstring>
#include <new>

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

Array::Array(const char* name, const char* userRef, VariableStore* store, uint32_t rows,
             uint32_t columns)
    : Variable(name, userRef, store) {
    Resize(rows, columns);
}

Array::Array(const Array& other)
    : Variable(other), rows_(other.rows_), columns_(other.columns_), cells_(other.cells_) {}

Array::~Array() = default;

uint32_t Array::GetLength() const {
    uint32_t total = 0;
    for (const auto& row : cells_) {
        for (const SharedValue& cell : row) {
            const ValueData* data = cell.Get();
            total += data != nullptr ? data->GetLength() : 0;
        }
    }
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
    cells_ = source.cells_;
}

const char* Array::GetElementData(uint32_t row, uint32_t column) const {
    if (!Inside(row, column)) {
        return nullptr;
    }
    const ValueData* data = cells_[row][column].Get();
    return data != nullptr ? data->GetBytes() : nullptr;
}

uint32_t Array::GetElementLength(uint32_t row, uint32_t column) const {
    if (!Inside(row, column)) {
        return 0;
    }
    const ValueData* data = cells_[row][column].Get();
    return data != nullptr ? data->GetLength() : 0;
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
    cells_[row][column].MakeUnique().Assign(bytes, length);
    return kStored;
}

int32_t Array::SetElementFromScalar(uint32_t row, uint32_t column, const Scalar& scalar) {
    return SetElement(row, column, scalar.GetData(), scalar.GetLength());
}

bool Array::AddRow() {
    // Only the new row is laid out: a fetch adds its rows one at a time.
    cells_.emplace_back(static_cast<size_t>(columns_) + 1);
    ++rows_;
    return true;
}

bool Array::AddColumn() {
    Resize(rows_, columns_ + 1);
    return true;
}

void Array::Resize(uint32_t rows, uint32_t columns) {
    cells_.resize(static_cast<size_t>(rows) + 1);
    for (auto& row : cells_) {
        if (row.size() != static_cast<size_t>(columns) + 1) {
            row.resize(static_cast<size_t>(columns) + 1);
        }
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
