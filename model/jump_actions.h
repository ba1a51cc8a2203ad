#pragma once
// Actions that change the course of a walk without a condition of their own: Group (runs its
// body container once; a Break may leave it), Branch (continues at another action of this file,
// or at an action or the beginning of another application file, with or without coming back)
// and Return (ends the walk).
//
// What the engine's loop does with a Branch: Execute fills the return flag, the document name
// and the action name, and returns the resolved target node of this file. With an empty document
// name and a clear flag the walk continues at that node; a set flag or a document name are the
// loop's to handle (load the other file, keep a return stack).
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/text.h"
#include "model/query_specification.h"

class TGroupSpecification : public TQuerySpecification {
public:
    TGroupSpecification();
    ~TGroupSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    bool IsGroup() override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
};

class TBranchSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyDocumentName = 100;

    TBranchSpecification();
    ~TBranchSpecification() override;

    const CText& GetActionName() const { return actionName_; }
    void SetActionName(const CText& text) { actionName_.AssignText(text); }
    const CText& GetDocumentName() const { return documentName_; }
    void SetDocumentName(const CText& text) { documentName_.AssignText(text); }
    const CText& GetFullName() const { return fullName_; }
    void SetFullName(const CText& text) { fullName_.AssignText(text); }
    bool GetIsReturn() const { return isReturn_ != 0; }
    void SetIsReturn(bool set) { isReturn_ = set ? 1 : 0; }
    // Null until ValidateStructure resolved a target in this file.
    TActionNode* GetTargetNode() const { return targetNode_; }

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    // A target in this file must stand at the Branch's level or at the level of a block around
    // it: a Branch never jumps into a block.
    bool ValidateStructure(IActionFile* file) override;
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

private:
    TActionNode* targetNode_ = nullptr;
    CText actionName_;
    CText documentName_;
    CText fullName_;
    uint8_t isReturn_ = 0;
};

// Return: the walk of the file ends here, also inside loops and groups.
class TStopSpecification : public TQuerySpecification {
public:
    TStopSpecification();
    ~TStopSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
};
