#pragma once
// The block actions that give an action tree its shape: the invisible container node, If,
// ElseIf and Else, and the expression rows that the basic view of the If, ElseIf and While
// editors fills.
//
// An application file runs as a walk of its tree: the engine's loop asks the action of the
// current node for the next node (Execute, with the node run just before and the request), from
// the top container (given itself as the previous node) until a node without an action, the end
// node, comes back. Containers step through their children; a block chooses one of its
// containers or hands control back to its parent. ValidateStructure checks each node's shape
// after a load (the loader's post-load pass reports a failure by the node's kind) and resolves
// the targets of jumps.
//
// Like every action these are used by one thread at a time; Execute keeps no state between
// calls, so one tree may be walked any number of times.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/query_specification.h"

// One row of the basic view: "conjunction left operator right". The record is stored byte for
// byte in the 'ieei' and 'weit' chunks, so its layout is part of the file format.
struct TExpressionRec {
    static constexpr uint32_t kFieldSize = 128;

    // Joins the row to the one before ("and", "or" or any text); empty in the first row.
    char conjunction[kFieldSize];
    char expLeft[kFieldSize];
    // A four-character operator code: "iseq", "isnt", "gthn", "gteq", "lthn", "lteq", "iemp"
    // (left operand empty), "nemp" (left operand not empty).
    char operatorCode[kFieldSize];
    char expRight[kFieldSize];
};
static_assert(sizeof(TExpressionRec) == 512, "the row is a 512-byte file record");

// The rows of the basic view, in order, copied by value.
class TExpressionInfoArray : public CDynamicArray {
public:
    TExpressionInfoArray();

    // False when the index is outside the rows.
    bool GetRow(uint32_t index, TExpressionRec& out) const;
    bool SetRow(uint32_t index, const TExpressionRec& row);
    bool AppendRow(const TExpressionRec& row);
};

// The text of a fixed NUL-terminated character field, never reading beyond the field.
CText FixedFieldText(const char* field, uint32_t size);
// Stores at most size - 1 characters and the NUL.
void StoreFixedField(char* field, uint32_t size, const CText& text);

// The expression the rows compose: per row the conjunction (trailing blanks removed, one blank
// on each side), then "(" row ")", where a row is !LEN(left) for "iemp", LEN(left) for "nemp",
// else left, the operator's symbol and right, each operand quoted as a tag value.
CText ComposeExpressionFromRows(const TExpressionInfoArray& rows);
// True when the expression is not the text the rows compose (ASCII case ignored).
bool ExpressionDiffersFromRows(const TExpressionInfoArray& rows, const CText& expression);

// The condition of an If, ElseIf or While for the request: the expression is prepared for the
// calculator, its tags expanded, and evaluated; it holds when the evaluation succeeds and the
// result is not "0". A null request holds nothing.
bool EvaluateBlockCondition(IActionRequest* request, const CText& expression);

// The rows as a record-array chunk: the count as a big-endian 32-bit integer, then 512 bytes a
// row. Reading takes the stride from the chunk's length; rows stored shorter are widened field
// by field, and nothing outside the chunk is read.
uint16_t WriteExpressionRowsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t& length,
                                  const TExpressionInfoArray& rows);
uint16_t ReadExpressionRowsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                                 TExpressionInfoArray& rows);

// The node that holds the actions of a branch of a block. The file never stores it: the loader
// makes one under every block (two under If and ElseIf).
class TContainerSpecification : public TQuerySpecification {
public:
    TContainerSpecification();
    ~TContainerSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    // Runs the children in order, then returns to the block that holds it; the top container
    // ends the walk after its last child.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    bool IsContainer() override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
};

// What If, ElseIf and While share: the expression and the rows of the basic view, kept in the
// file under the class's own two chunk tags and compared row by row by the class's own rule, and
// the property walk over them (where If and While part, the class says so in its WalkShape). The
// property texts and the XML stay with each class, since there the three differ.
class TConditionAction : public TQuerySpecification {
public:
    // Property ids: the row's fields (index = row, counted from 1) and the expression.
    static constexpr int32_t kPropertyConjunction = 40;
    static constexpr int32_t kPropertyExpLeft = 41;
    static constexpr int32_t kPropertyOperator = 42;
    static constexpr int32_t kPropertyExpRight = 43;
    static constexpr int32_t kPropertyExpression = 44;

    ~TConditionAction() override;

    void GetExpressionInfo(TExpressionInfoArray& out) const;
    // A null array changes nothing.
    void SetExpressionInfo(const TExpressionInfoArray* rows);
    const CText& GetExpression() const { return expression_; }
    void SetExpression(const CText& expression) { expression_.AssignText(expression); }

    void GetSummary(CText& out) override;
    // Copies the condition into a target that holds one; the class's own Clone makes the target.
    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    // The expression chunk (only when the expression is not empty), then the rows chunk.
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // A field of an existing row or the expression.
    bool IsValidPropertyId(int32_t id, int32_t index) override;
    // After the base's ids: the expression when it says more than the rows (rows or not), then
    // the four fields of each row in turn.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override;

protected:
    using RowEquality = bool (*)(const TExpressionRec& a, const TExpressionRec& b);
    // Where the walks of If and While part: the index the expression is offered under, and
    // whether the last row's right side leads on to the expression (If) or ends the walk (While).
    struct WalkShape {
        int32_t expressionIndex;
        bool expressionAfterRows;
    };

    TConditionAction(uint32_t expressionTag, uint32_t rowsTag, RowEquality sameRow, WalkShape walk);

    CText expression_;
    TExpressionInfoArray expressionInfo_;

private:
    const uint32_t expressionTag_;
    const uint32_t rowsTag_;
    const RowEquality sameRow_;
    const WalkShape walk_;
};

// If: its first container runs when the condition holds, its second (the else container, empty
// or holding the ElseIf or Else that follows) otherwise.
class TIfSpecification : public TConditionAction {
public:
    TIfSpecification();
    ~TIfSpecification() override;

    // Set by ValidateStructure: the else container has no child.
    bool IsElseEmpty() const { return elseIsEmpty_ != 0; }

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    int32_t GetPropertyText(CText& out, int32_t id, int32_t index) override;
    int32_t SetPropertyText(const CText& text, int32_t id, int32_t index) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;

protected:
    // The two-container shape of If and ElseIf; sets elseIsEmpty when it holds.
    bool ValidateBranches();

    int32_t elseIsEmpty_ = 0;
};

// ElseIf: an If that sits in the else container of the If or ElseIf before it.
class TElseifSpecification : public TIfSpecification {
public:
    TElseifSpecification();
    ~TElseifSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool ValidateStructure(IActionFile* file) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
};

// Else: runs its container once, from the else container of an If or ElseIf.
class TElseSpecification : public TQuerySpecification {
public:
    TElseSpecification();
    ~TElseSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool IsEqual(TQuerySpecification* other) override;
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;
    void GetTraceLabel(CText& prefix, CText& suffix) override;
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override;
    uint16_t ReadXML(dom::Document* context, dom::Element* element, dom::Node* outputScope,
                     dom::Node* dataSourceScope, const TNameMangler& mangler) override;
};

// True when the node exists and holds a container.
bool IsContainerNode(const TActionNode* node);

// Registers the control-flow classes (containers, If, ElseIf, Else, the loops, Break, Group,
// Branch, Return and the legacy goto nodes) with the action factory.
void RegisterControlFlowActionClasses();
