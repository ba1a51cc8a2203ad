/*
 * Holds the two actions that open and close a database transaction, with their settings, copying,
 * comparison and both storage forms. The open action begins the transaction while it obtains a
 * data source, whether it creates a new one or accepts an open one, so those two methods have
 * effects beyond their results. The close action ignores the data source it is offered and asks
 * the request for the one holding the transaction. Each class handles its own fields and leaves
 * the rest to TSourceSpecification, except that the XML of the close action goes straight to
 * TQuerySpecification. A new field has to be added to cloning, comparison, reading and writing
 * together.
 */
#include "model/transaction_actions.h"

#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/internal/action_support.h"
#include "xmltree/dom.h"

namespace {

// These tags identify values in stored records. A changed tag would send the old records' chunk to
// the base class instead of to the field here.
constexpr uint32_t kTagIsolation = MakeKind("ilvl");
constexpr uint32_t kTagRollbackOnError = MakeKind("rber");
constexpr uint32_t kTagEndType = MakeKind("eact");
// Older records kept the platform that wrote them instead of the end type.
constexpr uint32_t kTagPlatform = MakeKind("plat");
// The trailing space belongs to the value, since a kind has four characters.
constexpr uint32_t kPlatformMac = MakeKind("mac ");

}  // namespace

// --- Begin Transaction ---

TTransOpenSpecification::TTransOpenSpecification() {
    SetKind(kKindBeginTransaction);
}

TTransOpenSpecification::~TTransOpenSpecification() = default;

// The level is stored without a range check. A level of 3, for instance, gives the summary "Error"
// and writes no Isolation element, but it is still passed to the data source as 3.
void TTransOpenSpecification::SetIsolationLevel(int32_t isolation) {
    isolation_ = isolation;
}

void TTransOpenSpecification::SetRollbackOnError(uint8_t rollback) {
    rollbackOnError_ = rollback;
}

int32_t TTransOpenSpecification::GetIsolationLevel() {
    return isolation_;
}

uint8_t TTransOpenSpecification::GetRollbackOnError() {
    return rollbackOnError_;
}

void TTransOpenSpecification::GetSummary(CText& out) {
    switch (isolation_) {
        case kIsolationUncommitted:
            out.AssignString("Uncommitted");
            break;
        case kIsolationExclusive:
            out.AssignString("Exclusive");
            break;
        default:
            out.AssignString("Error");
            break;
    }
}

void TTransOpenSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Open Transaction] ");
    suffix.Clear();
}

// With a null target a new object is made; otherwise the settings are copied into the given one.
// This lets a derived class create its own object and pass it up the chain, with each level
// filling in its part.
TQuerySpecification* TTransOpenSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TTransOpenSpecification;
    // A target of another type does not get these two fields, but the base class below still
    // copies its own part.
    if (auto* open = dynamic_cast<TTransOpenSpecification*>(target)) {
        open->isolation_ = isolation_;
        open->rollbackOnError_ = rollbackOnError_;
    }
    return TSourceSpecification::Clone(target);
}

// The base comparison runs first, and the cast then rejects an action of another class. The switch
// is compared as a raw byte, so 1 and 2 differ here although both mean roll back.
bool TTransOpenSpecification::IsEqual(TQuerySpecification* other) {
    if (!TSourceSpecification::IsEqual(other))
        return false;
    auto* open = dynamic_cast<TTransOpenSpecification*>(other);
    return open != nullptr && isolation_ == open->isolation_ &&
           rollbackOnError_ == open->rollbackOnError_;
}

uint16_t TTransOpenSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                              TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // The level is stored as its bit pattern and cast back in ReadChunk, so even a negative value
    // survives the round trip.
    out.Int32(kTagIsolation, uint32_t(isolation_));
    // The byte is reduced to a yes or no here, so any nonzero value is written as true.
    out.Flag(kTagRollbackOnError, rollbackOnError_ != 0);
    // One check after both values is enough to keep the base class from writing its chunks after a
    // failure.
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

uint16_t TTransOpenSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                            uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag == kTagIsolation) {
        // The value is read into a local first, so a failed read leaves the current level as it
        // was.
        uint32_t value = 0;
        const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
        if (status == 0)
            isolation_ = int32_t(value);
        return status;
    }
    if (tag == kTagRollbackOnError)
        return ReadFlagChunk(file, tag, offset, length, rollbackOnError_);
    // Tags not known here belong to the base part. WriteChunks puts both parts in the same record,
    // so they arrive through this one method.
    return TSourceSpecification::ReadChunk(file, tag, offset, length);
}

// A null result from the base class is handed on as it is, and no transaction is begun.
IDataSource* TTransOpenSpecification::CreateDataSource(IActionRequest* request) {
    IDataSource* dataSource = TSourceSpecification::CreateDataSource(request);
    if (dataSource != nullptr)
        dataSource->BeginTransaction(rollbackOnError_, uint32_t(isolation_));
    return dataSource;
}

// This is more than a test: a true result means that the transaction has already been begun on the
// data source. Call it only when a match will be used, since asking twice would begin twice.
bool TTransOpenSpecification::MatchesDataSource(IDataSource* dataSource, IActionRequest* request) {
    if (!TSourceSpecification::MatchesDataSource(dataSource, request))
        return false;
    // A connection in use is turned down before anything is begun, so a refused data source gets
    // no transaction from here.
    if (!dataSource->IsConnectionIdle())
        return false;
    // A reused connection starts the transaction as it is matched.
    dataSource->BeginTransaction(rollbackOnError_, uint32_t(isolation_));
    dataSource->BeginTransactionMode();
    return true;
}

TQueryGenerator* TTransOpenSpecification::CreateQueryGenerator(IActionRequest* request,
                                                               IDataSource* dataSource) {
    return MakeQueryGenerator(TGeneratorKind::Transaction, request, this, dataSource);
}

dom::Element* TTransOpenSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                dom::Node* actionParent, dom::Node* outputParent,
                                                dom::Node* dataSourceParent,
                                                const TNameMangler& mangler) {
    // A null element means that this is the outermost call and the action creates its own. A
    // derived class can pass an element it has made, which is then filled in instead.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "BeginTransactionAction");
        if (element == nullptr)
            return nullptr;
    }
    if (TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                       dataSourceParent, mangler) == nullptr) {
        return nullptr;
    }
    // rollbackOnError_ has no element: the format keeps it in the chunk form only.
    const char* name = isolation_ == kIsolationUncommitted ? "Uncommitted"
                       : isolation_ == kIsolationExclusive ? "Exclusive"
                                                           : nullptr;
    // An unnamed level skips the element and still succeeds; only a failed write of a named level
    // returns null.
    if (name != nullptr && WriteTextElement(document, element, "Isolation", CText(name)) == nullptr)
        return nullptr;
    return element;
}

uint16_t TTransOpenSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                          dom::Node* outputScope, dom::Node* dataSourceScope,
                                          const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    CText isolation;
    ReadChildText(element, "Isolation", isolation);
    // A missing or empty element counts as exclusive, which is also the level of a new action.
    if (isolation.IsEmpty() || isolation.Equals(CText("Exclusive"))) {
        isolation_ = kIsolationExclusive;
    } else if (isolation.Equals(CText("Uncommitted"))) {
        isolation_ = kIsolationUncommitted;
    } else {
        // The return comes before any field is assigned, so an unknown name leaves the action's
        // own settings unchanged.
        return kActionStructureCorrupt;
    }
    // Set explicitly because the object may have been used before: without this line, a switch
    // cleared earlier would survive the read.
    rollbackOnError_ = 1;
    return TSourceSpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- End Transaction ---

TTransCloseSpecification::TTransCloseSpecification() {
    SetKind(kKindEndTransaction);
}

TTransCloseSpecification::~TTransCloseSpecification() = default;

// Only the value 1 is a commit. Every other value counts as a rollback here and so in the trace
// label, even one that GetSummary shows as "Error".
bool TTransCloseSpecification::IsCommit() {
    return endType_ == kEndCommit;
}

void TTransCloseSpecification::SetEndType(int32_t endType) {
    endType_ = endType;
}

void TTransCloseSpecification::GetSummary(CText& out) {
    switch (endType_) {
        case kEndCommit:
            out.AssignString("Commit");
            break;
        case kEndRollback:
            out.AssignString("Rollback");
            break;
        default:
            out.AssignString("Error");
            break;
    }
}

void TTransCloseSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Close Transaction] ");
    suffix.AssignString(IsCommit() ? " with commit " : " with rollback ");
}

TQuerySpecification* TTransCloseSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TTransCloseSpecification;
    // As in the open action, the end type is copied only to a target of this class, while the base
    // part is copied in either case.
    if (auto* close = dynamic_cast<TTransCloseSpecification*>(target))
        close->endType_ = endType_;
    return TSourceSpecification::Clone(target);
}

bool TTransCloseSpecification::IsEqual(TQuerySpecification* other) {
    if (!TSourceSpecification::IsEqual(other))
        return false;
    auto* close = dynamic_cast<TTransCloseSpecification*>(other);
    return close != nullptr && endType_ == close->endType_;
}

uint16_t TTransCloseSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                               TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // Only the end type is written. The platform tag is accepted when reading, so a record in the
    // older form gets the newer tag when it is saved again.
    out.Int32(kTagEndType, uint32_t(endType_));
    if (out.Status() != 0)
        return out.Status();
    return TSourceSpecification::WriteChunks(file, offset, map);
}

uint16_t TTransCloseSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                             uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // Both tags carry a 32-bit value and share the read below; all others go to the base class.
    if (tag != kTagEndType && tag != kTagPlatform)
        return TSourceSpecification::ReadChunk(file, tag, offset, length);
    uint32_t value = 0;
    const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
    if (status != 0)
        return status;
    if (tag == kTagEndType) {
        endType_ = int32_t(value);
    } else {
        // An older record has no end type, so it is derived from the platform: "mac " gives commit
        // (1), any other value gives rollback (2). If a record held both tags, the one read last
        // would win.
        endType_ = value == kPlatformMac ? kEndCommit : kEndRollback;
    }
    return status;
}

TQueryGenerator* TTransCloseSpecification::CreateQueryGenerator(IActionRequest* request,
                                                                IDataSource*) {
    // The data source argument is left unnamed because the transaction must end on the connection
    // where it was begun, which the request knows. Without a request the generator is given a null
    // data source.
    IDataSource* transaction = request != nullptr ? request->GetTransactionDataSource() : nullptr;
    return MakeQueryGenerator(TGeneratorKind::Transaction, request, this, transaction);
}

dom::Element* TTransCloseSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                 dom::Node* actionParent, dom::Node* outputParent,
                                                 dom::Node* dataSourceParent,
                                                 const TNameMangler& mangler) {
    if (document == nullptr)
        return nullptr;
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "EndTransactionAction");
        if (element == nullptr)
            return nullptr;
    }
    // Rollback is the only value tested, so any other end type is written as "Commit".
    const CText endType(endType_ == kEndRollback ? "Rollback" : "Commit");
    if (WriteTextElement(document, element, "EndType", endType) == nullptr)
        return nullptr;
    // The element has no data-source part.
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TTransCloseSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                           dom::Node* outputScope, dom::Node* dataSourceScope,
                                           const TNameMangler& mangler) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    CText endType;
    ReadChildText(element, "EndType", endType);
    // A missing or empty element means commit, the same as the default of a new action.
    if (endType.IsEmpty() || endType.Equals(CText("Commit"))) {
        endType_ = kEndCommit;
    } else if (endType.Equals(CText("Rollback"))) {
        endType_ = kEndRollback;
    } else {
        return kActionStructureCorrupt;
    }
    // Mirrors WriteXML by skipping TSourceSpecification, so data-source settings already in the
    // object are not touched by this class.
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
