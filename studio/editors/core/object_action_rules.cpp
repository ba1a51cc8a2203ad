/*
 * Works out the names, the stored identity and the typed arguments of actions built from dropped
 * objects and methods. When a Call Method action is pointed at another method, CollectHandedValues
 * copies the old argument values out, and BuildCallArguments then rebuilds the argument list, with
 * HandOverValues deciding which values carry over. The collecting must come first, because the
 * rebuild starts by clearing the old arguments.
 */
#include "studio/editors/core/object_action_rules.h"

#include <cstring>
#include <memory>

#include "metaobj/identity.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "model/object_actions.h"
#include "studio/editors/core/payload_rules.h"

namespace corvane::editors {

namespace {

std::u16string TextOf(const CWideString& text) {
    return std::u16string(text.GetStringOrEmpty());
}

}  // namespace

std::string CallMethodActionName(const char* proposed) {
    return proposed != nullptr && *proposed != '\0' ? std::string(proposed)
                                                    : std::string(kMethodCallName);
}

std::string CreateObjectActionName(const char* proposed) {
    std::string name =
        proposed != nullptr && *proposed != '\0' ? proposed : DefaultCreateObjectName();
    // Works in place on the string's own buffer; each replaced byte becomes one underscore, so the
    // length stays the same.
    ReplaceNonIdentifierCharacters(name.data());
    return name;
}

bool RenamesOnRetarget(const char* currentName) {
    return currentName != nullptr && std::strcmp(currentName, kDefaultCallMethodName) == 0;
}

std::string IdentityForAction(const char* identityText) {
    CObjectIdentity identity(identityText != nullptr ? identityText : "");
    identity.RemoveAttribute("DevPath");
    if (identity.GetFullText().empty())
        return std::string();
    // Parsed once more, so that the stored text is the rebuilt form whatever the input spelled.
    const CObjectIdentity normal(identity.GetFullText().c_str());
    return normal.GetFullText();
}

std::vector<HandedValue> CollectHandedValues(const TCallMethodSpecification& spec) {
    std::vector<HandedValue> handed;
    for (uint32_t i = 0; i < spec.GetParameterCount(); ++i) {
        const MetaObj::CMetaObjectItem* item = spec.GetParameter(i);
        // Skipping an empty argument closes the gap, so later values move up: old arguments "" and
        // "x" offer "x" to the first new parameter.
        if (item == nullptr || item->GetValueExpression().IsEmpty() ||
            TextOf(item->GetValueExpression()).empty())
            continue;
        handed.push_back({TextOf(item->GetValueExpression()),
                          TextOf(item->GetTypeDesc().GetTypeName()), item->IsVariableReference()});
    }
    return handed;
}

std::vector<std::u16string> HandOverValues(const std::vector<HandedValue>& handed,
                                           const std::vector<ParameterShape>& parameters) {
    std::vector<std::u16string> values(parameters.size());
    for (size_t i = 0; i < parameters.size() && i < handed.size(); ++i) {
        // Handed a String literal and then an Integer variable, an Integer input followed by an
        // Integer output gets nothing and the variable: the literal fails on its type but still
        // uses up its turn.
        const bool fits =
            parameters[i].direction == MetaObj::kInBound || handed[i].variableReference;
        if (fits && handed[i].typeName == parameters[i].typeName)
            values[i] = handed[i].value;
    }
    return values;
}

int BuildCallArguments(TCallMethodSpecification& spec, const std::vector<MethodParameter>& params,
                       const std::vector<HandedValue>& handed) {
    spec.ClearParameters();
    MetaObj::CMetaObject facade;
    std::vector<std::unique_ptr<MetaObj::CMetaObjectItem>> items;
    std::vector<const MethodParameter*> sources;
    std::vector<ParameterShape> shapes;
    for (const MethodParameter& param : params) {
        std::unique_ptr<MetaObj::CMetaObjectItem> item(facade.CreateItem(param.type));
        // A skipped parameter enters none of the three lists, which keeps their indexes aligned
        // and leaves its handed value to the next parameter.
        if (!item)
            continue;
        shapes.push_back({param.direction, TextOf(item->GetTypeDesc().GetTypeName())});
        sources.push_back(&param);
        items.push_back(std::move(item));
    }
    const std::vector<std::u16string> values = HandOverValues(handed, shapes);
    for (size_t i = 0; i < items.size(); ++i) {
        MetaObj::CMetaObjectItem* item = items[i].get();
        item->SetValueExpression(values[i].empty() ? CWideString()
                                                   : CWideString(values[i].c_str()));
        item->SetDirection(sources[i]->direction);
        item->SetName(CWideString(sources[i]->name.c_str()));
        item->SetOptional(sources[i]->optional ? 1 : 0);
        item->SetVariant(sources[i]->variant ? 1 : 0);
        item->SetOmitted(1);
        // release() gives the pointer to the specification, so the unique_ptr no longer deletes
        // the item; the vector keeps its size, which is the count returned below.
        spec.AddParameter(items[i].release());
    }
    return static_cast<int>(items.size());
}

}  // namespace corvane::editors
