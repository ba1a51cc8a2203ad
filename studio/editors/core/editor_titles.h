#pragma once
// The titles of action-editor frames: how the frame names its action and where the mark of an
// unsaved edit goes. The mark belongs to the file, so it sits right after the file's title, and
// a title that names no file (an editor without owning document) never gets one.
//
// Thread-safe (no state).

#include "platform/core/afx_string.h"

// The mark an edited editor's title carries after the file title.
constexpr const char* kEditorModifiedMark = " *";

// Puts kEditorModifiedMark right before the first " :" of the title unless the part before it
// already ends with the mark; a title without " :" is left as it is. TRUE when the title changed.
BOOL MarkEditorTitleModified(CString& title);

// The title of an editor frame: the action's name alone without a document title; otherwise
// the document title, " : " and the name, with the method's name between them in a class file.
CString ComposeEditorTitle(const CString& documentTitle, const CString& methodName,
                           const CString& actionName);

// The name the root entry (the file, or a class file's method) shows in an editor's title.
CString RootEntryEditorName(BOOL classFile);
