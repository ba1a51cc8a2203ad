#pragma once
// Rules of the Create Object Instance and Call Method actions made from objects and methods
// dropped from the Objects view: their names, the identity they keep, and the typed arguments
// of a Call Method, including the values an action that is pointed at another method hands over
// to the new method's parameters.
//
// Thread-safe (no state).

#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/type_desc.h"

class TCallMethodSpecification;

namespace corvane::editors {

// The name a Call Method action made for a method is given when its method is not known.
inline constexpr char kMethodCallName[] = "Method_Call";
// The name a new Call Method action starts with; an action still called this takes the name of
// the method it is pointed at.
inline constexpr char kDefaultCallMethodName[] = "Call_Method";

// The proposed name, or kMethodCallName when it is empty.
std::string CallMethodActionName(const char* proposed);
// The proposed name with every character that is not an ASCII letter, digit or "_" as "_", or
// "Create_Object_Instance" when it is empty.
std::string CreateObjectActionName(const char* proposed);
// Whether an existing Call Method action of that name is renamed after the method it is pointed
// at: only while it keeps the default name (exactly, case included).
bool RenamesOnRetarget(const char* currentName);

// The identity an object action keeps of an identity text: without the development-path
// attribute "DevPath" (it only tells the studio where the object was found), in its rebuilt
// text form; empty for an empty text.
std::string IdentityForAction(const char* identityText);

// A value the old arguments of a re-targeted Call Method hand over: its value expression and the
// name of its type.
struct HandedValue {
    std::u16string value;
    std::u16string typeName;
    bool variableReference = false;  // the value names a variable
};
// The old arguments' non-empty value expressions in order; empty ones leave no entry.
std::vector<HandedValue> CollectHandedValues(const TCallMethodSpecification& spec);

// What the new method says of one parameter.
struct ParameterShape {
    int32_t direction = 0;  // 0 in, 1 out, 2 in-out
    std::u16string typeName;
};
// The value expression every new parameter starts with, in order. The n-th parameter is offered
// the n-th handed value (each is used up whether taken or not) and takes it when their type names
// are equal and the parameter is an input or the value names a variable (an output can only be
// a variable); parameters past the last handed value start empty.
std::vector<std::u16string> HandOverValues(const std::vector<HandedValue>& handed,
                                           const std::vector<ParameterShape>& parameters);

// One parameter of a method as its object's description gives it.
struct MethodParameter {
    std::string name;
    MetaObj::CTypeDesc type;
    int32_t direction = 0;
    bool optional = false;
    bool variant = false;
};
// Replaces the action's arguments by one typed value item per parameter, in order (named,
// directed, optional and variant as the parameter, marked omitted), whose value expressions are
// those HandOverValues gives for the handed values. A parameter no item can be made for is left
// out. The number of arguments made.
int BuildCallArguments(TCallMethodSpecification& spec, const std::vector<MethodParameter>& params,
                       const std::vector<HandedValue>& handed);

}  // namespace corvane::editors
