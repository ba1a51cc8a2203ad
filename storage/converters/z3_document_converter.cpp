/*
 * Rewrites an older document's action tree in place: tags in texts are converted, legacy returns,
 * gotos and branches become Stop, Branch and If actions, and their outputs and assignments move
 * into actions of their own. Convert drives it: one walk converts texts and collects the legacy
 * nodes in returns_ and branches_, four passes then restructure the tree, and the file's default
 * data source is cleared last. The passes share branches_, whose records must point at live
 * actions, because InsertBefore and ReplaceAction retarget jumps through them. Jumps go by action
 * name, so names made here are checked against the tree.
 */
#include "storage/converters/z3_document_converter.h"

#include <cstring>
#include <memory>
#include <vector>

#include "model/action_kind.h"
#include "model/action_xml.h"
#include "model/assign_action.h"
#include "model/block_actions.h"
#include "model/engine_seams.h"
#include "model/jump_actions.h"
#include "model/legacy_branch_actions.h"
#include "model/query_specification.h"
#include "model/search_action.h"
#include "model/source_specification.h"
#include "storage/converters/conversion_services.h"
#include "storage/converters/z3_tags_converter.h"
#include "storage/zelta_file.h"

namespace {

constexpr uint32_t kOperatorNone = MakeKind("none");
constexpr uint32_t kOperatorEmpty = MakeKind("iemp");
constexpr uint32_t kOperatorNotEmpty = MakeKind("nemp");

// For <@COL 3> the pair gives <@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 3]>: the group keeps the
// column number, and the row index is the number of rows, which picks the last row.
const char kColumnPattern[] = "<@COL[[:space:]]+([0-9]+)[[:space:]]*>";
const char kColumnTemplate[] = "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, \\1]>";

const char kBranchNote[] =
    "Branch conditions use variables altered in assignments now performed _before_ conditions";

// The extra value of a note: a 32-bit value cannot carry an action on this platform, and no
// reader of the queue resolves one, so the notes carry 0.
constexpr uint32_t kNoContext = 0;

CText NameOf(const TQuerySpecification* spec) {
    return spec->GetName();
}

CText ParentNameOf(const TQuerySpecification* spec) {
    CText out;
    spec->GetParentName(out);
    return out;
}

void CopyComments(const TQuerySpecification* from, TQuerySpecification* to) {
    CText comments;
    from->GetComments(comments);
    to->SetComments(comments);
}

// Counts the siblings in front of the node. The node must have a parent, which is why Convert
// keeps the top of the tree out of the lists that lead here.
uint32_t IndexAmongSiblings(const TActionNode* node) {
    uint32_t index = 0;
    for (const TActionNode* child = node->parent->firstChild; child != nullptr && child != node;
         child = child->nextSibling) {
        ++index;
    }
    return index;
}

TActionNode* AttachNode(TQuerySpecification* spec) {
    auto* node = new TActionNode(spec);
    spec->SetTreeNode(node);
    return node;
}

// The names are inserted into a regular expression: their own metacharacters stand for
// themselves there.
CText EscapeForPattern(const CText& name) {
    CText out;
    for (uint32_t i = 0; i < name.GetCharCount(); ++i) {
        const char c = name.GetString()[i];
        if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr)
            out.AppendChar('\\');
        out.AppendChar(c);
    }
    return out;
}

bool StartsWithExactly(const CText& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.GetCharCount() >= n && std::strncmp(text.GetString(), prefix, n) == 0;
}

// The operator code of a legacy condition's operator text, lower-cased as the engine reads it.
uint32_t OperatorCodeOf(const CText& operatorText) {
    // Only the first four characters count, and a short text is padded with blanks: "GT" is packed
    // as G, T, blank, blank and then lower-cased.
    uint32_t code = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const char c = i < operatorText.GetCharCount() ? operatorText.GetString()[i] : ' ';
        code = (code << 8) | uint8_t(c);
    }
    return LowerFourCC(code);
}

// An empty operator and the operator "none" both mean that there is no condition; MakeIfAction
// then builds no If.
bool HasCondition(const TConditionRec& condition) {
    const CText op = FixedFieldText(condition.operatorText, TConditionRec::kFieldSize);
    return !op.IsEmpty() && OperatorCodeOf(op) != kOperatorNone;
}

}  // namespace

// --- Z2Branch ---

void Z2Branch::GetTargetName(CText& out) const {
    // A record first points at a legacy node and, once ConvertBranches has been there, at its
    // replacement. Both classes are therefore tried, and out stays empty for a null or any other
    // action.
    out.Clear();
    if (spec_ == nullptr)
        return;
    if (auto* branch = dynamic_cast<TBranchSpecification*>(spec_)) {
        out.AssignText(branch->GetActionName());
        return;
    }
    if (auto* node = dynamic_cast<TControlFlowSpecification*>(spec_))
        out.AssignText(node->GetTargetName());
}

void Z2Branch::SetTargetName(const CText& name) {
    if (auto* branch = dynamic_cast<TBranchSpecification*>(spec_)) {
        branch->SetActionName(name);
        return;
    }
    if (auto* node = dynamic_cast<TControlFlowSpecification*>(spec_))
        node->SetTargetName(&name);
}

// --- CZ3DocumentConverter ---

CZ3DocumentConverter::CZ3DocumentConverter(MessageQueue* queue) : CConverter(queue) {}

CZ3DocumentConverter::~CZ3DocumentConverter() = default;

// Returns 0 on success and for a null file, kAlreadyConverted or kNoConversionServices before the
// file is changed, or the status of a failed property walk. In that last case the texts converted
// so far stay converted, and neither the tree passes nor the clearing of the default data source
// run.
int32_t CZ3DocumentConverter::Convert(TZeltaFile* file) {
    nameCounter_ = 0;
    returns_.clear();
    branches_.clear();
    file_ = file;
    if (file == nullptr)
        return 0;
    if (file->GetVersion() == kVersionConverted)
        return kAlreadyConverted;
    // Without the services ReplaceMatches and ContainsMatch just answer false, and column tags
    // would stay unconverted without any sign of it, so the conversion does not start.
    if (GetConversionServices() == nullptr)
        return kNoConversionServices;

    TSourceDescriptor defaultDescriptor;
    // The default has to be read up front: the walk copies it into actions, and
    // ClearDefaultDataSource empties the file's fields at the end.
    GetDefaultDescriptor(&defaultDescriptor);
    if (TActionNode* root = file->GetActionTree()) {
        CZ3TagsConverter tags(GetQueue());
        for (TActionNode* node = root; node != nullptr;
             node = TActionNode::NextPreOrder(node, root)) {
            TQuerySpecification* spec = node->specification;
            if (spec == nullptr)
                continue;
            spec->SetTreeNode(node);
            // The top of the tree has no level to place actions beside it.
            if (!node->IsRoot() && IsBranchNode(spec))
                branches_.emplace_back(spec);
            else if (!node->IsRoot() && IsReturnNode(spec))
                returns_.push_back(spec);
            const int32_t status = ConvertActionTexts(spec, tags, defaultDescriptor);
            if (status != 0)
                return status;
        }
        // The order matters. Returns and branches give up their assignments to actions placed
        // before them; were MoveAssignments to run first, it would put those behind the node.
        // ConvertBranches comes last because it deletes the branch nodes whose outputs,
        // assignments and conditions MoveBranchOutputs reads.
        ConvertReturns();
        MoveBranchOutputs();
        MoveAssignments();
        ConvertBranches();
    }
    ClearDefaultDataSource();
    return 0;
}

void CZ3DocumentConverter::GetDefaultDescriptor(TSourceDescriptor* descriptor) {
    if (descriptor == nullptr)
        return;
    *descriptor = TSourceDescriptor();
    if (file_ == nullptr)
        return;
    descriptor->kind = file_->GetDataSourceKind();
    file_->GetHost(descriptor->host);
    file_->GetDatabase(descriptor->database);
    // The actions that used the default read its DBMS from the file, which is cleared.
    file_->GetDBMS(descriptor->dbms);
    file_->GetDataSourceName(descriptor->dataSourceName);
    file_->GetUserName(descriptor->userName);
    file_->GetPassword(descriptor->password);
    NormalizeDescriptor(*descriptor);
}

int32_t CZ3DocumentConverter::ConvertActionTexts(TQuerySpecification* action,
                                                 CZ3TagsConverter& tags,
                                                 const TSourceDescriptor& defaultDescriptor) {
    const ActionKind kind = action->GetKind();
    if (!IsBranchNode(action) && !IsReturnNode(action) && IsDataSourceActionKind(kind)) {
        if (auto* source = dynamic_cast<TSourceSpecification*>(action)) {
            // The file's default is about to be cleared, so an action that used it, or whose own
            // settings match it, gets the default written into itself. Both sides are normalized
            // first, as the comparison includes the derived data source name.
            TSourceDescriptor own = source->Descriptor();
            NormalizeDescriptor(own);
            source->SetSourceDescriptor(
                CompareDescriptors(own, defaultDescriptor) == 0 ? defaultDescriptor : own);
        }
    }

    CSearchColumnArray columns;
    auto* search = dynamic_cast<TSearchSpecification*>(action);
    if (IsColumnActionKind(kind) && search != nullptr) {
        search->GetSearchColumns(columns);
        // tags is given the address of a local array, which is why it is set back to null before
        // this method returns.
        tags.SetColumns(&columns);
    } else {
        tags.SetColumns(nullptr);
    }

    int32_t id = 0;
    int32_t index = 0;
    int32_t step = action->FirstPropertyId(id, index);
    while (step == TQuerySpecification::kPropertyFound) {
        // A secret is never handed to the tags rules.
        if (!action->IsSecretProperty(id, index)) {
            CText text;
            action->GetPropertyText(text, id, index);
            if (!text.IsEmpty()) {
                CText converted(text);
                tags.Convert(&converted);
                if (!converted.EqualsCase(text, true))
                    action->SetPropertyText(converted, id, index);
            }
        }
        step = action->NextPropertyId(id, index);
    }
    tags.SetColumns(nullptr);
    // The walks of the Presentation and Objects Loop actions end by answering that their last id
    // is not theirs: that is their end too, not a failure.
    if (step == TQuerySpecification::kPropertyEnd || step == TQuerySpecification::kPropertyNotMine)
        return 0;
    return step;
}

// The suffix survives the first cut to kMaxNameLength because the name is shortened to make room
// for it. A taken name then gets a number: with "Login_HTML" in use and nameCounter_ at 0 the
// result is "Login_HTML1". The counter runs on across calls within one conversion, so numbers may
// skip for a given name.
CText CZ3DocumentConverter::MakeUniqueName(const CText& name, const char* suffix) {
    const uint32_t suffixLength = uint32_t(std::strlen(suffix));
    const uint32_t room = suffixLength < kMaxNameLength ? kMaxNameLength - suffixLength : 0;
    CText base = name.Left(room);
    base.AppendString(suffix);
    base = base.Left(kMaxNameLength);
    CText candidate(base);
    while (NameInUse(candidate)) {
        ++nameCounter_;
        CText number;
        number.AssignUnsigned(nameCounter_);
        candidate = base.Left(kMaxNameLength - number.GetCharCount());
        candidate.AppendText(number);
    }
    return candidate;
}

bool CZ3DocumentConverter::NameInUse(const CText& name) const {
    TActionNode* root = file_ != nullptr ? file_->GetActionTree() : nullptr;
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        if (node->specification != nullptr && node->specification->GetName().Equals(name))
            return true;
    }
    return false;
}

// Returns null when all three outputs are empty, so callers insert nothing. Otherwise the new
// action belongs to the caller until it is placed in the tree. The outputs on the source action
// are not cleared; both callers' nodes are replaced by the end of the conversion.
TQuerySpecification* CZ3DocumentConverter::MakeResultsAction(TQuerySpecification* action) {
    CText results, noResults, error;
    action->GetResultsOutput(results);
    action->GetNoResultsOutput(noResults);
    action->GetErrorOutput(error);
    if (results.IsEmpty() && noResults.IsEmpty() && error.IsEmpty())
        return nullptr;
    auto* out = new TNullSpecification;
    out->SetOwnerFile(file_);
    out->SetName(MakeUniqueName(NameOf(action), "_HTML"));
    out->SetResultsOutput(&results);
    out->SetNoResultsOutput(&noResults);
    out->SetErrorOutput(&error);
    return out;
}

// Turns the action's assignments into one Assign action and empties the list; an action without
// assignments gives null. Records named doc$results become a separate action, handed back through
// purge. If there was no other record, the Assign action is still returned, without items. The
// caller owns both results until they are in the tree.
TAssignSpecification* CZ3DocumentConverter::MakeAssignAction(TQuerySpecification* action,
                                                             TQuerySpecification** purge,
                                                             bool rewriteColumns,
                                                             std::vector<CText>* movedNames) {
    *purge = nullptr;
    CGlobalAssignmentArray& list = action->Assignments();
    if (list.GetCount() == 0)
        return nullptr;
    auto* assign = new TAssignSpecification;
    assign->SetOwnerFile(file_);
    assign->SetName(MakeUniqueName(NameOf(action), "_Assigns"));
    CZ3TagsConverter tags(GetQueue());

    CGlobalAssignmentArray records;
    bool purges = false;
    CText purgeValue;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const TGlobalAssignmentRec& record = list.GetRecord(i);
        CText lowered(record.name);
        lowered.MakeLower();
        lowered.TrimRight();
        if (lowered.EqualsCase(CText("doc$results"), true)) {
            // A later record of this name overwrites the value, so several of them yield one purge
            // action with the last value.
            purgeValue.AssignText(record.value);
            purges = true;
            continue;
        }
        if (StartsWithExactly(lowered, "sys$")) {
            CText message("Assignment to system variable ");
            message.AppendText(record.name);
            message.AppendString(" encountered in action ");
            message.AppendText(NameOf(action));
            message.AppendString(
                ". Such assignments now require that the user-scope configPasswd "
                "configuration variable be set properly in order to work upon execution. "
                "See Appendix C of the User's Guide for more information.");
            Report(kNoteSystemAssignment, message, kNoContext);
        }
        if (movedNames != nullptr)
            movedNames->push_back(record.name);
        CText name(record.name);
        CText value(record.value);
        tags.Convert(&name);
        tags.Convert(&value);
        // The assignment leaves the action whose columns it names, so column tags are rewritten to
        // read the column from resultSet. The pattern is applied to the already converted text.
        if (rewriteColumns) {
            ReplaceMatches(name, kColumnPattern, kColumnTemplate);
            ReplaceMatches(value, kColumnPattern, kColumnTemplate);
        }
        records.Append(name, value);
    }

    CText text;
    BuildAssignItems(records, assign, text);
    assign->SetResultsOutput(&text);
    list.FreeElements();

    if (purges) {
        auto* purgeAction = new TNullSpecification;
        purgeAction->SetOwnerFile(file_);
        purgeAction->SetName(MakeUniqueName(NameOf(action), "_Purge"));
        CText output("<@PURGERESULTS>");
        output.AppendText(purgeValue);
        purgeAction->SetResultsOutput(&output);
        *purge = purgeAction;
    }
    return assign;
}

// Each record is stored twice: as an item of the action, and as a tag in text, which becomes the
// action's results output. A record named x gives <@ASSIGN NAME=x VALUE=...> with the value passed
// through QuoteValue. Keep both forms in step when changing either.
void CZ3DocumentConverter::BuildAssignItems(CGlobalAssignmentArray& records,
                                            TAssignSpecification* assign, CText& text) {
    text.Clear();
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        const TGlobalAssignmentRec& record = records.GetRecord(i);
        CText name(record.name);
        CZ3TagsConverter::MapSpecialVariables(name);
        auto* item = new TAssignItem;
        StoreFixedField(item->name, 128, name);
        item->value.AssignText(record.value);
        StoreFixedField(item->scope, TAssignItem::kScopeSize, CText("Default"));
        assign->AssignItems()->AppendItem(item);

        text.AppendString("<@ASSIGN NAME=");
        text.AppendText(name);
        text.AppendString(" VALUE=");
        text.AppendText(QuoteValue(record.value));
        text.AppendChar('>');
    }
}

// Builds the If for a legacy condition, or returns null when the node has none. The condition ends
// up in two forms, a row with left side, operator and right side, and an expression composed from
// the same parts. ConvertBranches adds the containers and the jump.
TQuerySpecification* CZ3DocumentConverter::MakeIfAction(TQuerySpecification* node) {
    auto* flow = dynamic_cast<TControlFlowSpecification*>(node);
    if (flow == nullptr)
        return nullptr;
    TConditionRec condition;
    flow->GetCondition(condition);
    if (!HasCondition(condition))
        return nullptr;

    CText ifName("If_");
    ifName.AppendText(NameOf(node));
    auto* check = new TIfSpecification;
    check->SetOwnerFile(file_);
    check->SetName(MakeUniqueName(ifName, ""));

    CText left = FixedFieldText(condition.left, TConditionRec::kFieldSize);
    CText right = FixedFieldText(condition.right, TConditionRec::kFieldSize);
    CText op = FixedFieldText(condition.operatorText, TConditionRec::kFieldSize);
    CZ3TagsConverter tags(GetQueue());
    tags.Convert(&left);
    CZ3TagsConverter::MoveWildcardIntoQuotes(left);
    tags.Convert(&right);
    CZ3TagsConverter::MoveWildcardIntoQuotes(right);
    tags.Convert(&op);

    // Comparing with an empty right side is a test for emptiness: equal becomes iemp and gives
    // (!LEN(left)), not equal becomes nemp and gives (LEN(left)), with the left side quoted.
    // Greater-than keeps its code and gives (left>right).
    uint32_t code = OperatorCodeOf(op);
    if (right.IsEmpty() && code == kOperatorEqual)
        code = kOperatorEmpty;
    else if (right.IsEmpty() && code == kOperatorNotEqual)
        code = kOperatorNotEmpty;
    // The rows hold the lower-case code the expression is composed from.
    if (*OperatorText(code) != 0 || code == kOperatorEmpty || code == kOperatorNotEmpty)
        op = FourCCText(code);

    TExpressionRec row;
    std::memset(&row, 0, sizeof row);
    StoreFixedField(row.expLeft, TExpressionRec::kFieldSize, left);
    StoreFixedField(row.operatorCode, TExpressionRec::kFieldSize, op);
    StoreFixedField(row.expRight, TExpressionRec::kFieldSize, right);
    TExpressionInfoArray rows;
    rows.AppendRow(row);

    const CText quotedLeft = QuoteValue(left);
    CText expression("(");
    if (code == kOperatorEmpty) {
        expression.AppendString("!LEN(");
        expression.AppendText(quotedLeft);
        expression.AppendChar(')');
    } else if (code == kOperatorNotEmpty) {
        expression.AppendString("LEN(");
        expression.AppendText(quotedLeft);
        expression.AppendChar(')');
    } else {
        expression.AppendText(quotedLeft);
        expression.AppendString(OperatorText(code));
        expression.AppendText(QuoteValue(right));
    }
    expression.AppendChar(')');
    check->SetExpression(expression);
    check->SetExpressionInfo(&rows);
    return check;
}

// Makes the unconditional jump that replaces the node or goes into a container of its If. It takes
// over the name, parent name and comments. A node with a target gives a Branch action with an
// empty document name.
TQuerySpecification* CZ3DocumentConverter::MakeBranchAction(TQuerySpecification* node) {
    CText target;
    Z2Branch(node).GetTargetName(target);
    TQuerySpecification* jump;
    if (target.IsEmpty()) {
        // A legacy node without a target ends the walk when it jumps.
        jump = new TStopSpecification;
    } else {
        auto* branch = new TBranchSpecification;
        branch->SetActionName(target);
        branch->SetDocumentName(CText());
        branch->SetIsReturn(false);
        jump = branch;
    }
    jump->SetOwnerFile(file_);
    jump->SetName(NameOf(node));
    jump->SetParentName(ParentNameOf(node));
    CopyComments(node, jump);
    return jump;
}

bool CZ3DocumentConverter::BranchUsesAssignedVariables(TQuerySpecification* node,
                                                       const std::vector<CText>& movedNames) {
    auto* flow = dynamic_cast<TControlFlowSpecification*>(node);
    if (flow == nullptr)
        return false;
    TConditionRec condition;
    flow->GetCondition(condition);
    const CText left = FixedFieldText(condition.left, TConditionRec::kFieldSize);
    const CText right = FixedFieldText(condition.right, TConditionRec::kFieldSize);
    if (left.IsEmpty() || right.IsEmpty())
        return false;
    for (const CText& name : movedNames) {
        // For the name total this matches <@GLOBAL total> and <@GLOBAL 'total'>, ignoring case.
        // The closing class demands a ">" or white space after the name, so <@GLOBAL total2> is no
        // match.
        CText pattern("@GLOBAL([[:space:]]*)([']*");
        pattern.AppendText(EscapeForPattern(name));
        pattern.AppendString("[']*[>[:space:]])");
        if (ContainsMatch(left, pattern) || ContainsMatch(right, pattern))
            return true;
    }
    return false;
}

bool CZ3DocumentConverter::ReplaceMatches(CText& text, const char* pattern,
                                          const char* replacement) {
    IConversionServices* services = GetConversionServices();
    if (services == nullptr || text.IsEmpty())
        return false;
    std::unique_ptr<ISearchEngine> engine =
        services->CreateSearchEngine(CText(pattern), true, true, CText(replacement));
    if (engine == nullptr)
        return false;
    CTextMatch match;
    if (engine->FindFirst(match, text, 0) != 0)
        return false;
    engine->ReplaceAll(match);
    engine->GetSubjectText(text, 1);
    return true;
}

bool CZ3DocumentConverter::ContainsMatch(const CText& text, const CText& pattern) {
    IConversionServices* services = GetConversionServices();
    if (services == nullptr || text.IsEmpty())
        return false;
    std::unique_ptr<ISearchEngine> engine =
        services->CreateSearchEngine(pattern, true, true, CText());
    if (engine == nullptr)
        return false;
    CTextMatch match;
    return engine->FindFirst(match, text, 0) == 0;
}

// Requires: the existing action hangs under a parent (the walks never place beside the top).
void CZ3DocumentConverter::InsertAt(TQuerySpecification* existing, TQuerySpecification* action,
                                    bool after) {
    TActionNode* at = existing->GetTreeNode();
    TActionNode* node = action->GetTreeNode();
    if (node == nullptr)
        node = AttachNode(action);
    // For "after" the index also counts the existing action: behind the second of three siblings
    // it is 1 + 1 = 2. It is worked out before the move, while the siblings are still as counted.
    const uint32_t index = IndexAmongSiblings(at) + (after ? 1 : 0);
    TActionNode::MoveNode(node, at->parent, index);
    action->SetParentName(ParentNameOf(existing));
}

// When several actions go before the same one, they end up in call order. The first call retargets
// the jumps, and later calls find none left with the old name.
void CZ3DocumentConverter::InsertBefore(TQuerySpecification* existing,
                                        TQuerySpecification* action) {
    InsertAt(existing, action, false);
    // A jump to the action reaches the first of the actions placed before it.
    RetargetBranches(NameOf(existing), NameOf(action));
}

void CZ3DocumentConverter::InsertAfter(TQuerySpecification* existing, TQuerySpecification* action) {
    InsertAt(existing, action, true);
}

// Puts action in the place of old and deletes old. Without a node of its own the new action takes
// over the old node, children included; with one, its subtree takes the old position and the old
// node goes together with its child nodes.
void CZ3DocumentConverter::ReplaceAction(TQuerySpecification* old, TQuerySpecification* action) {
    action->SetParentName(ParentNameOf(old));
    TActionNode* oldNode = old->GetTreeNode();
    if (action->GetTreeNode() == nullptr) {
        oldNode->specification = action;
        action->SetTreeNode(oldNode);
    } else {
        TActionNode* parent = oldNode->parent;
        // Parent and index are read first, because Unlink takes the old node out of the sibling
        // list they describe.
        const uint32_t index = IndexAmongSiblings(oldNode);
        TActionNode::Unlink(oldNode);
        TActionNode::MoveNode(action->GetTreeNode(), parent, index);
        TActionNode::DeleteChildNodes(oldNode);
        delete oldNode;
    }
    if (!NameOf(old).Equals(NameOf(action)))
        RetargetBranches(NameOf(old), NameOf(action));
    old->SetTreeNode(nullptr);
    delete old;
}

void CZ3DocumentConverter::RetargetBranches(const CText& from, const CText& to) {
    // A node without a target is no jump to an action named "".
    if (from.IsEmpty())
        return;
    for (Z2Branch& record : branches_) {
        CText target;
        record.GetTargetName(target);
        if (!target.IsEmpty() && target.Equals(from))
            record.SetTargetName(to);
    }
}

// A return with outputs and assignments ends up as results, Assign, purge and Stop, in that order.
// The Stop keeps the old name, but a jump to the return now lands on the first of the inserted
// actions.
void CZ3DocumentConverter::ConvertReturns() {
    for (TQuerySpecification* old : returns_) {
        auto* stop = new TStopSpecification;
        stop->SetOwnerFile(file_);
        stop->SetName(NameOf(old));
        CopyComments(old, stop);
        TQuerySpecification* results = MakeResultsAction(old);
        TQuerySpecification* purge = nullptr;
        TQuerySpecification* assign = MakeAssignAction(old, &purge, false);
        for (TQuerySpecification* made : {results, assign, purge}) {
            if (made != nullptr)
                InsertBefore(old, made);
        }
        ReplaceAction(old, stop);
    }
    returns_.clear();
}

// Outputs and assignments of a branch node move in front of it, as results, Assign and purge. The
// legacy node itself stays until ConvertBranches replaces it.
void CZ3DocumentConverter::MoveBranchOutputs() {
    for (Z2Branch& record : branches_) {
        TQuerySpecification* node = record.GetSpec();
        if (node == nullptr)
            continue;
        TQuerySpecification* results = MakeResultsAction(node);
        TQuerySpecification* purge = nullptr;
        std::vector<CText> moved;
        TQuerySpecification* assign = MakeAssignAction(node, &purge, false, &moved);
        if (results != nullptr)
            InsertBefore(node, results);
        if (assign != nullptr) {
            if (BranchUsesAssignedVariables(node, moved))
                Report(kNoteBranchUsesAssignments, CText(kBranchNote), kNoContext);
            InsertBefore(node, assign);
        }
        if (purge != nullptr)
            InsertBefore(node, purge);
    }
}

// Covers the remaining actions, whose assignments go behind them, with the purge action last. The
// walk later comes to the inserted Assign action and passes over it by its kind.
void CZ3DocumentConverter::MoveAssignments() {
    TActionNode* root = file_->GetActionTree();
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        TQuerySpecification* spec = node->specification;
        if (node->IsRoot() || spec == nullptr || spec->GetKind() == kKindAssign ||
            !HasGlobalAssignments(*spec)) {
            continue;
        }
        const ActionKind kind = spec->GetKind();
        const bool rewrite = IsExternalActionKind(kind) || IsDataSourceActionKind(kind);
        TQuerySpecification* purge = nullptr;
        TAssignSpecification* assign = MakeAssignAction(spec, &purge, rewrite);
        // A Results action with nothing but assignments would stay behind empty, so the Assign
        // action replaces it under the same name, and jumps to it stay valid.
        if (IsEmptyResults(spec)) {
            assign->SetName(NameOf(spec));
            CopyComments(spec, assign);
            // The Assign action takes over the node, so the walk goes on from it.
            ReplaceAction(spec, assign);
        } else {
            InsertAfter(spec, assign);
        }
        if (purge != nullptr)
            InsertAfter(assign, purge);
    }
}

// A node with a condition becomes an If with two containers, the jump sitting in one of them;
// otherwise a bare jump or an empty action takes its place. A branch-if-false named B gives If_B,
// if that name is free, with the jump B in the second container.
void CZ3DocumentConverter::ConvertBranches() {
    for (Z2Branch& record : branches_) {
        TQuerySpecification* old = record.GetSpec();
        if (old == nullptr)
            continue;
        const bool onFalse = old->GetKind() == kKindBranchFalse;
        TQuerySpecification* check = MakeIfAction(old);
        TQuerySpecification* jump = MakeBranchAction(old);
        if (check == nullptr) {
            if (onFalse) {
                // Without a condition a branch-if-false never jumps: only its name stays, for
                // the jumps aimed at it.
                delete jump;
                jump = new TNullSpecification;
                jump->SetOwnerFile(file_);
                jump->SetName(NameOf(old));
                CopyComments(old, jump);
            }
            record.SetSpec(jump);
            ReplaceAction(old, jump);
            continue;
        }
        auto* whenTrue = new TContainerSpecification;
        auto* whenFalse = new TContainerSpecification;
        TActionNode* checkNode = AttachNode(check);
        TActionNode* trueNode = AttachNode(whenTrue);
        TActionNode* falseNode = AttachNode(whenFalse);
        TActionNode* jumpNode = AttachNode(jump);
        for (TQuerySpecification* container : {whenTrue, whenFalse}) {
            container->SetOwnerFile(file_);
            container->SetParentName(NameOf(check));
        }
        check->SetParentName(ParentNameOf(old));
        whenFalse->SetName(MakeUniqueName(NameOf(check), "_false"));
        whenTrue->SetName(MakeUniqueName(NameOf(check), "_true"));
        // The If's first container runs when the condition holds, its second otherwise: a
        // branch-if-false jumps from the second.
        TActionNode* holder = onFalse ? falseNode : trueNode;
        jump->SetParentName(NameOf(holder->specification));
        TActionNode::InsertChildAt(trueNode, checkNode, 0);
        TActionNode::InsertChildAt(falseNode, checkNode, 1);
        TActionNode::InsertChildAt(jumpNode, holder, UINT32_MAX);
        // Set before ReplaceAction, which redirects jumps from the old name to the If and deletes
        // old. A branch B that jumps to itself thus has its new jump aimed at If_B, and the
        // condition is tested again.
        record.SetSpec(jump);
        ReplaceAction(old, check);
    }
}

// Runs after the walk has put a full descriptor into the data source actions that relied on the
// default; run earlier, it would lose those settings.
void CZ3DocumentConverter::ClearDefaultDataSource() {
    const CText empty;
    file_->SetDataSourceName(&empty);
    file_->SetHost(&empty);
    file_->SetDatabase(&empty);
    file_->SetUserName(&empty);
    file_->SetPassword(&empty);
    file_->SetDBMS(&empty);
    file_->SetDataSourceKind(kSourceDefault);
}

// --- Helpers ---

const char* CZ3DocumentConverter::OperatorText(uint32_t code) {
    // An empty string tells MakeIfAction that the code has no comparison symbol, which is why that
    // method names the two emptiness codes separately.
    switch (code) {
        case kOperatorEqual:
            return "=";
        case kOperatorNotEqual:
            return "!=";
        case kOperatorGreater:
            return ">";
        case kOperatorGreaterOrEqual:
            return ">=";
        case kOperatorLess:
            return "<";
        case kOperatorLessOrEqual:
            return "<=";
        default:
            return "";
    }
}

CText CZ3DocumentConverter::FourCCText(uint32_t code) {
    return MakeText(KindToString(code));
}

CText CZ3DocumentConverter::QuoteValue(const CText& value) {
    CText quoted(value);
    QuoteTagAttributeValue(quoted);
    return quoted;
}

// Fills an empty data source name from the host, or from the database for kSourceFileMaker: host
// db1 and no name gives the name db1. The development login is overwritten with the normal one in
// either case.
void CZ3DocumentConverter::NormalizeDescriptor(TSourceDescriptor& descriptor) {
    if (descriptor.dataSourceName.IsEmpty()) {
        descriptor.dataSourceName.AssignText(
            descriptor.kind == kSourceFileMaker ? descriptor.database : descriptor.host);
    }
    descriptor.developmentUserName.AssignText(descriptor.userName);
    descriptor.developmentPassword.AssignText(descriptor.password);
}

// 0 means that the action goes with the default, 2 that it keeps its own settings. An action
// without a kind of its own counts as default at once, and the DBMS is not compared.
int32_t CZ3DocumentConverter::CompareDescriptors(const TSourceDescriptor& own,
                                                 const TSourceDescriptor& defaultDescriptor) {
    if (own.kind == kSourceDefault || own.kind == 0)
        return 0;
    const CText* pairs[][2] = {
        {&own.host, &defaultDescriptor.host},
        {&own.dataSourceName, &defaultDescriptor.dataSourceName},
        {&own.database, &defaultDescriptor.database},
        {&own.userName, &defaultDescriptor.userName},
        {&own.password, &defaultDescriptor.password},
    };
    for (const auto& pair : pairs) {
        if (!pair[0]->Equals(*pair[1]))
            return 2;
    }
    return 0;
}

// A goto with a target is a branch, one without a target but with a condition is too, and one with
// neither is left to IsReturnNode. The two predicates never both hold, so Convert puts a node into
// one list at most.
bool CZ3DocumentConverter::IsBranchNode(TQuerySpecification* spec) {
    if (spec == nullptr)
        return false;
    const ActionKind kind = spec->GetKind();
    if (kind == kKindBranchTrue || kind == kKindBranchFalse)
        return true;
    if (kind != kKindGoto)
        return false;
    auto* flow = dynamic_cast<TControlFlowSpecification*>(spec);
    if (flow == nullptr)
        return false;
    if (!flow->GetTargetName().IsEmpty())
        return true;
    // A goto without a target ends the walk only when its condition holds: it becomes an If
    // around a Return, like a branch.
    TConditionRec condition;
    flow->GetCondition(condition);
    return HasCondition(condition);
}

bool CZ3DocumentConverter::IsReturnNode(TQuerySpecification* spec) {
    if (spec == nullptr)
        return false;
    const ActionKind kind = spec->GetKind();
    if (kind == kKindReturn)
        return true;
    return kind == kKindGoto && !IsBranchNode(spec);
}

// True only for a Results action whose three outputs are empty after trimming. The trimming works
// on local texts, so the action keeps its own.
bool CZ3DocumentConverter::IsEmptyResults(TQuerySpecification* spec) {
    if (spec == nullptr || spec->GetKind() != kKindResults)
        return false;
    CText results, noResults, error;
    spec->GetResultsOutput(results);
    spec->GetNoResultsOutput(noResults);
    spec->GetErrorOutput(error);
    for (CText* text : {&results, &noResults, &error}) {
        text->TrimRight();
        if (!text->IsEmpty())
            return false;
    }
    return true;
}
