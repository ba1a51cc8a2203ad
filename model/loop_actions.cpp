/*
 * Runs, stores and compares the loop actions While, For and Objects Loop, and the Break action. A
 * loop's Execute is called on entry and again after a pass of the body; it answers with its first
 * child to run the body or with its parent to go on behind the loop. For and Objects Loop tell an
 * entry from a further pass by the previous node, and find their position in variables of the
 * request's local scope, not in the object. ValidateStructure has to run first: it checks for the
 * body container and gives a Break its target.
 */
#include "model/loop_actions.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/engine_seams.h"
#include "model/internal/block_condition.h"
#include "xmltree/dom.h"

namespace {

// Chunk tags as they stand in the files. The first two are handed to TConditionAction for the
// While, the last is the label of a Break, and the rest belong to For. With other values existing
// files could no longer be read.
constexpr uint32_t kTagWhileExpression = MakeKind("lexp");
constexpr uint32_t kTagWhileRows = MakeKind("weit");
constexpr uint32_t kTagForStart = MakeKind("lsta");
constexpr uint32_t kTagForDirection = MakeKind("lsgn");
constexpr uint32_t kTagForIncrement = MakeKind("linc");
constexpr uint32_t kTagForStop = MakeKind("lend");
constexpr uint32_t kTagForVariable = MakeKind("lvar");
constexpr uint32_t kTagBreakLabel = MakeKind("llbl");

// The loop counters live in the request's "local" scope.
const CText kLocalScope("local");

// Expands in place, so callers hand in copies and the stored texts keep their tags for the next
// pass.
void Expand(IActionRequest* request, CText& text) {
    request->ExpandMetaTags(text, {});
}

// A number as the loops read it: "%lu", 0 when empty or not a number, taken as a signed 32-bit
// value (so "-3" reads as -3).
int32_t LoopNumber(const CText& text) {
    // For "-3" the low 32 bits of the unsigned value are 4294967293, which become -3 in the
    // conversion back.
    return int32_t(uint32_t(text.ToULong()));
}

// Reads the limits and the counter of Objects Loop. Text behind the number is ignored and a text
// without a number gives 0, so "12 rows" reads as 12.
long LongOf(const CText& text) {
    return text.IsEmpty() ? 0 : std::atol(text.GetString());
}

// ReadXML of Objects Loop applies this to both scopes, so a loop read with "Local" runs with
// "Request" and is written back that way. Scopes set as properties do not pass through here.
void ReplaceLocalScope(CText& scope) {
    if (scope == "Local")
        scope.AssignString("Request");
}

// While rows compare every field as a text, the operator too.
bool SameWhileRow(const TExpressionRec& a, const TExpressionRec& b) {
    constexpr uint32_t n = TExpressionRec::kFieldSize;
    // strncmp stops at the first zero, so bytes left behind the end of a text do not make two rows
    // differ, and the field size bounds the reading when a field is full.
    return std::strncmp(a.conjunction, b.conjunction, n) == 0 &&
           std::strncmp(a.expLeft, b.expLeft, n) == 0 &&
           std::strncmp(a.expRight, b.expRight, n) == 0 &&
           std::strncmp(a.operatorCode, b.operatorCode, n) == 0;
}

}  // namespace

// The loops call this with the previous node to learn whether they are to be left. Null and nodes
// without a specification give false, so an entry with no previous node needs no test of its own.
bool IsBreakNode(const TActionNode* node) {
    return node != nullptr && node->specification != nullptr &&
           node->specification->GetKind() == kKindBreak;
}

// --- While ---

TWhileSpecification::TWhileSpecification()
    : TConditionAction(kTagWhileExpression, kTagWhileRows, &SameWhileRow, WalkShape{0, false}) {
    SetKind(kKindWhile);
}

TWhileSpecification::~TWhileSpecification() = default;

TQuerySpecification* TWhileSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TWhileSpecification;
    return TConditionAction::Clone(target);
}

// Tests the condition on entry and again after a pass, so a condition that is false at entry means
// the body does not run at all. Nothing is counted: the loop goes on until the condition fails or
// a Break leads back here.
TActionNode* TWhileSpecification::Execute(TActionNode* previous, IActionRequest* request, int32_t*,
                                          CText*, CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    if (IsBreakNode(previous))
        return node->parent;
    return EvaluateBlockCondition(request, expression_) ? node->firstChild : node->parent;
}

// Execute hands out the first child as the body without a check of its own, so a While without a
// body container has to be refused here.
bool TWhileSpecification::ValidateStructure(IActionFile*) {
    return treeNode_ != nullptr && IsContainerNode(treeNode_->firstChild);
}

bool TWhileSpecification::IsLoop() {
    return true;
}

void TWhileSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[While Loop Action] ");
    suffix.Clear();
}

int32_t TWhileSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyExpression) {
        out.AssignText(expression_);
        return kPropertyFound;
    }
    // The ids from conjunction to right operand are treated as one range and index the field list
    // below, so that list has to keep the order of the ids. In another order a caller would get
    // one field under the id of another.
    if (id < kPropertyConjunction || id > kPropertyExpRight)
        return TQuerySpecification::GetPropertyText(out, id, index);
    TExpressionRec row;
    // Rows count from 1 for the caller and from 0 in the list. The test for less than 1 comes
    // first because index 0 would otherwise turn into row 4294967295. A row that does not exist
    // reads as an empty text.
    if (index < 1 || !expressionInfo_.GetRow(uint32_t(index - 1), row)) {
        out.Clear();
        return kPropertyFound;
    }
    const char* const fields[] = {row.conjunction, row.expLeft, row.operatorCode, row.expRight};
    out.AssignText(FixedFieldText(fields[id - kPropertyConjunction], TExpressionRec::kFieldSize));
    return kPropertyFound;
}

int32_t TWhileSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyExpression) {
        expression_.AssignText(text);
        return kPropertyNotMine;
    }
    if (id < kPropertyConjunction || id > kPropertyExpRight)
        return TQuerySpecification::SetPropertyText(text, id, index);
    TExpressionRec row;
    // The row is fetched, changed in one field and put back whole, so the other three fields keep
    // their values. An index without a row changes nothing.
    if (index >= 1 && expressionInfo_.GetRow(uint32_t(index - 1), row)) {
        char* const fields[] = {row.conjunction, row.expLeft, row.operatorCode, row.expRight};
        StoreFixedField(fields[id - kPropertyConjunction], TExpressionRec::kFieldSize, text);
        expressionInfo_.SetRow(uint32_t(index - 1), row);
    }
    return kPropertyNotMine;
}

dom::Element* TWhileSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                            dom::Node* actionParent, dom::Node* outputParent,
                                            dom::Node* dataSourceParent,
                                            const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "WhileAction");
        if (element == nullptr)
            return nullptr;
    }
    if (!expression_.IsEmpty())
        WriteTextElement(document, element, "Expression", expression_);
    for (uint32_t i = 0; i < expressionInfo_.GetCount(); ++i) {
        TExpressionRec row;
        expressionInfo_.GetRow(i, row);
        dom::Element* info = document->createElement("ExpressionInfo");
        if (info == nullptr)
            continue;
        element->appendChild(info);
        const CText conjunction = FixedFieldText(row.conjunction, TExpressionRec::kFieldSize);
        if (!conjunction.IsEmpty())
            info->setAttribute("Conjunction", MakeStdString(conjunction));
        info->setAttribute("Operator", MakeStdString(FixedFieldText(row.operatorCode,
                                                                    TExpressionRec::kFieldSize)));
        WriteTextElement(document, info, "ExpLeft",
                         FixedFieldText(row.expLeft, TExpressionRec::kFieldSize));
        WriteTextElement(document, info, "ExpRight",
                         FixedFieldText(row.expRight, TExpressionRec::kFieldSize));
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

// Makes one row of each ExpressionInfo child, in document order, and adds it behind the rows
// already held. The last call goes to TQuerySpecification and not to TConditionAction, as the
// condition has been read here.
uint16_t TWhileSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                      dom::Node* outputScope, dom::Node* dataSourceScope,
                                      const TNameMangler& mangler) {
    ReadChildText(element, "Expression", expression_);
    TChildElementIterator infos(element, "ExpressionInfo");
    for (dom::Element* info = infos.First(); info != nullptr; info = infos.Next()) {
        TExpressionRec row = EmptyExpressionRow();
        StoreFixedField(row.conjunction, TExpressionRec::kFieldSize,
                        MakeText(info->getAttribute("Conjunction")));
        StoreFixedField(row.operatorCode, TExpressionRec::kFieldSize,
                        MakeText(info->getAttribute("Operator")));
        CText text;
        ReadChildText(info, "ExpLeft", text);
        StoreFixedField(row.expLeft, TExpressionRec::kFieldSize, text);
        ReadChildText(info, "ExpRight", text);
        StoreFixedField(row.expRight, TExpressionRec::kFieldSize, text);
        expressionInfo_.AppendRow(row);
    }
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- For ---

TForSpecification::TForSpecification() {
    SetKind(kKindFor);
}

TForSpecification::~TForSpecification() = default;

// Builds a line in the manner of a C loop from the raw texts, tags unexpanded. Variable i, start
// 1, stop 10, increment 1 and direction 1 give "for( i=1; i<=10; i++ )"; start 10, stop 1,
// increment 2 and direction -1 give "for( i=10; i>=1; i-=2 )".
void TForSpecification::GetSummary(CText& out) {
    const bool up = direction_ >= 1;
    out.AssignString("for( ");
    out.AppendText(loopVariable_);
    out.AppendChar('=');
    out.AppendText(start_);
    out.AppendString("; ");
    out.AppendText(loopVariable_);
    out.AppendString(up ? "<=" : ">=");
    out.AppendText(stop_);
    out.AppendString("; ");
    out.AppendText(loopVariable_);
    if (increment_ == "1") {
        out.AppendString(up ? "++" : "--");
    } else {
        out.AppendString(up ? "+=" : "-=");
        out.AppendText(increment_);
    }
    out.AppendString(" )");
}

TQuerySpecification* TForSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TForSpecification;
    if (auto* copy = dynamic_cast<TForSpecification*>(target); copy != nullptr && copy != this) {
        copy->start_.AssignText(start_);
        copy->direction_ = direction_;
        copy->increment_.AssignText(increment_);
        copy->stop_.AssignText(stop_);
        copy->loopVariable_.AssignText(loopVariable_);
    }
    return TQuerySpecification::Clone(target);
}

bool TForSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TForSpecification*>(other);
    return that != nullptr && start_.EqualsCase(that->start_, true) &&
           increment_.EqualsCase(that->increment_, true) && stop_.EqualsCase(that->stop_, true) &&
           loopVariable_.EqualsCase(that->loopVariable_, true) && direction_ == that->direction_;
}

uint16_t TForSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                      uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagForStart:
            return ReadTextChunk(file, tag, offset, length, start_);
        case kTagForDirection: {
            // The direction travels as an unsigned number and is turned back here, so -1 is read
            // as 4294967295. A failed read leaves the old direction.
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            if (status == 0)
                direction_ = int32_t(value);
            return status;
        }
        case kTagForIncrement:
            return ReadTextChunk(file, tag, offset, length, increment_);
        case kTagForStop:
            return ReadTextChunk(file, tag, offset, length, stop_);
        case kTagForVariable:
            return ReadTextChunk(file, tag, offset, length, loopVariable_);
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TForSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagForStart, start_);
    out.Int32(kTagForDirection, uint32_t(direction_));
    out.Text(kTagForIncrement, increment_);
    out.Text(kTagForStop, stop_);
    out.Text(kTagForVariable, loopVariable_);
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

// Name, increment and stop are expanded anew on each pass, so a stop that depends on a variable
// can move while the loop runs. The name has to expand to the same text throughout, or the step
// reads another variable than the one set before.
TActionNode* TForSpecification::Execute(TActionNode* previous, IActionRequest* request, int32_t*,
                                        CText*, CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    if (IsBreakNode(previous) || request == nullptr)
        return node->parent;
    CText name(loopVariable_);
    Expand(request, name);
    int32_t value;
    // A previous node directly below this one is the body container, so a pass has ended. Anything
    // else counts as an entry and starts over, as when an outer loop comes round again.
    if (previous != nullptr && previous->parent == node) {
        // The body has run: step the variable.
        CText current;
        // The value comes from the variable, so an assignment to it in the body changes where the
        // loop goes on.
        request->GetVariableText(name, kLocalScope, current);
        CText increment(increment_);
        Expand(request, increment);
        // Unsigned arithmetic makes an overflow wrap instead of being undefined, and it handles
        // counting down as well: direction -1 is 4294967295, and times an increment of 2 plus a
        // current value of 10 this gives 8 in 32 bits.
        value = int32_t(uint32_t(LoopNumber(current)) +
                        uint32_t(direction_) * uint32_t(LoopNumber(increment)));
        CText text;
        text.AssignNumber(value);
        request->AssignVariable(name, kLocalScope, text);
    } else {
        // Entered: the variable takes the start text itself, not its number.
        CText start(start_);
        // Counting up by 1 from "007", the first pass sees "007" in the variable while 7 is
        // compared, and the next pass sees "8".
        Expand(request, start);
        value = LoopNumber(start);
        request->AssignVariable(name, kLocalScope, start);
    }
    CText stop(stop_);
    Expand(request, stop);
    const int32_t limit = LoopNumber(stop);
    // The limit itself still runs: from 1 to 3 by 1 the body sees 1, 2 and 3, and 4 stays in the
    // variable afterwards. A start already past the stop runs no pass, and direction 0 fits
    // neither side and leaves at once.
    if ((direction_ > 0 && value <= limit) || (direction_ < 0 && value >= limit))
        return node->firstChild;
    return node->parent;
}

// Gives a loop without a variable a name of its own, because Execute keeps its position there and
// nested loops must not share it. The name then belongs to the object, so WriteXML and WriteChunks
// store it too.
bool TForSpecification::ValidateStructure(IActionFile*) {
    if (loopVariable_.IsEmpty()) {
        // One counter serves the For objects of the whole process, hence the atomic type even
        // though a single action is used by one thread at a time. The first name is "__loop_var1".
        static std::atomic<uint32_t> generated{0};
        loopVariable_.AssignString("__loop_var");
        loopVariable_.AppendUnsigned(++generated);
    }
    return treeNode_ != nullptr && IsContainerNode(treeNode_->firstChild);
}

bool TForSpecification::IsLoop() {
    return true;
}

void TForSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[For Loop Action] ");
    suffix.Clear();
}

// The base class's ids come first. At their end the walk crosses over to the loop variable, and an
// id the base class does not know is stepped on by one within the own range. The own ids therefore
// have to follow one another without gaps.
int32_t TForSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    if (step == kPropertyEnd) {
        id = kPropertyLoopVariable;
        index = 0;
        return kPropertyFound;
    }
    if (id >= kPropertyLoopVariable && id < kPropertyIncrement) {
        ++id;
        index = 0;
        return kPropertyFound;
    }
    return id == kPropertyIncrement ? kPropertyEnd : kPropertyNotMine;
}

bool TForSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    return TQuerySpecification::IsValidPropertyId(id, index) ||
           (id >= kPropertyLoopVariable && id <= kPropertyIncrement);
}

int32_t TForSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyLoopVariable:
            out.AssignText(loopVariable_);
            return kPropertyFound;
        case kPropertyStart:
            out.AssignText(start_);
            return kPropertyFound;
        case kPropertyStop:
            out.AssignText(stop_);
            return kPropertyFound;
        case kPropertyIncrement:
            out.AssignText(increment_);
            return kPropertyFound;
        default:
            return TQuerySpecification::GetPropertyText(out, id, index);
    }
}

int32_t TForSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    switch (id) {
        case kPropertyLoopVariable:
            loopVariable_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyStart:
            start_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyStop:
            stop_.AssignText(text);
            return kPropertyNotMine;
        case kPropertyIncrement:
            increment_.AssignText(text);
            return kPropertyNotMine;
        default:
            return TQuerySpecification::SetPropertyText(text, id, index);
    }
}

dom::Element* TForSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                          dom::Node* actionParent, dom::Node* outputParent,
                                          dom::Node* dataSourceParent,
                                          const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ForAction");
        if (element == nullptr)
            return nullptr;
    }
    WriteTextElement(document, element, "Start", start_);
    WriteTextElement(document, element, "Stop", stop_);
    WriteTextElement(document, element, "Increment", increment_);
    if (!loopVariable_.IsEmpty())
        WriteTextElement(document, element, "LoopVariable", loopVariable_);
    TQuerySpecification::WriteXML(document, element, actionParent, outputParent, dataSourceParent,
                                  mangler);
    element->setAttribute("Direction", direction_ > 0 ? "Up" : "Down");
    return element;
}

uint16_t TForSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                    dom::Node* outputScope, dom::Node* dataSourceScope,
                                    const TNameMangler& mangler) {
    ReadChildText(element, "LoopVariable", loopVariable_);
    ReadChildText(element, "Start", start_);
    ReadChildText(element, "Stop", stop_);
    ReadChildText(element, "Increment", increment_);
    // A missing attribute means counting up. A word other than Up or Down stops the reading here,
    // before the base class has read its part, though the four texts above are already taken over.
    const std::string direction = element != nullptr ? element->getAttribute("Direction") : "";
    if (direction.empty() || direction == "Up")
        direction_ = 1;
    else if (direction == "Down")
        direction_ = -1;
    else
        return kActionStructureCorrupt;
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Objects Loop ---

TObjectsLoopSpecification::TObjectsLoopSpecification() {
    SetKind(kKindObjectsLoop);
}

TObjectsLoopSpecification::~TObjectsLoopSpecification() = default;

// Ties a property id to its field for Clone, IsEqual and the property methods. Clone and IsEqual
// use the result for the whole range from kPropertyObjectScope to kPropertyStop without a null
// test, so an id added inside that range needs a case here.
CText* TObjectsLoopSpecification::Member(int32_t id) {
    switch (id) {
        case kPropertyObjectScope:
            return &objectScope_;
        case kPropertyObjectName:
            return &objectName_;
        case kPropertyItemScope:
            return &itemScope_;
        case kPropertyItemName:
            return &itemName_;
        case kPropertyStart:
            return &start_;
        case kPropertyStop:
            return &stop_;
        default:
            return nullptr;
    }
}

// Uses the raw texts: object orders and item row, both in scope Request, with start 1 and stop 5
// give "Request$orders; Request$row; Limits:( 1, 5)".
void TObjectsLoopSpecification::GetSummary(CText& out) {
    out.AssignText(objectScope_);
    out.AppendChar('$');
    out.AppendText(objectName_);
    out.AppendString("; ");
    out.AppendText(itemScope_);
    out.AppendChar('$');
    out.AppendText(itemName_);
    out.AppendString("; Limits:( ");
    out.AppendText(start_);
    out.AppendString(", ");
    out.AppendText(stop_);
    out.AppendChar(')');
}

TQuerySpecification* TObjectsLoopSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TObjectsLoopSpecification;
    if (auto* copy = dynamic_cast<TObjectsLoopSpecification*>(target);
        copy != nullptr && copy != this) {
        for (int32_t id = kPropertyObjectScope; id <= kPropertyStop; ++id)
            copy->Member(id)->AssignText(*Member(id));
    }
    return TQuerySpecification::Clone(target);
}

bool TObjectsLoopSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TObjectsLoopSpecification*>(other);
    if (that == nullptr)
        return false;
    for (int32_t id = kPropertyObjectScope; id <= kPropertyStop; ++id) {
        if (!Member(id)->EqualsCase(*that->Member(id), true))
            return false;
    }
    return true;
}

// The way out once BeginEnumeration has succeeded: closes the enumeration, clears the request's
// loop mark and answers with the parent. A failure to close is reported but does not change where
// the walk goes. treeNode_ is used without a test, so the caller must have checked it.
TActionNode* TObjectsLoopSpecification::Finish(IActionRequest* request,
                                               MetaObj::CMetaObject* object,
                                               const CText& objectName) {
    const uint32_t status = object->EndEnumeration();
    if (status != 0)
        request->ReportError(request->MapObjectStatusToError(status), &objectName);
    request->SetInLoop(false);
    return treeNode_->parent;
}

// Fetches one element per call and stores it in the item variable before the body is entered.
// Failures of the object are reported under its expanded name and the walk goes on behind the
// loop. A variable that holds no object, or one that is not a collection, is passed over without a
// report.
TActionNode* TObjectsLoopSpecification::Execute(TActionNode* previous, IActionRequest* request,
                                                int32_t*, CText*, CText*) {
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    if (IsBreakNode(previous) || request == nullptr)
        return node->parent;
    CText objectName(objectName_), objectScope(objectScope_), itemName(itemName_),
        itemScope(itemScope_), start(start_), stop(stop_);
    for (CText* text : {&objectName, &objectScope, &itemName, &itemScope, &start, &stop})
        Expand(request, *text);
    const long first = LongOf(start);
    const long last = LongOf(stop);

    MetaObj::CMetaObject* object = request->GetObjectFromVariable(objectName, objectScope);
    if (object == nullptr || !object->IsCollection())
        return node->parent;
    const auto report = [&](uint32_t status) {
        request->ReportError(request->MapObjectStatusToError(status), &objectName);
    };
    uint32_t status = object->BeginEnumeration();
    // Nothing was opened, so there is nothing for Finish to close. Errors after this point leave
    // through Finish.
    if (status != 0) {
        report(status);
        return node->parent;
    }
    uint32_t count = 0;
    status = object->GetElementCount(&count);
    if (status != 0) {
        report(status);
        return Finish(request, object, objectName);
    }
    request->SetInLoop(true);

    // Item row keeps its counter in row__cnt in the local scope. Nested loops need different item
    // names, since they would otherwise overwrite each other's counter.
    CText counterName(itemName);
    counterName.AppendString("__cnt");
    long current = 0;
    // Start counts from 1 and the position from 0: on entry a start of 3 skips two elements and
    // sets the position to 2. A start that is empty, 0 or negative skips nothing and begins at
    // position 0.
    if (previous == nullptr || previous->parent != node) {
        if (first > 0) {
            status = object->SkipElements(uint32_t(first - 1));
            if (status != 0) {
                report(status);
                return Finish(request, object, objectName);
            }
            current = first - 1;
        }
    } else {
        CText counter;
        request->GetVariableText(counterName, kLocalScope, counter);
        // The stored counter is the position of the pass that has just ended, so this pass is one
        // further on.
        current = LongOf(counter) + 1;
    }
    CText counterText;
    counterText.AssignNumber(current);
    request->AssignVariable(counterName, kLocalScope, counterText);

    MetaObj::CItemList items;
    uint32_t delivered = 0;
    // Asks for a single element. Getting none is no error here: the item variable keeps what it
    // had, and the bound below decides whether the body runs.
    status = object->NextElement(&items, 1, &delivered);
    if (status == 0 && delivered > 0 && !items.empty())
        request->StoreItemInVariable(items.front(), itemName, itemScope);
    // The elements go back to the handler that made them.
    for (MetaObj::CMetaObjectItem* item : items) {
        if (item != nullptr) {
            item->DropReference();
            object->FreeItem(nullptr, item);
        }
    }
    // The status is looked at only after this clean-up, so elements delivered along with an error
    // are given back too.
    items.clear();
    if (status != 0) {
        report(status);
        return Finish(request, object, objectName);
    }

    // The body runs while the position is below this bound. A stop that is empty, 0 or beyond the
    // collection means the element count. With 10 elements, start 3 and stop 5 run positions 2, 3
    // and 4. With start 7 and stop 5 the bound is raised to 7, so position 6 still runs once. A
    // negative stop without a start gives bound 0 and no pass.
    long bound = last;
    if (bound > long(count) || bound == 0)
        bound = long(count);
    if (first > bound)
        bound = first;
    if (current < bound)
        return node->firstChild;
    return Finish(request, object, objectName);
}

bool TObjectsLoopSpecification::ValidateStructure(IActionFile*) {
    return treeNode_ != nullptr && IsContainerNode(treeNode_->firstChild);
}

bool TObjectsLoopSpecification::IsLoop() {
    return true;
}

void TObjectsLoopSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Objects Loop Action] ");
    suffix.Clear();
}

int32_t TObjectsLoopSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    // Same crossing as in For: once the base class's ids are used up, the own range begins with
    // the object scope.
    if (step == kPropertyEnd) {
        id = kPropertyObjectScope;
        index = 0;
        return kPropertyFound;
    }
    if (id >= kPropertyObjectScope && id < kPropertyStop) {
        ++id;
        index = 0;
        return kPropertyFound;
    }
    // The walk ends at 805 with the answer for an id of another class.
    return kPropertyNotMine;
}

bool TObjectsLoopSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // An own id is valid when Member knows it, whatever the index.
    return TQuerySpecification::IsValidPropertyId(id, index) || Member(id) != nullptr;
}

int32_t TObjectsLoopSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (const CText* member = Member(id)) {
        out.AssignText(*member);
        return kPropertyFound;
    }
    return TQuerySpecification::GetPropertyText(out, id, index);
}

int32_t TObjectsLoopSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (CText* member = Member(id)) {
        member->AssignText(text);
        return kPropertyNotMine;
    }
    return TQuerySpecification::SetPropertyText(text, id, index);
}

dom::Element* TObjectsLoopSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                                  dom::Node* actionParent, dom::Node* outputParent,
                                                  dom::Node* dataSourceParent,
                                                  const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ObjectsLoopAction");
        if (element == nullptr)
            return nullptr;
    }
    // The two scopes are written even when empty, names and limits only when they have a text.
    WriteTextElement(document, element, "ObjectScope", objectScope_);
    if (!objectName_.IsEmpty())
        WriteTextElement(document, element, "ObjectName", objectName_);
    WriteTextElement(document, element, "ItemScope", itemScope_);
    if (!itemName_.IsEmpty())
        WriteTextElement(document, element, "ItemName", itemName_);
    if (!start_.IsEmpty())
        WriteTextElement(document, element, "Start", start_);
    if (!stop_.IsEmpty())
        WriteTextElement(document, element, "Stop", stop_);
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TObjectsLoopSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                            dom::Node* outputScope, dom::Node* dataSourceScope,
                                            const TNameMangler& mangler) {
    ReadChildText(element, "ObjectScope", objectScope_);
    ReadChildText(element, "ObjectName", objectName_);
    ReadChildText(element, "ItemScope", itemScope_);
    ReadChildText(element, "ItemName", itemName_);
    ReadChildText(element, "Start", start_);
    ReadChildText(element, "Stop", stop_);
    ReplaceLocalScope(objectScope_);
    ReplaceLocalScope(itemScope_);
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Break ---

TBreakSpecification::TBreakSpecification() : targetLoop_(TActionNode::EndNode()) {
    // Until ValidateStructure finds a target, targetLoop_ is the end node, so Execute never
    // answers with null merely because the node was not validated.
    SetKind(kKindBreak);
}

TBreakSpecification::~TBreakSpecification() = default;

TQuerySpecification* TBreakSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TBreakSpecification;
    if (auto* copy = dynamic_cast<TBreakSpecification*>(target); copy != nullptr && copy != this) {
        // The pointer is copied as it is, so the copy refers to the source's loop until its own
        // ValidateStructure succeeds.
        copy->targetLoop_ = targetLoop_;
        copy->loopLabel_.AssignText(loopLabel_);
    }
    return TQuerySpecification::Clone(target);
}

// The target is left out of the comparison. It follows from the label and the place in the tree,
// so Breaks with the same label can be equal while they leave different loops.
bool TBreakSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TBreakSpecification*>(other);
    return that != nullptr && loopLabel_.EqualsCase(that->loopLabel_, true);
}

uint16_t TBreakSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                        uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag == kTagBreakLabel)
        return ReadTextChunk(file, tag, offset, length, loopLabel_);
    return TQuerySpecification::ReadChunk(file, tag, offset, length);
}

uint16_t TBreakSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagBreakLabel, loopLabel_);
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

// Answers with the loop node itself, not with what follows it. The Execute of a While or For then
// gets this Break as the previous node and answers with its parent, which is what leaves the loop.
TActionNode* TBreakSpecification::Execute(TActionNode*, IActionRequest*, int32_t*, CText*, CText*) {
    return targetLoop_;
}

// Climbs towards the root and takes the first For, While or Group whose name equals the label, or
// the nearest one if the label is empty. With a While "inner" inside a For "outer", the label
// "outer" passes the While and finds the For. Nodes without a specification are climbed past.
// Without a match the Break is refused and targetLoop_ stays as it was.
bool TBreakSpecification::ValidateStructure(IActionFile*) {
    if (treeNode_ == nullptr)
        return false;
    for (TActionNode* node = treeNode_->parent; node != nullptr && !node->IsRoot();
         node = node->parent) {
        TQuerySpecification* spec = node->specification;
        if (spec == nullptr)
            continue;
        const ActionKind kind = spec->GetKind();
        if (kind != kKindFor && kind != kKindWhile && kind != kKindGroup)
            continue;
        if (loopLabel_.IsEmpty() || spec->GetName() == loopLabel_) {
            targetLoop_ = node;
            return true;
        }
    }
    return false;
}

void TBreakSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Break Action] ");
    suffix.Clear();
}

dom::Element* TBreakSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                            dom::Node* actionParent, dom::Node* outputParent,
                                            dom::Node* dataSourceParent,
                                            const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "BreakAction");
        if (element == nullptr)
            return nullptr;
    }
    // Written even when empty, which stands for the nearest enclosing target.
    element->setAttribute("LoopLabel", MakeStdString(loopLabel_));
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TBreakSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                      dom::Node* outputScope, dom::Node* dataSourceScope,
                                      const TNameMangler& mangler) {
    // Cleared first, so that without an element no label from earlier use remains.
    loopLabel_.Clear();
    if (element != nullptr)
        loopLabel_.AssignText(MakeText(element->getAttribute("LoopLabel")));
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
