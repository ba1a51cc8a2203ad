#pragma once
// The rules of the colouring editor's commands, without the window: what a double click
// selects, which "<" a typed ">" closes, how a template takes the selection, when typing
// overwrites, what Enter and Tab insert, the position pane's text and the context menu's
// enables. Texts are Windows-1252 bytes with one CR per line break, as the editor's control
// hands them out; positions count one per byte.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::texteditor {

constexpr char kTemplatePlaceholder = '\xB4';

// The text with each CR LF as one CR, the control's line break.
std::string WithSingleLineBreaks(const std::string& text);

// Letters, digits, "_" and every byte from 0x80 up.
bool IsEditorWordChar(char c);
// The index of the first character that is not a word character; -1 when all are.
int32_t FindNonIdentifierChar(const std::string& text);
// What a double click at column `column` of a line (its text without the break) selects:
// [first, last) within the line; {-1, -1} on an empty line.
std::pair<int32_t, int32_t> WordRangeInLine(const std::string& line, int32_t column);

// Ctrl+Delete removes from the caret to the start of the next word on its line (the line break
// when the caret ends the line); Ctrl+Backspace from the start of the word before the caret
// (the line break when the caret starts the line). The other end of the removed range.
int32_t CtrlDeleteEnd(const std::string& text, int32_t caret);
int32_t CtrlBackspaceStart(const std::string& text, int32_t caret);

// The "<" that a ">" typed just before `caret` closes: walks back from caret - 2 over quoted
// runs and nested brackets; -1 when the text start comes first.
int32_t FindEnclosingTagStart(const std::string& text, int32_t caret);

// Removes the placeholders from selection, then replaces each of text's by it; true when one
// was replaced.
bool SubstituteMarker(std::string& text, std::string& selection);
// The same over UTF-8 texts, where the placeholder is U+00B4.
bool SubstituteMarkerUtf8(std::string& text, std::string& selection);
// Reduces CR LF to CR in text and fills its placeholder with selection. The caret: where the
// first placeholder was (counted from selStart) when one was filled or when nothing is selected
// and selection is empty; else after the text. True when a placeholder was replaced.
bool PrepareTemplate(std::string& text, std::string& selection, int32_t selStart, bool selEmpty,
                     int32_t* caret);

// Whether a typed character overwrites the next one: overwrite mode, no selection, not Enter
// or Backspace, and a character follows the caret on its line.
bool TypingOverwrites(bool insertMode, bool selectionEmpty, uint32_t ch, int32_t caret,
                      int32_t lineStart, int32_t lineLength);

// What Enter inserts with auto-indent: "\r" and the tabs for a caret `column` characters into
// `line` (its text without the break).
std::string EnterIndentText(const std::string& line, int32_t column);

// Block indent and outdent of whole lines. `lines` are the block's lines, each with its break
// except (when `lastWithoutBreak`) the last one. Returns the new text; *changed tells whether
// an outdent found a tab to remove (always true for an indent).
std::string IndentLines(const std::vector<std::string>& lines, bool outdent, bool* changed);

// How a Tab with a selection [start, end) treats the block. lastLineStart/lastLineLength
// describe the line of `end`; textLength is the control's text length as WM_GETTEXTLENGTH
// counts it (one more per line break than the positions), lastLine the line number of end.
struct BlockShape {
    bool block = false;           // the selection is a block of whole lines
    bool endAtLineEnd = false;    // A
    bool endPastText = false;     // B
    bool endAtLineStart = false;  // C
    bool dropLastLine = false;    // C: the block ends at the line before
};
BlockShape ShapeOfBlock(int32_t start, int32_t end, int32_t firstLineStart, int32_t lastLine,
                        int32_t lastLineStart, int32_t lastLineLength, int32_t textLength);

// The position pane's text for a zero-based line and display column: "Ln %d, Col %d".
std::string PositionText(int32_t line, int32_t column);

// What the "HTMLEdit" context menu enables.
struct EditMenuState {
    bool undo = false;
    bool redo = false;
    bool cut = false;
    bool copy = false;
    bool del = false;
    bool paste = false;
    bool selectAll = false;
    bool formatSelection = false;
    bool insertPlaceholder = false;  // present at all
};
EditMenuState EditMenuEnables(bool canUndo, bool canRedo, bool hasSelection, bool clipboardText,
                              bool editNotGranted, bool textEmpty, bool hasSnippet);

}  // namespace corvane::texteditor
