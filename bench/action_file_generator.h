#pragma once
// The benchmarks' generated application file: 20,000 actions (plain Results actions with
// outputs, and Groups and If/Else blocks that nest them), built in memory as a model that the
// caller saves in the form it needs. Each program is one source file, so everything is inline.

#include <cstdint>
#include <string>

#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/zelta_file.h"

namespace bench {

constexpr int kGeneratedActions = 20000;

inline TActionNode* NewNode(ActionKind kind, const std::string& name, TActionNode* parent,
                            uint32_t& containers) {
    TQuerySpecification* action = CreateSpecificationFromKind(kind);
    action->SetName(CText(name.c_str()));
    auto* node = new TActionNode(action);
    action->SetTreeNode(node);
    if (parent != nullptr) {
        action->SetParentName(parent->specification->GetName());
        TActionNode::InsertChildAt(node, parent, UINT32_MAX);
    }
    const int branches = kind == kKindIf ? 2 : (kind == kKindGroup || kind == kKindElse ? 1 : 0);
    for (int i = 0; i < branches; ++i)
        NewNode(kKindContainer, "ContainerSpecif__" + std::to_string(++containers), node,
                containers);
    return node;
}

inline void Fill(TQuerySpecification* action, int n) {
    const std::string number = std::to_string(n);
    action->SetComments(CText(("Shows row " + number + " of the customer list").c_str()));
    const CText results(
        ("<tr><td>Customer " + number + "</td><td><@COLUMN NAME='city'></td></tr>").c_str());
    action->SetResultsOutput(&results);
    if (n % 3 == 0) {
        const CText none(("<p>No customer " + number + "</p>").c_str());
        action->SetNoResultsOutput(&none);
    }
}

// A new model (kind application file) holding the generated actions; the caller owns it.
inline TZeltaFile* NewGeneratedApplicationFile(int actions = kGeneratedActions) {
    uint32_t containers = 1;
    TActionNode* root = NewNode(kKindContainer, "ContainerSpecif2__1", nullptr, containers);
    root->specification->SetParentName(CText("ContainerSpecif2__1"));
    int made = 0;
    while (made < actions) {
        // A group of 20, an If with 10 and its Else with 10, then 10 at the top.
        TActionNode* group = NewNode(kKindGroup, "Group" + std::to_string(made), root, containers);
        ++made;
        for (int i = 0; i < 20; ++i, ++made)
            Fill(NewNode(kKindResults, "Row" + std::to_string(made), group->firstChild, containers)
                     ->specification,
                 made);
        TActionNode* check = NewNode(kKindIf, "Check" + std::to_string(made), root, containers);
        ++made;
        for (int i = 0; i < 10; ++i, ++made)
            Fill(NewNode(kKindResults, "Then" + std::to_string(made), check->firstChild, containers)
                     ->specification,
                 made);
        TActionNode* otherwise = NewNode(kKindElse, "Else" + std::to_string(made),
                                         check->firstChild->nextSibling, containers);
        ++made;
        for (int i = 0; i < 10; ++i, ++made)
            Fill(NewNode(kKindResults, "Other" + std::to_string(made), otherwise->firstChild,
                         containers)
                     ->specification,
                 made);
        for (int i = 0; i < 10; ++i, ++made)
            Fill(NewNode(kKindResults, "Top" + std::to_string(made), root, containers)
                     ->specification,
                 made);
    }
    auto* file = new TZeltaFile(TZeltaFile::kKindApplication);
    file->SetActionTree(root);
    return file;
}

}  // namespace bench
