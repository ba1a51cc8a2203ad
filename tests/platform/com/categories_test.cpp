// The component-categories manager over the class registrations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"

namespace {

// The braced text of a GUID takes 38 characters and a NUL, which fit the 40-unit buffer.
std::string Text(const GUID& guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return corvane::com::NarrowFromWide(text);
}

// Ids differ only in the first field, so for the small n used here their texts sort by n, the
// order in which the test expects the classes.
CLSID Class(int n) {
    return CLSID{0x5C0A7E00u + static_cast<unsigned>(n), 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
}

constexpr GUID kOtherCategory = {0x0C0FFEE0, 0x1234, 0x5678, {9, 9, 9, 9, 9, 9, 9, 9}};

// Callers pass whole paths without making the parents first, so this one call has to create each
// level.
void CreateKey(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

class Categories : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // Reads from the enumerator's current position to its end; the caller keeps the reference. A
    // batch of two makes a three-class list take several calls: two, one, then none. The loop
    // tests fetched as well because Next reports a short batch with S_FALSE, which is a success
    // code.
    static std::vector<GUID> All(IEnumCLSID* classes) {
        std::vector<GUID> all;
        GUID batch[2];
        ULONG fetched = 0;
        while (SUCCEEDED(classes->Next(2, batch, &fetched)) && fetched > 0) {
            all.insert(all.end(), batch, batch + fetched);
        }
        return all;
    }
};

TEST_F(Categories, ListsTheClassesThatImplementACategory) {
    // 0 and 2 are programmable; 1 is of another category; 3 requires one; 4 is no class id.
    CreateKey("CLSID\\" + Text(Class(0)) + "\\Implemented Categories\\" + Text(CATID_Programmable));
    CreateKey("CLSID\\" + Text(Class(1)) + "\\Implemented Categories\\" + Text(kOtherCategory));
    CreateKey("CLSID\\" + Text(Class(2)) + "\\Implemented Categories\\" + Text(CATID_Programmable));
    // A subkey that is no GUID must neither hide class 2 nor end the enumeration.
    CreateKey("CLSID\\" + Text(Class(2)) + "\\Implemented Categories\\not a guid");
    CreateKey("CLSID\\" + Text(Class(3)) + "\\Implemented Categories\\" + Text(CATID_Programmable));
    CreateKey("CLSID\\" + Text(Class(3)) + "\\Required Categories\\" + Text(kOtherCategory));
    CreateKey("CLSID\\Not.A.Class\\Implemented Categories\\" + Text(CATID_Programmable));

    ICatInformation* manager = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                               CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_ICatInformation,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    // The implemented category is the same for each row; only the categories the caller can supply
    // vary. A count of -1 turns the requirement check off, 0 drops class 3 because it requires
    // kOtherCategory, and 1 brings it back.
    const struct {
        const char* what;
        ULONG requiredCount;
        std::vector<GUID> required;
        std::vector<GUID> classes;
    } cases[] = {
        {"requirements not checked", static_cast<ULONG>(-1), {}, {Class(0), Class(2), Class(3)}},
        {"no requirement allowed", 0, {}, {Class(0), Class(2)}},
        {"the other category allowed", 1, {kOtherCategory}, {Class(0), Class(2), Class(3)}},
    };
    for (const auto& c : cases) {
        IEnumCLSID* classes = nullptr;
        ASSERT_EQ(manager->EnumClassesOfCategories(1, &CATID_Programmable, c.requiredCount,
                                                   c.required.data(), &classes),
                  S_OK);
        EXPECT_EQ(All(classes), c.classes) << c.what;
        // A reset walk sees the same classes again, and a clone walks on its own.
        ASSERT_EQ(classes->Reset(), S_OK);
        // The clone starts where the original stands, after the skipped class, so a three-class
        // row leaves two for each. Draining the clone first shows that it does not move the
        // original.
        EXPECT_EQ(classes->Skip(1), S_OK);
        IEnumCLSID* clone = nullptr;
        ASSERT_EQ(classes->Clone(&clone), S_OK);
        EXPECT_EQ(All(clone).size(), c.classes.size() - 1) << c.what;
        EXPECT_EQ(All(classes).size(), c.classes.size() - 1) << c.what;
        clone->Release();
        classes->Release();
    }
    // Class 1 is registered under another category, which is a plain no; class 9 has no key at
    // all, which is an error.
    EXPECT_EQ(manager->IsClassOfCategories(Class(1), 1, &CATID_Programmable, 0, nullptr), S_FALSE);
    EXPECT_EQ(manager->IsClassOfCategories(Class(9), 1, &CATID_Programmable, 0, nullptr),
              REGDB_E_CLASSNOTREG);
    manager->Release();

    // Only in process: no other context serves it.
    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_LOCAL_SERVER,
                               IID_ICatInformation, &none),
              CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
