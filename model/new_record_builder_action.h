#pragma once
// The New Record Builder action ('igrp', element `NewRecordBuilderAction`): a group that keeps the
// state of a generated form for entering a new record (the columns it offers and how each is
// entered, the list entries of list-type inputs, the table layout, the HTML above and below the
// form and after a successful insert, the captions of its two buttons) and holds, as its
// children, the actions the builder generated from it. It carries a data source like the
// database actions and runs no query of its own.
//
// Not thread-safe: an action is used by one thread at a time.

#include <cstdint>

#include "model/builder_pages.h"
#include "model/source_specification.h"

class TInsertGroupSpecification : public TSourceSpecification {
public:
    // Index: the column, counted from 1.
    static constexpr int32_t kPropertyColumnTitle = 5100;
    static constexpr int32_t kPropertyHeader = 5101;
    static constexpr int32_t kPropertyFooter = 5102;
    static constexpr int32_t kPropertyResponse = 5103;

    // Kind 'igrp': no columns or entries, empty texts, zero-filled page format.
    TInsertGroupSpecification();
    ~TInsertGroupSpecification() override;

    // Converts 'icol' items of the earlier 940-byte layout.
    void UpgradeChunkItem(uint32_t tag, uint32_t oldSize, const void* oldItem, uint32_t newSize,
                          void* newItem) override;
    // "No DataSource!!!", "No Tables selected!", or the columns' tables joined by "; ".
    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // 'icol', 'fval', 'frmt', 'head', 'foot', 'resp', 'sbtn', 'rbtn'.
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // Entered from outside it runs its first child (a container); then it returns its parent.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    // True when the first child exists and is a container.
    bool ValidateStructure(IActionFile* file) override;
    bool IsGroup() override;
    // After the data-source part: (5100, 1) to (5100, count), 5101, 5102, 5103; nothing at all
    // without columns.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    // kActionStructureCorrupt for an output reference to no block, a missing `InsertColumns` or
    // an unreadable column; columns and entries are appended to.
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
    // 'icol' and 'fval' items: numbers big-endian, except the fixed kind and the maximum length
    // of a column, which older writers left least significant byte first.
    void EncodeChunkItem(uint32_t tag, const void* item, uint32_t itemSize,
                         uint8_t* stored) override;
    void DecodeChunkItem(uint32_t tag, const uint8_t* stored, uint32_t itemSize,
                         void* item) override;

    // --- Accessors ---

    void GetInsertColumns(TInsertColumnInfoArray& out) const { out.AssignArray(insertColumns_); }
    // Null is ignored.
    void SetInsertColumns(const TInsertColumnInfoArray* in);
    void GetFieldValues(TFieldValueInfoArray& out) const { out.AssignArray(fieldValues_); }
    void SetFieldValues(const TFieldValueInfoArray* in);
    TPageFormatRec* PageFormat() { return &pageFormat_; }
    void SetPageFormat(const TPageFormatRec& format) { pageFormat_ = format; }
    void GetHeaderOutput(CText& out) const { out.AssignText(headerOutput_); }
    void SetHeaderOutput(const CText& text) { headerOutput_.AssignText(text); }
    void GetFooterOutput(CText& out) const { out.AssignText(footerOutput_); }
    void SetFooterOutput(const CText& text) { footerOutput_.AssignText(text); }
    void GetInsertResponse(CText& out) const { out.AssignText(insertResponse_); }
    void SetInsertResponse(const CText& text) { insertResponse_.AssignText(text); }
    void GetSaveButtonTitle(CText& out) const { out.AssignText(saveButtonTitle_); }
    void SetSaveButtonTitle(const CText& text) { saveButtonTitle_.AssignText(text); }
    void GetResetButtonTitle(CText& out) const { out.AssignText(resetButtonTitle_); }
    void SetResetButtonTitle(const CText& text) { resetButtonTitle_.AssignText(text); }

private:
    TInsertColumnInfoArray insertColumns_;
    TFieldValueInfoArray fieldValues_;
    TPageFormatRec pageFormat_;
    CText headerOutput_;
    CText footerOutput_;
    CText insertResponse_;
    CText saveButtonTitle_;
    CText resetButtonTitle_;
};
