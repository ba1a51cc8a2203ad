#pragma once
// TCustomSpecification: the Direct DBMS action, SQL text that the user writes for the action's
// data source, with an optional start row and row limit and the variable that receives the rows.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/source_specification.h"

class TCustomSpecification : public TSourceSpecification {
public:
    // Property ids: the SQL, the row limit, the start row and the result variable's name.
    static constexpr int32_t kPropertyCustomSQL = 130;
    static constexpr int32_t kPropertyMaxRows = 131;
    static constexpr int32_t kPropertyStartRow = 132;
    static constexpr int32_t kPropertyResultSetName = 133;

    // Kind 'cust', result set "ResultSet" of type "Array".
    TCustomSpecification();
    ~TCustomSpecification() override;

    // The SQL with every CR LF shown as "; ".
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'cust', 'maxm', 'strr'; the result set has no chunk.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    // "[Direct DBMS Action] ", empty suffix.
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    // After the data-source walk: 130 to 133.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

    void GetCustomSQL(CText& out) const { out.AssignText(customSQL_); }
    // Null is ignored.
    void SetCustomSQL(const CText* in);
    void GetMaxRows(CText& out) const { out.AssignText(maxRows_); }
    // Null is ignored.
    void SetMaxRows(const CText* in);
    void GetStartRow(CText& out) const { out.AssignText(startRow_); }
    void SetStartRow(const CText& in) { startRow_.AssignText(in); }
    void GetResultSetName(CText& out) const { out.AssignText(resultSetName_); }
    void SetResultSetName(const CText& in) { resultSetName_.AssignText(in); }
    const CText& ResultSetType() const { return resultSetType_; }

protected:
    CText customSQL_;
    CText maxRows_;
    CText startRow_;
    CText resultSetName_;
    CText resultSetType_;
};
