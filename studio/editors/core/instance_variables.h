#pragma once
// The instance variables of a class file as its editor lists them: every variable that an
// Assign, Create Object or Call Method action of any method uses with the scope "Instance"
// (letter case exact), once per name however many actions use it. A use count per name decides
// when a name goes; names differing only in letter case are one entry, the first spelling met
// kept.
//
// Not thread-safe: one list belongs to one view.

#include <cstdint>
#include <string>
#include <vector>

class TClassDef;
class TQuerySpecification;

namespace corvane::editors {

// The scope text that makes a variable an instance variable.
extern const char kInstanceScope[];

// The instance-variable names one action uses, in this order: the Assign assignments, the
// Create Object variable, the Call Method result variable, then the Call Method arguments that
// are variable references. Names of any other scope, empty names and other actions give none.
std::vector<std::string> InstanceVariableNamesOf(int actionType,
                                                 TQuerySpecification* specification);

// Case-blind order of the list: negative, 0 or positive.
int CompareVariableNames(const std::string& a, const std::string& b);

class InstanceVariableCounts {
public:
    struct Entry {
        std::string name;  // whole, however long
        int32_t uses = 0;
    };

    // One more use; the position of the name's entry and whether it is new.
    size_t Add(const std::string& name, bool* added = nullptr);
    // One use less; true when the entry went (its count reached 0). A name not listed does
    // nothing.
    bool Remove(const std::string& name);
    void Clear() { entries_.clear(); }
    // -1 when not listed.
    int Find(const std::string& name) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    // Ascending without regard to case; a new name goes before the first that compares greater.
    std::vector<Entry> entries_;
};

// Writes the listed names into the class's instance variables. Declared variables stay as they
// are, in their order and with their data types, used by an action or not: the list is derived
// from the actions and cannot tell an unused declaration from a deleted one. Listed names the
// class does not declare yet are appended in list order with the type Any.
void CommitInstanceVariables(TClassDef& classDef, const std::vector<std::string>& names);

}  // namespace corvane::editors
