/*
 * Keeps a table of slots in memory and mirrors it in one index file, so that a key leads to a
 * caption, a group, icons and a data file name. Open comes first: it loads, creates or replaces
 * the file, and without it there are no slots and stores are refused. StoreSlot picks a slot,
 * writes its block and the bitmap, and swaps the new slot into memory last, while lookups read
 * memory alone. Bitmap and slot vector describe the same indices and have to change together. File
 * exceptions become return values, except in WriteBitmap, which leaves them to its callers.
 */
#include "studio/workspace/core/object_cache_index.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "foundation/byte_order.h"
#include "metaobj/handler.h"
#include "platform/core/afx_exception.h"
#include "platform/core/afx_file.h"
#include "platform/core/file_api.h"
#include "platform/registry/locations.h"
#include "studio/workspace/core/project_icons.h"

namespace {

// Six bytes with the NUL; sizeof this array is the length copied and compared, and the next header
// field starts at offset 6.
constexpr char kMagic[6] = {'C', 'S', 'I', 'D', 'X', '\0'};
// The offsets add up from the field sizes: 388 + 32 = 420, + 128 = 548, + 128 = 676, and eight
// bytes of time leave 684 to 691 for the two handle fields. Changing a field size means changing
// these as well as kVersion, since files already written keep the old layout.
constexpr int kKeyOffset = 0;
constexpr int kFileNameOffset = 388;
constexpr int kCaptionOffset = 420;
constexpr int kParentKeyOffset = 548;
constexpr int kTimeOffset = 676;
// A parent key that fills its field is also kept whole at the end of the block, where the
// images never reach then; readers that know only the record see it cut as before.
constexpr int kWholeParentKeyOffset = CCacheManager::kBlockSize - CCacheManager::kKeySize;
constexpr DWORD kLargeIconFlag = 0x1;
constexpr DWORD kSmallIconFlag = 0x2;

// Every opening of the index file, from any instance.
std::recursive_mutex& IndexLock() {
    // Recursive because StoreSlot holds the lock while it calls WriteBitmap, which takes it again;
    // a plain mutex would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

// Copies at most size - 1 bytes and terminates.
void CopyText(char* field, int size, const char* text) {
    // Zeroed in full because RecordBytes copies whole fields: the tail of a longer earlier text
    // would otherwise reach the file. A null text gives an empty field.
    std::memset(field, 0, static_cast<size_t>(size));
    if (text != nullptr)
        std::strncpy(field, text, static_cast<size_t>(size - 1));
}

// A text field read from the file, cut at its NUL or at its end.
void ReadText(char* field, int size, const BYTE* from) {
    // The last byte is overwritten whatever the file held, so later string calls stop inside the
    // field even when the stored text has no NUL.
    std::memcpy(field, from, static_cast<size_t>(size));
    field[size - 1] = '\0';
}

// The key as a slot keeps it: keys are compared in that form, so that a key too long for the
// record still finds its own slot.
std::string StoredKey(const char* key) {
    // A key of 400 characters becomes its first 387, so keys that agree that far count as the same
    // key. The key must not be null.
    return std::string(key).substr(0, CCacheManager::kKeySize - 1);
}

// A name that stays inside the cache folder.
bool IsPlainFileName(const char* name) {
    // An empty name passes, and has to: group slots have no data file, and LoadSlot puts their
    // name through this test too.
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool FileExists(const std::string& path) {
    // The error_code form makes a failing query count as "no file" instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The icon as a stream and the copy read back from it (see CProjectIconOperations); nothing
// without the icon operations.
std::vector<BYTE> IconStream(HICON icon, bool large, HICON* copy) {
    *copy = nullptr;
    // The slot keeps the copy and later destroys it; the icon passed in is not stored, so it
    // remains the caller's.
    CProjectIconOperations* operations = GetProjectIconOperations();
    if (icon == nullptr || operations == nullptr)
        return {};
    const int side = large ? operations->LargeIconSide() : operations->SmallIconSide();
    return operations->WriteIconStream(icon, side, copy);
}

HICON ReadIcon(CMemFile& file) {
    // Without icon operations this gives null, which LoadSlot treats like an unreadable image: a
    // full block then keeps its slot without icons.
    CProjectIconOperations* operations = GetProjectIconOperations();
    return operations != nullptr ? operations->ReadIconStream(file) : nullptr;
}

// Clearing the handle keeps the Slot destructor from destroying the same icon a second time.
void FreeIcon(HICON& icon) {
    DestroyProjectIcon(icon);
    icon = nullptr;
}

}  // namespace

// One slot as held in memory, each text terminated inside its field. It owns both icons, so it
// lives behind a unique_ptr and changes place by moving the pointer; a copied Slot would destroy
// the handles twice.
struct CCacheManager::Slot {
    char key[kKeySize] = {};
    char dataFile[kFileNameSize] = {};
    char caption[kCaptionSize] = {};
    char parentKey[kKeySize] = {};  // the record's field holds kParentKeySize - 1 of it
    int64_t timeStamp = 0;
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;

    ~Slot() {
        FreeIcon(largeIcon);
        FreeIcon(smallIcon);
    }
};

CCacheManager::CCacheManager() = default;

CCacheManager::~CCacheManager() {
    FreeSlots();
}

CString CCacheManager::IndexPathIn(const char* dataFolder) {
    CString path = dataFolder != nullptr ? dataFolder : "";
    path += "/Cache/Index.dat";
    return path;
}

// The value is read when CreateIndex runs, so it has to be set before Open. Zero is allowed and
// gives an index that refuses every store.
void CCacheManager::SetConfiguredCapacity(int capacity) {
    m_nConfiguredCapacity = std::clamp(capacity, 0, kMaxCapacity);
}

int64_t CCacheManager::Now() const {
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

// This is the capacity of the index now loaded, not the configured one; it is 0 before Open and
// after FreeSlots.
int CCacheManager::GetCapacity() const {
    return static_cast<int>(m_slots.size());
}

void CCacheManager::GetCacheFolder(CString* folder) const {
    if (folder == nullptr)
        return;
    // Either kind of separator counts, so "data/Cache/Index.dat" gives "data/Cache". A path
    // without one gives an empty folder, which Open refuses.
    const std::string path = m_strIndexPath.GetString();
    const size_t cut = path.find_last_of("/\\");
    *folder = cut == std::string::npos ? "" : path.substr(0, cut).c_str();
}

// Clearing the vector runs the Slot destructors, so icon handles obtained through GetSlot are dead
// afterwards. Path, prefix and extension stay.
void CCacheManager::FreeSlots() {
    m_slots.clear();
    m_bitmap.clear();
    std::memset(m_header, 0, sizeof m_header);
}

// Slot 10 is bit 2 of byte 1, mask 4. The range test comes first, so the -1 of a failed FindSlot
// gives false without touching the bitmap.
bool CCacheManager::IsUsed(int index) const {
    return index >= 0 && index < GetCapacity() &&
           (m_bitmap[static_cast<size_t>(index / 8)] & (1u << (index % 8))) != 0;
}

// Changes memory only; the file follows with the next WriteBitmap. There is no range check, so
// index must be below the capacity.
void CCacheManager::SetBit(int index, bool used) {
    BYTE& byte = m_bitmap[static_cast<size_t>(index / 8)];
    byte = used ? BYTE(byte | (1u << (index % 8))) : BYTE(byte & ~(1u << (index % 8)));
}

BOOL CCacheManager::Open(const char* indexPath, const char* prefix, const char* extension) {
    m_strIndexPath = indexPath != nullptr ? indexPath : "";
    if (prefix != nullptr)
        m_strPrefix = prefix;
    if (extension != nullptr)
        m_strExtension = extension;
    // Dropped before anything can fail, so that a failed Open leaves no slots of the previous
    // index under the new path.
    FreeSlots();
    CString folder;
    GetCacheFolder(&folder);
    if (folder.IsEmpty() || !corvane::EnsureDirectory(folder.GetString()))
        return FALSE;

    std::error_code error;
    if (!std::filesystem::exists(m_strIndexPath.GetString(), error))
        return CreateIndex();
    // headerRead separates "another version" from "could not be read". Without it a file that
    // merely failed to open would cost all the data files in the folder.
    bool headerRead = false;
    const BOOL rightVersion = CheckVersion(&headerRead);
    if (headerRead && !rightVersion) {
        PurgeFolder();
        return CreateIndex();
    }
    // LoadIndex can still refuse a file of the right version, for its magic, its sizes, its
    // capacity or a short bitmap; it is then set aside like one with an unreadable header.
    if (headerRead && LoadIndex())
        return TRUE;
    // A header that cannot be read says nothing of the data files: keep them, and the index
    // for whoever wants to look at it.
    FreeSlots();
    // The order matters: if the rename fails, CreateIndex does not run, because its modeCreate
    // would empty the very file that was to be kept.
    return KeepDamagedIndex() && CreateIndex();
}

// headerRead tells whether all 34 bytes arrived, the result whether the version at offset 18
// matches as well. The magic is not looked at here; LoadIndex checks it.
BOOL CCacheManager::CheckVersion(bool* headerRead) const {
    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    *headerRead = false;
    CFile file;
    if (!file.Open(m_strIndexPath, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    BYTE header[kHeaderSize];
    UINT got = 0;
    try {
        got = file.Read(header, sizeof header);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    *headerRead = got == sizeof header;
    return *headerRead && GetLittleEndian32(header + 18) == kVersion;
}

BOOL CCacheManager::KeepDamagedIndex() const {
    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    std::error_code error;
    std::filesystem::rename(m_strIndexPath.GetString(),
                            std::string(m_strIndexPath.GetString()) + ".damaged", error);
    return !error;
}

// Writes the header and an empty bitmap; the blocks are added as StoreSlot writes them. With
// capacity 2048 the new file has 34 + 256 = 290 bytes.
BOOL CCacheManager::CreateIndex() {
    FreeSlots();
    const int capacity = m_nConfiguredCapacity;
    std::memcpy(m_header, kMagic, sizeof kMagic);
    PutLittleEndian32(m_header + 6, kHeaderSize);
    PutLittleEndian32(m_header + 10, kRecordSize);
    PutLittleEndian32(m_header + 14, static_cast<uint32_t>(capacity));
    PutLittleEndian32(m_header + 18, kVersion);
    // Rounded up to whole bytes: 10 slots need (10 + 7) / 8 = 2.
    std::vector<BYTE> bitmap(static_cast<size_t>((capacity + 7) / 8), 0);

    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    try {
        CFile file(m_strIndexPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(m_header, kHeaderSize);
        if (!bitmap.empty())
            file.Write(bitmap.data(), static_cast<UINT>(bitmap.size()));
        file.Close();
    } catch (CException* e) {
        e->Delete();
        FreeSlots();
        return FALSE;
    }
    // Set after the file is written and closed, so a failed creation leaves capacity 0 rather than
    // slots without a file behind them.
    m_bitmap = std::move(bitmap);
    m_slots.resize(static_cast<size_t>(capacity));
    return TRUE;
}

BOOL CCacheManager::LoadIndex() {
    FreeSlots();
    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    CFile file;
    if (!file.Open(m_strIndexPath, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    try {
        BYTE header[kHeaderSize];
        if (file.Read(header, sizeof header) != sizeof header ||
            std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
            GetLittleEndian32(header + 6) != kHeaderSize ||
            GetLittleEndian32(header + 10) != kRecordSize)
            return FALSE;
        // Checked against the maximum before it sizes the bitmap and the slot vector, and held in
        // 64 bits so that adding 7 cannot wrap.
        const uint64_t capacity = GetLittleEndian32(header + 14);
        if (capacity > uint64_t(kMaxCapacity))
            return FALSE;
        std::vector<BYTE> bitmap(static_cast<size_t>((capacity + 7) / 8), 0);
        if (!bitmap.empty() &&
            file.Read(bitmap.data(), static_cast<UINT>(bitmap.size())) != bitmap.size())
            return FALSE;
        // The members are filled once header and bitmap have passed; the early returns above leave
        // the empty state made by FreeSlots.
        std::memcpy(m_header, header, sizeof header);
        m_bitmap = std::move(bitmap);
        m_slots.resize(static_cast<size_t>(capacity));
        const ULONGLONG length = file.GetLength();
        for (int i = 0; i < GetCapacity(); ++i) {
            if (IsUsed(i))
                LoadSlot(file, length, i);
        }
    } catch (CException* e) {
        // A read error part way: the slots loaded so far stand, the rest count as free.
        e->Delete();
        for (int i = 0; i < GetCapacity(); ++i) {
            if (!m_slots[static_cast<size_t>(i)] && IsUsed(i))
                SetBit(i, false);
        }
    }
    return TRUE;
}

// Reads the block of a slot marked in use. A block cut short, or one whose data file name
// would lead out of the folder, leaves the slot free.
void CCacheManager::LoadSlot(CFile& file, uint64_t fileLength, int index) {
    // With capacity 2048, slot 3 starts at 34 + 256 + 3 * 4788 = 14654. StoreSlot and
    // SetSlotCaption work out the same position and must stay in step with this.
    const ULONGLONG start =
        ULONGLONG(kHeaderSize) + m_bitmap.size() + ULONGLONG(kBlockSize) * index;
    // The values are unsigned, so a start behind the end of the file has to be caught before
    // subtracting.
    const ULONGLONG available = fileLength > start ? fileLength - start : 0;
    std::vector<BYTE> block(static_cast<size_t>(std::min<ULONGLONG>(available, kBlockSize)));
    // Record and flags word, 696 bytes, are the least that will do. A block that ends there still
    // loads if no flag asks for an image.
    bool whole = block.size() >= size_t(kRecordSize) + 4;
    if (whole) {
        file.Seek(static_cast<LONGLONG>(start), CFile::begin);
        whole = file.Read(block.data(), static_cast<UINT>(block.size())) == block.size();
    }
    auto slot = std::make_unique<Slot>();
    if (whole) {
        ReadText(slot->key, kKeySize, block.data() + kKeyOffset);
        ReadText(slot->dataFile, kFileNameSize, block.data() + kFileNameOffset);
        ReadText(slot->caption, kCaptionSize, block.data() + kCaptionOffset);
        ReadText(slot->parentKey, kParentKeySize, block.data() + kParentKeyOffset);
        // 127 characters are all the field can hold, so a key of that length may have been cut.
        // The copy at the end of the block is used only if it begins with the same 127 characters;
        // otherwise those bytes are something else and the cut key stays.
        const size_t cut = std::strlen(slot->parentKey);
        if (cut == size_t(kParentKeySize - 1) && block.size() == size_t(kBlockSize)) {
            char whole[kKeySize];
            ReadText(whole, kKeySize, block.data() + kWholeParentKeyOffset);
            if (std::strncmp(whole, slot->parentKey, cut) == 0)
                std::memcpy(slot->parentKey, whole, sizeof whole);
        }
        slot->timeStamp = static_cast<int64_t>(GetLittleEndian64(block.data() + kTimeOffset));
        whole = IsPlainFileName(slot->dataFile);
    }
    if (whole) {
        // Both images come from one stream in the order StoreSlot placed them, large before small.
        // With the large flag clear, the small image is the first thing behind the flags.
        const DWORD flags = static_cast<DWORD>(GetLittleEndian32(block.data() + kRecordSize));
        // The images may not run past their own block.
        CMemFile images(block.data() + kRecordSize + 4,
                        static_cast<UINT>(block.size() - kRecordSize - 4));
        if (flags & kLargeIconFlag) {
            slot->largeIcon = ReadIcon(images);
            whole = slot->largeIcon != nullptr;
        }
        if (whole && (flags & kSmallIconFlag)) {
            slot->smallIcon = ReadIcon(images);
            whole = slot->smallIcon != nullptr;
        }
        // A whole block whose images do not read is damaged, not cut: keep the slot without
        // the icons rather than lose the object.
        if (!whole && block.size() == size_t(kBlockSize)) {
            FreeIcon(slot->largeIcon);
            FreeIcon(slot->smallIcon);
            whole = true;
        }
    }
    if (whole)
        m_slots[static_cast<size_t>(index)] = std::move(slot);
    else
        SetBit(index, false);
}

int CCacheManager::FindSlot(const char* key) const {
    if (key == nullptr)
        return -1;
    // A linear search over the slots in memory; the cut form is made once and compared with keys
    // that were cut the same way when stored.
    const std::string stored = StoredKey(key);
    for (int i = 0; i < GetCapacity(); ++i) {
        const Slot* slot = m_slots[static_cast<size_t>(i)].get();
        if (slot != nullptr && IsUsed(i) && stored == slot->key)
            return i;
    }
    return -1;
}

// A free slot, else the oldest that no other slot names as its group (nor keepKey, the group
// of the slot about to be stored): reusing a named group would leave its objects nowhere to
// be shown at the next start.
int CCacheManager::FindFreeOrOldestSlot(const CString& keepKey) const {
    // The lowest free index is taken, and replacement is considered only once every slot is in
    // use.
    for (int i = 0; i < GetCapacity(); ++i) {
        if (!IsUsed(i))
            return i;
    }
    if (!m_bReplacementAllowed)
        return -1;
    // Group keys in their stored form, so that they compare equal to slot keys. keepKey is needed
    // because AddObjectInfo stores a new group just before its object, when no slot names that
    // group yet.
    std::set<std::string> named;
    if (!keepKey.IsEmpty())
        named.insert(StoredKey(keepKey));
    for (const auto& slot : m_slots) {
        if (slot && slot->parentKey[0] != '\0')
            named.insert(slot->parentKey);
    }
    // The comparison is strict, so among equal times the lowest index goes first. The result stays
    // -1 when every slot is named as a group, and StoreSlot then fails.
    int oldest = -1;
    for (int i = 0; i < GetCapacity(); ++i) {
        const Slot* slot = m_slots[static_cast<size_t>(i)].get();
        if (slot == nullptr || named.count(slot->key) != 0)
            continue;
        if (oldest < 0 || slot->timeStamp < m_slots[static_cast<size_t>(oldest)]->timeStamp)
            oldest = i;
    }
    return oldest;
}

CString CCacheManager::MakeUniqueFileName() const {
    CString folder;
    GetCacheFolder(&folder);
    for (int attempt = 0; attempt < 50; ++attempt) {
        char temp[MAX_PATH] = {};
        // Given 0 as its number, GetTempFileName creates the file it names, hence the deletion
        // right after. Just the name is wanted: with extension "dat", "tc1A.tmp" becomes
        // "tc1A.dat".
        if (GetTempFileName(folder, m_strPrefix, 0, temp) == 0)
            return CString();
        DeleteFile(temp);
        std::string name = temp;
        name = name.substr(name.find_last_of("/\\") + 1);
        name = name.substr(0, name.rfind('.'));
        if (!m_strExtension.IsEmpty())
            name += "." + std::string(m_strExtension.GetString());
        // At most 31 characters fit the field; CopyText would cut a longer name, and the slot
        // would then point to a different file.
        if (name.size() >= size_t(kFileNameSize))
            return CString();
        // A name held by another slot whose file is not written yet is taken as well.
        const bool held = std::any_of(m_slots.begin(), m_slots.end(), [&](const auto& slot) {
            return slot && name == slot->dataFile;
        });
        if (!held && !FileExists(std::string(folder.GetString()) + "/" + name))
            return CString(name.c_str());
    }
    return CString();
}

std::vector<BYTE> CCacheManager::RecordBytes(const Slot& slot) const {
    std::vector<BYTE> record(kRecordSize, 0);
    std::memcpy(record.data() + kKeyOffset, slot.key, kKeySize);
    std::memcpy(record.data() + kFileNameOffset, slot.dataFile, kFileNameSize);
    std::memcpy(record.data() + kCaptionOffset, slot.caption, kCaptionSize);
    // The slot may hold up to 387 characters here. Copying 127 leaves the last byte of the field
    // zero, so the record has a terminated text.
    std::memcpy(record.data() + kParentKeyOffset, slot.parentKey, kParentKeySize - 1);
    PutLittleEndian64(record.data() + kTimeOffset, static_cast<uint64_t>(slot.timeStamp));
    // The two handle fields stay zero: a handle means nothing to the next run.
    return record;
}

// Throws CException* when the file cannot be opened or written, so callers need a handler. A file
// passed in must be open for writing, and its position is moved; null opens the index for this one
// write.
void CCacheManager::WriteBitmap(CFile* file) {
    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    if (file != nullptr) {
        file->Seek(kHeaderSize, CFile::begin);
        if (!m_bitmap.empty())
            file->Write(m_bitmap.data(), static_cast<UINT>(m_bitmap.size()));
        return;
    }
    CFile own(m_strIndexPath, CFile::modeReadWrite | CFile::modeNoTruncate | CFile::typeBinary);
    WriteBitmap(&own);
    own.Close();
}

BOOL CCacheManager::StoreSlot(const char* key, const char* caption, const char* parentKey,
                              HICON largeIcon, HICON smallIcon, BOOL withoutDataFile) {
    if (key == nullptr)
        return FALSE;
    // A known key keeps its place, even in a full index or with replacement switched off. From
    // here to the swap at the end, each failure returns with the old slot still in memory.
    int index = FindSlot(key);
    const bool sameKey = index >= 0;
    if (!sameKey)
        index = FindFreeOrOldestSlot(parentKey != nullptr ? parentKey : "");
    if (index < 0)
        return FALSE;
    Slot* old = IsUsed(index) ? m_slots[static_cast<size_t>(index)].get() : nullptr;

    auto slot = std::make_unique<Slot>();
    CopyText(slot->key, kKeySize, key);
    CopyText(slot->caption, kCaptionSize, caption);
    CopyText(slot->parentKey, kKeySize, parentKey);
    if (!withoutDataFile) {
        // The same key keeps its file name, so a data file already written still belongs to it. A
        // reused slot, or a former group slot without a file, gets a new name.
        CString name = sameKey && old != nullptr ? CString(old->dataFile) : CString();
        if (name.IsEmpty())
            name = MakeUniqueFileName();
        if (name.IsEmpty())
            return FALSE;
        CopyText(slot->dataFile, kFileNameSize, name);
    }
    // Storing a known key again makes it young for FindFreeOrOldestSlot; SetSlotCaption leaves the
    // time alone.
    slot->timeStamp = Now();

    // The block: record, flags, the images that fit in what the block leaves, zeros.
    std::vector<BYTE> block = RecordBytes(*slot);
    block.resize(kBlockSize, 0);
    const std::vector<BYTE> large = IconStream(largeIcon, true, &slot->largeIcon);
    const std::vector<BYTE> small = IconStream(smallIcon, false, &slot->smallIcon);
    DWORD flags = 0;
    size_t at = kRecordSize + 4;
    // The limit is 127 and not 128: a key of exactly 127 characters fits, but LoadSlot cannot tell
    // it from a cut one. The images must then end at 4400 instead of 4788.
    const bool wholeParentKey = std::strlen(slot->parentKey) >= size_t(kParentKeySize - 1);
    const size_t imagesEnd = wholeParentKey ? size_t(kWholeParentKeyOffset) : size_t(kBlockSize);
    if (wholeParentKey)
        std::memcpy(block.data() + kWholeParentKeyOffset, slot->parentKey, kKeySize);
    // Puts an image behind the previous one if it fits. After a large image of 2500 bytes, at is
    // 3196: a small one of 1300 fits below 4788 but not below 4400. Since at never passes
    // imagesEnd, the subtraction cannot wrap.
    const auto place = [&](const std::vector<BYTE>& image, HICON& copy, DWORD flag) {
        if (copy == nullptr || image.empty())
            return;
        if (image.size() > imagesEnd - at) {
            // Too big for the block: left out, never written into the next one.
            FreeIcon(copy);
            return;
        }
        std::memcpy(block.data() + at, image.data(), image.size());
        at += image.size();
        flags |= flag;
    };
    place(large, slot->largeIcon, kLargeIconFlag);
    place(small, slot->smallIcon, kSmallIconFlag);
    // Written after both place calls, because they decide which flags are set.
    PutLittleEndian32(block.data() + kRecordSize, flags);

    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    try {
        CFile file(m_strIndexPath,
                   CFile::modeReadWrite | CFile::modeNoTruncate | CFile::typeBinary);
        file.Seek(
            static_cast<LONGLONG>(kHeaderSize + m_bitmap.size()) + LONGLONG(kBlockSize) * index,
            CFile::begin);
        // The block goes out before the bitmap, so a newly taken slot is not marked in use on disk
        // while its block is still unwritten.
        file.Write(block.data(), static_cast<UINT>(block.size()));
        // Kept so that a failed bitmap write can be undone in memory; a slot that was free then
        // counts as free again.
        const BYTE before = m_bitmap[static_cast<size_t>(index / 8)];
        SetBit(index, true);
        try {
            WriteBitmap(&file);
        } catch (CException*) {
            m_bitmap[static_cast<size_t>(index / 8)] = before;
            // Passed on to the outer handler, which deletes the exception and reports the failure.
            throw;
        }
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }

    // Done after the index is written, so a store that fails does not cost the old object its data
    // file.
    if (old != nullptr && old->dataFile[0] != '\0' &&
        old->dataFile != std::string(slot->dataFile)) {
        // The reused slot's object, or a key that no longer has a data file: its file would
        // otherwise stay in the folder for good.
        CString folder;
        GetCacheFolder(&folder);
        const std::string path = std::string(folder.GetString()) + "/" + old->dataFile;
        if (FileExists(path))
            DeleteFile(path.c_str());
    }
    // Destroys the old slot and its icons, so old is dead from here on and the deletion above has
    // to come first.
    m_slots[static_cast<size_t>(index)] = std::move(slot);
    return TRUE;
}

BOOL CCacheManager::SetSlotCaption(const char* key, const char* caption) {
    const int index = FindSlot(key);
    if (index < 0)
        return FALSE;
    Slot& slot = *m_slots[static_cast<size_t>(index)];
    char before[kCaptionSize];
    // Kept to put the old caption back when the write fails, so that memory does not show a
    // caption that was reported as not saved.
    std::memcpy(before, slot.caption, sizeof before);
    CopyText(slot.caption, kCaptionSize, caption);
    // Only the 692-byte record is rewritten; the flags, the images and a whole parent key behind
    // it stay in the file as they are.
    const std::vector<BYTE> record = RecordBytes(slot);
    std::lock_guard<std::recursive_mutex> guard(IndexLock());
    try {
        CFile file(m_strIndexPath,
                   CFile::modeReadWrite | CFile::modeNoTruncate | CFile::typeBinary);
        file.Seek(
            static_cast<LONGLONG>(kHeaderSize + m_bitmap.size()) + LONGLONG(kBlockSize) * index,
            CFile::begin);
        file.Write(record.data(), static_cast<UINT>(record.size()));
        file.Close();
    } catch (CException* e) {
        e->Delete();
        std::memcpy(slot.caption, before, sizeof before);
        return FALSE;
    }
    return TRUE;
}

void CCacheManager::RemoveSlot(const char* key) {
    const int index = FindSlot(key);
    if (index < 0)
        return;
    // The path is fetched while the slot still exists, since it is built from the slot's file
    // name. It is empty for a group slot, and nothing is deleted then.
    CString path;
    GetSlotFilePath(index, &path);
    if (!path.IsEmpty() && FileExists(path.GetString()))
        DeleteFile(path);
    m_slots[static_cast<size_t>(index)].reset();
    SetBit(index, false);
    try {
        WriteBitmap(nullptr);
    } catch (CException* e) {
        // The slot is gone for this run; the file keeps it until the next bitmap write.
        e->Delete();
    }
}

BOOL CCacheManager::GetSlot(int index, CString* key, CString* caption, CString* parentKey,
                            HICON* largeIcon, HICON* smallIcon, CString* dataFilePath) const {
    // Null is a valid answer for either icon. The handles handed out last until the slot is stored
    // again, removed or freed.
    if (!IsUsed(index) || !m_slots[static_cast<size_t>(index)])
        return FALSE;
    const Slot& slot = *m_slots[static_cast<size_t>(index)];
    if (key != nullptr)
        *key = slot.key;
    if (caption != nullptr)
        *caption = slot.caption;
    if (parentKey != nullptr)
        *parentKey = slot.parentKey;
    if (largeIcon != nullptr)
        *largeIcon = slot.largeIcon;
    if (smallIcon != nullptr)
        *smallIcon = slot.smallIcon;
    if (dataFilePath != nullptr)
        GetSlotFilePath(index, dataFilePath);
    return TRUE;
}

// TRUE with an empty path means that the key is known but its slot has no data file, as with a
// group.
BOOL CCacheManager::GetFilePath(const char* key, CString* path) const {
    const int index = FindSlot(key);
    if (index < 0)
        return FALSE;
    GetSlotFilePath(index, path);
    return TRUE;
}

void CCacheManager::GetSlotFilePath(int index, CString* path) const {
    if (path == nullptr)
        return;
    // Emptied first, so that an early return cannot leave the caller's earlier text looking like a
    // result.
    path->Empty();
    if (index < 0 || index >= GetCapacity() || !m_slots[static_cast<size_t>(index)] ||
        m_slots[static_cast<size_t>(index)]->dataFile[0] == '\0')
        return;
    GetCacheFolder(path);
    *path += "/";
    *path += m_slots[static_cast<size_t>(index)]->dataFile;
}

BOOL CCacheManager::AddObjectInfo(const MetaObj::CAddObjectInfo* info) {
    if (info == nullptr)
        return FALSE;
    const std::string& groupKey = info->m_groupIdentity;
    // A group already stored is left as it is, caption and icons included. If storing it fails,
    // the object is still stored under the group's key.
    if (!groupKey.empty() && FindSlot(groupKey.c_str()) < 0)
        StoreSlot(groupKey.c_str(), info->m_groupName.c_str(), "",
                  static_cast<HICON>(info->m_groupLargeIcon),
                  static_cast<HICON>(info->m_groupSmallIcon), TRUE);
    return StoreSlot(info->m_identity.GetFullText().c_str(), info->m_objectName.c_str(),
                     groupKey.c_str(), static_cast<HICON>(info->m_largeIcon),
                     static_cast<HICON>(info->m_smallIcon), FALSE);
}

void CCacheManager::PurgeFolder() const {
    CString folder;
    GetCacheFolder(&folder);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.GetString(), error);
    if (error)
        return;
    for (const auto& entry : entries) {
        std::error_code statusError;
        // symlink_status looks at the link itself, so a link to a directory is removed and its
        // target left alone. Real subdirectories stay. The index file goes as well, which is why
        // Open calls CreateIndex next.
        if (entry.symlink_status(statusError).type() != std::filesystem::file_type::directory)
            std::filesystem::remove(entry.path(), statusError);
    }
}
