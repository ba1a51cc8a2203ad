#pragma once
// The Delete, Insert and Update actions: a chain on the Search action. Delete removes the rows
// its criteria select and adds an automatic-commit switch; Insert is a Delete that adds the
// column values to write; Update is an Insert whose generator writes an UPDATE. None delivers a
// result variable, so their elements carry no `ResultSet`.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/search_action.h"

class TDeleteSpecification : public TSearchSpecification {
public:
    // Kind 'dele', autoCommit 1, no result set.
    TDeleteSpecification();
    ~TDeleteSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'cmit', then the Search chunks.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    // Commit after the statement; the generators read it.
    uint8_t GetAutoCommit() const { return autoCommit_; }
    void SetAutoCommit(uint8_t set) { autoCommit_ = set; }

protected:
    uint8_t autoCommit_ = 1;
};

class TInsertSpecification : public TDeleteSpecification {
public:
    // Property ids of a column value (index from 1): its name, value and quote-value switch.
    static constexpr int32_t kPropertyValueName = 70;
    static constexpr int32_t kPropertyValue = 71;
    static constexpr int32_t kPropertyValueQuote = 72;

    // Kind 'insr', no values.
    TInsertSpecification();
    ~TInsertSpecification() override;

    // 'valu' items of the older layout; other tags as the Search action.
    void UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem, uint32_t newSize,
                          void* newItem) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'valu', then the Delete chunks.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the Search walk: (70, i) when the value's column is a custom column, (71, i),
    // (72, i) for every value.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    // 0 when stored; kPropertyNotMine for a missing value, kPropertyTooLong for a text longer
    // than the field (which keeps its text).
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // A missing `ValueList` makes the element corrupt.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    void GetValues(CValueArray& out) const { out.AssignArray(values_); }
    // Null is ignored.
    void SetValues(const CValueArray* in);

protected:
    // The element's name for an action of this class.
    virtual const char* ElementName() const;

    CValueArray values_;
};

class TUpdateSpecification : public TInsertSpecification {
public:
    // Kind 'updt'.
    TUpdateSpecification();
    ~TUpdateSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;

protected:
    const char* ElementName() const override;
};
