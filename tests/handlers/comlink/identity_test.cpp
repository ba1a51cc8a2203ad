/*
 * Checks how CCOMIdentity turns the text of an identity into a class and then reads that class's
 * registration, server and type library. The tests start from the entries the test server
 * registers and add or remove keys to see which one wins. Library lookups go from the class to a
 * library identifier, on to a version and then a locale folder, with the server file as a fallback
 * where the caller allows it. Loaded libraries and collected types come back as references that
 * the tests release themselves.
 */
#include "handlers/comlink/com_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "built_paths.h"
#include "comlink_test_support.h"

namespace comlink_test {
namespace {

class IdentityTest : public ComlinkTest {};

// The major and minor version of a loaded library.
uint32_t VersionOf(ITypeLib* library) {
    TLIBATTR* attributes = nullptr;
    if (library == nullptr || FAILED(library->GetLibAttr(&attributes))) {
        return 0;
    }
    const uint32_t version = TypeLibVersion(attributes->wMajorVerNum, attributes->wMinorVerNum);
    library->ReleaseTLibAttr(attributes);
    return version;
}

TEST_F(IdentityTest, AProgIdAndAClassIdentifierNameTheSameClass) {
    const CCOMIdentity byProgId("COM://Comlink.Widget");
    const CCOMIdentity byClassId((std::string("COM://") + kWidgetClassText).c_str());
    // Only the form of the text is asked about here; both identities lead to the same class below.
    EXPECT_FALSE(byProgId.IsClassIdText());
    EXPECT_TRUE(byClassId.IsClassIdText());
    std::string fromProgId;
    std::string fromClassId;
    // The second argument chooses the braces: true gives the form of StringFromGUID2, false the
    // bare 36 characters.
    ASSERT_TRUE(byProgId.GetClassIdText(fromProgId, true));
    ASSERT_TRUE(byClassId.GetClassIdText(fromClassId, true));
    EXPECT_EQ(fromProgId, GuidString(kWidgetClass));
    EXPECT_EQ(fromClassId, fromProgId);
    ASSERT_TRUE(byProgId.GetClassIdText(fromProgId, false));
    EXPECT_EQ(fromProgId, kWidgetClassText);
    CLSID clsid{};
    ASSERT_TRUE(byClassId.GetClassId(&clsid));
    EXPECT_TRUE(clsid == kWidgetClass);

    // 36 characters with a "." are a ProgID, here an unknown one.
    const CCOMIdentity dotted("COM://Comlink.Widget.With.A.Long.Name.Tool");
    // A bare class identifier is also 36 characters long, so length alone cannot tell the two
    // apart. The check guards the test itself: a name of another length would no longer reach the
    // case in question.
    ASSERT_EQ(dotted.GetObjectName().size(), 36u);
    EXPECT_FALSE(dotted.IsClassIdText());
    EXPECT_FALSE(dotted.GetClassIdText(fromProgId, true));
    EXPECT_FALSE(dotted.IsRegistered());
    uint32_t kind = 0;
    // An unknown ProgID has to fail in each of these lookups, not only when the class identifier
    // is asked for.
    EXPECT_FALSE(dotted.GetServer(fromProgId, &kind));

    std::string identityText;
    // Both ways from a CLSID to an identity, the free function and the constructor, must give the
    // same unbraced text.
    ASSERT_TRUE(ClassIdToIdentityText(kWidgetClass, identityText));
    EXPECT_EQ(identityText, std::string("COM://") + kWidgetClassText);
    EXPECT_EQ(CCOMIdentity(kWidgetClass).GetFullText(), identityText);
    EXPECT_EQ(CCOMIdentity("Comlink.Widget", true).GetFullText(), "COM://Comlink.Widget");
}

TEST_F(IdentityTest, ParseClassTextTakesIdentifiersWithOrWithoutBracesAndProgIds) {
    // The last text has the length and dashes of an identifier but ends in "ZZ", which are no
    // hexadecimal digits, so it must be refused and not read in part.
    const struct {
        std::string text;
        bool parses;
    } cases[] = {
        {GuidString(kWidgetClass), true}, {kWidgetClassText, true},
        {"Comlink.Widget", true},         {"Comlink.Widget.1", true},
        {"Comlink.Nothing", false},       {"6A1D0001-51C3-4E0B-9A11-2061700000ZZ", false},
    };
    for (const auto& c : cases) {
        CLSID clsid{};
        EXPECT_EQ(ParseClassText(c.text.c_str(), &clsid), c.parses) << c.text;
        // The CLSID is compared only after a success; nothing is expected of it when the text does
        // not parse.
        if (c.parses) {
            EXPECT_TRUE(clsid == kWidgetClass) << c.text;
        }
    }
}

TEST_F(IdentityTest, RegistryReadsOfARegisteredClass) {
    // The same answers are required whether the class is named by ProgID or by identifier, so each
    // read has to go through the class and not depend on the form of the text.
    for (const char* text :
         {"COM://Comlink.Widget", "COM://6A1D0001-51C3-4E0B-9A11-206170000001"}) {
        const CCOMIdentity identity(text);
        std::string value;
        uint32_t kind = 0;
        EXPECT_TRUE(identity.IsRegistered()) << text;
        EXPECT_TRUE(identity.IsProgrammable()) << text;
        ASSERT_TRUE(identity.GetServer(value, &kind)) << text;
        EXPECT_EQ(value, COMLINK_TEST_SERVER);
        EXPECT_EQ(kind, kServerInproc);
        ASSERT_TRUE(identity.GetThreadingModel(value));
        EXPECT_EQ(value, "Apartment");
        ASSERT_TRUE(identity.GetClassVersion(value));
        EXPECT_EQ(value, "1.10");
        ASSERT_TRUE(identity.GetVersionIndependentProgID(value));
        EXPECT_EQ(value, "Comlink.Widget");
        // The second argument asks for braces; the third, false, keeps the lookup from opening the
        // server file, so the identifier must come from the registry.
        ASSERT_TRUE(identity.GetTypeLibId(value, true, false));
        EXPECT_EQ(value, kLibraryText);
        CWideString name;
        ASSERT_TRUE(identity.GetDisplayName(name));
        EXPECT_EQ(Narrow(name), "Comlink Test Widget");
        // Given an interface identifier, the same method returns the name of that interface
        // instead of the class's.
        ASSERT_TRUE(identity.GetDisplayName(name, &kWidgetInterface));
        EXPECT_EQ(Narrow(name), "IWidget");
    }
    std::string progId;
    // A ProgID in the identity comes back as written, while an identifier is looked up and gives
    // the versioned "Comlink.Widget.1".
    ASSERT_TRUE(CCOMIdentity("COM://Comlink.Widget").GetProgID(progId));
    EXPECT_EQ(progId, "Comlink.Widget");
    ASSERT_TRUE(CCOMIdentity((std::string("COM://") + kWidgetClassText).c_str()).GetProgID(progId));
    EXPECT_EQ(progId, "Comlink.Widget.1");

    // This class is registered without a library, version or programmable mark, so each of these
    // reads must report failure.
    const CCOMIdentity bare("COM://Comlink.Bare");
    EXPECT_FALSE(bare.IsProgrammable());
    std::string ignored;
    EXPECT_FALSE(bare.GetTypeLibId(ignored, true, false));
    EXPECT_FALSE(bare.GetClassVersion(ignored));
}

TEST_F(IdentityTest, ServerKindsInLookupOrder) {
    const std::string key = "CLSID\\" + GuidString(kOldWidgetClass);
    // Rows run from the lowest precedence to the highest. Keys of earlier rows stay in place, so
    // when InprocServer32 is added last, all four are present and it must still win.
    const struct {
        const char* subkey;
        const char* value;
        uint32_t kind;
        const char* location;
    } cases[] = {
        {"LocalServer32", "/opt/widget/server", kServerLocal, "/opt/widget/server"},
        {"LocalService", "WidgetService", kServerService, "WidgetService"},
        {"InprocHandler32", "/opt/widget/handler.so", kServerInprocHandler,
         "/opt/widget/handler.so"},
        {"InprocServer32", "/opt/widget/server.so", kServerInproc, "/opt/widget/server.so"},
    };
    // substr(1, 36) strips the braces, because the identity takes the bare form of the identifier.
    const CCOMIdentity identity(("COM://" + GuidString(kOldWidgetClass).substr(1, 36)).c_str());
    std::string location;
    uint32_t kind = 0;
    EXPECT_FALSE(identity.GetServer(location, &kind));
    // The class points to an application entry, and its RemoteServerName is what GetServer falls
    // back on while the class has no server key of its own. A remote server has no threading model
    // to report.
    ASSERT_TRUE(SetValue(HKEY_CLASSES_ROOT, key, "AppID", REG_SZ, "{app}"));
    ASSERT_TRUE(SetValue(HKEY_CLASSES_ROOT, "AppID\\{app}", "RemoteServerName", REG_SZ, "far"));
    ASSERT_TRUE(identity.GetServer(location, &kind));
    EXPECT_EQ(kind, kServerRemote);
    EXPECT_EQ(location, "far");
    EXPECT_FALSE(identity.GetThreadingModel(location));
    // Each server key added takes precedence over those added before it.
    for (const auto& c : cases) {
        ASSERT_TRUE(SetDefault(key + "\\" + c.subkey, c.value));
        ASSERT_TRUE(identity.GetServer(location, &kind)) << c.subkey;
        EXPECT_EQ(kind, c.kind) << c.subkey;
        EXPECT_EQ(location, c.location) << c.subkey;
    }
    ASSERT_TRUE(
        SetValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", REG_SZ, "Neutral"));
    ASSERT_TRUE(identity.GetThreadingModel(location));
    EXPECT_EQ(location, "Neutral");
}

TEST_F(IdentityTest, ExpandableServerValuesAreExpanded) {
    // GetServer replaces the variable in an expandable value, so "%COMLINK_SERVER_DIR%/widget.so"
    // reads as "/srv/widgets/widget.so". The test sets no variable for the threading model, and
    // that text must come back with its percent signs intact.
    ASSERT_EQ(setenv("COMLINK_SERVER_DIR", "/srv/widgets", 1), 0);
    ASSERT_TRUE(SetValue(HKEY_CLASSES_ROOT, m_widgetKey + "\\InprocServer32", "", REG_EXPAND_SZ,
                         "%COMLINK_SERVER_DIR%/widget.so"));
    ASSERT_TRUE(SetValue(HKEY_CLASSES_ROOT, m_widgetKey + "\\InprocServer32", "ThreadingModel",
                         REG_EXPAND_SZ, "%COMLINK_MODEL%Both"));
    const CCOMIdentity identity("COM://Comlink.Widget");
    std::string value;
    uint32_t kind = 0;
    ASSERT_TRUE(identity.GetServer(value, &kind));
    EXPECT_EQ(value, "/srv/widgets/widget.so");
    ASSERT_TRUE(identity.GetThreadingModel(value));
    EXPECT_EQ(value, "%COMLINK_MODEL%Both");
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("COMLINK_SERVER_DIR");
}

TEST_F(IdentityTest, TheHighestRegisteredLibraryVersionIsLoaded) {
    const CCOMIdentity identity("COM://Comlink.Widget");
    uint32_t versions[8] = {};
    // Versions come back in ascending numeric order, and the second argument is the room in the
    // array: with 8 all three are reported, with 2 the answer is 2.
    ASSERT_EQ(identity.GetTypeLibVersions(versions, 8), 3);
    EXPECT_EQ(versions[0], TypeLibVersion(1, 0));
    EXPECT_EQ(versions[1], TypeLibVersion(1, 10));
    EXPECT_EQ(versions[2], TypeLibVersion(2, 0));
    EXPECT_EQ(identity.GetTypeLibVersions(versions, 2), 2);

    // Versions are removed from the top: 2.0, then 1.a (minor 10), then 1.0 remains.
    const struct {
        const char* removed;
        uint32_t loaded;
    } cases[] = {{nullptr, TypeLibVersion(2, 0)},
                 {"2.0", TypeLibVersion(1, 10)},
                 {"1.a", TypeLibVersion(1, 0)},
                 {"1.0", 0}};
    for (const auto& c : cases) {
        if (c.removed != nullptr) {
            ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (m_libraryKey + "\\" + c.removed).c_str()),
                      ERROR_SUCCESS);
        }
        // Each state is tried with the braced and the bare identifier, which must load the same
        // version.
        for (const char* id : {kLibraryText, "6A1D0100-51C3-4E0B-9A11-206170000100"}) {
            ITypeLib* library = LoadRegisteredTypeLib(id);
            EXPECT_EQ(VersionOf(library), c.loaded) << (c.removed ? c.removed : "none") << id;
            // LoadRegisteredTypeLib hands over a reference, so the test has to release it; after
            // the last removal there is none.
            if (library != nullptr) {
                library->Release();
            }
        }
    }
    EXPECT_EQ(LoadRegisteredTypeLib("not a guid"), nullptr);
}

TEST_F(IdentityTest, LibraryFilesAreFoundThroughTheLocaleFolders) {
    const std::string server = COMLINK_TEST_SERVER;
    // Version 3.0 has only locale 7 and a "flags" key beside it, which must not be taken for a
    // locale. Version 4.0 has a file for win64 alone, so its locale folder exists but offers
    // nothing usable.
    ASSERT_TRUE(SetDefault(m_libraryKey + "\\3.0", "ComlinkTestLibrary 3.0"));
    ASSERT_TRUE(SetDefault(m_libraryKey + "\\3.0\\flags", "0"));
    ASSERT_TRUE(SetDefault(m_libraryKey + "\\3.0\\7\\win32", server + "\\7"));
    ASSERT_TRUE(SetDefault(m_libraryKey + "\\4.0", "ComlinkTestLibrary 4.0"));
    ASSERT_TRUE(SetDefault(m_libraryKey + "\\4.0\\0\\win64", server));
    // Locales are tried in the order 409, 9, 0 and then the first numeric folder, as the rows
    // show. The text after the server's path is what tells which folder supplied the file. Version
    // 0 means that no particular version is wanted.
    const struct {
        uint32_t version;
        bool found;
        const char* name;
        std::string path;
    } cases[] = {
        {TypeLibVersion(1, 0), true, "ComlinkTestLibrary 1.0", server + "\\3"},   // 409
        {TypeLibVersion(1, 10), true, "ComlinkTestLibrary 1.a", server + "\\2"},  // 9
        {TypeLibVersion(2, 0), true, "ComlinkTestLibrary 2.0", server},           // 0
        {TypeLibVersion(3, 0), true, "ComlinkTestLibrary 3.0", server + "\\7"},   // first number
        {0, true, "ComlinkTestLibrary 1.0", server + "\\3"},                      // any: 1.0 first
        {TypeLibVersion(4, 0), false, nullptr, ""},                               // no win32 file
        {TypeLibVersion(5, 0), false, nullptr, ""},
    };
    const CCOMIdentity identity("COM://Comlink.Widget");
    for (const auto& c : cases) {
        std::string name;
        std::string path;
        EXPECT_EQ(identity.GetTypeLibInfo(c.version, name, path), c.found) << c.version;
        // Name and path are compared only on success; for the rows not found, no content is
        // promised.
        if (c.found) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(path, c.path);
        }
    }
}

TEST_F(IdentityTest, AClassWithoutRegisteredLibraryFallsBackToItsServerFile) {
    const CCOMIdentity bare("COM://Comlink.Bare");
    GUID id{};
    std::string path;
    std::string name;
    // Version 0 accepts whatever library the server file contains and fills in the identifier,
    // path and name.
    ASSERT_TRUE(bare.LoadTypeLibFromServer(0, &id, &path, &name));
    EXPECT_TRUE(id == kLibrary);
    EXPECT_EQ(path, COMLINK_TEST_SERVER);
    EXPECT_EQ(name, "ComlinkTestLibrary");
    // The file holds version 2.0, so asking for 2.0 succeeds and asking for 1.0 fails instead of
    // settling for another version. Callers that want only this yes or no pass null for the three
    // outputs.
    EXPECT_TRUE(bare.LoadTypeLibFromServer(TypeLibVersion(2, 0), nullptr, nullptr, nullptr));
    EXPECT_FALSE(bare.LoadTypeLibFromServer(TypeLibVersion(1, 0), nullptr, nullptr, nullptr));
    std::string text;
    // The third argument allows the server file to be opened. With true the identifier is found
    // there, here without braces; with false the same class has no library.
    ASSERT_TRUE(bare.GetTypeLibId(text, false, true));
    EXPECT_EQ(text, std::string(kLibraryText).substr(1, 36));
    EXPECT_FALSE(bare.GetTypeLibId(text, true, false));
    // The "TypeLib" attribute names the library when the registry does not.
    const CCOMIdentity hinted("COM://Comlink.Bare?TypeLib=6A1D0100-51C3-4E0B-9A11-206170000100");
    ASSERT_TRUE(hinted.GetTypeLibId(text, true, false));
    EXPECT_EQ(text, kLibraryText);
}

TEST_F(IdentityTest, TypesOfTheClassAndTheTypesItReferences) {
    const CCOMIdentity widget("COM://Comlink.Widget");
    // Takes over the collected types: it frees each name, releases each type and empties the
    // vector. The vector can then be filled again without holding pointers to released types.
    const auto names = [](std::vector<ITypeInfo*>& types) {
        std::vector<std::string> result;
        for (ITypeInfo* type : types) {
            BSTR name = nullptr;
            type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
            result.push_back(corvane::com::NarrowFromWide(name));
            SysFreeString(name);
            type->Release();
        }
        types.clear();
        return result;
    };
    std::vector<ITypeInfo*> types;
    // Duplicates are kept, so IWidget counts twice in the 3. The types that these refer to are a
    // separate list, which includes the class Gadget.
    ASSERT_EQ(widget.CollectInterfaceTypes(types, ""), 3);
    EXPECT_EQ(names(types), (std::vector<std::string>{"IWidget", "IWidget", "IOther"}));
    ASSERT_EQ(widget.CollectReferencedTypes(types), 2);
    EXPECT_EQ(names(types), (std::vector<std::string>{"IOther", "Gadget"}));
    EXPECT_TRUE(widget.HasDispatchInterface());
    // The bare class finds no types, with or without a library hint, while Gadget does find its
    // interface in the hinted library. The hint only says where to look; the class must still be
    // described there.
    EXPECT_EQ(CCOMIdentity("COM://Comlink.Bare").CollectInterfaceTypes(types, ""), 0);
    EXPECT_EQ(CCOMIdentity("COM://Comlink.Bare").CollectInterfaceTypes(types, kLibraryText), 0);
    EXPECT_EQ(CCOMIdentity("COM://Comlink.Gadget").CollectInterfaceTypes(types, kLibraryText), 1);
    EXPECT_EQ(names(types), (std::vector<std::string>{"IOther"}));
    // A hint that names no registered library finds nothing, whatever the class says.
    EXPECT_EQ(widget.CollectInterfaceTypes(types, "{00000000-0000-0000-0000-00000000BEEF}"), 0);
}

}  // namespace
}  // namespace comlink_test
