/*
 * Creates an object through its handler, keeps it in a server variable as a reference text, and
 * destroys it when that variable is released. TCreateObjectGenerator::Execute turns the action
 * into a creation record for CreateObjectInVariable, which creates the facade, purges the old
 * variable and stores the new one through StoreObjectVariable. Until the store succeeds the facade
 * belongs to the creating function; afterwards it belongs to the variable, whose release callback
 * is ReleaseObjectVariable. A facade must be registered as live while a variable holds it, and
 * unregistered before it is deleted.
 */
#include "data/create_object_generator.h"

#include <memory>
#include <new>

#include "data/object_parameters.h"
#include "engine/class_file_handler.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_errors.h"
#include "engine/server_threads.h"
#include "metaobj/handler.h"
#include "metaobj/identity.h"
#include "metaobj/meta_object.h"
#include "model/object_actions.h"

using MetaObj::CMetaObject;

namespace {

// Expands a copy, so the specification keeps its tags for the next run. Without a request the text
// comes back unexpanded.
CText Expanded(TQueryThread* request, const CText& text) {
    CText out(text);
    if (request != nullptr) {
        request->ExpandMetaTags(out, TExpandOptions{});
    }
    return out;
}

CWideString Wide(const CText& text) {
    return CWideString(TextOrEmpty(text));
}

bool IsClassFileIdentity(const CObjectIdentity& identity) {
    return CText(identity.GetHandlerName().c_str()).CompareNoCase(CText("ZCF")) == 0;
}

void DestroyFacade(CMetaObject* facade) {
    // Comes first, so that the reference text stops naming a live object before Reset begins to
    // take the facade down.
    UnregisterLiveObject(facade);
    facade->Reset();
    delete facade;
}

}  // namespace

// --- TCreateObjectVariableInfo ---

TCreateObjectVariableInfo::TCreateObjectVariableInfo(const TCreateObjectVariableInfo& other)
    : VariableAttributes(other), expiryUrl(other.expiryUrl) {}

TCreateObjectVariableInfo::~TCreateObjectVariableInfo() = default;

VariableAttributes* TCreateObjectVariableInfo::AssignFrom(const VariableAttributes& other) {
    // Attributes of another kind leave expiryUrl unchanged; the base part is assigned in either
    // case.
    const auto* record = dynamic_cast<const TCreateObjectVariableInfo*>(&other);
    if (record != nullptr && record != this) {
        expiryUrl.AssignText(record->expiryUrl);
    }
    return VariableAttributes::AssignFrom(other);
}

VariableAttributes* TCreateObjectVariableInfo::CreateEmpty() const {
    // The nothrow form gives null when memory runs out, so a caller has to check the result, as
    // with Clone.
    return new (std::nothrow) TCreateObjectVariableInfo;
}

VariableAttributes* TCreateObjectVariableInfo::Clone() const {
    return new (std::nothrow) TCreateObjectVariableInfo(*this);
}

// --- Object variables ---

int32_t StoreObjectVariable(TQueryThread* request, const CText& name, const CText& scope,
                            CMetaObject* facade, const VariableAttributes* attributes) {
    if (request == nullptr || request->GetServerContext() == nullptr || facade == nullptr) {
        return kObjectNotCreated;
    }
    CText text;
    FormatObjectPointerText(facade, &text);
    Scalar value(TextOrEmpty(name), TextOrEmpty(scope), nullptr, TextOrEmpty(text),
                 text.GetCharCount());
    value.SetFlags(kObjectVariableFlags);
    // This ties the facade's life to the variable: without the callback, removing the variable
    // would drop the text and leave the object behind.
    value.SetReleaseCallback(&ReleaseObjectVariable, 0);
    value.SetAttributes(attributes);
    // Registered before the store: the store may hand the text on at once.
    RegisterLiveObject(facade);
    const int32_t status =
        request->GetServerContext()->StoreVariable(request, name, scope, &value, nullptr);
    if (status != 0) {
        // The caller still owns the facade and will delete it without unregistering it, so the
        // registration made above has to be undone here.
        UnregisterLiveObject(facade);
    }
    return status;
}

CMetaObject* ParseObjectPointer(const Variable& variable) {
    return ParseVariableObjectPointer(variable);
}

CMetaObject* GetObjectFromVariable(const CText& name, const CText& scope, TQueryThread* request) {
    if (name.IsEmpty() || request == nullptr) {
        return nullptr;
    }
    return request->GetObjectFromVariable(name, scope);
}

void ReleaseObjectVariable(uintptr_t /*argument*/, Variable* variable, VariableStore* /*store*/) {
    if (variable == nullptr) {
        return;
    }
    // Looked up before the fetch but destroyed only after it, so the object still exists while its
    // expiry URL runs. The fetch does not depend on the lookup: a text that names no live facade
    // still has its URL fetched.
    CMetaObject* facade = ParseObjectPointer(*variable);
    const auto* info = dynamic_cast<const TCreateObjectVariableInfo*>(variable->GetAttributes());
    if (info != nullptr && !info->expiryUrl.IsEmpty()) {
        // Between requests (a scope expiring) there is no request to fetch with: no fetch then.
        if (auto* request = dynamic_cast<TQueryThread*>(FindCurrentThread())) {
            request->FetchUrl(info->expiryUrl, CText(), CText(), CText(), CText(), CText(), true,
                              CText(), true, false);
        }
    }
    if (facade != nullptr) {
        DestroyFacade(facade);
    }
}

CMetaObject* CreateObjectInVariable(const CText& name, const CText& scope,
                                    const ObjectCreationRecord& record, TQueryThread* request) {
    CText identityText(record.identity);
    if (identityText.IsEmpty()) {
        identityText.AssignText(record.handlerType);
        identityText.AppendString("://");
        identityText.AppendText(record.objectName);
    }
    // Held by unique_ptr so that every early return, and an exception too, deletes the facade.
    // Only the two release() calls hand it on.
    auto facade = std::make_unique<CMetaObject>();
    MetaObj::CObjectContext context;
    context.m_initString = Wide(record.initString);
    context.m_licence = record.licence;
    context.m_connectToExisting = record.connectToExisting;
    context.m_userName = Wide(record.userName);
    context.m_password = Wide(record.password);
    // The creation record is the handler's own: the class-file handler writes its TZCFCreationData
    // there, so it must not be handed the object context.
    TZCFCreationData classFileData;
    // Passed as an untyped pointer, so the handler trusts that it has the record type it expects.
    // Both candidates are locals that outlive the CreateObject call.
    void* creationData = &context;
    if (IsClassFileIdentity(CObjectIdentity(TextOrEmpty(identityText)))) {
        creationData = &classFileData;
    }
    const uint32_t code = facade->CreateObject(TextOrEmpty(identityText), creationData);
    if (code != 0) {
        // Without a request the refusal shows only in the null result.
        if (request != nullptr) {
            request->ReportError(MapObjectStatusToError(code), &name);
        }
        facade->Reset();
        return nullptr;
    }
    if (name.IsEmpty()) {
        // This facade was never registered as live here, and no release callback will destroy it.
        return facade.release();
    }
    if (request == nullptr || request->GetServerContext() == nullptr) {
        facade->Reset();
        return nullptr;
    }
    // Runs only after the new object exists, so a refused creation does not cost the old one. For
    // a moment both objects exist, and the old one's expiry URL may be fetched here.
    request->GetServerContext()->PurgeVariables(request, name, scope);
    TCreateObjectVariableInfo info;
    info.expiryUrl.AssignText(record.expiryUrl);
    if (StoreObjectVariable(request, name, scope, facade.get(), &info) != 0) {
        // StoreObjectVariable has already unregistered the facade on failure, so Reset and the
        // deletion by unique_ptr are enough.
        facade->Reset();
        return nullptr;
    }
    // The variable owns the facade from here on; the returned pointer is borrowed, and deleting it
    // would make the release callback destroy it twice.
    return facade.release();
}

// --- TCreateObjectGenerator ---

TCreateObjectGenerator::TCreateObjectGenerator(TQueryThread* request,
                                               TCreateObjectSpecification* specification,
                                               TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), createSpecification_(specification) {
    enabled_ = false;
}

TCreateObjectGenerator::~TCreateObjectGenerator() = default;

int16_t TCreateObjectGenerator::Execute() {
    if (createSpecification_ == nullptr || request_ == nullptr) {
        return kObjectNotCreated;
    }
    const TCreateObjectSpecification& action = *createSpecification_;
    // Only the name and scope are expanded here; the init string, user name, password and expiry
    // URL go into the record as the specification holds them.
    const CText name = Expanded(request_, action.instanceName);
    const CText scope = Expanded(request_, action.instanceScope);
    ObjectCreationRecord record;
    record.initString.AssignText(action.initString);
    record.connectToExisting = action.connectToExisting;
    record.identity.AssignString(action.GetIdentity().GetFullText().c_str());
    record.licence = action.licence;
    record.userName.AssignText(action.userName);
    record.password.AssignText(action.password);
    record.expiryUrl.AssignText(action.expiry);
    // Must stop here: CreateObjectInVariable answers an empty name with a facade the caller has to
    // delete, and Execute keeps no pointer to one.
    if (name.IsEmpty()) {
        request_->ReportError(-10);
        return 0;
    }
    CMetaObject* created = nullptr;
    try {
        created = CreateObjectInVariable(name, scope, record, request_);
    } catch (...) {
        created = nullptr;
    }
    if (created == nullptr) {
        // Reported for every null result, so a refusal by the handler yields two errors: its
        // mapped status from CreateObjectInVariable, then this one.
        request_->ReportError(kObjectNotCreated, &name);
        return kObjectNotCreated;
    }
    return 0;
}

void TCreateObjectGenerator::GetText(CText* out) {
    if (out == nullptr) {
        return;
    }
    out->AssignString("(object creation of object ");
    // Without a specification the text ends after the fixed opening words.
    if (createSpecification_ != nullptr) {
        out->AppendString(createSpecification_->GetIdentity().GetFullText().c_str());
        out->AppendString(":");
        out->AppendText(createSpecification_->instanceScope);
        out->AppendString("$");
        out->AppendText(createSpecification_->instanceName);
    }
}
