#pragma once
// The Create Object Instance action's generator and the life of object variables: an object is
// created through its handler and kept in a variable that owns its facade, and the variable's
// release callback destroys the facade (releasing the native object) when the variable goes,
// after fetching the object's expiry URL once.
//
// An object variable's text is the facade's object reference text; the facade is registered as
// live while the variable holds it and unregistered before it is deleted, so a stale or forged
// text never reaches a handler.
//
// Used on the calling request's thread; the release callback runs on the thread that removes
// the variable.

#include <cstdint>

#include "data/query_generator.h"
#include "engine/object_tag_services.h"
#include "engine/variable.h"
#include "foundation/text.h"

class TCreateObjectSpecification;
class VariableStore;
namespace MetaObj {
class CMetaObject;
}  // namespace MetaObj

// -622: the object could not be created.
constexpr int16_t kObjectNotCreated = -622;

// The attribute of an object variable that remembers the object's expiry URL.
class TCreateObjectVariableInfo : public VariableAttributes {
public:
    TCreateObjectVariableInfo() = default;
    TCreateObjectVariableInfo(const TCreateObjectVariableInfo& other);
    ~TCreateObjectVariableInfo() override;

    int32_t GetKind() const override { return 2; }
    // Copies the other's URL when it is an object record other than this one.
    VariableAttributes* AssignFrom(const VariableAttributes& other) override;
    VariableAttributes* CreateEmpty() const override;
    VariableAttributes* Clone() const override;

    CText expiryUrl;
};

class TCreateObjectGenerator : public TQueryGenerator {
public:
    TCreateObjectGenerator(TQueryThread* request, TCreateObjectSpecification* specification,
                           TDataSource* dataSource);
    ~TCreateObjectGenerator() override;

    // 0 (also for an empty variable name, which reports -10), or kObjectNotCreated.
    int16_t Execute() override;
    // "(object creation of object IDENTITY:SCOPE$NAME", scope and name as the action has them.
    void GetText(CText* out) override;

private:
    TCreateObjectSpecification* createSpecification_;
};

// Creates the object the record names and keeps it in the variable (removing the variable
// first, which releases an object it held). With an empty name the facade is returned without a
// variable: the caller resets and deletes it. Null on failure: the handler's refusal is reported
// with the name (the old variable is then kept); a refused store leaves the old variable removed.
MetaObj::CMetaObject* CreateObjectInVariable(const CText& name, const CText& scope,
                                             const ObjectCreationRecord& record,
                                             TQueryThread* request);
// The live facade the variable holds, or null (empty name, no variable, not an object).
MetaObj::CMetaObject* GetObjectFromVariable(const CText& name, const CText& scope,
                                            TQueryThread* request);
// The live facade an object variable names, or null; the same reading as
// ParseVariableObjectPointer.
MetaObj::CMetaObject* ParseObjectPointer(const Variable& variable);
// The release callback of object variables: fetches the expiry URL through the calling
// thread's request (skipped when no request is current), then resets and deletes the facade.
void ReleaseObjectVariable(uintptr_t argument, Variable* variable, VariableStore* store);

// Stores the facade in the variable as an object value (kObjectVariableFlags, the release
// callback, the attributes) and registers it as live. 0, or the assignment's error; on failure
// the facade stays the caller's and is not registered.
int32_t StoreObjectVariable(TQueryThread* request, const CText& name, const CText& scope,
                            MetaObj::CMetaObject* facade, const VariableAttributes* attributes);
