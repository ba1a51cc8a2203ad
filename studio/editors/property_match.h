#pragma once
// Shows and replaces a find match in the control that a property table row names (see
// core/property_tables.h): an edit control, or the edit of a combo box. The editors and their
// pages share it.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;

namespace corvane::editors {

// The window's edit that holds the row's text: the control itself, or a combo box's edit; null
// for a row shown otherwise, or while the window or the control does not exist.
CWnd* MatchTextControl(const CWnd& window, const PropertyRow* row);
// Selects the match's range in that edit and scrolls it into view; FALSE when there is none.
BOOL SelectMatchText(const CWnd& window, const PropertyRow* row, const CActionMatch& match);
// Replaces the edit's selection with the text (undoable); FALSE when there is none.
BOOL ReplaceMatchText(const CWnd& window, const PropertyRow* row, LPCSTR lpszText);
// Selects the match as SelectMatchText does, and takes the selection from every other edit of
// the kind's editor rows that the window holds, so the match is the only selected text there.
void SelectMatchTextAlone(const CWnd& window, ActionKind kind, const CActionMatch& match);

}  // namespace corvane::editors
