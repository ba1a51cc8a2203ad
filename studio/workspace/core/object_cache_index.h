#pragma once
// CCacheManager: the index of the object cache, the file Index.dat in the Cache folder of the
// data folder. It remembers from one run to the next which objects and object groups the
// Objects tab holds: one fixed-size block per slot (key, data file name, caption, parent key,
// time stamp and two icons), and an allocation bitmap. Every change is written at once.
//
// File form (integers little-endian): a 34-byte header ("CSIDX" NUL, header size 34, record
// size 692, capacity, version 0x00010004, 12 zero bytes), the bitmap of ceil(capacity / 8)
// bytes (bit i mod 8 of byte i div 8 set for a slot in use), then 4,788 bytes per slot: the
// 692-byte record, a 32-bit icon flags word (bit 0 large, bit 1 small) and the icon images
// (CImageList streams) named by the flags; zeros fill the rest of the block. The record's two
// icon handle fields are written as zeros. An image that does not fit in what the block leaves
// is left out with its flag clear. A parent key of 127 characters or more, cut in the record,
// is also written whole in the last 388 bytes of the block, which the images then leave free.
//
// A group slot is a slot without data file; the objects shown under a group name it by their
// parent key, so such a group slot is never the one reused when the index is full.
//
// Texts are Windows-1252 bytes. GUI thread; one process-wide lock guards every opening of the
// index file.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CFile;

namespace MetaObj {
class CAddObjectInfo;
}

class CCacheManager : public CObject {
public:
    static constexpr int kHeaderSize = 34;
    static constexpr int kRecordSize = 692;
    static constexpr int kBlockSize = 4788;
    static constexpr uint32_t kVersion = 0x00010004;
    static constexpr int kKeySize = 388;
    static constexpr int kFileNameSize = 32;
    static constexpr int kCaptionSize = 128;
    static constexpr int kParentKeySize = 128;
    // What a block leaves for the icon images behind the record and the flags word.
    static constexpr int kIconSpace = kBlockSize - kRecordSize - 4;
    static constexpr int kDefaultCapacity = 2048;
    // More slots than anyone keeps; a damaged capacity field cannot ask for more.
    static constexpr int kMaxCapacity = 1 << 20;

    CCacheManager();
    ~CCacheManager() override;
    CCacheManager(const CCacheManager&) = delete;
    CCacheManager& operator=(const CCacheManager&) = delete;

    // The index in the Cache folder of a data folder (corvane::DataDir() in the studio).
    static CString IndexPathIn(const char* dataFolder);

    // The capacity of an index made new (the profile's CacheSize); an existing index keeps its
    // own. Clamped to 0 .. kMaxCapacity.
    void SetConfiguredCapacity(int capacity);
    // FALSE: a full index refuses new slots instead of reusing the oldest.
    void SetReplacementAllowed(BOOL allowed) { m_bReplacementAllowed = allowed; }
    // The seconds since 1970 that stamp stored slots (tests fix them); null: the system clock.
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    // Opens the index, creating the cache folder when missing. A missing index is created; one
    // of another version is replaced after every file of the cache folder is deleted; one whose
    // header cannot be read is kept as "Index.dat.damaged" and replaced, no data file deleted.
    // Null prefix or extension keep the current ones. FALSE when no index could be opened or
    // made (the index then has no capacity and stores nothing).
    BOOL Open(const char* indexPath, const char* prefix = nullptr, const char* extension = nullptr);

    // The first slot in use whose key is key as stored (cut to 387 characters), compared
    // exactly; -1 when none, or for a null key.
    int FindSlot(const char* key) const;
    // Stores or replaces the slot of key and writes it. A group slot (withoutDataFile) has no
    // data file. When no slot is free the oldest is reused and its data file deleted. FALSE
    // when no slot can be had or the file cannot be written.
    BOOL StoreSlot(const char* key, const char* caption, const char* parentKey, HICON largeIcon,
                   HICON smallIcon, BOOL withoutDataFile);
    // FALSE when no slot has the key or the record cannot be written.
    BOOL SetSlotCaption(const char* key, const char* caption);
    // Frees the slot of key and deletes its data file; nothing for an unknown key.
    void RemoveSlot(const char* key);
    // The slot's texts and icons (the icons stay the index's); FALSE for a free slot or an
    // index out of range. Null pointers are skipped.
    BOOL GetSlot(int index, CString* key, CString* caption, CString* parentKey, HICON* largeIcon,
                 HICON* smallIcon, CString* dataFilePath) const;
    // The full path of the data file of key's slot; FALSE when no slot has the key.
    BOOL GetFilePath(const char* key, CString* path) const;
    // The cache folder, "/" and the slot's data file name; empty for a slot without one.
    void GetSlotFilePath(int index, CString* path) const;
    // Stores the description's group slot (when it names a group not stored yet) and its
    // object slot; the result is the object slot's.
    BOOL AddObjectInfo(const MetaObj::CAddObjectInfo* info);
    // The index path up to its last separator.
    void GetCacheFolder(CString* folder) const;
    int GetCapacity() const;
    // Destroys every slot and its icons and forgets the header.
    void FreeSlots();

private:
    struct Slot;

    BOOL CheckVersion(bool* headerRead) const;
    BOOL CreateIndex();
    BOOL LoadIndex();
    void LoadSlot(CFile& file, uint64_t fileLength, int index);
    int FindFreeOrOldestSlot(const CString& keepKey) const;
    CString MakeUniqueFileName() const;
    void PurgeFolder() const;
    BOOL KeepDamagedIndex() const;
    void WriteBitmap(CFile* file);
    void SetBit(int index, bool used);
    bool IsUsed(int index) const;
    std::vector<BYTE> RecordBytes(const Slot& slot) const;
    int64_t Now() const;

    BYTE m_header[kHeaderSize] = {};
    std::vector<BYTE> m_bitmap;
    std::vector<std::unique_ptr<Slot>> m_slots;
    CString m_strIndexPath;
    CString m_strPrefix = "tc";
    CString m_strExtension;
    int m_nConfiguredCapacity = kDefaultCapacity;
    BOOL m_bReplacementAllowed = TRUE;
    std::function<int64_t()> m_clock;
};
