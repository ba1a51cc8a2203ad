#include "studio/editors/core/editor_table.h"

#include <cstring>

namespace corvane::editors {

namespace {

struct PaneEditors {
    CRuntimeClass* root = nullptr;
    CRuntimeClass* none = nullptr;
    CRuntimeClass* classMethod = nullptr;
};

PaneEditors g_paneEditors;

// The registered editor of the type itself; null when it has none.
CRuntimeClass* OwnEditor(int actionType) {
    if (actionType == kActionRoot || actionType == kActionClassMethod)
        return PaneEditorClass(actionType);
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr && row->frame != EditorFrameKind::kNone ? row->editor : nullptr;
}

}  // namespace

void RegisterPaneEditorClass(int paneType, CRuntimeClass* editor) {
    switch (paneType) {
        case kActionRoot:
            g_paneEditors.root = editor;
            break;
        case kActionNone:
            g_paneEditors.none = editor;
            break;
        case kActionClassMethod:
            g_paneEditors.classMethod = editor;
            break;
        default:
            break;
    }
}

CRuntimeClass* PaneEditorClass(int paneType) {
    switch (paneType) {
        case kActionRoot:
            return g_paneEditors.root;
        case kActionNone:
            return g_paneEditors.none;
        case kActionClassMethod:
            return g_paneEditors.classMethod;
        default:
            return nullptr;
    }
}

const char* EditorViewClassName(int actionType) {
    CRuntimeClass* pClass = EditorViewClass(actionType);
    return pClass != nullptr ? pClass->m_lpszClassName : "";
}

CRuntimeClass* EditorViewClass(int actionType) {
    if (CRuntimeClass* pClass = OwnEditor(actionType))
        return pClass;
    return g_paneEditors.none;
}

int PaneEditorType(int actionType, bool classFile, const char* entryName) {
    if (!classFile || actionType != -1)
        return actionType;
    const char* name = entryName != nullptr ? entryName : "";
    if (std::strcmp(name, "On_Create") == 0 || std::strcmp(name, "On_Destroy") == 0)
        return actionType;
    return kActionClassMethod;
}

}  // namespace corvane::editors
