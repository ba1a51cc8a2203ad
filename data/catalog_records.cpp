/*
 * Fills the fixed-size names of table and column records and empties the column array. The name
 * setters all go through SetCatalogName, which clips and terminates, so a name is a valid C string
 * once Init or its setter has run.
 */
#include "data/catalog_records.h"

#include <cstring>

void SetCatalogName(char (&field)[kCatalogNameSize], const char* text, int32_t length) {
    if (text == nullptr) {
        field[0] = 0;
        return;
    }
    // Any negative length, not only -1, measures the text up to its NUL.
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (length >= 0) {
        // A given length never reads past a terminator inside it.
        const void* nul = std::memchr(text, 0, n);
        if (nul != nullptr) {
            n = static_cast<size_t>(static_cast<const char*>(nul) - text);
        }
    }
    // A text of 200 characters is cut to n = 127, so the NUL below lands on field[127], the last
    // byte.
    if (n > kCatalogNameSize - 1) {
        n = kCatalogNameSize - 1;
    }
    std::memcpy(field, text, n);
    field[n] = 0;
}

void TTableCatalogRec::Init() {
    owner[0] = 0;
    table[0] = 0;
    type[0] = 0;
}

void TTableCatalogRec::SetTableName(const char* text, int32_t length) {
    SetCatalogName(table, text, length);
    // The cut is made on the stored, already clipped copy: "Orders.fp5" becomes "Orders", while an
    // explicit length of 10 keeps the name whole.
    if (length == -1) {
        char* extension = std::strstr(table, ".fp5");
        if (extension != nullptr) {
            *extension = 0;
        }
    }
}

void TTableCatalogRec::SetTableType(const char* text, int32_t length) {
    SetCatalogName(type, text, length);
}

void TTableCatalogRec::SetCatalogFirstName(const char* text, int32_t length) {
    SetCatalogName(owner, text, length);
}

void TColumnCatalogRec::Init() {
    table[0] = 0;
    column[0] = 0;
    typeCode = kColumnTypeUnknown;
    precision = 0;
    length = 0;
    nullable = 1;
    primaryKey = 0;
}

void TColumnCatalogRec::SetColumnName(const char* text, int32_t textLength) {
    SetCatalogName(column, text, textLength);
}

void TColumnCatalogRec::SetCatalogFirstName(const char* text, int32_t textLength) {
    SetCatalogName(table, text, textLength);
}

CTableCatalogArray::~CTableCatalogArray() = default;

CColumnCatalogArray::~CColumnCatalogArray() {
    CData::Free();
}

uint32_t CColumnCatalogArray::RemoveAll() {
    // Read before the loop, which brings GetCount down to 0.
    const uint32_t count = GetCount();
    while (GetCount() > 0) {
        RemoveAt(GetCount() - 1);
    }
    return count;
}
