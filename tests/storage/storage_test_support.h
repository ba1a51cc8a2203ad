#pragma once
// Helpers of the storage tests: real files in the test's temporary folder, a builder for action
// trees as the editors make them, a one-line dump of a tree, and a check that every action kind a
// file can hold has its class registered in the model.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/action_xml.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace storagetest {

// Every kind a file can hold (the table's kinds with an element of their own).
inline std::vector<ActionKind> FileActionKinds() {
    uint32_t count = 0;
    const TActionKindInfo* table = GetActionKindTable(&count);
    std::vector<ActionKind> kinds;
    for (uint32_t i = 0; i < count; ++i) {
        const TActionKindInfo& info = table[i];
        if (info.elementName == nullptr || info.kind == kKindContainer ||
            std::strcmp(info.elementName, "ResultAction") == 0) {
            continue;
        }
        kinds.push_back(info.kind);
    }
    kinds.push_back(kKindResults);
    return kinds;
}

// The kinds a file can hold, and the container, that have no class registered in the model, as
// "'srch' 'mail'"; empty when every kind has its class.
inline std::string KindsWithoutClass() {
    std::vector<ActionKind> kinds = FileActionKinds();
    kinds.push_back(kKindContainer);
    std::string list;
    for (ActionKind kind : kinds) {
        if (FindActionCreator(kind) == nullptr)
            list += (list.empty() ? "'" : " '") + KindToString(kind) + "'";
    }
    return list;
}

// Fails the running test when a kind has lost its class: a tree built or loaded without it holds
// bare actions, and a test on it would prove nothing about the kind.
inline void EnsureKinds() {
    const std::string missing = KindsWithoutClass();
    if (!missing.empty())
        ADD_FAILURE() << "action kinds without their class registered in the model: " << missing;
}

// --- Files ---

inline std::string TempPath(const std::string& name) {
    return corvane::test::MakeTempDir("storage") + "/" + name;
}

// Saves through a real file and returns its bytes; the status goes to *status.
inline std::string SaveToBytes(TZeltaFile& file, bool runOnly = false, uint16_t* status = nullptr) {
    const std::string path = TempPath("saved.zaf");
    TDataFile out;
    CText name(path.c_str());
    uint16_t result = out.Open(&name, TDiskFile::kModeWrite);
    if (result == kStorageOk)
        result = file.Save(&out, runOnly, true);
    out.Close();
    if (status != nullptr)
        *status = result;
    return corvane::test::ReadFile(path);
}

// Loads bytes stored under the file name (its extension chooses the markup form).
inline uint16_t LoadFromBytes(TZeltaFile& file, const std::string& bytes,
                              const std::string& fileName = "file.zaf", bool allowRunOnly = false,
                              IActionRequest* request = nullptr, bool readBodies = true) {
    const std::string path = TempPath(fileName);
    if (!corvane::test::WriteFile(path, bytes))
        return 0xFFFF;
    TDataFile in;
    CText name(path.c_str());
    const uint16_t opened = in.Open(&name, TDiskFile::kModeReadAll);
    in.SetName(name);
    TQuerySpecificationServer factory;
    const uint16_t status = file.Load(&in, &factory, request, allowRunOnly, readBodies);
    in.Close();
    return opened != kStorageOk && status == kStorageOk ? opened : status;
}

// Loads bytes held in memory, as a file fetched by other means is loaded.
inline uint16_t LoadFromMemory(TZeltaFile& file, const std::string& bytes,
                               const std::string& fileName = "file.zaf", bool allowRunOnly = false,
                               IActionRequest* request = nullptr) {
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    TDataFile in(copy, int32_t(bytes.size()));
    in.SetName(CText(fileName.c_str()));
    TQuerySpecificationServer factory;
    const uint16_t status = file.Load(&in, &factory, request, allowRunOnly, true);
    in.Close();
    return status;
}

// --- Trees ---

// Builds trees as the editors do: every block gets its containers (two for If and ElseIf), and
// actions are appended to a container.
class TreeBuilder {
public:
    TreeBuilder() {
        EnsureKinds();
        root_ = MakeNode(kKindContainer, "ContainerSpecif2__1");
        root_->specification->SetParentName(CText("ContainerSpecif2__1"));
    }

    TActionNode* Root() const { return root_; }
    // Hands the tree over (to a file).
    TActionNode* Release() {
        TActionNode* root = root_;
        root_ = nullptr;
        return root;
    }
    ~TreeBuilder() { DeleteActionTree(root_); }

    // A new action appended to the container (the root when null).
    TActionNode* Add(ActionKind kind, const char* name, TActionNode* container = nullptr) {
        TActionNode* parent = container != nullptr ? container : root_;
        TActionNode* node = MakeNode(kind, name);
        node->specification->SetParentName(parent->specification->GetName());
        TActionNode::InsertChildAt(node, parent, UINT32_MAX);
        const bool block = kind == kKindIf || kind == kKindElseIf || kind == kKindElse ||
                           kind == kKindGroup || kind == kKindWhile || kind == kKindFor ||
                           kind == kKindObjectsLoop || kind == kKindSearchBuilder ||
                           kind == kKindNewRecordBuilder;
        if (block)
            AddContainer(node);
        if (kind == kKindIf || kind == kKindElseIf)
            AddContainer(node);
        return node;
    }
    // The n-th container (0 first) of a block.
    static TActionNode* Branch(TActionNode* block, int n = 0) {
        TActionNode* child = block->firstChild;
        while (child != nullptr && n-- > 0)
            child = child->nextSibling;
        return child;
    }

private:
    TActionNode* MakeNode(ActionKind kind, const char* name) {
        TQuerySpecification* action = CreateSpecificationFromKind(kind);
        action->SetName(CText(name));
        auto* node = new TActionNode(action);
        action->SetTreeNode(node);
        return node;
    }
    void AddContainer(TActionNode* owner) {
        std::string name = "ContainerSpecif__" + std::to_string(++counter_);
        TActionNode* node = MakeNode(kKindContainer, name.c_str());
        node->specification->SetParentName(owner->specification->GetName());
        TActionNode::InsertChildAt(node, owner, UINT32_MAX);
    }

    TActionNode* root_ = nullptr;
    uint32_t counter_ = 1;
};

// "kind:name" per node, children in brackets: "cntr:Root[null:A,grop:G[cntr:C2[null:B]]]".
inline std::string DumpTree(const TActionNode* node) {
    if (node == nullptr)
        return "(none)";
    std::string text;
    if (node->specification == nullptr) {
        text = "(empty)";
    } else {
        std::string kind = KindToString(node->specification->GetKind());
        while (!kind.empty() && kind.back() == ' ')
            kind.pop_back();
        text = kind + ":" + MakeStdString(node->specification->GetName());
    }
    if (node->firstChild != nullptr) {
        text += "[";
        for (const TActionNode* child = node->firstChild; child != nullptr;
             child = child->nextSibling) {
            text += DumpTree(child);
            if (child->nextSibling != nullptr)
                text += ",";
        }
        text += "]";
    }
    return text;
}

// The parent names of every action in pre-order, "name<parent" joined by blanks.
inline std::string DumpParentNames(TActionNode* root) {
    std::string text;
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        CText parent;
        node->specification->GetParentName(parent);
        text += (text.empty() ? "" : " ") + MakeStdString(node->specification->GetName()) + "<" +
                MakeStdString(parent);
    }
    return text;
}

// The folder of the example files.
inline std::string ExamplesFolder() {
    return corvane::test::RepositoryFolder() + "/examples";
}

}  // namespace storagetest
