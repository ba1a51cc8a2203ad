/*
 * Moves the arguments of a method call between their stored items and editable rows, and supplies
 * the scopes, labels and variable names offered around them. LoadParameterRow chooses a row's
 * format from the item, ApplyFormatText and ApplyValueText change the row as its cells are edited,
 * and WriteParameterRow stores it again. The format tells how to read the row's text and scope: as
 * a variable's name and scope, as a value's expression with no scope, or as nothing at all.
 */
#include "studio/editors/core/call_method_rules.h"

#include <cctype>
#include <cstdlib>

#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/object_actions.h"
#include "platform/core/afx_string.h"
#include "studio/editors/core/object_action_rules.h"

namespace corvane::editors {

namespace {

std::string Narrow(const CWideString& text) {
    const char* narrow = text.GetNarrow();
    return narrow != nullptr ? std::string(narrow) : std::string();
}

CWideString Wide(const std::string& text) {
    return text.empty() ? CWideString() : CWideString(text.c_str());
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

// Leading digits are enough: "12abc" reads as 12. With no number at the start, strtol leaves end
// at the beginning of the text and the result is false.
bool ReadsAsInteger(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str();
}

}  // namespace

// Arguments that carry a result out, and arrays, can only be given as a variable.
bool OffersValue(int32_t direction, const MetaObj::CTypeDesc& type) {
    return direction != MetaObj::kOutBound && direction != MetaObj::kInOutBound && !type.IsArray();
}

CallParameterRow LoadParameterRow(const MetaObj::CMetaObjectItem& item) {
    CallParameterRow row;
    row.direction = item.GetDirection();
    row.type = item.GetTypeDesc();
    row.specified = !item.IsOmitted();
    row.variantKind = item.GetTypeDesc().GetKind();
    // A structure has no editable text, so the row ends here with its text and scope empty.
    if (item.GetTypeDesc().GetKind() == MetaObj::kTypeStruct) {
        row.format = CallFormat::kNone;
        return row;
    }
    if (item.IsVariableReference()) {
        CWideString name;
        CWideString scope;
        item.GetVariableReference(name, scope);
        row.format = CallFormat::kVariable;
        row.text = Narrow(name);
        row.scope = Narrow(scope);
        return row;
    }
    row.text = Narrow(item.GetValueExpression());
    // An argument that needs a variable but is not stored as a reference is still shown as one:
    // its expression text becomes the name, in the default scope.
    if (!OffersValue(row.direction, row.type)) {
        row.format = CallFormat::kVariable;
        row.scope = kDefaultVariableScope;
    } else {
        row.format = CallFormat::kValue;
    }
    return row;
}

void WriteParameterRow(const CallParameterRow& row, MetaObj::CMetaObjectItem& item) {
    // Asked before the item is changed, so that the value case below judges the argument as it was
    // stored.
    const bool wasReference = item.IsVariableReference();
    item.SetDirection(row.direction);
    item.GetMutableTypeDesc() = row.type;
    switch (row.format) {
        case CallFormat::kValue:
            // An argument stored with a typed value but no expression shows an empty text; left
            // empty, it keeps that value rather than being reset to its type's empty one.
            if (!wasReference && !(row.text.empty() && !item.HasValueExpression()))
                item.SetValueText(Wide(row.text));
            item.SetValueExpression(Wide(row.text));
            break;
        case CallFormat::kVariable:
            item.SetVariableReference(Wide(row.text), Wide(row.scope));
            break;
        // Leaves the stored value or reference alone; direction, type and the omitted flag are
        // still written.
        case CallFormat::kNone:
            break;
    }
    item.SetOmitted(row.specified ? 0 : 1);
    // Has to follow the assignment of row.type above, which would otherwise overwrite the chosen
    // kind.
    if (item.IsVariant())
        item.GetMutableTypeDesc().SetKind(row.variantKind);
}

const std::vector<VariantKind>& VariantKinds() {
    static const std::vector<VariantKind> kinds = {
        {"Int", MetaObj::kTypeInt},     {"Float", MetaObj::kTypeReal},
        {"Text", MetaObj::kTypeString}, {"Bool", MetaObj::kTypeBool},
        {"Char", MetaObj::kTypeChar},   {"Currency", MetaObj::kTypeCurrency},
        {"Date", MetaObj::kTypeDate},   {"Object", MetaObj::kTypeObject},
    };
    return kinds;
}

// Letter case does not matter, so "int" finds Int; a text that matches no entry counts as Text.
uint32_t VariantKindOfText(const std::string& text) {
    for (const VariantKind& kind : VariantKinds()) {
        if (EqualNoCase(text, kind.text))
            return kind.kind;
    }
    return MetaObj::kTypeString;
}

// Gives -1 only when the type has no members. A stored text that is no number, or a number no
// member has, selects the first member, 0.
int EnumerationMemberOf(const MetaObj::CTypeDesc& type, const std::string& stored) {
    const MetaObj::CEnumMemberList* members = type.GetEnumMembers();
    if (members == nullptr || members->GetCount() == 0)
        return -1;
    long value = 0;
    if (ReadsAsInteger(stored, value)) {
        for (int32_t i = 0; i < members->GetCount(); ++i) {
            if (members->GetMember(i)->value == value)
                return i;
        }
    }
    return 0;
}

// Names must match exactly. With a member Red of value 3, "Red" gives "3", while "red" matches
// nothing and comes back unchanged.
std::string EnumerationValueOfName(const MetaObj::CTypeDesc& type, const std::string& name) {
    if (const MetaObj::CEnumMemberList* members = type.GetEnumMembers()) {
        for (int32_t i = 0; i < members->GetCount(); ++i) {
            const MetaObj::CEnumMember* member = members->GetMember(i);
            if (Narrow(member->name) == name)
                return std::to_string(static_cast<long>(member->value));
        }
    }
    return name;
}

void ApplyFormatText(CallParameterRow& row, const std::string& formatText,
                     const std::string& cellScope, const std::string& cellName, bool hasNamePart) {
    // Choosing the format the row already has must leave its text and scope alone, so both cases
    // return before anything is rewritten.
    if (row.format == CallFormat::kVariable && formatText == kFormatVariableText)
        return;
    if (row.format == CallFormat::kValue && formatText == kFormatValueText)
        return;
    // A variable row turns into a value whatever other format text arrives. The name in the cell
    // is kept as the value: total in scope Request becomes the value "total" without a scope.
    if (row.format == CallFormat::kVariable) {
        row.format = CallFormat::kValue;
        row.text = cellName;
        row.scope.clear();
    } else if (row.format == CallFormat::kValue && formatText == kFormatVariableText) {
        row.format = CallFormat::kVariable;
        // Without a name part the cell has no scope to take over, so the variable starts in the
        // default scope with an empty name.
        row.scope = hasNamePart ? cellScope : std::string(kDefaultVariableScope);
        row.text = hasNamePart ? cellName : std::string();
    } else {
        row.format = CallFormat::kNone;
        row.text.clear();
        row.scope.clear();
    }
}

void ApplyValueText(CallParameterRow& row, const std::string& first, const std::string& second,
                    bool hasNamePart) {
    switch (row.format) {
        case CallFormat::kVariable:
            row.scope = hasNamePart ? first : std::string(kDefaultVariableScope);
            row.text = hasNamePart ? second : std::string();
            break;
        case CallFormat::kValue:
            // An enumeration cell shows member names, but the row keeps the member's number, which
            // EnumerationMemberOf can look up again.
            row.text = row.type.GetKind() == MetaObj::kTypeEnum
                           ? EnumerationValueOfName(row.type, first)
                           : first;
            row.scope.clear();
            break;
        case CallFormat::kNone:
            row.text.clear();
            row.scope.clear();
            break;
    }
}

bool ReturnsNothing(const MetaObj::CTypeDesc& result) {
    if (result.GetKind() != MetaObj::kTypeVoid)
        return false;
    const CWideString& second = result.GetSecondName();
    // A void result still counts as returning something when its second name has four characters
    // and starts with an underscore. The length is tested first, so the first character is there
    // to be read.
    return !(second.GetLength() == 4 && second.GetString()[0] == u'_');
}

// Only the object name is filtered; the method name is added as it is. "my obj-1" and "Run" give
// "myobj1.Run".
std::string MethodLabel(const std::string& objectName, const std::string& methodName) {
    std::string object;
    for (const char c : objectName) {
        // Windows-1252 letters count as letters; the signs among them do not.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '_' || (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7))
            object += c;
    }
    return object + "." + methodName;
}

std::vector<std::string> CallMethodScopes(bool classFile) {
    std::vector<std::string> scopes = {"Request"};
    // The two scopes of a class file come right after Request, ahead of User.
    if (classFile) {
        scopes.push_back("Method");
        scopes.push_back("Instance");
    }
    for (const char* scope : {"User", "Application", "Cookie", "Domain", "System"})
        scopes.push_back(scope);
    return scopes;
}

// Keeps a stored scope selectable even when it is not among the standard ones. The comparison is
// exact, so "request" is added at the end beside "Request".
std::vector<std::string> VariableCellScopes(bool classFile, const std::string& stored) {
    std::vector<std::string> scopes = CallMethodScopes(classFile);
    if (stored.empty())
        return scopes;
    for (const std::string& scope : scopes) {
        if (scope == stored)
            return scopes;
    }
    scopes.push_back(stored);
    return scopes;
}

std::string DefaultObjectVariable(const std::vector<FileAction>& actions, size_t self) {
    if (self >= actions.size())
        return std::string();
    // The cast also gives null for an action without a specification, so one test covers both
    // cases.
    auto* call = dynamic_cast<TObjectSpecification*>(actions[self].specification);
    if (call == nullptr)
        return std::string();
    const std::string identity = IdentityForAction(call->GetIdentity().GetFullText().c_str());
    const int createObject = GetActionTypeOfKind(kKindCreateObject);
    // Walks back from the action just before self, so the nearest earlier match wins: with self 3
    // it looks at 2, 1, 0. The test precedes the decrement, so self 0 ends at once without
    // wrapping the unsigned index.
    for (size_t i = self; i-- > 0;) {
        if (actions[i].type != createObject)
            continue;
        auto* create = dynamic_cast<TCreateObjectSpecification*>(actions[i].specification);
        // An object created without an instance name cannot be referred to, so the search goes on
        // to earlier actions.
        if (create == nullptr || create->instanceName.GetCharCount() == 0)
            continue;
        // Both identities pass through IdentityForAction, so they are compared in the same form.
        if (IdentityForAction(create->GetIdentity().GetFullText().c_str()) == identity)
            return create->instanceName.GetString();
    }
    return std::string();
}

}  // namespace corvane::editors
