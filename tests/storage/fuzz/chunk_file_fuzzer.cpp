// libFuzzer target for the chunk-form reader: any bytes, loaded as an application file with
// run-only files refused and allowed, must give a status and never crash, leak, read outside the
// file or take memory that the file's size does not justify.
//
// With CORVANE_CHUNK_SEEDS naming a folder, the first run writes seed files there (a plain and a
// run-only chunk file of a small tree with every header field), so the corpus starts from files
// this build writes:
//
//   CORVANE_CHUNK_SEEDS=chunk-corpus build-fuzz/chunk_file_fuzzer -max_total_time=600 chunk-corpus

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_access.h"
#include "foundation/text.h"
#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"

namespace {

TActionNode* AddAction(TActionNode* parent, ActionKind kind, const char* name) {
    TQuerySpecification* action = CreateSpecificationFromKind(kind);
    action->SetName(CText(name));
    if (parent != nullptr)
        action->SetParentName(parent->specification->GetName());
    auto* node = new TActionNode(action);
    action->SetTreeNode(node);
    if (parent != nullptr)
        TActionNode::InsertChildAt(node, parent, UINT32_MAX);
    return node;
}

void WriteSeed(const std::string& folder, const char* name, bool runOnly) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    TActionNode* root = AddAction(nullptr, kKindContainer, "ContainerSpecif2__1");
    root->specification->SetParentName(CText("ContainerSpecif2__1"));
    TActionNode* hello = AddAction(root, kKindResults, "Hello");
    const CText results("<B>Hello</B>");
    hello->specification->SetResultsOutput(&results);
    TActionNode* group = AddAction(root, kKindGroup, "Group");
    TActionNode* inner = AddAction(group, kKindContainer, "ContainerSpecif__2");
    AddAction(inner, kKindSearch, "Find");
    AddAction(inner, kKindAssign, "Set");
    AddAction(root, kKindResults, "Bye");
    file.SetActionTree(root);
    const CText user("clerk"), password("secret"), host("db"), source("Sales");
    file.SetUserName(&user);
    file.SetPassword(&password);
    file.SetHost(&host);
    file.SetDataSourceName(&source);
    file.SetTitle(CText("Title"));
    file.SetComments(CText("Comments"));
    file.SetDebug(true);
    const std::string path = folder + "/" + name;
    TDataFile out;
    const CText pathText(path.c_str());
    if (out.Open(&pathText, TDiskFile::kModeWrite) == 0)
        file.Save(&out, runOnly, false);
    out.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InstallDataAccess();
    if (const char* folder = std::getenv("CORVANE_CHUNK_SEEDS")) {
        WriteSeed(folder, "seed-plain.zaf", false);
        WriteSeed(folder, "seed-run-only.zaf", true);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool allowRunOnly : {false, true}) {
        auto* copy = static_cast<uint8_t*>(std::malloc(size + 1));
        if (copy == nullptr)
            return 0;
        if (size > 0)
            std::memcpy(copy, data, size);
        TDataFile file(copy, int32_t(size));
        file.SetName(CText("fuzz.zaf"));
        TZeltaFile loaded(TZeltaFile::kKindUnknown);
        TQuerySpecificationServer factory;
        loaded.Load(&file, &factory, nullptr, allowRunOnly, true);
        file.Close();
    }
    return 0;
}
