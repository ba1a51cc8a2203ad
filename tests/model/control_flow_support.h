#pragma once
// Test support for the control-flow actions: programs built as the application-file loader
// builds them (a container under every block, two under If and ElseIf), the walking loop that
// the engine runs over them (with the loader's post-load pass before it), a request whose
// conditions can change from one test to the next, and a collection object for the Objects Loop.
//
//     ProgramBuilder program;
//     auto* loop = program.Add<TWhileSpecification>(program.Top(), "loop");
//     program.Add<TNullSpecification>(program.Body(loop), "a");
//     ASSERT_EQ(program.Validate(), 0);
//     EXPECT_EQ(Walk(program, request).Trace(), "loop a loop");

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "model/assign_action.h"
#include "model/block_actions.h"
#include "model/file_action.h"
#include "model/jump_actions.h"
#include "model/legacy_branch_actions.h"
#include "model/loop_actions.h"
#include "model/mail_action.h"
#include "model/presentation_action.h"
#include "tests/model/action_harness.h"

namespace controlflowtest {

using modeltest::Str;
using modeltest::T;

// Structure errors of the server that the loader's post-load pass reports.
constexpr int32_t kErrorNoChildAllowed = -511;      // "This action may not have a child."
constexpr int32_t kErrorMalformedStructure = -512;  // "This action has a malformed structure."
constexpr int32_t kErrorBranchDestination = -513;
constexpr int32_t kErrorBreakOutsideLoop = -514;
constexpr int32_t kErrorElseWithoutIf = -515;
constexpr int32_t kErrorNullNode = -520;
constexpr int32_t kErrorEmptyNode = -521;
constexpr int32_t kErrorContainerExpected = -522;

// The error the loader reports for a failed ValidateStructure, by the node's kind.
inline int32_t StructureErrorOfKind(ActionKind kind) {
    switch (kind) {
        case kKindBreak:
            return kErrorBreakOutsideLoop;
        case kKindBranch:
            return kErrorBranchDestination;
        case kKindElseIf:
        case kKindElse:
            return kErrorElseWithoutIf;
        case kKindFor:
        case kKindWhile:
        case kKindIf:
        case kKindGroup:
        case kKindGoto:
        case kKindBranchTrue:
        case kKindBranchFalse:
        case kKindSearchBuilder:
        case kKindNewRecordBuilder:
            return kErrorMalformedStructure;
        default:
            return kErrorNoChildAllowed;
    }
}

// The loader's post-load pass over one tree: ValidateStructure on every node in pre-order, the
// top (which must be a container) first; the first failure is reported to the request (when
// given) and answers kActionStructureCorrupt.
inline uint16_t FixUpActionTree(TActionNode* root, IActionFile* file, IActionRequest* request) {
    const auto fail = [request](int32_t error) {
        if (request != nullptr)
            request->ReportError(error, nullptr);
        return kActionStructureCorrupt;
    };
    if (root == nullptr)
        return fail(kErrorNullNode);
    if (root->specification == nullptr)
        return fail(kErrorEmptyNode);
    if (!root->specification->IsContainer())
        return fail(kErrorContainerExpected);
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        TQuerySpecification* spec = node->specification;
        if (spec == nullptr)
            return fail(kErrorEmptyNode);
        if (!spec->ValidateStructure(file))
            return fail(StructureErrorOfKind(spec->GetKind()));
    }
    return kActionOk;
}

// The readers make these classes for their kinds in every test of the binary.
class ClassRegistration : public ::testing::Environment {
public:
    void SetUp() override {
        RegisterControlFlowActionClasses();
        RegisterAssignActionClasses();
        RegisterMailActionClasses();
        RegisterFileActionClasses();
        RegisterPresentationActionClasses();
    }
};
inline ::testing::Environment* const kClassRegistration =
    ::testing::AddGlobalTestEnvironment(new ClassRegistration);

// A program tree: a top container and the nodes of every action added, in the shape the loader
// gives them. Owns the nodes and the actions.
class ProgramBuilder {
public:
    ProgramBuilder() {
        top_ = MakeNode(new TContainerSpecification, "top", nullptr);
        file.root = top_;
    }
    ~ProgramBuilder() {
        for (auto& node : nodes_)
            delete node->specification;
    }
    ProgramBuilder(const ProgramBuilder&) = delete;
    ProgramBuilder& operator=(const ProgramBuilder&) = delete;

    TActionNode* Top() const { return top_; }

    // Appends a new action as the last child of the parent node; blocks get their containers.
    template <class T>
    T* Add(TActionNode* parent, const char* name) {
        auto* spec = new T;
        TActionNode* node = MakeNode(spec, name, parent);
        const ActionKind kind = spec->GetKind();
        const bool twoBranches = kind == kKindIf || kind == kKindElseIf;
        if (twoBranches || kind == kKindElse || kind == kKindWhile || kind == kKindFor ||
            kind == kKindObjectsLoop || kind == kKindGroup) {
            MakeNode(new TContainerSpecification, "", node);
            if (twoBranches)
                MakeNode(new TContainerSpecification, "", node);
        }
        return spec;
    }

    // Appends an action without containers (for shapes the loader never makes).
    template <class T>
    T* AddBare(TActionNode* parent, const char* name) {
        auto* spec = new T;
        MakeNode(spec, name, parent);
        return spec;
    }

    // Appends a node that holds no action.
    void AddEmptyNode(TActionNode* parent) {
        nodes_.push_back(std::make_unique<TActionNode>());
        TActionNode::InsertChildAt(nodes_.back().get(), parent, UINT32_MAX);
    }

    // The body container (0) or the else container (1) of a block.
    static TActionNode* Body(TQuerySpecification* block, int which = 0) {
        TActionNode* child = block->GetTreeNode()->firstChild;
        for (int i = 0; i < which && child != nullptr; ++i)
            child = child->nextSibling;
        return child;
    }
    static TActionNode* Else(TQuerySpecification* block) { return Body(block, 1); }

    // The loader's post-load pass.
    uint16_t Validate(IActionRequest* request = nullptr) {
        return FixUpActionTree(top_, &file, request);
    }

    modeltest::TestActionFile file;

private:
    TActionNode* MakeNode(TQuerySpecification* spec, const char* name, TActionNode* parent) {
        nodes_.push_back(std::make_unique<TActionNode>(spec));
        TActionNode* node = nodes_.back().get();
        spec->SetTreeNode(node);
        spec->SetName(T(name));
        if (parent != nullptr)
            TActionNode::InsertChildAt(node, parent, UINT32_MAX);
        return node;
    }

    TActionNode* top_ = nullptr;
    std::vector<std::unique_ptr<TActionNode>> nodes_;
};

// A request whose calculator may answer one expression differently each time (results taken in
// order from `sequences`, the last one repeated), and whose tag expansion also replaces
// "<@VAR name>" by the variable of that name in the "local" scope.
class WalkRequest : public modeltest::TestRequest {
public:
    std::map<std::string, std::deque<std::string>> sequences;

    void ExpandMetaTags(CText& text, const TExpandOptions& options) override {
        expansions.push_back({Str(text), options});
        std::string value = Str(text);
        for (size_t at = value.find("<@VAR "); at != std::string::npos; at = value.find("<@VAR ")) {
            const size_t close = value.find('>', at);
            if (close == std::string::npos)
                break;
            const std::string name = value.substr(at + 6, close - at - 6);
            value.replace(at, close - at + 1, variables[VariableKey(T(name.c_str()), T("local"))]);
        }
        text.AssignText(MakeText(value));
        TestRequest::ExpandMetaTags(text, options);
    }
    int32_t EvaluateCalc(const CText& decimal, const CText& currency, const CText& thousands,
                         CText& expression) override {
        auto found = sequences.find(Str(expression));
        if (found == sequences.end() || found->second.empty())
            return TestRequest::EvaluateCalc(decimal, currency, thousands, expression);
        evaluated.push_back(Str(expression));
        expression.AssignText(T(found->second.front().c_str()));
        if (found->second.size() > 1)
            found->second.pop_front();
        return 0;
    }

    // Every text expanded, with the options it was expanded with.
    std::vector<std::pair<std::string, TExpandOptions>> expansions;
};

// --- Records of the chunk format ---

struct Chunk {
    uint32_t tag;
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A big-endian 32-bit value followed by the bytes.
inline std::vector<uint8_t> CountedBytes(uint32_t count, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(4);
    PutBigEndian32(out.data(), count);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// A record file holding the chunks of one action, as an older writer left it.
inline void MakeRecordFile(modeltest::MemoryChunkFile& file, ActionKind kind, const char* name,
                           const std::vector<Chunk>& chunks) {
    file.bytes.assign(TActionRecordHeader::kSize, 0);
    TSectionMap map;
    uint32_t offset = TActionRecordHeader::kSize;
    for (const Chunk& chunk : chunks) {
        file.bytes.insert(file.bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
        map.AddSection(chunk.tag, offset, uint32_t(chunk.bytes.size()));
        offset += uint32_t(chunk.bytes.size());
    }
    TActionRecordHeader header;
    header.version = kRecordVersion;
    header.kind = kind;
    header.SetName(T(name));
    header.mapOffset = offset;
    header.sectionCount = map.GetCount();
    ASSERT_EQ(WriteSectionMap(&file, map, offset), 0);
    header.Encode(file.bytes.data());
}

// The chunks of the record at offset 0, in map order.
inline std::vector<Chunk> RecordChunks(modeltest::MemoryChunkFile& file) {
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    std::vector<Chunk> chunks;
    CQuerySectionIterator sections(&file, header.mapOffset, header.sectionCount);
    while (const TSectionEntry* entry = sections.Next()) {
        const auto* start = file.bytes.data() + entry->offset;
        chunks.push_back({entry->tag, std::vector<uint8_t>(start, start + entry->length)});
    }
    return chunks;
}

// The tags of the record's chunks as text, blank-separated ("ifex ieei push expd").
inline std::string RecordTags(modeltest::MemoryChunkFile& file) {
    std::string out;
    for (const Chunk& chunk : RecordChunks(file))
        out += (out.empty() ? "" : " ") + KindToString(chunk.tag);
    return out;
}

// The bytes of the first chunk with the tag; empty when there is none.
inline std::vector<uint8_t> RecordChunk(modeltest::MemoryChunkFile& file, const char* tag) {
    for (Chunk& chunk : RecordChunks(file)) {
        if (chunk.tag == KindFromString(tag))
            return chunk.bytes;
    }
    return {};
}

// The property walk from the first id: "id:index" for every property after the base ids (or for
// every property, the first included, with withBase).
inline std::string OwnProperties(TQuerySpecification& spec, int32_t* ending = nullptr,
                                 bool withBase = false) {
    int32_t id = 0, index = 0;
    spec.FirstPropertyId(id, index);
    std::string out = withBase ? std::to_string(id) + ":" + std::to_string(index) : "";
    int32_t step = TQuerySpecification::kPropertyFound;
    for (int guard = 0; guard < 200; ++guard) {
        step = spec.NextPropertyId(id, index);
        if (step != TQuerySpecification::kPropertyFound)
            break;
        if (withBase || id > TQuerySpecification::kPropertyError)
            out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + std::to_string(index);
    }
    if (ending != nullptr)
        *ending = step;
    return out;
}

// What one walk did.
struct WalkResult {
    // The names of the actions run, in order (containers are not listed).
    std::vector<std::string> visited;
    // "end" (the end node came back), "null" (a null node) or "limit" (too many steps).
    std::string ending;
    // The Branch calls into other files: "document:action" and the return flag.
    std::vector<std::string> otherFiles;

    std::string Trace() const {
        std::string out;
        for (const std::string& name : visited)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }
};

// The engine's walking loop: from the top container (given itself as the node run before) until
// a node without an action comes back. A Branch with a document name is recorded and the walk
// goes on after it, as if that file had run; a returning Branch in this file comes back after
// the target's walk has ended.
inline WalkResult Walk(TActionNode* top, IActionRequest* request, int limit = 500) {
    WalkResult result;
    TActionNode* previous = top;
    TActionNode* current = top;
    std::vector<TActionNode*> returns;
    for (int step = 0;; ++step) {
        if (step == limit) {
            result.ending = "limit";
            return result;
        }
        if (current == nullptr) {
            result.ending = "null";
            return result;
        }
        if (current->specification == nullptr) {
            if (returns.empty()) {
                result.ending = "end";
                return result;
            }
            // Back after the returning Branch: its container goes on behind it.
            previous = returns.back();
            current = previous->parent;
            returns.pop_back();
            continue;
        }
        TQuerySpecification* spec = current->specification;
        if (!spec->IsContainer())
            result.visited.push_back(Str(spec->GetName()));
        int32_t returnFlag = 0;
        CText documentName, actionName;
        TActionNode* next =
            spec->Execute(previous, request, &returnFlag, &documentName, &actionName);
        if (spec->GetKind() == kKindBranch) {
            if (!documentName.IsEmpty()) {
                result.otherFiles.push_back(Str(documentName) + ":" + Str(actionName) +
                                            (returnFlag != 0 ? " with return" : ""));
                next = current->parent;
            } else if (returnFlag != 0) {
                returns.push_back(current);
            }
        }
        previous = current;
        current = next;
    }
}

inline WalkResult Walk(ProgramBuilder& program, IActionRequest* request, int limit = 500) {
    return Walk(program.Top(), request, limit);
}

// A collection of numbers behind a handler, for the Objects Loop. Every operation can be made to
// fail; the calls are counted. The test owns the handler: releasing the last reference never
// deletes it.
class ListHandler : public MetaObj::CMetaObjectHandler {
public:
    std::vector<int32_t> values;
    bool collection = true;
    // Status answered by each operation instead of 0 (only when not 0).
    std::map<std::string, uint32_t> failures;
    std::vector<std::string> calls;
    int32_t references = 1;

    uint32_t Fail(const char* operation) {
        calls.emplace_back(operation);
        const auto found = failures.find(operation);
        return found != failures.end() ? found->second : MetaObj::kMetaObjOk;
    }

    uint32_t CreateObject(const char*, void*) override { return MetaObj::kMetaObjOk; }
    uint32_t AddRef() override {
        ++references;
        return MetaObj::kMetaObjOk;
    }
    uint32_t Release() override {
        --references;
        return references == 0 ? MetaObj::kMetaObjLastReleased : MetaObj::kMetaObjOk;
    }
    void* GetNativeObject() override { return this; }
    void FreeObjectInfo(MetaObj::CObjectInfo* info) override { delete info; }
    void FreeObjectInfoList(MetaObj::CObjectInfoList* list) override { delete list; }
    void FreeMethodInfo(MetaObj::CMethodInfo* info) override { delete info; }
    void FreeMethodInfoList(MetaObj::CMethodInfoList* list) override { delete list; }
    void FreeParamInfo(MetaObj::CParamInfo* info) override { delete info; }
    void FreeParamInfoList(MetaObj::CParamInfoList* list) override { delete list; }
    void FreeItem(MetaObj::CMetaObjectItem* item) override {
        ++freedItems;
        delete item;
    }
    void FreeTextList(MetaObj::CWideStringList* list) override {
        for (CWideString* text : *list)
            delete text;
        delete list;
    }
    uint32_t ReleaseObject() override { return Release(); }
    bool IsTypeAvailable(const char*) override { return true; }
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return MetaObj::kMetaObjOk; }
    uint32_t LoadType(const char*) override { return MetaObj::kMetaObjOk; }
    uint32_t UnloadType() override { return MetaObj::kMetaObjOk; }
    uint32_t GetMethodList(MetaObj::CWideStringList**) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t GetMethodCount() override { return 0; }
    uint32_t GetMethodInfo(const CWideString&, uint32_t, MetaObj::CMethodInfo**,
                           uint32_t) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t GetParamInfo(const CWideString&, uint32_t, uint32_t, MetaObj::CParamInfo**,
                          uint32_t) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t GetObjectInfo(MetaObj::CObjectInfo**, const char*, bool) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t ParseMethodId(const CWideString&, CWideString&, uint32_t*, uint32_t) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t MakeMethodId(CWideString&, const CWideString&, uint32_t, const MetaObj::CTypeDescList*,
                          uint32_t) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t MapNativeType(const CWideString&, CWideString&, uint32_t) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t BeginInvoke(const CWideString&) override { return MetaObj::kMetaObjNotSupported; }
    uint32_t SetArguments(MetaObj::CItemList*) override { return MetaObj::kMetaObjNotSupported; }
    uint32_t SetReturnType(const MetaObj::CTypeDesc&) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t Invoke(MetaObj::CMethodInvokeStatus*, MetaObj::CMetaObjectItem**) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t GetOutArgument(uint32_t, MetaObj::CMetaObjectItem**) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t GetOutArguments(MetaObj::CItemList**) override {
        return MetaObj::kMetaObjNotSupported;
    }
    uint32_t EndInvoke() override { return MetaObj::kMetaObjNotSupported; }
    bool IsCollection() override { return collection; }
    // A running enumeration keeps its position.
    uint32_t BeginEnumeration() override { return Fail("Begin"); }
    uint32_t ResetEnumeration() override {
        position = 0;
        return MetaObj::kMetaObjOk;
    }
    uint32_t NextElement(MetaObj::CItemList* items, uint32_t count, uint32_t* delivered) override {
        const uint32_t status = Fail("Next");
        *delivered = 0;
        if (status != 0)
            return status;
        while (*delivered < count && position < values.size()) {
            items->push_back(new MetaObj::CMetaObjectInt(values[position++]));
            ++*delivered;
        }
        return MetaObj::kMetaObjOk;
    }
    uint32_t SkipElements(uint32_t count) override {
        const uint32_t status = Fail("Skip");
        if (status == 0)
            position = std::min<size_t>(position + count, values.size());
        return status;
    }
    uint32_t GetElementCount(uint32_t* count) override {
        *count = uint32_t(values.size());
        return Fail("Count");
    }
    uint32_t EndEnumeration() override {
        position = 0;
        return Fail("End");
    }
    const CWideString* GetLastErrorText() override { return &lastError; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override { return nullptr; }

    size_t position = 0;
    int freedItems = 0;
    CWideString lastError;
};

}  // namespace controlflowtest
