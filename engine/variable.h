#pragma once
// The engine's variables: a name, the user key under which a store files it, a flags word and a
// value that is either one byte string (Scalar) or a table of byte strings with a heading row and
// a heading column (Array). Values hold any bytes and are shared between copies until one copy
// is written (copy on write).
//
// A variable is used by one thread at a time; copies may live on other threads, since the
// sharing of values is counted atomically.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/text.h"

class CipherBlockFile;
class VariableDumpReader;
class VariableStore;

// Extra attributes a variable can carry (cookie attributes and the like). Copied by Clone.
class VariableAttributes {
public:
    virtual int32_t GetKind() const { return 0; }
    virtual ~VariableAttributes();
    // Takes the other's values where the kinds agree; the base takes nothing.
    virtual VariableAttributes* AssignFrom(const VariableAttributes& other);
    virtual VariableAttributes* CreateEmpty() const;
    virtual VariableAttributes* Clone() const;
    // The attributes' own record in a variable dump; the kinds of this system have none.
    virtual bool Serialize(CipherBlockFile& file) const;
    virtual bool Deserialize(VariableDumpReader& reader);
};

// The bytes of one value: owned, with one NUL byte after them that the length does not count;
// null bytes for an empty value.
class ValueData {
public:
    ValueData() = default;
    ValueData(const void* bytes, uint32_t length) { Assign(bytes, length); }
    ValueData(const ValueData& other) { Assign(other.bytes_.get(), other.length_); }
    ValueData& operator=(const ValueData& other);

    // Null or zero length gives the empty value. False when the bytes cannot be had: the value
    // is then empty.
    bool Assign(const void* bytes, uint32_t length);
    const char* GetBytes() const { return bytes_.get(); }
    uint32_t GetLength() const { return length_; }

private:
    std::unique_ptr<char[]> bytes_;
    uint32_t length_ = 0;
};

// A handle to a value shared by the copies that hold it.
class SharedValue {
public:
    const ValueData* Get() const { return body_.get(); }
    // The body, created empty when there is none.
    const ValueData& GetOrCreate();
    void Share(const SharedValue& other) { body_ = other.body_; }
    // Makes the body this handle's own before a write.
    ValueData& MakeUnique();
    void Release() { body_.reset(); }

private:
    std::shared_ptr<ValueData> body_;
};

class Variable {
public:
    // Kinds.
    static constexpr int32_t kKindVariable = 0;
    static constexpr int32_t kKindScalar = 1;
    static constexpr int32_t kKindArray = 2;
    // Flags.
    static constexpr uint32_t kReadOnly = 0x1;
    static constexpr uint32_t kHasReleaseCallback = 0x2;
    static constexpr uint32_t kDocument = 0x4;
    static constexpr uint32_t kObjectReference = 0x8;
    static constexpr uint32_t kNotConvertible = 0x10;
    static constexpr uint32_t kNullObject = 0x20;

    // Called before the store deletes a variable whose kHasReleaseCallback flag is set.
    using ReleaseCallback = void (*)(uintptr_t context, Variable* variable, VariableStore* store);

    Variable(const char* name, const char* userRef, VariableStore* store);
    Variable(const Variable& other);
    Variable& operator=(const Variable&) = delete;

    virtual int32_t GetKind() const { return kKindVariable; }
    virtual ~Variable();
    // Copies the name into the buffer (always terminated); false when it did not fit whole.
    virtual bool GetName(char* buffer, uint32_t size) const;
    virtual bool GetUserRef(char* buffer, uint32_t size) const;
    // Bytes of the value (of every cell for an array).
    virtual uint32_t GetLength() const { return 0; }
    // Takes the other's flags, attributes and release callback; subclasses add the value. The
    // name, user reference, store and sequence stay.
    virtual void Assign(const Variable& other);
    virtual void SetName(const char* name);
    virtual void SetUserRef(const char* userRef);
    // A new variable of the same class with the same contents (values shared).
    virtual Variable* Copy() const = 0;
    // A readable listing of the variable, for diagnosis.
    virtual void DumpToText(FILE* out = stdout) const;
    // The variable's record in a variable dump: kind and name here, the rest in the subclasses.
    // False when the file refuses a write.
    virtual bool Serialize(CipherBlockFile& file) const;
    // Reads what Serialize wrote after the kind and name (and an array's dimensions). False when
    // a field is missing or out of range; the variable may then hold part of the record.
    virtual bool Deserialize(VariableDumpReader& reader);

    const CText& Name() const { return name_; }
    const CText& UserRef() const { return userRef_; }
    VariableStore* GetStore() const { return store_; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    uint32_t GetSequence() const { return sequence_; }
    void SetSequence(uint32_t sequence) { sequence_ = sequence; }
    const VariableAttributes* GetAttributes() const { return attributes_.get(); }
    // Keeps a clone of the attributes; null changes nothing.
    void SetAttributes(const VariableAttributes* attributes);
    void SetReleaseCallback(ReleaseCallback callback, uintptr_t context);
    // Calls the release callback when the flag is set and a callback is there.
    void RunReleaseCallback(VariableStore* store);

protected:
    uint32_t flags_ = 0;
    CText name_;
    CText userRef_;
    VariableStore* store_;
    uint32_t sequence_ = 0;
    std::unique_ptr<VariableAttributes> attributes_;
    ReleaseCallback releaseCallback_ = nullptr;
    uintptr_t releaseContext_ = 0;
};

class Array;

class Scalar : public Variable {
public:
    Scalar(const char* name, const char* userRef, VariableStore* store);
    Scalar(const char* name, const char* userRef, VariableStore* store, const void* bytes,
           uint32_t length);
    Scalar(const Scalar& other);
    // The name, user reference and store of the array with a copy of the cell's bytes (no value
    // when the cell is outside the table).
    Scalar(const Array& array, uint32_t row, uint32_t column);

    int32_t GetKind() const override { return kKindScalar; }
    ~Scalar() override;
    uint32_t GetLength() const override;
    void Assign(const Variable& other) override;
    Variable* Copy() const override { return new Scalar(*this); }

    // Null for an empty value.
    const char* GetData() const;
    void SetValue(const void* bytes, uint32_t length);
    void AssignValue(const Scalar& other);
    // Takes the bytes of the array's cell (none outside the table).
    void AssignElement(const Array& array, uint32_t row, uint32_t column);
    void DumpToText(FILE* out = stdout) const override;
    bool Serialize(CipherBlockFile& file) const override;
    bool Deserialize(VariableDumpReader& reader) override;

private:
    SharedValue value_;
};

// The cells of an array, shared by copies of it until one is written (variable.cpp).
class ArrayTable;

// A table of (rows + 1) x (columns + 1) cells: row 0 holds the column headings, column 0 the row
// names, data sit from (1, 1) on.
class Array : public Variable {
public:
    // Results of the cell writers.
    static constexpr int32_t kStored = 1;
    static constexpr int32_t kOutside = 3;

    Array(const char* name, const char* userRef, VariableStore* store, uint32_t rows,
          uint32_t columns);
    Array(const Array& other);
    // A slice of the array, its cells shared: a column with the row names when 0 <= column <=
    // columns (row ignored), else a row with the column headings when 0 <= row <= rows, else
    // with row and column both -1 the whole array. Without any of these it is empty. The name,
    // user reference and store are the array's.
    Array(const Array& array, int32_t row, int32_t column);

    int32_t GetKind() const override { return kKindArray; }
    ~Array() override;
    uint32_t GetLength() const override;
    void Assign(const Variable& other) override;
    Variable* Copy() const override { return new Array(*this); }

    uint32_t GetRows() const { return rows_; }
    uint32_t GetColumns() const { return columns_; }
    // Null outside 0..rows x 0..columns and for an empty cell.
    const char* GetElementData(uint32_t row, uint32_t column) const;
    uint32_t GetElementLength(uint32_t row, uint32_t column) const;
    bool GetElementDataAndLength(uint32_t row, uint32_t column, const char** bytes,
                                 uint32_t* length) const;
    // kStored, or kOutside when the cell is outside the table.
    int32_t SetElement(uint32_t row, uint32_t column, const void* bytes, uint32_t length);
    int32_t SetElementFromScalar(uint32_t row, uint32_t column, const Scalar& scalar);
    // One more row or column (empty cells); true.
    bool AddRow();
    bool AddColumn();
    // Sets the table to the given dimensions: cells inside keep their values, new ones are
    // empty, cells outside are dropped.
    void Resize(uint32_t rows, uint32_t columns);
    // The first row from 1 whose name cell equals the name ignoring case; 0 when none;
    // 0xFFFFFFFF for a null name. FindColumnByName does the same over the heading row.
    uint32_t FindRowByName(const char* name) const;
    uint32_t FindColumnByName(const char* name) const;
    // Copies a column (row 0, 0 <= column: cells (r, 0) and (r, column) of the other become
    // (r, 0) and (r, 1), when this array has the other's rows), a row (column 0, 0 <= row:
    // cells (0, c) and (row, c) become (0, c) and (1, c), when it has the other's columns), or
    // with -1 and -1 every cell when the dimensions agree. Anything else copies nothing. True.
    bool CopyFrom(const Array& other, int32_t row, int32_t column);
    // The data cells (headings left out) as text: for each row the row prefix, for each cell
    // the cell prefix, the bytes and the cell suffix, then the row suffix. Unless raw, the
    // bytes & < > " are written as entities. Null affixes count as empty. False when the text
    // cannot be had (out is then empty).
    bool FormatText(CText& out, const char* rowPrefix, const char* rowSuffix,
                    const char* cellPrefix, const char* cellSuffix, bool raw) const;
    void DumpToText(FILE* out = stdout) const override;
    bool Serialize(CipherBlockFile& file) const override;
    // Reads the flags, the attributes' record and the cells of the array's dimensions.
    bool Deserialize(VariableDumpReader& reader) override;
    // Deserialize of a rows x columns record into this array, which takes those dimensions.
    // Dimensions that the rest of the stream cannot hold fail before the table is made.
    bool Deserialize(VariableDumpReader& reader, uint32_t rows, uint32_t columns);

private:
    bool Inside(uint32_t row, uint32_t column) const { return row <= rows_ && column <= columns_; }
    // The table, made this array's own before a write.
    ArrayTable& MakeUnique();

    uint32_t rows_ = 0;
    uint32_t columns_ = 0;
    // rows_ + 1 rows of columns_ + 1 cells, row after row; never null.
    std::shared_ptr<ArrayTable> table_;
};

// Splits "name[index]" at the first "[" and the first "]" after it. Without both the whole text
// is the name and the index is empty; a null text gives two empty texts. The buffer form cuts
// each part to its buffer (size - 1 bytes and a NUL).
void SplitNameIndex(const char* text, char* name, uint32_t nameSize, char* index,
                    uint32_t indexSize);
void SplitNameIndex(const char* text, CText& name, CText& index);

// Reads an index "row,column": each part a decimal number, "*" (-1, the whole row or column) or,
// with an array given, a row or column name (0 when no row or column has it). Blanks before and
// after a part and every tab are dropped. Both outputs start at -1. False for a null or empty
// text, one without a comma, and a number that does not fit 31 bits. Parts of any length are read.
bool ParseRowColumn(const char* text, const Array* array, int32_t* row, int32_t* column);
