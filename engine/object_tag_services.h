#pragma once
// What the engine's object meta tags need of the object conversions and the call-method and
// create-object generators. Those live in the data subsystem, which is built on top of the
// engine, so data/ implements this interface and installs it with its start-up call
// (InstallDataAccess); until then GetObjectTagServices answers null and the tags have nothing to
// call.
//
// The installer is thread-safe; the installed object must outlive its installation. The
// operations run on the calling request's thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/text.h"
#include "metaobj/wide_string.h"

class TQueryThread;
class VariableAttributes;
namespace MetaObj {
class CMetaObject;
class CMetaObjectItem;
}  // namespace MetaObj

// One object creation. The identity text names the object; when it is empty the handler type
// and the object name make it ("type://name").
struct ObjectCreationRecord {
    CText handlerType;
    CText objectName;
    CText initString;
    CText expiryUrl;  // fetched once when the object's variable goes
    CText userName;
    CText password;
    CText identity;
    uint8_t connectToExisting = 0;
    CWideString licence;
};

class IObjectTagServices {
public:
    virtual ~IObjectTagServices() = default;

    // Calls the named method of the object with the tag's argument texts (a variable reference
    // "<@VARPARAM ...>" or a literal each) and type keywords; the method type is 1 for a getter,
    // 2 for a setter, else 0. The return value is also stored in a generated local variable.
    // *result receives the handler's result item or null; the caller drops its reference and
    // hands it back through the object's FreeMethodInfo. False when the type cannot be loaded or
    // the method is unknown (reported on the request).
    virtual bool CallMethodForTag(TQueryThread* request, MetaObj::CMetaObject* object,
                                  const CWideString& methodName, uint32_t methodType,
                                  const std::vector<CText>& arguments,
                                  const std::vector<CText>& typeKeywords,
                                  MetaObj::CMetaObjectItem** result, const CText& context) = 0;
    // Creates the object and keeps it in the variable, which owns it from then on (an object held
    // there before is released first). With an empty name the object is returned without a
    // variable and the caller resets and deletes it. Null on failure (reported).
    virtual MetaObj::CMetaObject* CreateObjectInVariable(const CText& name, const CText& scope,
                                                         const ObjectCreationRecord& record,
                                                         TQueryThread* request) = 0;
    // Stores a method result or collection element as the variable's value: a scalar as its
    // text, a structure or array as a temporary local array referenced by the variable, an
    // object by a facade of its own. The attributes (cookie attributes, or null) go with the
    // value. 0, -800 when the item cannot be converted, or the assignment's error.
    virtual int32_t AssignItemToVariable(MetaObj::CMetaObjectItem* item, TQueryThread* request,
                                         const CText& name, const CText& scope, int32_t flag,
                                         const VariableAttributes* attributes) = 0;
};

namespace object_tag_services_detail {
inline std::atomic<IObjectTagServices*>& Slot() {
    static std::atomic<IObjectTagServices*> services{nullptr};
    return services;
}
}  // namespace object_tag_services_detail

// Installs the services (null removes them); returns the ones installed before.
inline IObjectTagServices* SetObjectTagServices(IObjectTagServices* services) {
    return object_tag_services_detail::Slot().exchange(services);
}
inline IObjectTagServices* GetObjectTagServices() {
    return object_tag_services_detail::Slot().load();
}
