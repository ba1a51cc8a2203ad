#pragma once
// Column type codes and the catalogue records every data-source kind fills in one layout: a
// table record (owner, name, type) and a column record (table, name, type code, precision,
// length, nullable and primary-key flags), each held by value in its array.
//
// Records and arrays are used by one thread at a time.

#include <cstdint>

#include "foundation/dynamic_array.h"

// A four-character code held with its first character in the most significant byte.
constexpr uint32_t MakeTypeCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Column type codes.
constexpr uint32_t kColumnText = MakeTypeCode("text");      // CHAR
constexpr uint32_t kColumnVarChar = MakeTypeCode("vcha");   // VARCHAR
constexpr uint32_t kColumnLongChar = MakeTypeCode("lcha");  // LONGVARCHAR
constexpr uint32_t kColumnDecimal = MakeTypeCode("deci");   // NUMERIC, DECIMAL
constexpr uint32_t kColumnBit = MakeTypeCode("bool");       // BIT
constexpr uint32_t kColumnShort = MakeTypeCode("shor");     // TINYINT, SMALLINT
constexpr uint32_t kColumnLong = MakeTypeCode("long");      // INTEGER, BIGINT
constexpr uint32_t kColumnFloat = MakeTypeCode("floa");     // REAL
constexpr uint32_t kColumnDouble = MakeTypeCode("dobl");    // FLOAT, DOUBLE
constexpr uint32_t kColumnDate = MakeTypeCode("date");
constexpr uint32_t kColumnTime = MakeTypeCode("time");
constexpr uint32_t kColumnTimestamp = MakeTypeCode("tims");
constexpr uint32_t kColumnBinary = MakeTypeCode("biny");
constexpr uint32_t kColumnVarBinary = MakeTypeCode("vbin");
constexpr uint32_t kColumnLongBinary = MakeTypeCode("lbin");
constexpr uint32_t kColumnWideChar = MakeTypeCode("uchr");
constexpr uint32_t kColumnWideVarChar = MakeTypeCode("uvch");
constexpr uint32_t kColumnWideLongChar = MakeTypeCode("ulch");
constexpr uint32_t kColumnRowId = MakeTypeCode("rowi");
constexpr uint32_t kColumnBlob = MakeTypeCode("blob");
constexpr uint32_t kColumnClob = MakeTypeCode("clob");
constexpr uint32_t kColumnObject = MakeTypeCode("obj ");
constexpr uint32_t kColumnTypeUnknown = 0xFFFFFFFFu;

// Room of a catalogue name: 127 characters and the NUL.
constexpr uint32_t kCatalogNameSize = 128;

// Copies at most 127 characters of the text (up to its NUL when length is -1) into the field and
// terminates it; a null text stores an empty name.
void SetCatalogName(char (&field)[kCatalogNameSize], const char* text, int32_t length);

struct TTableCatalogRec {
    char owner[kCatalogNameSize];
    char table[kCatalogNameSize];
    char type[kCatalogNameSize];  // "TABLE", "VIEW", ... as the driver gives it

    // Empties the three names.
    void Init();
    // With length -1 the name is also cut at its first ".fp5", so tables of file-based
    // databases show without that extension.
    void SetTableName(const char* text, int32_t length);
    void SetTableType(const char* text, int32_t length);
    // The owner.
    void SetCatalogFirstName(const char* text, int32_t length);
};

struct TColumnCatalogRec {
    char table[kCatalogNameSize];
    char column[kCatalogNameSize];
    uint32_t typeCode;
    int32_t precision;  // column size
    int32_t length;
    uint8_t nullable;
    uint8_t primaryKey;

    // Empty names, unknown type, 0, 0, nullable, no key.
    void Init();
    void SetColumnName(const char* text, int32_t length);
    // The table.
    void SetCatalogFirstName(const char* text, int32_t length);
};

class CTableCatalogArray : public CDynamicArray {
public:
    CTableCatalogArray() : CDynamicArray(sizeof(TTableCatalogRec)) {}
    ~CTableCatalogArray() override;

    // -1 when no room can be made, else the index.
    int32_t AddRecord(const TTableCatalogRec& record) { return Add(&record); }
    // Null when index is not below the count.
    const TTableCatalogRec* RecordAt(uint32_t index) const {
        return static_cast<const TTableCatalogRec*>(ElementAt(index));
    }
};

class CColumnCatalogArray : public CDynamicArray {
public:
    CColumnCatalogArray() : CDynamicArray(sizeof(TColumnCatalogRec)) {}
    // Frees the array's buffer.
    ~CColumnCatalogArray() override;

    int32_t AddRecord(const TColumnCatalogRec& record) { return Add(&record); }
    const TColumnCatalogRec* RecordAt(uint32_t index) const {
        return static_cast<const TColumnCatalogRec*>(ElementAt(index));
    }
    // Removes the records one at a time from the last to the first; returns the former count.
    uint32_t RemoveAll();
};
