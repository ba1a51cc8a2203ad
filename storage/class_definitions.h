#pragma once
// The class model of a class file (.zcf): classes with instance variables, a constructor
// ("On_Create"), a destructor ("On_Destroy") and methods; each method has parameters, a return
// value and a body, which is an action tree like a program.
//
// Everything is held by value in file order. The lists are deques, so a definition handed out by
// an Add or Find operation stays where it is while more are appended. A method owns its body:
// deleting or assigning a method deletes the body's actions and nodes; copying one clones them.
//
// Not thread-safe: a class model is used by one thread at a time.

#include <cstdint>
#include <deque>
#include <list>

#include "foundation/text.h"

struct TActionNode;

// Type codes of parameters, instance variables and return values.
constexpr int32_t kParamTypeAny = 0;
constexpr int32_t kParamTypeText = 1;
constexpr int32_t kParamTypeArray = 2;
constexpr int32_t kParamTypeObject = 3;
constexpr int32_t kParamTypeDocument = 4;

// Direction codes of parameters.
constexpr int32_t kParamDirectionIn = 0;
constexpr int32_t kParamDirectionOut = 1;
constexpr int32_t kParamDirectionInOut = 2;

// "Any", "Text", "Array", "Object", "Document" (ignoring ASCII case; "DOM" also gives 4) into
// the code: 0, or -1 with the code unchanged for any other text.
int16_t ParseParamType(const CText& name, int32_t& code);
// The name of a code: 0, or -1 with the name unchanged for any other code.
int16_t FormatParamType(int32_t code, CText& name);
// "In", "Out", "In/Out" (ignoring ASCII case; "InOut" also gives 2).
int16_t ParseParamDirection(const CText& name, int32_t& code);
// "In/Out" for 2.
int16_t FormatParamDirection(int32_t code, CText& name);

struct TParamDef {
    CText name;
    int32_t type = kParamTypeAny;
    int32_t direction = kParamDirectionIn;
    CText comments;
};

struct TVariableDef {
    CText name;
    int32_t type = kParamTypeAny;
};

class TMethodDef {
public:
    explicit TMethodDef(const CText& name = CText());
    // The copy gets its own body: the same node structure holding clones of the actions, each
    // clone told its new node.
    TMethodDef(const TMethodDef& other);
    TMethodDef& operator=(const TMethodDef& other);
    TMethodDef(TMethodDef&& other) noexcept;
    TMethodDef& operator=(TMethodDef&& other) noexcept;
    ~TMethodDef();

    // Deletes every action of the body and its nodes; the body becomes null.
    void DeleteBody();
    // Installs a new body, deleting the old one.
    void SetBody(TActionNode* root);
    TActionNode* GetBody() const { return body_; }

    uint32_t GetParameterCount() const { return uint32_t(parameters.size()); }
    // Null when the index is at or past the parameter count.
    TParamDef* GetParameter(uint32_t index);
    const TParamDef* GetParameter(uint32_t index) const;
    // Appends a parameter of that name and returns it.
    TParamDef* AddParameter(const CText& name);

    CText name;
    std::deque<TParamDef> parameters;
    CText comments;
    CText returnValueName;
    int32_t returnValueType = kParamTypeAny;
    bool useReturnValue = false;

private:
    TActionNode* body_ = nullptr;
};

// A list: method windows, the properties page and the editors hold a method's address, which
// removing or reordering the other methods must leave alone.
using TMethodList = std::list<TMethodDef>;

class TClassDef {
public:
    explicit TClassDef(const CText& name = CText());

    // The method of that name ignoring ASCII case; then "On_Create" gives the constructor and
    // "On_Destroy" the destructor. Null when none.
    TMethodDef* FindMethod(const CText& name);
    // Null when no instance variable has that name (ignoring ASCII case).
    TVariableDef* FindInstanceVariable(const CText& name);

    TMethodDef* AddMethod(const CText& name);
    TVariableDef* AddVariable(const CText& name);
    uint32_t GetMethodCount() const { return uint32_t(methods.size()); }
    uint32_t GetVariableCount() const { return uint32_t(variables.size()); }

    CText name;
    std::deque<TVariableDef> variables;
    TMethodDef constructor;
    TMethodDef destructor;
    TMethodList methods;
};

// Deletes every action of a tree in pre-order, then its nodes (the root is unlinked first when it
// hangs under another node). Null does nothing.
void DeleteActionTree(TActionNode* root);
