#pragma once
// Copied methods of class files, kept in memory as whole definitions (parameters, body, return
// settings, comment) rather than on the system clipboard, so that any open class file can paste
// them. Two holders live as long as the program: the method clipboard of Copy, Cut and Paste,
// and the drag buffer of method drags. A holder owns its copies: changing or deleting the
// source after the copy leaves them alone, and pasting never takes anything out.
//
// GUI thread only: every class-file editor of the process shares the two holders.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "storage/class_definitions.h"

namespace corvane::editors {

class TMethodClipboard {
public:
    TMethodClipboard() = default;
    TMethodClipboard(const TMethodClipboard&) = delete;
    TMethodClipboard& operator=(const TMethodClipboard&) = delete;
    virtual ~TMethodClipboard() = default;

    void Clear() { methods_.clear(); }
    // Keeps a complete copy of the definition.
    void Append(const TMethodDef& method) { methods_.push_back(method); }
    bool IsEmpty() const { return methods_.empty(); }
    size_t GetCount() const { return methods_.size(); }
    const TMethodList& Methods() const { return methods_; }

    // Appends a copy of every held definition, in order, to the end of `methods`, each under the
    // first free name made from its own (isTaken sees the copies appended before it). The held
    // definitions keep their names, so a second paste numbers on. The copies appended, in order.
    std::vector<TMethodDef*> PasteInto(
        TMethodList& methods, const std::function<bool(const std::string&)>& isTaken) const;

private:
    TMethodList methods_;
};

// The holder of Copy, Cut and Paste.
TMethodClipboard& MethodClipboard();
// The holder a method drag fills when it starts.
TMethodClipboard& MethodDragBuffer();

}  // namespace corvane::editors
