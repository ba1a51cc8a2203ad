/*
 * Checks which variable names the actions of a file contribute to a list of object variables. File
 * builds the actions of a small file, each a pair of action type and specification pointer, and
 * CollectObjectVariableNames reads them in one pass over the whole set. Names from created objects
 * and method calls come first, then those set by Assign actions, and names that differ only in
 * case count as one.
 */
#include "studio/editors/core/object_variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/assign_action.h"
#include "model/object_actions.h"

namespace {

using corvane::editors::CollectObjectVariableNames;
using corvane::editors::FileAction;
using Names = std::vector<std::string>;

// The specifications of one small file, kept alive for the actions that point at them.
struct File {
    // The actions hold raw pointers into these specifications. Growing the vector moves the owning
    // pointers but not the objects, so the raw ones stay valid as long as the File lives.
    std::vector<std::unique_ptr<TQuerySpecification>> owned;
    std::vector<FileAction> actions;

    void CreateObject(const char* instance) {
        auto spec = std::make_unique<TCreateObjectSpecification>();
        spec->instanceName = instance;
        // The raw pointer has to be taken before the next line moves the specification away and
        // leaves spec null.
        actions.push_back({GetActionTypeOfKind(kKindCreateObject), spec.get()});
        owned.push_back(std::move(spec));
    }
    void Assign(std::initializer_list<const char*> names) {
        auto spec = std::make_unique<TAssignSpecification>();
        for (const char* name : names) {
            auto* item = new TAssignItem;
            std::strcpy(item->name, name);
            spec->AssignItems()->AppendItem(item);
        }
        actions.push_back({GetActionTypeOfKind(kKindAssign), spec.get()});
        owned.push_back(std::move(spec));
    }
    // Parameters as (variable name, direction).
    void CallMethod(const char* result, std::initializer_list<std::pair<const char*, int>> params) {
        auto spec = std::make_unique<TCallMethodSpecification>();
        spec->resultName = result;
        for (const auto& [variable, direction] : params) {
            // The type has no name, since these cases vary just the variable and its direction.
            MetaObj::CTypeDesc type(3, 0, false);
            MetaObj::CMetaObjectItem* item = MetaObj::CreateItemForType(type);
            // The scope is the same for each parameter, so the direction alone decides which
            // variables are collected.
            item->SetVariableReference(CWideString(variable), CWideString("User"));
            item->SetDirection(direction);
            spec->AddParameter(item);
        }
        actions.push_back({GetActionTypeOfKind(kKindCallMethod), spec.get()});
        owned.push_back(std::move(spec));
    }
};

// Each case fills a File through a lambda without captures, which is what lets the table hold
// plain function pointers.
TEST(ObjectVariables, EachNameOnceWhateverItsCase) {
    const struct {
        const char* label;
        void (*build)(File&);
        Names expected;
    } cases[] = {
        {"first spelling of an instance name wins",
         [](File& f) {
             f.CreateObject("Obj");
             f.CreateObject("obj");
         },
         {"Obj"}},
        {"an Assign name set twice counts once",
         [](File& f) {
             f.Assign({"Total", "Total"});
         },
         {"Total"}},
        {"an instance name hides the Assign name in another case",
         [](File& f) {
             f.Assign({"Total"});
             // The object comes after the Assign action and still wins, so the order of the
             // actions does not decide between the two sources.
             f.CreateObject("TOTAL");
         },
         {"TOTAL"}},
        {"Assign names come after the object names, with case kept",
         [](File& f) {
             // Among Assign names the later spelling is kept, "B" over "b", whereas for instance
             // names the first one stays.
             f.Assign({"b", "B"});
             f.CreateObject("cart");
         },
         {"cart", "B"}},
        {"empty names give nothing",
         [](File& f) {
             // Three sources of an empty name are tried together: an instance name, an Assign item
             // and a call's result.
             f.CreateObject("");
             f.Assign({""});
             f.CallMethod("", {});
         },
         {}},
        {"a call's result and its output-only variables, not in or in-out ones",
         [](File& f) {
             // Directions are 0 for in, 1 for out and 2 for in-out, so just "outName" joins the
             // result name.
             f.CallMethod("sum", {{"inName", 0}, {"outName", 1}, {"bothName", 2}});
         },
         {"sum", "outName"}},
    };
    for (const auto& c : cases) {
        // A new File for each case keeps names from leaking into the next one.
        File file;
        c.build(file);
        const Names names = CollectObjectVariableNames(file.actions);
        EXPECT_EQ(names, c.expected) << c.label;
    }
}

// The Search entry points at a create-object specification that does have an instance name. It
// still gives nothing, so the action type decides and not the object behind the pointer; a null
// specification is skipped.
TEST(ObjectVariables, ActionsOfOtherKindsOrWithoutSpecificationGiveNothing) {
    TCreateObjectSpecification spec;
    spec.instanceName = "cart";
    const std::vector<FileAction> actions = {
        {GetActionTypeOfKind(kKindSearch), &spec},
        {GetActionTypeOfKind(kKindCreateObject), nullptr},
    };
    EXPECT_TRUE(CollectObjectVariableNames(actions).empty());
}

}  // namespace
