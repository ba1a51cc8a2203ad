/*
 * Keeps one application or class file in memory: its action tree, its classes with their method
 * bodies, and its descriptive texts. The object owns the tree and deletes it when it is replaced
 * or when the object dies. Comparison, search, dependency collection and tree building all depend
 * on pre-order, and access to a method by name goes through FindMethodOf. The property walks keep
 * no state here: the caller holds the id and index and passes them back for each step.
 */
#include "storage/zelta_file.h"

#include <new>
#include <vector>

#include "model/action_factory.h"
#include "model/query_specification.h"
#include "model/source_specification.h"

TZeltaFile::TZeltaFile(int32_t kind)
    : memorySize_(uint32_t(sizeof(TZeltaFile))), dataSourceKind_(kSourceDefault), kind_(kind) {}

TZeltaFile::~TZeltaFile() {
    // tree_ is a raw pointer, so no member destructor would free it. Deleting it first means that
    // the attachment and the classes still exist while its nodes go.
    DeleteActionTree(tree_);
    tree_ = nullptr;
    attachment_.reset();
    classes_.clear();
}

// Classes, connection settings and the attachment take no part, so files that differ only in these
// compare equal.
bool TZeltaFile::IsEqual(const TZeltaFile& other) const {
    if (debug_ != other.debug_)
        return false;
    if (!author_.EqualsCase(other.author_, true) || !comments_.EqualsCase(other.comments_, true) ||
        !title_.EqualsCase(other.title_, true) || !revision_.EqualsCase(other.revision_, true) ||
        !astSignature_.EqualsCase(other.astSignature_, true)) {
        return false;
    }
    const TActionNode* mine = tree_;
    const TActionNode* theirs = other.tree_;
    // Both trees are walked in step, and the one that ends first makes the files unequal. Only the
    // order of nodes is compared, not their links: a root with children A and B and a root with
    // child A that has child B both give root, A, B, so a difference in nesting must show in the
    // actions' own IsEqual.
    while (mine != nullptr || theirs != nullptr) {
        if (mine == nullptr || theirs == nullptr)
            return false;
        TQuerySpecification* a = mine->specification;
        TQuerySpecification* b = theirs->specification;
        if (a == nullptr || b == nullptr) {
            // Two nodes without an action match; one with and one without do not.
            if (a != b)
                return false;
        } else if (a->GetKind() != b->GetKind() || !a->IsEqual(b)) {
            return false;
        }
        mine = TActionNode::NextPreOrder(mine, tree_);
        theirs = TActionNode::NextPreOrder(theirs, other.tree_);
    }
    return true;
}

TActionNode* TZeltaFile::FindActionNode(const CText& name, TActionNode* start) {
    return FindActionByName(name, start);
}

void TZeltaFile::SetDataSourceName(const CText* text) {
    // Null means "keep the present text", here and in the five setters that follow.
    if (text != nullptr)
        dataSourceName_.AssignText(*text);
}

void TZeltaFile::SetHost(const CText* text) {
    if (text != nullptr)
        host_.AssignText(*text);
}

void TZeltaFile::SetDatabase(const CText* text) {
    if (text != nullptr)
        database_.AssignText(*text);
}

void TZeltaFile::SetUserName(const CText* text) {
    if (text != nullptr)
        userName_.AssignText(*text);
}

void TZeltaFile::SetPassword(const CText* text) {
    if (text != nullptr)
        password_.AssignText(*text);
}

void TZeltaFile::SetDBMS(const CText* text) {
    if (text != nullptr)
        dbms_.AssignText(*text);
}

void TZeltaFile::SetASTSignature(const CText& text) {
    if (text.IsEmpty()) {
        astSignature_.Clear();
        return;
    }
    astSignature_.AssignText(text);
}

void TZeltaFile::SetAttachment(std::unique_ptr<TFileAttachment> attachment) {
    // The move destroys the attachment held before; passing null just removes it.
    attachment_ = std::move(attachment);
}

// --- Trees ---

void TZeltaFile::SetActionTree(TActionNode* root) {
    // Without this test, setting the tree already held would delete it and then store a dangling
    // pointer.
    if (root == tree_)
        return;
    // The object takes the new root over; null just discards the present tree.
    DeleteActionTree(tree_);
    tree_ = root;
}

// Searches the subtree under start, or the whole tree when start is null. With duplicate names the
// first in pre-order wins. Failure gives TActionNode::EndNode(), also when there is no tree, so
// compare the result with that.
TActionNode* TZeltaFile::FindActionByName(const CText& name, TActionNode* start) const {
    TActionNode* top = start != nullptr ? start : tree_;
    for (TActionNode* node = top; node != nullptr; node = TActionNode::NextPreOrder(node, top)) {
        if (node->specification != nullptr && node->specification->GetName().Equals(name))
            return node;
    }
    return TActionNode::EndNode();
}

// Rebuilds the links from the parent names that the actions carry. Entry 0 becomes the root
// without a look at its parent name; each later entry must come after its parent. For Root, A
// (parent Root), B (parent A), C (parent Root), the parent of C is found by climbing from B, and C
// is linked after A.
TActionNode* TZeltaFile::BuildTreeFromList(TQuerySpecification* const* actions, uint32_t count) {
    if (actions == nullptr || count == 0)
        return nullptr;
    auto* root = new (std::nothrow) TActionNode(actions[0]);
    if (root == nullptr)
        return nullptr;
    TActionNode* previous = root;
    for (uint32_t i = 1; i < count; ++i) {
        CText parentName;
        if (actions[i] != nullptr)
            actions[i]->GetParentName(parentName);
        // Only the previous node's line of ancestors is searched, so an entry whose parent is not
        // on it ends the whole build, just as a failed allocation does: the nodes made so far are
        // deleted and null is returned.
        TActionNode* parent = TActionNode::FindAncestorByName(previous, parentName);
        auto* node = parent != nullptr ? new (std::nothrow) TActionNode(actions[i]) : nullptr;
        if (node == nullptr) {
            TActionNode::DeleteChildNodes(root);
            delete root;
            return nullptr;
        }
        // The list is in pre-order, so the parent's last child so far is the previous node or
        // one of its ancestors: appending after it spares a walk along a long child chain.
        TActionNode* last = previous;
        while (last != parent && last->parent != parent && !last->IsRoot())
            last = last->parent;
        // The test fails for a parent's first child, where the previous node is the parent itself,
        // and the general insertion below takes over. The nextSibling test keeps a chain that
        // already continues from being cut off.
        if (last != parent && last->parent == parent && last->nextSibling == nullptr) {
            last->nextSibling = node;
            node->parent = parent;
        } else {
            TActionNode::InsertChildAt(node, parent, UINT32_MAX);
        }
        previous = node;
    }
    return root;
}

// Covers the program tree only; the method bodies of the classes are not visited. The result is
// the sum of what the actions report.
int32_t TZeltaFile::AddDependencies(TDependencyList& list) {
    int32_t added = 0;
    for (TActionNode* node = tree_; node != nullptr;
         node = TActionNode::NextPreOrder(node, tree_)) {
        if (node->specification != nullptr)
            added += node->specification->AddDependencies(list);
    }
    return added;
}

TActionNode* TZeltaFile::MakeContainer(TActionNode* owner, uint32_t& counter) {
    TQuerySpecification* container = CreateSpecificationFromKind(kKindContainer);
    if (container == nullptr)
        return nullptr;
    auto* node = new (std::nothrow) TActionNode(container);
    if (node == nullptr) {
        // No node holds the action yet, so it has to be deleted here.
        delete container;
        return nullptr;
    }
    CText name("ContainerSpecif__");
    // The caller keeps the counter, so calls that share one get distinct names: from 0 the first
    // is "ContainerSpecif__1". It advances only once both allocations have succeeded.
    name.AppendUnsigned(++counter);
    container->SetName(name);
    // The parent is recorded by name as well as by link, because BuildTreeFromList finds parents
    // by name.
    if (owner != nullptr && owner->specification != nullptr)
        container->SetParentName(owner->specification->GetName());
    container->SetTreeNode(node);
    container->SetOwnerFile(this);
    TActionNode::InsertChildAt(node, owner, UINT32_MAX);
    return node;
}

// --- Classes ---

TClassDef* TZeltaFile::FindClass(const CText& name) {
    // With duplicate names the first class added is found.
    for (TClassDef& definition : classes_) {
        if (definition.name.Equals(name))
            return &definition;
    }
    return nullptr;
}

void TZeltaFile::GetFirstClassName(CText& out) const {
    // Without classes out keeps its old text, so the caller must set it beforehand.
    if (!classes_.empty())
        out.AssignText(classes_.front().name);
}

TClassDef* TZeltaFile::AddClass(const CText& name) {
    // Names are not checked for duplicates: a second class of the same name is stored, but
    // FindClass will not reach it.
    classes_.emplace_back(name);
    return &classes_.back();
}

TActionNode* TZeltaFile::GetMethodBody(const CText& className, const CText& methodName) {
    TMethodDef* method = FindMethodOf(className, methodName);
    // Null has two meanings: there is no such method, or the method has no body.
    return method != nullptr ? method->GetBody() : nullptr;
}

bool TZeltaFile::SetMethodBody(TActionNode* root, const CText& className, const CText& methodName) {
    TMethodDef* method = FindMethodOf(className, methodName);
    // On false nothing has taken root over, so it is still the caller's to dispose of.
    if (method == nullptr)
        return false;
    method->SetBody(root);
    return true;
}

TMethodDef* TZeltaFile::FindMethodOf(const CText& className, const CText& methodName) {
    TClassDef* definition = FindClass(className);
    return definition != nullptr ? definition->FindMethod(methodName) : nullptr;
}

// --- Text-property walks ---

int16_t TZeltaFile::FirstPropertyId(int32_t& id, int32_t& index) const {
    // The walk runs title, author, revision, comments; that order lives in the switch of
    // NextPropertyId.
    id = kPropertyTitle;
    index = 0;
    return kPropertyFound;
}

int16_t TZeltaFile::NextPropertyId(int32_t& id, int32_t& index) const {
    switch (id) {
        // An id of 0 counts as the title, so the step from it gives the author.
        case 0:
        case kPropertyTitle:
            id = kPropertyAuthor;
            break;
        case kPropertyAuthor:
            id = kPropertyRevision;
            break;
        case kPropertyRevision:
            id = kPropertyComments;
            break;
        case kPropertyComments:
            // The end and a foreign id give different results, and both leave id and index as they
            // were.
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
    index = 0;
    return kPropertyFound;
}

bool TZeltaFile::IsValidPropertyId(int32_t id) const {
    // The range test needs the four ids to be contiguous, with title lowest and comments highest.
    // A new property also needs a case in NextPropertyId, GetPropertyText and SetPropertyText.
    return id >= kPropertyTitle && id <= kPropertyComments;
}

int16_t TZeltaFile::GetPropertyText(CText& out, int32_t id) const {
    switch (id) {
        case kPropertyTitle:
            out.AssignText(title_);
            return kPropertyFound;
        case kPropertyAuthor:
            out.AssignText(author_);
            return kPropertyFound;
        case kPropertyRevision:
            out.AssignText(revision_);
            return kPropertyFound;
        case kPropertyComments:
            out.AssignText(comments_);
            return kPropertyFound;
        default:
            // out is left untouched for an id that is not one of the four.
            return kPropertyNotMine;
    }
}

int16_t TZeltaFile::SetPropertyText(const CText& text, int32_t id) {
    switch (id) {
        case kPropertyTitle:
            title_.AssignText(text);
            return kPropertyFound;
        case kPropertyAuthor:
            author_.AssignText(text);
            return kPropertyFound;
        case kPropertyRevision:
            revision_.AssignText(text);
            return kPropertyFound;
        case kPropertyComments:
            comments_.AssignText(text);
            return kPropertyFound;
        default:
            return kPropertyNotMine;
    }
}

int16_t TZeltaFile::FirstMethodPropertyId(int32_t& id, int32_t& index, const CText& className,
                                          const CText& methodName) {
    if (FindMethodOf(className, methodName) == nullptr)
        return kPropertyEnd;
    id = kPropertyMethodComments;
    index = 0;
    return kPropertyFound;
}

// Goes through the method's comments and return value name, then the name and comments of each
// parameter in turn. With two parameters the steps are: comments, return value name, name 0,
// comments 0, name 1, comments 1, end.
int16_t TZeltaFile::NextMethodPropertyId(int32_t& id, int32_t& index, const CText& className,
                                         const CText& methodName) {
    if (!IsMethodPropertyId(id) && id != 0)
        return kPropertyNotMine;
    // A walk over a class or method that is not there ends at once, so a caller's loop stops.
    TMethodDef* method = FindMethodOf(className, methodName);
    if (method == nullptr)
        return kPropertyEnd;
    // Counted again on each step, so the walk follows a parameter list that changes between calls.
    const auto parameters = int32_t(method->GetParameterCount());
    switch (id) {
        case 0:
        case kPropertyMethodComments:
            id = kPropertyReturnValueName;
            return kPropertyFound;
        case kPropertyReturnValueName:
            if (parameters == 0)
                return kPropertyEnd;
            id = kPropertyParameterName;
            index = 0;
            return kPropertyFound;
        case kPropertyParameterName:
            // index stays, so that the comments belong to the parameter just named.
            id = kPropertyParameterComments;
            return kPropertyFound;
        default:
            // Reached from a parameter's comments. With two parameters, index 0 moves on to 1 and
            // index 1 ends the walk.
            if (index + 1 < parameters) {
                id = kPropertyParameterName;
                ++index;
                return kPropertyFound;
            }
            return kPropertyEnd;
    }
}

bool TZeltaFile::IsMethodPropertyId(int32_t id) {
    return id >= kPropertyMethodComments && id <= kPropertyParameterComments;
}

int16_t TZeltaFile::GetMethodPropertyText(CText& out, int32_t id, int32_t index,
                                          const CText& className, const CText& methodName) {
    TMethodDef* method = FindMethodOf(className, methodName);
    // A missing method gives kPropertyNotMine here, whereas the walks above answer kPropertyEnd.
    if (method == nullptr)
        return kPropertyNotMine;
    switch (id) {
        case kPropertyMethodComments:
            out.AssignText(method->comments);
            return kPropertyFound;
        case kPropertyReturnValueName:
            out.AssignText(method->returnValueName);
            return kPropertyFound;
        case kPropertyParameterName:
        case kPropertyParameterComments: {
            // index matters only for the two parameter ids. A negative one is stopped before the
            // cast, which would turn -1 into 4294967295.
            const TParamDef* parameter =
                index >= 0 ? method->GetParameter(uint32_t(index)) : nullptr;
            if (parameter == nullptr)
                return kPropertyNotMine;
            out.AssignText(id == kPropertyParameterName ? parameter->name : parameter->comments);
            return kPropertyFound;
        }
        default:
            return kPropertyNotMine;
    }
}

int16_t TZeltaFile::SetMethodPropertyText(const CText& text, int32_t id, int32_t index,
                                          const CText& className, const CText& methodName) {
    TMethodDef* method = FindMethodOf(className, methodName);
    if (method == nullptr)
        return kPropertyNotMine;
    switch (id) {
        case kPropertyMethodComments:
            method->comments.AssignText(text);
            return kPropertyFound;
        case kPropertyReturnValueName:
            method->returnValueName.AssignText(text);
            return kPropertyFound;
        case kPropertyParameterName:
        case kPropertyParameterComments: {
            // The conditional expression below yields the parameter's own field, not a copy, so
            // the assignment changes the method definition directly.
            TParamDef* parameter = index >= 0 ? method->GetParameter(uint32_t(index)) : nullptr;
            if (parameter == nullptr)
                return kPropertyNotMine;
            (id == kPropertyParameterName ? parameter->name : parameter->comments).AssignText(text);
            return kPropertyFound;
        }
        default:
            return kPropertyNotMine;
    }
}
