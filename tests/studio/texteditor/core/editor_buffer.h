/*
 * Plays the editor control in memory, serving the colourer as text source and format sink and the
 * undo history as edit target. ReplaceSel changes the text, the per-character colours and the line
 * starts together, so the three agree afterwards. It assigns no colours itself: new characters
 * stay kUnformatted until Load or RecolorAfterEdit runs the colourer, which answers through
 * ApplyCharFormat. Lines end at a carriage return and at nothing else.
 */
#pragma once
// A text editor without a window: the text in a string, a selection, the colour class of every
// character as a format sink leaves it (inserted characters have none until formatted), the
// colourer and the undo history wired to it as the view wires them to its control.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tag_handlers.h"
#include "studio/texteditor/core/syntax_colorizer.h"
#include "studio/texteditor/core/undo_history.h"

namespace corvane::test {

class EditorBuffer : public ISyntaxTextSource, public ISyntaxFormatSink, public IUndoTarget {
public:
    static constexpr int32_t kUnformatted = -1;

    // Members are built in declaration order, so lineStarts does not exist yet while the colourer
    // and the history are constructed. The wiring waits for the body, where Reindex gives the
    // empty text its one line.
    explicit EditorBuffer(const TagHandlerMap* tags) : colorizer(tags), history(*this, &colorizer) {
        colorizer.SetSource(this);
        colorizer.SetSink(this);
        Reindex();
    }

    // A load: the text replaces everything and is coloured afresh.
    void Load(const std::string& loaded) {
        text = loaded;
        mirror.assign(text.size(), kUnformatted);
        selStart = selEnd = 0;
        // The line starts and the mirror must fit the new text before RecolorAll, which reads the
        // one and fills the other in place.
        Reindex();
        history.Reset();
        colorizer.RecolorAll();
    }

    int32_t GetTextLength() const override { return static_cast<int32_t>(text.size()); }
    void GetTextRange(int32_t from, int32_t to, char* out) const override {
        std::copy(text.begin() + from, text.begin() + to, out);
    }
    std::string GetTextRange(int32_t from, int32_t to) const override {
        return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    int32_t LineFromChar(int32_t position) const override {
        return static_cast<int32_t>(
                   std::upper_bound(lineStarts.begin(), lineStarts.end(), position) -
                   lineStarts.begin()) -
               1;
    }
    int32_t LineIndex(int32_t line) const override { return lineStarts[static_cast<size_t>(line)]; }

    void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool /*force*/) override {
        ++formatCalls;
        std::fill(mirror.begin() + from, mirror.begin() + to, colorClass);
    }

    bool RequestEdit() override {
        ++editRequests;
        return allowEdits;
    }
    void GetSel(int32_t& start, int32_t& end) const override {
        start = selStart;
        end = selEnd;
    }
    // Orders the ends, since ReplaceSel relies on start <= end, but does not clamp them to the
    // text.
    void SetSel(int32_t start, int32_t end) override {
        selStart = std::min(start, end);
        selEnd = std::max(start, end);
    }
    void ReplaceSel(const std::string& with) override {
        text.replace(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart), with);
        // Replacing 1..3 of "abcd" by "x" keeps the colours of a and d with one kUnformatted
        // between them, and leaves the caret at 2.
        mirror.erase(mirror.begin() + selStart, mirror.begin() + selEnd);
        mirror.insert(mirror.begin() + selStart, with.size(), kUnformatted);
        selStart = selEnd = selStart + static_cast<int32_t>(with.size());
        Reindex();
    }
    void RecolorAfterEdit(int32_t /*position*/) override { colorizer.RecolorFromEdit(); }

    int32_t LineCount() const { return static_cast<int32_t>(lineStarts.size()); }

    std::string text;
    std::vector<int32_t> mirror;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    bool allowEdits = true;
    int32_t editRequests = 0;
    int32_t formatCalls = 0;
    CSyntaxColorizer colorizer;
    CUndoHistory history;

private:
    void Reindex() {
        // "a\rb" gives starts 0 and 2; a text ending in a return has an empty last line.
        lineStarts.assign(1, 0);
        for (size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\r')
                lineStarts.push_back(static_cast<int32_t>(k) + 1);
        }
    }

    std::vector<int32_t> lineStarts;
};

}  // namespace corvane::test
