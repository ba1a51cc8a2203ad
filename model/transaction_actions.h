#pragma once
// The Begin and End Transaction actions, which bracket a database transaction on the action's
// data source. Begin starts the transaction when its data source is created or an open one is
// reused; End commits or rolls back the transaction that the request has open.
//
// The roll-back-on-error switch of Begin has no form in the XML of application files: it is
// kept by the chunk form only ('rber'), and an action read from XML has it set, as a new action
// does. An editor that lets the user clear it must tell the user that an XML file does not keep
// the change.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/source_specification.h"

class TTransOpenSpecification : public TSourceSpecification {
public:
    // Isolation levels.
    static constexpr int32_t kIsolationUncommitted = 1;
    static constexpr int32_t kIsolationExclusive = 2;

    // Kind 'bgnt', isolation exclusive, roll back on error.
    TTransOpenSpecification();
    ~TTransOpenSpecification() override;

    // "Uncommitted", "Exclusive", or "Error" for another level.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'ilvl' and 'rber', then the data-source chunks.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // The data-source part's data source, with the transaction begun on it.
    IDataSource* CreateDataSource(IActionRequest* request) override;
    // An open data source fits only when it also is idle; it then begins the transaction.
    bool MatchesDataSource(IDataSource* dataSource, IActionRequest* request) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    // "[Open Transaction] ", empty suffix.
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // The data-source and common parts, then `Isolation` ("Uncommitted" or "Exclusive"; none for
    // another level, which reads back as exclusive).
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // An `Isolation` other than the two names makes the element corrupt. The roll-back switch is
    // set: the XML form has none.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    virtual void SetIsolationLevel(int32_t isolation);
    virtual void SetRollbackOnError(uint8_t rollback);
    virtual int32_t GetIsolationLevel();
    virtual uint8_t GetRollbackOnError();

protected:
    int32_t isolation_ = kIsolationExclusive;
    uint8_t rollbackOnError_ = 1;
};

class TTransCloseSpecification : public TSourceSpecification {
public:
    // End types.
    static constexpr int32_t kEndCommit = 1;
    static constexpr int32_t kEndRollback = 2;

    // Kind 'endt', commit.
    TTransCloseSpecification();
    ~TTransCloseSpecification() override;

    // "Commit", "Rollback", or "Error" for another end type.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'eact' (and an older 'plat'), then the data-source chunks.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // A transaction generator on the request's transaction data source. The data subsystem's
    // generator takes its commit flag from IsCommit of the action it is given.
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    // "[Close Transaction] ", suffix " with commit " or " with rollback ".
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // `EndType` and the common part only: the data-source settings live in the chunk form.
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // The end type is a commit (1).
    virtual bool IsCommit();
    virtual void SetEndType(int32_t endType);
    int32_t GetEndType() const { return endType_; }

protected:
    int32_t endType_ = kEndCommit;
};
