#pragma once
// Test support for the version-3 document converter: an application file of the oldest chunk
// format built directly from the model's classes (the legacy goto nodes have no element of their
// own), and a one-line-per-node picture of its tree.
//
//     LegacyDocument doc;
//     doc.Jump(kKindGoto, "G", "T", "iseq", "<@GLOBAL x>", "a");
//     doc.Add<TNullSpecification>("T");
//     CZ3DocumentConverter converter(nullptr);
//     ASSERT_EQ(converter.Convert(&doc.file), 0);
//     EXPECT_EQ(Shape(doc.file), (Lines{"if   If_G ^top", ...}));

#include <cstring>
#include <string>
#include <vector>

#include "model/action_kind.h"
#include "model/block_actions.h"
#include "model/legacy_branch_actions.h"
#include "model/query_specification.h"
#include "storage/zelta_file.h"
#include "tests/model/action_harness.h"

namespace docconvtest {

using Lines = std::vector<std::string>;

inline TConditionRec Condition(const char* op, const char* left, const char* right) {
    TConditionRec condition{};
    std::strncpy(condition.operatorText, op, sizeof condition.operatorText - 1);
    std::strncpy(condition.left, left, sizeof condition.left - 1);
    std::strncpy(condition.right, right, sizeof condition.right - 1);
    return condition;
}

// An application file of format 0x1000001 whose tree is a top container named "top". The file
// owns every action and node.
class LegacyDocument {
public:
    LegacyDocument() : file(TZeltaFile::kKindApplication) {
        file.SetVersion(0x1000001);
        auto* top = new TContainerSpecification;
        top->SetName(modeltest::T("top"));
        auto* root = new TActionNode(top);
        top->SetTreeNode(root);
        top->SetOwnerFile(&file);
        file.SetActionTree(root);
    }

    TActionNode* Top() const { return file.GetActionTree(); }

    // Appends a new action as the last child of the parent node (the top when null).
    template <class T>
    T* Add(const char* name, TActionNode* parent = nullptr) {
        if (parent == nullptr)
            parent = Top();
        auto* spec = new T;
        spec->SetName(modeltest::T(name));
        spec->SetOwnerFile(&file);
        auto* node = new TActionNode(spec);
        spec->SetTreeNode(node);
        TActionNode::InsertChildAt(node, parent, UINT32_MAX);
        CText parentName;
        parent->specification->GetName(parentName);
        spec->SetParentName(parentName);
        return spec;
    }

    // A legacy goto, branch-if-true or branch-if-false node.
    TControlFlowSpecification* Jump(ActionKind kind, const char* name, const char* target,
                                    const char* op, const char* left, const char* right) {
        TControlFlowSpecification* jump = nullptr;
        if (kind == kKindBranchTrue)
            jump = Add<TBranchTrueSpecification>(name);
        else if (kind == kKindBranchFalse)
            jump = Add<TBranchFalseSpecification>(name);
        else
            jump = Add<TControlFlowSpecification>(name);
        const CText targetName(target);
        jump->SetTargetName(&targetName);
        jump->SetCondition(Condition(op, left, right));
        return jump;
    }

    // The first action of that name, or null.
    TQuerySpecification* Find(const char* name) const {
        TActionNode* node = const_cast<TZeltaFile&>(file).FindActionByName(CText(name), nullptr);
        return node != TActionNode::EndNode() ? node->specification : nullptr;
    }

    TZeltaFile file;
};

inline void Assign(TQuerySpecification* spec, const char* name, const char* value) {
    spec->Assignments().Append(CText(name), CText(value));
}

inline void SetOutputs(TQuerySpecification* spec, const char* results, const char* noResults = "",
                       const char* error = "") {
    const CText r(results), n(noResults), e(error);
    spec->SetResultsOutput(&r);
    spec->SetNoResultsOutput(&n);
    spec->SetErrorOutput(&e);
}

// Every node below the top in pre-order: two blanks per level below the top, the kind (trailing
// blanks cut), the name, and "^" with the parent name the action carries.
inline Lines Shape(const TZeltaFile& file) {
    Lines lines;
    TActionNode* root = file.GetActionTree();
    for (TActionNode* node = TActionNode::NextPreOrder(root, root); node != nullptr;
         node = TActionNode::NextPreOrder(node, root)) {
        int depth = 0;
        for (const TActionNode* up = node->parent; up != root; up = up->parent)
            ++depth;
        TQuerySpecification* spec = node->specification;
        std::string kind = KindToString(spec->GetKind());
        while (!kind.empty() && kind.back() == ' ')
            kind.pop_back();
        CText parentName;
        spec->GetParentName(parentName);
        lines.push_back(std::string(size_t(depth) * 2, ' ') + kind + " " +
                        modeltest::Str(spec->GetName()) + " ^" + modeltest::Str(parentName));
    }
    return lines;
}

}  // namespace docconvtest
