#pragma once
// The loop actions, which run the actions of their body container again and again: While (as
// long as a condition holds), For (over a numeric loop variable) and Objects Loop (over the
// elements of a collection object), and Break, which leaves an enclosing For, While or Group.
//
// They follow the walking protocol of block_actions.h: the body container hands control back
// to the loop after its last child, and the loop's Execute decides whether the body runs again.
// The loops keep no state of their own: For keeps its value in the loop variable and the Objects
// Loop its position in a counter variable, both in the request's "local" scope.
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/text.h"
#include "model/block_actions.h"

// Execute of a loop or group that the walk reached from a Break: the loop ends.
bool IsBreakNode(const TActionNode* node);

class TWhileSpecification : public TConditionAction {
public:
    TWhileSpecification();
    ~TWhileSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    // The body runs while the condition holds; every return of the body tests it again.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    bool IsLoop() override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
};

class TForSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyLoopVariable = 170;
    static constexpr int32_t kPropertyStart = 171;
    static constexpr int32_t kPropertyStop = 172;
    static constexpr int32_t kPropertyIncrement = 173;

    TForSpecification();
    ~TForSpecification() override;

    const CText& GetStart() const { return start_; }
    void SetStart(const CText& text) { start_.AssignText(text); }
    const CText& GetStop() const { return stop_; }
    void SetStop(const CText& text) { stop_.AssignText(text); }
    const CText& GetIncrement() const { return increment_; }
    void SetIncrement(const CText& text) { increment_.AssignText(text); }
    const CText& GetLoopVariable() const { return loopVariable_; }
    void SetLoopVariable(const CText& text) { loopVariable_.AssignText(text); }
    // 1 counts up, -1 down.
    int32_t GetDirection() const { return direction_; }
    void SetDirection(int32_t direction) { direction_ = direction; }

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    // Also names a loop without a variable: "__loop_var" and a process-wide counter.
    bool ValidateStructure(IActionFile* file) override;
    bool IsLoop() override;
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
    CText start_;
    int32_t direction_ = 1;
    CText increment_;
    CText stop_;
    CText loopVariable_;
};

class TObjectsLoopSpecification : public TQuerySpecification {
public:
    static constexpr int32_t kPropertyObjectScope = 800;
    static constexpr int32_t kPropertyObjectName = 801;
    static constexpr int32_t kPropertyItemScope = 802;
    static constexpr int32_t kPropertyItemName = 803;
    static constexpr int32_t kPropertyStart = 804;
    static constexpr int32_t kPropertyStop = 805;

    TObjectsLoopSpecification();
    ~TObjectsLoopSpecification() override;

    // The six texts by property id (800 to 805); null for any other id.
    CText* Member(int32_t id);

    void GetSummary(CText& out) override;
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    bool IsLoop() override;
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
    // Ends an enumeration that failed or ran out.
    TActionNode* Finish(IActionRequest* request, MetaObj::CMetaObject* object,
                        const CText& objectName);

    CText objectName_;
    CText objectScope_;
    CText itemName_;
    CText itemScope_;
    CText start_;
    CText stop_;
};

class TBreakSpecification : public TQuerySpecification {
public:
    TBreakSpecification();
    ~TBreakSpecification() override;

    const CText& GetLoopLabel() const { return loopLabel_; }
    void SetLoopLabel(const CText& label) { loopLabel_.AssignText(label); }
    // The node of the loop or group to leave; the end node until ValidateStructure found it.
    TActionNode* GetTargetLoop() const { return targetLoop_; }

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    // Finds the nearest enclosing For, While or Group (of the label's name when there is one).
    bool ValidateStructure(IActionFile* file) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

private:
    TActionNode* targetLoop_;
    CText loopLabel_;
};
