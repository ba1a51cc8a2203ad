/*
 * Converts between two ways of counting the same text: Windows indexes with two characters per
 * line break, and Qt positions with one. The constructor cuts the text into lines once and notes
 * where each starts in both counts; the lookups then search that table and add an offset within
 * the line. EditUndo keeps one earlier text and uses ChangeBetween, the common prefix and suffix
 * of two texts, to decide whether typing continues a run and what to select after an undo.
 */
#include "platform/win32/edit_text.h"

#include <algorithm>

namespace corvane::win {

TextChange ChangeBetween(const QString& before, const QString& after) {
    const int nb = static_cast<int>(before.size());
    const int na = static_cast<int>(after.size());
    int prefix = 0;
    while (prefix < nb && prefix < na && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix, or repeated characters would count twice: "aa" to
    // "aaa" has prefix 2, suffix 0 and gives {2, 0, 1}.
    while (suffix < nb - prefix && suffix < na - prefix &&
           before[nb - 1 - suffix] == after[na - 1 - suffix])
        ++suffix;
    return TextChange{prefix, nb - prefix - suffix, na - prefix - suffix};
}

// Walks the text once and closes a line at each break, at each wrap and at the end, so even an
// empty text has one line. "ab\ncd" gives lines at Qt 0 and 3, Windows 0 and 4, and length 6.
EditText::EditText(const QString& qtText, const std::vector<int>& wraps) : text_(qtText) {
    std::vector<int> soft(wraps);
    std::sort(soft.begin(), soft.end());
    soft.erase(std::unique(soft.begin(), soft.end()), soft.end());
    const int n = static_cast<int>(text_.size());
    auto nextWrap = soft.begin();
    int lineStart = 0;
    int win = 0;
    for (int i = 0; i <= n; ++i) {
        // Drops wraps at or before the line start, which would make empty lines.
        while (nextWrap != soft.end() && *nextWrap <= lineStart)
            ++nextWrap;
        const bool hard = i < n && text_[i] == QLatin1Char('\n');
        const bool wrap = !hard && nextWrap != soft.end() && *nextWrap == i && i < n;
        if (hard || wrap || i == n) {
            lines_.push_back(LineSpan{lineStart, i - lineStart, win, hard});
            win += i - lineStart + (hard ? 2 : 0);
            lineStart = hard ? i + 1 : i;
        }
    }
    length_ = win;
}

QString EditText::FromWindows(const QString& windowsText) {
    QString out;
    out.reserve(windowsText.size());
    const int n = static_cast<int>(windowsText.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = windowsText[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && windowsText[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

QString EditText::ToWindows() const {
    QString out = text_;
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

// The offset is capped at the line's length: in "ab\r\ncd", index 3 lies between CR and LF and
// gives Qt position 2.
int EditText::ToQt(int index) const {
    index = std::clamp(index, 0, length_);
    const int line = LineFromChar(index);
    const LineSpan& span = lines_[static_cast<size_t>(line)];
    return span.qtStart + std::min(index - span.winStart, span.qtLength);
}

int EditText::FromQt(int position) const {
    position = std::clamp(position, 0, static_cast<int>(text_.size()));
    // The last line starting at or before the position.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), position,
                               [](int p, const LineSpan& s) { return p < s.qtStart; });
    // The first line starts at 0 and the position is clamped, so `it` is past the beginning.
    const LineSpan& span = *(it - 1);
    return span.winStart + std::min(position - span.qtStart, span.qtLength);
}

int EditText::LineFromChar(int index) const {
    index = std::clamp(index, 0, length_);
    auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                               [](int i, const LineSpan& s) { return i < s.winStart; });
    return static_cast<int>(it - lines_.begin()) - 1;
}

int EditText::LineIndex(int line) const {
    if (line < 0 || line >= LineCount())
        return -1;
    return lines_[static_cast<size_t>(line)].winStart;
}

int EditText::LineLength(int line) const {
    if (line < 0 || line >= LineCount())
        return -1;
    return lines_[static_cast<size_t>(line)].qtLength;
}

QString EditText::Line(int line) const {
    if (line < 0 || line >= LineCount())
        return QString();
    const LineSpan& span = lines_[static_cast<size_t>(line)];
    return text_.mid(span.qtStart, span.qtLength);
}

// For "ab\r\ncd" with 1 to 5 selected, "a" and "d" remain, so the answer is 2.
int EditText::UnselectedOnLines(int start, int end) const {
    start = std::clamp(start, 0, length_);
    end = std::clamp(end, 0, length_);
    if (end < start)
        std::swap(start, end);
    const int first = LineFromChar(start);
    const int last = LineFromChar(end);
    const int before = start - LineIndex(first);
    const int after = std::max(0, LineIndex(last) + LineLength(last) - end);
    return before + after;
}

EditSelection EditText::ResolveSetSel(int start, int end, int length, EditSelection current) {
    if (start == -1)
        return EditSelection{current.caret, current.caret};
    const auto clamp = [length](int v) { return v < 0 ? length : std::min(v, length); };
    return EditSelection{clamp(start), clamp(end)};
}

std::vector<int> EditText::TabStopPixels(const std::vector<int>& dialogUnits, int baseUnitX) {
    // Adding 2 rounds to the nearest pixel: 32 units at a base of 6 give 194 / 4 = 48.
    const auto pixels = [baseUnitX](int dlu) { return (dlu * baseUnitX + 2) / 4; };
    if (dialogUnits.empty())
        return {pixels(32)};
    std::vector<int> out;
    out.reserve(dialogUnits.size());
    for (int dlu : dialogUnits)
        out.push_back(pixels(std::max(0, dlu)));
    return out;
}

void EditUndo::Record(const QString& before, const QString& after, bool typing) {
    const TextChange d = ChangeBetween(before, after);
    if (d.lengthBefore == 0 && d.lengthAfter == 0)
        return;
    const bool insertion = d.lengthBefore == 0;
    // Typing that goes on where the run ended keeps the older buffer, so one undo removes the
    // whole run.
    if (typing && insertion && has_ && typingRun_ && d.start == runEnd_) {
        runEnd_ = d.start + d.lengthAfter;
        return;
    }
    has_ = true;
    text_ = before;
    typingRun_ = typing && d.lengthAfter > 0;
    runEnd_ = d.start + d.lengthAfter;
}

void EditUndo::Clear() {
    has_ = false;
    text_.clear();
    typingRun_ = false;
}

std::optional<EditUndo::Result> EditUndo::Undo(const QString& current) {
    if (!has_)
        return std::nullopt;
    // Compared from current to buffer, so the selection covers what the undo brings back.
    const TextChange d = ChangeBetween(current, text_);
    Result result{text_, EditSelection{d.start, d.start + d.lengthAfter}};
    text_ = current;
    // Ends the run; the next typed character starts a new undo unit.
    typingRun_ = false;
    return result;
}

}  // namespace corvane::win
