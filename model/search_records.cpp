/*
 * Moves text between CText values and fixed-size, NUL-padded character fields, and looks up
 * catalogue columns by name. The storing functions zero the whole field before copying, so the
 * bytes after a text are 0 and equal texts give equal record bytes. StoreFieldText refuses a text
 * that does not fit, while CutFieldText and CopyOldField shorten it.
 */
#include "model/search_records.h"

#include <algorithm>
#include <cstring>

#include "model/action_xml.h"

CText FieldText(const char* field, uint32_t fieldSize) {
    CText text;
    text.AssignBytes(field, uint32_t(strnlen(field, fieldSize)));
    return text;
}

bool FieldEquals(const char* a, const char* b, uint32_t fieldSize) {
    return std::strncmp(a, b, fieldSize) == 0;
}

bool StoreFieldText(char* field, const char* text, uint32_t fieldSize) {
    const size_t count = text != nullptr ? std::strlen(text) : 0;
    // One byte is kept for the NUL: 127 characters fit a 128-byte field, 128 do not. The test
    // precedes the memset so that a refused text leaves the field unchanged.
    if (count >= fieldSize)
        return false;
    std::memset(field, 0, fieldSize);
    if (count > 0)
        std::memcpy(field, text, count);
    return true;
}

bool StoreFieldText(char* field, const CText& text, uint32_t fieldSize) {
    return StoreFieldText(field, text.IsEmpty() ? nullptr : text.GetString(), fieldSize);
}

void CutFieldText(char* field, const CText& text, uint32_t fieldSize) {
    std::memset(field, 0, fieldSize);
    if (text.IsEmpty())
        return;
    const size_t count =
        std::min<size_t>(strnlen(text.GetString(), text.GetCharCount()), fieldSize - 1);
    std::memcpy(field, text.GetString(), count);
}

void CopyOldField(char* field, const char* old, uint32_t oldSize, uint32_t fieldSize) {
    std::memset(field, 0, fieldSize);
    // Both sizes must be at least 1, since 0 - 1 wraps to a huge unsigned count.
    const size_t count = std::min<size_t>(strnlen(old, oldSize - 1), fieldSize - 1);
    std::memcpy(field, old, count);
}

uint32_t FieldCode(const char* field) {
    uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        ended = ended || field[i] == 0;
        // After the first NUL the remaining bytes count as 0, so "or" gives 0x6F720000. The
        // uint8_t cast stops characters above 127 from sign-extending.
        code = (code << 8) | (ended ? 0u : uint32_t(uint8_t(field[i])));
    }
    return code;
}

bool ReadFieldChild(const dom::Element* parent, const char* childName, char* field) {
    CText text;
    const bool present = ReadChildText(parent, childName, text);
    CutFieldText(field, text);
    return present;
}

CColumnInfoArray::~CColumnInfoArray() = default;

bool CColumnInfoArray::FindColumn(const CText& table, const CText& column,
                                  TColumnInfoRec& out) const {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        const TColumnInfoRec& record = At(i);
        if (!FieldText(record.columnName).Equals(column))
            continue;
        if (!table.IsEmpty() && !FieldText(record.tableName).Equals(table))
            continue;
        out = record;
        return true;
    }
    return false;
}

CSearchColumnArray::~CSearchColumnArray() = default;
CCriteriaArray::~CCriteriaArray() = default;
CJoinCriteriaArray::~CJoinCriteriaArray() = default;
COrderInfoArray::~COrderInfoArray() = default;
CColumnReferenceArray::~CColumnReferenceArray() = default;
CValueArray::CValueArray() = default;
CValueArray::~CValueArray() = default;
