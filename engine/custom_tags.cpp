// Custom tags: a tag name without a handler is looked up in the custom-tag packages of the
// request's application, then in the server's; a defined tag calls its object's method with the
// tag's attributes as arguments and puts the result in the page.

#include <memory>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/custom_tag_registry.h"
#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"

namespace {

using MetaObj::CMetaObject;
using MetaObj::CMetaObjectItem;

// These codes go to ReportError together with the text at fault. kParameterError serves two cases:
// a tag whose object was not resolved, and a required attribute that the page did not give.
constexpr int32_t kParameterError = -800;
constexpr int32_t kObjectNotLocated = -815;
constexpr int32_t kObjectNotCreated = -622;
constexpr int32_t kInvocationNotSupported = -803;

// The definition of the name in the packages of the request's application, else in the
// server's own; null when neither defines it.
const TTagDef* FindDefinition(TQueryThread* request, const CText& name,
                              std::shared_ptr<ICustomTagPackages>* holder) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return nullptr;
    }
    CText applicationKey;
    request->GetScopeKey(kScopeApplication, &applicationKey);
    std::shared_ptr<ICustomTagPackages> packages =
        server->applications.FindApplicationCustomTag(name, applicationKey);
    // The server's packages are asked only when the application's lookup gave nothing, so an
    // application's tag hides a server-wide one of the same name.
    if (packages == nullptr) {
        std::shared_ptr<ICustomTagPackages> global = server->GetGlobalTags();
        if (global != nullptr && global->DefinesTag(name)) {
            packages = std::move(global);
        }
    }
    // A dynamic_cast of null yields null, so the single test below covers both no packages and
    // packages of another class.
    const auto* registry = dynamic_cast<const TCustomTagRegistry*>(packages.get());
    if (registry == nullptr) {
        return nullptr;
    }
    *holder = std::move(packages);
    // The tag points into the registry's own arrays. The caller's holder now shares ownership of
    // that registry and has to outlive the returned pointer.
    return registry->FindTag(TextOrEmpty(name));
}

void Expand(TQueryThread* request, CText* text) {
    request->ExpandMetaTags(text, TExpandOptions{});
}

// "<@__REF NAME=name USERREF=key>" for the variable a result item refers to; the key is the
// request's key of the scope, or the scope text itself when it names no scope.
bool MakeItemReference(TQueryThread* request, const CMetaObjectItem& item, CText* out) {
    CWideString name;
    CWideString scope;
    // Without a variable reference the function leaves out untouched, so the caller's text stays
    // as it was.
    if (item.GetVariableReference(name, scope) == 0) {
        return false;
    }
    const CText scopeText(scope.GetNarrow() != nullptr ? scope.GetNarrow() : "");
    CText key;
    CText canonical;
    const int32_t code = NormalizeScope(nullptr, scopeText, &canonical);
    if (code == kScopeUnknown || code == 0) {
        key.AssignText(scopeText);
    } else {
        request->GetScopeKey(code, &key);
    }
    out->AssignString("<@__REF NAME=");
    out->AppendString(name.GetNarrow() != nullptr ? name.GetNarrow() : "");
    out->AppendString(" USERREF=");
    out->AppendText(key);
    out->AppendChar('>');
    return true;
}

}  // namespace

// False means the tag was not handled, and output has not been touched. Once an object is at hand
// the result is true, even when a required attribute is missing or the call fails; the page then
// gets empty text and the error has been reported.
bool EvaluateCustomTag(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool*, TQueryThread* request, CText* defaultEncoding) {
    if (early || output == nullptr || tags == nullptr || request == nullptr) {
        return false;
    }
    const CText& scanned = tags->GetTagName();
    // The scanned name has one leading character that definitions do not carry. A single character
    // would leave an empty name to look up.
    if (scanned.GetCharCount() < 2) {
        return false;
    }
    CText name(scanned);
    name.KeepMid(1, name.GetCharCount() - 1);
    // Declared at function level because tag and definition are read until the last lines;
    // releasing the registry earlier would leave both dangling.
    std::shared_ptr<ICustomTagPackages> holder;
    const TTagDef* tag = FindDefinition(request, name, &holder);
    if (tag == nullptr) {
        return false;
    }
    const TObjectDef* definition = tag->object;
    if (definition == nullptr) {
        request->ReportError(kParameterError, &tag->objectId);
        return false;
    }
    IObjectTagServices* services = GetObjectTagServices();

    // The record takes the definition's fields as they stand. Only the variable name and scope are
    // expanded, and in local copies, since the definition belongs to the registry and serves later
    // calls too.
    ObjectCreationRecord record;
    record.handlerType.AssignText(definition->type);
    record.objectName.AssignText(definition->name);
    record.initString.AssignText(definition->initString);
    record.userName.AssignText(definition->user);
    record.password.AssignText(definition->password);
    CText varName(definition->varName);
    CText scope(definition->scope);
    Expand(request, &varName);
    Expand(request, &scope);

    // The object kept in the variable is used through a facade of this call's own, so that a
    // method that replaces the variable cannot pull the handler away; one made for this call
    // alone is deleted after it.
    CMetaObject facade;
    std::unique_ptr<CMetaObject> temporary;
    CMetaObject* kept =
        varName.IsEmpty() ? nullptr : request->GetObjectFromVariable(varName, scope);
    // An object is created when no variable is named or the named one holds none. With an empty
    // name this function owns the new object; otherwise it is treated like one found in the
    // variable and never deleted here.
    if (kept == nullptr && services != nullptr) {
        CMetaObject* created = services->CreateObjectInVariable(varName, scope, record, request);
        if (varName.IsEmpty()) {
            temporary.reset(created);
        } else {
            kept = created;
        }
    }
    // If the facade cannot be filled, object stays null: temporary is empty whenever kept is set.
    // The failure is then reported as an object that could not be located.
    CMetaObject* object = temporary.get();
    if (kept != nullptr && facade.CopyFrom(*kept) == 0) {
        object = &facade;
    }
    if (object == nullptr) {
        if (!varName.IsEmpty()) {
            request->ReportError(kObjectNotLocated, &varName);
        } else {
            request->ReportError(kObjectNotCreated, &definition->name);
        }
        return false;
    }

    output->Clear();
    std::vector<CText> arguments;
    bool complete = true;
    // Arguments are passed by position in the order of the definition, not in the order the page
    // wrote them.
    for (uint32_t i = 0; i < tag->attributes.GetCount(); ++i) {
        const TAttrDef* attribute = tag->attributes.GetAt(i);
        CText value;
        if (!tags->GetAttribute(attribute->name, 0, &value, true)) {
            // Only the exact text FALSE makes an attribute optional; an empty or different value
            // counts as required.
            if (!(attribute->required == "FALSE")) {
                request->ReportError(kParameterError, &attribute->name);
                complete = false;
                break;
            }
        }
        // The default also replaces an attribute that is present but empty. An optional one with
        // neither value nor default still adds an empty argument, so later arguments keep their
        // positions.
        if (value.IsEmpty() && !attribute->defaultValue.IsEmpty()) {
            value.AssignText(attribute->defaultValue);
        }
        arguments.push_back(value);
    }

    if (complete) {
        CText methodType(tag->methodType);
        methodType.MakeUpper();
        // The comparison ignores case through the upper-cased copy: "get" gives 1, "Set" gives 2,
        // and other text, including none, gives 0.
        const uint32_t kind = methodType == "GET" ? 1 : methodType == "SET" ? 2 : 0;
        CMetaObjectItem* result = nullptr;
        const bool called =
            services != nullptr &&
            services->CallMethodForTag(request, object, CWideString(TextOrEmpty(tag->method)), kind,
                                       arguments, {}, &result, scanned);
        if (!called) {
            request->ReportError(kInvocationNotSupported, &definition->name);
        } else if (result != nullptr) {
            CWideString value;
            result->FormatValue(value);
            output->AssignString(value.GetNarrow() != nullptr ? value.GetNarrow() : "");
            // Only a result without text of its own is tried as a variable reference. The
            // reference tag itself stays in output when displayText is null or its low byte is
            // zero, or when the reference does not resolve.
            if (output->IsEmpty() && result->IsVariableReference() &&
                MakeItemReference(request, *result, output) && displayText != nullptr &&
                (*displayText & 0xFF) != 0) {
                std::unique_ptr<Variable> found(ResolveObjectReference(request, *output));
                if (found) {
                    char variableName[256];
                    char key[256];
                    found->GetName(variableName, sizeof(variableName));
                    found->GetUserRef(key, sizeof(key));
                    RenderVariable(request, tags, CText(variableName), CText(key), output);
                    if (htmlEncode != nullptr) {
                        *htmlEncode = false;
                    }
                }
            }
        }
        // The item is released even if the call reported failure, as result may have been set by
        // then. This must come before the resets below, because FreeItem still needs the object.
        if (result != nullptr) {
            result->DropReference();
            object->FreeItem(nullptr, result);
        }
    }

    // From here on object must not be used, as it points at the facade or the temporary.
    facade.Reset();
    if (temporary) {
        temporary->Reset();
        temporary.reset();
    }
    if (defaultEncoding != nullptr) {
        defaultEncoding->AssignText(tag->encoding);
    }
    return true;
}
