/*
 * Keeps a stack of file records and answers questions about the top one. The Current functions go
 * through Top(), so an empty stack gives null, an emptied text or the name "NULL". Records hold
 * plain pointers: popping one frees neither its file nor its action.
 */
#include "engine/file_stack.h"

#include "model/query_specification.h"

namespace {

// One text of the top record into `out`; an empty stack leaves `out` empty.
void CopyTopText(const TFileStackRecord* top, CText TFileStackRecord::*field, CText* out) {
    if (out == nullptr) {
        return;
    }
    if (top == nullptr) {
        out->Clear();
        return;
    }
    out->AssignText(top->*field);
}

}  // namespace

bool TFileStack::Pop() {
    if (records_.empty()) {
        return false;
    }
    records_.pop_back();
    return true;
}

// The pointer leads into the vector, so a later Push or Pop can leave it dangling; fetch it anew
// after either.
TFileStackRecord* TFileStack::Top() {
    return records_.empty() ? nullptr : &records_.back();
}

const TFileStackRecord* TFileStack::Top() const {
    return records_.empty() ? nullptr : &records_.back();
}

IActionFile* TFileStack::CurrentFile() const {
    const TFileStackRecord* top = Top();
    if (top == nullptr) {
        return nullptr;
    }
    // The null test is made at each call, so a `file` set later through Top() takes over from the
    // second file.
    return top->file != nullptr ? top->file : top->secondFile;
}

void TFileStack::CurrentPath(CText* out) const {
    CopyTopText(Top(), &TFileStackRecord::path, out);
}

void TFileStack::CurrentFolder(CText* out) const {
    CopyTopText(Top(), &TFileStackRecord::folder, out);
}

TQuerySpecification* TFileStack::CurrentAction() const {
    const TFileStackRecord* top = Top();
    return top != nullptr ? top->action : nullptr;
}

void TFileStack::CurrentActionName(CText* out) const {
    if (out == nullptr) {
        return;
    }
    const TQuerySpecification* action = CurrentAction();
    if (action == nullptr) {
        out->AssignString("NULL");
        return;
    }
    action->GetName(*out);
}

void TFileStack::SetCurrentAction(TQuerySpecification* action) {
    TFileStackRecord* top = Top();
    if (top != nullptr) {
        top->action = action;
    }
}
