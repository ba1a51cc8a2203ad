#pragma once
// The fixed-size records of the database actions: catalogue columns, selected columns, criteria,
// joins, order and group columns, and the column values of Insert and Update. Each is a plain
// record of NUL-terminated 128-byte character fields and 32-bit words, held by value in its
// array and stored byte for byte as an item of the older chunk format, so sizes and offsets are
// fixed (checked below). Numbers are in host order in memory; the chunk readers and writers
// convert them.
//
// A text field holds at most 127 characters. Editors store texts with StoreFieldText, which
// refuses a longer text instead of cutting it; readers of files use CutFieldText, which keeps
// the first 127 characters of what the file holds.
//
// None of these types locks: an array is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/action_kind.h"

namespace dom {
class Element;
}

constexpr uint32_t kRecordFieldSize = 128;
constexpr uint32_t kRecordFieldMaxChars = kRecordFieldSize - 1;

// The text of a field up to its NUL, never reading past the field.
CText FieldText(const char* field, uint32_t fieldSize = kRecordFieldSize);
// True when the field holds no characters.
inline bool FieldIsEmpty(const char* field) {
    return field[0] == 0;
}
// Byte-for-byte comparison of two fields (case counts).
bool FieldEquals(const char* a, const char* b, uint32_t fieldSize = kRecordFieldSize);
// Stores the text (up to its first NUL) zero-filled into the field; false, leaving the field as
// it is, when the text has more characters than the field holds.
bool StoreFieldText(char* field, const CText& text, uint32_t fieldSize = kRecordFieldSize);
bool StoreFieldText(char* field, const char* text, uint32_t fieldSize = kRecordFieldSize);
// Stores the text zero-filled into the field, cut to the field's size minus one.
void CutFieldText(char* field, const CText& text, uint32_t fieldSize = kRecordFieldSize);
// Copies an old field of oldSize bytes (at most oldSize - 1 characters, up to its NUL) into a
// field, cut to the field's size minus one.
void CopyOldField(char* field, const char* old, uint32_t oldSize,
                  uint32_t fieldSize = kRecordFieldSize);
// The code spelled by the first four characters of a field ("iseq"); missing characters are 0.
uint32_t FieldCode(const char* field);
// Reads a text child of an XML element into a field, cut to 127 characters; a missing child
// gives an empty field and false.
bool ReadFieldChild(const dom::Element* parent, const char* childName, char* field);

// Data-type codes of catalogue columns that stand for expressions and variables.
constexpr uint32_t kDataTypeCustom = MakeKind("!CST");
constexpr uint32_t kDataTypeVariable = MakeKind("!VAR");

// Join codes: four characters read big-endian.
constexpr uint32_t kJoinEqual = MakeKind("iseq");       // inner join
constexpr uint32_t kJoinLeftOuter = MakeKind(" *= ");   // 0x202A3D20
constexpr uint32_t kJoinRightOuter = MakeKind(" =* ");  // 0x203D2A20

// One catalogue column (524 bytes).
struct TColumnInfoRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
    // Four characters read big-endian, as the data source's catalogue gives them.
    uint32_t dataType;
    // Carried only by the chunk form.
    uint8_t flags[4];
    int32_t columnType;
    char refColumn[kRecordFieldSize];
    char refTable[kRecordFieldSize];
};

// One selected column (384 bytes): a column, or an expression such as "SUM(price)".
struct TSearchColumnRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
    char columnAlias[kRecordFieldSize];
};

// One WHERE or HAVING criterion (1024 bytes). With columnName and tableName both empty it is a
// conjunction-only item.
struct TCriteriaRec {
    char conjunction[kRecordFieldSize];   // "and " or "or  "
    char operatorCode[kRecordFieldSize];  // four characters ("iseq")
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
    char value[kRecordFieldSize];
    char nullValue[kRecordFieldSize];
    char includeIfEmpty[kRecordFieldSize];  // "true" or "false"
    char quoteValue[kRecordFieldSize];      // "true" or "false"
};

// One join (648 bytes).
struct TJoinCriteriaRec {
    char firstColumn[kRecordFieldSize];
    char firstTable[kRecordFieldSize];
    char secondColumn[kRecordFieldSize];
    char secondTable[kRecordFieldSize];
    uint32_t joinType;  // kJoinEqual, kJoinLeftOuter or kJoinRightOuter
    // A text that neither XML form carries; only the chunk form keeps it.
    char extraText[kRecordFieldSize];
    // Both tables are the same table under two names; set by the Search Builder.
    uint32_t selfJoin;
};

// One ORDER BY column (384 bytes).
struct TOrderInfoRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];  // may be qualified: owner "." table
    char ascending[kRecordFieldSize];  // "true" or "false"
};

// One GROUP BY column (256 bytes).
struct TColumnRefRec {
    char columnName[kRecordFieldSize];
    char tableName[kRecordFieldSize];
};

// One column value of an Insert or Update (640 bytes).
struct TValueRec {
    char name[kRecordFieldSize];
    char value[kRecordFieldSize];
    char nullValue[kRecordFieldSize];
    char includeIfEmpty[kRecordFieldSize];  // "true" or "false"
    char quoteValue[kRecordFieldSize];      // "true" or "false"
};

static_assert(sizeof(TColumnInfoRec) == 524 && offsetof(TColumnInfoRec, dataType) == 256 &&
              offsetof(TColumnInfoRec, flags) == 260 &&
              offsetof(TColumnInfoRec, columnType) == 264 &&
              offsetof(TColumnInfoRec, refColumn) == 268 &&
              offsetof(TColumnInfoRec, refTable) == 396);
static_assert(sizeof(TSearchColumnRec) == 384);
static_assert(sizeof(TCriteriaRec) == 1024 && offsetof(TCriteriaRec, quoteValue) == 896);
static_assert(sizeof(TJoinCriteriaRec) == 648 && offsetof(TJoinCriteriaRec, joinType) == 512 &&
              offsetof(TJoinCriteriaRec, extraText) == 516 &&
              offsetof(TJoinCriteriaRec, selfJoin) == 644);
static_assert(sizeof(TOrderInfoRec) == 384);
static_assert(sizeof(TColumnRefRec) == 256);
static_assert(sizeof(TValueRec) == 640);

// An array of one record type, copied by value. Record pointers from At stay valid until the next
// insertion.
template <class Record>
class CRecordArray : public CDynamicArray {
public:
    CRecordArray() : CDynamicArray(sizeof(Record)) {}

    // Requires: index < GetCount().
    Record& At(uint32_t index) { return *static_cast<Record*>(ElementAt(index)); }
    const Record& At(uint32_t index) const { return *static_cast<const Record*>(ElementAt(index)); }
    // -1 when no room can be made.
    int32_t Append(const Record& record) { return Add(&record); }
};

// A zero-filled record, every text empty.
template <class Record>
Record EmptyRecord() {
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

class CColumnInfoArray : public CRecordArray<TColumnInfoRec> {
public:
    ~CColumnInfoArray() override;
    // The first record whose columnName equals column and, unless table is empty, whose
    // tableName equals table, both ignoring ASCII case, copied to out; false (out untouched)
    // when none matches.
    bool FindColumn(const CText& table, const CText& column, TColumnInfoRec& out) const;
};

class CSearchColumnArray : public CRecordArray<TSearchColumnRec> {
public:
    ~CSearchColumnArray() override;
};

class CCriteriaArray : public CRecordArray<TCriteriaRec> {
public:
    ~CCriteriaArray() override;
};

class CJoinCriteriaArray : public CRecordArray<TJoinCriteriaRec> {
public:
    ~CJoinCriteriaArray() override;
};

class COrderInfoArray : public CRecordArray<TOrderInfoRec> {
public:
    ~COrderInfoArray() override;
};

class CColumnReferenceArray : public CRecordArray<TColumnRefRec> {
public:
    ~CColumnReferenceArray() override;
};

class CValueArray : public CRecordArray<TValueRec> {
public:
    CValueArray();
    ~CValueArray() override;
};
