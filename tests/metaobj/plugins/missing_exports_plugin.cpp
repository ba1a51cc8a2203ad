// A handler plug-in without most exports of the protocol: no "GetHandlerVersion",
// "SetEnvironment", Java calls or "InitHandler". Built twice: with "GetHandlerObject" and
// "GetHandlerInfo", and, with TEST_PLUGIN_NO_ENTRY_POINTS, without them too.

#include "plugins/calculator_handler.h"
#include "plugins/test_plugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace testplugin {

CalculatorInfo& Info() {
    static CalculatorInfo info("BARE");
    return info;
}

}  // namespace testplugin

#ifndef TEST_PLUGIN_NO_ENTRY_POINTS
PLUGIN_EXPORT MetaObj::CMetaObjectHandler* GetHandlerObject(const char* /*key*/) {
    return new testplugin::CalculatorHandler;
}

PLUGIN_EXPORT MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo(const char* /*key*/) {
    return &testplugin::Info();
}
#endif

PLUGIN_EXPORT TestPluginState* GetTestPluginState() {
    return &testplugin::State();
}
