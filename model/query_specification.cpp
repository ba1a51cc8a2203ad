/*
 * Supplies the common part of an action: its name, comments, three output texts and global
 * assignments, with neutral answers to the questions a derived action may override. Property ids
 * tie the texts together: one pair of methods walks the ids, another reads and writes the text
 * behind an id, and find and replace runs on both through virtual calls, so a derived class's
 * properties are searched too. A search engine must be set before a search, and the match record
 * carries the position from one call to the next. The assignment array holds pointers to heap
 * records that it owns.
 */
#include "model/query_specification.h"

#include <new>
#include <string>

// --- CGlobalAssignmentArray ---

CGlobalAssignmentArray::CGlobalAssignmentArray() : CDynamicArray(sizeof(TGlobalAssignmentRec*)) {}

CGlobalAssignmentArray::~CGlobalAssignmentArray() {
    FreeElements();
}

void CGlobalAssignmentArray::FreeElements() {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        TGlobalAssignmentRec* record = nullptr;
        GetAt(i, &record);
        delete record;
    }
    // Without this the slots would keep dead pointers, and a second call, such as the one from the
    // array's own destructor after ~TQuerySpecification has freed the records, would delete them
    // again.
    RemoveAll();
}

bool CGlobalAssignmentArray::Append(const CText& name, const CText& value) {
    auto* record = new (std::nothrow) TGlobalAssignmentRec;
    if (record == nullptr)
        return false;
    record->name.AssignText(name);
    record->value.AssignText(value);
    // Add is handed the pointer, not the record, so a record that found no slot belongs to nobody
    // and is deleted here.
    if (Add(&record) < 0) {
        delete record;
        return false;
    }
    return true;
}

void CGlobalAssignmentArray::AppendAll(const CGlobalAssignmentArray& other) {
    // Counted first, so that appending an array to itself copies each record once.
    const uint32_t count = other.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const TGlobalAssignmentRec& record = other.GetRecord(i);
        Append(record.name, record.value);
    }
}

const TGlobalAssignmentRec& CGlobalAssignmentArray::GetRecord(uint32_t index) const {
    return **static_cast<TGlobalAssignmentRec**>(ElementAt(index));
}

// --- Line ends ---

void ConvertCRToCRLF(CText& text) {
    if (text.IsEmpty())
        return;
    const char* source = text.GetString();
    const uint32_t count = text.GetCharCount();
    std::string converted;
    converted.reserve(count + count / 8 + 1);
    for (uint32_t i = 0; i < count; ++i) {
        // Expects bare CRs: a, CR, b grows from 3 to 4 characters, but a CR that already has its
        // LF would end up as CR LF LF.
        converted.push_back(source[i]);
        if (source[i] == '\r')
            converted.push_back('\n');
    }
    // An unchanged length means there was no CR, so the text is left alone. The result is built in
    // a separate string because source points into the text itself.
    if (converted.size() != count)
        text.AssignBytes(converted.data(), uint32_t(converted.size()));
}

void ConvertCRLFToCR(CText& text) {
    if (text.IsEmpty())
        return;
    const char* source = text.GetString();
    const uint32_t count = text.GetCharCount();
    std::string converted;
    converted.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        converted.push_back(source[i]);
        // Drops one LF after a CR and keeps the others: CR LF LF becomes CR LF. The bound keeps a
        // CR at the very end from looking past the text.
        if (source[i] == '\r' && i + 1 < count && source[i + 1] == '\n')
            ++i;
    }
    if (converted.size() != count)
        text.AssignBytes(converted.data(), uint32_t(converted.size()));
}

// --- TQuerySpecification ---

TQuerySpecification::TQuerySpecification() {
    SetKind(kKindResults);
}

void TQuerySpecification::SetKind(ActionKind kind) {
    kind_ = kind;
    // A kind that is not found changes kind_ but leaves the earlier record size.
    if (const TActionKindInfo* info = FindActionKind(kind))
        recordSize_ = info->recordSize;
}

TQuerySpecification::~TQuerySpecification() {
    assignments_.FreeElements();
    delete ownedObject_;
}

void TQuerySpecification::UpgradeChunkItem(uint32_t, uint32_t, const void*, uint32_t, void*) {}

void TQuerySpecification::GetSummary(CText&) {}

TQuerySpecification* TQuerySpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TQuerySpecification;
    if (target == this)
        return target;
    target->ownerFile_ = ownerFile_;
    target->reservedWord_ = reservedWord_;
    target->errorOutput_.AssignText(errorOutput_);
    target->noResultsOutput_.AssignText(noResultsOutput_);
    target->resultsOutput_.AssignText(resultsOutput_);
    target->name_.AssignText(name_);
    target->kind_ = kind_;
    target->recordVersion_ = recordVersion_;
    target->comments_.AssignText(comments_);
    target->parentName_.AssignText(parentName_);
    // The copy points at the same node; the node still holds this action.
    target->treeNode_ = treeNode_;
    target->pushResults_ = pushResults_;
    target->expanded_ = expanded_;
    // The records are copied and go behind those the target already holds. ownedObject_ is left
    // out of the copy because each action deletes its own, and a shared one would be deleted
    // twice.
    target->assignments_.AppendAll(assignments_);
    return target;
}

void TQuerySpecification::TakeCommonPart(TQuerySpecification& source) {
    const ActionKind own = kind_;
    // The qualified call bypasses the overrides of Clone, so only the common members are copied,
    // whatever the class of the source. That copy overwrites kind_, which is then put back so that
    // it still fits this object's class and record size.
    source.TQuerySpecification::Clone(this);
    kind_ = own;
}

uint32_t TQuerySpecification::GetRecordSize() {
    return recordSize_;
}

bool TQuerySpecification::IsEqual(TQuerySpecification* other) {
    if (other == nullptr || kind_ != other->kind_)
        return false;
    // For containers the kind alone decides. For other actions the texts and flags below count,
    // but the name and the assignments do not.
    if (IsContainer())
        return true;
    return resultsOutput_.EqualsCase(other->resultsOutput_, true) &&
           errorOutput_.EqualsCase(other->errorOutput_, true) &&
           noResultsOutput_.EqualsCase(other->noResultsOutput_, true) &&
           comments_.EqualsCase(other->comments_, true) && pushResults_ == other->pushResults_ &&
           expanded_ == other->expanded_;
}

IDataSource* TQuerySpecification::CreateDataSource(IActionRequest*) {
    return nullptr;
}

bool TQuerySpecification::MatchesServer(IDataSource*, IActionRequest*) {
    return true;
}

bool TQuerySpecification::MatchesDataSource(IDataSource*, IActionRequest*) {
    return true;
}

void TQuerySpecification::PrepareDataSource(IDataSource*, IActionRequest*) {}

TQueryGenerator* TQuerySpecification::CreateQueryGenerator(IActionRequest*, IDataSource*) {
    return nullptr;
}

TActionNode* TQuerySpecification::Execute(TActionNode*, IActionRequest*, int32_t*, CText*, CText*) {
    return treeNode_ != nullptr ? treeNode_->parent : nullptr;
}

bool TQuerySpecification::ValidateStructure(IActionFile*) {
    return treeNode_ == nullptr || treeNode_->firstChild == nullptr;
}

bool TQuerySpecification::IsContainer() {
    return false;
}

bool TQuerySpecification::IsGroup() {
    return false;
}

bool TQuerySpecification::IsLoop() {
    return false;
}

void TQuerySpecification::GetTraceLabel(CText& prefix, CText& suffix) {
    prefix.AssignString("[Results Action] ");
    suffix.Clear();
}

void TQuerySpecification::GetResultsOutput(CText& out) {
    out.AssignText(resultsOutput_);
}

TSourceDescriptor* TQuerySpecification::GetSourceDescriptor() {
    return nullptr;
}

int32_t TQuerySpecification::FirstPropertyId(int32_t& id, int32_t& index) {
    id = kPropertyName;
    index = 0;
    return kPropertyFound;
}

int32_t TQuerySpecification::NextPropertyId(int32_t& id, int32_t& index) {
    switch (id) {
        case 0:
        case kPropertyName:
        case kPropertyComments:
        case kPropertyResults:
        case kPropertyNoResults:
            // Counts up by one, so the ids from kPropertyName to kPropertyError must stay
            // consecutive and in this order; IsValidPropertyId relies on the same range. An id of
            // 0 is treated like the name and goes on to the comments.
            id = id == 0 ? kPropertyComments : id + 1;
            index = 0;
            return kPropertyFound;
        case kPropertyError:
            index = 0;
            // TPresentationSpecification starts its own ids on this answer, so the last base id
            // must not answer like an unknown one.
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}

bool TQuerySpecification::IsValidPropertyId(int32_t id, int32_t) {
    return id >= kPropertyName && id <= kPropertyError;
}

int32_t TQuerySpecification::GetPropertyText(CText& out, int32_t id, int32_t) {
    switch (id) {
        case kPropertyName:
            out.AssignText(name_);
            return kPropertyFound;
        case kPropertyComments:
            out.AssignText(comments_);
            return kPropertyFound;
        case kPropertyResults:
            // Asked through the virtual method, so a derived class that builds its results output
            // shows the built text here, not the stored member.
            GetResultsOutput(out);
            return kPropertyFound;
        case kPropertyNoResults:
            out.AssignText(noResultsOutput_);
            return kPropertyFound;
        case kPropertyError:
            out.AssignText(errorOutput_);
            return kPropertyFound;
        default:
            return kPropertyNotMine;
    }
}

int32_t TQuerySpecification::SetPropertyText(const CText& text, int32_t id, int32_t) {
    switch (id) {
        case kPropertyName:
            SetName(text);
            break;
        case kPropertyComments:
            SetComments(text);
            break;
        case kPropertyResults:
            SetResultsOutput(&text);
            break;
        case kPropertyNoResults:
            SetNoResultsOutput(&text);
            break;
        case kPropertyError:
            SetErrorOutput(&text);
            break;
        default:
            break;
    }
    return kPropertyNotMine;
}

int32_t TQuerySpecification::CollectDependencies(TDependencySet&) {
    return 0;
}

int32_t TQuerySpecification::AddDependencies(TDependencyList&) {
    return 0;
}

bool TQuerySpecification::IsSecretProperty(int32_t, int32_t) {
    return false;
}

void TQuerySpecification::SetResultsOutput(const CText* text) {
    if (text != nullptr)
        resultsOutput_.AssignText(*text);
}

void TQuerySpecification::SetNoResultsOutput(const CText* text) {
    if (text != nullptr)
        noResultsOutput_.AssignText(*text);
}

void TQuerySpecification::SetErrorOutput(const CText* text) {
    if (text != nullptr)
        errorOutput_.AssignText(*text);
}

void TQuerySpecification::SetAssignments(const CGlobalAssignmentArray* assignments) {
    // Freeing the records first would destroy the source if it were this action's own array.
    if (assignments == nullptr || assignments == &assignments_)
        return;
    assignments_.FreeElements();
    assignments_.AppendAll(*assignments);
}

void TQuerySpecification::GetAssignments(CGlobalAssignmentArray& out) const {
    if (&out == &assignments_)
        return;
    out.FreeElements();
    out.AppendAll(assignments_);
}

void TQuerySpecification::SetOwnedObject(TOwnedObject* object) {
    // Setting the same object again must do nothing, or it would be deleted and then kept. Any
    // other object becomes this action's to delete, and null just releases the one held.
    if (object == ownedObject_)
        return;
    delete ownedObject_;
    ownedObject_ = object;
}

// --- Find and replace ---

int32_t TQuerySpecification::FindInProperties(CActionMatch& match, int32_t startId,
                                              int32_t startIndex, int32_t startPosition) {
    if (searchEngine_ == nullptr)
        return kPropertyEnd;
    int32_t id = startId;
    int32_t index = startIndex;
    if (id == 0) {
        FirstPropertyId(id, index);
    }
    // A secret is never handed to the engine: a walk that starts on one moves on.
    while (!IsValidPropertyId(id, index) || IsSecretProperty(id, index)) {
        const int32_t step = NextPropertyId(id, index);
        if (step < 0)
            return step;
    }
    CText text;
    GetPropertyText(text, id, index);
    int32_t result;
    if (text.IsEmpty()) {
        // An empty text is not searched, but the engine still gets it as its subject, and the
        // start of -1 makes FindNextInProperties go straight to the next property.
        searchEngine_->SetSubjectText(text);
        match.SetRange(-1, 0);
        result = 1;
    } else {
        result = searchEngine_->FindFirst(match, text, startPosition);
    }
    match.SetLocation(id, index);
    if (result == 1)
        return FindNextInProperties(match, 0);
    return result;
}

int32_t TQuerySpecification::FindNextInProperties(CActionMatch& match, int32_t flag) {
    if (searchEngine_ == nullptr)
        return kPropertyEnd;
    // A match with a start goes on in the text the engine already holds; only when that gives 1
    // does the walk leave this property.
    if (match.GetStart() >= 0) {
        const int32_t result = searchEngine_->FindNext(match, flag);
        if (result != 1)
            return result;
    }
    int32_t id = match.GetPropertyId();
    int32_t index = match.GetItem();
    int32_t result = 1;
    do {
        const int32_t step = NextPropertyId(id, index);
        if (step != kPropertyFound)
            return step;
        // Here continue jumps to the loop test, where result is still 1, so the walk moves past
        // the secret without reading it.
        if (IsSecretProperty(id, index))
            continue;
        CText text;
        GetPropertyText(text, id, index);
        result = searchEngine_->FindFirst(match, text, 0);
        // An engine may start the match afresh on a find: the property is set after it.
        match.SetLocation(id, index);
    } while (result == 1);
    return result;
}

int32_t TQuerySpecification::ReplaceInProperties(CActionMatch& match) {
    if (searchEngine_ == nullptr)
        return kPropertyEnd;
    int32_t result = 0;
    do {
        // Noted before BuildReplacement, which makes the match cover the inserted text. With an
        // empty match at 5 and two characters inserted, the match becomes start 5, length 2, then
        // length 3, so the search resumes at 8.
        const bool empty = match.GetLength() == 0;
        result = searchEngine_->BuildReplacement(match);
        if (result != 0)
            return result;
        // After an empty match the search goes on one character past the inserted text, or it
        // would find the same empty match behind it again and again.
        if (empty)
            match.SetRange(match.GetStart(), match.GetLength() + 1);
        CText text;
        searchEngine_->GetSubjectText(text, 0);
        // Written back after each replacement and before the next find, which may load another
        // property into the engine and move the match's location.
        SetPropertyText(text, match.GetPropertyId(), match.GetItem());
        result = FindNextInProperties(match, 0);
    } while (result == 0);
    return result;
}

// --- TNullSpecification ---

TNullSpecification::~TNullSpecification() = default;

TQuerySpecification* TNullSpecification::Clone(TQuerySpecification* target) {
    // Made here so that a null target yields this type and not a plain TQuerySpecification.
    if (target == nullptr)
        target = new TNullSpecification;
    return TQuerySpecification::Clone(target);
}

bool HasGlobalAssignments(const TQuerySpecification& specification) {
    return specification.Assignments().GetCount() > 0;
}
