#pragma once
// A document that says it is a class file, its one method "Main", whose actions show in
// methodTree when a test sets it.

#include "studio/services/action_windows.h"
#include "studio/services/zelta_document.h"

class ClassFile : public CZeltaActionDocument, public corvane::shell::CClassFileMethods {
public:
    BOOL IsZcfDocument() override { return TRUE; }
    int GetMethodName(int, CString& name) override {
        name = "Main";
        return 0;
    }
    corvane::shell::CActionTreeWindow* GetMethodTree() override { return methodTree; }
    corvane::shell::CActionTreeWindow* methodTree = nullptr;
};
