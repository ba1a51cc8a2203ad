#pragma once
// Dependencies of an application file: the outside things its actions name but the file does not
// contain (data sources of the database actions, objects of the object actions).
//
// TDependencyList gathers one entry per distinct dependency with a count of the actions that
// named it; DependencyRef is a counted reference for ordered sets of dependencies. Neither locks:
// a list or set is used by one thread at a time.

#include <cstdint>
#include <list>
#include <set>

#include "foundation/text.h"

class TDependency {
public:
    TDependency() = default;
    TDependency(const TDependency&) = delete;
    TDependency& operator=(const TDependency&) = delete;
    virtual ~TDependency();
    virtual bool IsDataSource() const;
    virtual bool IsObject() const;
    virtual bool IsEqual(const TDependency& other) const;
    // Whether the dependency can be satisfied on this machine.
    virtual bool Check() = 0;

    uint32_t GetReferenceCount() const { return references_; }
    void AddReference() { ++references_; }
    // Lowers the count and deletes the dependency when it reaches 0.
    void Release();

private:
    uint32_t references_ = 1;
};

// A data source named by a database action: its kind and name.
class TDataSourceDependency : public TDependency {
public:
    TDataSourceDependency(uint32_t kind, const CText& name);
    bool IsDataSource() const override;
    // Another data source of the same kind whose name is equal ignoring ASCII case.
    bool IsEqual(const TDependency& other) const override;
    bool Check() override;

    uint32_t GetKind() const { return kind_; }
    const CText& GetName() const { return name_; }

private:
    uint32_t kind_;
    CText name_;
};

// An object named by an object action: its identity text and display name.
class TObjectDependency : public TDependency {
public:
    TObjectDependency(const CText& identity, const CText& name);
    bool IsObject() const override;
    // Another object whose identity text is equal ignoring ASCII case.
    bool IsEqual(const TDependency& other) const override;
    // True when a handler reports the object's type as available.
    bool Check() override;

    const CText& GetIdentity() const { return identity_; }
    const CText& GetName() const { return name_; }

private:
    CText identity_;
    CText name_;
};

// The dependencies of a file in the order of first appearance; owns its entries.
class TDependencyList {
public:
    TDependencyList() = default;
    TDependencyList(const TDependencyList&) = delete;
    TDependencyList& operator=(const TDependencyList&) = delete;
    virtual ~TDependencyList();

    // 1 when the dependency was appended (the list now owns it); 0 when an equal entry is listed:
    // that entry's count is raised and the caller keeps (and deletes) its dependency.
    int32_t Add(TDependency* dependency);

    uint32_t Count() const { return uint32_t(entries_.size()); }
    std::list<TDependency*>::const_iterator begin() const { return entries_.begin(); }
    std::list<TDependency*>::const_iterator end() const { return entries_.end(); }

private:
    std::list<TDependency*> entries_;
};

// A counted reference to one dependency; ordered for sets: data sources by name, then objects by
// identity, both ignoring ASCII case (the kind of a data source does not take part).
class DependencyRef {
public:
    // Requires: the dependency is not null. Raises its count.
    explicit DependencyRef(TDependency* dependency);
    DependencyRef(const DependencyRef& other);
    DependencyRef& operator=(const DependencyRef& other);
    ~DependencyRef();

    TDependency* Get() const { return dependency_; }
    bool operator<(const DependencyRef& other) const;

private:
    TDependency* dependency_;
};

using TDependencySet = std::set<DependencyRef>;
