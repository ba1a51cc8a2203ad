/*
 * Stores a user's preferences as a plain sequence of records, each a fixed header followed by its
 * data, in one file named after the login. There is no index: a lookup reads record after record,
 * and of several with the same key the last one counts. Removing a key rewrites the file through a
 * temporary one that is renamed over it, and replacing a key is a removal followed by an append.
 * An append first makes sure that the file ends with a whole record.
 */
#include "studio/shell/core/preferences_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "platform/core/global_memory.h"
#include "platform/registry/locations.h"
#include "studio/shell/core/shell_memory.h"

namespace {

// Four bytes of tag, two of kind and four of data length, each with the lowest byte first. The
// encoder and ReadRecord must keep to the same layout.
constexpr UINT kHeaderSize = 10;  // tag, kind, length
constexpr const char* kDefaultFileName = "zeltaEditor";
constexpr const char* kTemporaryFileName = "\\Temp_Prefs";
constexpr const char* kOldFileName = "\\Zelta_Editor_Prefs";
constexpr const char* kDamagedSuffix = ".damaged";

constexpr const char* kConvertOldPreferencesText =
    "A 2.02 version of the Corvane Studio preferences file has been found. Do you want Corvane "
    "Studio to convert this file to the new format? Click Yes to convert the file; click No to "
    "delete the old preferences file, including all of your HTML snippets.";

uint32_t ReadUInt32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The reverse of ReadUInt32: 258 is written as 2, 1, 0, 0 whatever the machine's byte order.
void PutUInt32(std::vector<BYTE>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>(value >> shift));
}

// The login name when it can stand in a file name of the folder: the name is the user's own,
// but it still must not lead the path elsewhere.
std::string LoginName() {
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_name == nullptr)
        return {};
    // The entry's strings live in the local buffer, so the name is copied out. An empty result
    // makes GetPath use the default name.
    std::string name = found->pw_name;
    if (name.empty() || name.size() > 254 || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        return {};
    std::optional<std::string> stored = StoredNameOf(name);
    return stored ? *stored : std::string();
}

// The whole content of a movable block, copied out.
std::vector<BYTE> CopyBlock(HGLOBAL block) {
    std::vector<BYTE> bytes;
    const SIZE_T size = block ? GlobalSize(block) : 0;
    if (size == 0)
        return bytes;
    if (const auto* p = static_cast<const BYTE*>(GlobalLock(block))) {
        bytes.assign(p, p + size);
        GlobalUnlock(block);
    }
    return bytes;
}

bool KeyEquals(const std::vector<BYTE>& data, const char* key) {
    const size_t keyLength = std::strlen(key);
    const auto nul = std::find(data.begin(), data.end(), BYTE{0});
    const size_t recordKeyLength = static_cast<size_t>(nul - data.begin());
    // The key ends at the first zero byte, or at the end of the data when there is none. Testing
    // the lengths first keeps the comparison inside the data and keeps "ab" from matching "abc".
    return recordKeyLength == keyLength && std::memcmp(data.data(), key, keyLength) == 0;
}

bool FileExists(const CString& path) {
    CFileStatus status;
    return CFile::GetStatus(path, status) && (status.m_attribute & CFile::directory) == 0;
}

}  // namespace

std::vector<BYTE> EncodePreferenceRecord(const PreferenceRecord& record) {
    std::vector<BYTE> bytes;
    bytes.reserve(kHeaderSize + record.data.size());
    PutUInt32(bytes, record.tag);
    bytes.push_back(static_cast<BYTE>(record.kind));
    bytes.push_back(static_cast<BYTE>(record.kind >> 8));
    PutUInt32(bytes, static_cast<uint32_t>(record.data.size()));
    bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    return bytes;
}

std::optional<std::vector<BYTE>> MakeKeyedPreferenceData(const char* key, const char* value) {
    const size_t keyLength = std::strlen(key);
    if (keyLength > kPreferenceMaxKeyLength)
        return std::nullopt;
    // Two zero bytes follow the value, its own NUL and the one that ends the record: a value of 3
    // characters takes the key area plus 5 bytes.
    const size_t valueLength = std::strlen(value);
    // Zeros after the key's NUL, so nothing of the caller's memory reaches the file.
    std::vector<BYTE> data(kPreferenceKeyAreaSize + valueLength + 2, 0);
    std::memcpy(data.data(), key, keyLength);
    std::memcpy(data.data() + kPreferenceKeyAreaSize, value, valueLength);
    return data;
}

bool ReplaceKeyedPreferenceRecord(uint32_t tag, const char* key, const char* value) {
    // Checked before the old records go: a key the key area cannot hold is never cut to one
    // that another owner may use.
    const std::optional<std::vector<BYTE>> data = MakeKeyedPreferenceData(key, value);
    if (!data)
        return false;
    // RemoveKeyedRecords returns with the file closed and replaced, so a second object opens the
    // new file for the append. Its rename can throw, which the catch turns into false.
    try {
        CPreferencesFile file;
        if (!file.RemoveKeyedRecords(tag, key))
            return false;
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
    CPreferencesFile file;
    if (!file.EnsureOpen())
        return false;
    // The block adds the final zero byte of the record itself.
    HLOCAL block = nullptr;
    if (CopyToMovableMemory(data->data(), data->size() - 1, &block) == nullptr)
        return false;
    const bool written = file.AppendRecordFromHandle(tag, block, kPreferenceKindText);
    file.Close();
    GlobalFree(block);
    return written;
}

CPreferencesFile::~CPreferencesFile() {
    // Abort closes without throwing, which matters because a destructor may run while an exception
    // is on its way.
    if (IsOpen())
        Abort();
}

CString CPreferencesFile::GetDirectory() {
    if (m_strDirectory.IsEmpty())
        m_strDirectory = ToStoredPath(corvane::ConfigDir()).c_str();
    return m_strDirectory;
}

CString CPreferencesFile::GetPath() {
    if (m_strPath.IsEmpty()) {
        const CString directory = GetDirectory();
        if (directory.IsEmpty())
            return m_strPath;
        std::string name = LoginName();
        if (name.empty())
            name = kDefaultFileName;
        // Kept for later calls: the user "anna" gets "anna.prf" in the configuration folder.
        // Without a folder nothing is kept, and the next call tries again.
        m_strPath = directory + "\\" + name.c_str() + ".prf";
    }
    return m_strPath;
}

bool CPreferencesFile::EnsureOpen() {
    if (IsOpen())
        return true;
    const CString path = GetPath();
    if (path.IsEmpty())
        return false;
    // The plain open comes first because modeCreate empties an existing file.
    if (CFile::Open(path, modeReadWrite | typeBinary))
        return true;
    corvane::EnsureDirectory(corvane::ConfigDir());
    return CFile::Open(path, modeCreate | modeReadWrite | typeBinary) != FALSE;
}

void CPreferencesFile::Close() {
    if (!IsOpen())
        return;
    try {
        CFile::Flush();
        CFile::Close();
    } catch (CFileException* e) {
        e->Delete();
        Abort();
    }
}

// Reads from the current position and, on success, leaves it just after the record. The end of the
// file, a cut header, an impossible length and a read error all give the same empty result, so
// callers cannot tell them apart.
std::optional<PreferenceRecord> CPreferencesFile::ReadRecord() {
    if (!EnsureOpen())
        return std::nullopt;
    try {
        BYTE header[kHeaderSize];
        if (Read(header, kHeaderSize) != kHeaderSize)
            return std::nullopt;
        PreferenceRecord record;
        record.tag = ReadUInt32(header);
        record.kind = static_cast<uint16_t>(header[4] | header[5] << 8);
        const uint32_t length = ReadUInt32(header + 6);
        // A length the file cannot hold is damage: nothing is allocated for it.
        if (length > GetLength() - GetPosition())
            return std::nullopt;
        record.data.resize(length);
        if (length > 0 && Read(record.data.data(), length) != length)
            return std::nullopt;
        return record;
    } catch (CFileException* e) {
        e->Delete();
        return std::nullopt;
    }
}

ULONGLONG CPreferencesFile::WholeRecordsEnd() {
    SeekToBegin();
    ULONGLONG end = 0;
    // The end moves only after a whole record: records of 30 and 25 bytes followed by 4 stray
    // bytes give 55 in a file of 59. The file position has moved too, so callers must seek before
    // they read or write.
    while (ReadRecord())
        end = GetPosition();
    return end;
}

void CPreferencesFile::CutDamagedTail(ULONGLONG from) {
    const ULONGLONG length = GetLength();
    if (from >= length)
        return;
    std::vector<BYTE> tail(static_cast<size_t>(length - from));
    Seek(static_cast<LONGLONG>(from), begin);
    if (Read(tail.data(), static_cast<UINT>(tail.size())) != tail.size())
        return;
    // Appended, so that the bytes of an earlier repair are kept too.
    CFile damaged;
    if (!damaged.Open(GetPath() + kDamagedSuffix,
                      modeCreate | modeNoTruncate | modeWrite | typeBinary))
        return;
    damaged.SeekToEnd();
    damaged.Write(tail.data(), static_cast<UINT>(tail.size()));
    damaged.Flush();
    damaged.Close();
    // Cut only once the tail is written and closed elsewhere. The earlier returns leave the old
    // length in place, which is how AppendRecord learns that the repair failed.
    SetLength(from);
}

bool CPreferencesFile::AppendRecord(const PreferenceRecord& record) {
    if (!EnsureOpen())
        return false;
    try {
        // A record cut short at the end would swallow every record appended after it.
        const ULONGLONG end = WholeRecordsEnd();
        if (end < GetLength()) {
            CutDamagedTail(end);
            if (GetLength() != end)
                return false;
        }
        const std::vector<BYTE> bytes = EncodePreferenceRecord(record);
        SeekToEnd();
        Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return true;
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}

bool CPreferencesFile::AppendRecordFromHandle(uint32_t tag, HGLOBAL block, uint16_t kind) {
    PreferenceRecord record;
    record.tag = tag;
    record.kind = kind;
    record.data = CopyBlock(block);
    if (record.data.empty())
        return false;
    return AppendRecord(record);
}

// Goes on from the current position, so repeated calls walk through the matches one by one; a
// search of the whole file must seek to its start first. On success the caller owns the block and
// frees it with GlobalFree.
bool CPreferencesFile::FindRecord(uint32_t tag, HGLOBAL& data, uint16_t& kind) {
    kind = 0;
    data = nullptr;
    if (!EnsureOpen())
        return false;
    while (std::optional<PreferenceRecord> record = ReadRecord()) {
        if (record->tag != tag)
            continue;
        // One zero byte longer than the data, so that it always ends with a NUL.
        HLOCAL block = nullptr;
        data = CopyToMovableMemory(record->data.data(), record->data.size(), &block);
        if (data == nullptr)
            return false;
        kind = record->kind;
        return true;
    }
    return false;
}

bool CPreferencesFile::FindKeyedRecord(uint32_t tag, const char* key, HGLOBAL& data,
                                       uint16_t& kind) {
    kind = 0;
    data = nullptr;
    if (!EnsureOpen())
        return false;
    try {
        SeekToBegin();
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
    HGLOBAL block = nullptr;
    uint16_t blockKind = 0;
    // Reads on to the end and keeps the last match, freeing the one it replaces. Blocks with
    // another key are freed at once, so one block at most is left for the caller.
    while (FindRecord(tag, block, blockKind)) {
        if (KeyEquals(CopyBlock(block), key)) {
            if (data != nullptr)
                GlobalFree(data);
            data = block;
            kind = blockKind;
        } else {
            GlobalFree(block);
        }
    }
    return data != nullptr;
}

bool CPreferencesFile::RemoveKeyedRecords(uint32_t tag, const char* key) {
    if (!EnsureOpen())
        return false;
    CPreferencesFile temporary(GetDirectory() + kTemporaryFileName);
    // Started empty: what an interrupted rewrite left there must not come back.
    if (!temporary.CFile::Open(temporary.m_strPath, modeCreate | modeReadWrite | typeBinary))
        return false;
    try {
        SeekToBegin();
        while (std::optional<PreferenceRecord> record = ReadRecord()) {
            // Tag and key must both match: a record with the same key under another tag is carried
            // over.
            if (record->tag == tag && KeyEquals(record->data, key))
                continue;
            const std::vector<BYTE> bytes = EncodePreferenceRecord(*record);
            temporary.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        }
        // Bytes after the last whole record are not carried over; they are kept aside.
        CutDamagedTail(WholeRecordsEnd());
        // CFile's own Close is called further down because the override swallows errors. A failure
        // has to reach the catch, or an incomplete temporary file would replace the preferences.
        temporary.CFile::Flush();
        temporary.CFile::Close();
    } catch (CFileException* e) {
        e->Delete();
        temporary.Abort();
        CFile::Remove(temporary.m_strPath);
        return false;
    }
    // Closed before the rename, since an open handle would stay on the replaced file; the next
    // EnsureOpen opens the new one.
    Close();
    // The rename replaces the file in one step, so no moment exists without it.
    CFile::Rename(temporary.m_strPath, m_strPath);
    return true;
}

void CPreferencesFile::MigrateOldPreferencesFile(const CallerPrompt& ask) {
    const CString oldPath = GetDirectory() + kOldFileName;
    if (GetDirectory().IsEmpty() || !FileExists(oldPath))
        return;
    {
        CFile old;
        // A trial opening, so that the user is not asked about a file that cannot be read.
        if (!old.Open(oldPath, modeRead | typeBinary))
            return;
        old.Abort();
    }
    const CString path = GetPath();
    CString text;
    if (!text.LoadString(IDS_CONVERT_OLD_PREFERENCES))
        text = kConvertOldPreferencesText;
    const CUserMessage question{text, MB_YESNO | MB_ICONINFORMATION, IDS_CONVERT_OLD_PREFERENCES};
    if (AskCaller(ask, question) == IDYES) {
        // The old file takes the current name with its bytes unchanged. Closing first makes the
        // next access open the moved file.
        Close();
        // Renamed over the current file rather than deleting it first, so a failed move
        // leaves the user's current preferences in place.
        CFile::Rename(oldPath, path);
    } else {
        // Reached for any answer but IDYES, so the prompt must return exactly that to keep the old
        // content.
        CFile::Remove(oldPath);
    }
}
