#pragma once
// The per-user preferences file: settings too long or too many for the registry (the builders'
// field labels, lists of table names), kept as keyed records that are only ever appended. A
// record is replaced by rewriting the file without the old one and appending the new one.
//
// On disk, with no header and no padding, each record is: tag (32-bit, little-endian; a
// four-character code 'FldT' is 0x466C6454, so its bytes read "TdlF"), kind (16-bit), length
// (32-bit) and that many data bytes. The data of a keyed record is a 129-byte key area (the key,
// NUL-terminated) followed by the value text, its NUL and one further zero byte.
//
// The file is "<login>.prf" in the per-user configuration folder ("zeltaEditor.prf" when the
// login name cannot be used). Callers open one object, do one lookup or one replacement and
// close it again. User-interface thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/afx_file.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/user_message.h"

constexpr uint32_t kPreferenceTagFieldLabel = 0x466C6454;  // 'FldT'
constexpr uint32_t kPreferenceTagTableList = 0x6D54626C;   // 'mTbl'
constexpr uint16_t kPreferenceKindText = 1;

// Size of the key area at the start of a keyed record's data; keys are at most one less.
constexpr uint32_t kPreferenceKeyAreaSize = 129;
constexpr uint32_t kPreferenceMaxKeyLength = kPreferenceKeyAreaSize - 1;
// Message asking whether to take over the preferences file of version 2.02.
constexpr UINT IDS_CONVERT_OLD_PREFERENCES = 61348;

// A record as read from or appended to the file.
struct PreferenceRecord {
    uint32_t tag = 0;
    uint16_t kind = 0;
    std::vector<BYTE> data;
};

// The on-disk bytes of a record (header and data).
std::vector<BYTE> EncodePreferenceRecord(const PreferenceRecord& record);

// The data of a keyed record: the key in a zero-filled 129-byte area, the value, its NUL and
// one further zero byte. nullopt for a key longer than 128 characters, which would not fit.
std::optional<std::vector<BYTE>> MakeKeyedPreferenceData(const char* key, const char* value);

// Replaces the keyed records of the tag and key by one holding the value (kind 1); false, with
// nothing changed, for a key over 128 characters, and false when the file cannot be rewritten
// or opened.
bool ReplaceKeyedPreferenceRecord(uint32_t tag, const char* key, const char* value);

class CPreferencesFile : public CFile {
public:
    CPreferencesFile() = default;
    ~CPreferencesFile() override;

    // The per-user configuration folder in stored form, without a trailing separator; empty
    // when it cannot be named in the code page.
    CString GetDirectory();
    // The file's path, set by the name rules on first use.
    CString GetPath();

    // Opens the file for reading and writing, creating it (and its folder) when missing.
    bool EnsureOpen();
    // Flushes and closes; nothing happens when the file is not open.
    void Close() override;

    // The record at the current position; nothing at the end of the file or when the record
    // is not there whole (a header or data cut short, a length beyond the file's end).
    std::optional<PreferenceRecord> ReadRecord();
    bool AppendRecord(const PreferenceRecord& record);
    // Appends the whole content of the block (GlobalSize); nothing for a null or empty block.
    bool AppendRecordFromHandle(uint32_t tag, HGLOBAL block, uint16_t kind);

    // The first record of the tag from the current position on. The data comes in a new
    // movable block one zero byte longer than the data, freed by the caller.
    bool FindRecord(uint32_t tag, HGLOBAL& data, uint16_t& kind);
    // Searches the whole file; the last record of the tag whose key (its data up to the first
    // NUL) equals the key, case counting, wins.
    bool FindKeyedRecord(uint32_t tag, const char* key, HGLOBAL& data, uint16_t& kind);
    // Rewrites the file without the records of the tag and key, keeping the order of the
    // others; the file is closed afterwards. Throws CFileException* when the rewritten file
    // cannot replace this one.
    bool RemoveKeyedRecords(uint32_t tag, const char* key);

    // Start-up: offers to take over the version 2.02 file "Zelta_Editor_Prefs" of the folder
    // (the Yes/No question asked through `ask`), or deletes it when the user declines.
    void MigrateOldPreferencesFile(const CallerPrompt& ask);

private:
    // A second object working on the named file of the same folder.
    explicit CPreferencesFile(const CString& path) : m_strPath(path) {}

    // The end of the last whole record reachable from the start.
    ULONGLONG WholeRecordsEnd();
    // Moves the bytes from `from` to the end into "<file>.damaged" and cuts the file there.
    void CutDamagedTail(ULONGLONG from);

    CString m_strPath;
    CString m_strDirectory;
};
