// The source-control server as the studio meets it: the real srcctl module registered with its
// own DllRegisterServer and created by class identifier, the real folder provider installed
// in the machine hive, and real projects and files on disk.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/com/com.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "platform/win32/message_box.h"
#include "srcctl/scc_interfaces.h"
#include "support/corvane_home.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::MakeTempDir;
using corvane::test::WriteFile;

// Exercises the source-control server through COM, its exported entry points and IDispatch, then
// checks the results in the registry, the loaded libraries and the files on disk. The base fixture
// loads the hives, registers the module and owns interface references; its helpers install a
// provider, initialise a manager and open a project, in that order. Tests steer the folder
// provider by writing values under its registry key, where a planted "NextResult" answers one
// provider call and then disappears. The automation fixture repeats the main path with members
// called by name and arguments packed in variants.
constexpr HRESULT kSccOk = 0x000E0000;
// Failure bit set, facility 14 (0xE), and the provider's code in the low 16 bits: 0xFFF1 is -15 as
// a signed 16-bit number, the value of SCC_E_NONSPECIFICERROR. ProviderResultsComeBackInFacility14
// checks this mapping.
constexpr HRESULT kSccNonSpecific = static_cast<HRESULT>(0x800EFFF1u);
// A cancelled operation has the severity bit clear, so SUCCEEDED() accepts it. A caller that must
// tell it from real success has to compare with kSccOk.
constexpr HRESULT kSccCancelled = 0x000E0002;
constexpr HRESULT kSelfRegClass = static_cast<HRESULT>(0x80040201u);  // SELFREG_E_CLASS
constexpr char kInstalledKey[] = "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";
constexpr UINT kProviderDialog = 133;

// Gives the path in the form the registration tests compare as text, with symbolic links and dot
// segments resolved. fs::canonical throws when the module file does not exist.
std::string ModulePath() {
    return fs::canonical(SRCCTL_MODULE).string();
}

// RegCreateKeyA opens the key or creates it, so callers need not prepare anything. The ASSERT
// leaves only this helper, not the test that called it, so a failed key creation is reported while
// the test runs on.
void SetMachineText(const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
    // The size counts the terminating null as REG_SZ expects: "abc" is stored with 4 bytes.
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
}

// Writes a setting the folder provider reads from its own key. "Capabilities" changes what it
// reports; "NextResult" replaces the answer to its next call and is removed by that call, so the
// value's absence afterwards proves that the provider was reached.
void SetProviderDword(const char* name, DWORD value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, &handle),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
    RegCloseKey(handle);
}

bool ProviderValueExists(const char* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, 0, KEY_READ, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    // With neither a type, a buffer nor a size pointer the query copies nothing and only reports
    // whether the value exists.
    const bool found =
        RegQueryValueExA(handle, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return found;
}

// A provider listed under `name` whose key names `path` (no "SCCServerPath" when empty).
void ListProvider(const std::string& name, const std::string& keyPath, const std::string& path) {
    // Installation has two levels: the list maps the display name to a key path under the machine
    // hive, and that key in turn holds the library path. With an empty path the second key is not
    // even created here, which gives a listed provider without a library.
    SetMachineText(kInstalledKey, name.c_str(), keyPath);
    if (!path.empty()) {
        SetMachineText(keyPath, "SCCServerPath", path);
    }
}

// Reads a text value below HKEY_CLASSES_ROOT, the key's default value when name is null. The two
// marker strings keep an absent key ("<missing>") apart from a key that exists without the value
// ("<no value>"), so one EXPECT_EQ can check for either.
std::string ClassesText(const std::string& key, const char* name = nullptr) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return "<missing>";
    }
    char text[1024] = {};
    // One byte of the zeroed buffer is held back so the text stays terminated even if the stored
    // data lacks its null. Data longer than 1023 bytes makes the query fail and reads as "<no
    // value>".
    DWORD size = sizeof(text) - 1;
    const LONG error =
        RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? std::string(text) : "<no value>";
}

bool ProviderLoaded() {
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does
    // not load it. A successful call still adds a reference, which has to be given back or the
    // probe itself would keep the provider loaded.
    void* handle = dlopen(SCC_FOLDER_PROVIDER, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// History lines the provider writes through the text-output callback.
std::vector<std::string> g_textOut;
// The callback has no parameter for caller data, so the lines go to a global. OpenProject empties
// it before handing this function to the provider; a test that wants the output of one operation
// clears it again just before that operation.
LONG CollectText(const char* message, DWORD) {
    g_textOut.emplace_back(message);
    return 0;
}

// Sets up the server for each test and owns the interface pointers that Create, Ask and Hold hand
// out. Tests use those pointers without releasing them; a test that needs to watch the last
// release creates its object directly or first takes the pointer out of held_.
class SccServerTest : public corvane::test::GuiTest {
protected:
    // The order matters: registration writes into HKEY_CLASSES_ROOT, so the hives are loaded
    // first, and creating objects needs both the registration and an initialised apartment.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        // The fixture keeps its own handle to the module, apart from the one the COM runtime
        // takes. Export looks entry points up through it, and it keeps the module mapped until
        // TearDown whatever the runtime unloads.
        module_ = dlopen(SRCCTL_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        ASSERT_EQ(Export<DllRegisterServerCall>("DllRegisterServer")(), S_OK);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override {
        // References go back newest first, while the apartment and the module are still there:
        // Release runs code inside the module, so neither CoUninitialize nor dlclose may come
        // before this loop.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
            (*it)->Release();
        }
        held_.clear();
        CoUninitialize();
        // Null here means that SetUp could not load the module or that a test already closed the
        // handle itself.
        if (module_ != nullptr) {
            dlclose(module_);
        }
        GuiTest::TearDown();
    }

    // The cast is unchecked: Call must be the exact function pointer type of the named export. A
    // name the module lacks gives a null pointer, so calling the result directly relies on the
    // export being there.
    template <typename Call>
    Call Export(const char* name) {
        return reinterpret_cast<Call>(dlsym(module_, name));
    }

    // A new object through the runtime, released when the test ends.
    template <typename Interface>
    Interface* Create(REFIID iid) {
        // Interface and iid must name the same interface, since the void pointer is cast without
        // any adjustment. A failure is recorded with EXPECT, because ASSERT cannot be used in a
        // function that returns a value.
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, iid, &object),
                  S_OK);
        return Hold(static_cast<Interface*>(object));
    }
    // QueryInterface returns a counted reference of its own, so each call adds one entry to held_,
    // even when the pointer equals one already stored there.
    template <typename Interface>
    Interface* Ask(IUnknown* object, REFIID iid) {
        void* asked = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, &asked), S_OK);
        return Hold(static_cast<Interface*>(asked));
    }
    // Takes over the caller's reference without an AddRef; after this call the test must not
    // release the pointer, or TearDown would release it a second time. Null is passed through but
    // not stored, so TearDown can call Release on every entry.
    template <typename Interface>
    Interface* Hold(Interface* object) {
        if (object != nullptr) {
            held_.push_back(object);
        }
        return object;
    }

    // The folder provider installed and initialised on a new object.
    ISccManager* InitialisedManager(DWORD capabilities = 0) {
        EXPECT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        // Zero leaves the provider's "Capabilities" value untouched rather than writing 0. Any
        // other value is written before Initialize so that the provider finds it when it starts.
        if (capabilities != 0) {
            SetProviderDword("Capabilities", capabilities);
        }
        ISccManager* manager = Create<ISccManager>(IID_ISccManager);
        // Starts at a value that Initialize does not report, so the later check for 0 proves that
        // the server wrote it. Several tests below use -1 in the same way.
        LONG projectOpen = -1;
        // The flag 1 keeps the provider dialog away: with several providers and no name,
        // Initialize then fails instead of asking, as the selection cases show.
        EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 1), kSccOk);
        EXPECT_EQ(projectOpen, 0);
        return manager;
    }

    // A project of the folder server opened on a working folder; the working folder's path.
    std::string OpenProject(ISccManager* manager, const char* user = "ann") {
        // Each call makes a new server folder, so a project opened later in the same test shares
        // nothing with an earlier one. The path stays in server_ for tests that open the same
        // project again by hand.
        server_ = MakeTempDir("server");
        const std::string work = MakeTempDir("work");
        // User and auxiliary path are passed as writable buffers because the interface takes
        // non-const text. Copying at most size minus one into zeroed arrays keeps them terminated:
        // a user name longer than 63 characters would be cut to 63.
        char userText[64] = {};
        std::strncpy(userText, user, sizeof(userText) - 1);
        char aux[1024] = {};
        std::strncpy(aux, server_.c_str(), sizeof(aux) - 1);
        g_textOut.clear();
        // SCC_OP_CREATEIFNEW is needed because the server folder was only just made and has no
        // project "site" yet.
        EXPECT_EQ(manager->OpenProject(nullptr, userText, "site", work.c_str(), aux, "",
                                       CollectText, SCC_OP_CREATEIFNEW),
                  kSccOk);
        return work;
    }

    // Set to null by a test that closes the handle itself, so that TearDown does not close it
    // twice.
    void* module_ = nullptr;
    std::string server_;
    // One owned reference per entry. The same pointer may appear several times, once for each
    // reference obtained.
    std::vector<IUnknown*> held_;
};

// ---- Registration and the module ----

TEST_F(SccServerTest, RegistersItselfUnderItsOwnPathAndUnregistersAgain) {
    const std::string classKey = "CLSID\\{92B850AD-7EB7-4F82-A3F6-5C2E7A19B044}";
    EXPECT_EQ(ClassesText(classKey + "\\InprocServer32"), ModulePath());
    EXPECT_EQ(ClassesText(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ClassesText(classKey + "\\ProgID"), kSccManagerProgId);
    // The entry is also followed the other way, from the program identifier back to the class, as
    // a client that knows only the name would do.
    CLSID byProgId{};
    EXPECT_EQ(CLSIDFromProgID(u"Brantwood.SccManager", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_SccManager);

    // The first object registers the module's type library, under the module's own path.
    Create<ISccManager>(IID_ISccManager);
    EXPECT_EQ(ClassesText("TypeLib\\{6694F229-359B-4548-81A0-5C2E7A19B044}\\1.0\\0\\win32"),
              ModulePath());

    auto unregister = Export<DllUnregisterServerCall>("DllUnregisterServer");
    EXPECT_EQ(unregister(), S_OK);
    EXPECT_EQ(ClassesText(classKey), "<missing>");
    EXPECT_EQ(ClassesText("Brantwood.SccManager"), "<missing>");
    EXPECT_EQ(ClassesText("TypeLib\\{6694F229-359B-4548-81A0-5C2E7A19B044}"), "<missing>");
    void* object = nullptr;
    // The object created above is still held and the module is still loaded, yet creation fails:
    // the runtime finds the class through the registry entry that has just been removed.
    EXPECT_EQ(
        CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISccManager, &object),
        REGDB_E_CLASSNOTREG);
    // Nothing left to remove is no failure.
    EXPECT_EQ(unregister(), S_OK);
}

// Unregistering must remove only the 32-bit entries. Keys that still hold a 16-bit entry stay, and
// so does the program identifier that leads to the class; branches left with nothing in them go.
TEST_F(SccServerTest, UnregistrationKeepsWhatA16BitServerShares) {
    const std::string classKey = "CLSID\\{92B850AD-7EB7-4F82-A3F6-5C2E7A19B044}";
    const std::string libraryKey = "TypeLib\\{6694F229-359B-4548-81A0-5C2E7A19B044}";
    // The last argument is 8 because each of these texts has 7 characters and a terminating null.
    RegSetValueA(HKEY_CLASSES_ROOT, (classKey + "\\InProcServer").c_str(), REG_SZ, "old.dll", 8);
    RegSetValueA(HKEY_CLASSES_ROOT, (libraryKey + "\\1.0\\0\\win16").c_str(), REG_SZ, "old.tlb", 8);
    RegSetValueA(HKEY_CLASSES_ROOT, (libraryKey + "\\1.0\\0\\win32").c_str(), REG_SZ, "new.tlb", 8);
    // A version and language other than those the module registers for itself. It has only a win32
    // entry, so the whole 2.0 branch is expected to disappear, whereas 1.0 survives through its
    // win16 entry.
    RegSetValueA(HKEY_CLASSES_ROOT, (libraryKey + "\\2.0\\9\\win32").c_str(), REG_SZ, "two.tlb", 8);

    EXPECT_EQ(Export<DllUnregisterServerCall>("DllUnregisterServer")(), S_OK);
    EXPECT_EQ(ClassesText(classKey + "\\InprocServer32"), "<missing>");
    EXPECT_EQ(ClassesText(classKey + "\\InProcServer"), "old.dll");
    EXPECT_EQ(ClassesText("Brantwood.SccManager\\CLSID"), "{92B850AD-7EB7-4F82-A3F6-5C2E7A19B044}");
    EXPECT_EQ(ClassesText(libraryKey + "\\1.0\\0\\win16"), "old.tlb");
    EXPECT_EQ(ClassesText(libraryKey + "\\1.0\\0\\win32"), "<missing>");
    EXPECT_EQ(ClassesText(libraryKey + "\\2.0"), "<missing>");
}

TEST_F(SccServerTest, RegistrationThatCannotBeWrittenFails) {
    // A folder where the hive file belongs: nothing can be renamed over it, even by root.
    const std::string hive = corvane::registry::HiveFilePath(HKEY_CLASSES_ROOT);
    // The file has to go first, since a folder cannot be created where a file of that name exists.
    // The child folder makes the obstacle non-empty, which is what stops a rename from replacing
    // it.
    fs::remove(hive);
    fs::create_directories(hive + "/blocked");
    const HRESULT result = Export<DllRegisterServerCall>("DllRegisterServer")();
    // The hive is repaired before the result is checked, so TearDown and later tests find a usable
    // registry even if the expectation fails.
    fs::remove_all(hive);
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
    EXPECT_EQ(result, kSelfRegClass);
}

TEST_F(SccServerTest, ClassObjectOnlyForItsClassAndUnloadOnlyWithoutObjects) {
    // A non-null start value, so the null check after the refused request proves that the server
    // cleared the output pointer itself.
    void* object = reinterpret_cast<void*>(1);
    auto getClassObject = Export<DllGetClassObjectCall>("DllGetClassObject");
    EXPECT_EQ(getClassObject(IID_ISccManager, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    auto canUnload = Export<DllCanUnloadNowCall>("DllCanUnloadNow");
    EXPECT_EQ(canUnload(), S_OK);
    ISccManager* manager = nullptr;
    // Created directly and not through Create, because held_ would keep a reference until TearDown
    // and the module could never report that it is free within the test.
    ASSERT_EQ(CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISccManager,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    IDispatch* dispatch = nullptr;
    // A second reference to the same object through another interface. Releasing the first must
    // not make the module unloadable, since what counts is whether the object still lives.
    ASSERT_EQ(manager->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    manager->Release();
    EXPECT_EQ(canUnload(), S_FALSE);  // the dispatch reference keeps the object
    dispatch->Release();
    EXPECT_EQ(canUnload(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        getClassObject(CLSID_SccManager, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);  // a held factory
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);  // a lock
    factory->LockServer(FALSE);
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(SccServerTest, ModuleUnloadsOnceNothingHoldsIt) {
    // Same probe as ProviderLoaded, for the server module: it asks without loading and gives the
    // extra reference back.
    auto moduleLoaded = [] {
        void* handle = dlopen(SRCCTL_MODULE, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    };
    ISccManager* manager = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISccManager,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    // Gives up the fixture's handle so that only the runtime's own handle keeps the module mapped.
    // Without this the module would stay loaded whatever the runtime decided, and the last check
    // could not pass.
    dlclose(module_);
    module_ = nullptr;
    // The runtime unloads only modules whose DllCanUnloadNow agrees. The live object makes the
    // module refuse on this call; after the release the same call lets it go.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded());
    manager->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded());
}

TEST_F(SccServerTest, AnswersEveryInterfaceWithOneIdentity) {
    auto* manager = Create<ISccManager>(IID_ISccManager);
    auto* identity = Ask<IUnknown>(manager, IID_IUnknown);
    for (const IID* iid :
         {&IID_IDispatch, &IID_ISccManagerDispatch, &IID_IEnumSccProviders, &IID_ISccDialogs}) {
        // The requested interface varies, but the result can be held as IUnknown because every COM
        // interface begins with those three methods.
        auto* part = Ask<IUnknown>(manager, *iid);
        // COM's identity rule: asking any interface of an object for IUnknown must give the same
        // pointer, which is how clients tell whether two pointers mean one object. The next check
        // covers the way back to the main interface.
        EXPECT_EQ(Ask<IUnknown>(part, IID_IUnknown), identity);
        EXPECT_EQ(Ask<ISccManager>(part, IID_ISccManager), manager);
    }
    void* none = nullptr;
    EXPECT_EQ(manager->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// ---- Providers ----

TEST_F(SccServerTest, EnumeratesInstalledProvidersAsWholeRecords) {
    // Names the default provider by its key path, not its display name. The spelling differs from
    // the "SOFTWARE\\Beta" listed below on purpose, so the match must ignore case.
    SetMachineText("Software\\SourceCodeControlProvider", "ProviderRegKey", "software\\beta");
    ListProvider("Alpha", "SOFTWARE\\Alpha", "/opt/alpha.so");
    ListProvider("Beta", "SOFTWARE\\Beta", "/opt/beta.so");
    // Sixty characters do not fit the record's display name. The server is expected to keep 49 and
    // a terminating null, and to give an empty path because this provider's key has none.
    ListProvider(std::string(60, 'g'), "SOFTWARE\\Gamma", "");
    auto* providers = Create<IEnumSccProviders>(IID_IEnumSccProviders);

    SccProviderRecord records[5];
    // Fills every byte with 0x7F, so a number the server leaves alone reads 0x7F7F7F7F and a text
    // it fails to terminate shows up.
    std::memset(records, 0x7F, sizeof(records));
    ULONG fetched = 99;
    // Five records are requested and three exist, and still the answer is S_OK. S_FALSE means that
    // nothing at all was copied, so a caller has to read the fetched count to learn how many
    // records are valid.
    EXPECT_EQ(providers->Next(5, records, &fetched), S_OK);
    ASSERT_EQ(fetched, 3u);
    EXPECT_STREQ(records[0].displayName, "Alpha");
    EXPECT_STREQ(records[0].path, "/opt/alpha.so");
    EXPECT_EQ(records[0].number, 1);
    EXPECT_EQ(records[0].isDefault, 0);
    EXPECT_EQ(records[1].isDefault, 1);  // its key path named in another case
    EXPECT_EQ(records[2].number, 3);
    EXPECT_EQ(std::string(records[2].displayName), std::string(49, 'g'));
    EXPECT_STREQ(records[2].path, "");
    EXPECT_EQ(records[2].zero, 0);
    EXPECT_EQ(records[3].number, 0x7F7F7F7F);  // nothing written past the copies
    EXPECT_EQ(providers->Next(1, records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(providers->Reset(), S_OK);
    // With three records, a skip of 3 from the start is refused and leaves the position at 0,
    // which the following Next shows by returning Alpha.
    EXPECT_EQ(providers->Skip(3), E_FAIL);  // may not reach the end
    EXPECT_EQ(providers->Next(1, records, nullptr), S_OK);
    EXPECT_STREQ(records[0].displayName, "Alpha");
    // Position trace: Next moved to 1, Skip(0) stays there, Skip(1) moves to 2, and the next
    // record read is therefore number 3.
    EXPECT_EQ(providers->Skip(0), S_OK);
    EXPECT_EQ(providers->Skip(1), S_OK);
    EXPECT_EQ(providers->Next(1, records, &fetched), S_OK);
    EXPECT_EQ(records[0].number, 3);
    EXPECT_EQ(providers->Next(0, records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(providers->Next(1, nullptr, &fetched), E_INVALIDARG);
    IEnumSccProviders* copy = nullptr;
    EXPECT_EQ(providers->Clone(&copy), E_NOTIMPL);
}

// With no current provider, members that need one answer E_POINTER, while Initialize and
// Uninitialize report a source-control failure. The manager's own version needs no provider and is
// still available.
TEST_F(SccServerTest, WithoutProvidersNothingIsCurrent) {
    auto* manager = Create<ISccManager>(IID_ISccManager);
    auto* providers = Ask<IEnumSccProviders>(manager, IID_IEnumSccProviders);
    SccProviderRecord record;
    ULONG fetched = 9;
    EXPECT_EQ(providers->Next(1, &record, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(providers->Skip(7), S_OK);  // the bound wraps with no records

    LONG value = 0;
    EXPECT_EQ(manager->GetManagerVersion(&value), S_OK);
    EXPECT_EQ(value, 0x10000);
    LONG projectOpen = -1;
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccNonSpecific);
    // The flag is written on failure too, so a caller can rely on it whenever it passed a valid
    // pointer.
    EXPECT_EQ(projectOpen, 0);
    const char* files[] = {"/tmp/a.txt"};
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr), E_POINTER);
    EXPECT_EQ(manager->GetSccVersion(&value), E_POINTER);
    EXPECT_EQ(manager->CloseProject(TRUE), E_POINTER);
    EXPECT_EQ(manager->GetProviderInfo(&value, 0, nullptr, 0, nullptr, nullptr, nullptr),
              E_POINTER);
    EXPECT_EQ(manager->TestCapabilities(1, &value), E_POINTER);
    char name[50];
    EXPECT_EQ(manager->GetProviderName(sizeof(name), name), E_POINTER);
    EXPECT_EQ(manager->Uninitialize(FALSE), kSccNonSpecific);
}

// One row of the selection table: what is installed, what Initialize is asked for and what it must
// answer.
struct SelectionCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters that
    // GoogleTest accepts there.
    const char* label;
    const char* name;
    // 1 forbids the provider dialog. A row that lists several providers, gives no name and passes
    // 0 would open a dialog that this test does not expect.
    LONG flags;
    bool second;  // another provider listed, whose library does not load
    HRESULT expected;
};

// GoogleTest finds this by its name and argument type and prints the label for a parameter, where
// it would otherwise dump the struct's bytes.
void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.label;
}

class SccSelectionTest : public SccServerTest,
                         public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SccSelectionTest, ChoosesTheProvider) {
    const SelectionCase& c = GetParam();
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    if (c.second) {
        ListProvider("Broken", "SOFTWARE\\Broken", "/nowhere/broken.so");
    }
    auto* manager = Create<ISccManager>(IID_ISccManager);
    LONG projectOpen = -1;
    EXPECT_EQ(manager->Initialize(c.name, nullptr, "tests", &projectOpen, c.flags), c.expected);
    EXPECT_EQ(projectOpen, 0);
    char name[50] = {};
    // On success the name comes back in the spelling of the registry list, whatever case was asked
    // for. On failure no provider may have become current, which shows as E_POINTER.
    if (c.expected == kSccOk) {
        EXPECT_EQ(manager->GetProviderName(sizeof(name), name), S_OK);
        EXPECT_STREQ(name, "Corvane Folder Provider");
    } else {
        EXPECT_EQ(manager->GetProviderName(sizeof(name), name), E_POINTER);
    }
}

// A single installed provider is taken when no name is given, but a name that does not match is an
// error even then; the server does not fall back to the only one there. With several installed, a
// name picks one regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SccSelectionTest,
    ::testing::Values(SelectionCase{"OnlyOneWithoutName", "", 0, false, kSccOk},
                      SelectionCase{"OnlyOneByNameInOtherCase", "CORVANE folder provider", 0, false,
                                    kSccOk},
                      SelectionCase{"OnlyOneByAnotherName", "Other", 0, false, kSccNonSpecific},
                      SelectionCase{"SeveralByName", "corvane folder provider", 1, true, kSccOk},
                      SelectionCase{"SeveralByUnknownName", "Other", 0, true, kSccNonSpecific},
                      SelectionCase{"SeveralWithoutNameNoDialog", "", 1, true, kSccNonSpecific},
                      SelectionCase{"UnloadableLibrary", "Broken", 0, true, kSccNonSpecific}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.label; });

TEST_F(SccServerTest, SeveralProvidersWithoutNameAskTheUser) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    ListProvider("Broken", "SOFTWARE\\Broken", "/nowhere/broken.so");
    auto* manager = Create<ISccManager>(IID_ISccManager);
    LONG projectOpen = -1;
    // Has to be set up before Initialize, which shows the dialog and does not return until it is
    // answered. The flags passed there are 0, so the dialog is allowed.
    corvane::modal::ExpectDialog(kProviderDialog, IDCANCEL);
    EXPECT_EQ(manager->Initialize(nullptr, nullptr, "tests", &projectOpen, 0), kSccCancelled);
    EXPECT_TRUE(SUCCEEDED(kSccCancelled));
}

// Initialize refuses a null project flag before it loads any library, although a working provider
// is installed.
TEST_F(SccServerTest, NoProjectFlagMeansNoProvider) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    auto* manager = Create<ISccManager>(IID_ISccManager);
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", nullptr, 0), kSccNonSpecific);
    EXPECT_FALSE(ProviderLoaded());
}

TEST_F(SccServerTest, RelativeLibraryPathIsNotLoaded) {
    // A path that would load from the current folder.
    const fs::path provider = fs::canonical(SCC_FOLDER_PROVIDER);
    const fs::path before = fs::current_path();
    // Makes the relative path valid for the loader, so the failure can only come from the server's
    // refusal and not from a file that was not found.
    fs::current_path(provider.parent_path());
    ListProvider("Relative", "SOFTWARE\\Relative", "./" + provider.filename().string());
    auto* manager = Create<ISccManager>(IID_ISccManager);
    LONG projectOpen = 0;
    const HRESULT result = manager->Initialize("", nullptr, "tests", &projectOpen, 0);
    // The current folder belongs to the whole process, so it is restored before any check.
    fs::current_path(before);
    EXPECT_EQ(result, kSccNonSpecific);
    EXPECT_FALSE(ProviderLoaded());
}

TEST_F(SccServerTest, ProviderResultsComeBackInFacility14) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    auto* manager = Create<ISccManager>(IID_ISccManager);
    // Planted before Initialize, so the provider's own initialisation is the call that fails. The
    // library is found and loaded, unlike in the failing selection cases.
    SetProviderDword("NextResult", static_cast<DWORD>(SCC_E_NONSPECIFICERROR));
    LONG projectOpen = 0;
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccNonSpecific);
    // The failed provider stays current until it is uninitialised.
    EXPECT_EQ(manager->Uninitialize(FALSE), kSccOk);
    EXPECT_FALSE(ProviderLoaded());

    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccOk);
    EXPECT_TRUE(SUCCEEDED(kSccOk));
    // A cancelled call is positive in the provider's numbering and keeps its success severity:
    // code 2 comes back as 0x000E0002. The value is used up by the first Get, so the second
    // reports the provider's real state.
    SetProviderDword("NextResult", SCC_I_OPERATIONCANCELED);
    const char* files[] = {"/tmp/a.txt"};
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr), 0x000E0002);
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr),
              SccResult(SCC_E_PROJNOTOPEN));  // honest again: no project is open

    auto* dialogs = Ask<ISccDialogs>(manager, IID_ISccDialogs);
    char text[100] = {};
    // SccCode takes the provider's code back out of the HRESULT, the reverse of SccResult, because
    // the message lookup works on provider codes.
    EXPECT_EQ(dialogs->GetErrorMessage(SccCode(kSccNonSpecific), text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "An error occurred accessing the source code control system");
    LONG version = 0;
    EXPECT_EQ(dialogs->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 0x10000);
}

TEST_F(SccServerTest, TellsWhatTheProviderIs) {
    ISccManager* manager = InitialisedManager();
    LONG capabilities = 0;
    char name[100] = {};
    char label[100] = {};
    LONG checkoutComment = -1;
    LONG comment = -1;
    EXPECT_EQ(manager->GetProviderInfo(&capabilities, sizeof(name), name, sizeof(label), label,
                                       &checkoutComment, &comment),
              S_OK);
    EXPECT_STREQ(name, "Corvane Folder Provider");
    EXPECT_STRNE(label, "");
    EXPECT_NE(capabilities & SCC_CAP_HISTORY, 0);
    EXPECT_EQ(capabilities & SCC_CAP_REENTRANT, 0);
    EXPECT_GT(comment, 0);
    // Room for four characters and the null, so the name is cut to "Corv" and still terminated.
    // The call also passes null for every other output, which the server must accept.
    char cut[5] = "xxxx";
    EXPECT_EQ(manager->GetProviderInfo(nullptr, sizeof(cut), cut, 0, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_STREQ(cut, "Corv");

    LONG tested = -1;
    // The answer is the part of the requested bits that the provider has, not a yes or no: two
    // bits are asked for and only SCC_CAP_DIFF comes back.
    EXPECT_EQ(manager->TestCapabilities(SCC_CAP_DIFF | SCC_CAP_REENTRANT, &tested), S_OK);
    EXPECT_EQ(tested, SCC_CAP_DIFF);
    EXPECT_EQ(manager->TestCapabilities(SCC_CAP_DIFF, nullptr), E_FAIL);
    // Eight bytes hold exactly "Corvane" and its null, so the full display name is cut there.
    char display[8] = {};
    EXPECT_EQ(manager->GetProviderName(sizeof(display), display), S_OK);
    EXPECT_STREQ(display, "Corvane");
    LONG version = 0;
    EXPECT_EQ(manager->GetSccVersion(&version), S_OK);
    EXPECT_GT(version, 0);
    EXPECT_EQ(manager->GetSccVersion(nullptr), E_INVALIDARG);
}

// A provider that records the window of each call and exports only a few entry points.
TEST_F(SccServerTest, NullWindowStandsForTheWindowOfInitialize) {
    ListProvider("Recording", "SOFTWARE\\Recording", SCC_RECORDING_PROVIDER);
    auto* manager = Create<ISccManager>(IID_ISccManager);
    // Made-up window values. The recording provider only stores and returns them, so no real
    // window is needed.
    const HWND first = reinterpret_cast<HWND>(0x1234);
    const HWND own = reinterpret_cast<HWND>(0x5678);
    LONG projectOpen = 0;
    ASSERT_EQ(manager->Initialize("", first, "tests", &projectOpen, 0), kSccOk);
    // Succeeds only if the server has already loaded the library. The extra reference keeps it
    // mapped after Uninitialize, so the counters can still be read at the end; without it they
    // would vanish with the library.
    void* provider = dlopen(SCC_RECORDING_PROVIDER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(provider, nullptr);
    auto recorded = reinterpret_cast<HWND (*)()>(dlsym(provider, "RecordedWindow"));
    auto counter = [&](const char* name) {
        return reinterpret_cast<int (*)()>(dlsym(provider, name))();
    };
    EXPECT_EQ(recorded(), first);
    const char* files[] = {"a.txt"};
    // Passes no window, and the provider must see the one given to Initialize. The Properties call
    // below brings its own window, which must win for that call.
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr), kSccOk);
    EXPECT_EQ(recorded(), first);
    EXPECT_EQ(manager->Properties(own, "a.txt"), kSccOk);
    EXPECT_EQ(recorded(), own);
    // Initialize again: the provider is not initialised twice, but the new window counts.
    const HWND second = reinterpret_cast<HWND>(0x9ABC);
    EXPECT_EQ(manager->Initialize("", second, "tests", &projectOpen, 0), kSccOk);
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr), kSccOk);
    EXPECT_EQ(recorded(), second);

    // What the provider does not export is not called.
    EXPECT_EQ(manager->Rename(nullptr, "a.txt", "b.txt"), E_POINTER);
    LONG version = 0;
    EXPECT_EQ(manager->GetSccVersion(&version), E_POINTER);
    auto* dispatch = Ask<IDispatch>(manager, IID_IDispatch);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Read through IDispatch, property 2 succeeds with a VT_I4 of 0 for this provider, while the
    // custom interface has just answered E_POINTER.
    EXPECT_EQ(
        dispatch->Invoke(2, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);

    EXPECT_EQ(manager->Uninitialize(FALSE), kSccOk);
    // Still 1 although Initialize was called twice on the manager: the second call found the same
    // provider current and only took over the new window.
    EXPECT_EQ(counter("RecordedInitializations"), 1);
    EXPECT_EQ(counter("RecordedUninitializations"), 1);
    dlclose(provider);
}

// ---- A project's life ----

TEST_F(SccServerTest, FileAddedCheckedOutCheckedInAndItsHistoryShown) {
    ISccManager* manager = InitialisedManager();
    const std::string work = OpenProject(manager);
    const std::string file = work + "/index.html";
    ASSERT_TRUE(WriteFile(file, "<p>one</p>\n"));
    const char* files[] = {file.c_str()};

    // Runs parallel to the file list, one type per file, so a longer list would need as many
    // entries.
    LONG options[] = {SCC_FILETYPE_TEXT};
    EXPECT_EQ(manager->Add(nullptr, 1, files, "first", options, nullptr), kSccOk);
    LONG status = 0;
    EXPECT_EQ(manager->QueryInfo(1, files, &status), kSccOk);
    // Masks both bits but expects only one, which checks in one step that the file is controlled
    // and that it is not checked out.
    EXPECT_EQ(status & (SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT), SCC_STATUS_CONTROLLED);

    EXPECT_EQ(manager->Checkout(nullptr, 1, files, "", 0, nullptr), kSccOk);
    EXPECT_EQ(manager->Checkout(nullptr, 1, files, "", 0, nullptr),
              SccResult(SCC_E_ALREADYCHECKEDOUT));
    ASSERT_TRUE(WriteFile(file, "<p>two</p>\n"));
    EXPECT_EQ(manager->Checkin(nullptr, 1, files, "second version", 0, nullptr), kSccOk);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // 0222 is the octal mask of the write bits for owner, group and others; all three must be
    // clear.
    EXPECT_EQ(info.st_mode & 0222, 0u);  // checked in: read-only again

    // Drops whatever the earlier operations wrote, so the comments found below must come from
    // History itself.
    g_textOut.clear();
    EXPECT_EQ(manager->History(nullptr, 1, files, 0, nullptr), kSccOk);
    std::string history;
    for (const std::string& line : g_textOut) {
        history += line + "\n";
    }
    EXPECT_NE(history.find("second version"), std::string::npos) << history;
    EXPECT_NE(history.find("first"), std::string::npos) << history;
}

TEST_F(SccServerTest, CloseProjectOfASharedProviderOnlyWhenForced) {
    // The re-entrant bit, switched on in the provider's key.
    ISccManager* manager = InitialisedManager(static_cast<DWORD>(SCC_CAP_REENTRANT));
    OpenProject(manager);
    // A second open on the same context tells the project is open: nothing was closed.
    char user[] = "ann";
    char aux[1024] = {};
    std::strncpy(aux, server_.c_str(), sizeof(aux) - 1);
    // Reports success without closing anything, because a shared provider's project may only be
    // closed by force. The OpenProject that follows reveals it.
    EXPECT_EQ(manager->CloseProject(FALSE), kSccOk);
    EXPECT_EQ(manager->OpenProject(nullptr, user, "site", "/tmp", aux, "", nullptr, 0),
              SccResult(SCC_E_PROJECTALREADYOPEN));
    EXPECT_EQ(manager->CloseProject(TRUE), kSccOk);
    EXPECT_EQ(manager->CloseProject(TRUE), SccResult(SCC_E_PROJNOTOPEN));

    // Re-initialised on the same object, the shared provider tells its open project.
    OpenProject(manager);
    LONG projectOpen = 0;
    // The unforced call succeeds but leaves a shared provider loaded with its project open. That
    // is why the next Initialize reports projectOpen as 1, and why only the forced call at the end
    // unloads the library.
    EXPECT_EQ(manager->Uninitialize(FALSE), kSccOk);
    EXPECT_TRUE(ProviderLoaded());
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccOk);
    EXPECT_EQ(projectOpen, 1);
    EXPECT_EQ(manager->Uninitialize(TRUE), kSccOk);
    EXPECT_FALSE(ProviderLoaded());
}

// Counterpart of the shared case: without the re-entrant bit an unforced close reaches the
// provider, so a second one finds no open project.
TEST_F(SccServerTest, CloseProjectOfAnUnsharedProviderAlwaysCloses) {
    ISccManager* manager = InitialisedManager();
    OpenProject(manager);
    EXPECT_EQ(manager->CloseProject(FALSE), kSccOk);
    EXPECT_EQ(manager->CloseProject(FALSE), SccResult(SCC_E_PROJNOTOPEN));
}

TEST_F(SccServerTest, UninitializeEndsAnUnsharedProvider) {
    ISccManager* manager = InitialisedManager();
    OpenProject(manager);
    EXPECT_TRUE(ProviderLoaded());
    // The provider answers the next call with this and forgets it: proof that it was called.
    SetProviderDword("NextResult", SCC_OK);
    EXPECT_EQ(manager->Uninitialize(FALSE), kSccOk);
    EXPECT_FALSE(ProviderValueExists("NextResult"));
    EXPECT_FALSE(ProviderLoaded());
    const char* files[] = {"/tmp/a.txt"};
    EXPECT_EQ(manager->Get(nullptr, 1, files, 0, nullptr), E_POINTER);

    // A second Initialize works on a fresh provider.
    LONG projectOpen = 0;
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccOk);
    // Calling Initialize again while the provider is current is allowed and, with no project open,
    // still reports 0.
    EXPECT_EQ(manager->Initialize("", nullptr, "tests", &projectOpen, 0), kSccOk);
    EXPECT_EQ(projectOpen, 0);
    OpenProject(manager);
}

TEST_F(SccServerTest, SwitchingProvidersEndsTheUnsharedOne) {
    ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
    // Both entries name the same library file, so the server has to tell providers apart by their
    // listing and not by the library they load.
    ListProvider("Second", "SOFTWARE\\Second", SCC_FOLDER_PROVIDER);
    auto* manager = Create<ISccManager>(IID_ISccManager);
    LONG projectOpen = 0;
    ASSERT_EQ(manager->Initialize("Corvane Folder Provider", nullptr, "tests", &projectOpen, 1),
              kSccOk);
    OpenProject(manager);
    // Whoever calls the provider next gets this failure: ending the first provider must.
    SetProviderDword("NextResult", static_cast<DWORD>(SCC_E_NONSPECIFICERROR));
    // If the first provider were not ended before the second is started, the planted failure would
    // hit the second one's initialisation and this call would return kSccNonSpecific.
    EXPECT_EQ(manager->Initialize("Second", nullptr, "tests", &projectOpen, 0), kSccOk);
    char name[50] = {};
    EXPECT_EQ(manager->GetProviderName(sizeof(name), name), S_OK);
    EXPECT_STREQ(name, "Second");
}

TEST_F(SccServerTest, LastReleaseEndsEveryProvider) {
    // Zero comes first because InitialisedManager writes "Capabilities" only when it is not zero;
    // in the other order the bit set by the first round could carry over into the second.
    for (DWORD capabilities : {DWORD{0}, static_cast<DWORD>(SCC_CAP_REENTRANT)}) {
        ISccManager* manager = InitialisedManager(capabilities);
        OpenProject(manager);
        ASSERT_TRUE(ProviderLoaded());
        SetProviderDword("NextResult", SCC_OK);  // used up once the provider is called
        // Forgets the pointers without releasing them, which hands the only reference to the test.
        // The Release below must then reach 0, and TearDown must not touch the destroyed object.
        held_.clear();
        EXPECT_EQ(manager->Release(), 0u);
        EXPECT_FALSE(ProviderValueExists("NextResult")) << "capabilities " << capabilities;
        EXPECT_FALSE(ProviderLoaded()) << "capabilities " << capabilities;
    }
}

// ---- Automation ----

class SccAutomationTest : public SccServerTest {
protected:
    // Installs the folder provider but does not initialise it, so each test also decides what
    // happens while no provider is current.
    void SetUp() override {
        SccServerTest::SetUp();
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        dispatch_ = Create<IDispatch>(IID_IDispatch);
    }
    void TearDown() override {
        for (BSTR text : texts_) {
            SysFreeString(text);
        }
        SccServerTest::TearDown();
    }

    // Resolves a member name as a script host would. The cast is needed because GetIDsOfNames
    // takes non-const names. After a failed lookup the result keeps its start value,
    // DISPID_UNKNOWN.
    DISPID Id(const char16_t* name) {
        auto* text = const_cast<LPOLESTR>(name);
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(dispatch_->GetIDsOfNames(GUID_NULL, &text, 1, 0, &id), S_OK)
            << corvane::com::NarrowFromWide(name);
        return id;
    }

    // Calls the member by name with the arguments (first first); its result.
    VARIANT Call(const char16_t* name, std::vector<VARIANT> args, HRESULT* invoked = nullptr,
                 WORD flags = DISPATCH_METHOD) {
        // IDispatch expects arguments last first, so {file, comment, flags} is passed as {flags,
        // comment, file}. Callers can keep the natural order.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr =
            dispatch_->Invoke(Id(name), GUID_NULL, 0, flags, &params, &result, nullptr, nullptr);
        // Two results are in play: Invoke's own HRESULT says whether the call could be made, and
        // the scode in the returned variant carries the source-control result. A test that expects
        // Invoke to refuse passes invoked; otherwise S_OK is required.
        if (invoked != nullptr) {
            *invoked = hr;
        } else {
            EXPECT_EQ(hr, S_OK);
        }
        return result;
    }

    // The variant only borrows the string. texts_ owns it until TearDown, so the variant must not
    // be cleared by the test.
    VARIANT Text(const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        texts_.push_back(v.bstrVal);
        return v;
    }
    // Passes the address of the string slot, so the called member can read the text and also put
    // another string in its place.
    VARIANT TextRef(BSTR* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = text;
        return v;
    }
    // Returns the address of the list's own entry and not of a copy, so whatever string a
    // by-reference call leaves there is the one TearDown frees.
    BSTR* NewText(const std::string& text) {
        texts_.push_back(SysAllocString(corvane::com::WideFromNarrow(text.c_str()).c_str()));
        return &texts_.back();
    }
    static VARIANT Long(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT LongRef(LONG* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4 | VT_BYREF;
        v.plVal = value;
        return v;
    }

    // Borrowed: the reference itself is in held_ and is released by the base fixture.
    IDispatch* dispatch_ = nullptr;
    // A list keeps its elements in place when more are added. In a vector, a second NewText could
    // move the slot that an earlier TextRef still points to.
    std::list<BSTR> texts_;  // NewText hands out pointers into it
};

TEST_F(SccAutomationTest, MembersByNameDriveTheProvider) {
    UINT count = 0;
    EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // Found although the case differs from the "SccManagerVersion" used below: member names are
    // matched without regard to case.
    EXPECT_EQ(Id(u"sccmanagerversion"), 1);
    EXPECT_EQ(Id(u"GetEvents"), 21);

    VARIANT version = Call(u"SccManagerVersion", {}, nullptr, DISPATCH_PROPERTYGET);
    EXPECT_EQ(version.vt, VT_I4);
    EXPECT_EQ(version.lVal, 0x10000);
    HRESULT invoked = S_OK;
    // The version can be read but not assigned, so a property put finds no matching member.
    Call(u"SccManagerVersion", {Long(2)}, &invoked, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(invoked, DISP_E_MEMBERNOTFOUND);
    // Automation reports a missing provider as version 0, where GetSccVersion on the custom
    // interface answers E_POINTER.
    EXPECT_EQ(Call(u"SccVersion", {}, nullptr, DISPATCH_PROPERTYGET).lVal, 0);  // no provider

    VARIANT initialised = Call(u"Initialize", {Text(u"tests"), Text(u""), Long(1)});
    // Source-control results travel as a VT_ERROR variant inside a successful Invoke, even when
    // the code stands for success.
    EXPECT_EQ(initialised.vt, VT_ERROR);
    EXPECT_EQ(initialised.scode, kSccOk);
    EXPECT_GT(Call(u"SccVersion", {}, nullptr, DISPATCH_PROPERTYGET).lVal, 0);

    BSTR* user = NewText("ann");
    BSTR* project = NewText("site");
    BSTR* aux = NewText(MakeTempDir("server"));
    const std::string work = MakeTempDir("work");
    const std::u16string workWide = corvane::com::WideFromNarrow(work.c_str());
    EXPECT_EQ(Call(u"OpenProject", {TextRef(user), TextRef(project), Text(workWide.c_str()),
                                    TextRef(aux), Text(u""), Long(SCC_OP_CREATEIFNEW)})
                  .scode,
              kSccOk);
    EXPECT_EQ(corvane::com::NarrowFromWide(*user), "ann");

    const std::string file = work + "/page.html";
    ASSERT_TRUE(WriteFile(file, "text\n"));
    const std::u16string fileWide = corvane::com::WideFromNarrow(file.c_str());
    LONG options = SCC_FILETYPE_TEXT;
    EXPECT_EQ(Call(u"AddFile", {Text(fileWide.c_str()), Text(u"added"), LongRef(&options), Long(0)})
                  .scode,
              kSccOk);
    LONG status = 0;
    EXPECT_EQ(Call(u"QueryInfo", {Text(fileWide.c_str()), LongRef(&status)}).scode, kSccOk);
    EXPECT_NE(status & SCC_STATUS_CONTROLLED, 0);
    EXPECT_EQ(Call(u"CheckOut", {Text(fileWide.c_str()), Text(u""), Long(0), Long(0)}).scode,
              kSccOk);
    EXPECT_EQ(Call(u"QueryInfo", {Text(fileWide.c_str()), LongRef(&status)}).scode, kSccOk);
    EXPECT_NE(status & SCC_STATUS_CHECKEDOUT, 0);
    // A wrong argument type is refused before anything is called.
    Call(u"QueryInfo", {Text(fileWide.c_str()), Long(0)}, &invoked);
    EXPECT_EQ(invoked, DISP_E_TYPEMISMATCH);
    Call(u"CloseProject", {Long(1)}, &invoked);
    EXPECT_EQ(invoked, DISP_E_BADPARAMCOUNT);

    // The dispatch CloseProject always reaches the provider.
    EXPECT_EQ(Call(u"CloseProject", {}).scode, kSccOk);
    EXPECT_EQ(Call(u"CloseProject", {}).scode, SccResult(SCC_E_PROJNOTOPEN));
    EXPECT_EQ(Call(u"Uninitialize", {}).scode, kSccOk);
    EXPECT_EQ(Call(u"Uninitialize", {}).scode, kSccNonSpecific);
}

TEST_F(SccAutomationTest, OpenProjectWithoutUserIsInvalid) {
    Call(u"Initialize", {Text(u"tests"), Text(u""), Long(1)});
    BSTR* user = NewText("");
    BSTR* project = NewText("site");
    BSTR* aux = NewText("/tmp");
    SetProviderDword("NextResult", SCC_OK);  // would be used up by a call
    EXPECT_EQ(Call(u"OpenProject", {TextRef(user), TextRef(project), Text(u"/tmp"), TextRef(aux),
                                    Text(u""), Long(0)})
                  .scode,
              E_INVALIDARG);
    // The planted result is still in the key, which proves that the server rejected the arguments
    // without calling the provider.
    EXPECT_TRUE(ProviderValueExists("NextResult"));
    HRESULT invoked = S_OK;
    VARIANT isNew;
    VariantInit(&isNew);
    // Call starts its result as VT_EMPTY, and a refused Invoke must leave it so. The initialised
    // but empty isNew is the argument of the wrong type.
    EXPECT_EQ(Call(u"GetProjectPath",
                   {TextRef(user), TextRef(project), TextRef(aux), TextRef(aux), Long(0), isNew},
                   &invoked)
                  .vt,
              VT_EMPTY);
    EXPECT_EQ(invoked, DISP_E_TYPEMISMATCH);  // isNew must be a BOOL reference
}

TEST_F(SccAutomationTest, TypeInformationDescribesTheMembers) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch_->GetTypeInfo(0, 0, &info), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(attributes->guid == IID_ISccManagerDispatch);
    EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
    // Matches the member ids 1 to 21 that the name lookups show; a new dispatch member changes
    // this count.
    EXPECT_EQ(attributes->cFuncs, 21);
    info->ReleaseTypeAttr(attributes);
    LPOLESTR name = const_cast<LPOLESTR>(u"GetProjectPath");
    MEMBERID id = 0;
    EXPECT_EQ(info->GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, 20);
    FUNCDESC* function = nullptr;
    // Functions are indexed from 0 while member ids start at 1, so index 19 describes member 20,
    // GetProjectPath.
    ASSERT_EQ(info->GetFuncDesc(19, &function), S_OK);
    EXPECT_EQ(function->memid, 20);
    ASSERT_EQ(function->cParams, 6);
    // A by-reference text is described in two steps, a pointer type whose target is VT_BSTR. This
    // matches the VT_BSTR | VT_BYREF variants that TextRef builds.
    EXPECT_EQ(function->lprgelemdescParam[0].tdesc.vt, VT_PTR);
    EXPECT_EQ(function->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_BSTR);
    EXPECT_EQ(function->lprgelemdescParam[4].tdesc.vt, VT_BOOL);
    EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_ERROR);
    // Descriptions belong to the type information object and are handed back to it before its last
    // reference is released.
    info->ReleaseFuncDesc(function);
    info->Release();
    EXPECT_EQ(dispatch_->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
}

}  // namespace
