// The object cache: descriptions from the real class-file handler written to their entry files
// and read back, the tag forms readers accept, the bounded object-information block, and entry
// files cut short at every byte.

#include "studio/workspace/core/object_cache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/workspace/core/object_cache_fixture.h"
#include "studio/workspace/core/tag_file.h"
#include "support/corvane_home.h"

namespace object_cache_test {
namespace {

using objcachetest::ClassFileHandlerFixture;
using objcachetest::Dump;
using objcachetest::ExampleClass;
using objcachetest::StudioRun;

// Reads an entry file as the cache does.
BOOL ReadEntryFile(const std::string& path, CObjectCacheEntry& entry) {
    CTagFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return FALSE;
    return entry.Read(file);
}

void WriteEntryFile(const std::string& path, const CObjectCacheEntry& entry) {
    CTagFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    entry.Write(file);
    file.Close();
}

class ObjectCacheTest : public ClassFileHandlerFixture {};

TEST_F(ObjectCacheTest, AHandlersDescriptionReadsBackFromItsFile) {
    StudioRun run(dataFolder);
    ASSERT_TRUE(run.opened);
    CProjectItemObject* customer = AddClass(run, "Customer");
    ASSERT_NE(customer, nullptr);
    const CObjectCacheEntry* built = run.container.GetCacheEntry(customer, nullptr, 0);
    ASSERT_NE(built, nullptr);
    const std::string expected = Dump(*built);
    // What the handler said about the class: its two methods, Greet's in-out "visits", and
    // History's array result.
    EXPECT_NE(expected.find(" Greet/Greet "), std::string::npos) << expected;
    EXPECT_NE(expected.find(" History/History "), std::string::npos) << expected;
    EXPECT_NE(expected.find("visits/visits dir 2"), std::string::npos) << expected;
    EXPECT_NE(expected.find("/Array\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("[Zelta Class=Customer]"), std::string::npos) << expected;

    CString path;
    ASSERT_TRUE(run.index.GetFilePath(customer->m_strIdentity, &path));
    ASSERT_TRUE(std::filesystem::exists(path.GetString()));
    CObjectCacheEntry reread;
    ASSERT_TRUE(ReadEntryFile(path.GetString(), reread));
    EXPECT_EQ(Dump(reread), expected);

    // A cache of its own reads the file, and keeps what it read.
    CObjectCache other;
    other.SetIndex(&run.index);
    CObjectCacheEntry* loaded = other.GetEntry(customer->m_strIdentity, TRUE);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Dump(*loaded), expected);
    EXPECT_EQ(other.GetEntry(customer->m_strIdentity, FALSE), loaded);
    // Without disk loading an unknown key finds the entry of the same identity under another
    // development path, but not another class of the same class file.
    EXPECT_EQ(other.GetEntry(customer->m_strIdentity + "?DevPath=/elsewhere", FALSE), loaded);
    EXPECT_EQ(other.GetEntry(ExampleClass("Cart").c_str(), FALSE), nullptr);
    EXPECT_EQ(other.GetEntry("ZCF://other_classes.zcf?Class=Customer", FALSE), nullptr);
}

TEST_F(ObjectCacheTest, TypesAndFlagsSurviveTheFile) {
    CObjectCacheEntry entry("X://Thing", "Thing");
    entry.m_strDescription = "described";
    entry.m_strGroupKey = "X://Group";
    MetaObj::CTypeDesc enumeration(0xFFFE, 0, false);
    enumeration.SetEnumerationFromText(CWideString("Red=1,Blue=2"));
    enumeration.SetTypeName(CWideString("Colour"));
    MetaObj::CTypeDesc structure(16, 1, false);
    structure.SetStructureFromText(CWideString("[Point]X!Y"));
    MetaObj::CTypeDesc array(3, 0, true);
    array.SetArrayBounds(CWideString("0,9"));
    array.SetSecondName(CWideString("Array"));
    auto* method = new CObjectCacheMethod(CWideString("Paint#2"), "Paint", 7, enumeration);
    method->m_strHelp = "paints";
    method->m_params.AddTail(new CObjectCacheParam(0, "at", structure, 2));
    auto* optional = new CObjectCacheParam(1, "sizes", array, 1);
    optional->m_bOptional = 1;
    optional->m_bVariant = 1;
    method->m_params.AddTail(optional);
    entry.m_methods.AddTail(method);
    entry.m_objectInfo.m_firstText = CWideString("first");
    entry.m_objectInfo.AddProperty(MetaObj::CObjectProperty(CWideString("K"), CWideString("V"), 1));

    const std::string path = dataFolder + "/entry.dat";
    WriteEntryFile(path, entry);
    CObjectCacheEntry reread;
    ASSERT_TRUE(ReadEntryFile(path, reread));
    EXPECT_EQ(Dump(reread), Dump(entry));
}

TEST_F(ObjectCacheTest, AnObjectWithoutMethodsWritesACountOfNothing) {
    CObjectCacheEntry entry("X://Thing", "Thing");
    const std::string path = dataFolder + "/bare.dat";
    WriteEntryFile(path, entry);
    const std::string bytes = corvane::test::ReadFile(path);
    const std::string count = std::string("cmoi") + std::string(4, '\0');
    EXPECT_NE(bytes.find(count), std::string::npos);
    EXPECT_EQ(bytes.find("slm*"), std::string::npos);
}

// Files as an older writer or another program may leave them: 8-bit texts, tags the reader does
// not know.
TEST_F(ObjectCacheTest, EightBitTagsAndUnknownTagsRead) {
    const std::string path = dataFolder + "/old.dat";
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.WriteTag(TagFromName("soid"));
        file.WriteString("X://Thing");
        file.WriteTag(TagFromName("sonm"));
        file.WriteString("Thing");
        file.WriteTag(TagFromName("sxyz"));  // unknown, between name and caption
        file.WriteString("skipped");
        file.WriteTag(TagFromName("sonc"));
        file.WriteString("Caption");
        file.WriteTag(TagFromName("iomc"));
        file.WriteLong(1);
        file.WriteLong(LONG(TagFromName("*mls")));
        file.WriteTag(TagFromName("smnm"));
        file.WriteString("Run");
        file.WriteTag(TagFromName("*zzz"));  // an unknown nested record is stepped over whole
        file.WriteTag(TagFromName("ixyz"));
        file.WriteLong(5);
        file.WriteEnd();
        file.WriteLong(LONG(TagFromName("*pls")));
        file.WriteTag(TagFromName("spnm"));
        file.WriteString("speed");
        file.WriteEnd();
        file.WriteEnd();
        file.WriteTag(TagFromName("sogr"));
        file.WriteString("X://Group");
        file.WriteTag(TagFromName("voii"));
        file.Close();
    }
    CObjectCacheEntry entry;
    ASSERT_TRUE(ReadEntryFile(path, entry));
    EXPECT_EQ(entry.m_strKey, "X://Thing");
    EXPECT_EQ(entry.m_strName, "Thing");
    EXPECT_EQ(entry.m_strCaption, "Caption");
    EXPECT_EQ(entry.m_strGroupKey, "X://Group");
    ASSERT_EQ(entry.m_methods.GetCount(), 1);
    const CObjectCacheMethod* method = entry.m_methods.GetHead();
    EXPECT_EQ(method->m_strName, "Run");
    ASSERT_EQ(method->m_params.GetCount(), 1);
    EXPECT_EQ(method->m_params.GetHead()->m_strName, "speed");
}

// The declared size of the object information is only a claim: the buffer is bounded by the
// 16-bit block length's limit and by what the file holds, and a block larger than the claim is
// stepped over.
TEST_F(ObjectCacheTest, TheObjectInformationBlockIsBoundedByTheFile) {
    MetaObj::CObjectInfo info;
    info.m_firstText = CWideString("first");
    info.AddProperty(MetaObj::CObjectProperty(CWideString("Colour"), CWideString("Red"), 1));
    const std::vector<uint8_t> flat = info.WriteFlat();
    const struct {
        const char* name;
        DWORD declared;
        UINT blockLength;  // what the 16-bit length says
        UINT bytesThere;   // what really follows
        bool reads;
        bool hasInfo;
    } cases[] = {
        {"exact", DWORD(flat.size()), UINT(flat.size()), UINT(flat.size()), true, true},
        {"claim of 4 GiB", 0xFFFFFFFF, UINT(flat.size()), UINT(flat.size()), true, true},
        {"claim of 2 GiB", 0x7FFFFFFF, UINT(flat.size()), UINT(flat.size()), true, true},
        {"claim smaller than the block", 4, UINT(flat.size()), UINT(flat.size()), true, false},
        {"block past the end", 0xFFFFFFFF, 60000, UINT(flat.size()), false, false},
        {"zero claim", 0, 0, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dataFolder + "/voii.dat";
        {
            CTagFile file;
            ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
            file.WriteTag(TagFromName("uonm"));
            file.WriteWideString(u"Thing");
            file.WriteTag(TagFromName("voii"));
            file.WriteLong(LONG(c.declared));
            if (c.declared != 0) {
                const BYTE length[2] = {BYTE(c.blockLength), BYTE(c.blockLength >> 8)};
                file.Write(length, 2);
                file.Write(flat.data(), c.bytesThere);
            }
            file.Close();
        }
        CObjectCacheEntry entry;
        EXPECT_EQ(ReadEntryFile(path, entry), c.reads ? TRUE : FALSE);
        if (c.reads) {
            EXPECT_EQ(entry.m_strName, "Thing");
            EXPECT_EQ(entry.m_objectInfo.GetPropertyCount(), c.hasInfo ? 1 : 0);
        }
    }
}

// The claim alone must not size the buffer: in a process that cannot take another gigabyte, a
// claim of 4 GiB over a block of a few bytes still reads.
TEST_F(ObjectCacheTest, AClaimOfGigabytesAllocatesOnlyWhatTheFileHolds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MetaObj::CObjectInfo info;
    info.AddProperty(MetaObj::CObjectProperty(CWideString("Colour"), CWideString("Red"), 1));
    const std::vector<uint8_t> flat = info.WriteFlat();
    const std::string path = dataFolder + "/claim.dat";
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.WriteTag(TagFromName("voii"));
        file.WriteLong(LONG(0xFFFFFFFF));
        file.WriteBytes(flat.data(), UINT(flat.size()));
        file.Close();
    }
    const auto readWithLittleMemory = [&path] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
        const rlimit bound = {limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        CObjectCacheEntry entry;
        std::exit(ReadEntryFile(path, entry) && entry.m_objectInfo.GetPropertyCount() == 1 ? 0 : 1);
    };
    EXPECT_EXIT(readWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}

// A file cut short at any byte gives no entry, never one with a half field: the only cut that
// still reads is right behind the bare "voii" tag, which is how a file without object
// information ends, and that one reads every other field whole.
TEST_F(ObjectCacheTest, AnEntryFileCutAtEveryByteFailsCleanly) {
    StudioRun run(dataFolder);
    CProjectItemObject* customer = AddClass(run, "Customer");
    ASSERT_NE(customer, nullptr);
    const CObjectCacheEntry* built = run.container.GetCacheEntry(customer, nullptr, 0);
    ASSERT_NE(built, nullptr);
    const std::string whole = Dump(*built);
    CObjectCacheEntry withoutInfo(built->m_strKey, built->m_strName);
    CString path;
    ASSERT_TRUE(run.index.GetFilePath(customer->m_strIdentity, &path));
    const std::string bytes = corvane::test::ReadFile(path.GetString());
    const size_t objectInfoTag = bytes.rfind("iiov");
    ASSERT_NE(objectInfoTag, std::string::npos);
    const size_t bareEnd = objectInfoTag + 4;

    for (size_t length = 0; length < bytes.size(); ++length) {
        ASSERT_TRUE(corvane::test::WriteFile(path.GetString(), bytes.substr(0, length)));
        CObjectCache cache;
        cache.SetIndex(&run.index);
        CObjectCacheEntry* entry = cache.GetEntry(customer->m_strIdentity, TRUE);
        if (length != bareEnd) {
            EXPECT_EQ(entry, nullptr) << "cut at " << length;
            continue;
        }
        ASSERT_NE(entry, nullptr);
        const std::string dump = Dump(*entry);
        // Every field but the object information, whole.
        EXPECT_EQ(dump.substr(0, dump.find("info ")), whole.substr(0, whole.find("info ")));
        EXPECT_EQ(entry->m_objectInfo.GetPropertyCount(), 0);
    }
    ASSERT_TRUE(corvane::test::WriteFile(path.GetString(), bytes));
    CObjectCache cache;
    cache.SetIndex(&run.index);
    ASSERT_NE(cache.GetEntry(customer->m_strIdentity, TRUE), nullptr);
    EXPECT_EQ(Dump(*cache.GetEntry(customer->m_strIdentity, TRUE)), whole);
}

TEST_F(ObjectCacheTest, ANullEntryForgetsTheDescriptionEverywhere) {
    StudioRun run(dataFolder);
    CProjectItemObject* cart = AddClass(run, "Cart");
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(run.container.GetCacheEntry(cart, nullptr, 0), nullptr);
    CString path;
    ASSERT_TRUE(run.index.GetFilePath(cart->m_strIdentity, &path));

    // Also when this cache never loaded the entry.
    CObjectCache other;
    other.SetIndex(&run.index);
    EXPECT_TRUE(other.UpdateEntry(cart, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path.GetString()));
    EXPECT_LT(run.index.FindSlot(cart->m_strIdentity), 0);
    EXPECT_EQ(other.GetEntry(cart->m_strIdentity, TRUE), nullptr);
}

}  // namespace
}  // namespace object_cache_test
