// The object container over the real class-file handler and a real cache folder: objects
// described, stored and restored by the next run (groups found on the second pass), refreshed
// and removed; plug-ins that cannot load their types; the object search paths.

#include "studio/workspace/core/object_container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "studio/workspace/core/object_cache_fixture.h"
#include "support/corvane_home.h"
#include "support/handler_config.h"

namespace object_container_test {
namespace {

using objcachetest::ClassFileHandlerFixture;
using objcachetest::Dump;
using objcachetest::ExampleClass;
using objcachetest::ExamplesFolder;
using objcachetest::StudioRun;

// This path lies under HKEY_CURRENT_USER; the search path test appends "\ObjectPath" to it to read
// the saved values straight from the registry.
constexpr char kConfigKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";

// Asks the run's index where the description of an identity is stored. The result of GetFilePath
// is not looked at: the string starts empty, so callers test IsEmpty to learn whether a file was
// named.
CString EntryFilePath(StudioRun& run, const CString& identity) {
    CString path;
    run.index.GetFilePath(identity, &path);
    return path;
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own beside
// the plug-in suite below.
class ObjectContainerTest : public ClassFileHandlerFixture {};

// One object is stored in a group and one directly under its handler, because the next run has to
// find the parent in a different way for each. The dumps are plain strings kept outside the first
// block, so they outlive the run whose entries they describe.
TEST_F(ObjectContainerTest, DescribedObjectsComeBackInTheNextRunFromTheirFiles) {
    std::string customerDump;
    std::string cartDump;
    {
        // The block ends the first run before the next one opens the same data folder, so the
        // second can only know what the first left on disk.
        StudioRun run(dataFolder);
        ASSERT_TRUE(run.opened);
        CProjectItemFolder* handlerFolder = run.HandlerFolder("ZCF");
        ASSERT_NE(handlerFolder, nullptr);
        EXPECT_EQ(handlerFolder->m_strName, "Corvane Class Files");
        EXPECT_EQ(handlerFolder->m_dwAllowedKinds, DWORD(0x202));
        EXPECT_TRUE(handlerFolder->m_dwFlags & kProjectItemFixed);
        // The group must exist before Customer is added, since an object naming an unknown group
        // is refused.
        CProjectItemFolder* shop =
            run.container.AddGroupFolder("ZCF://Shop", "Shop", nullptr, nullptr);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->m_pParent, handlerFolder);
        CProjectItemObject* customer = AddClass(run, "Customer", "ZCF://Shop", "Shop");
        ASSERT_NE(customer, nullptr);
        EXPECT_EQ(customer->m_pParent, shop);
        CProjectItemObject* cart = AddClass(run, "Cart");
        ASSERT_NE(cart, nullptr);
        EXPECT_EQ(cart->m_pParent, handlerFolder);

        // Asking for the entry is what makes the handler describe the object; adding it alone
        // proves nothing about the description.
        const CObjectCacheEntry* described = run.container.GetCacheEntry(customer, nullptr, 0);
        ASSERT_NE(described, nullptr);
        customerDump = Dump(*described);
        // A known method name is looked for so that the comparison with the next run cannot pass
        // on two empty descriptions.
        EXPECT_NE(customerDump.find("Greet"), std::string::npos);
        // The second object is asked for by identity instead of by item, so both ways into the
        // cache are covered.
        described = run.container.GetCacheEntryByName(cart->m_strIdentity, nullptr, 0);
        ASSERT_NE(described, nullptr);
        cartDump = Dump(*described);
        EXPECT_NE(cartDump.find("Total"), std::string::npos);
        // Asking again gives the same description without building it again.
        EXPECT_EQ(run.container.GetCacheEntry(customer, nullptr, 0),
                  run.container.GetCacheEntry(customer, nullptr, 0));
    }
    // The handler is gone now: what the next run shows comes from the cache files.
    MetaObj::ResetStaticHandlerTable();
    StudioRun next(dataFolder);
    CProjectItemObject* customer = next.container.FindObject(ExampleClass("Customer").c_str());
    CProjectItemObject* cart = next.container.FindObject(ExampleClass("Cart").c_str());
    ASSERT_NE(customer, nullptr);
    ASSERT_NE(cart, nullptr);
    // The cast to CProjectItemFolder two lines below is only valid for a folder, hence a fatal
    // check here.
    ASSERT_TRUE(customer->m_pParent->IsFolder());
    EXPECT_EQ(customer->m_pParent->m_strName, "Shop");
    EXPECT_EQ(static_cast<CProjectItemFolder*>(customer->m_pParent)->m_strKey, "ZCF://Shop");
    // The restored object also carries its group's identity in m_strText3, not just the parent
    // pointer.
    EXPECT_EQ(customer->m_strText3, "ZCF://Shop");
    // Cart was stored without a group, so it comes back directly under the folder of the handler
    // its identity starts with.
    EXPECT_EQ(cart->m_pParent, next.HandlerFolder("ZCF"));
    const CObjectCacheEntry* entry = next.container.GetCacheEntry(customer, nullptr, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Dump(*entry), customerDump);
    entry = next.container.GetCacheEntry(cart, nullptr, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Dump(*entry), cartDump);
}

// The index is written by hand here, because adding through the container requires the group first
// and so could not produce an object slot that precedes its group.
TEST_F(ObjectContainerTest, AnObjectBeforeItsGroupInTheIndexFindsItOnTheSecondPass) {
    {
        CCacheManager index;
        // The capacity is set before Open; eight slots leave room for the three stored below.
        index.SetConfiguredCapacity(8);
        ASSERT_TRUE(index.Open(CCacheManager::IndexPathIn(dataFolder.c_str())));
        ASSERT_TRUE(index.StoreSlot(ExampleClass("Cart").c_str(), "Cart", "ZCF://Shop", nullptr,
                                    nullptr, FALSE));
        ASSERT_TRUE(index.StoreSlot("ZCF://Shop", "Shop", "", nullptr, nullptr, TRUE));
        // A plug-in no longer listed: its object is not shown, but its slot stays.
        ASSERT_TRUE(index.StoreSlot("GONE://Thing", "Thing", "", nullptr, nullptr, FALSE));
        // Checks the premise of the test: if the group had the lower slot, a single pass would
        // already find it and the case would go untested.
        ASSERT_LT(index.FindSlot(ExampleClass("Cart").c_str()), index.FindSlot("ZCF://Shop"));
    }
    StudioRun run(dataFolder);
    CProjectItemObject* cart = run.container.FindObject(ExampleClass("Cart").c_str());
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->m_pParent->m_strName, "Shop");
    // The chain is Cart, then Shop, then the handler folder: the group was restored as a real
    // folder below its handler, not as a loose parent.
    EXPECT_EQ(cart->m_pParent->m_pParent, run.HandlerFolder("ZCF"));
    EXPECT_EQ(run.container.FindObject("GONE://Thing"), nullptr);
    // FindSlot gives a position from zero upwards and a negative number when nothing is found, so
    // zero is a valid hit.
    EXPECT_GE(run.index.FindSlot("GONE://Thing"), 0);
}

// The identity alone decides whether an object is already there. A second request returns the
// existing item, so callers cannot tell from a non-null result that something new was added.
TEST_F(ObjectContainerTest, AnIdentityIsAddedOnceWhateverItsDevelopmentPath) {
    StudioRun run(dataFolder);
    CProjectItemObject* first = AddClass(run, "Cart");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AddClass(run, "Cart"), first);
    MetaObj::CAddObjectInfo elsewhere;
    elsewhere.SetIdentity(ExampleClass("Cart").c_str());
    elsewhere.SetObjectName("Cart");
    // The identity is the one already added and only the development path differs, which must not
    // produce a second item.
    elsewhere.SetDevPath("/somewhere/else");
    EXPECT_EQ(run.container.AddObjectFromInfo(&elsewhere), first);
    // Three requests were made for Cart, yet the folder holds one child.
    EXPECT_EQ(run.HandlerFolder("ZCF")->m_children.GetCount(), 1);

    // A group that is not there, and a handler without folder, add nothing.
    MetaObj::CAddObjectInfo lost;
    // Customer has not been added in this test, so the refusal below can only come from the
    // unknown group and not from a duplicate.
    lost.SetIdentity(ExampleClass("Customer").c_str());
    lost.SetObjectName("Customer");
    lost.SetGroupIdentity("ZCF://Nowhere");
    EXPECT_EQ(run.container.AddObjectFromInfo(&lost), nullptr);
    // The same info is used again with its group cleared, so that this time the unknown handler
    // prefix is the reason for the refusal.
    lost.SetIdentity("NOBODY://Thing");
    lost.SetGroupIdentity("");
    EXPECT_EQ(run.container.AddObjectFromInfo(&lost), nullptr);
    EXPECT_EQ(run.container.AddObjectFromInfo(nullptr), nullptr);
    EXPECT_EQ(run.container.AddGroupFolder("NOBODY://Group", "Group", nullptr, nullptr), nullptr);
    // Here the handler folder exists; it is the empty name that is refused.
    EXPECT_EQ(run.container.AddGroupFolder("ZCF://Group", "", nullptr, nullptr), nullptr);
}

// Folders, files, null and unknown identities all give null instead of an entry, so callers may
// pass whatever item is selected and test the result.
TEST_F(ObjectContainerTest, OnlyObjectItemsAreDescribed) {
    StudioRun run(dataFolder);
    EXPECT_EQ(run.container.GetCacheEntry(run.HandlerFolder("ZCF"), nullptr, 0), nullptr);
    // A file item on the stack that was never put into the container: its kind is enough to turn
    // it down.
    CProjectItemFile file(nullptr, 0);
    EXPECT_EQ(run.container.GetCacheEntry(&file, nullptr, 0), nullptr);
    EXPECT_EQ(run.container.GetCacheEntry(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(run.container.GetCacheEntryByName("ZCF://none.zcf?Class=X", nullptr, 0), nullptr);
}

// A cut entry file is not half read: the handler describes the object again and the file is
// written whole.
TEST_F(ObjectContainerTest, ACutEntryFileIsDescribedAgainByTheHandler) {
    std::string whole;
    std::string bytes;
    CString path;
    {
        StudioRun run(dataFolder);
        CProjectItemObject* customer = AddClass(run, "Customer");
        ASSERT_NE(customer, nullptr);
        const CObjectCacheEntry* entry = run.container.GetCacheEntry(customer, nullptr, 0);
        ASSERT_NE(entry, nullptr);
        whole = Dump(*entry);
        path = EntryFilePath(run, customer->m_strIdentity);
        // The bytes are read while the run is still open, so the entry file must be complete as
        // soon as GetCacheEntry returns, not only when the studio closes.
        bytes = corvane::test::ReadFile(path.GetString());
    }
    // Cut inside a method's name.
    const size_t cut = bytes.find(std::string("G\0r\0", 4)) + 3;
    // A failed search returns npos, the largest size_t, and adding 3 wraps it round to 2. A real
    // hit gives at least 3, so comparing with npos + 3 tells the two apart. The cut keeps "G", its
    // zero byte and "r", but drops the second byte of "r".
    ASSERT_NE(cut, std::string::npos + 3);
    ASSERT_TRUE(corvane::test::WriteFile(path.GetString(), bytes.substr(0, cut)));
    // The handler table is left alone in this test, so the handler can describe the class again
    // when the cut file is rejected.
    StudioRun next(dataFolder);
    CProjectItemObject* customer = next.container.FindObject(ExampleClass("Customer").c_str());
    ASSERT_NE(customer, nullptr);
    const CObjectCacheEntry* entry = next.container.GetCacheEntry(customer, nullptr, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Dump(*entry), whole);
    // Comparing whole files shows that the damaged one was replaced, not just that a good
    // description was held in memory.
    EXPECT_EQ(corvane::test::ReadFile(EntryFilePath(next, customer->m_strIdentity).GetString()),
              bytes);
}

// A refresh must get a new description before it gives up the old one. The first half refreshes
// with the handler present, the second without it.
TEST_F(ObjectContainerTest, RefreshReplacesTheDescriptionOnlyWithANewOne) {
    StudioRun run(dataFolder);
    CProjectItemObject* cart = AddClass(run, "Cart");
    ASSERT_NE(cart, nullptr);
    CObjectCacheEntry* first = run.container.GetCacheEntry(cart, nullptr, 0);
    ASSERT_NE(first, nullptr);
    const std::string described = Dump(*first);
    // The mark is set after the dump was taken and only in memory, so the refreshed entry has to
    // match the earlier dump and not this altered one.
    first->m_strDescription = "stale";

    ASSERT_TRUE(run.container.RefreshItem(cart));
    CObjectCacheEntry* fresh = run.container.GetCacheEntry(cart, nullptr, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Dump(*fresh), described);
    const CString path = EntryFilePath(run, cart->m_strIdentity);
    ASSERT_FALSE(path.IsEmpty());

    // The handler is gone: refreshing fails and keeps description, slot and file.
    MetaObj::ResetStaticHandlerTable();
    EXPECT_FALSE(run.container.RefreshItem(cart));
    // The same pointer is expected, not merely equal contents: a failed refresh must not replace
    // the entry that callers may be holding.
    EXPECT_EQ(run.container.GetCacheEntry(cart, nullptr, 0), fresh);
    EXPECT_EQ(EntryFilePath(run, cart->m_strIdentity), path);
    EXPECT_TRUE(std::filesystem::exists(path.GetString()));

    // The first run is still open here, so the cart item may still be read for its identity. With
    // no handler left, the description must come from the file the failed refresh kept.
    StudioRun next(dataFolder);
    CProjectItemObject* again = next.container.FindObject(cart->m_strIdentity);
    ASSERT_NE(again, nullptr);
    const CObjectCacheEntry* kept = next.container.GetCacheEntry(again, nullptr, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Dump(*kept), described);
}

// Removal has to clear three places: the item tree, the entry file and the index slot. A slot left
// behind would bring the object back at the next start.
TEST_F(ObjectContainerTest, ARemovedObjectIsGoneWithItsFileAndSlot) {
    CString path;
    {
        StudioRun run(dataFolder);
        CProjectItemObject* cart = AddClass(run, "Cart");
        ASSERT_NE(cart, nullptr);
        ASSERT_NE(run.container.GetCacheEntry(cart, nullptr, 0), nullptr);
        // The path is taken before the removal, because the index can no longer name the file once
        // the slot is gone.
        path = EntryFilePath(run, cart->m_strIdentity);
        ASSERT_TRUE(std::filesystem::exists(path.GetString()));
        // The root is not removable; the call is refused and the cart below it stays.
        EXPECT_FALSE(run.container.RemoveItem(run.container.GetRoot()));
        EXPECT_TRUE(run.container.RemoveItem(cart));
        // Lookups after the removal use the identity instead of the removed item's pointer.
        EXPECT_EQ(run.container.FindObject(ExampleClass("Cart").c_str()), nullptr);
        EXPECT_FALSE(std::filesystem::exists(path.GetString()));
        EXPECT_LT(run.index.FindSlot(ExampleClass("Cart").c_str()), 0);
    }
    StudioRun next(dataFolder);
    EXPECT_EQ(next.container.FindObject(ExampleClass("Cart").c_str()), nullptr);
}

// ---- Plug-ins that cannot load their types ----------------------------------------------------

// The test plug-ins are built beside the test programs.
std::string TestPluginPath(const char* name) {
    // readlink does not write a terminating zero, so the string is built from the returned length.
    // A program at /build/tests/run gives /build/tests/name.so.
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    // On failure the empty path is passed on; SetUp finds no such file and skips the test.
    if (length <= 0)
        return std::string();
    const std::string path(program, size_t(length));
    return path.substr(0, path.rfind('/')) + "/" + name + ".so";
}

// Lists two test plug-ins in a temporary handlers.ini, so that the enumerator finds them the way
// it does at start-up.
class ObjectContainerPluginTest : public ClassFileHandlerFixture {
protected:
    void SetUp() override {
        ClassFileHandlerFixture::SetUp();
        oldPlugin = TestPluginPath("metaobj_test_wrong_version");
        barePlugin = TestPluginPath("metaobj_test_missing_exports");
        if (!std::filesystem::exists(oldPlugin) || !std::filesystem::exists(barePlugin))
            GTEST_SKIP() << "the test plug-ins are not built beside " << oldPlugin;
        const std::string config = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(config));
        // BARE has no ShortName on purpose, yet it must still get a folder.
        ASSERT_TRUE(corvane::test::WriteFile(config + "/handlers.ini",
                                             "[Handlers]\nOLD=\nBARE=\n\n"
                                             "[OLD]\nServerPath=" +
                                                 oldPlugin + "\nShortName=Old Objects\n\n" +
                                                 "[BARE]\nServerPath=" + barePlugin + "\n"));
    }
    // The studio started by the program's window tests reads handlers.ini from the same place.
    void TearDown() override {
        corvane::test::SetHandlerConfigFolder("");
        ClassFileHandlerFixture::TearDown();
    }

    // A start of the studio whose handler list comes from the enumerator, as at start-up.
    struct EnumeratedRun : StudioRun {
        // The base class has already restored the index with its own handler list. The items are
        // dropped and restored again once the enumerated handlers are in, because objects of an
        // unlisted handler are not shown. RemoveAllItems must therefore leave the index slots
        // alone.
        explicit EnumeratedRun(const std::string& dataFolder) : StudioRun(dataFolder) {
            container.RemoveAllItems();
            MetaObj::CMetaObjectHandlerEnumerator enumerator;
            for (MetaObj::CMetaObjectHandlerEnumInfo* info = enumerator.First(false);
                 info != nullptr; info = enumerator.Next())
                handlers.AddHandler(info);
            container.RestoreFromIndex();
        }
    };

    std::string oldPlugin;
    std::string barePlugin;
};

TEST_F(ObjectContainerPluginTest, ObjectsOfAPluginThatCannotLoadTheirTypeAreKept) {
    {
        EnumeratedRun run(dataFolder);
        // The built-in handler and the two of handlers.ini.
        EXPECT_EQ(run.container.GetRoot()->m_children.GetCount(), 3);
        ASSERT_NE(run.HandlerFolder("OLD"), nullptr);
        ASSERT_NE(run.HandlerFolder("BARE"), nullptr);

        MetaObj::CAddObjectInfo info;
        info.SetIdentity("OLD://Described");
        info.SetObjectName("Described");
        CProjectItemObject* described = run.container.AddObjectFromInfo(&info);
        ASSERT_NE(described, nullptr);
        // The info now names Undescribed and stays that way, so the AddObjectInfo call below
        // writes the slot of this object.
        info.SetIdentity("OLD://Undescribed");
        info.SetObjectName("Undescribed");
        CProjectItemObject* undescribed = run.container.AddObjectFromInfo(&info);
        ASSERT_NE(undescribed, nullptr);

        // The plug-in cannot load the type: no description, and the object keeps its slot.
        ASSERT_TRUE(run.index.AddObjectInfo(&info));
        EXPECT_EQ(run.container.GetCacheEntry(undescribed, nullptr, 0), nullptr);
        EXPECT_GE(run.index.FindSlot("OLD://Undescribed"), 0);
        // Both asking for a description and refreshing fail here, and the slot is checked after
        // each: a plug-in that fails today must not cost the user the object.
        EXPECT_FALSE(run.container.RefreshItem(undescribed));
        EXPECT_GE(run.index.FindSlot("OLD://Undescribed"), 0);

        // A description left by a run in which the plug-in still worked.
        auto* entry = new CObjectCacheEntry("OLD://Described", "Described");
        entry->m_methods.AddTail(
            new CObjectCacheMethod(CWideString("Spin"), "Spin", 1, MetaObj::CTypeDesc()));
        // The entry is handed to the cache and not deleted here. This also records the object in
        // the index and on disk, which is how the next run finds it without a separate
        // AddObjectInfo.
        ASSERT_TRUE(run.container.GetCache().UpdateEntry(described, entry));
    }
    EnumeratedRun next(dataFolder);
    CProjectItemObject* described = next.container.FindObject("OLD://Described");
    CProjectItemObject* undescribed = next.container.FindObject("OLD://Undescribed");
    ASSERT_NE(described, nullptr);
    ASSERT_NE(undescribed, nullptr);
    EXPECT_EQ(described->m_pParent, next.HandlerFolder("OLD"));
    // The description on disk serves, also after a refresh that the plug-in cannot do.
    const CObjectCacheEntry* entry = next.container.GetCacheEntry(described, nullptr, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->m_methods.GetCount(), 1);
    EXPECT_EQ(entry->m_methods.GetHead()->m_strName, "Spin");
    EXPECT_FALSE(next.container.RefreshItem(described));
    // As with a missing handler, a failed refresh leaves the very same entry in place.
    EXPECT_EQ(next.container.GetCacheEntry(described, nullptr, 0), entry);
    EXPECT_FALSE(EntryFilePath(next, "OLD://Described").IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(EntryFilePath(next, "OLD://Described").GetString()));
}

// ---- Object search paths ----------------------------------------------------------------------

TEST(ObjectContainerPaths, EmptyPathsAreLeftOutAndTheRestNumberedFromOne) {
    // A bare container is enough: search paths go through the registry and need no index, cache
    // folder or handler.
    CObjectContainer container;
    int applied = 0;
    // Counts the notifications: saving a list of three paths must report one change, not one per
    // path.
    container.SetObjectPathsChanged([&] { ++applied; });
    CStringList paths;
    paths.AddTail("/first");
    // The empty path sits in the middle so that a gap would show: "/third" has to become Path2,
    // not Path3.
    paths.AddTail("");
    paths.AddTail("/third");
    ASSERT_TRUE(container.SaveObjectPaths(paths));
    EXPECT_EQ(applied, 1);

    const std::string key = std::string(kConfigKey) + "\\ObjectPath";
    // The studio started by the program's window tests reads the same paths.
    struct RemovePaths {
        // Holds a reference to the key string. The guard is declared after the string and so
        // destroyed before it, and its destructor also runs when an ASSERT leaves the test early.
        const std::string& key;
        ~RemovePaths() { RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()); }
    } removePaths{key};
    // Reads one value directly, without the container. A missing key or value gives an empty
    // string, which is how the checks below see that a path is absent.
    const auto value = [&](const char* name) {
        HKEY handle = nullptr;
        std::string text;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return text;
        // The buffer is zeroed beforehand and size goes in as its capacity, to be overwritten with
        // the length read.
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        if (RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                             &size) == ERROR_SUCCESS)
            text = buffer;
        RegCloseKey(handle);
        return text;
    };
    EXPECT_EQ(value("Path1"), "/first");
    EXPECT_EQ(value("Path2"), "/third");
    EXPECT_EQ(value("Path3"), "");

    CStringList loaded;
    container.LoadObjectPaths(loaded);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetHead(), "/first");
    EXPECT_EQ(loaded.GetTail(), "/third");

    // Saving again replaces the paths; the handler environment reads the same values.
    CStringList one;
    one.AddTail("/only");
    ASSERT_TRUE(container.SaveObjectPaths(one));
    EXPECT_EQ(value("Path1"), "/only");
    // Path2 of the longer list must be deleted; otherwise "/third" would live on beside the new
    // path.
    EXPECT_EQ(value("Path2"), "");
    MetaObj::CMetaObjectEnvironment environment;
    EXPECT_EQ(environment.AddRegistryObjectPaths(), 1);
}

}  // namespace
}  // namespace object_container_test
