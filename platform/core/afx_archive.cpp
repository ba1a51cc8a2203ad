/*
 * Turns numbers, strings and object graphs into a little-endian byte stream over a CFile and back.
 * Stored values end up in Write, which gathers bytes in pending_ until Flush passes them to the
 * file, while loading reads straight from the file with no read-ahead. Classes and objects are
 * numbered from one shared counter as they first appear, in stored_ when storing and loaded_ when
 * loading, so both sides must register them in the same order for references to resolve. Storing
 * code has to finish with Close, or with the destructor, for the last bytes to reach the file.
 */
#include "platform/core/afx_archive.h"

#include <bit>
#include <cstring>

#include "platform/core/codepage.h"

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
// The top bit of a WORD tag marks a class reference, and the low 15 bits hold its index.
constexpr WORD kClassTag = 0x8000;
// Announces that the index follows as a DWORD, because it is too large for 15 bits.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Indexes above this cannot be told from the tags.
constexpr DWORD kMaxIndex = 0x3FFFFFFE;
// Class names longer than this are refused as damage.
constexpr WORD kMaxClassName = 64;

// Stored bytes are handed to the file in blocks of this size.
constexpr size_t kFlushSize = 4096;

// Emits the lowest byte first whatever the host's byte order, so the WORD 0x1234 becomes 34 12.
template <class T>
void PutLittle(std::vector<BYTE>& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<BYTE>(static_cast<uint64_t>(value) >> (8 * i)));
    }
}

template <class T>
T GetLittle(const BYTE* bytes) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(v);
}

}  // namespace

// bufferSize and buffer are ignored, since pending_ does the buffering. The file name is copied
// now so that exceptions can still name the file after Close has dropped the pointer.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : file_(file), mode_(mode) {
    (void)bufferSize;
    (void)buffer;
    if (file_) {
        m_strFileName = file_->GetFilePath();
    }
}

CArchive::~CArchive() {
    if (!file_ || IsLoading() || (mode_ & bNoFlushOnDelete)) {
        return;
    }
    // An exception must not leave a destructor, so a failed flush is swallowed here. Callers that
    // need to know about a write error must call Close themselves first.
    try {
        Flush();
    } catch (CException* e) {
        e->Delete();
    }
}

void CArchive::RequireStoring() const {
    if (IsLoading()) {
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    }
}

void CArchive::RequireLoading() const {
    if (IsStoring()) {
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    }
}

UINT CArchive::Read(void* buffer, UINT count) {
    RequireLoading();
    // With no file, as after Close or Abort, nothing is read, and ReadExact then reports a
    // non-empty request as end of file.
    if (!file_ || count == 0) {
        return 0;
    }
    return file_->Read(buffer, count);
}

void CArchive::ReadExact(void* buffer, UINT count) {
    if (Read(buffer, count) != count) {
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    }
}

void CArchive::Write(const void* buffer, UINT count) {
    RequireStoring();
    const auto* bytes = static_cast<const BYTE*>(buffer);
    pending_.insert(pending_.end(), bytes, bytes + count);
    // The whole of pending_ goes out at once, so a block can exceed the threshold: 4000 waiting
    // bytes plus a write of 500 are sent as 4500.
    if (pending_.size() >= kFlushSize) {
        Flush();
    }
}

void CArchive::Flush() {
    if (IsLoading() || !file_ || pending_.empty()) {
        return;
    }
    std::vector<BYTE> out;
    // pending_ is emptied before the write, so if the file throws, a later Flush from Close or the
    // destructor does not send the same bytes again.
    out.swap(pending_);
    file_->Write(out.data(), static_cast<UINT>(out.size()));
}

void CArchive::Close() {
    // If this throws, file_ stays set. The CFile itself is not closed here, only let go.
    Flush();
    file_ = nullptr;
}

void CArchive::Abort() {
    pending_.clear();
    file_ = nullptr;
}

// Reads a byte at a time so that the file position stops just after the newline and binary reads
// can follow. The newline and one carriage return before it are dropped. An empty line gives an
// empty string and TRUE; FALSE means that no byte was left.
BOOL CArchive::ReadString(CString& line) {
    RequireLoading();
    std::string bytes;
    char c = 0;
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') {
            break;
        }
        bytes.push_back(c);
    }
    if (!bytes.empty() && bytes.back() == '\r') {
        bytes.pop_back();
    }
    line = CString(std::string_view(bytes));
    return any;
}

void CArchive::WriteString(const char* text) {
    if (text) {
        Write(text, static_cast<UINT>(std::strlen(text)));
    }
}

CArchive& CArchive::operator<<(BYTE v) {
    Write(&v, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD v) {
    std::vector<BYTE> b;
    PutLittle(b, v);
    Write(b.data(), static_cast<UINT>(b.size()));
    return *this;
}

CArchive& CArchive::operator<<(DWORD v) {
    std::vector<BYTE> b;
    PutLittle(b, v);
    Write(b.data(), static_cast<UINT>(b.size()));
    return *this;
}

CArchive& CArchive::operator<<(uint64_t v) {
    std::vector<BYTE> b;
    PutLittle(b, v);
    Write(b.data(), static_cast<UINT>(b.size()));
    return *this;
}

CArchive& CArchive::operator<<(int64_t v) {
    return *this << static_cast<uint64_t>(v);
}

CArchive& CArchive::operator<<(float v) {
    return *this << std::bit_cast<DWORD>(v);
}

CArchive& CArchive::operator<<(double v) {
    return *this << std::bit_cast<uint64_t>(v);
}

// Each width reserves its largest value to announce the next wider one. 70000 does not fit below
// 0xFFFF, so it is stored as FF FF followed by the DWORD 70 11 01 00.
void CArchive::WriteCount(uint64_t count) {
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF) << count;
}

// Like WriteCount but starting with a single byte, so a length of 300 becomes FF 2C 01. This
// format must stay in step with ReadPrefix.
void CArchive::WriteStringLength(uint64_t count) {
    if (count < 0xFF) {
        *this << static_cast<BYTE>(count);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    // The limit is 0xFFFE rather than 0xFFFF because ReadPrefix takes a WORD of 0xFFFE as the wide
    // text marker. A length of exactly 0xFFFE therefore uses the DWORD form.
    if (count < 0xFFFE) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF) << count;
}

CArchive& CArchive::operator<<(const CString& v) {
    WriteStringLength(static_cast<uint64_t>(v.GetLength()));
    Write(v.GetString(), static_cast<UINT>(v.GetLength()));
    return *this;
}

CArchive& CArchive::operator>>(BYTE& v) {
    ReadExact(&v, 1);
    return *this;
}

CArchive& CArchive::operator>>(char& v) {
    ReadExact(&v, 1);
    return *this;
}

CArchive& CArchive::operator>>(bool& v) {
    BYTE b = 0;
    *this >> b;
    // Going through a BYTE lets any nonzero value count as true without placing a foreign bit
    // pattern in a bool.
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(WORD& v) {
    BYTE b[2];
    ReadExact(b, 2);
    v = GetLittle<WORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(SHORT& v) {
    WORD w = 0;
    *this >> w;
    // The bits are kept and only their reading changes, so a stored 0xFFFE becomes -2.
    v = static_cast<SHORT>(w);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& v) {
    BYTE b[4];
    ReadExact(b, 4);
    v = GetLittle<DWORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(LONG& v) {
    DWORD d = 0;
    *this >> d;
    v = static_cast<LONG>(d);
    return *this;
}

CArchive& CArchive::operator>>(uint64_t& v) {
    BYTE b[8];
    ReadExact(b, 8);
    v = GetLittle<uint64_t>(b);
    return *this;
}

CArchive& CArchive::operator>>(int64_t& v) {
    uint64_t u = 0;
    *this >> u;
    v = static_cast<int64_t>(u);
    return *this;
}

CArchive& CArchive::operator>>(float& v) {
    DWORD d = 0;
    *this >> d;
    v = std::bit_cast<float>(d);
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    uint64_t u = 0;
    *this >> u;
    v = std::bit_cast<double>(u);
    return *this;
}

// Decodes one length prefix, widening each time the reserved maximum is met. When the marker is
// found, the returned 0 is no length: the real prefix is still to be read.
uint64_t CArchive::ReadPrefix(bool* wideMarker) {
    *wideMarker = false;
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF) {
        return b;
    }
    WORD w = 0;
    *this >> w;
    if (w < 0xFFFE) {
        return w;
    }
    if (w == 0xFFFE) {
        *wideMarker = true;
        return 0;
    }
    DWORD d = 0;
    *this >> d;
    if (d < 0xFFFFFFFF) {
        return d;
    }
    uint64_t q = 0;
    *this >> q;
    return q;
}

uint64_t CArchive::ReadCount() {
    WORD w = 0;
    *this >> w;
    // Only 0xFFFF is special here. Unlike in ReadPrefix, 0xFFFE is an ordinary count.
    if (w != 0xFFFF) {
        return w;
    }
    DWORD d = 0;
    *this >> d;
    if (d != 0xFFFFFFFF) {
        return d;
    }
    uint64_t q = 0;
    *this >> q;
    return q;
}

// Wide text starts with the bytes FF FE FF, followed by a second, normal prefix that counts 16-bit
// units. A second marker in that place is refused.
uint64_t CArchive::ReadStringLength(bool* wide) {
    uint64_t n = ReadPrefix(wide);
    if (*wide) {
        bool again = false;
        n = ReadPrefix(&again);
        if (again) {
            AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
        }
    }
    return n;
}

CArchive& CArchive::operator>>(CString& v) {
    bool wide = false;
    const uint64_t n = ReadStringLength(&wide);
    // Only lengths the remaining file can hold are believed, so a damaged prefix cannot
    // make us allocate without bound.
    const uint64_t bytes = wide ? n * 2 : n;
    if (file_) {
        const ULONGLONG length = file_->GetLength();
        const ULONGLONG position = file_->GetPosition();
        // The limit on n also rejects values for which n * 2 would have wrapped, and keeps the
        // sizes within the int and UINT casts below. Testing position first keeps the subtraction
        // from going below zero.
        if (n > 0x7FFFFFFF || position > length || bytes > length - position) {
            AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        }
    }
    std::vector<BYTE> raw(static_cast<size_t>(bytes));
    if (!raw.empty()) {
        ReadExact(raw.data(), static_cast<UINT>(raw.size()));
    }
    if (!wide) {
        v = CString(reinterpret_cast<const char*>(raw.data()), static_cast<int>(raw.size()));
        return *this;
    }
    QString text;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        // Units are stored low byte first, so the bytes 41 00 give U+0041.
        text.append(QChar(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8))));
    }
    v = CString::FromQString(text);
    return *this;
}

DWORD CArchive::NextIndex() {
    if (nextIndex_ > kMaxIndex) {
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    }
    return nextIndex_++;
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    RequireStoring();
    if (const auto it = stored_.find(cls); it != stored_.end()) {
        // Index 0x7FFF must take the long form, as setting the class bit on it would give 0xFFFF,
        // the tag for a new class.
        if (it->second < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | it->second);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | it->second);
        }
        return;
    }
    const CString name(cls->m_lpszClassName);
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema)
          << static_cast<WORD>(name.GetLength());
    Write(name.GetString(), static_cast<UINT>(name.GetLength()));
    stored_[cls] = NextIndex();
}

void CArchive::WriteObject(const CObject* object) {
    RequireStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    // Lookup is by address, so stored objects must stay alive while the archive is in use; another
    // object at a reused address would be written as a reference to the old one.
    if (const auto it = stored_.find(object); it != stored_.end()) {
        if (it->second < kBigObjectTag) {
            *this << static_cast<WORD>(it->second);
        } else {
            *this << kBigObjectTag << it->second;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // The number is taken after the class and before Serialize, so a cycle back to this object is
    // written as a reference instead of recursing forever. With the counter at 1, a new class
    // takes 1 and its object 2; a second object of that class is written with tag 0x8001 and takes
    // 3.
    stored_[object] = NextIndex();
    const_cast<CObject*>(object)->Serialize(*this);
}

// Returns a class when a new object's data follows. Otherwise returns null and sets objectIndex to
// an earlier object's number, or to 0 for a null pointer.
CRuntimeClass* CArchive::ReadClassOrReference(const CRuntimeClass* requested, DWORD* objectIndex) {
    RequireLoading();
    WORD tag = 0;
    *this >> tag;
    DWORD index = 0;
    if (tag == kBigObjectTag) {
        *this >> index;
    } else {
        // Moves the class bit to the top of the DWORD so that short and long forms are tested
        // alike: 0x8001 becomes 0x80000001, while 0x0005 stays 5.
        index = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    if (!(index & kBigClassTag)) {
        *objectIndex = index;
        return nullptr;
    }
    CRuntimeClass* cls = nullptr;
    if (tag == kNewClassTag) {
        WORD schema = 0;
        WORD length = 0;
        *this >> schema >> length;
        if (length == 0 || length > kMaxClassName) {
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        }
        // The extra zeroed byte keeps the name terminated even at the full 64 characters.
        char name[kMaxClassName + 1] = {};
        ReadExact(name, length);
        cls = CRuntimeClass::FromName(name);
        if (!cls) {
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        }
        // A differing schema is accepted only for classes flagged as versionable.
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != schema &&
            !(cls->m_wSchema & VERSIONABLE_SCHEMA)) {
            AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        }
        // Every push to loaded_ is paired with a NextIndex call, matching the numbering made by
        // WriteClass and WriteObject.
        NextIndex();
        loaded_.push_back(Loaded{cls, nullptr});
        schema_ = schema;
    } else {
        const DWORD classIndex = index & ~kBigClassTag;
        // An entry holds either a class or an object, so a class reference to an object's number
        // is refused too.
        if (classIndex == 0 || classIndex >= loaded_.size() || !loaded_[classIndex].cls) {
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        }
        cls = loaded_[classIndex].cls;
        schema_ = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    }
    if (requested && !cls->IsDerivedFrom(requested)) {
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    }
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    DWORD index = 0;
    CRuntimeClass* cls = ReadClassOrReference(requested, &index);
    if (!cls) {
        if (index == 0) {
            return nullptr;
        }
        if (index >= loaded_.size() || !loaded_[index].object) {
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        }
        CObject* object = loaded_[index].object;
        if (requested && !object->IsKindOf(requested)) {
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        }
        // A repeated reference yields the same pointer as before, so several fields may share one
        // object.
        return object;
    }
    CObject* object = cls->CreateObject();
    if (!object) {
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    }
    // Registered before its data is read, so the object's own data may refer back to it.
    NextIndex();
    // The position is kept rather than a reference, because nested objects read by Serialize can
    // make loaded_ reallocate.
    const size_t slot = loaded_.size();
    loaded_.push_back(Loaded{nullptr, object});
    try {
        object->Serialize(*this);
    } catch (...) {
        // The entry is cleared but not removed, so later numbers keep their places and a reference
        // to the deleted object fails with badIndex.
        loaded_[slot].object = nullptr;
        delete object;
        throw;
    }
    return object;
}

CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object) {
    // With no requested class, an object of any registered class is accepted, so the caller must
    // check the type before casting.
    object = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
}
