/*
 * Runs the handler loader from its configuration file down to real plug-in modules. Cases write a
 * handlers.ini, register built-ins or fill an environment block, then read the result back through
 * the enumerator, the lookup functions or an object the plug-in created. The registration table,
 * the process-wide block and the loaded modules are shared by the whole process, so cases depend
 * on the fixture for a known start and compare module and plug-in counters with values taken
 * earlier in the same case. Plug-in cases also read a state record inside the loaded module, which
 * shows what the loader really called.
 */
#include "metaobj/handler_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "built_paths.h"
#include "plugins/loader_fixture.h"

namespace {

using namespace MetaObj;
using metaobj_test::IsModuleLoaded;
using metaobj_test::LoadedPluginState;
using metaobj_test::LoaderFixture;

// Every text goes through CopyField, so a key or name that is too long is cut to its field instead
// of running past it. Scanning defaults to 1, which the enumeration case expects to see again in
// the built-in's entry.
CStaticRegistrationInfo Registration(const char* key, const char* name = "Built-in",
                                     uint8_t scanning = 1) {
    CStaticRegistrationInfo info;
    CopyField(info.m_key, key);
    CopyField(info.m_displayName, name);
    CopyField(info.m_description, "A handler built into the program");
    info.m_supportsScanning = scanning;
    return info;
}

// The keys of every enumerated entry, in order.
std::vector<std::string> EnumeratedKeys(bool skipBuiltIns) {
    // Keys are copied into strings because the enumerator that produced the entries is destroyed
    // on return.
    std::vector<std::string> keys;
    CMetaObjectHandlerEnumerator enumerator;
    for (CMetaObjectHandlerEnumInfo* entry = enumerator.First(skipBuiltIns); entry != nullptr;
         entry = enumerator.Next()) {
        keys.emplace_back(entry->m_key);
    }
    return keys;
}

using EnumerationTest = LoaderFixture;

TEST_F(EnumerationTest, BuiltInsComeFirstThenTheListedStanzas) {
    CStaticRegistrationInfo zcf = Registration("ZCF", "Corvane Class Files");
    ASSERT_TRUE(RegisterStaticHandler(&zcf));
    // Three details of this text matter later. "Y" with trailing blanks counts as scanning while
    // "yes" does not, and "serverpath" in lower case must become an attribute and leave the real
    // ServerPath alone. The blank lines and CR LF endings must not disturb the parsing.
    WriteHandlersIni(
        "[Handlers]\r\nCOM=\r\nJAVABEAN=\r\n\r\n"
        "[COM]\r\nServerPath=/opt/handlers/comlink.so\r\nShortName=COM Objects\r\n"
        "Description=Automation objects\r\nSupportsScanning=Y  \r\nHost=local\r\n"
        "serverpath=/not/the/path\r\n\r\n"
        "[JAVABEAN]\r\nShortName=JavaBeans\r\nSupportsScanning=yes\r\n");

    CMetaObjectHandlerEnumerator enumerator;
    EXPECT_TRUE(enumerator.ConfigFileExists());
    EXPECT_STREQ(enumerator.GetConfigFileName(), "handlers.ini");

    CMetaObjectHandlerEnumInfo* entry = enumerator.First(false);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->m_key, "ZCF");
    EXPECT_STREQ(entry->m_displayName, "Corvane Class Files");
    // A built-in has no library file, so its path is this fixed marker. The loader gives no module
    // for it.
    EXPECT_STREQ(entry->m_serverPath, "[Internal]");
    EXPECT_EQ(entry->m_supportsScanning, 1);

    entry = enumerator.Next();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->m_key, "COM");
    EXPECT_STREQ(entry->m_displayName, "COM Objects");
    EXPECT_STREQ(entry->m_description, "Automation objects");
    EXPECT_STREQ(entry->m_serverPath, "/opt/handlers/comlink.so");
    EXPECT_EQ(entry->m_supportsScanning, 1);
    // Keys other than the four known ones (compared with case) are the handler's attributes.
    ASSERT_EQ(entry->m_attributes.size(), 2u);
    // Attributes keep the order of the stanza and carry the key of their handler, so entries of
    // several handlers can later share one list.
    EXPECT_EQ(entry->m_attributes[0]->m_handlerKey, "COM");
    EXPECT_EQ(entry->m_attributes[0]->m_key, "Host");
    EXPECT_EQ(entry->m_attributes[0]->m_value, "local");
    EXPECT_EQ(entry->m_attributes[1]->m_key, "serverpath");
    EXPECT_EQ(entry->m_attributes[1]->m_value, "/not/the/path");

    entry = enumerator.Next();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->m_key, "JAVABEAN");
    EXPECT_STREQ(entry->m_serverPath, "");  // no ServerPath: empty
    EXPECT_EQ(entry->m_supportsScanning, 0);
    // The end is stable: asking again after the last entry gives null again and does not start
    // over.
    EXPECT_EQ(enumerator.Next(), nullptr);
    EXPECT_EQ(enumerator.Next(), nullptr);

    // Skipping built-ins changes only the front of the list; the order of the configured handlers
    // stays the same.
    EXPECT_EQ(EnumeratedKeys(true), (std::vector<std::string>{"COM", "JAVABEAN"}));
    EXPECT_EQ(EnumeratedKeys(false), (std::vector<std::string>{"ZCF", "COM", "JAVABEAN"}));
}

TEST_F(EnumerationTest, SupportsScanningTakesOneCharacterAndBlanks) {
    struct Case {
        const char* value;
        uint8_t expected;
    };
    // Only 1, T, t, Y or y counts as true, and only blanks or tabs may follow it. "Y  " gives 1,
    // but "Y x" gives 0 because something other than a blank follows, and " Y" gives 0 because the
    // first character is already wrong.
    const Case cases[] = {
        {"1", 1},    {"T", 1},    {"t", 1}, {"Y", 1}, {"y", 1}, {"Y  ", 1}, {"y\t", 1}, {"yes", 0},
        {"true", 0}, {"True", 0}, {"N", 0}, {"0", 0}, {"", 0},  {" Y", 0},  {"Y x", 0}, {"2", 0},
    };
    for (const Case& c : cases) {
        WriteHandlersIni(std::string("[Handlers]\nH=\n\n[H]\nSupportsScanning=") + c.value + "\n");
        // A new enumerator is made for each value, after the file has been rewritten, so no entry
        // read from the previous text can be seen.
        CMetaObjectHandlerEnumerator enumerator;
        CMetaObjectHandlerEnumInfo* entry = enumerator.First(true);
        ASSERT_NE(entry, nullptr) << c.value;
        // The value is quoted in the message because several cases differ only in blanks.
        EXPECT_EQ(entry->m_supportsScanning, c.expected) << "'" << c.value << "'";
    }
}

TEST_F(EnumerationTest, LongTextsAreCutToTheirFields) {
    // Each text is longer than its field, and one byte of the field goes to the terminator: 60
    // characters come back as 49, 150 as 99, and the path of 1101 as 1023.
    const std::string longName(60, 'n');
    const std::string longDescription(150, 'd');
    const std::string longPath = "/" + std::string(1100, 'p');
    WriteHandlersIni(
        "[Handlers]\nVERYLONGHANDLERKEY=\n\n[VERYLONGHANDLERKEY]\nShortName=" + longName +
        "\nDescription=" + longDescription + "\nServerPath=" + longPath + "\n");
    CMetaObjectHandlerEnumerator enumerator;
    CMetaObjectHandlerEnumInfo* entry = enumerator.First(true);
    ASSERT_NE(entry, nullptr);
    // The 18-character key is cut to 9 in the entry, yet the stanza under its full name must still
    // be found, since the texts checked below come from it.
    EXPECT_EQ(std::string(entry->m_key), "VERYLONGH");
    EXPECT_EQ(std::string(entry->m_displayName), longName.substr(0, 49));
    EXPECT_EQ(std::string(entry->m_description), longDescription.substr(0, 99));
    EXPECT_EQ(std::string(entry->m_serverPath), longPath.substr(0, 1023));

    // A copy kept by the caller survives the enumerator.
    CMetaObjectHandlerEnumInfo copy(*entry);
    // Moving past the entry must not touch the copy, which is read again on the next line.
    EXPECT_EQ(enumerator.Next(), nullptr);
    EXPECT_EQ(std::string(copy.m_displayName), longName.substr(0, 49));
}

TEST_F(EnumerationTest, MissingFileOrStanzasEndTheList) {
    CStaticRegistrationInfo zcf = Registration("ZCF");
    ASSERT_TRUE(RegisterStaticHandler(&zcf));
    struct Case {
        const char* what;
        const char* text;  // null: no handlers.ini at all
        std::vector<std::string> keys;
    };
    // The built-in is listed in every case, whatever the state of the file. In the fourth case the
    // list stops at MISSING, so B is not reached although its stanza exists. In the last case the
    // directory says "com" but the entry carries the stanza's spelling, "COM".
    const Case cases[] = {
        {"no handlers.ini", nullptr, {"ZCF"}},
        {"no directory stanza", "[COM]\nServerPath=/x.so\n", {"ZCF"}},
        {"empty directory stanza", "[Handlers]\n\n[COM]\nServerPath=/x.so\n", {"ZCF"}},
        {"listed stanza missing",
         "[Handlers]\nA=\nMISSING=\nB=\n\n[A]\nShortName=a\n\n[B]\n",
         {"ZCF", "A"}},
        {"directory names compare ignoring case",
         "[Handlers]\ncom=\n\n[COM]\nShortName=c\n",
         {"ZCF", "COM"}},
    };
    for (const Case& c : cases) {
        // The file of the previous pass is removed first, so that a case with null text really
        // runs without one. The result is ignored because there may be nothing to remove.
        std::remove((m_configDir + "/handlers.ini").c_str());
        if (c.text != nullptr) {
            WriteHandlersIni(c.text);
        }
        EXPECT_EQ(EnumeratedKeys(false), c.keys) << c.what;
        EXPECT_EQ(CMetaObjectHandlerEnumerator().ConfigFileExists(), c.text != nullptr) << c.what;
    }

    // Without a configuration directory in the registry only the built-ins are listed.
    WriteHandlersIni("[Handlers]\nCOM=\n\n[COM]\n");
    // The file written above is still on disk; only the setting that leads to it is gone.
    // ConfigFileExists must therefore answer false for a file that cannot be located.
    metaobj_test::RemoveConfigDirectory();
    EXPECT_EQ(EnumeratedKeys(false), (std::vector<std::string>{"ZCF"}));
    EXPECT_FALSE(CMetaObjectHandlerEnumerator().ConfigFileExists());
}

using RegistrationTest = LoaderFixture;

TEST_F(RegistrationTest, TableHoldsFiveRecordsFoundByExactKey) {
    EXPECT_FALSE(RegisterStaticHandler(nullptr));
    const char* keys[] = {"ZCF", "K2", "K3", "K4", "K5"};
    for (const char* key : keys) {
        // The record lives for one pass of the loop only. The lookups further down therefore work
        // only if the table keeps its own copy.
        CStaticRegistrationInfo info = Registration(key);
        EXPECT_TRUE(RegisterStaticHandler(&info)) << key;
    }
    CStaticRegistrationInfo sixth = Registration("K6");
    // A full table refuses the new record and keeps the old ones: the count stays at 5 and K6
    // cannot be found afterwards.
    EXPECT_FALSE(RegisterStaticHandler(&sixth));
    EXPECT_EQ(GetStaticHandlerCount(), 5);

    CStaticRegistrationInfo found;
    EXPECT_TRUE(FindStaticHandler("ZCF", &found));
    EXPECT_STREQ(found.m_key, "ZCF");
    EXPECT_STREQ(found.m_description, "A handler built into the program");
    EXPECT_FALSE(FindStaticHandler("zcf", &found));  // byte for byte
    EXPECT_FALSE(FindStaticHandler("K6", &found));
    EXPECT_FALSE(FindStaticHandler("ZCF", nullptr));
    EXPECT_FALSE(FindStaticHandler(nullptr, &found));
}

TEST_F(RegistrationTest, FixedFieldsStayTerminated) {
    // A record whose fields were filled to the last byte without a terminator.
    CStaticRegistrationInfo info;
    // No field of this record contains a null byte, so registration has to limit its reads by the
    // field size and not by searching for the end of the text.
    memset(info.m_key, 'K', sizeof info.m_key);
    memset(info.m_displayName, 'N', sizeof info.m_displayName);
    memset(info.m_description, 'D', sizeof info.m_description);
    ASSERT_TRUE(RegisterStaticHandler(&info));

    CStaticRegistrationInfo stored;
    ASSERT_TRUE(GetStaticHandler(0, &stored));
    // Building a string from the stored field reads up to the first null. The expected lengths of
    // 9, 49 and 99 show that the last byte of each field was given to the terminator.
    EXPECT_EQ(std::string(stored.m_key), std::string(9, 'K'));
    EXPECT_EQ(std::string(stored.m_displayName), std::string(49, 'N'));
    EXPECT_EQ(std::string(stored.m_description), std::string(99, 'D'));

    CMetaObjectHandlerEnumerator enumerator;
    CMetaObjectHandlerEnumInfo* entry = enumerator.First(false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->m_key), std::string(9, 'K'));

    // Four bytes hold "abc" and the terminator. A null source is accepted and leaves an empty
    // text, so the earlier content does not remain.
    char small[4];
    CopyField(small, "abcdef");
    EXPECT_STREQ(small, "abc");
    CopyField(small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST_F(RegistrationTest, ServerPathIsFoundIgnoringCaseAndCutToTheBuffer) {
    CStaticRegistrationInfo zcf = Registration("ZCF");
    ASSERT_TRUE(RegisterStaticHandler(&zcf));
    WriteHandlersIni("[Handlers]\nCOM=\n\n[COM]\nServerPath=/opt/comlink.so\n");
    char buffer[64];
    // This lookup ignores case for configured and built-in handlers alike, unlike
    // FindStaticHandler, which wants the exact key.
    ASSERT_TRUE(FindHandlerServerPath("com", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/opt/comlink.so");
    ASSERT_TRUE(FindHandlerServerPath("zcf", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "[Internal]");
    // Five bytes hold "/opt" and the terminator. The call still answers true, so a caller cannot
    // tell from the result that the path was cut.
    char small[5];
    ASSERT_TRUE(FindHandlerServerPath("COM", small, sizeof small));
    EXPECT_STREQ(small, "/opt");
    EXPECT_FALSE(FindHandlerServerPath("NONE", buffer, sizeof buffer));
    EXPECT_FALSE(FindHandlerServerPath(nullptr, buffer, sizeof buffer));
    // With a size of 0 there is no room even for a terminator, so the call fails although the key
    // exists.
    EXPECT_FALSE(FindHandlerServerPath("COM", buffer, 0));
}

using EnvironmentTest = LoaderFixture;

TEST_F(EnvironmentTest, BlockIsCopiedAndGainsEveryHandlersAttributes) {
    WriteHandlersIni(
        "[Handlers]\nCOM=\nJAVABEAN=\n\n"
        "[COM]\nServerPath=/c.so\nHost=srv1\n\n"
        "[JAVABEAN]\nServerPath=/j.so\nVirtualMachine=/usr/lib/jvm\nHost=none\n");
    EXPECT_FALSE(SetHandlerEnvironment(nullptr));

    CMetaObjectEnvironment local;
    local.AddObjectPath("/srv/classes");
    // A null path is ignored, which is why the block is expected to hold one path and not two.
    local.AddObjectPath(nullptr);
    local.m_instance = 42;
    local.m_settingsKey.AssignNarrow(kObjectHandlersSettingsKey);
    ASSERT_TRUE(SetHandlerEnvironment(&local));
    // The studio calls it twice at start-up; the attributes are not doubled.
    ASSERT_TRUE(SetHandlerEnvironment(&local));

    CMetaObjectEnvironment* block = GetHandlerEnvironment();
    // The process-wide block is a separate object, so the caller's block may go out of scope after
    // the call.
    ASSERT_NE(block, &local);
    EXPECT_EQ(block->m_objectPaths, (std::vector<std::string>{"/srv/classes"}));
    EXPECT_EQ(block->m_instance, 42u);
    EXPECT_STREQ(block->m_settingsKey.GetNarrow(),
                 "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\ObjectHandlers");
    // Host of COM, and VirtualMachine and Host of JAVABEAN, make three. ServerPath is one of the
    // known keys and is not counted.
    ASSERT_EQ(block->m_attributes.size(), 3u);
    EXPECT_STREQ(block->FindAttribute("COM", "Host"), "srv1");
    // Both the handler key and the attribute name are matched ignoring case. Host exists in both
    // stanzas, so the handler key decides which value is returned.
    EXPECT_STREQ(block->FindAttribute("javabean", "host"), "none");
    EXPECT_STREQ(block->FindAttribute("JAVABEAN", "VirtualMachine"), "/usr/lib/jvm");
    EXPECT_EQ(block->FindAttribute("COM", "VirtualMachine"), nullptr);
    // The caller's block is left as it was.
    EXPECT_TRUE(local.m_attributes.empty());

    // Refreshing the block from itself gathers the attributes anew instead of doubling them.
    ASSERT_TRUE(SetHandlerEnvironment(block));
    EXPECT_EQ(block->m_attributes.size(), 3u);
    EXPECT_EQ(block->m_objectPaths.size(), 1u);
}

TEST_F(EnvironmentTest, ObjectPathsComeFromThePerUserRegistryKey) {
    using metaobj_test::SetRegistryString;
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kObjectPathKey, "Path1", "/srv/a"));
    // An empty text is no usable path and must be skipped without ending the search, since Path3
    // comes after it.
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kObjectPathKey, "Path2", ""));
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kObjectPathKey, "Path3", "/srv/c"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kObjectPathKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // A value of another type sits among the paths; it must be passed over and not read as text.
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key, "NotAText", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    // Stored without a terminator: the bytes there are the whole text.
    ASSERT_EQ(RegSetValueExA(key, "Path4", 0, REG_SZ, reinterpret_cast<const BYTE*>("/srv/d"), 6),
              ERROR_SUCCESS);
    RegCloseKey(key);

    CMetaObjectEnvironment local;
    // The result counts the paths added: four texts and one number are stored, and the empty text
    // and the number drop out, leaving 3.
    EXPECT_EQ(local.AddRegistryObjectPaths(), 3);
    EXPECT_EQ(local.m_objectPaths, (std::vector<std::string>{"/srv/a", "/srv/c", "/srv/d"}));
    ASSERT_TRUE(SetHandlerEnvironment(&local));
    EXPECT_EQ(GetHandlerEnvironment()->m_objectPaths.size(), 3u);

    // With the key gone altogether the call adds nothing and answers 0.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kObjectPathKey), ERROR_SUCCESS);
    CMetaObjectEnvironment none;
    EXPECT_EQ(none.AddRegistryObjectPaths(), 0);
    EXPECT_TRUE(none.m_objectPaths.empty());
}

// ---- Loading the real plug-ins ----

class PluginLoadingTest : public LoaderFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, and the list of test plug-ins is written on top of what it
        // prepared. A case that needs other stanzas overwrites the file again.
        LoaderFixture::SetUp();
        WriteHandlersIni(metaobj_test::PluginHandlersIni());
    }
};

TEST_F(PluginLoadingTest, GoodPluginGetsTheBlockByPointerAndYieldsObjects) {
    CMetaObjectEnvironment local;
    local.AddObjectPath("/srv/classes");
    // The block is filled before the first request, because the plug-in notes the paths and the
    // attribute it sees when the loader hands it the pointer.
    ASSERT_TRUE(SetHandlerEnvironment(&local));

    CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("GOOD");
    ASSERT_NE(handler, nullptr);
    HandlerModule module = handler->GetHandlerModule();
    // A handle of 0 stands for "no module", so a served object must report another value.
    EXPECT_NE(module, 0u);
    EXPECT_EQ(CHandlerLoader::GetModulePath(module), METAOBJ_TEST_GOOD_PLUGIN);
    EXPECT_NE(CHandlerLoader::GetModuleLibrary(module), nullptr);
    EXPECT_NE(CHandlerLoader::FindExport(module, "GetHandlerObject"), nullptr);
    EXPECT_EQ(CHandlerLoader::FindExport(module, "NoSuchExport"), nullptr);

    TestPluginState* state = LoadedPluginState(METAOBJ_TEST_GOOD_PLUGIN);
    ASSERT_NE(state, nullptr);
    // The plug-in's own code read the process-wide block through the pointer it was given.
    EXPECT_EQ(state->lastEnvironment, GetHandlerEnvironment());
    EXPECT_EQ(state->objectPathCount, 1);
    EXPECT_STREQ(state->firstObjectPath, "/srv/classes");
    EXPECT_STREQ(state->colorAttribute, "blue");

    // A second request (the key compared ignoring case) reuses the module and repeats the calls.
    const int32_t modules = CHandlerLoader::GetModuleCount();
    const int32_t environmentCalls = state->setEnvironmentCalls;
    const int32_t initCalls = state->initCalls;
    CMetaObjectHandler* second = CHandlerLoader::CreateHandlerObject("good");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetHandlerModule(), module);
    EXPECT_EQ(CHandlerLoader::GetModuleCount(), modules);
    EXPECT_EQ(CHandlerLoader::LoadHandlerModule("GOOD"), module);
    // Exactly one more call is expected although LoadHandlerModule also ran in between. Only
    // creating an object repeats the environment and init calls; fetching the handle of a recorded
    // module does not.
    EXPECT_EQ(state->setEnvironmentCalls, environmentCalls + 1);
    EXPECT_EQ(state->initCalls, initCalls + 1);

    CMetaObjectHandlerInfo* info = CHandlerLoader::CreateHandlerInfo("GOOD");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetHandlerModule(), module);
    EXPECT_STREQ(info->GetShortName(), "GOOD");
    // Offering all 32 bits returns exactly the capabilities that the plug-in supports.
    EXPECT_EQ(info->FilterCapabilities(0xFFFFFFFF), kCalculatorCapabilities);
    EXPECT_STREQ(info->GetModulePath(), METAOBJ_TEST_GOOD_PLUGIN);
    info->Release();

    // Both handlers are still alive at this point. Each has a single reference, so each release is
    // the last one and the plug-in's count drops by two.
    const int32_t live = state->liveHandlers;
    EXPECT_EQ(handler->ReleaseObject(), kMetaObjLastReleased);
    EXPECT_EQ(second->ReleaseObject(), kMetaObjLastReleased);
    EXPECT_EQ(state->liveHandlers, live - 2);
}

TEST_F(PluginLoadingTest, WrongVersionIsUnloadedAndNotUsed) {
    // A built-in of another key is not used in its place.
    CStaticRegistrationInfo zcf = Registration("ZCF");
    ASSERT_TRUE(RegisterStaticHandler(&zcf));
    char path[1024];
    // The path is found first, which shows that the null results below come from the module itself
    // and not from a missing directory entry.
    ASSERT_TRUE(FindHandlerServerPath("OLD", path, sizeof path));
    EXPECT_STREQ(path, METAOBJ_TEST_WRONG_VERSION_PLUGIN);
    const int32_t modules = CHandlerLoader::GetModuleCount();
    EXPECT_EQ(CHandlerLoader::LoadHandlerModule("OLD"), 0u);
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject("OLD"), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo("OLD"), nullptr);
    EXPECT_EQ(ResolveHandlerObject("OLD"), nullptr);
    // Neither the record count nor the set of loaded libraries may grow after the refusals; the
    // module must not stay mapped.
    EXPECT_EQ(CHandlerLoader::GetModuleCount(), modules);
    EXPECT_FALSE(IsModuleLoaded(METAOBJ_TEST_WRONG_VERSION_PLUGIN));
}

TEST_F(PluginLoadingTest, PluginWithoutInitOrVersionStillServes) {
    CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("BARE");
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(handler->GetHandlerModule(), 0u);
    // The handler has to do real work and not merely exist: it loads a type and then reports its
    // three methods.
    EXPECT_EQ(handler->LoadType("BARE://Calculator"), kMetaObjOk);
    EXPECT_EQ(handler->GetMethodCount(), 3u);
    EXPECT_EQ(handler->ReleaseObject(), kMetaObjLastReleased);

    CMetaObjectHandlerInfo* info = CHandlerLoader::CreateHandlerInfo("BARE");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetShortName(), "BARE");
    EXPECT_NE(info->GetHandlerModule(), 0u);
    info->Release();
}

TEST_F(PluginLoadingTest, FailedRequestsNeverUnloadARecordedModule) {
    // A module that lacks the entry points answers null, but stays loaded and recorded.
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject("NOENTRY"), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo("NOENTRY"), nullptr);
    EXPECT_TRUE(IsModuleLoaded(METAOBJ_TEST_NO_ENTRY_PLUGIN));
    // The failed requests left a usable record, so asking for the module gives a handle, and
    // asking again gives the same one.
    HandlerModule noEntry = CHandlerLoader::LoadHandlerModule("NOENTRY");
    EXPECT_NE(noEntry, 0u);
    EXPECT_EQ(CHandlerLoader::LoadHandlerModule("NOENTRY"), noEntry);

    // A live object of the good module survives requests of the same module that fail.
    CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("GOOD");
    ASSERT_NE(handler, nullptr);
    // The object is put to use before the failures, so that it has something to lose if the module
    // were unloaded under it.
    ASSERT_EQ(handler->CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject(kRefusedKey), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo(kRefusedKey), nullptr);
    TestPluginState* state = LoadedPluginState(METAOBJ_TEST_GOOD_PLUGIN);
    ASSERT_NE(state, nullptr);
    state->initResult = 0;  // information requires InitHandler to succeed; objects do not
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo("GOOD"), nullptr);
    CMetaObjectHandler* stillServed = CHandlerLoader::CreateHandlerObject("GOOD");
    // The plug-in's state outlives this case because the module stays loaded. The value is put
    // back before the next assertion, which would leave the function on failure.
    state->initResult = 1;
    ASSERT_NE(stillServed, nullptr);
    EXPECT_EQ(stillServed->ReleaseObject(), kMetaObjLastReleased);

    EXPECT_TRUE(IsModuleLoaded(METAOBJ_TEST_GOOD_PLUGIN));
    // These calls run code inside the plug-in through the older object, which is possible only
    // while its module is still mapped.
    EXPECT_EQ(handler->GetMethodCount(), 3u);
    EXPECT_EQ(handler->BeginInvoke(CWideString(u"Fail")), kMetaObjOk);
    EXPECT_EQ(handler->EndInvoke(), kMetaObjOk);
    EXPECT_EQ(handler->ReleaseObject(), kMetaObjLastReleased);
}

TEST_F(PluginLoadingTest, KeysWithoutAModuleGiveNull) {
    CStaticRegistrationInfo zcf = Registration("ZCF");
    ASSERT_TRUE(RegisterStaticHandler(&zcf));
    // This replaces the list written by SetUp. The keys cover different reasons for having no
    // module: a built-in, a stanza without a path, a file that does not exist, the internal marker
    // written as a path, an unknown key and an empty key.
    WriteHandlersIni(
        "[Handlers]\nNOPATH=\nMISSINGFILE=\nINTERNAL=\n\n[NOPATH]\nShortName=x\n\n"
        "[MISSINGFILE]\nServerPath=/nonexistent/handler.so\n\n"
        "[INTERNAL]\nServerPath=[Internal]\n");
    const int32_t modules = CHandlerLoader::GetModuleCount();
    for (const char* key : {"ZCF", "NOPATH", "MISSINGFILE", "INTERNAL", "UNKNOWN", ""}) {
        EXPECT_EQ(CHandlerLoader::LoadHandlerModule(key), 0u) << key;
        EXPECT_EQ(CHandlerLoader::CreateHandlerObject(key), nullptr) << key;
    }
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject(nullptr), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo(nullptr), nullptr);
    // A failed load must not leave a record behind, so the count is the same after all the
    // attempts.
    EXPECT_EQ(CHandlerLoader::GetModuleCount(), modules);
    // Handles that match no module are answered with null or an empty path.
    EXPECT_EQ(CHandlerLoader::GetModuleLibrary(0), nullptr);
    EXPECT_EQ(CHandlerLoader::GetModulePath(0xFFFFFF), "");
}

// A stand-in for the later Java host: it "starts" a machine by handing out the address of an
// object of its own, which the plug-in only stores.
class TestJavaHost : public CJavaVMHost {
public:
    explicit TestJavaHost(bool canStart) : m_canStart(canStart) {}
    void StartJavaVM() override {
        ++m_starts;
        // When starting is not possible m_machine stays null, and that is how the loader learns
        // that there is no machine. The thread table is returned either way, so it says nothing
        // about success.
        if (m_canStart) {
            m_machine = &m_machineObject;
        }
    }
    void* GetJavaVM() override { return m_machine; }
    void* GetJavaThreadEnvSet() override { return &m_threadTable; }

    int m_starts = 0;
    // The two integers serve only as distinct addresses that can be compared later; their values
    // are not used.
    int m_machineObject = 0;
    int m_threadTable = 0;
    void* m_machine = nullptr;

private:
    bool m_canStart;
};

TEST_F(PluginLoadingTest, JavaMachineIsStartedAndHandedOverOnlyWhenThereIsOne) {
    CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("GOOD");
    ASSERT_NE(handler, nullptr);
    // The first request is there to load the module, since its state can be looked up only
    // afterwards. Releasing the object leaves the module loaded, so the state pointer stays
    // usable.
    handler->ReleaseObject();
    TestPluginState* state = LoadedPluginState(METAOBJ_TEST_GOOD_PLUGIN);
    ASSERT_NE(state, nullptr);
    const int32_t calls = state->setJavaVMCalls;

    // No host: no machine, no call.
    ASSERT_NE(handler = CHandlerLoader::CreateHandlerObject("GOOD"), nullptr);
    handler->ReleaseObject();
    EXPECT_EQ(state->setJavaVMCalls, calls);

    // A host that cannot start one: tried on every request, still no call.
    TestJavaHost failing(false);
    SetJavaVMHost(&failing);
    ASSERT_NE(handler = CHandlerLoader::CreateHandlerObject("GOOD"), nullptr);
    handler->ReleaseObject();
    EXPECT_EQ(failing.m_starts, 1);
    EXPECT_EQ(state->setJavaVMCalls, calls);

    // A host that starts one: started once, then machine and thread table go to the plug-in.
    TestJavaHost working(true);
    // The new host takes the place of the failing one, which is still in scope at this point.
    SetJavaVMHost(&working);
    ASSERT_NE(handler = CHandlerLoader::CreateHandlerObject("GOOD"), nullptr);
    handler->ReleaseObject();
    CMetaObjectHandlerInfo* info = CHandlerLoader::CreateHandlerInfo("GOOD");
    ASSERT_NE(info, nullptr);
    info->Release();
    // Two requests, one for an object and one for information, share a single start but each hand
    // the machine over: one start, two more calls.
    EXPECT_EQ(working.m_starts, 1);
    EXPECT_EQ(state->setJavaVMCalls, calls + 2);
    EXPECT_EQ(state->javaVM, &working.m_machineObject);
    EXPECT_EQ(state->threadEnvSet, &working.m_threadTable);
    // The host is a local object, so the loader must forget its address before the function
    // returns.
    SetJavaVMHost(nullptr);
}

// The hook below captures nothing, so its counters have to live outside the test.
int g_cursorDepth = 0;
int g_cursorEntries = 0;

TEST_F(PluginLoadingTest, CursorIsRestoredOnEveryWayOut) {
    // Depth goes up on entry and down on exit, while entries only counts upwards. Together they
    // tell a balanced run from one where the hook was never called.
    SetLoaderCursorHook([](int32_t entering) {
        g_cursorDepth += entering ? 1 : -1;
        g_cursorEntries += entering ? 1 : 0;
    });
    g_cursorDepth = 0;
    g_cursorEntries = 0;
    CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("GOOD");
    ASSERT_NE(handler, nullptr);
    handler->ReleaseObject();
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject("UNKNOWN"), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerObject(kRefusedKey), nullptr);
    EXPECT_EQ(CHandlerLoader::CreateHandlerInfo("NOENTRY"), nullptr);
    // One request succeeds and three fail in different ways: unknown key, refused key and missing
    // entry point. Each must enter once, giving 4, and leave once, bringing the depth back to 0.
    EXPECT_EQ(g_cursorEntries, 4);
    EXPECT_EQ(g_cursorDepth, 0);
}

}  // namespace
