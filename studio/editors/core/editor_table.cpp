/*
 * Resolves an action type to the view class that edits it. Three file-level slots hold the classes
 * of panes that show no action kind, and other types are looked up in the action kinds' registry.
 * EditorViewClass falls back to the empty editor's slot when neither gives a class, so lookups
 * depend on what was registered before them.
 */
#include "studio/editors/core/editor_table.h"

#include <cstring>

namespace corvane::editors {

namespace {

CRuntimeClass* g_rootEditor = nullptr;
CRuntimeClass* g_noneEditor = nullptr;
CRuntimeClass* g_classMethodEditor = nullptr;

// Where the editor of a pane that shows no kind is held; null for any other type.
CRuntimeClass** PaneSlot(int paneType) {
    switch (paneType) {
        case kActionRoot:
            return &g_rootEditor;
        case kActionNone:
            return &g_noneEditor;
        case kActionClassMethod:
            return &g_classMethodEditor;
        default:
            return nullptr;
    }
}

// The registered editor of the type itself; null when it has none.
CRuntimeClass* OwnEditor(int actionType) {
    // kActionNone is not routed to its slot here; the fallback in EditorViewClass reads that slot
    // instead.
    if (actionType == kActionRoot || actionType == kActionClassMethod)
        return PaneEditorClass(actionType);
    const ActionKindRow* row = FindActionKindRow(actionType);
    // A row whose frame is kNone counts as having no editor, even if it names a class.
    return row != nullptr && row->frame != EditorFrameKind::kNone ? row->editor : nullptr;
}

}  // namespace

void RegisterPaneEditorClass(int paneType, CRuntimeClass* editor) {
    if (CRuntimeClass** slot = PaneSlot(paneType))
        *slot = editor;
}

CRuntimeClass* PaneEditorClass(int paneType) {
    CRuntimeClass** slot = PaneSlot(paneType);
    return slot != nullptr ? *slot : nullptr;
}

const char* EditorViewClassName(int actionType) {
    CRuntimeClass* pClass = EditorViewClass(actionType);
    return pClass != nullptr ? pClass->m_lpszClassName : "";
}

CRuntimeClass* EditorViewClass(int actionType) {
    if (CRuntimeClass* pClass = OwnEditor(actionType))
        return pClass;
    return g_noneEditor;
}

int PaneEditorType(int actionType, bool classFile, const char* entryName) {
    // In a class file, type -1 named "On_Create" stays -1, while any other name, or a null one,
    // gives 30.
    if (!classFile || actionType != -1)
        return actionType;
    const char* name = entryName != nullptr ? entryName : "";
    if (std::strcmp(name, "On_Create") == 0 || std::strcmp(name, "On_Destroy") == 0)
        return actionType;
    return kActionClassMethod;
}

}  // namespace corvane::editors
