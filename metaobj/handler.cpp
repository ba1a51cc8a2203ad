/*
 * Manages the property list that a CObjectInfo owns and converts the whole object to and from a
 * flat byte block. WriteFlat appends the fields through the Put helpers, and ReadFlat takes them
 * back in the same order through FlatReader, so a change to one side needs the same change on the
 * other. Numbers and text units are little-endian whatever the host. Reading either fills the
 * object completely or leaves it in its Reset state.
 */
#include "metaobj/handler.h"

#include <memory>
#include <new>

#include "foundation/byte_order.h"

namespace MetaObj {

CMethodInfo::~CMethodInfo() = default;
CParamInfo::~CParamInfo() = default;
CAddObjectInfo::~CAddObjectInfo() = default;
CMethodInvokeStatus::~CMethodInvokeStatus() = default;
CObjectContext::~CObjectContext() = default;
CMetaObjectHandler::~CMetaObjectHandler() = default;
CMetaObjectHandlerInfo::~CMetaObjectHandlerInfo() = default;

CObjectProperty::CObjectProperty(const CWideString& name, const CWideString& value, uint8_t flag)
    : m_name(name), m_value(value), m_flag(flag) {}

CObjectProperty::~CObjectProperty() = default;

CObjectInfo::CObjectInfo(const CObjectInfo& other) {
    *this = other;
}

CObjectInfo& CObjectInfo::operator=(const CObjectInfo& other) {
    // Without this test Reset would delete the very properties that are about to be copied.
    if (this == &other) {
        return *this;
    }
    Reset();
    m_kind = other.m_kind;
    m_firstText = other.m_firstText;
    m_firstFlag = other.m_firstFlag;
    m_secondFlag = other.m_secondFlag;
    m_secondText = other.m_secondText;
    // Each property is copied, because both objects delete their own in the destructor.
    for (const CObjectProperty* property : other.m_properties) {
        AddProperty(*property);
    }
    return *this;
}

CObjectInfo::~CObjectInfo() {
    DeleteProperties();
}

void CObjectInfo::DeleteProperties() {
    for (CObjectProperty* property : m_properties) {
        delete property;
    }
    m_properties.clear();
}

// These defaults, kind 2 and first flag 1 among them, are also what a failed ReadFlat leaves
// behind.
void CObjectInfo::Reset() {
    m_kind = 2;
    m_firstText = CWideString();
    m_firstFlag = 1;
    m_secondFlag = 0;
    m_secondText = CWideString();
    DeleteProperties();
}

void CObjectInfo::AddProperty(const CObjectProperty& property) {
    AdoptProperty(new CObjectProperty(property));
}

// Takes ownership of the property; null is ignored, so the list holds no null entries and its
// users need not test for them.
void CObjectInfo::AdoptProperty(CObjectProperty* property) {
    if (property == nullptr) {
        return;
    }
    // The smart pointer holds the property while push_back may throw, and lets go only once the
    // list has it; otherwise a failed growth would leak it.
    std::unique_ptr<CObjectProperty> owned(property);
    m_properties.push_back(owned.get());
    owned.release();
}

const CObjectProperty* CObjectInfo::GetProperty(int32_t n) const {
    // A negative number has to be refused before the cast, which would turn it into a huge index.
    if (n < 0 || n >= GetPropertyCount()) {
        return nullptr;
    }
    return m_properties[static_cast<size_t>(n)];
}

namespace {

// The trailing bytes of a flat block, and the padding behind each property record; both carry
// nothing but belong to the format.
constexpr size_t kFlatTrailer = 8;
constexpr size_t kPropertyPadding = 2;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    PutLittleEndian32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutU8(std::vector<uint8_t>& out, uint8_t value) {
    out.push_back(value);
}

// Presence byte, then the UTF-16LE text and its terminator; an absent text is followed by two
// empty bytes.
void PutText(std::vector<uint8_t>& out, const CWideString& text) {
    // "AB" is written as 01 41 00 42 00 00 00, while an absent text takes the three bytes 00 00
    // 00.
    if (text.IsEmpty()) {
        PutU8(out, 0);
        out.insert(out.end(), 2, 0);
        return;
    }
    PutU8(out, 1);
    for (const char16_t* p = text.GetString(); *p != 0; ++p) {
        uint8_t unit[2];
        PutLittleEndian16(unit, static_cast<uint16_t>(*p));
        out.insert(out.end(), unit, unit + 2);
    }
    out.insert(out.end(), 2, 0);
}

// The record is built apart because its size goes in front of it. That size leaves out its own
// four bytes: a name "A" without a value gives 5 + 4 + 3 + 4 + 1 + 2 = 19.
void PutProperty(std::vector<uint8_t>& out, const CObjectProperty& property) {
    std::vector<uint8_t> record;
    PutText(record, property.m_name);
    PutU32(record, property.m_word1);
    PutText(record, property.m_value);
    PutU32(record, property.m_word2);
    PutU8(record, property.m_flag);
    record.insert(record.end(), kPropertyPadding, 0);
    PutU32(out, static_cast<uint32_t>(record.size()));
    out.insert(out.end(), record.begin(), record.end());
}

// Reads the flat form; every read is checked against the bytes left.
class FlatReader {
public:
    // A null block counts as empty whatever size is given, so each read from it fails.
    FlatReader(const uint8_t* data, size_t size) : m_data(data), m_left(data ? size : 0) {}

    size_t Left() const { return m_left; }

    // The other reads move on through here, which keeps the pointer and the bytes left in step. On
    // failure neither changes.
    bool Skip(size_t n) {
        if (n > m_left) {
            return false;
        }
        m_data += n;
        m_left -= n;
        return true;
    }

    bool ReadU8(uint8_t* value) {
        if (m_left < 1) {
            return false;
        }
        *value = m_data[0];
        return Skip(1);
    }

    bool ReadU32(uint32_t* value) {
        if (m_left < 4) {
            return false;
        }
        *value = GetLittleEndian32(m_data);
        return Skip(4);
    }

    bool ReadText(CWideString* text) {
        uint8_t present = 0;
        if (!ReadU8(&present)) {
            return false;
        }
        if (present == 0) {
            *text = CWideString();
            return Skip(2);
        }
        // Find the terminator within the bytes left before copying anything.
        size_t count = 0;
        for (;; ++count) {
            // Requires room for the whole next pair before looking at it. With 5 bytes left, pairs
            // 0 and 1 can be examined; pair 2 would need 6, so the text is refused as
            // unterminated.
            if (2 * count + 2 > m_left) {
                return false;
            }
            // Only whole pairs are compared, so the zero bytes in 41 00 00 42 do not end the text.
            if (m_data[2 * count] == 0 && m_data[2 * count + 1] == 0) {
                break;
            }
        }
        // The count was measured within the bytes left, so the block's size limits this
        // allocation.
        std::unique_ptr<char16_t[]> wide(new (std::nothrow) char16_t[count + 1]);
        if (!wide) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            wide[i] = static_cast<char16_t>(GetLittleEndian16(m_data + 2 * i));
        }
        wide[count] = 0;
        text->Assign(wide.get());
        return Skip(2 * count + 2);
    }

    // A reader over the next n bytes; this reader moves past them.
    bool Split(size_t n, FlatReader* part) {
        // The part cannot read beyond its own n bytes, and this reader lands on the next record
        // even when the part leaves bytes unread, as it does with the padding.
        if (n > m_left) {
            return false;
        }
        *part = FlatReader(m_data, n);
        return Skip(n);
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

}  // namespace

// An object without texts or properties takes 4 + 3 + 1 + 1 + 3 + 4 + 8 = 24 bytes.
std::vector<uint8_t> CObjectInfo::WriteFlat() const {
    std::vector<uint8_t> out;
    PutU32(out, m_kind);
    PutText(out, m_firstText);
    PutU8(out, m_firstFlag);
    PutU8(out, m_secondFlag);
    PutText(out, m_secondText);
    PutU32(out, static_cast<uint32_t>(m_properties.size()));
    for (const CObjectProperty* property : m_properties) {
        PutProperty(out, *property);
    }
    out.insert(out.end(), kFlatTrailer, 0);
    return out;
}

bool CObjectInfo::ReadFlat(const uint8_t* block, size_t size) {
    Reset();
    FlatReader in(block, size);
    uint32_t count = 0;
    // The chain stops at the first read that fails, so later fields are never taken from a wrong
    // offset.
    bool ok = in.ReadU32(&m_kind) && in.ReadText(&m_firstText) && in.ReadU8(&m_firstFlag) &&
              in.ReadU8(&m_secondFlag) && in.ReadText(&m_secondText) && in.ReadU32(&count);
    // The count comes from the block: properties are read one by one while bytes are there, so a
    // forged count cannot make the reader allocate or walk past the block.
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t recordSize = 0;
        FlatReader record(nullptr, 0);
        ok = in.ReadU32(&recordSize) && in.Split(recordSize, &record);
        if (!ok) {
            break;
        }
        auto property = std::make_unique<CObjectProperty>();
        // Reads the fields in the order PutProperty wrote them and leaves the padding in the
        // record.
        ok = record.ReadText(&property->m_name) && record.ReadU32(&property->m_word1) &&
             record.ReadText(&property->m_value) && record.ReadU32(&property->m_word2) &&
             record.ReadU8(&property->m_flag);
        // Only a completely read property joins the list; otherwise the smart pointer deletes it.
        if (ok) {
            AdoptProperty(property.release());
        }
    }
    // Drops whatever was read before the failure, so the caller never sees half an object. Bytes
    // behind the last property, the trailer included, are left unread and do not affect the
    // result.
    if (!ok) {
        Reset();
    }
    return ok;
}

}  // namespace MetaObj
