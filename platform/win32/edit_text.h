#pragma once
// The arithmetic of the edit control, without a window.
//
// EditText: a text as the edit messages see it, character indexes over the Windows text (CR LF
// between lines), against the positions of the Qt document that shows it (one position per
// character and one per line break). Lines are the visual lines: a word-wrapping control
// passes the positions where a paragraph continues on a new line, and those lines are lines
// of the messages too (EM_GETLINECOUNT, EM_LINEINDEX, ...), as on Windows.
//
// EditUndo: the control's single undo buffer. Typing at the caret extends one undo unit;
// anything else starts a new one. Undoing swaps the buffer with the text, so a second undo
// redoes.
//
// Also: EM_SETSEL's rules for its arguments and the tab stops of EM_SETTABSTOPS in pixels.
//
// Thread-safe (plain values).

#include <QString>
#include <optional>
#include <vector>

namespace corvane::win {

// A selection as the edit keeps it: the fixed end and the end with the caret.
struct EditSelection {
    int anchor = 0;
    int caret = 0;
    int Start() const { return anchor < caret ? anchor : caret; }
    int End() const { return anchor < caret ? caret : anchor; }
    bool operator==(const EditSelection&) const = default;
};

// Where two texts differ: from start, lengthBefore characters became lengthAfter characters.
struct TextChange {
    int start = 0;
    int lengthBefore = 0;
    int lengthAfter = 0;
    bool operator==(const TextChange&) const = default;
};
TextChange ChangeBetween(const QString& before, const QString& after);

class EditText {
public:
    EditText() : EditText(QString()) {}
    // qtText has '\n' between paragraphs; wraps are Qt positions where a paragraph goes on
    // on a new visual line (any order; positions that are no character are ignored).
    explicit EditText(const QString& qtText, const std::vector<int>& wraps = {});

    // The Qt form of a Windows text: CR LF, a lone CR and a lone LF each break the line.
    static QString FromWindows(const QString& windowsText);
    // The Windows text: CR LF at every line break (not at wraps).
    QString ToWindows() const;
    const QString& QtText() const { return text_; }

    // Windows characters (CR LF counts two).
    int Length() const { return length_; }

    // Index -> Qt position, clamped to the text; an index between CR and LF is the end of its
    // line. And back (clamped).
    int ToQt(int index) const;
    int FromQt(int position) const;

    // Always at least one line.
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The line holding the index (clamped to the text).
    int LineFromChar(int index) const;
    // The index of the line's first character; -1 for a line that is not there.
    int LineIndex(int line) const;
    // Characters of the line without its break; -1 for a line that is not there.
    int LineLength(int line) const;
    QString Line(int line) const;
    // EM_LINELENGTH for -1: the characters of the lines holding the selection that are not
    // selected.
    int UnselectedOnLines(int start, int end) const;

    // EM_SETSEL: start -1 removes the selection (the caret stays); a negative value otherwise
    // means the end of the text; values are clamped to the text; the caret goes to `end`.
    static EditSelection ResolveSetSel(int start, int end, int length, EditSelection current);

    // EM_SETTABSTOPS in pixels: no stop means one every 32 dialog units, one stop a stop every
    // that many units, more stops each where it says. baseUnitX: the horizontal dialog base
    // unit of the control's font (4 dialog units).
    static std::vector<int> TabStopPixels(const std::vector<int>& dialogUnits, int baseUnitX);
    // The horizontal base unit of a font, from the width of "A".."Z" "a".."z".
    static int BaseUnitX(int alphabetWidth) { return (alphabetWidth / 26 + 1) / 2; }

private:
    struct LineSpan {
        int qtStart;
        int qtLength;
        int winStart;
        bool hardBreak;  // a line break (CR LF) follows
    };
    QString text_;
    std::vector<LineSpan> lines_;
    int length_ = 0;
};

class EditUndo {
public:
    // The text changed from before to after; typing: a character typed at the caret.
    void Record(const QString& before, const QString& after, bool typing);
    // A change that cannot be undone: the buffer is emptied.
    void Clear();
    bool CanUndo() const { return has_; }

    struct Result {
        QString text;
        EditSelection selection;  // over what came back (caret at its end)
    };
    // The text to show instead of current; current becomes the buffer.
    std::optional<Result> Undo(const QString& current);

private:
    bool has_ = false;
    QString text_;
    bool typingRun_ = false;
    int runEnd_ = 0;
};

}  // namespace corvane::win
