/*
 * Implements file access on three kinds of storage: a POSIX descriptor, a stdio stream laid over
 * such a descriptor, and a byte vector in memory. A path is converted to native form before it
 * reaches the system, while the name as given is kept for error reports. CStdioFile opens through
 * CFile first and then wraps the same descriptor, so the stream owns it from then on and both
 * handles must be cleared together. CMemFile leaves m_hFile unset, so it counts as not open and
 * the descriptor checks do not apply to it. Failed system calls turn errno into a CFileException,
 * either filled in for the caller or thrown from the heap.
 */
#include "platform/core/afx_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/paths.h"

namespace {

// The file system's form of a stored name; "" for one only Windows could resolve.
std::string NativeOf(const char* name) {
    // A null name gives the same empty string as an unresolvable one, so callers need a single
    // empty() test for both.
    return name ? ToNativePath(name) : std::string();
}

// Index of the name after the last separator; both separators count, as stored paths use '\'.
int NameStart(const CString& path) {
    // With no separator both searches give -1 and the result is 0, the whole string. For
    // "C:\data\a.txt" they give -1 and 7, so the name starts at 8.
    const int slash = path.ReverseFind('/');
    const int backslash = path.ReverseFind('\\');
    return std::max(slash, backslash) + 1;
}

// Builds the open(2) flags. For example modeCreate | modeWrite (0x1001) becomes O_CLOEXEC |
// O_WRONLY | O_CREAT | O_TRUNC, and adding modeNoTruncate drops O_TRUNC so existing contents
// survive.
int OpenFlagsToPosix(UINT flags) {
    int posix = O_CLOEXEC;
    // The access mode is a two-bit number, not a set of flags: modeRead is 0 and cannot be tested
    // with a single bit.
    switch (flags & 3) {
        case CFile::modeWrite:
            posix |= O_WRONLY;
            break;
        case CFile::modeReadWrite:
            posix |= O_RDWR;
            break;
        default:
            posix |= O_RDONLY;
            break;
    }
    if (flags & CFile::modeCreate) {
        posix |= O_CREAT;
        if (!(flags & CFile::modeNoTruncate)) {
            posix |= O_TRUNC;
        }
    }
    return posix;
}

// The advisory lock a share mode asks for; 0 for none.
int ShareModeLock(UINT flags) {
    // The share modes are likewise values of one field (0x10 to 0x40), so the field is masked and
    // compared as a whole; shareDenyRead, 0x30, contains the bits of both modes below it.
    switch (flags & 0x70) {
        case CFile::shareExclusive:
            return LOCK_EX;
        case CFile::shareDenyWrite:
        case CFile::shareDenyRead:
            return LOCK_SH;
        default:
            return 0;
    }
}

// Accepts a null error, which lets the Open methods report unconditionally even when the caller
// wants no details.
void Report(CFileException* error, int cause, LONG osError, const char* fileName) {
    if (error) {
        error->m_cause = cause;
        error->m_lOsError = osError;
        error->m_strFileName = fileName;
    }
}

void ReportErrno(CFileException* error, int err, const char* fileName) {
    Report(error, CFileException::ErrnoToCause(err), CFileException::ErrnoToOsError(err), fileName);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFile

CFile::CFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        // The local exception dies with this scope, and catchers free what they catch with Delete,
        // so its contents are copied into a heap object.
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CFile::~CFile() {
    // With m_bCloseOnDelete cleared the descriptor outlives this object, and whoever else holds it
    // must close it.
    if (IsOpen() && m_bCloseOnDelete) {
        ::close(m_hFile);
    }
    m_hFile = hFileNull;
}

// The members change only after every check has passed, so a failed Open leaves the object closed
// and ready for another attempt. Each failure after open() has to close the local fd itself,
// because the destructor does not know about it yet.
BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (IsOpen()) {
        Report(error, CFileException::genericException, 6, fileName);
        return FALSE;
    }
    if (!fileName || !*fileName) {
        Report(error, CFileException::badPath, 3, fileName);
        return FALSE;
    }
    const std::string native = ToNativePath(fileName);
    if (native.empty()) {
        // A drive letter or a network share: not found, nothing guessed.
        Report(error, CFileException::fileNotFound, 2, fileName);
        return FALSE;
    }
    const int fd = ::open(native.c_str(), OpenFlagsToPosix(openFlags), 0666);
    if (fd < 0) {
        ReportErrno(error, errno, fileName);
        return FALSE;
    }
    struct stat st {};
    // Opening a folder for reading succeeds in POSIX, so the type is checked afterwards. Asking
    // the descriptor rather than the path examines exactly the object that was opened.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // Opening a folder as a file is refused, as on Windows.
        ::close(fd);
        ReportErrno(error, EISDIR, fileName);
        return FALSE;
    }
    // LOCK_NB makes a conflicting lock fail at once instead of waiting for the other holder. The
    // lock belongs to the open file description and goes away when that is closed.
    if (const int lock = ShareModeLock(openFlags); lock != 0 && flock(fd, lock | LOCK_NB) != 0) {
        // Saved first because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        ReportErrno(error, err, fileName);
        return FALSE;
    }
    m_hFile = fd;
    m_bCloseOnDelete = TRUE;
    m_strFileName = fileName;
    // Success is reported too, so an exception object reused over several calls does not keep an
    // earlier cause.
    Report(error, CFileException::none, 0, fileName);
    return TRUE;
}

void CFile::RequireOpen() const {
    if (!IsOpen()) {
        throw new CFileException(CFileException::invalidFile, 6, m_strFileName);
    }
}

void CFile::ThrowErrno(int error) const {
    CFileException::ThrowErrno(error, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    RequireOpen();
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // read() may deliver fewer bytes than asked, so the loop goes on until the request is filled
    // or the file ends. A result below count therefore means the end was reached.
    while (done < count) {
        const ssize_t n = ::read(m_hFile, out + done, count - done);
        if (n < 0) {
            // A signal arrived before any byte was transferred; the call is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            // A file opened for writing only reads as access denied, as on Windows.
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    RequireOpen();
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        // A short write continues from the first unwritten byte. If a later round throws, the
        // bytes of earlier rounds are already in the file.
        const ssize_t n = ::write(m_hFile, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        // No progress without an error would loop forever, so it is treated as a full disk.
        if (n == 0) {
            ThrowErrno(ENOSPC);
        }
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    RequireOpen();
    // A value other than current or end counts from the beginning. A position past the end is
    // accepted and does not lengthen the file until something is written there.
    const int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
    RequireOpen();
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0) {
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    RequireOpen();
    struct stat st {};
    if (fstat(m_hFile, &st) != 0) {
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength) {
    RequireOpen();
    // The range is tested before the cast to the signed off_t, which would turn a larger value
    // negative. In that case ftruncate is not called and errno means nothing, hence the explicit
    // EINVAL. The file position does not move.
    if (newLength > static_cast<ULONGLONG>(LLONG_MAX) ||
        ::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0) {
        ThrowErrno(newLength > static_cast<ULONGLONG>(LLONG_MAX) ? EINVAL : errno);
    }
}

void CFile::Flush() {
    if (!IsOpen()) {
        return;
    }
    // EINVAL and EROFS come from descriptors that do not support syncing, such as pipes, and are
    // not treated as a failure.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS) {
        ThrowErrno(errno);
    }
}

void CFile::Close() {
    if (!IsOpen()) {
        return;
    }
    // The member is cleared before closing, so that if this throws, the destructor does not close
    // the same number again after the system may have given it to another file.
    const int fd = m_hFile;
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowErrno(errno);
    }
}

void CFile::Abort() {
    if (IsOpen()) {
        ::close(m_hFile);
        m_hFile = hFileNull;
    }
}

CString CFile::GetFileName() const {
    return m_strFileName.Mid(NameStart(m_strFileName));
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A dot at index 0 starts the name rather than an extension: ".profile" stays whole, while
    // "a.tar.gz" becomes "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(CFileStatus& status) const {
    if (!IsOpen()) {
        return FALSE;
    }
    // Looks the file up by its stored name, not by the descriptor, so the answer describes
    // whatever that path refers to now.
    return GetStatus(m_strFileName, status);
}

// Every failing return comes before the first write to status, so on FALSE the caller's structure
// is unchanged.
BOOL CFile::GetStatus(const char* fileName, CFileStatus& status) {
    struct stat st {};
    const std::string native = NativeOf(fileName);
    if (native.empty() || ::stat(native.c_str(), &st) != 0) {
        return FALSE;
    }
    // realpath allocates the result with malloc, hence the free below. When it fails, the native
    // name stands in for the full one.
    char* full = realpath(native.c_str(), nullptr);
    // The full name in the program's code page; a folder on the way that it cannot name makes
    // the status unknown rather than wrong.
    const std::optional<std::string> fullName = StoredNameOf(full ? full : native.c_str());
    std::free(full);
    // The size must stay below the array's to leave room for the terminator, which the copy of
    // size() + 1 bytes includes.
    if (!fullName || fullName->size() >= sizeof status.m_szFullName) {
        return FALSE;
    }
    std::memcpy(status.m_szFullName, fullName->c_str(), fullName->size() + 1);
    status.m_ctime = CTime(st.st_ctime);
    status.m_mtime = CTime(st.st_mtime);
    status.m_atime = CTime(st.st_atime);
    status.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE attribute = normal;
    // Read-only is a property of the mode bits, not of who asks (tests may run as root).
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attribute |= readOnly;
    }
    if (S_ISDIR(st.st_mode)) {
        attribute |= directory;
    }
    const CString path(status.m_szFullName);
    const int start = NameStart(path);
    // Hidden follows the leading-dot convention, tested on the resolved name, so a link is judged
    // by its target. The length check covers a path that ends in a separator, such as "/", where
    // no name is left.
    if (start < path.GetLength() && path[start] == '.') {
        attribute |= hidden;
    }
    status.m_attribute = attribute;
    return TRUE;
}

void CFile::Rename(const char* oldName, const char* newName) {
    const std::string from = NativeOf(oldName);
    const std::string to = NativeOf(newName);
    // Failures are reported under the old name, even when the new one is the cause.
    if (from.empty() || to.empty()) {
        CFileException::ThrowErrno(ENOENT, oldName);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        CFileException::ThrowErrno(errno, oldName);
    }
}

void CFile::Remove(const char* fileName) {
    const std::string native = NativeOf(fileName);
    if (native.empty()) {
        CFileException::ThrowErrno(ENOENT, fileName);
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is removed as a link instead of
    // being refused as a folder.
    if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        CFileException::ThrowErrno(EISDIR, fileName);
    }
    if (::unlink(native.c_str()) != 0) {
        CFileException::ThrowErrno(errno, fileName);
    }
}

void CFile::SetStatus(const char* fileName, const CFileStatus& status) {
    const std::string native = NativeOf(fileName);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0) {
        // For an empty name stat is never called and errno would be stale, so ENOENT is given
        // directly.
        CFileException::ThrowErrno(native.empty() ? ENOENT : errno, fileName);
    }
    // Zero times are left as they are; the creation time cannot be set here.
    const struct timespec times[2] = {
        {status.m_atime.GetTime(), status.m_atime.GetTime() != 0 ? 0 : UTIME_OMIT},
        {status.m_mtime.GetTime(), status.m_mtime.GetTime() != 0 ? 0 : UTIME_OMIT},
    };
    // The times are applied before the mode, so if chmod then fails, the new times remain.
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) {
        CFileException::ThrowErrno(errno, fileName);
    }
    // Read-only is the one attribute the mode holds; the owner's write bit comes back on clearing.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only turns 0644 into 0444; clearing it turns 0444 into 0644. A file that
    // already has some write bit keeps its mode when the attribute is clear.
    if (status.m_attribute & readOnly) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        mode |= S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && ::chmod(native.c_str(), mode) != 0) {
        CFileException::ThrowErrno(errno, fileName);
    }
}

// ---------------------------------------------------------------------------------------------
// CStdioFile

CStdioFile::CStdioFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CStdioFile::~CStdioFile() {
    if (m_pStream && m_bCloseOnDelete) {
        std::fclose(m_pStream);
    }
    m_pStream = nullptr;
    // fclose has closed the descriptor as well; clearing it keeps the base destructor, which runs
    // next, from closing it a second time.
    m_hFile = hFileNull;
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (!CFile::Open(fileName, openFlags, error)) {
        return FALSE;
    }
    const char* mode = "rb";
    switch (openFlags & 3) {
        case modeWrite:
            mode = "wb";
            break;
        case modeReadWrite:
            mode = "r+b";
            break;
        default:
            break;
    }
    // fdopen does not truncate, even with "wb"; whether old contents survive was settled by the
    // flags of the earlier open. The mode only has to agree with the descriptor's access.
    m_pStream = fdopen(m_hFile, mode);
    if (!m_pStream) {
        const int err = errno;
        // No stream took over the descriptor, so the base class closes it. The saved errno then
        // replaces the success that CFile::Open has already reported.
        CFile::Abort();
        ReportErrno(error, err, fileName);
        return FALSE;
    }
    text_ = (openFlags & typeBinary) == 0;
    return TRUE;
}

// Returns the next character with CR LF folded to LF in text mode. A CR followed by something else
// is kept and the lookahead is pushed back, so the bytes CR CR LF read as CR, then LF.
int CStdioFile::ReadChar() {
    const int c = std::getc(m_pStream);
    if (c != '\r' || !text_) {
        return c;
    }
    const int next = std::getc(m_pStream);
    if (next == '\n') {
        return '\n';
    }
    if (next != EOF) {
        std::ungetc(next, m_pStream);
    }
    return '\r';
}

// The count applies to translated characters: asking for 3 from "ab" CR LF gives "ab" and LF but
// consumes 4 bytes on disk.
UINT CStdioFile::Read(void* buffer, UINT count) {
    RequireOpen();
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const int c = ReadChar();
        if (c == EOF) {
            break;
        }
        out[done++] = static_cast<char>(c);
    }
    // EOF from ReadChar stands for both the end and a failure; ferror tells them apart. The flag
    // is cleared so that it does not make a later call fail.
    if (std::ferror(m_pStream)) {
        const int err = errno;
        std::clearerr(m_pStream);
        ThrowErrno(err == EBADF ? EACCES : err);
    }
    return done;
}

void CStdioFile::Write(const void* buffer, UINT count) {
    RequireOpen();
    const auto* in = static_cast<const char*>(buffer);
    bool ok = true;
    if (!text_) {
        ok = std::fwrite(in, 1, count, m_pStream) == count;
    } else {
        // Text mode expands each LF, so "a\nb" takes 4 bytes on disk. A CR in the input passes
        // unchanged, so callers should supply bare LF line ends. The loop stops at the first
        // failed character.
        for (UINT i = 0; i < count && ok; ++i) {
            if (in[i] == '\n') {
                ok = std::fputc('\r', m_pStream) != EOF;
            }
            ok = ok && std::fputc(in[i], m_pStream) != EOF;
        }
    }
    if (!ok) {
        const int err = errno;
        std::clearerr(m_pStream);
        ThrowErrno(err == EBADF ? EACCES : err);
    }
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
    RequireOpen();
    const int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
    // Offsets are bytes on disk, not translated characters. fseeko writes out pending output and
    // drops a pushed-back character; the C library also needs such a call when a read/write stream
    // switches from reading to writing.
    if (fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0) {
        ThrowErrno(errno);
    }
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const {
    RequireOpen();
    // The stream reads ahead and delays writes, so the descriptor's own offset can differ from the
    // logical position that ftello gives.
    const off_t pos = ftello(m_pStream);
    if (pos < 0) {
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::GetLength() const {
    RequireOpen();
    // Bytes still in the stream buffer are unknown to fstat, so they are handed to the system
    // before the size is asked for.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::Flush() {
    // Hands the buffer to the system but, unlike CFile::Flush, does not sync to the disk.
    if (m_pStream && std::fflush(m_pStream) != 0) {
        ThrowErrno(errno);
    }
}

void CStdioFile::Close() {
    if (!m_pStream) {
        CFile::Close();
        return;
    }
    // Both handles are cleared before fclose, which releases the stream even when it fails.
    // Delayed write errors can first appear here.
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    if (std::fclose(stream) != 0) {
        ThrowErrno(errno);
    }
}

void CStdioFile::Abort() {
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
    // After a stream was closed this does nothing, as m_hFile is already null; it closes a
    // descriptor that has no stream.
    CFile::Abort();
}

BOOL CStdioFile::ReadString(CString& line) {
    RequireOpen();
    std::string bytes;
    int c = ReadChar();
    // End of file counts only before the first character. "a\n\nb" thus gives "a", an empty line
    // with TRUE, "b" without its LF, and then FALSE.
    if (c == EOF) {
        line.Empty();
        return FALSE;
    }
    while (c != EOF && c != '\n') {
        bytes.push_back(static_cast<char>(c));
        c = ReadChar();
    }
    line = CString(std::string_view(bytes));
    return TRUE;
}

char* CStdioFile::ReadString(char* buffer, UINT maxChars) {
    RequireOpen();
    if (!buffer || maxChars == 0) {
        return nullptr;
    }
    UINT n = 0;
    // One byte is reserved for the terminator. With maxChars 4, "abcdef\n" arrives as "abc", "def"
    // and "\n", so a missing LF shows that the line was cut or the file ended. With maxChars 1
    // nothing is read and the result is null.
    while (n + 1 < maxChars) {
        const int c = ReadChar();
        if (c == EOF) {
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[n] = 0;
    return n == 0 ? nullptr : buffer;
}

void CStdioFile::WriteString(const char* text) {
    if (text) {
        // No line end is added; an LF in the text goes through the translation in Write.
        Write(text, static_cast<UINT>(std::strlen(text)));
    }
}

// ---------------------------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT growBytes) {
    (void)growBytes;
}

CMemFile::CMemFile(const BYTE* buffer, UINT size, UINT growBytes) {
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() = default;

BOOL CMemFile::Open(const char*, UINT, CFileException* error) {
    Report(error, CFileException::genericException, 1, nullptr);
    return FALSE;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // Seek may leave the position past the end; without this test the unsigned subtraction below
    // would wrap to a huge count.
    if (position_ >= data_.size()) {
        return 0;
    }
    const size_t n = std::min<size_t>(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) {
        return;
    }
    // Writing past the end zero-fills the gap: with 4 bytes held and position 10, writing 2 gives
    // 12 bytes, of which 4 to 9 are zero. The early return above keeps an empty write from growing
    // the block.
    if (position_ + count > data_.size()) {
        data_.resize(position_ + count);
    }
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    if (from == current) {
        base = static_cast<LONGLONG>(position_);
    } else if (from == end) {
        base = static_cast<LONGLONG>(data_.size());
    }
    const LONGLONG target = base + offset;
    // Checked before position_ is assigned, so a refused seek leaves the position where it was.
    if (target < 0) {
        throw new CFileException(CFileException::badSeek, 131, m_strFileName);
    }
    position_ = static_cast<ULONGLONG>(target);
    return position_;
}

void CMemFile::SetLength(ULONGLONG newLength) {
    data_.resize(newLength);
    // The position is pulled back to the new end, whereas CFile::SetLength leaves it alone. Growth
    // adds zero bytes.
    if (position_ > newLength) {
        position_ = newLength;
    }
}

void CMemFile::Close() {
    // Closing discards the contents, so take them with Detach or Data beforehand. The object can
    // be written again afterwards, from position 0.
    data_.clear();
    position_ = 0;
}

void CMemFile::Attach(const BYTE* buffer, UINT size, UINT growBytes) {
    (void)growBytes;
    data_.assign(buffer, buffer + size);
    position_ = 0;
}

std::vector<BYTE> CMemFile::Detach() {
    std::vector<BYTE> out;
    // Swapping hands the storage over without copying the bytes.
    out.swap(data_);
    position_ = 0;
    return out;
}
