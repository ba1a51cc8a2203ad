/*
 * Steers the order in which actions run, through three specifications whose Execute returns the
 * next tree node. One steps into its children and later hands control to its parent, one jumps to
 * a node found by name, and one returns the end node. The jump depends on ValidateStructure, which
 * turns the stored action name into a node pointer; chunks and XML carry only the names, so it
 * must run after loading and before a jump within the file. The rest saves, loads and compares,
 * leaving the common part to the base class.
 */
#include "model/jump_actions.h"

#include "model/action_file.h"
#include "model/action_status.h"
#include "model/action_xml.h"
#include "model/block_actions.h"
#include "model/loop_actions.h"
#include "xmltree/dom.h"

namespace {

// These tags name the branch's stored fields, and reading and writing must use the same ones. The
// resolved target node has no tag because it is looked up again from the action name.
constexpr uint32_t kTagIsReturn = MakeKind("iret");
constexpr uint32_t kTagActionName = MakeKind("snam");
constexpr uint32_t kTagDocumentName = MakeKind("dnam");
constexpr uint32_t kTagFullName = MakeKind("fnam");

}  // namespace

// --- Group ---

TGroupSpecification::TGroupSpecification() {
    SetKind(kKindGroup);
}

TGroupSpecification::~TGroupSpecification() = default;

TQuerySpecification* TGroupSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TGroupSpecification;
    return TQuerySpecification::Clone(target);
}

bool TGroupSpecification::IsEqual(TQuerySpecification* other) {
    // A group adds nothing of its own to compare.
    return TQuerySpecification::IsEqual(other);
}

TActionNode* TGroupSpecification::Execute(TActionNode* previous, IActionRequest*, int32_t*, CText*,
                                          CText*) {
    // A group that is not placed in a tree has neither children nor a parent to continue with.
    TActionNode* node = treeNode_;
    if (node == nullptr)
        return nullptr;
    // This test must come before the next one. A Break nested deeper has a parent other than the
    // group, so it would look like an arrival from outside and start the group again at its first
    // child.
    if (IsBreakNode(previous))
        return node->parent;
    // Tells entering from coming back. With null or a node from elsewhere as the previous one, the
    // group is entered at its first child; with one of its own children, the group is done and
    // control goes to its parent.
    if (previous == nullptr || previous->parent != node)
        return node->firstChild;
    return node->parent;
}

bool TGroupSpecification::ValidateStructure(IActionFile*) {
    return treeNode_ != nullptr && IsContainerNode(treeNode_->firstChild);
}

bool TGroupSpecification::IsGroup() {
    return true;
}

dom::Element* TGroupSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                            dom::Node* actionParent, dom::Node* outputParent,
                                            dom::Node* dataSourceParent,
                                            const TNameMangler& mangler) {
    // A caller may supply the element; one is created only when none is given.
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "GroupAction");
        if (element == nullptr)
            return nullptr;
    }
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TGroupSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                      dom::Node* outputScope, dom::Node* dataSourceScope,
                                      const TNameMangler& mangler) {
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Branch ---

TBranchSpecification::TBranchSpecification() {
    SetKind(kKindBranch);
}

TBranchSpecification::~TBranchSpecification() = default;

void TBranchSpecification::GetSummary(CText& out) {
    // For example, full name "main" and action name "next" give "main: next". The separator is
    // added even when either name is empty.
    out.AssignText(fullName_);
    out.AppendString(": ");
    out.AppendText(actionName_);
}

TQuerySpecification* TBranchSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TBranchSpecification;
    // The checked cast means a target of another class gets only the base part, and copying an
    // action onto itself skips the assignments.
    if (auto* copy = dynamic_cast<TBranchSpecification*>(target); copy != nullptr && copy != this) {
        copy->actionName_.AssignText(actionName_);
        copy->documentName_.AssignText(documentName_);
        copy->isReturn_ = isReturn_;
        // Only the pointer is copied, so the copy refers to the same target node until its own
        // ValidateStructure looks the name up again.
        copy->targetNode_ = targetNode_;
        copy->fullName_.AssignText(fullName_);
    }
    return TQuerySpecification::Clone(target);
}

bool TBranchSpecification::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    // The target node is left out of the comparison: two branches count as equal by their names
    // and return flag, even if just one has been resolved.
    auto* that = dynamic_cast<TBranchSpecification*>(other);
    return that != nullptr && actionName_.EqualsCase(that->actionName_, true) &&
           documentName_.EqualsCase(that->documentName_, true) &&
           fullName_.EqualsCase(that->fullName_, true) && isReturn_ == that->isReturn_;
}

uint16_t TBranchSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                         uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagIsReturn: {
            uint32_t value = 0;
            const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
            // Any nonzero value is stored as 1. IsEqual compares the flags directly, so a 5 and a
            // 1 left as read would make equal branches differ. A failed read keeps the old flag.
            if (status == 0)
                isReturn_ = value != 0 ? 1 : 0;
            return status;
        }
        case kTagActionName:
            return ReadTextChunk(file, tag, offset, length, actionName_);
        case kTagDocumentName: {
            const uint16_t status = ReadTextChunk(file, tag, offset, length, documentName_);
            // Drops the slash that follows the path tag, so names stored with and without it
            // become the same text and compare equal. It runs only after a successful read.
            if (status == 0)
                documentName_.ReplaceAllExact("<@APPFILEPATH>/", "<@APPFILEPATH>");
            return status;
        }
        case kTagFullName:
            return ReadTextChunk(file, tag, offset, length, fullName_);
        default:
            return TQuerySpecification::ReadChunk(file, tag, offset, length);
    }
}

uint16_t TBranchSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    // Writes just 0 or 1, whatever nonzero value the member holds.
    out.Int32(kTagIsReturn, isReturn_ != 0 ? 1u : 0u);
    out.Text(kTagActionName, actionName_);
    out.Text(kTagDocumentName, documentName_);
    out.Text(kTagFullName, fullName_);
    // One test covers the four chunks; the base class adds its own only after they succeeded.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

TActionNode* TBranchSpecification::Execute(TActionNode*, IActionRequest*, int32_t* returnFlag,
                                           CText* documentName, CText* actionName) {
    // Each output is optional, and each one supplied is filled, even with an empty name.
    if (returnFlag != nullptr)
        *returnFlag = isReturn_ != 0 ? 1 : 0;
    if (documentName != nullptr)
        documentName->AssignText(documentName_);
    if (actionName != nullptr)
        actionName->AssignText(actionName_);
    // With a document name set, ValidateStructure returns before looking up a node, so the caller
    // must consult the document name before relying on this pointer.
    return targetNode_;
}

bool TBranchSpecification::ValidateStructure(IActionFile* file) {
    // A target in a named document is accepted without a lookup, since only the given file is
    // searched here.
    if (!documentName_.IsEmpty())
        return true;
    // The lookup result is stored for Execute. Without a file the end node is used, and it still
    // has to pass the tests below.
    targetNode_ =
        file != nullptr ? file->FindActionNode(actionName_, nullptr) : TActionNode::EndNode();
    // The branch must itself sit in the tree below the root, and the target must exist and carry a
    // specification.
    TActionNode* node = treeNode_;
    if (node == nullptr || node->IsRoot() || targetNode_ == nullptr ||
        targetNode_->specification == nullptr) {
        return false;
    }
    // Climbs from the branch towards the root and accepts a target that is a direct child of some
    // enclosing level. If the root holds A, an If with B and this branch, and a While with C, then
    // B, A, the If and the While are allowed. C is not, because its parent, the While, does not
    // enclose the branch.
    for (TActionNode* level = node->parent; level != nullptr; level = level->parent) {
        if (targetNode_->parent == level)
            return true;
        // The root is compared before the loop stops, so top-level actions can be reached from any
        // depth.
        if (level->IsRoot())
            break;
    }
    return false;
}

void TBranchSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Branch Action] ");
    suffix.AssignString("to ");
    // The text depends on which names are set. Action "next" in document "other" gives "to next at
    // other", and without a document it gives "to next"; the return wording follows in either
    // case.
    if (!documentName_.IsEmpty()) {
        if (!actionName_.IsEmpty()) {
            suffix.AppendText(actionName_);
            suffix.AppendString(" at ");
        } else {
            suffix.AppendString(" the beginning of ");
        }
        suffix.AppendText(documentName_);
    } else {
        suffix.AppendText(actionName_);
    }
    suffix.AppendString(isReturn_ != 0 ? " with return " : " without return ");
}

int32_t TBranchSpecification::NextPropertyId(int32_t& id, int32_t& index) {
    // The output blocks of a Branch are never shown: the comments lead to the document name.
    if (id == kPropertyComments) {
        // Decided before the base class is asked, because its walk would go on from the comments
        // to its own next id.
        id = kPropertyDocumentName;
        index = 0;
        return kPropertyFound;
    }
    // The document name is the last stop, so a walk that reaches it never returns to the base ids.
    if (id == kPropertyDocumentName)
        return kPropertyEnd;
    return TQuerySpecification::NextPropertyId(id, index);
}

bool TBranchSpecification::IsValidPropertyId(int32_t id, int32_t index) {
    // The document name is valid with any index. Ids the base class accepts stay valid too, even
    // where the walk passes over them.
    return TQuerySpecification::IsValidPropertyId(id, index) || id == kPropertyDocumentName;
}

int32_t TBranchSpecification::GetPropertyText(CText& out, int32_t id, int32_t index) {
    if (id == kPropertyDocumentName) {
        out.AssignText(documentName_);
        return kPropertyFound;
    }
    return TQuerySpecification::GetPropertyText(out, id, index);
}

int32_t TBranchSpecification::SetPropertyText(const CText& text, int32_t id, int32_t index) {
    if (id == kPropertyDocumentName)
        documentName_.AssignText(text);
    return TQuerySpecification::SetPropertyText(text, id, index);
}

dom::Element* TBranchSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                             dom::Node* actionParent, dom::Node* outputParent,
                                             dom::Node* dataSourceParent,
                                             const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "BranchAction");
        if (element == nullptr)
            return nullptr;
    }
    // The flag and the action name are written in every case, while the document name and full
    // name appear only when they hold text.
    SetFlagAttribute(element, "IsReturn", isReturn_ != 0);
    WriteTextElement(document, element, "ActionName", actionName_);
    if (!documentName_.IsEmpty())
        WriteTextElement(document, element, "DocumentName", documentName_);
    if (!fullName_.IsEmpty())
        WriteTextElement(document, element, "FullName", fullName_);
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TBranchSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                       dom::Node* outputScope, dom::Node* dataSourceScope,
                                       const TNameMangler& mangler) {
    // Only the flag and names come from the element. The target node is not set here, so
    // ValidateStructure has to look it up before Execute can return it.
    isReturn_ = ReadFlagAttribute(element, "IsReturn") ? 1 : 0;
    ReadChildText(element, "ActionName", actionName_);
    ReadChildText(element, "DocumentName", documentName_);
    ReadChildText(element, "FullName", fullName_);
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}

// --- Return ---

TStopSpecification::TStopSpecification() {
    SetKind(kKindReturn);
}

TStopSpecification::~TStopSpecification() = default;

TQuerySpecification* TStopSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TStopSpecification;
    return TQuerySpecification::Clone(target);
}

bool TStopSpecification::IsEqual(TQuerySpecification* other) {
    return TQuerySpecification::IsEqual(other);
}

uint16_t TStopSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                       uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    return TQuerySpecification::ReadChunk(file, tag, offset, length);
}

uint16_t TStopSpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    return TQuerySpecification::WriteChunks(file, offset, map);
}

TActionNode* TStopSpecification::Execute(TActionNode*, IActionRequest*, int32_t*, CText*, CText*) {
    // The end node is returned whatever ran before and wherever the action stands in the tree, and
    // the output parameters are left as they were.
    return TActionNode::EndNode();
}

void TStopSpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Return Action] ");
    // The caller's text may hold an earlier label, so it is emptied when there is nothing to add.
    suffix.Clear();
}

dom::Element* TStopSpecification::WriteXML(dom::Document* document, dom::Element* element,
                                           dom::Node* actionParent, dom::Node* outputParent,
                                           dom::Node* dataSourceParent,
                                           const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ReturnAction");
        if (element == nullptr)
            return nullptr;
    }
    // The element's name alone marks the action as a Return; its content comes from the base
    // class.
    return TQuerySpecification::WriteXML(document, element, actionParent, outputParent,
                                         dataSourceParent, mangler);
}

uint16_t TStopSpecification::ReadXML(dom::Document* context, dom::Element* element,
                                     dom::Node* outputScope, dom::Node* dataSourceScope,
                                     const TNameMangler& mangler) {
    return TQuerySpecification::ReadXML(context, element, outputScope, dataSourceScope, mangler);
}
