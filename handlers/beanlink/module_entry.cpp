// beanlink's exports, the names the plug-in loader looks up.

#include <new>

#include "handlers/beanlink/bean_handler.h"
#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/beanlink_module.h"
#include "metaobj/handler_loader.h"

// C linkage keeps the plain names the loader looks up, and default visibility keeps them exported
// even when the module is built with hidden symbols.
#define BEANLINK_EXPORT extern "C" __attribute__((visibility("default")))

BEANLINK_EXPORT uint32_t GetHandlerVersion() {
    return MetaObj::kHandlerInterfaceVersion;
}

BEANLINK_EXPORT int32_t SetEnvironment(MetaObj::CMetaObjectEnvironment* environment) {
    return beanlink::SetEnvironment(environment);
}

BEANLINK_EXPORT void* SetJavaVM(void* javaVM) {
    return beanlink::SetJavaVM(javaVM);
}

BEANLINK_EXPORT void* SetJavaThreadEnvSet(void* table) {
    return beanlink::SetJavaThreadEnvSet(table);
}

BEANLINK_EXPORT int32_t InitHandler(uint32_t reserved) {
    return beanlink::InitHandler(reserved);
}

// Every key gets the same object, the one GetHandlerObject adds its handlers to; the caller does
// not own it.
BEANLINK_EXPORT MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo(const char* /*key*/) {
    return &beanlink::HandlerInfo();
}

// A handler is entered in the handler info before it is handed out. When memory runs out, nothing
// is entered and the result is null.
BEANLINK_EXPORT MetaObj::CMetaObjectHandler* GetHandlerObject(const char* /*key*/) {
    auto* handler = new (std::nothrow) CMetaObjectBeanHandler;
    if (handler != nullptr) {
        beanlink::HandlerInfo().AddHandler(handler);
    }
    return handler;
}
