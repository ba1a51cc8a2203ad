/*
 * Implements the method and class definitions of a program and the name tables for parameter types
 * and directions. A method definition owns its body, a tree of actions: copying clones the tree,
 * moving hands it over, and destroying or replacing it goes through DeleteActionTree. Class
 * definitions hold their methods by value along with a fixed constructor and destructor, so these
 * ownership rules apply to whole classes too.
 */
#include "storage/class_definitions.h"

#include <utility>
#include <vector>

#include "model/action_node.h"
#include "model/query_specification.h"

namespace {

struct NamedCode {
    const char* name;
    int32_t code;
};

// Order matters where a code has two names. "DOM" is read as kParamTypeDocument, but that code is
// written back as "Document".
constexpr NamedCode kTypeNames[] = {
    {"Any", kParamTypeAny},       {"Text", kParamTypeText},         {"Array", kParamTypeArray},
    {"Object", kParamTypeObject}, {"Document", kParamTypeDocument}, {"DOM", kParamTypeDocument},
};

constexpr NamedCode kDirectionNames[] = {
    {"In", kParamDirectionIn},
    {"Out", kParamDirectionOut},
    {"In/Out", kParamDirectionInOut},
    {"InOut", kParamDirectionInOut},
};

template <size_t N>
int16_t ParseName(const NamedCode (&table)[N], const CText& name, int32_t& code) {
    for (const NamedCode& entry : table) {
        if (name.Equals(CText(entry.name))) {
            code = entry.code;
            return 0;
        }
    }
    // code is left untouched for an unknown name, so a caller may set a default beforehand.
    return -1;
}

// The first name of a code is the one written.
template <size_t N>
int16_t FormatName(const NamedCode (&table)[N], int32_t code, CText& name) {
    for (const NamedCode& entry : table) {
        if (entry.code == code) {
            name.AssignString(entry.name);
            return 0;
        }
    }
    return -1;
}

// A new tree with the structure of the source holding clones of its actions.
TActionNode* CloneActionTree(const TActionNode* source) {
    if (source == nullptr)
        return nullptr;
    // Links both ways: the new node holds the cloned action and the action points to its new node.
    // A node without an action, or whose clone is null, still gets a copy, so the shape of the
    // tree is kept.
    auto cloneOf = [](const TActionNode* node) {
        TQuerySpecification* spec =
            node->specification != nullptr ? node->specification->Clone(nullptr) : nullptr;
        auto* copy = new TActionNode(spec);
        if (spec != nullptr)
            spec->SetTreeNode(copy);
        return copy;
    };
    TActionNode* root = cloneOf(source);
    // An explicit stack replaces recursion, so a deep tree does not use up the call stack. It
    // changes only the order in which nodes are visited; siblings keep their order because each
    // child is inserted at its running index.
    std::vector<std::pair<TActionNode*, const TActionNode*>> pending{{root, source}};
    while (!pending.empty()) {
        auto [target, from] = pending.back();
        pending.pop_back();
        uint32_t index = 0;
        for (const TActionNode* child = from->firstChild; child != nullptr;
             child = child->nextSibling) {
            TActionNode* copy = cloneOf(child);
            TActionNode::InsertChildAt(copy, target, index++);
            pending.emplace_back(copy, child);
        }
    }
    return root;
}

}  // namespace

int16_t ParseParamType(const CText& name, int32_t& code) {
    return ParseName(kTypeNames, name, code);
}

int16_t FormatParamType(int32_t code, CText& name) {
    return FormatName(kTypeNames, code, name);
}

int16_t ParseParamDirection(const CText& name, int32_t& code) {
    return ParseName(kDirectionNames, name, code);
}

int16_t FormatParamDirection(int32_t code, CText& name) {
    return FormatName(kDirectionNames, code, name);
}

void DeleteActionTree(TActionNode* root) {
    if (root == nullptr)
        return;
    // Actions are deleted first and nodes afterwards, because the walk still needs the links of
    // nodes already visited.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        delete node->specification;
        node->specification = nullptr;
    }
    // A subtree is taken out of its parent before it is freed, so the remaining tree keeps no
    // pointer to it.
    if (!root->IsRoot())
        TActionNode::Unlink(root);
    TActionNode::DeleteChildNodes(root);
    delete root;
}

// --- TMethodDef ---

TMethodDef::TMethodDef(const CText& methodName)
    : name(methodName), returnValueName("returnValue") {}

// The body is cloned, as two definitions sharing one tree would both delete it.
TMethodDef::TMethodDef(const TMethodDef& other)
    : name(other.name),
      parameters(other.parameters),
      comments(other.comments),
      returnValueName(other.returnValueName),
      returnValueType(other.returnValueType),
      useReturnValue(other.useReturnValue),
      body_(CloneActionTree(other.body_)) {}

TMethodDef& TMethodDef::operator=(const TMethodDef& other) {
    if (this == &other)
        return *this;
    // The copy is completed before the target is touched, so an exception while cloning leaves the
    // target as it was.
    TMethodDef copy(other);
    *this = std::move(copy);
    return *this;
}

TMethodDef::TMethodDef(TMethodDef&& other) noexcept
    : name(other.name),
      parameters(std::move(other.parameters)),
      comments(other.comments),
      returnValueName(other.returnValueName),
      returnValueType(other.returnValueType),
      useReturnValue(other.useReturnValue),
      body_(other.body_) {
    // Leaves the tree with one owner. The source keeps its name and comments but has no body any
    // more.
    other.body_ = nullptr;
}

TMethodDef& TMethodDef::operator=(TMethodDef&& other) noexcept {
    if (this == &other)
        return *this;
    // The old body has to go before body_ is overwritten, or its tree would leak.
    DeleteBody();
    name.AssignText(other.name);
    parameters = std::move(other.parameters);
    comments.AssignText(other.comments);
    returnValueName.AssignText(other.returnValueName);
    returnValueType = other.returnValueType;
    useReturnValue = other.useReturnValue;
    body_ = other.body_;
    other.body_ = nullptr;
    return *this;
}

TMethodDef::~TMethodDef() {
    DeleteBody();
}

void TMethodDef::DeleteBody() {
    DeleteActionTree(body_);
    body_ = nullptr;
}

void TMethodDef::SetBody(TActionNode* root) {
    // Without this check, setting the current body again would delete the tree and then keep a
    // pointer to it.
    if (root == body_)
        return;
    DeleteBody();
    // The definition owns root from here on and deletes it; null simply removes the body.
    body_ = root;
}

TParamDef* TMethodDef::GetParameter(uint32_t index) {
    return index < parameters.size() ? &parameters[index] : nullptr;
}

const TParamDef* TMethodDef::GetParameter(uint32_t index) const {
    return index < parameters.size() ? &parameters[index] : nullptr;
}

TParamDef* TMethodDef::AddParameter(const CText& parameterName) {
    parameters.emplace_back();
    parameters.back().name.AssignText(parameterName);
    return &parameters.back();
}

// --- TClassDef ---

TClassDef::TClassDef(const CText& className)
    : name(className), constructor(CText("On_Create")), destructor(CText("On_Destroy")) {}

// Listed methods come first, so one that is itself named On_Create hides the built-in constructor.
// Among duplicates the first one added is found.
TMethodDef* TClassDef::FindMethod(const CText& methodName) {
    for (TMethodDef& method : methods) {
        if (method.name.Equals(methodName))
            return &method;
    }
    if (methodName.Equals(CText("On_Create")))
        return &constructor;
    if (methodName.Equals(CText("On_Destroy")))
        return &destructor;
    return nullptr;
}

TVariableDef* TClassDef::FindInstanceVariable(const CText& variableName) {
    for (TVariableDef& variable : variables) {
        if (variable.name.Equals(variableName))
            return &variable;
    }
    return nullptr;
}

TMethodDef* TClassDef::AddMethod(const CText& methodName) {
    // Duplicates are not checked: a second method of the same name is added, but FindMethod keeps
    // returning the first.
    methods.emplace_back(methodName);
    return &methods.back();
}

TVariableDef* TClassDef::AddVariable(const CText& variableName) {
    variables.emplace_back();
    variables.back().name.AssignText(variableName);
    return &variables.back();
}
