#pragma once
// Files of the class library: CFile over a POSIX descriptor, CStdioFile (text lines: CRLF on
// disk, LF in memory), CMemFile (a growable block of memory). Failures throw a new
// CFileException (the catcher deletes it); Open reports into an optional exception instead.
//
// Names are the program's texts (Windows-1252, '\' or '/' separators) and reach the disk through
// the foundation path helper as UTF-8; a drive-letter or network path is not found. GetFilePath
// answers the name as given; CFileStatus::m_szFullName is the real path in the code page.
// Share modes are advisory locks (flock): shareExclusive takes an exclusive lock and
// shareDenyWrite / shareDenyRead a shared one, so a second open that asks for a conflicting
// share mode fails with sharingViolation; shareDenyNone and shareCompat take none.
//
// A file object is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/core/afx_exception.h"
#include "platform/core/afx_string.h"
#include "platform/core/afx_time.h"
#include "platform/win32/win_defs.h"

using LONGLONG = int64_t;
using ULONGLONG = uint64_t;

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // CFile::Attribute bits
    char m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens or throws.
    CFile(const char* fileName, UINT openFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes an open file (errors are dropped) when m_bCloseOnDelete is set.
    virtual ~CFile();

    // False on failure, with the cause in *error when given. A folder cannot be opened.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // Bytes read; 0 at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes everything or throws (diskFull when the disk fills).
    virtual void Write(const void* buffer, UINT count);
    // The new position; badSeek for a position before the start.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    // Throws when the system reports an error on closing; the file is closed anyway.
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    BOOL IsOpen() const { return m_hFile != hFileNull; }
    // The path as opened; the name after the last separator; the name without extension.
    CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    void SetFilePath(const char* path) { m_strFileName = path; }

    BOOL GetStatus(CFileStatus& status) const;
    // False when the file does not exist. Read-only means no write bit in the mode.
    static BOOL GetStatus(const char* fileName, CFileStatus& status);
    static void Rename(const char* oldName, const char* newName);
    // Sets the read-only attribute (the write bits) and the non-zero access and write times;
    // throws when the file is missing or cannot be changed.
    static void SetStatus(const char* fileName, const CFileStatus& status);
    // Removes a file (a folder is refused with accessDenied).
    static void Remove(const char* fileName);

    int m_hFile = hFileNull;
    BOOL m_bCloseOnDelete = TRUE;

protected:
    // Throws unless the file is open.
    void RequireOpen() const;
    [[noreturn]] void ThrowErrno(int error) const;

    CString m_strFileName;
};

// Text or binary stream: in text mode (the default unless typeBinary is given) a CR LF pair
// on disk reads as LF and an LF written becomes CR LF.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    // The next line without its line end; false at the end of the file.
    BOOL ReadString(CString& line);
    // At most maxChars - 1 bytes up to and including the LF, terminated; null at the end.
    char* ReadString(char* buffer, UINT maxChars);
    void WriteString(const char* text);

    FILE* m_pStream = nullptr;

private:
    int ReadChar();
    bool text_ = true;
};

// A file in memory. Reads past the end return what is there; writes grow the block.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    // Starts with a copy of the given bytes, positioned at the start.
    CMemFile(const BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return position_; }
    ULONGLONG GetLength() const override { return data_.size(); }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    // Replaces the contents with a copy of the bytes.
    void Attach(const BYTE* buffer, UINT size, UINT growBytes = 0);
    // The contents; the file is empty afterwards.
    std::vector<BYTE> Detach();
    const std::vector<BYTE>& Data() const { return data_; }

private:
    std::vector<BYTE> data_;
    ULONGLONG position_ = 0;
};
