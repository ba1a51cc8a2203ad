// Speed of typing into a large markup file: a 10 MB text of tags, attributes, comments, meta
// tags and variables loaded into the colouring editor view (offscreen, in the studio's main
// frame), and 1,000 characters (words, blanks, line breaks, a few tags) typed into its middle
// through the view's character handler. Each keystroke's re-colouring, formats included, is
// timed; beside it, in the same run, a bare QPlainTextEdit holding the same text takes the same
// characters at the same place. The goal holds the slowest re-colouring to one frame (16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_studio.h"
#include "bench/bench_table.h"
#include "platform/afx/mdi_wnd.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/syntax_color_edit_view.h"

namespace {

constexpr size_t kTextBytes = 10u << 20;
constexpr int kKeystrokes = 1000;
constexpr double kGoalMs = 16.0;

std::string MarkupText() {
    const std::string block =
        "<!-- section -->\r<table class=\"list\" width=\"100%\">\r"
        "\t<tr><td align=left>Name</td><td><@VAR name ENCODING=HTML></td></tr>\r"
        "\t<tr><td>Total</td><td>@@total and some plain words here</td></tr>\r"
        "</table>\r<@IF EXPR=\"<@VAR count> > 0\">shown<@ELSE>hidden</@IF>\r"
        "<p>Plain paragraph text, long enough to wrap on a narrow window.</p>\r";
    std::string text;
    text.reserve(kTextBytes + block.size());
    while (text.size() < kTextBytes)
        text += block;
    return text;
}

// The characters typed: words, blanks, line breaks and now and then a tag.
std::string Keystrokes() {
    const std::string pattern = "some words typed <b>here</b> and there\r<i>x</i> more text ";
    std::string keys;
    while (keys.size() < size_t(kKeystrokes))
        keys += pattern;
    keys.resize(size_t(kKeystrokes));
    return keys;
}

struct Figures {
    double median = 0;
    double maximum = 0;
};

Figures FiguresOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {bench::Quantile(ms, 0.5), ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_texteditor_view", argv[0], [] { corvane::shell::RegisterStudioWindows(); }, true);
    if (!studio.Ready())
        return 1;
    (void)argc;
    const std::string text = MarkupText();
    const std::string keys = Keystrokes();
    const long middle = long(text.size() / 2 - text.size() / 2 % 64);

    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSyntaxColorEditView);
    auto* child = new CMDIChildWnd;
    auto* frame = dynamic_cast<CMDIFrameWnd*>(studio.Application()->m_pMainWnd);
    if (frame == nullptr ||
        !child->Create(nullptr, "markup", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                       CRect(0, 0, 900, 700), frame, &context)) {
        std::fprintf(stderr, "bench_texteditor_view: no window for the view\n");
        return 1;
    }
    child->InitialUpdateFrame(nullptr, TRUE);
    auto* view = dynamic_cast<CSyntaxColorEditView*>(child->GetActiveView());
    if (view == nullptr)
        view = dynamic_cast<CSyntaxColorEditView*>(child->GetDescendantWindow(AFX_IDW_PANE_FIRST));
    if (view == nullptr) {
        std::fprintf(stderr, "bench_texteditor_view: the view was not made\n");
        return 1;
    }
    view->m_bSuppressChange = FALSE;
    corvane::controls::GetSmartEditHost().SetInsertMode(TRUE);
    const auto loadBegan = std::chrono::steady_clock::now();
    view->SetViewText(CString(text.c_str(), int(text.size())));
    QCoreApplication::processEvents();
    std::printf(
        "loaded and coloured %zu bytes in %.0f ms\n", text.size(),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadBegan)
            .count());

    view->SetSel(middle, middle);
    std::vector<double> recolor;
    std::vector<double> keystroke;
    for (const char c : keys) {
        const auto began = std::chrono::steady_clock::now();
        view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count();
        recolor.push_back(double(view->GetLastRecolorNanos()) / 1e6);
        // A typed ">" closing a tag shows its "<" for 150 ms: not part of the keystroke's work.
        keystroke.push_back(c == '>' ? total - 150.0 : total);
        QCoreApplication::processEvents();
    }
    CString typed;
    view->GetRichEditCtrl().GetTextRange(int(middle), int(middle) + kKeystrokes, typed);
    if (std::string(typed.GetString()) != keys) {
        std::fprintf(stderr, "bench_texteditor_view: the typed text did not arrive\n");
        return 1;
    }

    QPlainTextEdit bare;
    bare.resize(900, 700);
    bare.show();
    QString plain = QString::fromLatin1(text.data(), qsizetype(text.size()));
    plain.replace(QChar('\r'), QChar('\n'));
    bare.setPlainText(plain);
    QTextCursor cursor(bare.document());
    cursor.setPosition(int(middle));
    std::vector<double> inserts;
    for (const char c : keys) {
        const auto began = std::chrono::steady_clock::now();
        cursor.insertText(QString(QChar(c == '\r' ? '\n' : c)));
        inserts.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count());
        QCoreApplication::processEvents();
    }

    // The slowest re-colourings and the characters that caused them.
    std::vector<size_t> order(recolor.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&recolor](size_t a, size_t b) { return recolor[a] > recolor[b]; });
    for (size_t k = 0; k < 5 && k < order.size(); ++k) {
        const char c = keys[order[k]];
        std::printf("  slow: keystroke %zu %s %.3f ms\n", order[k],
                    c == '\r' ? "(line break)" : std::string(1, c).c_str(), recolor[order[k]]);
    }
    const Figures r = FiguresOf(recolor);
    const Figures k = FiguresOf(keystroke);
    const Figures q = FiguresOf(inserts);
    std::printf("%d keystrokes into the middle of %zu bytes (ms):\n", kKeystrokes, text.size());
    std::printf("  view re-colouring     median %.3f  maximum %.3f  (goal: maximum at most %g)\n",
                r.median, r.maximum, kGoalMs);
    std::printf("  view whole keystroke  median %.3f  maximum %.3f\n", k.median, k.maximum);
    std::printf("  QPlainTextEdit insert median %.3f  maximum %.3f\n", q.median, q.maximum);
    // The table's figure for the goal is the maximum, so the row names it.
    bench::WriteTableRow("re-colour per keystroke, maximum",
                         bench::Quartiles{r.maximum, r.maximum, r.maximum}, bench::Goal{kGoalMs},
                         " ms");
    bench::WriteTableRow("re-colour per keystroke, median",
                         bench::Quartiles{r.median, r.median, r.median}, bench::Goal{}, " ms");
    bench::WriteTableRow("QPlainTextEdit insert, maximum",
                         bench::Quartiles{q.maximum, q.maximum, q.maximum}, bench::Goal{}, " ms");
    bench::WriteTableRow("QPlainTextEdit insert, median",
                         bench::Quartiles{q.median, q.median, q.median}, bench::Goal{}, " ms");
    child->DestroyWindow();
    QCoreApplication::processEvents();
    return 0;
}
