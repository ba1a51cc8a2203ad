// The object cache index on real files in a temporary data folder: the file form (checked
// byte for byte and by an independent Python reader), slot storage and reuse, the icons, and
// what opening makes of missing, foreign, damaged and cut-short index files.

#include "studio/workspace/core/object_cache_index.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "platform/afx/image_list.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_file.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"
#include "studio/services/project_icon_operations.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/source_folder.h"

namespace object_cache_index_test {
namespace {

using corvane::test::ReadFile;
using corvane::test::WriteFile;

// The bytes each slot takes in the file: a record of 692, 4 bytes of flags, and the remaining
// 4092, at whose start the icon streams lie.
constexpr size_t kBlock = 4788;

// The cast to uint8_t keeps bytes above 0x7F from being sign-extended over the higher ones. The
// range is not checked, so four bytes must exist from at onward.
uint32_t LE32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return value;
}

// Collects the bits unsigned, where shifting into the top bit is well defined, and turns them into
// a signed value only at the end.
int64_t LE64(const std::string& bytes, size_t at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return int64_t(value);
}

// Overwrites four bytes in place, lowest first, so the file keeps its length: 0x00010003 becomes
// 03 00 01 00.
void PutLE32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// A picture with a transparent corner. Noise (random colours under random, mostly opaque
// alpha) leaves PNG nothing to compress.
QImage Picture(int side, int seed, bool noise = false) {
    QImage image(side, side, QImage::Format_ARGB32);
    // The same side and seed always give the same picture, so a test can build the expected
    // picture afresh instead of keeping the one it stored.
    std::mt19937 random{uint32_t(seed)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Plain pictures carry the seed in red and are opaque. With side 32 and seed 40 the
            // last column gives 31 * 8 + 40 = 288; the carry falls into the alpha byte, which is
            // 0xFF already, and red shows as 32.
            const uint32_t value =
                noise ? (random() & 0x00FFFFFFu) | (128u + (random() & 127u)) << 24
                      : (uint32_t(x * 8 + seed) << 16 | uint32_t(y * 8) | 0xFF000000u);
            image.setPixel(x, y, value);
        }
    }
    // Without this pixel the plain pictures would be opaque throughout, and a loss of transparency
    // in the stored icons would go unnoticed.
    image.setPixel(0, 0, 0u);
    return image;
}

// The image-list stream of the icon at that size, as the index stores it.
size_t StreamSize(HICON icon, int side) {
    CImageList list;
    EXPECT_TRUE(list.Create(side, side, ILC_COLOR4 | ILC_MASK, 1, 1));
    EXPECT_EQ(list.Add(icon), 0);
    CMemFile file;
    CArchive archive(&file, CArchive::store);
    EXPECT_TRUE(list.Write(&archive));
    // Closing flushes what the archive still buffers; the length read before that could be too
    // short.
    archive.Close();
    return size_t(file.GetLength());
}

// Brings the icon into the same pixel format that Picture uses, so the two images can be compared
// directly.
QImage IconPicture(HICON icon, int side) {
    return corvane::win::IconOf(icon)
        .pixmap(side, side)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

class CacheIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Icons are built on pixmaps, which need a running Qt application.
        corvane::test::GuiApp();
        InstallProjectIconOperations();
        data_ = corvane::test::MakeTempDir("cacheindex");
        // Only the data folder exists at this point; the Cache folder below it is left for Open to
        // create.
        folder_ = data_ + "/Cache";
        path_ = folder_ + "/Index.dat";
        // Different seeds as well as sizes, so a mix-up of the large and the small icon would show
        // in the pictures.
        large_ = corvane::win::IconFromImage(Picture(32, 40));
        small_ = corvane::win::IconFromImage(Picture(16, 90));
    }
    void TearDown() override {
        DestroyIcon(large_);
        DestroyIcon(small_);
    }

    // A manager on the test's folder with the test's clock.
    void Reset(CCacheManager& index, int capacity) {
        // The capacity counts only when Open creates an index, so it has to be set first.
        index.SetConfiguredCapacity(capacity);
        // The clock reads now_ at each call, so a test moves the index's time by assigning to the
        // member.
        index.SetClock([this] { return now_; });
    }
    void OpenNew(int capacity) {
        Reset(index_, capacity);
        ASSERT_TRUE(index_.Open(CCacheManager::IndexPathIn(data_.c_str())));
    }
    // Moves the clock on before storing, so each slot is one second younger than the one before
    // and the order of the calls is the order of age. The first store gets stamp 1001.
    BOOL Store(const char* key, const char* parent = "", BOOL group = FALSE) {
        ++now_;
        return index_.StoreSlot(key, (std::string("caption of ") + key).c_str(), parent, large_,
                                small_, group);
    }
    // Returns the path only; the file itself exists when a test has written it.
    std::string DataFileOf(CCacheManager& index, const char* key) {
        CString path;
        EXPECT_TRUE(index.GetFilePath(key, &path)) << key;
        return path.GetString();
    }
    // Collects into a set, so two slots with the same key would show as one; Used counts the slots
    // themselves.
    std::set<std::string> Keys(CCacheManager& index) {
        std::set<std::string> keys;
        for (int i = 0; i < index.GetCapacity(); ++i) {
            CString key;
            if (index.GetSlot(i, &key, nullptr, nullptr, nullptr, nullptr, nullptr))
                keys.insert(key.GetString());
        }
        return keys;
    }
    // Adds up the results of GetSlot, 1 for a used slot and 0 for a free one.
    int Used(CCacheManager& index) {
        int used = 0;
        for (int i = 0; i < index.GetCapacity(); ++i)
            used += index.GetSlot(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return used;
    }
    std::vector<std::string> Folder() { return corvane::test::ListFolder(folder_); }

    std::string data_;
    std::string folder_;
    std::string path_;
    int64_t now_ = 1000;
    HICON large_ = nullptr;
    HICON small_ = nullptr;
    CCacheManager index_;
};

// --- opening --------------------------------------------------------------------------------

TEST_F(CacheIndexTest, FreshStartCreatesFolderAndHeaderOnly) {
    ASSERT_FALSE(std::filesystem::exists(folder_));
    OpenNew(CCacheManager::kDefaultCapacity);
    EXPECT_EQ(CCacheManager::IndexPathIn("/d"), CString("/d/Cache/Index.dat"));
    const std::string bytes = ReadFile(path_);
    // A header of 34 bytes and one bit for each of the 2048 slots, 2048 / 8 = 256. No blocks are
    // written before a slot is stored.
    ASSERT_EQ(bytes.size(), 34u + 256u);
    // The length is given because the text ends in a zero byte that belongs to the file's mark.
    EXPECT_EQ(bytes.substr(0, 6), std::string("CSIDX\0", 6));
    // The fields follow one another as 4-byte numbers: header size at 6, record size at 10,
    // capacity at 14 and version at 18.
    EXPECT_EQ(LE32(bytes, 6), 34u);
    EXPECT_EQ(LE32(bytes, 10), 692u);
    EXPECT_EQ(LE32(bytes, 14), 2048u);
    EXPECT_EQ(LE32(bytes, 18), 0x00010004u);
    EXPECT_EQ(bytes.substr(22), std::string(12 + 256, '\0'));
    EXPECT_EQ(index_.GetCapacity(), 2048);
    CString folder;
    index_.GetCacheFolder(&folder);
    EXPECT_EQ(folder, CString(folder_.c_str()));
}

TEST_F(CacheIndexTest, ExistingIndexKeepsItsOwnCapacity) {
    OpenNew(10);
    // Ten slots need (10 + 7) / 8 = 2 bytes of bitmap.
    EXPECT_EQ(ReadFile(path_).size(), 34u + 2u);
    ASSERT_TRUE(Store("h://a"));
    CCacheManager again;
    // Asks for 50 on purpose: the 10 found in the file has to win, as the places of the blocks
    // depend on the bitmap's size.
    Reset(again, 50);
    ASSERT_TRUE(again.Open(path_.c_str()));
    EXPECT_EQ(again.GetCapacity(), 10);
    EXPECT_EQ(again.FindSlot("h://a"), 0);
}

TEST_F(CacheIndexTest, IndexOfAnotherVersionIsReplacedAndFolderEmptied) {
    // An older version, a newer one and zero: whatever differs from 0x00010004 is treated alike.
    for (uint32_t version : {0x00010003u, 0x00020004u, 0u}) {
        std::filesystem::remove_all(folder_);
        OpenNew(10);
        ASSERT_TRUE(Store("h://a"));
        // The folder gets a data file, a file the index knows nothing of and a subfolder, to show
        // which of them the emptying reaches.
        ASSERT_TRUE(WriteFile(DataFileOf(index_, "h://a"), "record"));
        ASSERT_TRUE(WriteFile(folder_ + "/stray.txt", "x"));
        std::filesystem::create_directory(folder_ + "/sub");
        std::string bytes = ReadFile(path_);
        PutLE32(bytes, 18, version);
        ASSERT_TRUE(WriteFile(path_, bytes));

        CCacheManager again;
        Reset(again, 20);
        ASSERT_TRUE(again.Open(path_.c_str()));
        EXPECT_EQ(again.GetCapacity(), 20) << std::hex << version;
        EXPECT_EQ(again.FindSlot("h://a"), -1);
        // Both files are gone and the subfolder stayed, so the emptying takes files and does not
        // descend.
        EXPECT_EQ(Folder(), (std::vector<std::string>{"Index.dat", "sub"})) << std::hex << version;
    }
}

// A header that cannot be read says nothing about the data files: the index is kept aside
// and replaced, and every data file stays.
TEST_F(CacheIndexTest, UnreadableHeaderIsKeptAsDamagedAndNoDataFileDeleted) {
    // Each entry breaks one thing. A capacity of 0xFFFFFFF0 would call for a bitmap of 536870910
    // bytes, and 35 bytes leave just one of the two bitmap bytes that ten slots need.
    const std::map<std::string, std::function<void(std::string&)>> damages = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"cut header", [](std::string& b) { b.resize(20); }},
        {"magic", [](std::string& b) { b[0] = 'X'; }},
        {"header size", [](std::string& b) { PutLE32(b, 6, 40); }},
        {"record size", [](std::string& b) { PutLE32(b, 10, 700); }},
        {"huge capacity", [](std::string& b) { PutLE32(b, 14, 0xFFFFFFF0u); }},
        {"cut bitmap", [](std::string& b) { b.resize(35); }},
    };
    for (const auto& [name, damage] : damages) {
        std::filesystem::remove_all(folder_);
        OpenNew(10);
        ASSERT_TRUE(Store("h://a"));
        // Fetched before the damage, because the replaced index no longer has a slot that could
        // name the file.
        const std::string dataFile = DataFileOf(index_, "h://a");
        ASSERT_TRUE(WriteFile(dataFile, "record"));
        std::string bytes = ReadFile(path_);
        damage(bytes);
        ASSERT_TRUE(WriteFile(path_, bytes));

        CCacheManager again;
        Reset(again, 7);
        ASSERT_TRUE(again.Open(path_.c_str())) << name;
        // The 7 comes from the new configuration, which shows that a fresh index was made and the
        // old capacity of 10 was not taken over.
        EXPECT_EQ(again.GetCapacity(), 7) << name;
        EXPECT_EQ(again.FindSlot("h://a"), -1) << name;
        // The copy must hold the damaged bytes exactly as they were, with nothing repaired on the
        // way.
        EXPECT_EQ(ReadFile(path_ + ".damaged"), bytes) << name;
        EXPECT_EQ(ReadFile(dataFile), "record") << name;
        EXPECT_EQ(ReadFile(path_).size(), 34u + 1u) << name;
    }
}

TEST_F(CacheIndexTest, FolderThatCannotBeMadeLeavesAnEmptyIndex) {
    // A plain file under the folder's name makes it impossible to create the folder.
    ASSERT_TRUE(WriteFile(folder_, "a file where the folder belongs"));
    Reset(index_, 10);
    EXPECT_FALSE(index_.Open(path_.c_str()));
    // With no capacity there is no slot to search or fill, so the calls after a failed Open simply
    // answer no.
    EXPECT_EQ(index_.GetCapacity(), 0);
    EXPECT_FALSE(Store("h://a"));
    EXPECT_EQ(index_.FindSlot("h://a"), -1);
}

// --- slots ----------------------------------------------------------------------------------

TEST_F(CacheIndexTest, SlotsComeBackAfterReopeningWithTheirIcons) {
    OpenNew(8);
    // Free slots are taken from the front, so the group gets slot 0, the object 1 and the bare
    // entry 2; the numbers below rely on it.
    ASSERT_TRUE(Store("grp", "", TRUE));
    ASSERT_TRUE(Store("h://obj?DevPath=x", "grp"));
    ASSERT_TRUE(index_.StoreSlot("h://bare", "Bare", "", nullptr, nullptr, FALSE));

    CCacheManager again;
    Reset(again, 8);
    ASSERT_TRUE(again.Open(path_.c_str()));
    CString key, caption, parent, file;
    HICON large = nullptr;
    HICON small = nullptr;
    ASSERT_TRUE(again.GetSlot(1, &key, &caption, &parent, &large, &small, &file));
    EXPECT_EQ(key, CString("h://obj?DevPath=x"));
    EXPECT_EQ(caption, CString("caption of h://obj?DevPath=x"));
    EXPECT_EQ(parent, CString("grp"));
    EXPECT_EQ(file.GetString(), DataFileOf(index_, "h://obj?DevPath=x"));
    // The path starts with the cache folder, a slash and "tc"; the 3 added to the length covers
    // those three characters.
    EXPECT_EQ(file.Left(int(folder_.size()) + 3), CString((folder_ + "/tc").c_str()));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(IconPicture(large, 32), Picture(32, 40));
    EXPECT_EQ(IconPicture(small, 16), Picture(16, 90));

    ASSERT_TRUE(again.GetSlot(0, &key, nullptr, &parent, &large, nullptr, &file));
    EXPECT_EQ(key, CString("grp"));
    // A group has no data file, so its path comes back empty although the call succeeds.
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_NE(large, nullptr);
    // Both variables still hold icons from the calls above, so finding null afterwards shows that
    // GetSlot clears them for a slot without icons.
    ASSERT_TRUE(again.GetSlot(2, nullptr, nullptr, nullptr, &large, &small, nullptr));
    EXPECT_EQ(large, nullptr);
    EXPECT_EQ(small, nullptr);
    // Slot 3 is free, while -1 and 8 lie just outside the eight slots; all three are refused
    // alike.
    EXPECT_FALSE(again.GetSlot(3, &key, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(again.GetSlot(-1, &key, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(again.GetSlot(8, &key, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CacheIndexTest, StoringAKeyAgainKeepsItsSlotAndFileAndRefreshesTheStamp) {
    OpenNew(4);
    ASSERT_TRUE(Store("h://a"));
    ASSERT_TRUE(Store("h://b"));
    const std::string file = DataFileOf(index_, "h://a");
    now_ = 5000;
    // Calls the index directly, as Store would move the clock on and the stamp would be 5001.
    ASSERT_TRUE(index_.StoreSlot("h://a", "new", "", nullptr, nullptr, FALSE));
    EXPECT_EQ(index_.FindSlot("h://a"), 0);
    EXPECT_EQ(DataFileOf(index_, "h://a"), file);
    const std::string bytes = ReadFile(path_);
    // The stamp stands 676 bytes into the record. Slot 0 begins behind the 34 bytes of header and
    // 1 byte of bitmap, so it is read at 711.
    EXPECT_EQ(LE64(bytes, 34 + 1 + 676), 5000);
    EXPECT_EQ(Keys(index_), (std::set<std::string>{"h://a", "h://b"}));
}

TEST_F(CacheIndexTest, KeysDifferingInCaseTakeTwoSlots) {
    OpenNew(4);
    ASSERT_TRUE(Store("h://Obj"));
    ASSERT_TRUE(Store("h://obj"));
    EXPECT_EQ(index_.FindSlot("h://Obj"), 0);
    EXPECT_EQ(index_.FindSlot("h://obj"), 1);
    // Two slots must not share a data file, or storing one object would overwrite the other.
    EXPECT_NE(DataFileOf(index_, "h://Obj"), DataFileOf(index_, "h://obj"));
    EXPECT_EQ(index_.FindSlot(nullptr), -1);
}

// A key longer than the record's field is kept cut; looking it up by its full text must find
// that slot, or every store of the key would take another slot.
TEST_F(CacheIndexTest, OverlongKeyKeepsOneSlot) {
    OpenNew(4);
    // 4 + 396 = 400 characters, of which the slot keeps the first 387.
    const std::string key = "h://" + std::string(396, 'k');
    ASSERT_TRUE(Store(key.c_str()));
    ASSERT_TRUE(Store(key.c_str()));
    ASSERT_TRUE(Store(key.c_str()));
    EXPECT_EQ(index_.FindSlot(key.c_str()), 0);
    EXPECT_EQ(Keys(index_), (std::set<std::string>{key.substr(0, 387)}));
    // The set of keys would look the same with three slots, as all would carry the same cut key;
    // only this count shows that one was used.
    EXPECT_EQ(Used(index_), 1);

    CCacheManager again;
    Reset(again, 4);
    ASSERT_TRUE(again.Open(path_.c_str()));
    EXPECT_EQ(again.FindSlot(key.c_str()), 0);
}

TEST_F(CacheIndexTest, TextsAreCutToTheirFields) {
    OpenNew(2);
    const std::string caption(200, 'c');
    const std::string parent(400, 'p');
    // The caption of 200 characters comes back as 127 and the parent of 400 as 387, both cut
    // without the store being refused.
    ASSERT_TRUE(index_.StoreSlot("k", caption.c_str(), parent.c_str(), nullptr, nullptr, FALSE));
    CCacheManager again;
    Reset(again, 2);
    ASSERT_TRUE(again.Open(path_.c_str()));
    CString readCaption, readParent;
    ASSERT_TRUE(again.GetSlot(0, nullptr, &readCaption, &readParent, nullptr, nullptr, nullptr));
    EXPECT_EQ(readCaption.GetString(), caption.substr(0, 127));
    // A parent key is a group's key: it holds as much as a key does.
    EXPECT_EQ(readParent.GetString(), parent.substr(0, 387));
}

// An object under a group whose key is longer than the record's parent field must still name
// that group after a restart, icons and all; the record keeps its form for older readers.
TEST_F(CacheIndexTest, LongParentKeysComeBackWhole) {
    OpenNew(4);
    // One below the 127 characters the record's field can hold, exactly full, one over, and far
    // beyond it.
    for (const size_t length : {size_t(126), size_t(127), size_t(128), size_t(300)}) {
        SCOPED_TRACE(length);
        const std::string group = "h://" + std::string(length - 4, 'g');
        const std::string object = "h://o" + std::to_string(length);
        ASSERT_TRUE(Store(group.c_str(), "", TRUE));
        ASSERT_TRUE(Store(object.c_str(), group.c_str()));

        const std::string bytes = ReadFile(path_);
        // Blocks follow the one bitmap byte in slot order, so slot 1 starts at 34 + 1 + 4788 =
        // 4823.
        const size_t record = 34 + 1 + kBlock * size_t(index_.FindSlot(object.c_str()));
        // The field is 128 bytes and always ends in a zero: 126 characters leave two zeros, while
        // 127, 128 and 300 all leave one.
        EXPECT_EQ(bytes.substr(record + 548, 128),
                  group.substr(0, 127) + std::string(128 - std::min<size_t>(length, 127), '\0'))
            << "the record's field as before";

        CCacheManager again;
        Reset(again, 4);
        ASSERT_TRUE(again.Open(path_.c_str()));
        CString parent;
        HICON largeIcon = nullptr;
        HICON smallIcon = nullptr;
        ASSERT_TRUE(again.GetSlot(again.FindSlot(object.c_str()), nullptr, nullptr, &parent,
                                  &largeIcon, &smallIcon, nullptr));
        EXPECT_EQ(std::string(parent.GetString()), group);
        // The icons are compared too, since the part of the key that does not fit the record must
        // not disturb the streams in the same block.
        EXPECT_EQ(IconPicture(largeIcon, 32), Picture(32, 40));
        EXPECT_EQ(IconPicture(smallIcon, 16), Picture(16, 90));
        // Frees both slots for the next length; four rounds of two would not fit into four slots,
        // and old entries would be pushed out instead.
        index_.RemoveSlot(object.c_str());
        index_.RemoveSlot(group.c_str());
    }
}

TEST_F(CacheIndexTest, SetSlotCaptionRewritesTheRecord) {
    OpenNew(2);
    ASSERT_TRUE(Store("h://a"));
    // A caption can be set only for a key that has a slot; an unknown key is refused and not
    // added.
    EXPECT_FALSE(index_.SetSlotCaption("h://none", "x"));
    ASSERT_TRUE(index_.SetSlotCaption("h://a", "Renamed"));
    CCacheManager again;
    Reset(again, 2);
    ASSERT_TRUE(again.Open(path_.c_str()));
    CString caption;
    HICON large = nullptr;
    ASSERT_TRUE(again.GetSlot(0, nullptr, &caption, nullptr, &large, nullptr, nullptr));
    EXPECT_EQ(caption, CString("Renamed"));
    EXPECT_NE(large, nullptr);  // the icons behind the record are untouched
}

TEST_F(CacheIndexTest, RemoveSlotDeletesItsDataFileAndFreesTheSlot) {
    OpenNew(4);
    ASSERT_TRUE(Store("h://a"));
    ASSERT_TRUE(Store("h://b"));
    const std::string fileA = DataFileOf(index_, "h://a");
    // The index only names the data file, so the test writes it to have something that RemoveSlot
    // can delete.
    ASSERT_TRUE(WriteFile(fileA, "record"));
    index_.RemoveSlot("h://a");
    EXPECT_FALSE(std::filesystem::exists(fileA));
    index_.RemoveSlot("h://b");  // its data file was never written (or deleted by hand)
    index_.RemoveSlot("h://unknown");
    EXPECT_EQ(index_.FindSlot("h://a"), -1);
    CCacheManager again;
    Reset(again, 4);
    ASSERT_TRUE(again.Open(path_.c_str()));
    EXPECT_TRUE(Keys(again).empty());
    // Byte 34 is the first of the bitmap; with four slots it is the only one, and zero means that
    // every slot is free.
    EXPECT_EQ(ReadFile(path_)[34], '\0');
}

TEST_F(CacheIndexTest, AddObjectInfoStoresTheGroupOnceAndTheObjectUnderIt) {
    OpenNew(8);
    // One call can fill two slots: the group, if its identity has none yet, and the object with
    // the group's identity as its parent.
    MetaObj::CAddObjectInfo info;
    info.SetGroupName("Group");
    info.SetGroupIdentity("h://group");
    info.SetIdentity("h://one");
    info.SetObjectName("One");
    info.m_largeIcon = large_;
    ASSERT_TRUE(index_.AddObjectInfo(&info));
    // Only the identity changes and the object name stays "One", which is why the second object is
    // expected under that caption below.
    info.SetIdentity("h://two");
    info.SetGroupName("Ignored: the group is stored already");
    ASSERT_TRUE(index_.AddObjectInfo(&info));

    EXPECT_EQ(Keys(index_), (std::set<std::string>{"h://group", "h://one", "h://two"}));
    CString caption, parent, file;
    ASSERT_TRUE(index_.GetSlot(index_.FindSlot("h://group"), nullptr, &caption, &parent, nullptr,
                               nullptr, &file));
    // The group keeps the caption of the first call; storing it anew for each object would have
    // taken over the other name.
    EXPECT_EQ(caption, CString("Group"));
    EXPECT_TRUE(parent.IsEmpty());
    EXPECT_TRUE(file.IsEmpty());
    ASSERT_TRUE(index_.GetSlot(index_.FindSlot("h://two"), nullptr, &caption, &parent, nullptr,
                               nullptr, &file));
    EXPECT_EQ(caption, CString("One"));
    EXPECT_EQ(parent, CString("h://group"));
    EXPECT_FALSE(file.IsEmpty());
    EXPECT_FALSE(index_.AddObjectInfo(nullptr));
}

// --- reuse of slots -------------------------------------------------------------------------

TEST_F(CacheIndexTest, FullIndexReusesTheOldestSlotAndDeletesItsDataFile) {
    OpenNew(10);
    // The order of the slots is not the order of age, and 30 stands at slots 1 and 3, so both the
    // search for the oldest and the choice between equals are tested.
    const std::vector<int64_t> stamps = {50, 30, 40, 30, 60, 70, 80, 90, 95, 99};
    for (size_t i = 0; i < stamps.size(); ++i) {
        // Store adds 1 before it reads the clock, so the slot ends up with exactly the listed
        // stamp.
        now_ = stamps[i] - 1;
        ASSERT_TRUE(Store(("h://" + std::to_string(i)).c_str()));
        ASSERT_TRUE(WriteFile(DataFileOf(index_, ("h://" + std::to_string(i)).c_str()), "r"));
    }
    // Has to be fetched now, because once the slot is reused its key can no longer be looked up.
    const std::string evictedFile = DataFileOf(index_, "h://1");
    now_ = 200;
    ASSERT_TRUE(Store("h://new"));
    EXPECT_EQ(index_.FindSlot("h://new"), 1);  // stamp 30, the lower index of the two
    EXPECT_EQ(index_.FindSlot("h://1"), -1);
    EXPECT_FALSE(std::filesystem::exists(evictedFile));
    // The slot is reused but the file name is not, so the new object cannot be taken for the one
    // that was pushed out.
    EXPECT_NE(DataFileOf(index_, "h://new"), evictedFile);
    ASSERT_TRUE(Store("h://newer"));
    // The first of the two slots with stamp 30 now carries 201, so the other one, slot 3, is the
    // oldest.
    EXPECT_EQ(index_.FindSlot("h://newer"), 3);

    // With reuse switched off a full index refuses the new key and leaves what it holds as it is.
    index_.SetReplacementAllowed(FALSE);
    EXPECT_FALSE(Store("h://refused"));
    EXPECT_EQ(index_.FindSlot("h://0"), 0);
}

// A group slot that objects name is where those objects are shown: reusing it would leave them
// without a place at the next start.
TEST_F(CacheIndexTest, GroupSlotsNamedByObjectsAreNotReused) {
    OpenNew(3);
    ASSERT_TRUE(Store("h://g", "", TRUE));  // oldest
    ASSERT_TRUE(Store("h://a", "h://g"));
    ASSERT_TRUE(Store("h://b"));
    ASSERT_TRUE(Store("h://c"));
    EXPECT_EQ(Keys(index_), (std::set<std::string>{"h://g", "h://b", "h://c"}));
    // Nobody names the group now: it is the oldest and goes.
    ASSERT_TRUE(Store("h://d"));
    EXPECT_EQ(Keys(index_), (std::set<std::string>{"h://d", "h://b", "h://c"}));
    // The group the new slot is stored under is not reused for it either.
    ASSERT_TRUE(Store("h://g2", "", TRUE));
    ASSERT_TRUE(Store("h://e", "h://g2"));
    EXPECT_EQ(Keys(index_), (std::set<std::string>{"h://g2", "h://e", "h://d"}));

    // Every slot named: nothing can be reused.
    CCacheManager small;
    std::filesystem::remove_all(folder_);
    Reset(small, 2);
    ASSERT_TRUE(small.Open(path_.c_str()));
    // Names a parent that has no slot yet, which is accepted. Once the second one is stored, the
    // two name each other and neither may go.
    ASSERT_TRUE(small.StoreSlot("h://x", "", "h://y", nullptr, nullptr, TRUE));
    ASSERT_TRUE(small.StoreSlot("h://y", "", "h://x", nullptr, nullptr, TRUE));
    EXPECT_FALSE(small.StoreSlot("h://z", "", "", nullptr, nullptr, FALSE));
}

// --- icons ----------------------------------------------------------------------------------

// An image too big for what the block leaves is left out; it never spills into the next block.
TEST_F(CacheIndexTest, IconTooBigForTheBlockIsLeftOut) {
    OpenNew(4);
    HICON noisy = corvane::win::IconFromImage(Picture(32, 7, true));
    // Guards the test itself: if the noisy icon did fit, the checks below would say nothing about
    // icons that are too big.
    ASSERT_GT(StreamSize(noisy, 32), size_t(CCacheManager::kIconSpace));
    const size_t small = StreamSize(small_, 16);
    ASSERT_TRUE(index_.StoreSlot("h://a", "A", "", noisy, small_, FALSE));
    DestroyIcon(noisy);
    ASSERT_TRUE(Store("h://b"));
    const std::string bytes = ReadFile(path_);
    // 34 + 1 + 2 * 4788 = 9611 bytes, so the icon that was left out did not lengthen its block.
    ASSERT_EQ(bytes.size(), 34 + 1 + 2 * kBlock);
    // Bit 1 stands for the large icon and bit 2 for the small one, so 0x2 says that only the small
    // stream follows.
    EXPECT_EQ(LE32(bytes, 34 + 1 + 692), 0x2u);
    // The small stream begins right behind the flags, with no gap for the missing large one, and
    // zeros fill the rest of the block.
    EXPECT_EQ(bytes.substr(34 + 1 + 696 + small, kBlock - 696 - small),
              std::string(kBlock - 696 - small, '\0'));

    CCacheManager again;
    Reset(again, 4);
    ASSERT_TRUE(again.Open(path_.c_str()));
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    ASSERT_TRUE(again.GetSlot(0, nullptr, nullptr, nullptr, &largeIcon, &smallIcon, nullptr));
    EXPECT_EQ(largeIcon, nullptr);
    ASSERT_NE(smallIcon, nullptr);
    EXPECT_EQ(IconPicture(smallIcon, 16), Picture(16, 90));
    // The neighbouring slot is read back whole, which it would not be if the first block had
    // spilled over.
    ASSERT_TRUE(again.GetSlot(1, nullptr, nullptr, nullptr, &largeIcon, &smallIcon, nullptr));
    EXPECT_EQ(IconPicture(largeIcon, 32), Picture(32, 40));
    EXPECT_EQ(IconPicture(smallIcon, 16), Picture(16, 90));
}

// --- cut and damaged index files ------------------------------------------------------------

// Where the content of each used block ends in a whole index: record, flags, icon streams.
std::map<int, size_t> ContentEnds(const std::string& bytes, int capacity) {
    // Works out the ends from the bytes alone, without asking the index. It reads at the offsets
    // it computes without checking them, so it may be given only a whole file.
    std::map<int, size_t> ends;
    const size_t bitmap = size_t(capacity + 7) / 8;
    for (int i = 0; i < capacity; ++i) {
        // Bits are counted from the lowest: slot 9 is bit 1 of the second bitmap byte.
        if (!(uint8_t(bytes[34 + size_t(i / 8)]) & (1u << (i % 8))))
            continue;
        size_t at = 34 + bitmap + kBlock * size_t(i) + 692;
        const uint32_t flags = LE32(bytes, at);
        at += 4;
        // The large stream comes before the small one. Each has 28 bytes in front, the last four
        // of which give the length of the data behind them.
        for (uint32_t bit : {1u, 2u}) {
            if (flags & bit)
                at += 28 + LE32(bytes, at + 24);
        }
        ends[i] = at;
    }
    return ends;
}

TEST_F(CacheIndexTest, CutIndexLoadsEveryWholeSlotAndNoneCutShort) {
    OpenNew(2);
    ASSERT_TRUE(Store("h://a"));
    // Has only the small icon, so the content of the two blocks ends at different distances from
    // their starts.
    ASSERT_TRUE(index_.StoreSlot("h://b", "B", "", nullptr, small_, FALSE));
    const std::string dataFile = DataFileOf(index_, "h://a");
    ASSERT_TRUE(WriteFile(dataFile, "record"));
    const std::string whole = ReadFile(path_);
    const std::map<int, size_t> ends = ContentEnds(whole, 2);
    ASSERT_EQ(ends.size(), 2u);
    const std::map<int, std::string> keys = {{0, "h://a"}, {1, "h://b"}};

    // Every byte of the header, the bitmap and each block's content; in the zero fill behind
    // the content only the ends of the blocks, where nothing new can be cut.
    std::set<size_t> cuts;
    // 35 is the first length at which the header and the single bitmap byte are complete.
    for (size_t cut = 0; cut <= 35; ++cut)
        cuts.insert(cut);
    for (const auto& [slot, end] : ends) {
        const size_t start = 35 + kBlock * size_t(slot);
        // Goes one byte past the end of the content, so the last failing length, the first
        // sufficient one and the next are all tried.
        for (size_t cut = start; cut <= end + 1; ++cut)
            cuts.insert(cut);
        cuts.insert(start + kBlock - 1);
        cuts.insert(start + kBlock);
    }
    for (size_t cut : cuts) {
        // Removes the copy kept in an earlier round, so the check below can be met only by a copy
        // made in this one.
        if (cut < 35)
            std::filesystem::remove(path_ + ".damaged");
        ASSERT_TRUE(WriteFile(path_, whole.substr(0, cut)));
        CCacheManager cutIndex;
        // Differs from the 2 in the file, so the capacity tells whether the index was kept or
        // replaced.
        Reset(cutIndex, 9);
        ASSERT_TRUE(cutIndex.Open(path_.c_str())) << cut;
        std::set<std::string> expected;
        if (cut < 35) {
            EXPECT_EQ(cutIndex.GetCapacity(), 9) << cut;
            EXPECT_TRUE(std::filesystem::exists(path_ + ".damaged")) << cut;
        } else {
            EXPECT_EQ(cutIndex.GetCapacity(), 2) << cut;
            for (const auto& [slot, end] : ends) {
                // A slot counts as whole once its content is there; the zeros that fill up its
                // block may be missing.
                if (cut >= end)
                    expected.insert(keys.at(slot));
            }
        }
        ASSERT_EQ(Keys(cutIndex), expected) << "cut at " << cut;
        // A slot left out as cut short is free again and takes a whole block when reused.
        if (cut == ends.at(1) - 1) {
            ASSERT_TRUE(cutIndex.StoreSlot("h://z", "Z", "", large_, small_, FALSE));
            EXPECT_EQ(cutIndex.FindSlot("h://z"), 1);
            EXPECT_EQ(ReadFile(path_).size(), whole.size());
        }
    }
    // Checked once after all the cuts: neither leaving out a slot nor replacing the index may
    // delete a data file.
    EXPECT_EQ(ReadFile(dataFile), "record");
}

// --- an independent reader ------------------------------------------------------------------

std::string RunTool(const std::string& index) {
    // The script parses the file on its own, so a mistake made alike in the index's writing and
    // reading would still show.
    const std::string tool =
        corvane::test::RepositoryFolder() + "/tests/studio/workspace/core/cache_index_tool.py";
    const corvane::test::Outcome outcome = corvane::test::RunChild(
        {corvane::test::kPython, tool, index}, corvane::test::Environment::Clean());
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
    return outcome.out;
}

TEST_F(CacheIndexTest, PythonReaderOfTheFileFormAgrees) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << corvane::test::kPython << " is not installed";
    OpenNew(12);
    now_ = 1700000000;
    ASSERT_TRUE(Store("h://grp", "", TRUE));
    // Puts bytes above 0x7F into the key, which must pass through the file and the script
    // unchanged.
    ASSERT_TRUE(Store("h://obj?DevPath=\xE9t\xE9", "h://grp"));
    ASSERT_TRUE(index_.StoreSlot("h://plain", "Plain", "", nullptr, small_, FALSE));
    ASSERT_TRUE(Store("h://gone"));
    index_.RemoveSlot("h://gone");
    // With these six, nine slots are in use, so at least one has its bit in the second bitmap
    // byte.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(index_.StoreSlot(("h://n" + std::to_string(i)).c_str(), "N", "", nullptr,
                                     nullptr, FALSE));
    ASSERT_TRUE(index_.SetSlotCaption("h://n5", "Last"));

    // The text the script should print: this header line, then one tab-separated line for each
    // used slot in slot order.
    std::string expected = "header\t12\t00010004\t34\t692\n";
    const std::string bytes = ReadFile(path_);
    for (int i = 0; i < index_.GetCapacity(); ++i) {
        CString key, caption, parent, file;
        HICON large = nullptr;
        HICON small = nullptr;
        if (!index_.GetSlot(i, &key, &caption, &parent, &large, &small, &file))
            continue;
        const std::string name =
            file.IsEmpty() ? "" : file.Mid(int(folder_.size()) + 1).GetString();
        // GetSlot does not give the stamp, so it is read from the file; twelve slots need two
        // bitmap bytes, hence 34 + 2.
        const int64_t stamp = LE64(bytes, 34 + 2 + kBlock * size_t(i) + 676);
        expected += "slot\t" + std::to_string(i) + "\t" + key.GetString() + "\t" + name + "\t" +
                    caption.GetString() + "\t" + parent.GetString() + "\t" + std::to_string(stamp) +
                    "\t" + std::to_string((large ? 1 : 0) | (small ? 2 : 0)) + "\t" +
                    (large ? "32" : "") + "\t" + (small ? "16" : "") + "\n";
    }
    EXPECT_EQ(RunTool(path_), expected);
    // Makes sure the comparison covered a slot with both icons: the object under the group was the
    // second store, so its stamp is 1700000002 and its flags are 1 + 2 = 3.
    EXPECT_NE(expected.find("\t1700000002\t3\t32\t16\n"), std::string::npos) << expected;
}

}  // namespace
}  // namespace object_cache_index_test
