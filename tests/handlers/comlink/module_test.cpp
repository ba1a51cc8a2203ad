// The real plug-in: loaded through the handler loader, its exports, its apartment thread and the
// records of the threads that call into it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libgen.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

#include "built_paths.h"
#include "comlink_test_support.h"
#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_handler_info.h"
#include "metaobj/handler_loader.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace comlink_test {
namespace {

constexpr char kConfigKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";

// Resolves symbolic links so that the path can be compared with the one the module reports. If
// that fails, the path comes back unchanged.
std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? resolved : path;
}

template <typename Export>
Export ModuleExport(const char* name) {
    // RTLD_NOLOAD finds the module only if it is already in the process, so a test must go through
    // the handler loader first. A null result means either that the module is not loaded or that
    // it lacks the export.
    void* module = dlopen(COMLINK_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) {
        return nullptr;
    }
    auto symbol = reinterpret_cast<Export>(dlsym(module, name));
    dlclose(module);  // the loader keeps its own reference
    return symbol;
}

// The "name=value" lines of a probe's report.
std::string Report(const std::string& out, const std::string& name) {
    // Takes the first place where the name is followed by an equals sign. A last line without a
    // newline also works, because substr cuts an oversized length to the end of the text.
    const size_t at = out.find(name + "=");
    if (at == std::string::npos) {
        return "<missing>";
    }
    const size_t start = at + name.size() + 1;
    return out.substr(start, out.find('\n', start) - start);
}

// Gives each test a configuration folder whose handlers.ini names the built module as the COM
// handler, with the registry value "Path" pointing to that folder. The handler environment is set
// to an empty one, so tests that need a callback install their own.
class ModuleTest : public ComlinkTest {
protected:
    void SetUp() override {
        ComlinkTest::SetUp();
        const std::string folder = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(SetValue(HKEY_LOCAL_MACHINE, kConfigKey, "Path", REG_SZ, folder));
        ASSERT_TRUE(corvane::test::WriteFile(
            folder + "/handlers.ini",
            std::string("[Handlers]\nCOM=\n\n[COM]\nServerPath=") + COMLINK_MODULE + "\n"));
        MetaObj::CMetaObjectEnvironment empty;
        MetaObj::SetHandlerEnvironment(&empty);
    }
};

// Handlers are separate objects for each request, while the information object is shared: asking
// for it twice and asking a handler for it give the same pointer.
TEST_F(ModuleTest, LoadsThroughTheHandlerLoader) {
    MetaObj::CMetaObjectHandler* first = MetaObj::CHandlerLoader::CreateHandlerObject("COM");
    MetaObj::CMetaObjectHandler* second = MetaObj::CHandlerLoader::CreateHandlerObject("COM");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    MetaObj::CMetaObjectHandlerInfo* info = MetaObj::CHandlerLoader::CreateHandlerInfo("COM");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(first->GetHandlerInfo(), info);
    EXPECT_EQ(MetaObj::CHandlerLoader::CreateHandlerInfo("COM"), info);
    // The module's information object is this class, built from the same code.
    const auto& listed = static_cast<CCOMHandlerInfo*>(info)->GetHandlers();
    // The list is held by reference, so a search after a release sees the current contents. The
    // handler pointer is merely compared, which is why it may be looked up after the handler has
    // been released.
    const auto isListed = [&listed](MetaObj::CMetaObjectHandler* handler) {
        return std::find(listed.begin(), listed.end(), handler) != listed.end();
    };
    EXPECT_TRUE(isListed(first));
    EXPECT_TRUE(isListed(second));

    EXPECT_STREQ(info->GetName(), "COM/DCOM Object Handler");
    EXPECT_STREQ(info->GetShortName(), "COM");
    EXPECT_STREQ(info->GetDescription(), "Meta object native object handler plugin for COM/DCOM.");
    const std::string path = RealPath(COMLINK_MODULE);
    EXPECT_EQ(info->GetModulePath(), path);
    EXPECT_EQ(info->GetModuleDirectory(), path.substr(0, path.rfind('/')));
    EXPECT_NE(info->GetLargeIcon(), nullptr);
    EXPECT_NE(info->GetSmallIcon(), nullptr);
    EXPECT_EQ(info->ScanForObjects("/tmp", nullptr), 0);
    EXPECT_EQ(info->GetAvailability(), 0);
    EXPECT_EQ(info->Unload(), 1);
    EXPECT_EQ(info->AddObjects(nullptr, nullptr), 0);
    // The two masks are complements: 0xF001F035 holds the bits that pass and 0x0FFE0FCA the rest.
    // The first call shows which bits survive, the second that none of the others do.
    EXPECT_EQ(info->FilterCapabilities(0xFFFFFFFFu), 0xF001F035u);
    EXPECT_EQ(info->FilterCapabilities(0x0FFE0FCAu), 0u);

    ASSERT_EQ(first->CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(ServerObjects(), 1);
    EXPECT_EQ(first->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(ServerObjects(), 0);
    EXPECT_FALSE(isListed(first));
    // This handler was never given an object, yet its release must also report the last reference
    // and take it off the list.
    EXPECT_EQ(second->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_FALSE(isListed(second));
}

TEST_F(ModuleTest, ExportsAnswerAndALaterEnvironmentReplacesTheFirst) {
    // Loads the module, without which the export lookups below would all return null.
    ASSERT_NE(MetaObj::CHandlerLoader::CreateHandlerInfo("COM"), nullptr);
    const auto version = ModuleExport<GetHandlerVersionExport>("GetHandlerVersion");
    const auto setEnvironment = ModuleExport<SetEnvironmentExport>("SetEnvironment");
    const auto getInfo = ModuleExport<GetHandlerInfoExport>("GetHandlerInfo");
    const auto getObject = ModuleExport<GetHandlerObjectExport>("GetHandlerObject");
    using ProcessIdleExport = uint32_t (*)();
    const auto processIdle = ModuleExport<ProcessIdleExport>("ProcessIdle");
    ASSERT_TRUE(version && setEnvironment && getInfo && getObject && processIdle);
    EXPECT_EQ(version(), 0x10000u);
    EXPECT_EQ(getInfo("ignored"), getInfo(nullptr));
    // These two exports must be absent. The assertion above has already found others in the
    // module, so null here cannot mean that the module is not loaded.
    EXPECT_EQ(ModuleExport<InitHandlerExport>("InitHandler"), nullptr);
    EXPECT_EQ(ModuleExport<SetJavaVMExport>("SetJavaVM"), nullptr);

    // The handler is made while this environment refuses everything, and the same handler succeeds
    // once the other environment is set. The module must therefore consult the current environment
    // at each creation and not one remembered from when the handler was made.
    MetaObj::CMetaObjectEnvironment refusing;
    refusing.m_securityCallback = [](const MetaObj::CMetaObjectSecurityInfo*) { return false; };
    setEnvironment(&refusing);
    EXPECT_STREQ(getInfo(nullptr)->GetShortName(), "COM");
    MetaObj::CMetaObjectHandler* handler = getObject(nullptr);
    EXPECT_EQ(handler->CreateObject("COM://Comlink.Widget", nullptr),
              MetaObj::kMetaObjCreationRefused);
    setEnvironment(MetaObj::GetHandlerEnvironment());
    EXPECT_EQ(handler->CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(processIdle(), 1u);
}

// Runs in a child process, where the module can be unloaded without disturbing the other tests.
// Thread counts are relative to the probe's own start: with 1 before, 2 are expected while loaded
// and 1 after the unload.
TEST_F(ModuleTest, TheApartmentThreadEndsWhenTheModuleIsUnloaded) {
    const corvane::test::Outcome outcome =
        corvane::test::RunChild({COMLINK_LIFECYCLE_PROBE, "unload", COMLINK_MODULE},
                                corvane::test::Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    const std::string before = Report(outcome.out, "threads-before");
    EXPECT_EQ(Report(outcome.out, "threads-loaded"), std::to_string(std::stoi(before) + 1));
    // The thread count would prove little if the module had stayed in memory, so the probe also
    // reports whether it is still mapped.
    EXPECT_EQ(Report(outcome.out, "still-mapped"), "0");
    EXPECT_EQ(Report(outcome.out, "threads-after-unload"), before);
}

TEST_F(ModuleTest, TheApartmentThreadEndsWhenTheProcessExits) {
    const corvane::test::Outcome outcome = corvane::test::RunChild(
        {COMLINK_LIFECYCLE_PROBE, "exit", COMLINK_MODULE}, corvane::test::Environment::Inherited());
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome;
    const std::string before = Report(outcome.out, "threads-before");
    // The version is answered before any environment was handed over.
    EXPECT_EQ(Report(outcome.out, "version"), "10000");
    EXPECT_EQ(Report(outcome.out, "threads-loaded"), std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(Report(outcome.out, "threads-after-exit"), before);
}

// The new thread calls into the handler code and so gains a record of its own, making the count
// one higher while it runs. Joining before the checks makes the write to the captured variable
// visible and ensures that the thread has ended before the count is read again.
TEST_F(ModuleTest, ThreadRecordsDieWithTheirThread) {
    EXPECT_TRUE(comlink::IsApartmentThreadRunning());
    const int32_t before = comlink::ThreadStateCount();
    int32_t during = 0;
    std::thread([&during] {
        CMetaObjectCOMHandler handler;
        EXPECT_EQ(handler.LoadType("COM://Comlink.Bare"), MetaObj::kMetaObjNoTypeInfo);
        during = comlink::ThreadStateCount();
    }).join();
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(comlink::ThreadStateCount(), before);
}

}  // namespace
}  // namespace comlink_test
