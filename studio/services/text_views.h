#pragma once
// What the text views offer the windows around them: text put in at the caret, and the snippet a
// text document edits.
//
// GUI thread only.

#include "platform/core/afx_string.h"

class CSnippetNew;

namespace corvane::shell {

// Views that take text at the caret (the HTML and text views, the smart edit).
class CTextInsertTarget {
public:
    virtual ~CTextInsertTarget() = default;
    virtual void InsertText(LPCSTR lpszText) = 0;
};

// A text document that edits a snippet writes its text back before its frame closes; its view
// reaches the snippet through it.
class CSnippetTextDocument {
public:
    virtual ~CSnippetTextDocument() = default;
    virtual void WriteBackSnippet() = 0;
    // The snippet whose text the document edits (not owned); null for an ordinary file.
    virtual CSnippetNew* GetEditedSnippet() const = 0;
    virtual void SetEditedSnippet(CSnippetNew* pSnippet) = 0;
};

}  // namespace corvane::shell
