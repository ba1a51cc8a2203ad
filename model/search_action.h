#pragma once
// TSearchSpecification: the Search action, a SELECT on the action's data source described as a
// structure (tables, catalogue, selected columns, criteria, joins, order and group columns) that
// the data subsystem's generators turn into SQL for the data source at hand. Delete, Insert and
// Update (modify_actions.h) build on it and reuse all of it.
//
// The XML element is written and read in search_action_xml.cpp, the chunk record and the
// conversion of older item layouts in search_action_chunks.cpp.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/search_records.h"
#include "model/source_specification.h"

class TSearchSpecification : public TSourceSpecification {
public:
    // Property ids: the selected, order and group columns, the HAVING and WHERE criteria (the
    // conjunction, column, operator symbol, value, include-if-empty and quote-value fields) and
    // the three texts. List ids count their index from 1.
    static constexpr int32_t kPropertySelectedColumn = 140;
    static constexpr int32_t kPropertyOrderColumn = 141;
    static constexpr int32_t kPropertyGroupColumn = 142;
    static constexpr int32_t kPropertyHavingFirst = 150;   // 150 to 155
    static constexpr int32_t kPropertyCriteriaFirst = 50;  // 50 to 55
    static constexpr int32_t kPropertyMaxRows = 160;
    static constexpr int32_t kPropertyStartRow = 161;
    static constexpr int32_t kPropertyResultSetName = 162;
    // SetPropertyText's answer when the text does not fit the record field (more than 127
    // characters): the field keeps its text.
    static constexpr int32_t kPropertyTooLong = -3;

    // Kind 'srch', result set "ResultSet" of type "Array".
    TSearchSpecification();
    ~TSearchSpecification() override;

    // 'cols', 'crit', 'have', 'grup', 'join', 'ordr' and 'slct' items of older layouts.
    void UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem, uint32_t newSize,
                          void* newItem) override;
    // "No DataSource!!!", "No Tables selected!", or the table names (double quotes removed)
    // joined by "; ", appended to out.
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // A select generator for the resolved data-source kind, through the data subsystem.
    TQueryGenerator* CreateQueryGenerator(IActionRequest* request,
                                          IDataSource* dataSource) override;
    // "[Search Action] ", empty suffix.
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
    // 'cols' with its two numbers big-endian and its texts zero-filled. 'join' is written as
    // WrittenJoinFields (model/internal/record_codec.h) has it; an item of the full record size
    // comes from the older program, which kept the join code and the self-join word in its own
    // (little-endian) word order, except that a code stored as the bytes "iseq" is the equal
    // join.
    void EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                         uint8_t* stored) override;
    void DecodeChunkItem(uint32_t tag, const uint8_t* stored, uint32_t itemSize,
                         void* item) override;

    // True when the property's column is an expression, a variable or not in the catalogue:
    // such columns are offered to find and replace, catalogue columns are not.
    virtual bool IsCustomColumnProperty(int32_t id, int32_t index);

    // --- Accessors ---

    // Replaces out's texts by copies of the table names.
    void GetTables(CTextArray& out) const;
    // Takes over the texts of in (null is ignored), which is left empty; the own texts are
    // destroyed.
    void SetTables(CTextArray* in);
    void GetSearchColumns(CSearchColumnArray& out) const { out.AssignArray(searchColumns_); }
    void GetCriteria(CCriteriaArray& out) const { out.AssignArray(criteria_); }
    void GetJoinCriteria(CJoinCriteriaArray& out) const { out.AssignArray(joinCriteria_); }
    void GetGroupColumns(CColumnReferenceArray& out) const { out.AssignArray(groupColumns_); }
    void GetOrderColumns(COrderInfoArray& out) const { out.AssignArray(orderColumns_); }
    void GetHavingCriteria(CCriteriaArray& out) const { out.AssignArray(havingCriteria_); }
    // Each ignores null; otherwise the member becomes a copy.
    void SetSearchColumns(const CSearchColumnArray* in);
    void SetCriteria(const CCriteriaArray* in);
    void SetJoinCriteria(const CJoinCriteriaArray* in);
    void SetGroupColumns(const CColumnReferenceArray* in);
    void SetOrderColumns(const COrderInfoArray* in);
    void SetHavingCriteria(const CCriteriaArray* in);
    // The members themselves, for editing in place.
    CColumnInfoArray* DataDictionaryArray() { return &dataDictionary_; }
    CCriteriaArray* CriteriaArray() { return &criteria_; }
    CJoinCriteriaArray* JoinCriteriaArray() { return &joinCriteria_; }

    void GetMaxRows(CText& out) const { out.AssignText(maxRows_); }
    // Null is ignored.
    void SetMaxRows(const CText* in);
    void GetStartRow(CText& out) const { out.AssignText(startRow_); }
    void SetStartRow(const CText& in) { startRow_.AssignText(in); }
    void GetResultSetName(CText& out) const { out.AssignText(resultSetName_); }
    void SetResultSetName(const CText& in) { resultSetName_.AssignText(in); }
    int32_t GetTotalRows() const { return totalRows_; }
    void SetTotalRows(int32_t set) { totalRows_ = set; }
    int32_t GetDistinctRows() const { return distinctRows_; }
    void SetDistinctRows(int32_t set) { distinctRows_ = set; }

    // The 1-based position of a selected column in the rows the action delivers, or 0 (none, or
    // ambiguous and not found by its qualified name either). Meta tags in the selected names are
    // expanded for the request (when given) in the second pass.
    uint32_t FindResultColumn(const char* owner, const char* table, const char* column,
                              const char* fullName, IActionRequest* request);

protected:
    // Cuts every text field of the items appended from index `from` on at its last byte, so
    // that a field read from a file is always terminated.
    static void TerminateFields(uint32_t tag, CDynamicArray& array, uint32_t from);
    // Stores text into a field: kPropertyNotMine when stored, kPropertyTooLong when refused.
    static int32_t StoreProperty(char* field, const CText& text);

    CTextArray tables_;
    CColumnInfoArray dataDictionary_;
    CSearchColumnArray searchColumns_;
    CCriteriaArray criteria_;
    CCriteriaArray havingCriteria_;
    CJoinCriteriaArray joinCriteria_;
    COrderInfoArray orderColumns_;
    CColumnReferenceArray groupColumns_;
    CText maxRows_;
    CText startRow_;
    CText resultSetName_;
    CText resultSetType_;
    int32_t totalRows_ = 0;
    int32_t distinctRows_ = 0;
    // The action delivers a result variable; Delete, Insert and Update clear it.
    uint8_t hasResultSet = 1;

private:
    enum class Group { Selected, Order, GroupBy, Having, Criteria, Tail };
    // The first pair from (group, index) on that the walk visits.
    int32_t SeekGroup(Group group, int32_t index, int32_t& id, int32_t& outIndex);
    Group NextGroupAfter(Group group) const;
    // The criterion of a WHERE (50 to 55) or HAVING (150 to 155) id and its field offset.
    TCriteriaRec* CriterionOf(int32_t id, int32_t index, int32_t* field);
};

// Splits "name(inner)suffix" at its first "(" (position 1 or later) and the last ")" after it;
// false when the text has no such wrapper.
bool SplitFunctionCall(const CText& text, CText& name, CText& inner, CText& suffix);
// Splits "table.column" at its first "." at position 1 or later; false when there is none.
bool SplitTablePrefix(const CText& text, CText& table, CText& column);
