/*
 * Compares, counts and orders the outside things that an application file's actions refer to. Each
 * dependency carries its own count, starting at 1 for its creator; the list raises it for a
 * repeated entry, and DependencyRef raises and lowers it as references come and go. Two orderings
 * of identity exist side by side: IsEqual decides what the list merges, while the reference's
 * less-than decides what a set merges.
 */
#include "model/dependency.h"

#include "metaobj/meta_object.h"

TDependency::~TDependency() = default;

bool TDependency::IsDataSource() const {
    return false;
}

bool TDependency::IsObject() const {
    return false;
}

bool TDependency::IsEqual(const TDependency&) const {
    return false;
}

// The object may be gone when this returns, so the caller must not touch it afterwards. The test
// for 0 keeps the unsigned count from wrapping round.
void TDependency::Release() {
    if (references_ > 0 && --references_ == 0)
        delete this;
}

TDataSourceDependency::TDataSourceDependency(uint32_t kind, const CText& name)
    : kind_(kind), name_(name) {}

bool TDataSourceDependency::IsDataSource() const {
    return true;
}

bool TDataSourceDependency::IsEqual(const TDependency& other) const {
    // The kind test must come before the cast, which is unchecked and valid just for another data
    // source.
    if (!other.IsDataSource())
        return false;
    const auto& source = static_cast<const TDataSourceDependency&>(other);
    return kind_ == source.kind_ && name_.Equals(source.name_);
}

// Makes no attempt to connect: a data source counts as satisfied without being looked up.
bool TDataSourceDependency::Check() {
    return true;
}

TObjectDependency::TObjectDependency(const CText& identity, const CText& name)
    : identity_(identity), name_(name) {}

bool TObjectDependency::IsObject() const {
    return true;
}

bool TObjectDependency::IsEqual(const TDependency& other) const {
    if (!other.IsObject())
        return false;
    return identity_.Equals(static_cast<const TObjectDependency&>(other).identity_);
}

bool TObjectDependency::Check() {
    MetaObj::CMetaObject object;
    return object.IsTypeAvailable(identity_.IsEmpty() ? "" : identity_.GetString());
}

// Deletes the entries whatever their count is, so a DependencyRef to an entry must be gone before
// the list is.
TDependencyList::~TDependencyList() {
    for (TDependency* entry : entries_)
        delete entry;
}

int32_t TDependencyList::Add(TDependency* dependency) {
    if (dependency == nullptr)
        return 0;
    for (TDependency* entry : entries_) {
        // An equal dependency named by three actions ends as one entry with count 3: 1 from its
        // creation and one more for each of the two repeats.
        if (dependency->IsEqual(*entry)) {
            entry->AddReference();
            return 0;
        }
    }
    entries_.push_back(dependency);
    return 1;
}

// The creator's own reference stays: a new dependency goes from 1 to 2 here and back to 1 when
// this reference ends.
DependencyRef::DependencyRef(TDependency* dependency) : dependency_(dependency) {
    dependency_->AddReference();
}

DependencyRef::DependencyRef(const DependencyRef& other) : dependency_(other.dependency_) {
    if (dependency_ != nullptr)
        dependency_->AddReference();
}

DependencyRef& DependencyRef::operator=(const DependencyRef& other) {
    // The new count is raised before the old one is lowered. On self-assignment of a last
    // reference the count goes 1, 2, 1; the other order would reach 0 and delete the object still
    // in use.
    if (other.dependency_ != nullptr)
        other.dependency_->AddReference();
    if (dependency_ != nullptr)
        dependency_->Release();
    dependency_ = other.dependency_;
    return *this;
}

DependencyRef::~DependencyRef() {
    if (dependency_ != nullptr)
        dependency_->Release();
}

bool DependencyRef::operator<(const DependencyRef& other) const {
    const TDependency* a = dependency_;
    const TDependency* b = other.dependency_;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->IsObject() && b->IsObject()) {
        return static_cast<const TObjectDependency*>(a)->GetIdentity().CompareNoCase(
                   static_cast<const TObjectDependency*>(b)->GetIdentity()) < 0;
    }
    if (a->IsDataSource() && b->IsDataSource()) {
        return static_cast<const TDataSourceDependency*>(a)->GetName().CompareNoCase(
                   static_cast<const TDataSourceDependency*>(b)->GetName()) < 0;
    }
    // For a mixed pair the data source comes first, and the reverse comparison gives false.
    return a->IsDataSource() && b->IsObject();
}
