#include "engine/file_stack.h"

#include "model/query_specification.h"

bool TFileStack::Pop() {
    if (records_.empty()) {
        return false;
    }
    records_.pop_back();
    return true;
}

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
    return top->file != nullptr ? top->file : top->secondFile;
}

void TFileStack::CurrentPath(CText* out) const {
    if (out == nullptr) {
        return;
    }
    const TFileStackRecord* top = Top();
    if (top == nullptr) {
        out->Clear();
        return;
    }
    out->AssignText(top->path);
}

void TFileStack::CurrentFolder(CText* out) const {
    if (out == nullptr) {
        return;
    }
    const TFileStackRecord* top = Top();
    if (top == nullptr) {
        out->Clear();
        return;
    }
    out->AssignText(top->folder);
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
