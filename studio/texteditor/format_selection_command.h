#pragma once
// The Format Selection commands of the "HTMLEdit" popup run on an editor view: the selected
// text rewritten by the window-free rules and put in its place as one undoable edit.
//
// GUI thread only.

#include "platform/win32/win_types.h"

class CSyntaxColorEditView;

// FALSE when the id is none of the eleven commands (the command goes on to other handlers);
// TRUE once handled, also when the edit was refused or nothing changed.
BOOL RunFormatSelection(CSyntaxColorEditView& view, UINT id);
