/*
 * Steers the flow through the action tree with containers, If, ElseIf and Else, and handles the
 * condition rows behind an If. Execute returns the node to run next: a block hands control to a
 * child, and when called again with that child as the previous node it moves on or returns to its
 * parent. ValidateStructure checks the shape that Execute relies on, and for an If also records
 * whether the else side is empty, so it has to run before execution. A condition exists both as
 * rows and as expression text; execution uses the text. The field helpers here also serve the
 * Assign action.
 */
#include "model/block_actions.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_factory.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "model/internal/block_condition.h"
#include "model/jump_actions.h"
#include "model/legacy_branch_actions.h"
#include "model/loop_actions.h"
#include "xmltree/dom.h"

namespace {

// The two tags under which an If keeps its condition, the expression text and the rows. The
// constructor hands them to the shared condition base class.
constexpr uint32_t kTagIfExpression = MakeKind("ifex");
constexpr uint32_t kTagIfRows = MakeKind("ieei");
// Both operators look at the left side only. They are compared with OperatorCodeOf, so MakeKind
// has to pack four characters in the same order as a big-endian read does.
constexpr uint32_t kOperatorIsEmpty = MakeKind("iemp");
constexpr uint32_t kOperatorIsNotEmpty = MakeKind("nemp");

// Only the first four bytes count, with the first character in the highest byte. Anything stored
// behind them does not change the operator.
uint32_t OperatorCodeOf(const TExpressionRec& row) {
    return GetBigEndian32(row.operatorCode);
}

// Every field ends inside itself, whatever the stored bytes held.
void TerminateFields(TExpressionRec& row) {
    // Changes the row it is given, so a caller with a constant row has to work on a copy. The last
    // byte of each field is given up for the NUL.
    row.conjunction[TExpressionRec::kFieldSize - 1] = 0;
    row.expLeft[TExpressionRec::kFieldSize - 1] = 0;
    row.operatorCode[TExpressionRec::kFieldSize - 1] = 0;
    row.expRight[TExpressionRec::kFieldSize - 1] = 0;
}

bool FieldsEqual(const char* a, const char* b) {
    return std::strncmp(a, b, TExpressionRec::kFieldSize) == 0;
}

// If rows compare field by field, the operator by its four-character code.
bool SameIfRow(const TExpressionRec& first, const TExpressionRec& second) {
    // Works on copies because ending the fields writes to them. Without that step a field filled
    // to its last byte could differ from one that reads the same everywhere else.
    TExpressionRec a = first;
    TExpressionRec b = second;
    TerminateFields(a);
    TerminateFields(b);
    return FieldsEqual(a.conjunction, b.conjunction) && FieldsEqual(a.expLeft, b.expLeft) &&
           FieldsEqual(a.expRight, b.expRight) && OperatorCodeOf(a) == OperatorCodeOf(b);
}

// A row stored in fewer than 512 bytes: four fields of a quarter of the stride each.
TExpressionRec WidenRow(const char* stored, uint32_t stride) {
    // Starts from an empty row, so a field that is not filled below stays empty.
    TExpressionRec row = EmptyExpressionRow();
    // A stride of 256 gives fields of 64 bytes, with room for 63 characters each. Bytes left over
    // by the division are ignored.
    const uint32_t field = stride / 4;
    // This is the order of the fields in the stored row, so the entries must not be rearranged.
    char* const fields[] = {row.conjunction, row.expLeft, row.operatorCode, row.expRight};
    // As in every fixed field, the last byte is the NUL's.
    for (uint32_t i = 0; i < 4 && field > 1; ++i) {
        StoreFixedField(fields[i], TExpressionRec::kFieldSize,
                        FixedFieldText(stored + i * field, field - 1));
    }
    return row;
}

}  // namespace

// --- Rows ---

TExpressionInfoArray::TExpressionInfoArray() : CDynamicArray(sizeof(TExpressionRec)) {}

// Hands out a copy: a change to it reaches the array only through SetRow. Callers take false to
// mean that there is no such row.
bool TExpressionInfoArray::GetRow(uint32_t index, TExpressionRec& out) const {
    return GetAt(index, &out) >= 0;
}

bool TExpressionInfoArray::SetRow(uint32_t index, const TExpressionRec& row) {
    return SetAt(index, &row) >= 0;
}

bool TExpressionInfoArray::AppendRow(const TExpressionRec& row) {
    return Add(&row) >= 0;
}

// Takes the text up to the first NUL, or the whole field when it has none, so it never reads past
// size. The five bytes "ab", NUL, "cd" give "ab". A null field or a size of 0 gives empty text.
CText FixedFieldText(const char* field, uint32_t size) {
    CText text;
    if (field == nullptr || size == 0)
        return text;
    const void* nul = std::memchr(field, 0, size);
    const uint32_t count = nul != nullptr ? uint32_t(static_cast<const char*>(nul) - field) : size;
    text.AssignBytes(field, count);
    return text;
}

void StoreFixedField(char* field, uint32_t size, const CText& text) {
    if (field == nullptr || size == 0)
        return;
    // Only the first byte is cleared, so the old characters behind it remain. Code that reads such
    // a field has to stop at the NUL.
    if (text.IsEmpty()) {
        field[0] = 0;
        return;
    }
    text.CopyOut(field, size);
}

// Turns the rows into one expression, each term in its own parentheses with its conjunction in
// front. A row testing a for empty, followed by one with "and" testing b for not empty, gives
// "(!LEN(a)) and (LEN(b))" before any quoting. Rows are joined in order, with no further grouping.
CText ComposeExpressionFromRows(const TExpressionInfoArray& rows) {
    CText composed;
    for (uint32_t i = 0; i < rows.GetCount(); ++i) {
        TExpressionRec row;
        if (!rows.GetRow(i, row))
            continue;
        TerminateFields(row);
        CText piece;
        CText conjunction(row.conjunction);
        // The first row gets no special treatment: a conjunction stored there is written too. A
        // row without one adds its term directly behind the previous one.
        if (!conjunction.IsEmpty()) {
            conjunction.TrimSpaces(true);
            piece.AppendChar(' ');
            piece.AppendText(conjunction);
            piece.AppendChar(' ');
        }
        CText left(row.expLeft);
        QuoteTagAttributeValue(left);
        CText term;
        const uint32_t code = OperatorCodeOf(row);
        // For the two emptiness operators the right side is ignored, even if the row holds text
        // there.
        if (code == kOperatorIsEmpty) {
            term.AssignString("!LEN(");
            term.AppendText(left);
            term.AppendChar(')');
        } else if (code == kOperatorIsNotEmpty) {
            term.AssignString("LEN(");
            term.AppendText(left);
            term.AppendChar(')');
        } else {
            CText symbol;
            CText right(row.expRight);
            QuoteTagAttributeValue(right);
            term.AssignText(left);
            term.AppendText(OperatorSymbol(symbol, code));
            term.AppendText(right);
        }
        piece.AppendChar('(');
        piece.AppendText(term);
        piece.AppendChar(')');
        composed.AppendText(piece);
    }
    return composed;
}

// Compares text, not meaning: an expression that is equivalent but written differently counts as
// different. With no rows the composed text is empty, so an expression with any text in it
// differs.
bool ExpressionDiffersFromRows(const TExpressionInfoArray& rows, const CText& expression) {
    return !(expression == ComposeExpressionFromRows(rows));
}

// Prepares the expression, expands its tags and then calculates it, in that order, so the
// calculator sees the values and not the tags. A missing request or a failed calculation counts as
// false, which sends an If to its else side.
bool EvaluateBlockCondition(IActionRequest* request, const CText& expression) {
    if (request == nullptr)
        return false;
    CText decimal, currency, thousands;
    request->GetDecimalChar(decimal);
    request->GetCurrencyChar(currency);
    request->GetThousandsChar(thousands);
    // The steps below rewrite this local text, and the stored expression is left alone for the
    // next run.
    CText text(expression);
    request->PrepareCalcExpression(text);
    request->ExpandMetaTags(text, {});
    if (request->EvaluateCalc(decimal, currency, thousands, text) != 0)
        return false;
    // The calculation leaves its result in the text. Only exactly "0" is false, so "0.0" or an
    // empty result counts as true.
    return text != CText("0");
}

// Stores a four-byte count and then the rows at their full size in memory. With rows of 512 bytes,
// three rows take 4 + 3 * 512 = 1540 bytes. The first failed write ends the loop and its status is
// returned.
uint16_t WriteExpressionRowsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t& length,
                                  const TExpressionInfoArray& rows) {
    length = 0;
    if (file == nullptr)
        return kActionFileFailed;
    const uint32_t count = rows.GetCount();
    uint32_t written = 0;
    uint16_t status = file->WriteInt32(tag, offset, &written, &count);
    length = written;
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        status = file->WriteAt(tag, offset + length, sizeof(TExpressionRec), rows.ElementAt(i));
        length += sizeof(TExpressionRec);
    }
    return status;
}

// Adds the stored rows to those already in the array. Rows read before a failure stay there, so a
// caller that wants only the stored ones has to pass an empty array.
uint16_t ReadExpressionRowsChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                                 TExpressionInfoArray& rows) {
    if (file == nullptr)
        return kActionNoFile;
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    if (block.GetLength() < 4)
        return kActionFileFailed;
    const char* bytes = block.GetBuffer();
    const int32_t count = int32_t(GetBigEndian32(bytes));
    // A count of zero or less is a valid empty list, and it must be caught before the division by
    // it.
    if (count < 1)
        return kActionOk;
    // The row size is worked out from the chunk, so rows narrower than the one in memory can be
    // read too. Two rows in 516 bytes give (516 - 4) / 2 = 256, which WidenRow splits into fields
    // of 64.
    const uint32_t stride = (block.GetLength() - 4) / uint32_t(count);
    // A count the chunk cannot hold is damaged: no row may come from beyond the chunk.
    if (stride == 0)
        return kActionFileFailed;
    for (int32_t i = 0; i < count; ++i) {
        // The product is taken in 64 bits. As count times stride is at most the length behind the
        // count, each row lies wholly inside the block.
        const char* stored = bytes + 4 + uint64_t(i) * stride;
        TExpressionRec row = EmptyExpressionRow();
        // From a row wider than the one in memory only the leading part is taken; the rest is
        // skipped, as the next row is found by the stride.
        if (stride >= sizeof row)
            std::memcpy(&row, stored, sizeof row);
        else
            row = WidenRow(stored, stride);
        TerminateFields(row);
        if (!rows.AppendRow(row))
            return kActionFileFailed;
    }
    return kActionOk;
}

// Accepts null and a node without a specification, so the structure checks can pass in a child or
// sibling without testing it first.
bool IsContainerNode(const TActionNode* node) {
    return node != nullptr && node->specification != nullptr && node->specification->IsContainer();
}

// --- Container ---

TContainerSpecification::TContainerSpecification() {
    SetKind(kKindContainer);
}

TContainerSpecification::~TContainerSpecification() = default;

// The class makes its own kind of object when there is no target, and the base then fills it. The
// other Clone methods here follow the same pattern, so a subclass has to make its object before it
// calls its parent.
TQuerySpecification* TContainerSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TContainerSpecification;
    return TQuerySpecification::Clone(target);
}

bool TContainerSpecification::IsEqual(TQuerySpecification* other) {
    return TQuerySpecification::IsEqual(other);
}

// Runs the children one after another. With children A and B, entering gives A, a finished A gives
// B, and a finished B gives the parent of the container. A root has no parent to go back to and
// gives the end node instead.
TActionNode* TContainerSpecification::Execute(TActionNode* previous, IActionRequest*, int32_t*,
                                              CText*, CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    // Tells a return from a child apart from a fresh entry. Any other previous node, or none,
    // starts again at the first child.
    const bool childFinished = previous != nullptr && previous->parent == node;
    if (!node->IsRoot()) {
        TActionNode* next = childFinished ? previous->nextSibling : node->firstChild;
        return next != nullptr ? next : node->parent;
    }
    // A previous node that is itself a root does not count as a finished child here; the run then
    // starts at the first child.
    if (childFinished && !previous->IsRoot())
        return previous->nextSibling != nullptr ? previous->nextSibling : TActionNode::EndNode();
    return node->firstChild != nullptr ? node->firstChild : TActionNode::EndNode();
}

// Any children will do, even none: Execute then goes straight to the parent or to the end node.
bool TContainerSpecification::ValidateStructure(IActionFile*) {
    return true;
}

bool TContainerSpecification::IsContainer() {
    return true;
}

dom::Element* TContainerSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                dom::Node* actionParent, dom::Node* outputParent,
                                                dom::Node* dataSourceParent,
                                                const TNameMangler& mangler) {
    // A subclass may pass in an element it has already made, under its own tag name. Only a call
    // without one creates the element here.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ContainerAction");
        if (element == nullptr)
            return nullptr;
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TContainerSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                          dom::Node* outputScope, dom::Node* dataSourceScope,
                                          const TNameMangler& mangler) {
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- If ---

TIfSpecification::TIfSpecification()
    : TConditionAction(kTagIfExpression, kTagIfRows, &SameIfRow, WalkShape{1, true}) {
    // For an ElseIf this runs first and its own constructor then replaces the kind, as base
    // constructors run before derived ones.
    SetKind(kKindIf);
}

TIfSpecification::~TIfSpecification() = default;

TQuerySpecification* TIfSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TIfSpecification;
    return TConditionAction::Clone(target);
}

// The first child holds the branch for a true condition, the second the one for false. The
// condition is evaluated on entry only; when either branch comes back, control goes to the parent
// without evaluating it again.
TActionNode* TIfSpecification::Execute(TActionNode* previous, IActionRequest* request, int32_t*,
                                       CText*, CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    // One of the two containers has finished.
    if (previous != nullptr && previous->parent == node)
        return node->parent;
    if (EvaluateBlockCondition(request, expression_))
        return node->firstChild;
    // Uses what ValidateBranches recorded, and so skips a visit to an else container that has
    // nothing to run.
    if (elseIsEmpty_ != 0)
        return node->parent;
    // The second container is found as the sibling of the first, which is why ValidateBranches
    // insists on that order.
    return node->firstChild != nullptr ? node->firstChild->nextSibling : nullptr;
}

// Accepts exactly two children, both of them containers. A missing else side is therefore still an
// empty container in the tree, not an absent node.
bool TIfSpecification::ValidateBranches() {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return false;
    TActionNode* first = node->firstChild;
    if (!IsContainerNode(first))
        return false;
    TActionNode* second = first->nextSibling;
    if (!IsContainerNode(second) || second->nextSibling != nullptr)
        return false;
    // Kept for Execute. When the children of the second container change, this check has to run
    // again, or Execute would decide by the old state.
    elseIsEmpty_ = second->firstChild == nullptr ? 1 : 0;
    return true;
}

bool TIfSpecification::ValidateStructure(IActionFile*) {
    return ValidateBranches();
}

void TIfSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[If Action] ");
    suffix.Clear();
}

// The expression ignores the index, while the four row properties take it as the row number
// counted from 1. A row that does not exist reads as empty text.
int32_t TIfSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyExpression) {
        out.AssignText(expression_);
        return kPropertyFound;
    }
    if (id < kPropertyConjunction || id > kPropertyExpRight)
        return TQuerySpecification::GetPropertyText(out, id, index);
    TExpressionRec row;
    if (index < 1 || !expressionInfo_.GetRow(uint32_t(index - 1), row)) {
        out.Clear();
        return kPropertyFound;
    }
    // Works on the copy that GetRow made, so reading a property does not alter the stored row.
    TerminateFields(row);
    switch (id) {
        case kPropertyConjunction:
            out.AssignString(row.conjunction);
            break;
        case kPropertyExpLeft:
            out.AssignString(row.expLeft);
            break;
        case kPropertyOperator:
            // Gives the symbol that belongs to the operator, not the four characters stored in the
            // row.
            OperatorSymbol(out, OperatorCodeOf(row));
            break;
        default:
            out.AssignString(row.expRight);
            break;
    }
    return kPropertyFound;
}

// The expression and the rows are set separately: changing one does not update the other.
// ExpressionDiffersFromRows can tell whether they still agree.
int32_t TIfSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyExpression) {
        expression_.AssignText(text);
        return kPropertyFound;
    }
    if (id < kPropertyConjunction || id > kPropertyExpRight)
        return TQuerySpecification::SetPropertyText(text, id, index);
    TExpressionRec row;
    if (index < 1 || !expressionInfo_.GetRow(uint32_t(index - 1), row))
        return kPropertyFound;
    // The property ids index this array, so they have to be consecutive and in the order
    // conjunction, left side, operator, right side.
    char* const fields[] = {row.conjunction, row.expLeft, row.operatorCode, row.expRight};
    StoreFixedField(fields[id - kPropertyConjunction], TExpressionRec::kFieldSize, text);
    // GetRow gave a copy, so without this step the change would be lost.
    expressionInfo_.SetRow(uint32_t(index - 1), row);
    return kPropertyFound;
}

dom::Element* TIfSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                         dom::Node* actionParent, dom::Node* outputParent,
                                         dom::Node* dataSourceParent, const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "IfAction");
        if (element == nullptr)
            return nullptr;
    }
    if (!expression_.IsEmpty())
        WriteTextElement(document, element, "Expression", expression_);
    for (uint32_t i = 0; i < expressionInfo_.GetCount(); ++i) {
        // This points at the stored row itself and not at a copy, so ending the fields here and
        // cutting the operator below changes the array too.
        auto* row = static_cast<TExpressionRec*>(expressionInfo_.ElementAt(i));
        TerminateFields(*row);
        dom::Element* info = document->createElement("ExpressionInfo");
        if (info == nullptr)
            continue;
        element->appendChild(info);
        WriteTextElement(document, info, "ExpLeft", CText(row->expLeft));
        WriteTextElement(document, info, "ExpRight", CText(row->expRight));
        if (row->conjunction[0] != 0)
            WriteTextElement(document, info, "Conjunction", CText(row->conjunction));
        // An operator is a four-character code: the stored row keeps no more either.
        row->operatorCode[4] = 0;
        WriteTextElement(document, info, "Operator", CText(row->operatorCode));
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TIfSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                   dom::Node* outputScope, dom::Node* dataSourceScope,
                                   const TNameMangler& mangler) {
    // The expression is taken as written and is not composed from the rows that follow, so a text
    // edited by hand survives the reading.
    ReadChildText(element, "Expression", expression_);
    TChildElementIterator infos(element, "ExpressionInfo");
    for (dom::Element* info = infos.First(); info != nullptr; info = infos.Next()) {
        // A new row for each element, so nothing carries over from the one before. The order in
        // the document is kept, as a conjunction links its row to the previous one.
        TExpressionRec row = EmptyExpressionRow();
        CText text;
        ReadChildText(info, "ExpLeft", text);
        StoreFixedField(row.expLeft, TExpressionRec::kFieldSize, text);
        ReadChildText(info, "ExpRight", text);
        StoreFixedField(row.expRight, TExpressionRec::kFieldSize, text);
        ReadChildText(info, "Conjunction", text);
        StoreFixedField(row.conjunction, TExpressionRec::kFieldSize, text);
        ReadChildText(info, "Operator", text);
        StoreFixedField(row.operatorCode, TExpressionRec::kFieldSize, text);
        expressionInfo_.AppendRow(row);
    }
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- ElseIf ---

TElseifSpecification::TElseifSpecification() {
    SetKind(kKindElseIf);
}

TElseifSpecification::~TElseifSpecification() = default;

// Makes the ElseIf before calling the parent class, which would otherwise create a plain If.
TQuerySpecification* TElseifSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TElseifSpecification;
    return TIfSpecification::Clone(target);
}

// An ElseIf has to sit in a container whose own parent is an If or another ElseIf. That allows
// chains: If, container, ElseIf, container, ElseIf. The parent links are checked one at a time, as
// any of them may be missing.
bool TElseifSpecification::ValidateStructure(IActionFile*) {
    TActionNode* node = treeNode_;
    if (node == nullptr || !IsContainerNode(node->parent))
        return false;
    const TActionNode* grandparent = node->parent->parent;
    if (grandparent == nullptr || grandparent->specification == nullptr)
        return false;
    const ActionKind kind = grandparent->specification->GetKind();
    if (kind != kKindIf && kind != kKindElseIf)
        return false;
    // Applies the two-container rule of an If and also records whether the else side is empty,
    // which the inherited logic needs.
    return ValidateBranches();
}

void TElseifSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[ElseIf Action] ");
    suffix.Clear();
}

dom::Element* TElseifSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    // The element is made here first, so the If writer called below finds one and does not create
    // an "IfAction".
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ElseIfAction");
        if (element == nullptr)
            return nullptr;
    }
    return TIfSpecification::WriteXML(document, element, actionParent, outputParent,
                                      dataSourceParent, mangler);
}

// --- Else ---

TElseSpecification::TElseSpecification() {
    SetKind(kKindElse);
}

TElseSpecification::~TElseSpecification() = default;

TQuerySpecification* TElseSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TElseSpecification;
    return TQuerySpecification::Clone(target);
}

bool TElseSpecification::IsEqual(TQuerySpecification* other) {
    return TQuerySpecification::IsEqual(other);
}

// Has no condition to test: it enters its first child and, once that has finished, goes back to
// the parent.
TActionNode* TElseSpecification::Execute(TActionNode* previous, IActionRequest*, int32_t*, CText*,
                                         CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    if (previous != nullptr && previous->parent == node)
        return node->parent;
    return node->firstChild;
}

// Asks only that the first child is a container, since Execute enters no other. An If by contrast
// needs two.
bool TElseSpecification::ValidateStructure(IActionFile*) {
    return treeNode_ != nullptr && IsContainerNode(treeNode_->firstChild);
}

void TElseSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Else Action] ");
    suffix.Clear();
}

dom::Element* TElseSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                           dom::Node* actionParent, dom::Node* outputParent,
                                           dom::Node* dataSourceParent,
                                           const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ElseAction");
        if (element == nullptr)
            return nullptr;
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TElseSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                     dom::Node* outputScope, dom::Node* dataSourceScope,
                                     const TNameMangler& mangler) {
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Registration ---

namespace {

// Gives null when memory runs out, so whoever calls a registered function has to check the result.
// T needs a default constructor and TQuerySpecification as a base.
template <class T>
TQuerySpecification* Make() {
    return new (std::nothrow) T;
}

}  // namespace

// Ties the kinds to the functions that create them, including loop, jump and branch classes
// declared in other headers. The Assign action has its own registration function.
void RegisterControlFlowActionClasses() {
    RegisterActionClass(kKindContainer, &Make<TContainerSpecification>);
    RegisterActionClass(kKindIf, &Make<TIfSpecification>);
    RegisterActionClass(kKindElseIf, &Make<TElseifSpecification>);
    RegisterActionClass(kKindElse, &Make<TElseSpecification>);
    RegisterActionClass(kKindWhile, &Make<TWhileSpecification>);
    RegisterActionClass(kKindFor, &Make<TForSpecification>);
    RegisterActionClass(kKindObjectsLoop, &Make<TObjectsLoopSpecification>);
    RegisterActionClass(kKindBreak, &Make<TBreakSpecification>);
    RegisterActionClass(kKindGroup, &Make<TGroupSpecification>);
    RegisterActionClass(kKindBranch, &Make<TBranchSpecification>);
    // Here and in the next line the class is not named after the kind, so the pairing can be
    // looked up only in this table.
    RegisterActionClass(kKindReturn, &Make<TStopSpecification>);
    RegisterActionClass(kKindGoto, &Make<TControlFlowSpecification>);
    RegisterActionClass(kKindBranchTrue, &Make<TBranchTrueSpecification>);
    RegisterActionClass(kKindBranchFalse, &Make<TBranchFalseSpecification>);
}
