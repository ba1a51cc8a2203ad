/*
 * Turns failures into exceptions that carry a cause, and causes into English text for the user.
 * System errors enter as errno values and are mapped twice, to a portable cause and to a numeric
 * system error, before being thrown. When a handler reports the exception, its cause selects a
 * sentence, the file name is put in and the result is copied into the caller's buffer. Exceptions
 * are created with new and thrown as pointers, so handlers must catch them by pointer.
 */
#include "platform/core/afx_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/user_prompt.h"

namespace {

// Shared last step of the GetErrorMessage methods. The help context is zeroed before the buffer is
// checked, so it is set even when FALSE is returned for a null or zero-sized buffer. A shortened
// message still counts as success.
BOOL CopyMessage(const CString& text, char* buffer, UINT maxChars, UINT* helpContext) {
    if (helpContext) {
        *helpContext = 0;
    }
    if (!buffer || maxChars == 0) {
        return FALSE;
    }
    // One byte is kept for the terminator: with maxChars 5, "Out of memory." becomes "Out " and a
    // zero. The check above keeps maxChars - 1 from wrapping round at zero.
    const size_t n = std::min(static_cast<size_t>(text.GetLength()), size_t{maxChars} - 1);
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = 0;
    return TRUE;
}

CString WithName(const char* format, const CString& fileName) {
    const CString name = fileName.IsEmpty() ? CString("an unnamed file") : fileName;
    // The pointer refers to the local copy, which must outlive the formatting call.
    const char* args[] = {name.GetString()};
    CString out;
    AfxFormatStrings(out, format, args, 1);
    return out;
}

}  // namespace

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

BOOL CException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    // Leaves an empty string in a usable buffer. The FALSE below, whatever the copy returned,
    // tells ReportError to fall back to its message id.
    CopyMessage(CString(), buffer, maxChars, helpContext);
    return FALSE;
}

// The default case gives unlisted causes a general sentence, so format is never null when it
// reaches WithName. The result depends only on the buffer, not on the cause.
BOOL CFileException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    const char* format = nullptr;
    switch (m_cause) {
        case none:
            format = "No error occurred while accessing %1.";
            break;
        case fileNotFound:
            format = "The file %1 cannot be found.";
            break;
        case badPath:
            format = "The path of %1 is not valid.";
            break;
        case tooManyOpenFiles:
            format = "%1 cannot be opened: too many files are open.";
            break;
        case accessDenied:
            format = "Access to %1 was denied.";
            break;
        case invalidFile:
            format = "%1 is not an open file.";
            break;
        case removeCurrentDir:
            format = "%1 is the current folder and cannot be removed.";
            break;
        // ErrnoToCause does not produce this cause, nor lockViolation or endOfFile; they come from
        // code that names the cause itself.
        case directoryFull:
            format = "There is no room for %1 in its folder.";
            break;
        case badSeek:
            format = "A position outside %1 was asked for.";
            break;
        case hardIO:
            format = "A device error occurred while accessing %1.";
            break;
        case sharingViolation:
            format = "%1 is in use and cannot be opened.";
            break;
        case lockViolation:
            format = "%1 is locked.";
            break;
        case diskFull:
            format = "The disk is full while writing %1.";
            break;
        case endOfFile:
            format = "The end of %1 was reached unexpectedly.";
            break;
        default:
            format = "An error occurred while accessing %1.";
            break;
    }
    return CopyMessage(WithName(format, m_strFileName), buffer, maxChars, helpContext);
}

// Many errno values share one cause, so detail is lost here; ErrnoToOsError keeps some of it.
// Values without a case become genericException.
int CFileException::ErrnoToCause(int error) {
    switch (error) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        // An existing file counts as denied access here, but ErrnoToOsError gives it 80 rather
        // than the 5 of its neighbours, so a handler can still tell it apart.
        case EEXIST:
        case ETXTBSY:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EBUSY:
            return removeCurrentDir;
        case EINVAL:
        case EOVERFLOW:
        case ESPIPE:
            return badSeek;
        case EIO:
            return hardIO;
        // A non-blocking lock request, such as flock with LOCK_NB, fails with this value when
        // another holder has the file.
        case EWOULDBLOCK:
            return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return diskFull;
        default:
            return genericException;
    }
}

// Companion to ErrnoToCause, grouped more finely in places: ENAMETOOLONG and ENOTDIR are both
// badPath there, but give 206 and 3 here. A new errno case should be considered in both switches.
LONG CFileException::ErrnoToOsError(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return 5;
        case EBADF:
            return 6;
        case EEXIST:
            return 80;
        case ENAMETOOLONG:
            return 206;
        case EWOULDBLOCK:
            return 32;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 112;
        case EINVAL:
        case ESPIPE:
            return 131;
        default:
            return error;
    }
}

// Takes the error as an argument instead of reading errno, so callers should save errno before any
// call that may change it. ENOENT, for example, is thrown as fileNotFound with system error 2.
void CFileException::ThrowErrno(int error, const char* fileName) {
    throw new CFileException(ErrnoToCause(error), ErrnoToOsError(error), fileName);
}

BOOL CArchiveException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    const char* format = nullptr;
    switch (m_cause) {
        case readOnly:
            format = "%1 was opened for reading and cannot be written.";
            break;
        case endOfFile:
            format = "The end of %1 was reached unexpectedly.";
            break;
        case writeOnly:
            format = "%1 was opened for writing and cannot be read.";
            break;
        // The three format faults share one sentence; only m_cause tells a handler which of them
        // occurred.
        case badIndex:
        case badClass:
        case badSchema:
            format = "%1 has an unexpected format.";
            break;
        default:
            format = "An error occurred while reading or writing %1.";
            break;
    }
    return CopyMessage(WithName(format, m_strFileName), buffer, maxChars, helpContext);
}

BOOL CMemoryException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    return CopyMessage("Out of memory.", buffer, maxChars, helpContext);
}

BOOL CNotSupportedException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    return CopyMessage("The operation is not supported.", buffer, maxChars, helpContext);
}

// Uses the cause and system error as given, without the errno mapping that ThrowErrno applies.
void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
    throw new CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, const char* fileName) {
    throw new CArchiveException(cause, fileName);
}

void AfxThrowMemoryException() {
    throw new CMemoryException();
}

void AfxThrowNotSupportedException() {
    throw new CNotSupportedException();
}

void AfxThrowUserException() {
    throw new CUserException();
}

// Shows the exception's own text if GetErrorMessage supplies one, otherwise the prompt for
// messageId, and returns the prompt's result. The call reaches the override of the exception's
// actual class. Text beyond 511 bytes is cut off by the local buffer.
int CException::ReportError(UINT type, UINT messageId) const {
    char message[512];
    if (GetErrorMessage(message, sizeof message)) {
        return PromptUser(message, type);
    }
    return PromptUser(messageId, type);
}
