/*
 * Computes the results of editor commands from plain strings and positions, and returns a
 * position, a range, a new text or a set of flags without touching a control. The double-click
 * range and the Ctrl+Delete and Ctrl+Backspace ranges share IsEditorWordChar, so they agree on
 * what a word is. PrepareTemplate combines the line break and marker helpers in a fixed order,
 * because the caret it reports depends on that order. The scans test for CR alone as the line
 * break, so CR LF must be reduced before a text gets here.
 */
#include "studio/texteditor/core/edit_rules.h"

#include <algorithm>
#include <cstdio>

namespace corvane::texteditor {

bool IsEditorWordChar(char c) {
    // char may be signed, in which case a byte such as 0xE9 would be negative and fail the test
    // against 0x80.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
           (b >= 'A' && b <= 'Z');
}

int32_t FindNonIdentifierChar(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        if (!IsEditorWordChar(text[k]))
            return static_cast<int32_t>(k);
    }
    return -1;
}

// Looks back from the column and ahead from it separately, so a column just behind a word still
// selects that word. In "ab cd", column 4 gives {3, 5} and column 2, on the blank, gives {0, 2}.
// Columns outside the line are clamped to it, and a column with no word character on either side
// gives an empty range.
std::pair<int32_t, int32_t> WordRangeInLine(const std::string& line, int32_t column) {
    if (line.empty())
        return {-1, -1};
    const auto length = static_cast<int32_t>(line.size());
    column = std::max<int32_t>(0, std::min(column, length));
    int32_t first = column;
    while (first > 0 && IsEditorWordChar(line[static_cast<size_t>(first - 1)]))
        --first;
    const int32_t ahead = FindNonIdentifierChar(line.substr(static_cast<size_t>(column)));
    const int32_t last = ahead < 0 ? length : column + ahead;
    return {first, last};
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Skips one run of word characters or of other non-blank characters, then the blanks behind it:
// "foo  bar" with the caret at 0 gives 5. A caret on a blank skips only the blanks. No loop passes
// a CR, so the range stays on the line.
int32_t CtrlDeleteEnd(const std::string& text, int32_t caret) {
    const auto length = static_cast<int32_t>(text.size());
    if (caret >= length)
        return length;
    auto at = [&](int32_t k) { return text[static_cast<size_t>(k)]; };
    // A line break is removed by itself, without the next line's indentation.
    if (at(caret) == '\r')
        return caret + 1;
    int32_t k = caret;
    if (IsEditorWordChar(at(k))) {
        while (k < length && IsEditorWordChar(at(k)))
            ++k;
    } else if (!IsBlank(at(k))) {
        while (k < length && !IsEditorWordChar(at(k)) && !IsBlank(at(k)) && at(k) != '\r')
            ++k;
    }
    while (k < length && IsBlank(at(k)))
        ++k;
    return k;
}

// Mirrors CtrlDeleteEnd with the steps reversed, blanks first and then one run: "foo  bar" with
// the caret at 5 goes back to 3 and then to 0.
int32_t CtrlBackspaceStart(const std::string& text, int32_t caret) {
    caret = std::min<int32_t>(caret, static_cast<int32_t>(text.size()));
    if (caret <= 0)
        return 0;
    auto at = [&](int32_t k) { return text[static_cast<size_t>(k)]; };
    if (at(caret - 1) == '\r')
        return caret - 1;
    int32_t k = caret;
    while (k > 0 && IsBlank(at(k - 1)))
        --k;
    if (k > 0 && IsEditorWordChar(at(k - 1))) {
        while (k > 0 && IsEditorWordChar(at(k - 1)))
            --k;
    } else {
        // When the blanks reach back to a CR, this loop stops at once, so only the blanks are
        // removed and the break stays.
        while (k > 0 && !IsEditorWordChar(at(k - 1)) && !IsBlank(at(k - 1)) && at(k - 1) != '\r')
            --k;
    }
    return k;
}

int32_t FindEnclosingTagStart(const std::string& text, int32_t caret) {
    std::vector<char> quotes;
    int32_t brackets = 0;
    // The typed ">" itself is at caret - 1, so the walk starts one before it. The upper bound
    // keeps a caret beyond the text from reading past its end.
    for (int32_t k = std::min<int32_t>(caret - 2, static_cast<int32_t>(text.size()) - 1); k >= 0;
         --k) {
        const char c = text[static_cast<size_t>(k)];
        if (c == '"' || c == '\'') {
            if (!quotes.empty() && quotes.back() == c)
                quotes.pop_back();
            else
                quotes.push_back(c);
            continue;
        }
        // Brackets inside a quoted run do not count, so a ">" in an attribute value does not
        // disturb the nesting.
        if (!quotes.empty())
            continue;
        if (c == '>') {
            ++brackets;
        } else if (c == '<') {
            // Each ">" met on the way back must first be paired with its own "<"; only a "<" met
            // at count 0 is the one being closed.
            if (brackets == 0)
                return k;
            --brackets;
        }
    }
    return -1;
}

std::string WithSingleLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        out += text[k];
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
            ++k;
    }
    return out;
}

bool SubstituteMarker(std::string& text, std::string& selection) {
    // Emptying the selection's own markers first keeps them out of the result. The recursion goes
    // one level deep, since the replacement passed there is empty. The selection is changed even
    // when the function then returns false.
    if (selection.find(kTemplatePlaceholder) != std::string::npos) {
        std::string none;
        SubstituteMarker(selection, none);
    }
    if (text.find(kTemplatePlaceholder) == std::string::npos)
        return false;
    std::string out;
    out.reserve(text.size() + selection.size());
    for (const char c : text) {
        if (c == kTemplatePlaceholder)
            out += selection;
        else
            out += c;
    }
    text = std::move(out);
    return true;
}

bool SubstituteMarkerUtf8(std::string& text, std::string& selection) {
    // The marker takes two bytes in UTF-8. Searching for B4 alone would also hit the second byte
    // of other characters, while C2 occurs only as a lead byte, so a match cannot begin inside a
    // character.
    static const std::string kMarker = "\xC2\xB4";
    const auto without = [](std::string& s, const std::string& by) {
        std::string out;
        out.reserve(s.size() + by.size());
        bool found = false;
        for (size_t at = 0; at < s.size();) {
            if (s.compare(at, kMarker.size(), kMarker) == 0) {
                out += by;
                at += kMarker.size();
                found = true;
            } else {
                out += s[at++];
            }
        }
        s = std::move(out);
        return found;
    };
    without(selection, std::string());
    return without(text, selection);
}

bool PrepareTemplate(std::string& text, std::string& selection, int32_t selStart, bool selEmpty,
                     int32_t* caret) {
    // Breaks are reduced before the marker is located, because the caret counts one position per
    // break: "x", CR LF and the marker with selStart 10 put the caret at 12, not 13.
    text = WithSingleLineBreaks(text);
    // Looked up before the substitution removes it. The offset stays valid because nothing ahead
    // of the first marker changes.
    const size_t marker = text.find(kTemplatePlaceholder);
    const auto m = marker == std::string::npos ? -1 : static_cast<int32_t>(marker);
    const bool replaced = SubstituteMarker(text, selection);
    if (m >= 0 && (replaced || (selEmpty && selection.empty())))
        *caret = selStart + m;
    else
        *caret = selStart + static_cast<int32_t>(text.size());
    return replaced;
}

bool TypingOverwrites(bool insertMode, bool selectionEmpty, uint32_t ch, int32_t caret,
                      int32_t lineStart, int32_t lineLength) {
    // The last test keeps the line's end from being overwritten: with lineStart 10 and lineLength
    // 3, a caret at 12 overwrites and one at 13 inserts.
    return !insertMode && selectionEmpty && ch != '\r' && ch != '\b' &&
           caret + 1 <= lineStart + lineLength;
}

std::string EnterIndentText(const std::string& line, int32_t column) {
    std::string text("\r");
    if (column <= 0)
        return text;
    const auto before = std::min<size_t>(static_cast<size_t>(column), line.size());
    // With only tabs before the caret, just those are repeated, since the tabs behind it move down
    // with the rest of the line. Otherwise all leading tabs are copied. For two tabs and "x",
    // column 1 gives one tab and column 3 gives two.
    bool allTabs = true;
    for (size_t k = 0; k < before; ++k)
        allTabs = allTabs && line[k] == '\t';
    size_t tabs = 0;
    if (allTabs) {
        tabs = before;
    } else {
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
    }
    text.append(tabs, '\t');
    return text;
}

std::string IndentLines(const std::vector<std::string>& lines, bool outdent, bool* changed) {
    std::string out;
    bool any = !outdent;
    for (const std::string& line : lines) {
        if (!outdent) {
            out += '\t';
            out += line;
        } else if (!line.empty() && line[0] == '\t') {
            // Takes one tab at most from a line; lines that do not start with a tab are copied
            // unchanged.
            out.append(line, 1, std::string::npos);
            any = true;
        } else {
            out += line;
        }
    }
    if (changed != nullptr)
        *changed = any;
    return out;
}

BlockShape ShapeOfBlock(int32_t start, int32_t end, int32_t firstLineStart, int32_t lastLine,
                        int32_t lastLineStart, int32_t lastLineLength, int32_t textLength) {
    BlockShape shape;
    // An empty selection, or one that starts inside a line, is not a block, and all flags stay
    // false.
    if (start == end || start != firstLineStart)
        return shape;
    shape.endAtLineEnd = end == lastLineStart + lastLineLength;
    // Subtracting lastLine turns the control's length into positions. "ab", CR, "cd" has 5
    // positions and a textLength of 6; with lastLine 1 this holds for end 6, one past the text.
    shape.endPastText = end - 1 == textLength - lastLine;
    shape.endAtLineStart = end == lastLineStart;
    shape.block = shape.endAtLineEnd || shape.endPastText || shape.endAtLineStart;
    // An end at a line's start leaves that line out, even an empty last line that it also ends.
    shape.dropLastLine = shape.endAtLineStart && !shape.endPastText && lastLine > 0;
    return shape;
}

std::string PositionText(int32_t line, int32_t column) {
    // Two ints take at most 11 characters each, so the text fits with room to spare.
    char text[48];
    std::snprintf(text, sizeof text, "Ln %d, Col %d", line + 1, column + 1);
    return text;
}

EditMenuState EditMenuEnables(bool canUndo, bool canRedo, bool hasSelection, bool clipboardText,
                              bool editNotGranted, bool textEmpty, bool hasSnippet) {
    EditMenuState s;
    s.undo = canUndo;
    s.redo = canRedo;
    s.cut = s.copy = s.del = hasSelection;
    s.paste = clipboardText && !editNotGranted;
    s.selectAll = !textEmpty;
    s.formatSelection = hasSelection;
    s.insertPlaceholder = hasSnippet;
    return s;
}

}  // namespace corvane::texteditor
