#pragma once
// The window-free rules of a class file's actions view: the action-item lists it keeps, one per
// method and keyed by the method's exact name, and the walk that finds the actions enclosing a
// changed action by the names its items link to, whether or not the method is shown.
//
// GUI thread only (like the view that uses it); no window here.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/afx_string.h"

namespace corvane::editors {

// "On_Create" and "On_Destroy": the constructor and destructor have no definition window of
// their own and no entry in the methods list.
bool IsSpecialMethodName(const char* name);

// One item as the ancestor walk sees it: its name and the name of the action it hangs under.
struct LinkedName {
    CString name;
    CString parentLink;
};

// The positions of the items that enclose items[start], nearest first: the first other item
// named as the current one's parent link is its parent; an item leaves the walk once passed, so a
// loop of links ends. Empty for a start past the end or an item without a parent link.
std::vector<size_t> EnclosingItems(const std::vector<LinkedName>& items, size_t start);

// The owned lists of one class file's methods, keyed by the method's name with letter case
// significant (a rename that only changes case is a rename). A list leaves the map only through
// Take, Rename or TakeAll, which hand it to the caller: the caller decides what becomes of the
// items a list holds.
template <class List>
class MethodLists {
public:
    // Null when the method has no list.
    List* Find(const std::string& method) const {
        const auto at = lists_.find(method);
        return at != lists_.end() ? at->second.get() : nullptr;
    }
    // Stores the list under the method; a list stored there before is handed back.
    std::unique_ptr<List> Put(const std::string& method, std::unique_ptr<List> list) {
        std::unique_ptr<List> previous = Take(method);
        lists_.emplace(method, std::move(list));
        return previous;
    }
    // Removes the method's list and hands it over; null when it has none.
    std::unique_ptr<List> Take(const std::string& method) {
        const auto at = lists_.find(method);
        if (at == lists_.end())
            return nullptr;
        std::unique_ptr<List> list = std::move(at->second);
        lists_.erase(at);
        return list;
    }
    // Moves the old name's list to the new name. Nothing without a list under the old name; a
    // list the new name had is handed back.
    std::unique_ptr<List> Rename(const std::string& from, const std::string& to) {
        if (from == to || Find(from) == nullptr)
            return nullptr;
        return Put(to, Take(from));
    }
    // Every list, in name order, leaving the map empty.
    std::vector<std::pair<std::string, std::unique_ptr<List>>> TakeAll() {
        std::vector<std::pair<std::string, std::unique_ptr<List>>> all;
        for (auto& [name, list] : lists_)
            all.emplace_back(name, std::move(list));
        lists_.clear();
        return all;
    }
    size_t Size() const { return lists_.size(); }

private:
    std::map<std::string, std::unique_ptr<List>> lists_;
};

}  // namespace corvane::editors
