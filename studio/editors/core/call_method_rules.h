#pragma once
// Rules of the Call Method editor that need no window: how a stored argument is shown as a row
// (a literal value or a variable, and which of the two a parameter may take), how a row goes back
// into the argument, what the row's cells offer and take (variant kinds, Bool, enumerations,
// scopes), the label of the called method, and the instance variable a new call defaults to.
//
// Thread-safe (no state).

#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/type_desc.h"
#include "studio/editors/core/object_variables.h"

namespace MetaObj {
class CMetaObjectItem;
}

namespace corvane::editors {

// How a row passes its argument: nothing to choose (structures), a literal value, a variable.
enum class CallFormat : int32_t { kNone = 0, kValue = 1, kVariable = 2 };

// The texts of the Format cell.
inline constexpr char kFormatValueText[] = "Value";
inline constexpr char kFormatVariableText[] = "Variable";
inline constexpr char kFormatFieldsText[] = "Fields";
// The scope a variable row takes when none is known.
inline constexpr char kDefaultVariableScope[] = "Request";
// The method shown for a call whose handler cannot name it.
inline constexpr char kUnknownMethodText[] = "<Unknown Method>";
// The label of a call that names no valid object.
inline constexpr char kDragMethodHint[] = "  --- Drag a method from the workspace ---";
// The longest scope or variable name the name boxes and a variable cell take.
inline constexpr int kVariableTextLimit = 39;

// The editor's working copy of one argument.
struct CallParameterRow {
    int32_t direction = 0;  // 0 in, 1 out, 2 in-out
    MetaObj::CTypeDesc type;
    CallFormat format = CallFormat::kNone;
    std::string text;   // the value, or the variable's name
    std::string scope;  // the variable's scope
    bool specified = true;
    uint32_t variantKind = MetaObj::kTypeString;
};

// Whether a parameter may take a literal value: inputs only, and no arrays.
bool OffersValue(int32_t direction, const MetaObj::CTypeDesc& type);
// The row of a stored argument: a structure passes its fields; a variable reference is shown as
// its variable; a parameter that cannot take a value shows its expression as a variable name in
// scope "Request"; any other shows its expression as its value.
CallParameterRow LoadParameterRow(const MetaObj::CMetaObjectItem& item);
// Writes the row back into the argument: direction, type, the value (also as typed value when it
// was no variable reference before) or the variable reference, the omitted flag and a variant's
// kind. A structure's value is left alone.
void WriteParameterRow(const CallParameterRow& row, MetaObj::CMetaObjectItem& item);

// The kinds a variant parameter may be passed as, in the order its Type cell lists them.
struct VariantKind {
    const char* text;
    uint32_t kind;
};
const std::vector<VariantKind>& VariantKinds();
// The kind whose text equals the given one ignoring case; Text when none does.
uint32_t VariantKindOfText(const std::string& text);

// The enumeration member a stored value shows: the first whose value equals the text read as a
// decimal number, else the first member; -1 without members.
int EnumerationMemberOf(const MetaObj::CTypeDesc& type, const std::string& stored);
// The stored form of a chosen member name (exact case): its value in decimal; other texts as
// they are.
std::string EnumerationValueOfName(const MetaObj::CTypeDesc& type, const std::string& name);

// The Format cell's new text against the row's format: from a variable to anything else the row
// passes the name part as value; from a value to "Variable" it takes the cell's scope and name
// (scope "Request" and no name when the cell has no name part); an unchanged format changes
// nothing; any other text leaves nothing to pass.
void ApplyFormatText(CallParameterRow& row, const std::string& formatText,
                     const std::string& cellScope, const std::string& cellName, bool hasNamePart);
// The Value cell's new texts: a variable takes scope and name (scope "Request" and no name
// without a name part); a value takes the text (an enumeration member's name as its value).
void ApplyValueText(CallParameterRow& row, const std::string& first, const std::string& second,
                    bool hasNamePart);

// Whether a method's result type leaves nothing to put into a variable: Void, unless its second
// name is a four-character word beginning with "_".
bool ReturnsNothing(const MetaObj::CTypeDesc& result);

// The called method's label: the object name without characters other than letters, digits and
// "_", a full stop, the method name.
std::string MethodLabel(const std::string& objectName, const std::string& methodName);

// The scopes of the scope boxes and a variable cell, in order; in a class file "Method" and
// "Instance" follow "Request".
std::vector<std::string> CallMethodScopes(bool classFile);
// A variable cell's scopes: those above, and a stored scope none of them equals (with case) at
// the end.
std::vector<std::string> VariableCellScopes(bool classFile, const std::string& stored);

// The instance variable a Call Method without one defaults to: going back from the action at
// `self`, the first Create Object Instance action of the same object (identities compared
// without the development path) that names an instance variable gives it; empty when none does.
std::string DefaultObjectVariable(const std::vector<FileAction>& actions, size_t self);

}  // namespace corvane::editors
