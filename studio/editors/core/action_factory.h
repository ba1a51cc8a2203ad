#pragma once
// New actions by type: the specification a new action of a type starts with.
//
// GUI thread only (like the trees that use it); no window here.

class TQuerySpecification;

namespace corvane::editors {

// The new, empty specification of an action type: null for the file itself (-1), a plain
// action (kind 'null') for 0, Results and every type outside -1 to 28. A new External action
// starts as an event with the blank event class and code.
TQuerySpecification* CreateSpecification(int actionType);

// The editor frame's template of an action type; 0 for Group, Break, Return and every type
// without an editor. IDR_HTML_WINDOW (Results) opens the action's Results HTML instead.
unsigned EditorFrameResource(int actionType);

}  // namespace corvane::editors
