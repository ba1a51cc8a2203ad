// comlink's load and unload code and the five exports the plug-in loader looks up.

#include <new>

#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/comlink_module.h"
#include "metaobj/handler_loader.h"
#include "platform/com/com.h"

#define COMLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Process attach and detach: constructed when the module is loaded, destroyed when it is
// unloaded or the process exits.
struct ModuleLifetime {
    ModuleLifetime() { comlink::AttachProcess(); }
    ~ModuleLifetime() { comlink::DetachProcess(); }
};

const ModuleLifetime g_lifetime;

}  // namespace

COMLINK_EXPORT uint32_t GetHandlerVersion() {
    return MetaObj::kHandlerInterfaceVersion;
}

COMLINK_EXPORT int32_t SetEnvironment(MetaObj::CMetaObjectEnvironment* environment) {
    comlink::SetEnvironment(environment);
    return 1;
}

COMLINK_EXPORT MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo(const char* /*key*/) {
    return &comlink::HandlerInfo();
}

COMLINK_EXPORT MetaObj::CMetaObjectHandler* GetHandlerObject(const char* /*key*/) {
    auto* handler = new (std::nothrow) CMetaObjectCOMHandler;
    if (handler != nullptr) {
        comlink::HandlerInfo().AddHandler(handler);
    }
    return handler;
}

COMLINK_EXPORT uint32_t ProcessIdle() {
    CoFreeUnusedLibraries();
    return 1;
}
