#pragma once
// Which view class edits an action of each type: an action kind's editor as the kinds' registry
// holds it, and the editors of the panes that show no action kind (the file's properties, a
// class file's ordinary method, and the empty editor of everything else). The libraries that own
// the editors register their classes at start-up, so a program shows each editor once its
// library is registered and the empty editor until then.
//
// Registration at start-up on the GUI thread; the lookups are thread-safe after it.

#include "platform/core/afx_object.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::editors {

// The first and last type a pane may show; every type outside is edited by the empty editor.
constexpr int kFirstEditorType = -1;
constexpr int kLastEditorType = 30;

// The types of the panes that show no action kind: the action with nothing to edit, the
// result-HTML view of the markup pane and a class file's ordinary method.
constexpr int kActionNone = 0;
constexpr int kActionResultHtml = 29;
constexpr int kActionClassMethod = 30;

// Makes the class the editor of a pane that shows no action kind: the file's properties
// (kActionRoot), the empty editor (kActionNone) or the method editor (kActionClassMethod). Safe
// to call again.
void RegisterPaneEditorClass(int paneType, CRuntimeClass* editor);
// The class registered for such a pane; null when none is.
CRuntimeClass* PaneEditorClass(int paneType);

// The class name of the type's editor view (see EditorViewClass); empty when not even the empty
// editor is registered.
const char* EditorViewClassName(int actionType);

// The registered class of the type's editor view; the empty editor's class for a type without
// an editor or whose editor is not registered; null only when neither is.
CRuntimeClass* EditorViewClass(int actionType);

// The type whose editor a markup pane shows for an entry: in a class file, a root entry is the
// file's properties only for the methods "On_Create" and "On_Destroy"; any other method shows the
// method editor.
int PaneEditorType(int actionType, bool classFile, const char* entryName);

}  // namespace corvane::editors
