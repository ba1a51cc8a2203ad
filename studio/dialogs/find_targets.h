#pragma once
// The text windows the Find and Replace dialogs search and change: the shell's HTML page views,
// the rich edit views of text files, edit views (the SQL text) and edit controls. Positions are
// those of the window's selection: a rich edit counts a line break as one character.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "foundation/text.h"

class CDocument;
class CView;
class CWnd;

namespace corvane::dialogs {

// The start and the end of the window's selection; 0 for a window of another kind.
long SelectionStart(CWnd* pView);
long SelectionEnd(CWnd* pView);
void SelectInView(CWnd* pView, long start, long end);
// The text whose positions the selection uses.
CText ViewText(CWnd* pView);
// Replaces the window's selection as one undoable edit.
void ReplaceViewSelection(CWnd* pView, const CString& text);
// The open document of the path, compared with either slash; null when it is not open.
CDocument* OpenDocumentOf(const CString& path);
CView* FirstView(CDocument* pDocument);

}  // namespace corvane::dialogs
