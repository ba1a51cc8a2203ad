// A handler plug-in with every export of the protocol. Built twice: as the good plug-in and,
// with TEST_PLUGIN_VERSION set to another number, as the plug-in of a wrong interface version.

#include <cstring>

#include "metaobj/handler_loader.h"
#include "plugins/calculator_handler.h"
#include "plugins/test_plugin.h"

#ifndef TEST_PLUGIN_VERSION
#define TEST_PLUGIN_VERSION 0x10000
#endif

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace testplugin {

CalculatorInfo& Info() {
    static CalculatorInfo info("GOOD");
    return info;
}

}  // namespace testplugin

using testplugin::State;

PLUGIN_EXPORT uint32_t GetHandlerVersion() {
    return TEST_PLUGIN_VERSION;
}

PLUGIN_EXPORT int32_t SetEnvironment(MetaObj::CMetaObjectEnvironment* environment) {
    TestPluginState& state = State();
    ++state.setEnvironmentCalls;
    state.lastEnvironment = environment;
    if (environment == nullptr) {
        return 0;
    }
    testplugin::g_environment = environment;
    // Read the block with this module's own code, as a real plug-in does.
    state.objectPathCount = static_cast<int32_t>(environment->m_objectPaths.size());
    MetaObj::CopyField(state.firstObjectPath, environment->m_objectPaths.empty()
                                                  ? ""
                                                  : environment->m_objectPaths[0].c_str());
    MetaObj::CopyField(state.colorAttribute, environment->FindAttribute("GOOD", "Color"));
    return 1;
}

PLUGIN_EXPORT void* SetJavaVM(void* javaVM) {
    ++State().setJavaVMCalls;
    State().javaVM = javaVM;
    return javaVM;
}

PLUGIN_EXPORT void* SetJavaThreadEnvSet(void* threadEnvSet) {
    State().threadEnvSet = threadEnvSet;
    return threadEnvSet;
}

PLUGIN_EXPORT int32_t InitHandler(uint32_t /*reserved*/) {
    ++State().initCalls;
    return State().initResult;
}

PLUGIN_EXPORT MetaObj::CMetaObjectHandler* GetHandlerObject(const char* key) {
    if (key == nullptr || strcmp(key, kRefusedKey) == 0) {
        return nullptr;
    }
    return new testplugin::CalculatorHandler;
}

PLUGIN_EXPORT MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo(const char* key) {
    if (key == nullptr || strcmp(key, kRefusedKey) == 0) {
        return nullptr;
    }
    return &testplugin::Info();
}

PLUGIN_EXPORT TestPluginState* GetTestPluginState() {
    return &State();
}

PLUGIN_EXPORT int32_t GetTestReferenceCount(MetaObj::CMetaObjectHandler* handler) {
    return static_cast<testplugin::CalculatorHandler*>(handler)->GetReferenceCount();
}
