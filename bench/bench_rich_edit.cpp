// The rich edit control loaded with a 10 MB text and every third word coloured the way the
// text editor's colouriser does it (EM_EXSETSEL, then EM_SETCHARFORMAT with SCF_SELECTION),
// set against the same text and formats given to a bare QPlainTextEdit through a QTextCursor
// of its document (the editor's own selection left alone).

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "platform/afx/rich_edit_ctrl.h"

namespace {

// BENCH_RICH_EDIT_MB overrides the size (for profiling a shorter run).
size_t Bytes() {
    // Unset, zero, negative or non-numeric values all fall back to 10. The shift turns megabytes
    // into bytes, so 10 becomes 10,485,760.
    const char* mb = std::getenv("BENCH_RICH_EDIT_MB");
    return (mb != nullptr && std::atoi(mb) > 0 ? static_cast<size_t>(std::atoi(mb)) : 10u) << 20;
}

// One text in two line-break forms. A break counts as one position in `words`, whichever form it
// has, so the same pairs serve both editors.
struct Text {
    std::string windows;  // CR LF per line, as a file holds it
    QString qt;           // LF per line
    std::vector<std::pair<int, int>> words;  // document positions of every third word
};

// Built on the first call and shared from then on, so both benchmarks colour exactly the same
// words.
const Text& Document() {
    static const Text text = [] {
        static const char* const kWords[] = {"<table", "width=\"100%\">", "<@var", "name=x>",
                                             "plain",  "text",          "of",    "the",
                                             "page",   "</table>",      "@@value", "more"};
        Text t;
        const size_t bytes = Bytes();
        t.windows.reserve(bytes + 64);
        int position = 0;  // one per character and one per break
        int column = 0;
        int word = 0;
        // The size is tested between words, so the text ends on a whole word and its separator, a
        // few bytes past `bytes` at most; the reserve leaves room for that.
        while (t.windows.size() < bytes) {
            // Steps of 7 through 12 words, shifted by one more every fifth word, give a mixed but
            // repeatable order: indexes 0, 7, 2, 9, 4, then 0 again.
            const std::string w = kWords[(word * 7 + word / 5) % 12];
            // The end is exclusive. The text starts "<table the <@var </table>", so the first two
            // pairs are (0, 6) and (17, 25).
            if (word % 3 == 0)
                t.words.emplace_back(position, position + static_cast<int>(w.size()));
            t.windows += w;
            position += static_cast<int>(w.size());
            column += static_cast<int>(w.size());
            ++word;
            if (column > 60) {
                t.windows += "\r\n";
                // Two bytes go in but one position is counted, so after each break the positions
                // fall one further behind the byte offsets in `windows`.
                position += 1;
                column = 0;
            } else {
                t.windows += ' ';
                position += 1;
                ++column;
            }
        }
        t.qt = QString::fromLatin1(t.windows);
        t.qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return t;
    }();
    return text;
}

// `i` counts coloured words, not all words. Three colours against the callers' alternating bold
// repeat only every six words, so neighbouring coloured words always differ in format.
COLORREF ColourOf(size_t i) {
    static const COLORREF kColours[] = {RGB(0, 0, 160), RGB(160, 0, 0), RGB(0, 128, 0)};
    return kColours[i % 3];
}

void RichEditLoadAndColour(benchmark::State& state) {
    const Text& text = Document();
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                        nullptr, nullptr);
        CRichEditCtrl rich;
        rich.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                        ES_AUTOHSCROLL,
                    CRect(0, 0, 800, 600), &parent, 1);
        // Asks for change and selection notifications, so whatever they cost during the load and
        // colouring is part of the timing.
        rich.SetEventMask(ENM_CHANGE | ENM_SELCHANGE);
        rich.SetWindowText(text.windows.c_str());
        rich.HideSelection(TRUE, FALSE);
        CHARFORMAT2 cf{};
        cf.cbSize = sizeof cf;
        // Bold stays in the mask even for plain words: with CFE_BOLD clear, the message then sets
        // the weight to normal instead of leaving it alone.
        cf.dwMask = CFM_COLOR | CFM_BOLD;
        for (size_t i = 0; i < text.words.size(); ++i) {
            CHARRANGE range{text.words[i].first, text.words[i].second};
            // The selection has to be set first, as SCF_SELECTION formats whatever is selected at
            // that moment.
            rich.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            cf.crTextColor = ColourOf(i);
            cf.dwEffects = i % 2 == 0 ? CFE_BOLD : 0;
            rich.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        }
        rich.HideSelection(FALSE, FALSE);
        benchmark::DoNotOptimize(rich.GetTextLength());
        parent.DestroyWindow();
        QApplication::processEvents();
    }
}

void BareEditorLoadAndColour(benchmark::State& state) {
    const Text& text = Document();
    for (auto _ : state) {
        QWidget window;
        window.resize(800, 600);
        auto* edit = new QPlainTextEdit(&window);
        edit->setGeometry(0, 0, 800, 600);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        window.show();
        // The line-break conversion is timed on purpose of equal input: the rich edit is handed
        // the CR LF text too.
        edit->setPlainText(QString::fromLatin1(text.windows).replace(QStringLiteral("\r\n"),
                                                                     QStringLiteral("\n")));
        // Switched off before the colouring, so that the document keeps no undo step for each
        // format change.
        edit->document()->setUndoRedoEnabled(false);
        QTextCharFormat format;
        for (size_t i = 0; i < text.words.size(); ++i) {
            QTextCursor c(edit->document());
            c.setPosition(text.words[i].first);
            c.setPosition(text.words[i].second, QTextCursor::KeepAnchor);
            const COLORREF colour = ColourOf(i);
            format.setForeground(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
            // `format` is reused for every word, so the normal weight must be set explicitly or
            // the bold of the word before would carry over.
            format.setFontWeight(i % 2 == 0 ? QFont::Bold : QFont::Normal);
            c.mergeCharFormat(format);
        }
        benchmark::DoNotOptimize(edit->document()->characterCount());
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the text now, so that the first timed iteration does not pay for it.
    Document();
    bench::RegisterRounds({{"RichEditLoadAndColour", RichEditLoadAndColour},
                           {"BareEditorLoadAndColour", BareEditorLoadAndColour}},
                          3, 0.1);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("rich edit / bare editor", "RichEditLoadAndColour",
                        "BareEditorLoadAndColour", 1.5);
    benchmark::Shutdown();
    return 0;
}
