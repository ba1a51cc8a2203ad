#pragma once
// The checks of the two one-name dialogs: the project's AST signature (three letters or digits
// that the project file keeps and gives to its application files) and the name of a new snippet,
// whose edit refuses the characters a snippet name cannot hold as they are typed.
//
// Pure functions; any thread.

#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// The characters a signature may hold: letters without I and O (either case) and digits.
constexpr char kSignatureCharacters[] =
    "abcdefghjklmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
// A signature is empty or this long.
constexpr int kSignatureLength = 3;

// Whether a signature of this length can be confirmed (OK enabled): empty or complete.
BOOL SignatureLengthConfirmable(int length);
// The index of the first of the first `length` characters of the text that a signature cannot
// hold; -1 when all of them are valid.
int FirstInvalidSignatureChar(const CString& text, int length);

// The characters a snippet name cannot hold.
constexpr char kRefusedSnippetNameCharacters[] = ":/\\~*<>";
// The longest snippet name the edit takes.
constexpr int kSnippetNameLimit = 255;

BOOL IsRefusedSnippetNameChar(char c);

// What the new-snippet name edit shows after a change.
struct SnippetNameEdit {
    CString text;
    // Where the caret goes when the change was refused; -1 when it stands.
    int caret = -1;
    // Set when the change held a refused character: the edit goes back to the last accepted
    // text with the caret before what was added, and the user hears the error beep.
    BOOL refused = FALSE;
};

// The edit's text after a change to `typed` (selection starting at selectionStart), given the
// last text it accepted.
SnippetNameEdit FilterSnippetName(const CString& typed, const CString& lastAccepted,
                                  int selectionStart);

}  // namespace corvane::dialogs
