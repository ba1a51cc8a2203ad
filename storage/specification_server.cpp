/*
 * Makes action objects for the file readers, opens stored files and checks the trees of loaded
 * ones. LoadNetworkFile gets an open file from OpenFile, passes itself to the loader as the
 * factory and lets the resulting status decide what the caller receives. ValidateTrees walks each
 * tree in pre-order and turns a failed structure check into an error number through
 * StructureErrorForKind.
 */
#include "storage/specification_server.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model/action_factory.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "xmltree/dom.h"

TQuerySpecificationServer::~TQuerySpecificationServer() = default;

TQuerySpecification* TQuerySpecificationServer::CreateFromKind(ActionKind kind) {
    return CreateSpecificationFromKind(kind);
}

TQuerySpecification* TQuerySpecificationServer::CreateFromElementName(const dom::Element* element) {
    if (element == nullptr)
        return CreateFromKind(kKindResults);
    std::string signature = element->getAttribute("Sig");
    if (!signature.empty()) {
        // A shorter signature is taken as its characters followed by NULs: a code nobody knows.
        signature.resize(4, '\0');
        // The resize also cuts: "ABCDE" is looked up as "ABCD". An unregistered code still yields
        // a plain action, so the element's name is not tried for it; only a null result falls
        // through.
        if (TQuerySpecification* made = CreateFromKind(KindFromString(signature)))
            return made;
    }
    return CreateFromKind(KindFromElementName(element->getTagName()));
}

TDataFile* TQuerySpecificationServer::OpenFile(const CText* path, IActionRequest* request) {
    if (path == nullptr)
        return nullptr;
    // The cast of a null request gives null, so loading without a request reads from the disk.
    auto* source = dynamic_cast<IRequestFileSource*>(request);
    if (source != nullptr && source->HasFileSource()) {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        if (!source->ReadFileSource(path->GetString(), &buffer, &size))
            return nullptr;
        // TDataFile keeps its size as int32_t, so a larger block would turn negative in the cast
        // below. The block belongs to this method until a TDataFile takes it over, hence the free
        // on each failing path.
        if (size > uint32_t(INT32_MAX)) {
            std::free(buffer);
            return nullptr;
        }
        auto* file = new (std::nothrow) TDataFile(buffer, int32_t(size));
        if (file == nullptr)
            std::free(buffer);
        return file;
    }
    auto* file = new (std::nothrow) TDataFile(nullptr);
    if (file == nullptr) {
        if (request != nullptr)
            request->ReportError(-1, nullptr);
        return nullptr;
    }
    if (file->Open(path, TDiskFile::kModeReadAll) != kStorageOk) {
        delete file;
        return nullptr;
    }
    return file;
}

TZeltaFile* TQuerySpecificationServer::LoadNetworkFile(const CText* path, IActionRequest* request) {
    TDataFile* file = OpenFile(path, request);
    if (file == nullptr)
        return nullptr;
    // OpenFile returns null for a null path, so path can be dereferenced from here on.
    file->SetName(*path);
    auto* loaded = new (std::nothrow) TZeltaFile(TZeltaFile::kKindUnknown);
    if (loaded == nullptr) {
        // The destructor does not close, so deleting alone would leak the file's buffer.
        file->Close();
        delete file;
        return nullptr;
    }
    uint16_t status = loaded->Load(file, this, request, true, true);
    // A file of the oldest chunk version can load without error and is still turned into a failure
    // here, so that the branch below reports and drops it.
    if (status == kStorageOk && loaded->GetVersion() == TZeltaFile::kVersionOldestChunk)
        status = kStorageBadVersion;
    if (status == kStorageCorrupt) {
        loaded->SetActionTree(nullptr);
    } else if (status != kStorageOk) {
        if (request != nullptr)
            request->ReportError(int32_t(int16_t(status)), nullptr);
        delete loaded;
        loaded = nullptr;
    } else if (request != nullptr && request->GetLoggingLevel() >= 2) {
        CText line("[Thread] Network file loaded: ");
        line.AppendText(*path);
        request->WriteDebugLine(line);
    }
    file->Close();
    delete file;
    return loaded;
}

// The default covers every kind not listed, so a new kind whose structure check fails for another
// reason than a child needs its own case.
int32_t StructureErrorForKind(ActionKind kind) {
    switch (kind) {
        case kKindFor:
        case kKindWhile:
        case kKindGroup:
        case kKindIf:
        case kKindNewRecordBuilder:
        case kKindSearchBuilder:
        case kKindGoto:
        case kKindBranchTrue:
        case kKindBranchFalse:
            return kErrorMalformedStructure;
        case kKindBranch:
            return kErrorBranchDestination;
        case kKindBreak:
            return kErrorBreakOutsideLoop;
        case kKindElseIf:
        case kKindElse:
            return kErrorElseWithoutIf;
        default:
            return kErrorNoChildAllowed;
    }
}

uint16_t TQuerySpecificationServer::ValidateTrees(TZeltaFile& file, IActionRequest* request) {
    std::vector<TActionNode*> roots;
    // A class file has no program: its missing tree is no defect, even without classes.
    if (file.GetActionTree() != nullptr ||
        (file.GetClassList().empty() && file.GetKind() != TZeltaFile::kKindClass)) {
        // This may push a null on purpose: a file that is not a class file and has neither tree
        // nor classes must fail as a null node in the loop below.
        roots.push_back(file.GetActionTree());
    }
    for (TClassDef& definition : file.GetClassList()) {
        // Bodies are pushed unchecked, so a constructor, destructor or method without a body makes
        // the file corrupt.
        roots.push_back(definition.constructor.GetBody());
        roots.push_back(definition.destructor.GetBody());
        for (TMethodDef& method : definition.methods)
            roots.push_back(method.GetBody());
    }

    uint16_t status = kStorageOk;
    for (TActionNode* root : roots) {
        if (root == nullptr) {
            if (request != nullptr)
                request->ReportError(kErrorNullNode, nullptr);
            return kStorageCorrupt;
        }
        if (root->specification == nullptr) {
            if (request != nullptr)
                request->ReportError(kErrorEmptyNode, nullptr);
            return kStorageCorrupt;
        }
        if (root->specification->GetKind() != kKindContainer) {
            if (request != nullptr)
                request->ReportError(kErrorContainerExpected, &root->specification->GetName());
            return kStorageCorrupt;
        }
        // Defects inside one tree are collected to its end, but they stop the check here, once the
        // next root has passed its own tests and before its nodes are walked.
        if (status != kStorageOk)
            return status;
        for (TActionNode* node = root; node != nullptr;
             node = TActionNode::NextPreOrder(node, root)) {
            TQuerySpecification* action = node->specification;
            if (action == nullptr) {
                if (request != nullptr)
                    request->ReportError(kErrorEmptyNode, nullptr);
                status = kStorageCorrupt;
                continue;
            }
            // Without a request a failed structure check leaves the status alone; only the root
            // tests and empty nodes can then give kStorageCorrupt.
            if (action->ValidateStructure(&file) || request == nullptr)
                continue;
            request->ReportError(StructureErrorForKind(action->GetKind()), &action->GetName());
            status = kStorageCorrupt;
        }
    }
    return status;
}
