#pragma once
// The stack of the application files a request is executing: the top record is the file whose
// actions run now (a branch, an include or a class-file method pushes a record, its end pops it).
//
// Used by the one thread that runs the request.

#include <cstdint>
#include <vector>

#include "foundation/text.h"

class IActionFile;
class TQuerySpecification;

struct TFileStackRecord {
    IActionFile* file = nullptr;
    IActionFile* secondFile = nullptr;      // stands in when `file` is null
    CText path;                             // the file's full path
    CText folder;                           // the folder part of that path
    TQuerySpecification* action = nullptr;  // the action being executed, or null
    bool debugEnabled = false;              // the file's Debug flag (false when run-only)
    bool applicationFile = true;            // false for a class file run by a method call
};

class TFileStack {
public:
    void Push(const TFileStackRecord& record) { records_.push_back(record); }
    // False when the stack is empty.
    bool Pop();
    bool IsEmpty() const { return records_.empty(); }
    uint32_t GetDepth() const { return static_cast<uint32_t>(records_.size()); }
    // The top record, or null.
    TFileStackRecord* Top();
    const TFileStackRecord* Top() const;
    // The record at the index, 0 the outermost and GetDepth() - 1 the top; null out of range.
    const TFileStackRecord* GetRecord(uint32_t index) const {
        return index < records_.size() ? &records_[index] : nullptr;
    }

    // Of the top record: the file (its second file when the first is null), path, folder, action
    // and action name ("NULL" when there is no action). Null or empty without a record.
    IActionFile* CurrentFile() const;
    void CurrentPath(CText* out) const;
    void CurrentFolder(CText* out) const;
    TQuerySpecification* CurrentAction() const;
    void CurrentActionName(CText* out) const;
    // Sets the action of the top record; nothing without one.
    void SetCurrentAction(TQuerySpecification* action);

private:
    std::vector<TFileStackRecord> records_;
};
