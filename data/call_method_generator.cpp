/*
 * Runs a method on an object held in a request variable and moves values between request variables
 * and the call's parameter items. Generate has to run before Execute when the action has
 * parameters: it fills items_ with clones, whose count Execute checks against the action. Execute
 * and CallMethodForTag both end in InvokeMethod, which works on its own facade copy of the object
 * and closes a successfully opened invocation on its return paths. Arguments are prepared between
 * opening and invoking; after a successful call the return value and the outgoing arguments go
 * back into variables. Errors go to the request when there is one.
 */
#include "data/call_method_generator.h"

#include <memory>

#include "data/object_parameters.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_errors.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "metaobj/handler.h"
#include "metaobj/meta_object.h"
#include "metaobj/type_desc.h"
#include "model/object_actions.h"

using MetaObj::CItemList;
using MetaObj::CMetaObject;
using MetaObj::CMetaObjectItem;
using MetaObj::CTypeDesc;

namespace {

// -2: the object variable names no object.
constexpr int16_t kNoSuchObject = -2;
// The variable's bytes do not have the length of an object pointer text, which includes a variable
// that could not be read.
constexpr int16_t kBadObjectVariable = -8;
// Used in two places: the variable lacks the object reference flag, or the object's handler does
// not offer method invocation.
constexpr int16_t kNotAnObject = -803;
constexpr int16_t kInvocationFailed = -801;
constexpr int16_t kMethodNotImplemented = -804;
constexpr uint32_t kMethodInvocationCapability = 0x2000;
constexpr uint32_t kAllInfo = 0xFFFFFFFFu;

// Works on a copy, so the action keeps its unexpanded text and a later run can expand it against
// new values. Without a request the text comes back unchanged.
CText Expanded(TQueryThread* request, const CText& text) {
    CText out(text);
    if (request != nullptr) {
        request->ExpandMetaTags(out, TExpandOptions{});
    }
    return out;
}

// A null narrow form becomes empty text, so callers can append or report the result without a
// check.
CText Narrow(const CWideString& wide) {
    const char* narrow = wide.GetNarrow();
    return CText(narrow != nullptr ? narrow : "");
}

CWideString Wide(const CText& text) {
    return CWideString(TextOrEmpty(text));
}

// The DATATYPE of an "<@VARPARAM ...>" argument text; false when the text is no such tag.
bool ReadVariableParameterType(const CText& argument, CText* dataType) {
    // The iterator takes a pointer to mutable text, while the argument is const and is still
    // needed in full as the item's value expression.
    CText copy(argument);
    CTagIterator tags(&copy);
    if (!tags.Next() || tags.GetTagName().CompareNoCase(CText("@VARPARAM")) != 0) {
        return false;
    }
    // A tag without DATATYPE still counts as a match; the empty type tells CallMethodForTag to
    // fall back on the type keyword at the same position.
    if (!tags.GetAttribute("DATATYPE", 0, dataType, true)) {
        dataType->Clear();
    }
    return true;
}

}  // namespace

// The specification may be null when the generator serves the object tags, so the methods that
// read callSpecification_ test it first.
TCallMethodGenerator::TCallMethodGenerator(TQueryThread* request,
                                           TCallMethodSpecification* specification,
                                           TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), callSpecification_(specification) {
    enabled_ = false;
}

TCallMethodGenerator::~TCallMethodGenerator() {
    FreeItems();
}

// Entries may be null, which delete accepts. Clearing the list afterwards lets Generate and the
// destructor both call this without deleting an item twice.
void TCallMethodGenerator::FreeItems() {
    for (CMetaObjectItem* item : items_) {
        delete item;
    }
    items_.clear();
}

// The old clones go first, so repeated calls do not pile up items, and a null specification leaves
// the list empty.
void TCallMethodGenerator::Generate() {
    FreeItems();
    if (callSpecification_ == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < callSpecification_->GetParameterCount(); ++i) {
        const CMetaObjectItem* parameter = callSpecification_->GetParameter(i);
        // A null parameter keeps its place as a null item, so positions and the count still match.
        // With three parameters of which the second is null, items_ has size 3 and passes the
        // count check in Execute, and PrepareArguments then refuses the null entry.
        items_.push_back(parameter != nullptr ? parameter->Clone() : nullptr);
    }
}

CMetaObject* TCallMethodGenerator::ResolveObjectVariable() {
    if (request_ == nullptr || callSpecification_ == nullptr ||
        request_->GetServerContext() == nullptr) {
        return nullptr;
    }
    // Errors name the variable as the action stores it, before expansion; the lookup uses the
    // expanded name.
    const CText& storedName = callSpecification_->instanceName;
    const CText name = Expanded(request_, storedName);
    const CText scope = Expanded(request_, callSpecification_->instanceScope);
    CText bytes;
    uint32_t flags = 0;
    if (request_->GetServerContext()->GetVariableBytes(request_, name, scope, &bytes, &flags) !=
        0) {
        // A failed read is turned into empty text, so the length test below handles it together
        // with values of the wrong length.
        bytes.Clear();
    }
    if (bytes.GetCharCount() != kObjectPointerTextLength) {
        request_->ReportError(kBadObjectVariable, &storedName);
        return nullptr;
    }
    // The length alone proves nothing, since ordinary text can be just as long. The flag has to be
    // tested before the text is parsed as a pointer.
    if ((flags & Variable::kObjectReference) == 0) {
        request_->ReportError(kNotAnObject, &storedName);
        return nullptr;
    }
    // A null object is not reported here; Execute reports kNoSuchObject for it. For the two cases
    // above, Execute's report comes in addition to the one already made.
    if ((flags & Variable::kNullObject) != 0) {
        return nullptr;
    }
    // Only a facade that is still live: a released or replaced object's text reads back null.
    return static_cast<CMetaObject*>(ParseObjectPointerText(bytes));
}

int16_t TCallMethodGenerator::Execute() {
    if (request_ == nullptr || callSpecification_ == nullptr) {
        return kNoSuchObject;
    }
    const CText& objectName = callSpecification_->instanceName;
    // The result name and scope are expanded before the call, so a method that changes variables
    // cannot redirect its own result.
    const CText resultName = Expanded(request_, callSpecification_->resultName);
    const CText resultScope = Expanded(request_, callSpecification_->resultScope);
    CMetaObject* object = ResolveObjectVariable();
    if (object == nullptr) {
        request_->ReportError(kNoSuchObject, &objectName);
        return kNoSuchObject;
    }
    CMetaObject local;
    local.CopyFrom(*object);
    // Catches a missing Generate: an action with two parameters and an empty items_ compares 2
    // with 0 and ends in -806. An action without parameters passes either way.
    if (callSpecification_->GetParameterCount() != items_.size()) {
        request_->ReportError(kParameterCountMismatch, &objectName);
        return kParameterCountMismatch;
    }
    CMetaObjectItem* result = nullptr;
    const int16_t status = InvokeMethod(
        &local, callSpecification_->methodId, &items_, callSpecification_->returnType, &result,
        objectName, CText(callSpecification_->GetIdentity().GetFullText().c_str()), resultName,
        resultScope);
    // InvokeMethod hands the result item over to this caller. By now its value has been stored in
    // the variable if a result name was given, so the reference is dropped and the item goes back
    // through the facade copy, not through delete.
    if (result != nullptr) {
        result->DropReference();
        local.FreeItem(nullptr, result);
    }
    return status;
}

// Returns 0 or the first error kept. The steps depend on their order: the capability check comes
// before opening, arguments and return type are set on the open invocation, and write-back happens
// before EndInvoke.
int16_t TCallMethodGenerator::InvokeMethod(CMetaObject* object, const CWideString& methodId,
                                           CItemList* items, const CTypeDesc& returnType,
                                           CMetaObjectItem** result, const CText& context,
                                           const CText& objectIdentity, const CText& resultName,
                                           const CText& resultScope) {
    if (object == nullptr) {
        return kNoSuchObject;
    }
    // Cleared before any early return, so a caller that tests the pointer after a failure does not
    // find a stale item.
    if (result != nullptr) {
        *result = nullptr;
    }
    CMetaObject facade;
    facade.CopyFrom(*object);
    MetaObj::CMetaObjectHandlerInfo* info = facade.GetHandlerInfo(nullptr);
    const bool canInvoke =
        info != nullptr && info->FilterCapabilities(kMethodInvocationCapability) != 0;
    // The handler info is released on both outcomes, which is why the capability is read into a
    // bool first.
    if (info != nullptr) {
        info->Release();
    }
    if (!canInvoke) {
        return kNotAnObject;
    }
    // For failures after BeginInvoke has succeeded: it reports, closes the invocation and gives
    // back the mapped error. A failed BeginInvoke must not come through here.
    auto fail = [&](uint32_t code) {
        const int16_t error = MapObjectStatusToError(code);
        if (request_ != nullptr) {
            request_->ReportError(error, &context);
        }
        facade.EndInvoke();
        return error;
    };
    uint32_t code = facade.BeginInvoke(methodId);
    if (code != 0) {
        // A call that did not open has already given back its reference: ending it would
        // release the object's own.
        const int16_t error = MapObjectStatusToError(code);
        if (request_ != nullptr) {
            request_->ReportError(error, &context);
        }
        return error;
    }
    if (items != nullptr) {
        const int16_t prepared = PrepareArguments(items);
        if (prepared != 0) {
            if (request_ != nullptr) {
                // The request gets the general parameter error, while the caller receives the
                // specific status of the argument that failed.
                request_->ReportError(kObjectParameterError, &context);
            }
            facade.EndInvoke();
            return prepared;
        }
        code = facade.SetArguments(items);
        if (code != 0) {
            return fail(code);
        }
    }
    // Holds the first error of the remaining steps. A refused return type does not stop the call,
    // but the non-zero value keeps the success branch below from writing anything back.
    int16_t kept = 0;
    code = facade.SetReturnType(returnType);
    if (code != 0) {
        kept = MapObjectStatusToError(code);
        if (request_ != nullptr) {
            request_->ReportError(kept, &context);
        }
    }
    // Whether the call needs the BeginWait and EndWait pair is read from the object's description.
    // If no description can be had, the call runs without the pair.
    bool bracket = false;
    MetaObj::CObjectInfo* description = nullptr;
    if (facade.GetObjectInfo(&description,
                             objectIdentity.IsEmpty() ? nullptr : objectIdentity.GetString(),
                             0) == 0 &&
        description != nullptr) {
        bracket = description->m_kind == 1;
    }
    if (description != nullptr) {
        facade.FreeObjectInfo(nullptr, description);
    }
    MetaObj::CMethodInvokeStatus status;
    CMetaObjectItem* returned = nullptr;
    bool threw = false;
    uint32_t invoked = 0;
    if (bracket && request_ != nullptr) {
        request_->BeginWait();
    }
    // The exception is held as a flag so that EndWait and EndInvoke still run; letting it pass
    // would leave both the wait and the invocation open.
    try {
        invoked = facade.Invoke(&status, &returned);
    } catch (...) {
        threw = true;
    }
    if (bracket && request_ != nullptr) {
        request_->EndWait();
    }
    if (threw) {
        // An exception is a failed call: nothing is written back and the caller sees the error.
        if (kept == 0) {
            kept = kInvocationFailed;
            if (request_ != nullptr) {
                request_->ReportError(kInvocationFailed, &context);
            }
        }
    } else if (invoked != 0) {
        // A failed call may put up to three entries on the request: the mapped status, then
        // whether the method is not implemented or its invocation failed, and last the object's
        // own message and source if it gave either. The return value is the first of them.
        kept = MapObjectStatusToError(invoked);
        if (request_ != nullptr) {
            request_->ReportError(kept, &context);
            request_->ReportError(status.m_status == 1 ? kMethodNotImplemented : kInvocationFailed,
                                  &context);
            if (status.m_status != 0 &&
                (!status.m_source.IsEmpty() || !status.m_message.IsEmpty())) {
                const CText message1 = Narrow(status.m_message);
                const CText message2 = Narrow(status.m_source);
                request_->ReportErrorRecord(0, kInvocationFailed, 0, TextOrEmpty(message1),
                                            TextOrEmpty(message2));
            }
        }
    } else if (kept == 0) {
        if (returned != nullptr && !resultName.IsEmpty()) {
            // The returned item has no variable of its own, so it is given the result name and
            // scope and then takes the same path as an outgoing argument. With an empty result
            // name it is not stored.
            returned->SetVariableReference(Wide(resultName), Wide(resultScope));
            kept = WriteBackItem(returned);
        }
        if (items != nullptr) {
            // Arguments are written back even if storing the result failed; the result's error is
            // then the one returned.
            const int16_t written = WriteBackArguments(items);
            if (kept == 0) {
                kept = written;
            }
        }
    }
    facade.EndInvoke();
    // From here the item belongs to the caller if it passed a place for it. Otherwise it has to be
    // given back here, while the facade that frees it still exists.
    if (result != nullptr) {
        *result = returned;
    } else if (returned != nullptr) {
        returned->DropReference();
        facade.FreeItem(nullptr, returned);
    }
    return kept;
}

// Adds the parameter's name to the debug output, because the errors reported on the request carry
// the call's context and not the parameter that failed.
void TCallMethodGenerator::ReportTrace(const CMetaObjectItem& item) {
    if (request_ == nullptr) {
        return;
    }
    CText line("[Error] Parameter ");
    line.AppendText(Narrow(item.GetName()));
    request_->WriteDebugLine(line);
}

// Stops at the first failure, leaving earlier items prepared and later ones untouched. A null
// entry is an error here, whereas WriteBackArguments skips it.
int16_t TCallMethodGenerator::PrepareArguments(CItemList* items) {
    if (items == nullptr) {
        return 0;
    }
    for (CMetaObjectItem* item : *items) {
        if (item == nullptr) {
            return kObjectParameterError;
        }
        // A purely outgoing parameter has no value to send; its expression matters later, when
        // WriteBackArguments uses it as the target variable.
        if (item->GetDirection() == MetaObj::kOutBound) {
            continue;
        }
        if (!item->HasValueExpression()) {
            item->SetNoValue(1);
            continue;
        }
        // Resets a mark left by an earlier preparation, since the same items are prepared again
        // when GetText and Execute both run. PrepareArgument may set it once more for a literal
        // that expands to nothing.
        item->SetNoValue(0);
        const int16_t status = PrepareArgument(item);
        if (status != 0) {
            ReportTrace(*item);
            return status;
        }
    }
    return 0;
}

// Ingoing items have just their reference dropped; outgoing ones are stored first, because the
// value has to be read before that. The first failed write ends the loop, so later arguments stay
// unwritten.
int16_t TCallMethodGenerator::WriteBackArguments(CItemList* items) {
    if (items == nullptr) {
        return 0;
    }
    for (CMetaObjectItem* item : *items) {
        if (item == nullptr) {
            continue;
        }
        const int32_t direction = item->GetDirection();
        // An outgoing parameter without an expression names no variable, so its value is discarded
        // without an error.
        if ((direction == MetaObj::kOutBound || direction == MetaObj::kInOutBound) &&
            item->HasValueExpression()) {
            const int16_t status = WriteBackItem(item);
            if (status != 0) {
                ReportTrace(*item);
                return status;
            }
        }
        item->DropReference();
    }
    return 0;
}

int16_t TCallMethodGenerator::PrepareArgument(CMetaObjectItem* item) {
    if (item == nullptr || request_ == nullptr || request_->GetServerContext() == nullptr) {
        return kObjectParameterError;
    }
    if (item->GetTypeDesc().GetKind() == MetaObj::kTypeVoid) {
        return 0;
    }
    if (item->IsVariableReference()) {
        CText name;
        CText scope;
        GetItemVariableReference(*item, &name, &scope);
        TServerContext* server = request_->GetServerContext();
        // The variable found is owned here and deleted on return, so the conversion has to finish
        // within this call.
        std::unique_ptr<Variable> variable(
            server->FindVariable(request_, TextOrEmpty(name), TextOrEmpty(scope)));
        if (!variable) {
            // An unknown variable is assigned empty text and looked up again, so the conversion
            // starts from a real variable. As a side effect, the name exists in the request's
            // variables afterwards even if the call fails.
            server->AssignVariable(request_, name, scope, CText(), nullptr);
            variable.reset(server->FindVariable(request_, TextOrEmpty(name), TextOrEmpty(scope)));
        }
        return ConvertVariableToItem(variable.get(), item);
    }
    CText expression;
    GetItemValueExpression(*item, &expression);
    const CText text = Expanded(request_, expression);
    // Emptiness is judged after expansion: an expression made up of a tag that yields nothing
    // counts as no value, although the item does have an expression.
    item->SetNoValue(text.IsEmpty() ? 1 : 0);
    return SetItemValueText(text, item);
}

// The item must hold a variable reference: an outgoing argument given as a literal ends in
// kObjectParameterError because there is nowhere to store it.
int16_t TCallMethodGenerator::WriteBackItem(CMetaObjectItem* item) {
    if (item == nullptr || !item->IsVariableReference()) {
        return kObjectParameterError;
    }
    CText name;
    CText scope;
    GetItemVariableReference(*item, &name, &scope);
    const CTypeDesc& type = item->GetTypeDesc();
    // Tested before the name, so a void result succeeds without touching a variable. An array
    // whose element kind is void is still assigned.
    if (type.GetKind() == MetaObj::kTypeVoid && !type.IsArray()) {
        return 0;
    }
    if (name.IsEmpty()) {
        return kObjectParameterError;
    }
    return AssignItemToVariable(item, request_, name, scope, 0);
}

void TCallMethodGenerator::GetText(CText* out) {
    if (out == nullptr) {
        return;
    }
    out->AssignString("(method invocation of method ");
    if (callSpecification_ == nullptr) {
        return;
    }
    const TCallMethodSpecification& action = *callSpecification_;
    if (!items_.empty()) {
        // Preparing fills in the current values that the text shows. It has the same effects as in
        // Execute, including the creation of missing variables, and a failure is reported without
        // cutting the text short.
        const int16_t status = PrepareArguments(&items_);
        if (status != 0 && request_ != nullptr) {
            request_->ReportError(status, &action.instanceName);
        }
    }
    out->AppendText(Narrow(action.methodId));
    out->AppendString(" of object ");
    out->AppendString(action.GetIdentity().GetFullText().c_str());
    out->AppendString(":");
    out->AppendText(action.instanceScope);
    out->AppendString("$");
    out->AppendText(action.instanceName);
    out->AppendString(" with parameters [");
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            out->AppendString(", ");
        }
        const CMetaObjectItem* item = items_[i];
        if (item == nullptr) {
            continue;
        }
        if (item->GetName().IsEmpty()) {
            // Unnamed parameters are numbered from 1, so the item at index 1 appears as param2.
            out->AppendString("param");
            out->AppendUnsigned(static_cast<unsigned long>(i + 1));
        } else {
            out->AppendText(Narrow(item->GetName()));
        }
        out->AppendString("=");
        CWideString value;
        item->GetValueText(value);
        out->AppendText(Narrow(value));
    }
    out->AppendString("]");
}

// Returns true once the method's info has been found and the call attempted. A failed invocation
// shows in the request's errors and not in the return value.
bool TCallMethodGenerator::CallMethodForTag(CMetaObject* object, const CWideString& methodName,
                                            uint32_t methodType,
                                            const std::vector<CText>& arguments,
                                            const std::vector<CText>& typeKeywords,
                                            CMetaObjectItem** result, const CText& context) {
    if (result != nullptr) {
        *result = nullptr;
    }
    if (object == nullptr) {
        return false;
    }
    auto report = [&](uint32_t code, const CText* text) {
        if (request_ != nullptr) {
            request_->ReportError(MapObjectStatusToError(code), text);
        }
    };
    CMetaObject facade;
    facade.CopyFrom(*object);
    // The type is loaded on this facade for the lookups below; InvokeMethod later makes its own
    // copy from the object.
    uint32_t code = facade.LoadType(nullptr);
    if (code != 0) {
        report(code, nullptr);
        return false;
    }
    CWideString methodId;
    {
        // The list passed to MakeMethodId holds bare pointers, so the descriptions need an owner
        // that outlives the call. Growth of the vector moves the owning pointers, not the
        // descriptions they point to.
        std::vector<std::unique_ptr<CTypeDesc>> owned;
        MetaObj::CTypeDescList types;
        for (const CText& keyword : typeKeywords) {
            owned.push_back(std::make_unique<CTypeDesc>(Wide(keyword), 0, false));
            types.push_back(owned.back().get());
        }
        code = facade.MakeMethodId(nullptr, methodId, methodName, methodType, &types, 0);
        if (code != 0) {
            report(code, nullptr);
        }
    }
    MetaObj::CMethodInfo* method = nullptr;
    code = facade.GetMethodInfo(methodId, kAllInfo, &method, 0);
    if (code != 0 || method == nullptr) {
        CText text("Couldn't find info for method ");
        text.AppendText(Narrow(methodName));
        // A lookup that reports success but yields no method is treated as missing type
        // information, so the request still gets an error.
        report(code != 0 ? code : MetaObj::kMetaObjNoTypeInfo, &text);
        return false;
    }
    CItemList items;
    for (uint32_t i = 0; i < method->m_paramCount; ++i) {
        MetaObj::CParamInfo* parameter = nullptr;
        code = facade.GetParamInfo(methodId, i, kAllInfo, &parameter, 0);
        if (code != 0 || parameter == nullptr) {
            report(code != 0 ? code : MetaObj::kMetaObjNoTypeInfo, nullptr);
            continue;
        }
        // Arguments are matched to parameters by position. With three parameters and two
        // arguments, index 2 has none and its item is marked omitted further down.
        const bool hasArgument = i < arguments.size();
        CTypeDesc type(parameter->m_type);
        CText keyword;
        // Applies to variant parameters alone, whose declared type does not settle what to pass;
        // the others keep the type of the parameter info.
        if (hasArgument && parameter->m_variant != 0 &&
            ReadVariableParameterType(arguments[i], &keyword)) {
            // For example, the argument at index 1 has no DATATYPE and typeKeywords[1] is "int":
            // the keyword becomes "int". If both are empty, the parameter's declared type stays in
            // use.
            if (keyword.IsEmpty() && i < typeKeywords.size()) {
                keyword.AssignText(typeKeywords[i]);
            }
            if (!keyword.IsEmpty()) {
                // Taken from the declared type, because the description built from the keyword on
                // the next line starts without any by-reference mark and has to be given it again.
                const bool byReference = parameter->m_type.GetSecondName().Find(u"|") > 0;
                type = CTypeDesc(Wide(keyword), 0, false);
                CWideString nativeName;
                // If the mapping fails, the error is reported and the item is still made, with the
                // keyword's type but no native name.
                code = facade.MapNativeType(nullptr, Wide(keyword), nativeName, byReference);
                if (code != 0) {
                    report(code, nullptr);
                } else {
                    type.SetSecondName(nativeName);
                }
                if (byReference) {
                    type.SetByReference(1);
                }
            }
        }
        CMetaObjectItem* item = facade.CreateItem(type);
        if (item != nullptr) {
            item->GetMutableTypeDesc() = type;
            item->SetDirection(static_cast<int32_t>(parameter->m_direction));
            item->SetName(parameter->m_name);
            item->SetOptional(parameter->m_optional);
            item->SetVariant(parameter->m_variant);
            if (hasArgument) {
                item->SetValueExpression(Wide(arguments[i]));
            } else {
                item->SetOmitted(1);
            }
            items.push_back(item);
        }
        facade.FreeParamInfo(nullptr, parameter);
    }
    // The method info is still needed after this: its return type is read for the invocation, and
    // it is freed at the very end.
    code = facade.UnloadType();
    if (code != 0) {
        report(code, nullptr);
    } else {
        CText resultName;
        if (request_ != nullptr) {
            // Gives the result a name of its own in the local scope. Without a request the name
            // stays empty, and InvokeMethod then skips storing the result.
            request_->NextGeneratedName(&resultName);
        }
        InvokeMethod(object, methodId, &items, method->m_returnType, result, context, CText(),
                     resultName, CText("local"));
    }
    // The items are this side's own (made by the facade here), so they are deleted here.
    for (CMetaObjectItem* item : items) {
        delete item;
    }
    facade.FreeMethodInfo(nullptr, method);
    return true;
}
