#pragma once
// TQuerySpecificationServer: the specification factory of the file readers. It makes action
// objects by kind code (the chunk form) or by XML element (its `Sig` attribute, else its name),
// loads a file for the engine (LoadNetworkFile) and checks the action trees of a loaded file
// (ValidateTrees), reporting structure errors to the request.
//
// The factory keeps no state besides its owner; each load makes and uses its own. The kinds'
// classes come from the model's registration table (model/action_factory.h).

#include <cstdint>

#include "foundation/text.h"
#include "model/action_kind.h"
#include "model/engine_seams.h"

namespace dom {
class Element;
}

class TDataFile;
class TQuerySpecification;
class TZeltaFile;

// What a request offers when the files it runs come from elsewhere than the local disk. The
// engine's request implements it beside IActionRequest; a request without it reads local files.
class IRequestFileSource {
public:
    virtual ~IRequestFileSource() = default;
    // True when the request's files are fetched rather than read from the local disk.
    virtual bool HasFileSource() = 0;
    // The whole file as a malloc'ed block that the caller takes over; false when it cannot be had.
    virtual bool ReadFileSource(const char* path, uint8_t** buffer, uint32_t* size) = 0;
};

// Error numbers reported by ValidateTrees.
constexpr int32_t kErrorStructureCorrupt = -510;
constexpr int32_t kErrorNoChildAllowed = -511;
constexpr int32_t kErrorMalformedStructure = -512;
constexpr int32_t kErrorBranchDestination = -513;
constexpr int32_t kErrorBreakOutsideLoop = -514;
constexpr int32_t kErrorElseWithoutIf = -515;
constexpr int32_t kErrorNullNode = -520;
constexpr int32_t kErrorEmptyNode = -521;
constexpr int32_t kErrorContainerExpected = -522;

class TQuerySpecificationServer {
public:
    explicit TQuerySpecificationServer(TZeltaFile* owner = nullptr) : owner_(owner) {}
    TQuerySpecificationServer(const TQuerySpecificationServer&) = delete;
    TQuerySpecificationServer& operator=(const TQuerySpecificationServer&) = delete;
    virtual ~TQuerySpecificationServer();

    // A new action of the class registered for the kind; a plain action of kind 'null' for codes
    // without one. The caller owns it; null only when memory runs out.
    TQuerySpecification* CreateFromKind(ActionKind kind);
    // A `Sig` attribute that is not empty chooses the kind by its first four characters; without
    // one the element's name does (exactly, case counts); an unknown name gives a Results action.
    TQuerySpecification* CreateFromElementName(const dom::Element* element);

    // A file open for reading: fetched through the request when it has a file source, else read
    // from disk into memory. Null when it cannot be had.
    TDataFile* OpenFile(const CText* path, IActionRequest* request);
    // Loads an application or class file for the engine. Null (the status reported to the
    // request) when it fails; for a corrupt structure (-510) the file comes back without its
    // action tree and nothing is reported.
    TZeltaFile* LoadNetworkFile(const CText* path, IActionRequest* request);
    // Checks the program tree and every method body: 0, or kStorageCorrupt. With a request every
    // defect is reported there as it is found.
    uint16_t ValidateTrees(TZeltaFile& file, IActionRequest* request);

    TZeltaFile* GetOwner() const { return owner_; }

private:
    TZeltaFile* owner_;
};

// The error number a failed structure check of an action of the kind reports.
int32_t StructureErrorForKind(ActionKind kind);
