#pragma once
// The External actions hand work to something outside the application server: an Apple event
// sent to a target application or a command line ('aevt', TUnixQuerySpecification, elements
// `AppleEventAction` and `CommandLineAction`), or a function exported by a library ('adll',
// TNTQuerySpecification, element `ExternalDLLAction`). TExternalQuerySpecification holds what
// they share: the target, the event class and code, the external kind and the parameters as
// pairs of texts.
//
// The library-call action also keeps its parameters in a list of TNTExternalParameter records,
// which the engine's generator walks; the action keeps that list in step with its parameters.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>
#include <vector>

#include "model/external_parameter_list.h"
#include "model/query_specification.h"

// External kinds.
constexpr uint32_t kExternalAppleEvent = MakeKind("aevt");
// The constructor's default, also an Apple event.
constexpr uint32_t kExternalAppleEventDefault = MakeKind("mac ");
constexpr uint32_t kExternalCommandLine = MakeKind("aevx");
constexpr uint32_t kExternalLibraryCall = MakeKind("exev");

// One parameter: for Apple events a four-character keyword and a value, for command lines a name
// and a value, for library calls a name and a value.
struct TExternalParamRec {
    CText first;
    CText second;
};

// The parameters of an external action, in order.
class CExternalParameterArray {
public:
    uint32_t GetCount() const { return uint32_t(records_.size()); }
    // Requires: index < GetCount().
    const TExternalParamRec& GetRecord(uint32_t index) const { return records_[index]; }
    TExternalParamRec& GetRecord(uint32_t index) { return records_[index]; }
    // Appends a record with copies of both texts.
    void Append(const CText& first, const CText& second);
    // Frees the texts of every record and removes all records.
    void Clear();

private:
    std::vector<TExternalParamRec> records_;
};

class TExternalQuerySpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyTarget = 114;
    static constexpr int32_t kPropertyEventClass = 115;
    static constexpr int32_t kPropertyEventCode = 116;
    // Index: the parameter, counted from 1.
    static constexpr int32_t kPropertyParameterFirst = 117;
    static constexpr int32_t kPropertyParameterSecond = 118;

    // Four "?" characters as an event class or code.
    static constexpr uint32_t kUnknownEventWord = 0x3F3F3F3F;

    // Kind 'aevt', class and code "????", empty target, external kind 'mac '.
    TExternalQuerySpecification();
    ~TExternalQuerySpecification() override;

    // The target.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // Not symmetric in the kinds: only this action's external kind decides what is compared.
    bool IsEqual(TQuerySpecification* other) override;
    // 'exev', 'aevt' and 'aevx' are parameter chunks; 'plat' the external kind.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    // The parameter chunks 'exev', 'aevx', 'aevt', then 'plat', then the base's.
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // False: an Apple event or a command line uses no data source.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    // Returns 0 for its own ids (-2 for a parameter that does not exist).
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    // Null for an external kind the table does not know.
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // The element's name decides the external kind; kActionStructureCorrupt for any other name.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // Reads a parameter chunk; nothing when the action already has parameters (the first
    // parameter chunk of a record wins). A chunk that does not hold what its head promises is
    // refused with kActionFileFailed and changes nothing.
    virtual uint16_t ReadParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                        uint32_t length);
    // Writes the head and every record in the tag's layout at the offset.
    virtual uint16_t WriteParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t* length);

    // Class and code hold four characters with the first in the lowest byte.
    uint32_t GetEventClass() const { return eventClass_; }
    uint32_t GetEventCode() const { return eventCode_; }
    void SetEventClass(uint32_t word) { eventClass_ = word; }
    void SetEventCode(uint32_t word) { eventCode_ = word; }
    const CText& GetTarget() const { return target_; }
    void SetTarget(const CText& target) { target_.AssignText(target); }
    uint32_t GetExternalKind() const { return externalKind_; }
    void SetExternalKind(uint32_t kind) { externalKind_ = kind; }
    // Copies the records out (replacing the caller's).
    void GetParameters(CExternalParameterArray& out) const;
    // Replaces the records by copies of the given ones.
    void SetParameters(const CExternalParameterArray& parameters);
    const CExternalParameterArray& Parameters() const { return parameters_; }
    void ClearParameters();

protected:
    // Called whenever the parameters were set, read or edited; the library-call action keeps its
    // list in step here.
    virtual void ParametersChanged() {}

    uint32_t eventClass_ = kUnknownEventWord;
    uint32_t eventCode_ = kUnknownEventWord;
    CText target_;
    uint32_t externalKind_ = kExternalAppleEventDefault;
    CExternalParameterArray parameters_;
};

// The Apple-event and command-line action.
class TUnixQuerySpecification : public TExternalQuerySpecification {
public:
    TUnixQuerySpecification() = default;
    ~TUnixQuerySpecification() override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
};

// The library-call action.
class TNTQuerySpecification : public TExternalQuerySpecification {
public:
    // Index: the parameter, counted from 1; its value.
    static constexpr int32_t kPropertyParameterValue = 119;

    // Kind 'adll', an empty owning list.
    TNTQuerySpecification();
    ~TNTQuerySpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // A 'devt' data source for the library path (the target, its meta tags expanded, made
    // absolute against the running application file).
    IDataSource* CreateDataSource(IActionRequest* request) override;
    // A 'devt' data source whose library path is the path exactly.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // The walk of external kind 'exev': 114, then (118, 1) to (118, count).
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
    // Rebuilds the list from the parameters whatever the read's status.
    uint16_t ReadParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                uint32_t length) override;
    // Rebuilds the parameters from the list first.
    uint16_t WriteParameterChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                 uint32_t* length) override;

    // The list: its records, in order, with copies of the parameters' names and values.
    void SyncListFromParameters();
    // The parameters: one per non-null list record.
    void SyncParametersFromList();
    TIListImp<TNTExternalParameter>& ParameterList() { return list_; }

    // The library path as the engine uses it.
    void GetLibraryPath(IActionRequest* request, CText& out);

protected:
    void ParametersChanged() override;

private:
    TIListImp<TNTExternalParameter> list_{1};
};

// Registers 'aevt', 'adll' and 'jvvt' (model/java_action.h) with the action factory.
void RegisterExternalActionClasses();
