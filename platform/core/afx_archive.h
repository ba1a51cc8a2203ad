#pragma once
// CArchive: the class library's binary archive over a CFile. Numbers are little-endian, byte
// for byte; a CString is its bytes after a length prefix of one byte (lengths below 255), or
// 0xFF and a 16-bit length (below 0xFFFE), or 0xFF, 0xFFFF and a 32-bit length. Reading also
// accepts the wide-string form (0xFF 0xFFFE, then a length prefix and UTF-16LE characters),
// converted to Windows-1252.
//
// Objects are stored as the class library stored them: a 16-bit tag, where 0 is a null object,
// 0xFFFF introduces a class not seen before (schema, name length, name) and is followed by the
// object's own data, 0x8000 | n refers to the n-th class seen, and n alone to the n-th object
// seen (classes and objects share one count from 1; 0x7FFF escapes to a 32-bit tag). An object
// stored twice is written once and referenced after.
//
// Reading past the end throws a new CArchiveException(endOfFile); storing into a loading
// archive throws readOnly, loading from a storing one writeOnly. One thread at a time.

#include <cstdint>
#include <vector>

#include <unordered_map>

#include "platform/core/afx_exception.h"
#include "platform/core/afx_file.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

// A schema number that loads older versions of a class instead of refusing them.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // The file must stay open while the archive is used. Buffer arguments are accepted.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive unless bNoFlushOnDelete; errors are dropped here.
    ~CArchive();

    BOOL IsLoading() const { return (mode_ & load) != 0; }
    BOOL IsStoring() const { return (mode_ & load) == 0; }
    CFile* GetFile() const { return file_; }

    // Bytes read (fewer only at the end of the file).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    // Flushes and detaches from the file (which stays open).
    void Close();
    void Abort();

    // A line up to LF or CR LF, without the line end; false at the end of the file.
    BOOL ReadString(CString& line);
    void WriteString(const char* text);

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
    CArchive& operator<<(bool v) { return *this << static_cast<BYTE>(v ? 1 : 0); }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(SHORT v) { return *this << static_cast<WORD>(v); }
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(LONG v) { return *this << static_cast<DWORD>(v); }
    CArchive& operator<<(int64_t v);
    CArchive& operator<<(uint64_t v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& v);
    // Without it a C string would convert to bool.
    CArchive& operator<<(const char* v) { return *this << CString(v); }

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(SHORT& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(LONG& v);
    CArchive& operator>>(int64_t& v);
    CArchive& operator>>(uint64_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& v);

    // The element count of the collection forms: a WORD below 0xFFFF, else 0xFFFF and a
    // DWORD, and from 0xFFFFFFFF on that marker and a 64-bit count.
    void WriteCount(uint64_t count);
    uint64_t ReadCount();

    // Stores the class (or a reference to it) and then the object's Serialize; null and
    // objects stored before become references.
    void WriteObject(const CObject* object);
    // The next object: a new one of its stored class, filled by its Serialize, or one read
    // before. Throws badClass for an unknown class or one not derived from requested (null:
    // any), badSchema for another schema of a class without VERSIONABLE_SCHEMA, badIndex for a
    // reference to nothing read.
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* cls);
    // The stored schema of the object being loaded (for a versionable class's Serialize).
    UINT GetObjectSchema() const { return schema_; }

    CString m_strFileName;

private:
    void RequireStoring() const;
    void RequireLoading() const;
    void ReadExact(void* buffer, UINT count);
    void WriteStringLength(uint64_t length);
    uint64_t ReadPrefix(bool* wideMarker);
    uint64_t ReadStringLength(bool* wide);
    // The class read (or null for an object reference, whose index goes to *objectIndex).
    CRuntimeClass* ReadClassOrReference(const CRuntimeClass* requested, DWORD* objectIndex);
    DWORD NextIndex();

    CFile* file_;
    UINT mode_;
    std::vector<BYTE> pending_;  // stored bytes not yet written to the file
    // Storing: the index of each class and object written. Loading: what each index names.
    std::unordered_map<const void*, DWORD> stored_;
    struct Loaded {
        CRuntimeClass* cls;
        CObject* object;
    };
    std::vector<Loaded> loaded_ = {Loaded{nullptr, nullptr}};
    DWORD nextIndex_ = 1;
    UINT schema_ = 0xFFFF;
};

CArchive& operator<<(CArchive& ar, const CObject* object);
CArchive& operator>>(CArchive& ar, CObject*& object);
CArchive& operator>>(CArchive& ar, const CObject*& object);
