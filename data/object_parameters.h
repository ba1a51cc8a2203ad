#pragma once
// Conversions between the engine's variables and the value items that method calls on native
// objects take and give: an item filled from a variable before a call, and an item written into
// a variable after it. None of them reports an error; every refusal is
// kObjectParameterError and the callers report.
//
// An object crosses as a facade (MetaObj::CMetaObject) owned by its variable: the variable's
// text is the facade's object reference text (engine/object_pointer_text.h), its flags are
// kObjectVariableFlags and its release callback ReleaseObjectVariable (create_object_generator.h)
// frees the facade. Such a text is taken back only while the facade is registered as live.
//
// Used on the calling request's thread.

#include <cstdint>

#include "foundation/text.h"

class TQueryThread;
class Variable;
class VariableAttributes;
namespace MetaObj {
class CMetaObject;
class CMetaObjectItem;
class CTypeDesc;
}  // namespace MetaObj

// "An error occurred while preparing the parameters for this method invocation."
constexpr int16_t kObjectParameterError = -800;
// The value flags of an object variable: an object reference with a release callback.
constexpr uint32_t kObjectVariableFlags = 0x0A;

// The item's value expression as narrow text.
void GetItemValueExpression(const MetaObj::CMetaObjectItem& item, CText* out);
// Name and scope of the item's "<@VARPARAM NAME=... SCOPE=...>" expression (empty when absent).
void GetItemVariableReference(const MetaObj::CMetaObjectItem& item, CText* name, CText* scope);
// True for an item without bounds whose kind is 1 to 7, Unknown or Enum: only these have a value
// text.
bool IsScalarItem(const MetaObj::CMetaObjectItem& item);
int16_t GetItemValueText(const MetaObj::CMetaObjectItem& item, CText* out);
int16_t SetItemValueText(const CText& text, MetaObj::CMetaObjectItem* item);

// The live facade an object variable names: a scalar with the object flag (and not the null
// object flag) whose text is the reference text of a registered facade; null otherwise. A plain
// or document variable that happens to hold such a text is no object.
MetaObj::CMetaObject* ParseVariableObjectPointer(const Variable& variable);

// Fills the item from the variable (a method argument): a scalar's text, a document's markup
// (String items only), an object's handler (Object items only), or an array's cells (array items
// only; the item takes the array's shape, one dimension for a one-column array). 0 or
// kObjectParameterError; a failure inside an array leaves the item partly filled.
int16_t ConvertVariableToItem(const Variable* variable, MetaObj::CMetaObjectItem* item);

// The rows and columns the item's value takes as an array variable (0 and 0 when it has no
// array form).
void GetItemArrayShape(const MetaObj::CMetaObjectItem& item, uint32_t* rows, uint32_t* columns);

// Writes the item into the variable: a scalar as its text; a structure (member names in row 0,
// values in row 1) or an array as a temporary local array that the variable then copies; an
// object as a new facade of its own (the variable is removed first, which releases an object it
// held). The attributes (or null) go with the value; the flag is kept for the callers and not
// read. 0, kObjectParameterError, or the assignment's error. When the conversion of a structure
// or array fails, its temporary array stays in the local scope and the target keeps its value.
int16_t AssignItemToVariable(MetaObj::CMetaObjectItem* item, TQueryThread* request,
                             const CText& name, const CText& scope, int32_t flag,
                             const VariableAttributes* attributes = nullptr);

// Replaces the type's bound list by a new empty one; true.
bool CreateBoundList(MetaObj::CTypeDesc* type);
