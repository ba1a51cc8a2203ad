#pragma once
// The Search Builder action ('sgrp', element `SearchBuilderAction`): a group that keeps the whole
// state of a generated search application of three pages (search form, list of records found,
// details of one record) and holds, as its children, the actions the builder generated from it.
// For each page it keeps the columns, the HTML above and below, the table layout and the button
// captions; for the list and details pages the joins; for the list page the sort order and the
// row limit. It carries a data source like the database actions and runs no query of its own.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/builder_pages.h"
#include "model/source_specification.h"

class TSearchGroupSpecification : public TSourceSpecification {
public:
    // Property ids (index 0 unless a column index is said, counted from 1).
    static constexpr int32_t kPropertySearchHeader = 5000;
    static constexpr int32_t kPropertySearchFooter = 5001;
    static constexpr int32_t kPropertyNoResults = 5002;
    static constexpr int32_t kPropertySearchTitle = 5003;  // field title of a search column
    static constexpr int32_t kPropertyListHeader = 5010;
    static constexpr int32_t kPropertyListFooter = 5011;
    static constexpr int32_t kPropertyListSpare = 5012;  // always empty
    static constexpr int32_t kPropertyListTitle = 5013;  // field title of a list column
    static constexpr int32_t kPropertyListImagePath = 5014;
    static constexpr int32_t kPropertyListDecimals = 5015;
    static constexpr int32_t kPropertyMaxRows = 5016;
    static constexpr int32_t kPropertyDetailsHeader = 5020;
    static constexpr int32_t kPropertyDetailsFooter = 5021;
    static constexpr int32_t kPropertyDeleteResponse = 5022;
    static constexpr int32_t kPropertyUpdateResponse = 5023;
    static constexpr int32_t kPropertyDetailTitle = 5024;  // field title of a details column
    static constexpr int32_t kPropertyDetailImagePath = 5025;
    static constexpr int32_t kPropertyDetailDecimals = 5026;

    // Kind 'sgrp': empty arrays and texts, flags 0, zero-filled page formats.
    TSearchGroupSpecification();
    ~TSearchGroupSpecification() override;

    // Converts the items of older 'join', 'dltj', 'scit' and 'dcit' layouts.
    void UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem, uint32_t newSize,
                          void* newItem) override;
    // "No DataSource!!!", "No Tables selected!", or the tables of every column joined by "; ".
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // Entered from outside it runs its first child (a container); then it returns its parent.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    // True when the first child exists and is a container.
    bool ValidateStructure(IActionFile* file) override;
    bool IsGroup() override;
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt for a missing page or column list, an unreadable column, join or
    // sort column, or an output reference to no block; arrays are appended to.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
    // The column, entry, sort and join items: numbers big-endian, except the maximum lengths
    // and a list-page join's self-join word, which older writers left least significant byte
    // first.
    void EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                         uint8_t* stored) override;
    void DecodeChunkItem(uint32_t tag, const uint8_t* stored, uint32_t itemSize,
                         void* item) override;

    // --- Accessors ---

    void GetSearchHeader(CText& out) const { out.AssignText(searchHeader_); }
    void SetSearchHeader(const CText& text) { searchHeader_.AssignText(text); }
    void GetSearchFooter(CText& out) const { out.AssignText(searchFooter_); }
    void SetSearchFooter(const CText& text) { searchFooter_.AssignText(text); }
    void GetNoResults(CText& out) const { out.AssignText(noResults_); }
    void SetNoResults(const CText& text) { noResults_.AssignText(text); }
    void GetListHeader(CText& out) const { out.AssignText(listHeader_); }
    void SetListHeader(const CText& text) { listHeader_.AssignText(text); }
    void GetListFooter(CText& out) const { out.AssignText(listFooter_); }
    void SetListFooter(const CText& text) { listFooter_.AssignText(text); }
    void GetDetailsHeader(CText& out) const { out.AssignText(detailsHeader_); }
    void SetDetailsHeader(const CText& text) { detailsHeader_.AssignText(text); }
    void GetDetailsFooter(CText& out) const { out.AssignText(detailsFooter_); }
    void SetDetailsFooter(const CText& text) { detailsFooter_.AssignText(text); }
    void GetDeleteResponse(CText& out) const { out.AssignText(deleteResponse_); }
    void SetDeleteResponse(const CText& text) { deleteResponse_.AssignText(text); }
    void GetUpdateResponse(CText& out) const { out.AssignText(updateResponse_); }
    void SetUpdateResponse(const CText& text) { updateResponse_.AssignText(text); }
    void GetMaxRows(CText& out) const { out.AssignText(maxRows_); }
    void SetMaxRows(const CText& text) { maxRows_.AssignText(text); }
    void GetDeleteTable(CText& out) const { out.AssignText(deleteTable_); }
    void SetDeleteTable(const CText& text) { deleteTable_.AssignText(text); }
    void GetFindButtonTitle(CText& out) const { out.AssignText(findButtonTitle_); }
    void SetFindButtonTitle(const CText& text) { findButtonTitle_.AssignText(text); }
    void GetSearchResetButtonTitle(CText& out) const { out.AssignText(searchResetButtonTitle_); }
    void SetSearchResetButtonTitle(const CText& text) { searchResetButtonTitle_.AssignText(text); }
    void GetSaveButtonTitle(CText& out) const { out.AssignText(saveButtonTitle_); }
    void SetSaveButtonTitle(const CText& text) { saveButtonTitle_.AssignText(text); }
    void GetDetailsResetButtonTitle(CText& out) const { out.AssignText(detailsResetButtonTitle_); }
    void SetDetailsResetButtonTitle(const CText& text) {
        detailsResetButtonTitle_.AssignText(text);
    }
    void GetDeleteButtonTitle(CText& out) const { out.AssignText(deleteButtonTitle_); }
    void SetDeleteButtonTitle(const CText& text) { deleteButtonTitle_.AssignText(text); }
    uint32_t GetMultiPage() const { return multiPage_; }
    void SetMultiPage(uint32_t flag) { multiPage_ = flag; }
    uint32_t GetAllowDelete() const { return allowDelete_; }
    void SetAllowDelete(uint32_t flag) { allowDelete_ = flag; }

    // The page formats in place, for reading and writing.
    TPageFormatRec* SearchPageFormat() { return &searchPageFormat_; }
    TPageFormatRec* ListPageFormat() { return &listPageFormat_; }
    TPageFormatRec* DetailsPageFormat() { return &detailsPageFormat_; }
    void SetSearchPageFormat(const TPageFormatRec& format) { searchPageFormat_ = format; }
    void SetListPageFormat(const TPageFormatRec& format) { listPageFormat_ = format; }
    void SetDetailsPageFormat(const TPageFormatRec& format) { detailsPageFormat_ = format; }

    // The getters make out a copy of the member; the setters make the member a copy of in (null
    // is ignored).
    void GetSearchColumns(CSearchColumnInfoArray& out) const { out.AssignArray(searchColumns_); }
    void SetSearchColumns(const CSearchColumnInfoArray* in);
    void GetSearchFieldValues(CFieldValueInfoArray& out) const {
        out.AssignArray(searchFieldValues_);
    }
    void SetSearchFieldValues(const CFieldValueInfoArray* in);
    void GetListColumns(CListColumnInfoArray& out) const { out.AssignArray(listColumns_); }
    void SetListColumns(const CListColumnInfoArray* in);
    void GetSortColumns(CSortColumnInfoArray& out) const { out.AssignArray(sortColumns_); }
    void SetSortColumns(const CSortColumnInfoArray* in);
    void GetDetailColumns(CDetailColumnInfoArray& out) const { out.AssignArray(detailColumns_); }
    void SetDetailColumns(const CDetailColumnInfoArray* in);
    void GetDetailFieldValues(CFieldValueInfoArray& out) const {
        out.AssignArray(detailFieldValues_);
    }
    void SetDetailFieldValues(const CFieldValueInfoArray* in);
    // The joins in place, for editing.
    CJoinInfoArray* ListJoinsArray() { return &listJoins_; }
    CJoinInfoArray* DetailJoinsArray() { return &detailJoins_; }

private:
    // The whole-text property of an id of the walk, or null.
    CText* WalkText(int32_t id);
    uint16_t ReadSearchPage(const dom::Element* page, const dom::Node* outputScope);
    uint16_t ReadListPage(const dom::Element* page, const dom::Node* outputScope);
    uint16_t ReadDetailsPage(const dom::Element* page, const dom::Node* outputScope);

    CJoinInfoArray listJoins_;
    CJoinInfoArray detailJoins_;
    CSearchColumnInfoArray searchColumns_;
    CFieldValueInfoArray searchFieldValues_;
    CListColumnInfoArray listColumns_;
    CSortColumnInfoArray sortColumns_;
    CDetailColumnInfoArray detailColumns_;
    CFieldValueInfoArray detailFieldValues_;
    CText searchHeader_;
    CText searchFooter_;
    CText noResults_;
    TPageFormatRec searchPageFormat_;
    CText findButtonTitle_;
    CText searchResetButtonTitle_;
    CText listHeader_;
    CText listFooter_;
    TPageFormatRec listPageFormat_;
    CText maxRows_;
    uint32_t multiPage_ = 0;
    CText detailsHeader_;
    CText detailsFooter_;
    CText deleteResponse_;
    CText updateResponse_;
    TPageFormatRec detailsPageFormat_;
    uint32_t allowDelete_ = 0;
    CText deleteTable_;
    CText saveButtonTitle_;
    CText detailsResetButtonTitle_;
    CText deleteButtonTitle_;
};

// Registers 'sgrp' and 'igrp' (new_record_builder_action.h) with the action factory.
void RegisterBuilderActionClasses();
