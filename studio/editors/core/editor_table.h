#pragma once
// Which view class edits an action of each type. The table holds class names, not classes: an
// editor is found through the run-time class registry, so the program shows each editor as soon as
// its library is linked in and the empty editor until then.
//
// Thread-safe (immutable data; the registry is immutable after static initialisation).

#include "platform/core/afx_object.h"

namespace corvane::editors {

// One row of the editor table: an action type and the class name of the view that edits it.
struct ActionEditorRow {
    int type;
    const char* viewClass;
};

// The first and last type of the table; every type outside it is edited by the empty editor.
constexpr int kFirstEditorType = -1;
constexpr int kLastEditorType = 30;
constexpr int kEditorTableSize = kLastEditorType - kFirstEditorType + 1;

// The type of the result-HTML view of the markup pane and of a class file's ordinary method.
constexpr int kActionResultHtml = 29;
constexpr int kActionClassMethod = 30;

// The editor of the actions that have nothing to edit.
constexpr const char* kEmptyEditorClass = "CNULLActionWindow";
// The editor of the file entry: the file's (or a special method's) properties.
constexpr const char* kPropertiesEditorClass = "CPropertyWindow";

// Types -1 to 30 in order.
extern const ActionEditorRow ACTION_EDITOR_TABLE[kEditorTableSize];

// The class name of the type's editor view; the empty editor's outside the table.
const char* EditorViewClassName(int actionType);

// The registered class of the type's editor view; the empty editor's class when that view is not
// in the program; null only when neither is.
CRuntimeClass* EditorViewClass(int actionType);

// The type whose editor a markup pane shows for an entry: in a class file, a root entry is the
// file's properties only for the methods "On_Create" and "On_Destroy"; any other method shows the
// method editor.
int PaneEditorType(int actionType, bool classFile, const char* entryName);

}  // namespace corvane::editors
