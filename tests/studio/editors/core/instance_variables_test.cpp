/*
 * Checks how the instance variables used by actions are collected, counted and written to a class
 * definition. InstanceVariableNamesOf reads the names from one action, InstanceVariableCounts
 * keeps how often each name is used, and CommitInstanceVariables adds the names a class does not
 * declare yet. The helpers build small Assign, Create Object and Call Method actions from name and
 * scope pairs. Scopes compare with letter case, variable names without it.
 */
#include "studio/editors/core/instance_variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/assign_action.h"
#include "model/object_actions.h"
#include "storage/class_definitions.h"

namespace {

namespace ed = corvane::editors;
using Names = std::vector<std::string>;
using Scoped = std::pair<const char*, const char*>;  // name, scope

std::unique_ptr<TQuerySpecification> Assign(std::initializer_list<Scoped> items) {
    auto spec = std::make_unique<TAssignSpecification>();
    for (const auto& [name, scope] : items) {
        auto* item = new TAssignItem;
        std::strcpy(item->name, name);
        std::strcpy(item->scope, scope);
        // The item is handed to the action's list; nothing here deletes it.
        spec->AssignItems()->AppendItem(item);
    }
    return spec;
}

std::unique_ptr<TQuerySpecification> CreateObject(const char* name, const char* scope) {
    auto spec = std::make_unique<TCreateObjectSpecification>();
    spec->instanceName = name;
    spec->instanceScope = scope;
    return spec;
}

// A result variable and arguments; an argument with a null scope is a plain value.
std::unique_ptr<TQuerySpecification> CallMethod(Scoped result,
                                                std::initializer_list<Scoped> arguments) {
    auto spec = std::make_unique<TCallMethodSpecification>();
    spec->resultName = result.first;
    spec->resultScope = result.second;
    // Named in the Instance scope on purpose: if the called object were counted, "cart" would turn
    // up in the Call Method results below.
    spec->instanceName = "cart";
    spec->instanceScope = ed::kInstanceScope;  // the object called is no variable of the call's
    for (const auto& [name, scope] : arguments) {
        MetaObj::CMetaObjectItem* item =
            MetaObj::CreateItemForType(MetaObj::CTypeDesc(3, 0, false));
        // A null scope takes the other branch and stores the text as a value, which must yield no
        // name even though the argument has text.
        if (scope != nullptr)
            item->SetVariableReference(CWideString(name), CWideString(scope));
        else
            item->SetValueExpression(CWideString(name));
        spec->AddParameter(item);
    }
    return spec;
}

TEST(InstanceVariables, NamesOfOneActionComeFromInstanceScopeOnly) {
    const int assign = GetActionTypeOfKind(kKindAssign);
    const int create = GetActionTypeOfKind(kKindCreateObject);
    const int call = GetActionTypeOfKind(kKindCallMethod);
    struct Case {
        const char* label;
        int type;
        std::unique_ptr<TQuerySpecification> spec;
        Names expected;
    };
    // The action type decides how a specification is read: a Create Object specification under the
    // script type gives no names, and neither does a null specification.
    Case cases[] = {
        {"Assign: every Instance assignment, in order",
         assign,
         Assign({{"total", "Instance"}, {"page", "Default"}, {"count", "Instance"}}),
         {"total", "count"}},
        {"Assign: the scope compares with letter case",
         assign,
         Assign({{"x", "instance"}, {"y", "INSTANCE"}}),
         {}},
        {"Create Object: the object variable", create, CreateObject("cart", "Instance"), {"cart"}},
        {"Create Object: another scope", create, CreateObject("cart", "Session"), {}},
        {"Create Object: an empty name", create, CreateObject("", "Instance"), {}},
        {"Call Method: result, then variable arguments",
         call,
         CallMethod({"sum", "Instance"},
                    {{"a", "Instance"}, {"b", "User"}, {"literal", nullptr}, {"c", "Instance"}}),
         {"sum", "a", "c"}},
        {"Call Method: a result of another scope",
         call,
         CallMethod({"sum", "Page"}, {{"a", "Instance"}}),
         {"a"}},
        {"another action type", create, nullptr, {}},
        {"a specification the type does not read",
         GetActionTypeOfKind(kKindScript),
         CreateObject("cart", "Instance"),
         {}},
    };
    for (Case& c : cases)
        EXPECT_EQ(ed::InstanceVariableNamesOf(c.type, c.spec.get()), c.expected) << c.label;
}

// Keeps the order of the entries, so comparing the result checks sorting, spelling and counts
// together.
Names Listed(const ed::InstanceVariableCounts& counts) {
    Names names;
    for (const auto& entry : counts.Entries())
        names.push_back(entry.name + "=" + std::to_string(entry.uses));
    return names;
}

TEST(InstanceVariables, CountsKeepOneSortedEntryPerNameWhateverItsCase) {
    ed::InstanceVariableCounts counts;
    bool added = false;
    // Add returns the position of the entry in the sorted list, and reports through the flag
    // whether the entry is new.
    EXPECT_EQ(counts.Add("total", &added), 0u);
    EXPECT_TRUE(added);
    counts.Add("Beta");
    counts.Add("alpha");
    // Position 2, since alpha and Beta now sort before it. Sorting ignores case too; by character
    // code, Beta would precede alpha.
    EXPECT_EQ(counts.Add("TOTAL", &added), 2u);  // the first spelling stays
    EXPECT_FALSE(added);
    EXPECT_EQ(Listed(counts), (Names{"alpha=1", "Beta=1", "total=2"}));

    // Remove is true only when the last use goes and the entry with it. The count of 2 drops to 1
    // here, and the third call removes it; an unknown name changes nothing.
    EXPECT_FALSE(counts.Remove("Total"));  // one use left
    EXPECT_FALSE(counts.Remove("missing"));
    EXPECT_TRUE(counts.Remove("total"));
    EXPECT_EQ(Listed(counts), (Names{"alpha=1", "Beta=1"}));
    EXPECT_EQ(counts.Find("BETA"), 1);
    EXPECT_EQ(counts.Find("total"), -1);
}

TEST(InstanceVariables, LongNamesStayWhole) {
    const std::string longName(300, 'v');
    ed::InstanceVariableCounts counts;
    counts.Add(longName);
    counts.Add(longName);
    // Both additions must meet in one entry: a name cut on storing would no longer match the full
    // one.
    ASSERT_EQ(counts.Entries().size(), 1u);
    EXPECT_EQ(counts.Entries()[0].name, longName);
    EXPECT_EQ(counts.Entries()[0].uses, 2);

    TClassDef classDef("Cart");
    ed::CommitInstanceVariables(classDef, {longName});
    ASSERT_EQ(classDef.GetVariableCount(), 1u);
    EXPECT_EQ(std::string(classDef.variables[0].name.GetString()), longName);
}

TEST(InstanceVariables, CommitKeepsDeclaredVariablesAndTheirTypes) {
    TClassDef classDef("Cart");
    // Declared out of alphabetical order and with different types, so that a commit that sorted or
    // rebuilt the list would show.
    classDef.AddVariable("zeta")->type = kParamTypeArray;
    classDef.AddVariable("unused")->type = kParamTypeObject;
    classDef.AddVariable("Total")->type = kParamTypeText;

    // "total" matches the declared Total, which keeps its spelling and type, and "unused" stays
    // although it is not in the list. Only "added" and "new" are appended, in the order given and
    // with the type kParamTypeAny.
    ed::CommitInstanceVariables(classDef, {"added", "total", "zeta", "new"});

    Names names;
    std::vector<int32_t> types;
    for (const TVariableDef& variable : classDef.variables) {
        names.emplace_back(variable.name.GetString());
        types.push_back(variable.type);
    }
    EXPECT_EQ(names, (Names{"zeta", "unused", "Total", "added", "new"}));
    EXPECT_EQ(types, (std::vector<int32_t>{kParamTypeArray, kParamTypeObject, kParamTypeText,
                                           kParamTypeAny, kParamTypeAny}));
}

}  // namespace
