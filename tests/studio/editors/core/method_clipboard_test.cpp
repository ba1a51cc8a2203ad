// The holders of copied methods: whole copies that outlive changes to their sources, and pastes
// that number the names on without emptying the holder.

#include "studio/editors/core/method_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/action_node.h"
#include "model/assign_action.h"
#include "storage/class_definitions.h"
#include "studio/editors/core/method_list_rules.h"

namespace {

namespace ed = corvane::editors;

// A method with a parameter, return settings, a comment and a body of one Assign action.
TMethodDef* AddFullMethod(TClassDef& owner, const char* name) {
    // The class owns the method. The pointer returned to the caller is good only while the method
    // stays in the class's list.
    TMethodDef* method = owner.AddMethod(CText(name));
    method->AddParameter(CText("amount"))->comments = CText("how much");
    method->returnValueName = CText("total");
    method->returnValueType = kParamTypeDocument;
    method->useReturnValue = true;
    method->comments = CText("adds up");
    auto* assign = new TAssignSpecification;
    assign->SetName(CText("Sum"));
    auto* item = new TAssignItem;
    std::strcpy(item->name, "total");
    assign->AssignItems()->AppendItem(item);
    auto* node = new TActionNode(assign);
    // The node received the action in its constructor; this sets the link back.
    // HoldsCopiesTakenAtCopyTime checks that link in the copy, so it has to exist in the source.
    assign->SetTreeNode(node);
    method->SetBody(node);
    return method;
}

std::vector<std::string> MethodNames(const TMethodList& methods) {
    std::vector<std::string> names;
    for (const TMethodDef& method : methods)
        names.push_back(method.name.GetString());
    return names;
}

// Each part that a shallow copy might share is changed after the copy: the comment, the parameters
// and the action inside the body. Then the source method itself is destroyed.
TEST(MethodClipboard, HoldsCopiesTakenAtCopyTime) {
    TClassDef source(CText("Cart"));
    TMethodDef* add = AddFullMethod(source, "Add");
    ed::TMethodClipboard holder;
    holder.Append(*add);
    // The source changes, then goes.
    add->comments = CText("changed");
    add->parameters.clear();
    // The cast holds because AddFullMethod put an Assign action at the body's node.
    static_cast<TAssignSpecification*>(add->GetBody()->specification)->SetName(CText("Other"));
    // From here on `add` points to a destroyed method, so the checks below read only the holder.
    source.methods.clear();

    ASSERT_EQ(holder.GetCount(), 1u);
    const TMethodDef& held = holder.Methods().front();
    EXPECT_STREQ(held.comments.GetString(), "adds up");
    ASSERT_EQ(held.GetParameterCount(), 1u);
    EXPECT_STREQ(held.GetParameter(0)->name.GetString(), "amount");
    ASSERT_NE(held.GetBody(), nullptr);
    EXPECT_STREQ(held.GetBody()->specification->GetName().GetString(), "Sum");
    // The copied action must point to the copied node. A link still aimed at the source's tree
    // would dangle by now.
    EXPECT_EQ(held.GetBody()->specification->GetTreeNode(), held.GetBody());
}

// Name clashes ignore letter case: the target's "total" makes "Total" arrive as "Total1", while
// "Add" is free and keeps its name. In the second round both of those are taken, which gives
// "Add1" and "Total2".
TEST(MethodClipboard, PastesNumberOnAndKeepTheHolderFull) {
    TClassDef source(CText("Cart"));
    ed::TMethodClipboard holder;
    for (const char* name : {"Add", "Total"})
        holder.Append(*AddFullMethod(source, name));

    TClassDef target(CText("Shop"));
    target.AddMethod(CText("total"));
    // The list is captured by reference, so the second round sees what the first one pasted. With
    // a snapshot it would make "Add" and "Total1" again.
    const auto taken = [&](const std::string& name) {
        return ed::IsMethodNameTakenIn(target.methods, name);
    };
    const struct {
        std::vector<std::string> pasted;
    } rounds[] = {
        {{"Add", "Total1"}},
        {{"Add1", "Total2"}},
    };
    for (const auto& round : rounds) {
        const std::vector<TMethodDef*> pasted = holder.PasteInto(target.methods, taken);
        std::vector<std::string> names;
        for (const TMethodDef* method : pasted) {
            names.push_back(method->name.GetString());
            // The returned pointers are the entries of the target list itself, not further copies.
            EXPECT_EQ(target.FindMethod(method->name), method);
            EXPECT_STREQ(method->comments.GetString(), "adds up");
            EXPECT_EQ(method->returnValueType, kParamTypeDocument);
            EXPECT_TRUE(method->useReturnValue);
            EXPECT_STREQ(method->returnValueName.GetString(), "total");
            ASSERT_NE(method->GetBody(), nullptr);
            // A body shared with the source would let an edit in one class change the other.
            EXPECT_NE(method->GetBody(), source.FindMethod(CText("Add"))->GetBody());
        }
        EXPECT_EQ(names, round.pasted);
        // The holder keeps the original names. Otherwise the next paste would number on from the
        // names made by this one.
        EXPECT_EQ(MethodNames(holder.Methods()), (std::vector<std::string>{"Add", "Total"}));
    }
    // Pasted methods go to the end of the list, in the holder's order.
    EXPECT_EQ(MethodNames(target.methods),
              (std::vector<std::string>{"total", "Add", "Total1", "Add1", "Total2"}));

    ed::TMethodClipboard empty;
    EXPECT_TRUE(empty.PasteInto(target.methods, taken).empty());
    EXPECT_EQ(target.methods.size(), 5u);
}

// Both holders outlive a single test, so they are emptied before use, and the clipboard again at
// the end, to keep other tests in the same process independent of this one.
TEST(MethodClipboard, TheTwoHoldersAreApart) {
    TClassDef source(CText("Cart"));
    ed::MethodClipboard().Clear();
    ed::MethodDragBuffer().Clear();
    ed::MethodClipboard().Append(*AddFullMethod(source, "Add"));
    EXPECT_EQ(&ed::MethodClipboard(), &ed::MethodClipboard());
    EXPECT_TRUE(ed::MethodDragBuffer().IsEmpty());
    ed::MethodClipboard().Clear();
    EXPECT_TRUE(ed::MethodClipboard().IsEmpty());
}

}  // namespace
