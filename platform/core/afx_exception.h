#pragma once
// The class library's exceptions. They are thrown as pointers (throw new CFileException(...))
// and the catcher owns the object: catch (CFileException* e) { ...; e->Delete(); }.
//
// An exception object belongs to the thread that caught it.

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)

public:
    CException() = default;
    ~CException() override = default;

    // Frees a heap exception; the catcher calls it instead of delete.
    void Delete() { delete this; }
    // The message of the exception in buffer (cut to maxChars - 1 bytes, always terminated);
    // *helpContext, when given, is set to 0. False when there is no message.
    virtual BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    // Shows the message in a message box of the given MB_* type (AfxMessageBox); the box's
    // answer. When GetErrorMessage has nothing, the string-table entry messageId is shown.
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;
};

// Why a file operation failed, and the file it failed on.
class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)

public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

    // The cause and Windows error code of a C library errno value.
    static int ErrnoToCause(int error);
    static LONG ErrnoToOsError(int error);
    // Throws a new CFileException for the errno value.
    [[noreturn]] static void ThrowErrno(int error, const char* fileName = nullptr);

    int m_cause;
    // The Windows error code (2 not found, 3 bad path, 5 access denied, 32 sharing violation,
    // 112 disk full, ...); errno values without one are kept as they are; -1 when unknown.
    LONG m_lOsError;
    CString m_strFileName;
};

// Why reading or writing an archive failed.
class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)

public:
    enum {
        none = 0,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };

    explicit CArchiveException(int cause = none, const char* fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}

    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)

public:
    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)

public:
    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1,
                                        const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
