// The toolbar button pictures and the program icon, painted at start-up instead of shipped as
// image files. Every picture is drawn pixel by pixel without anti-aliasing (so the transparent
// light grey stays exact around it), and letters come from a small built-in 3x5 pixel font, so
// the pictures look the same whatever fonts the machine has.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "studio/editors/core/action_kind_registry.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/shell_resources.h"

namespace corvane::shell {
namespace {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;

// The colours of the pictures (the old 16-colour palette, which reads well at this size).
const QColor kTransparent(192, 192, 192);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kDarkGrey(128, 128, 128);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(192, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);
const QColor kTeal(0, 128, 128);
const QColor kPurple(128, 0, 128);
const QColor kBrown(128, 64, 0);
const QColor kOrange(208, 96, 0);

// Rows of a 3x5 letter, top first; bit 4 is the left column, bit 1 the right one.
struct Glyph {
    char ch;
    uint8_t rows[5];
};

constexpr Glyph kFont[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'?', {6, 1, 2, 0, 2}}, {'=', {0, 7, 0, 7, 0}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {'{', {3, 2, 4, 2, 3}}, {'}', {6, 2, 1, 2, 6}},
    {'+', {0, 2, 7, 2, 0}}, {'!', {2, 2, 2, 0, 2}},
};

const Glyph* FindGlyph(char ch) {
    for (const Glyph& g : kFont) {
        if (g.ch == ch)
            return &g;
    }
    return nullptr;
}

// Width of a text in the pixel font: 3 per letter and 1 between letters, times the scale.
int TextWidth(std::string_view text, int scale) {
    if (text.empty())
        return 0;
    return (static_cast<int>(text.size()) * 4 - 1) * scale;
}

// Draws the text with its top left corner at (x, y). Italic shifts the upper rows right.
void DrawText(QPainter& p, int x, int y, std::string_view text, const QColor& color, int scale = 1,
              bool italic = false) {
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch)) {
            for (int row = 0; row < 5; ++row) {
                const int slant = italic ? (4 - row) * scale / 2 : 0;
                for (int col = 0; col < 3; ++col) {
                    if (g->rows[row] & (4 >> col))
                        p.fillRect(x + slant + col * scale, y + row * scale, scale, scale, color);
                }
            }
        }
        x += 4 * scale;
    }
}

// The text centred in the rectangle.
void DrawCentred(QPainter& p, const QRect& r, std::string_view text, const QColor& color,
                 int scale = 1) {
    const int x = r.left() + (r.width() - TextWidth(text, scale)) / 2;
    const int y = r.top() + (r.height() - 5 * scale) / 2;
    DrawText(p, x, y, text, color, scale);
}

void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
    p.setPen(color);
    p.drawLine(x1, y1, x2, y2);
}

// A filled rectangle with a one-pixel outline; corners inclusive.
void Box(QPainter& p, int x1, int y1, int x2, int y2, const QColor& fill, const QColor& outline) {
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), outline);
    if (x2 - x1 >= 2 && y2 - y1 >= 2)
        p.fillRect(QRect(QPoint(x1 + 1, y1 + 1), QPoint(x2 - 1, y2 - 1)), fill);
}

// A white sheet with its top right corner folded over.
void Page(QPainter& p, int x1, int y1, int x2, int y2) {
    const QPolygon outline(
        {QPoint(x1, y1), QPoint(x2 - 3, y1), QPoint(x2, y1 + 3), QPoint(x2, y2), QPoint(x1, y2)});
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawPolygon(outline);
    p.setBrush(Qt::NoBrush);
    Line(p, x2 - 3, y1, x2 - 3, y1 + 3, kBlack);
    Line(p, x2 - 3, y1 + 3, x2, y1 + 3, kBlack);
}

void Folder(QPainter& p, bool open) {
    Box(p, 1, 4, 12, 13, kYellow, kBlack);
    Box(p, 1, 2, 5, 4, kYellow, kBlack);
    if (open) {
        // The front flap tilted forward, and the arrow of the opening.
        const QPolygon flap({QPoint(3, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)});
        p.setPen(kBlack);
        p.setBrush(kOlive);
        p.drawPolygon(flap);
        p.setBrush(Qt::NoBrush);
        Line(p, 9, 1, 12, 1, kBlack);
        Line(p, 13, 2, 13, 4, kBlack);
        Line(p, 12, 4, 14, 4, kBlack);
    }
}

void Disk(QPainter& p, int x, int y, int size) {
    Box(p, x, y, x + size, y + size, kNavy, kBlack);
    Box(p, x + 2, y + 1, x + size - 2, y + size / 2, kWhite, kWhite);
    Box(p, x + 3, y + size - 3, x + size - 3, y + size - 1, kDarkGrey, kDarkGrey);
}

void Arrow(QPainter& p, bool pointsLeft) {
    // A hook: out along the top, down the side and back along the bottom, head at the top.
    auto X = [pointsLeft](int x) { return pointsLeft ? x : 15 - x; };
    p.setPen(kNavy);
    p.drawLine(X(5), 4, X(10), 4);
    p.drawLine(X(5), 5, X(11), 5);
    p.drawLine(X(11), 5, X(13), 7);
    p.drawLine(X(12), 5, X(14), 7);
    p.drawLine(X(13), 7, X(13), 10);
    p.drawLine(X(14), 7, X(14), 10);
    p.drawLine(X(13), 10, X(11), 12);
    p.drawLine(X(8), 12, X(11), 12);
    p.setBrush(kNavy);
    p.drawPolygon(QPolygon({QPoint(X(1), 4), QPoint(X(5), 0), QPoint(X(5), 8)}));
    p.setBrush(Qt::NoBrush);
}

void Scissors(QPainter& p) {
    p.setPen(kBlack);
    p.drawEllipse(QRect(1, 9, 5, 5));
    p.drawEllipse(QRect(9, 9, 5, 5));
    p.drawLine(5, 9, 10, 1);
    p.drawLine(10, 9, 5, 1);
    p.setPen(kNavy);
    p.drawLine(6, 9, 10, 2);
    p.drawLine(9, 9, 5, 2);
}

void Clipboard(QPainter& p) {
    Box(p, 1, 2, 11, 14, kBrown, kBlack);
    Box(p, 4, 0, 8, 3, kDarkGrey, kBlack);
    Page(p, 6, 5, 14, 14);
}

void Cross(QPainter& p, const QColor& color) {
    p.setPen(color);
    for (int d = 0; d < 2; ++d) {
        p.drawLine(3 + d, 2, 12 + d - 1, 11);
        p.drawLine(12 - d, 2, 3 - d + 1, 11);
    }
    p.drawLine(3, 3, 11, 11);
    p.drawLine(12, 3, 4, 11);
}

void Check(QPainter& p, const QColor& color) {
    p.setPen(color);
    for (int d = 0; d < 2; ++d) {
        p.drawLine(5, 8 + d, 7, 10 + d);
        p.drawLine(7, 10 + d, 11, 6 + d);
    }
}

// A page with a mark on it: the HTML of an action's outcome.
void OutcomePage(QPainter& p, UINT id) {
    Page(p, 2, 0, 13, 14);
    switch (id) {
        case ID_ACTION_RESULTS_HTML:  // results
            Check(p, kGreen);
            break;
        case ID_ACTION_NO_RESULTS_HTML:  // no results
            p.setPen(kDarkGrey);
            p.drawEllipse(QRect(5, 5, 6, 6));
            p.drawLine(5, 11, 11, 5);
            break;
        default:  // error
            Box(p, 7, 4, 8, 9, kRed, kRed);
            Box(p, 7, 11, 8, 12, kRed, kRed);
            break;
    }
}

void Pointer(QPainter& p) {
    const QPolygon arrow({QPoint(4, 1), QPoint(4, 12), QPoint(7, 9), QPoint(9, 13), QPoint(11, 12),
                          QPoint(9, 8), QPoint(12, 8)});
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawPolygon(arrow);
    p.setBrush(Qt::NoBrush);
}

void Envelope(QPainter& p, int x1, int y1, int x2, int y2) {
    Box(p, x1, y1, x2, y2, kWhite, kBlack);
    const int midX = (x1 + x2) / 2;
    const int midY = (y1 + y2) / 2 + 1;
    Line(p, x1, y1, midX, midY, kBlack);
    Line(p, x2, y1, midX + (x2 - x1) % 2, midY, kBlack);
}

// A rounded tile of the action's family colour with its short label.
void Badge(QPainter& p, const QColor& fill, std::string_view label) {
    p.fillRect(QRect(2, 1, 12, 13), fill.darker(150));
    p.fillRect(QRect(1, 2, 14, 11), fill.darker(150));
    p.fillRect(QRect(2, 2, 12, 11), fill);
    const int scale = label.size() == 1 ? 2 : 1;
    DrawCentred(p, QRect(2, 2, 12, 11), label, kWhite, scale);
}

// The colours of the action kinds' families: data access blue, output green, code purple, flow
// orange, builders teal.
const QColor& FamilyColour(corvane::editors::PaletteFamily family) {
    using enum corvane::editors::PaletteFamily;
    switch (family) {
        case kDataAccess:
            return kNavy;
        case kOutput:
            return kGreen;
        case kCode:
            return kPurple;
        case kFlow:
            return kOrange;
        case kBuilder:
            return kTeal;
    }
    return kNavy;
}

void Frame(QPainter& p) {
    Box(p, 1, 1, 14, 13, kWhite, kBlack);
}

void AlignedLines(QPainter& p, int alignment) {
    const int widths[] = {12, 8, 12, 6, 10};
    for (int i = 0; i < 5; ++i) {
        const int w = widths[i];
        const int x = alignment < 0 ? 2 : alignment == 0 ? 2 + (12 - w) / 2 : 14 - w;
        Line(p, x, 2 + i * 3, x + w - 1, 2 + i * 3, kBlack);
    }
}

void Grid(QPainter& p, int fillRow, int fillCol) {
    Box(p, 1, 2, 14, 12, kWhite, kBlack);
    const int xs[] = {1, 5, 10, 14};
    const int ys[] = {2, 5, 8, 12};
    if (fillRow >= 0) {
        const int x1 = fillCol >= 0 ? xs[fillCol] : 1;
        const int x2 = fillCol >= 0 ? xs[fillCol + 1] : 14;
        p.fillRect(QRect(QPoint(x1, ys[fillRow]), QPoint(x2, ys[fillRow + 1])), kNavy);
    }
    for (int x : xs)
        Line(p, x, 2, x, 12, kBlack);
    for (int y : ys)
        Line(p, 1, y, 14, y, kBlack);
}

void Chain(QPainter& p) {
    p.setPen(kBlue);
    p.drawRoundedRect(QRect(1, 4, 8, 5), 2, 2);
    p.drawRoundedRect(QRect(6, 6, 8, 5), 2, 2);
    p.drawRoundedRect(QRect(2, 5, 6, 3), 1, 1);
    p.drawRoundedRect(QRect(7, 7, 6, 3), 1, 1);
}

void Picture(QPainter& p) {
    Box(p, 1, 2, 14, 13, QColor(128, 192, 255), kBlack);
    p.fillRect(QRect(10, 4, 3, 3), kYellow);
    const QPolygon hill(
        {QPoint(2, 12), QPoint(6, 6), QPoint(9, 10), QPoint(11, 8), QPoint(13, 12)});
    p.setPen(kGreen);
    p.setBrush(kGreen);
    p.drawPolygon(hill);
    p.setBrush(Qt::NoBrush);
}

void Pilcrow(QPainter& p) {
    p.fillRect(QRect(3, 2, 5, 5), kBlack);
    p.fillRect(QRect(4, 7, 3, 1), kBlack);
    Line(p, 7, 1, 12, 1, kBlack);
    Line(p, 8, 1, 8, 13, kBlack);
    Line(p, 11, 1, 11, 13, kBlack);
}

void ReturnArrow(QPainter& p) {
    Line(p, 12, 2, 12, 9, kNavy);
    Line(p, 13, 2, 13, 10, kNavy);
    Line(p, 5, 9, 12, 9, kNavy);
    Line(p, 5, 10, 13, 10, kNavy);
    p.setPen(kNavy);
    p.setBrush(kNavy);
    p.drawPolygon(QPolygon({QPoint(1, 9), QPoint(5, 6), QPoint(5, 13)}));
    p.setBrush(Qt::NoBrush);
}

void Rule(QPainter& p) {
    Line(p, 1, 6, 14, 6, kWhite);
    Line(p, 1, 7, 14, 7, kDarkGrey);
    Line(p, 1, 8, 14, 8, kBlack);
    DrawText(p, 2, 0, "HR", kBlack);
}

// Draws the picture of one command into the cell at the painter's origin. False when the
// command has no picture of its own (the cell then shows a question mark on a page).
// Two plugs facing each other across a gap, from the left end of the line to `left` and from
// `right` to its right end.
void Plugs(QPainter& p, int left, int right, const QColor& color) {
    Line(p, 1, 7, left, 7, color);
    Line(p, right, 7, 14, 7, color);
    Line(p, left, 4, left, 10, color);
    Line(p, right, 4, right, 10, color);
}

bool PaintCommand(QPainter& p, UINT id) {
    switch (id) {
        case ID_FILE_NEW:  // new application file
            Page(p, 2, 0, 13, 14);
            DrawText(p, 5, 6, "A", kNavy);
            DrawText(p, 9, 6, "F", kNavy);
            return true;
        case ID_FILE_NEW_CLASS_FILE:  // new class file
            Page(p, 2, 0, 13, 14);
            DrawText(p, 5, 6, "C", kRed);
            DrawText(p, 9, 6, "F", kRed);
            return true;
        case ID_FILE_NEW_TEXT_FILE:  // new text file
            Page(p, 2, 0, 13, 14);
            for (int y = 5; y <= 11; y += 2)
                Line(p, 4, y, 10, y, kDarkGrey);
            return true;
        case ID_PROJECT_NEW:  // new project
            Folder(p, false);
            DrawText(p, 6, 6, "P", kNavy);
            return true;
        case ID_FILE_OPEN:  // open
            Folder(p, true);
            return true;
        case ID_FILE_SAVE:  // save
            Disk(p, 1, 1, 13);
            return true;
        case ID_FILE_SAVE_ALL_FILES:  // save all
            Disk(p, 0, 0, 9);
            Disk(p, 6, 5, 9);
            return true;
        case ID_EDIT_UNDO:  // undo
            Arrow(p, true);
            return true;
        case ID_EDIT_REDO:  // redo
            Arrow(p, false);
            return true;
        case ID_EDIT_CUT:  // cut
            Scissors(p);
            return true;
        case ID_EDIT_COPY:  // copy
            Page(p, 1, 0, 9, 10);
            Page(p, 6, 4, 14, 14);
            return true;
        case ID_EDIT_PASTE:  // paste
            Clipboard(p);
            return true;
        case ID_EDIT_CLEAR:  // delete
            Cross(p, kRed);
            return true;
        case ID_EDIT_INSERT:  // insert
            DrawCentred(p, QRect(0, 0, 16, 15), "INS", kBlack);
            Line(p, 2, 11, 13, 11, kNavy);
            return true;
        case ID_HELP:  // help
            DrawCentred(p, QRect(0, 0, 16, 15), "?", kNavy, 2);
            return true;
        case ID_ACTION_RESULTS_HTML:
        case ID_ACTION_ERROR_HTML:
        case ID_ACTION_NO_RESULTS_HTML:
            OutcomePage(p, id);
            return true;
        case ID_PALETTE_SELECT:  // select
            Pointer(p);
            return true;
        case ID_HTML_PAGE_TEMPLATE:  // page template
            Page(p, 2, 0, 13, 14);
            p.fillRect(QRect(3, 1, 8, 3), kNavy);
            for (int y = 6; y <= 12; y += 2)
                Line(p, 4, y, 11, y, kDarkGrey);
            return true;
        case ID_HTML_MIX_FRAME:  // mixed frame set
            Frame(p);
            Line(p, 6, 1, 6, 13, kBlack);
            Line(p, 6, 7, 14, 7, kBlack);
            return true;
        case ID_HTML_VERTICAL_FRAME:  // vertical frame set
            Frame(p);
            Line(p, 7, 1, 7, 13, kBlack);
            return true;
        case ID_HTML_HORIZONTAL_FRAME:  // horizontal frame set
            Frame(p);
            Line(p, 1, 7, 14, 7, kBlack);
            return true;
        case ID_HTML_FONT:  // font
            DrawText(p, 2, 1, "A", kBlack, 2);
            DrawText(p, 10, 1, "A", kBlack);
            p.fillRect(QRect(1, 12, 14, 2), kRed);
            return true;
        case ID_HTML_HEADING:  // heading
            DrawText(p, 1, 2, "H", kNavy, 2);
            DrawText(p, 10, 7, "1", kNavy);
            return true;
        case ID_HTML_BOLD:  // bold
            DrawText(p, 4, 2, "B", kBlack, 2);
            DrawText(p, 5, 2, "B", kBlack, 2);
            return true;
        case ID_HTML_ITALIC:  // italic
            DrawText(p, 4, 2, "I", kBlack, 2, true);
            return true;
        case ID_HTML_UNDERLINE:  // underline
            DrawText(p, 5, 1, "U", kBlack, 2);
            Line(p, 3, 13, 12, 13, kBlack);
            return true;
        case ID_HTML_LEFT:
            AlignedLines(p, -1);
            return true;
        case ID_HTML_CENTER:
            AlignedLines(p, 0);
            return true;
        case ID_HTML_RIGHT:
            AlignedLines(p, 1);
            return true;
        case ID_HTML_UNORDERED_LIST:  // unordered list
            for (int i = 0; i < 3; ++i) {
                p.fillRect(QRect(2, 2 + i * 4, 2, 2), kNavy);
                Line(p, 6, 2 + i * 4, 13, 2 + i * 4, kBlack);
            }
            return true;
        case ID_HTML_ORDERED_LIST:  // ordered list
            DrawText(p, 1, 1, "1", kNavy);
            DrawText(p, 1, 8, "2", kNavy);
            Line(p, 6, 3, 14, 3, kBlack);
            Line(p, 6, 10, 14, 10, kBlack);
            return true;
        case ID_HTML_LIST_ITEM:  // list item
            DrawCentred(p, QRect(0, 0, 16, 15), "LI", kBlack, 2);
            return true;
        case ID_HTML_PARAGRAPH:  // paragraph
            Pilcrow(p);
            return true;
        case ID_HTML_LINE_BREAK:  // line break
            ReturnArrow(p);
            return true;
        case ID_HTML_HORIZONTAL_RULE:  // horizontal rule
            Rule(p);
            return true;
        case ID_HTML_EMAIL:  // e-mail link
            Envelope(p, 1, 3, 14, 12);
            return true;
        case ID_HTML_HYPERLINK:  // hyperlink
            Chain(p);
            return true;
        case ID_HTML_IMAGE:  // image
            Picture(p);
            return true;
        case ID_HTML_TABLE:  // table
            Grid(p, 0, -1);
            return true;
        case ID_HTML_TABLE_ROW:  // table row
            Grid(p, 1, -1);
            return true;
        case ID_HTML_TABLE_DATA:  // table data cell
            Grid(p, 1, 1);
            return true;
        case ID_SQL_DATA_SOURCE:  // data source (the SQL window's Set Data Source button)
            DrawText(p, 1, 4, "DS", kNavy);
            return true;
        case ID_SQL_CONNECT:  // connect
            Plugs(p, 6, 9, kGreen);
            return true;
        case ID_SQL_DISCONNECT:  // disconnect
            Plugs(p, 5, 10, kRed);
            return true;
        case ID_SQL_COMMIT:  // commit
            Line(p, 2, 7, 6, 11, kGreen);
            Line(p, 6, 11, 13, 3, kGreen);
            return true;
        case ID_SQL_ROLLBACK:  // rollback
            Arrow(p, true);
            return true;
        case ID_SQL_EXECUTE:  // execute
            DrawText(p, 5, 1, "!", kRed, 2);
            return true;
        // The builders' bars: the parts of the pages a builder writes.
        case ID_HEADER_HTML:  // header HTML: a band across the page's top
            Page(p, 2, 0, 13, 14);
            p.fillRect(QRect(QPoint(4, 4), QPoint(10, 5)), kNavy);
            return true;
        case ID_FOOTER_HTML:  // footer HTML: a band across the page's foot
            Page(p, 2, 0, 13, 14);
            p.fillRect(QRect(QPoint(4, 10), QPoint(11, 11)), kNavy);
            return true;
        case ID_PAGE_FORMAT:  // page format
            Grid(p, 0, -1);
            return true;
        case ID_BUTTON_TITLES:  // button titles: a push button with its text
            Box(p, 1, 4, 14, 11, kWhite, kBlack);
            Line(p, 2, 11, 14, 11, kDarkGrey);
            DrawText(p, 4, 5, "AB", kBlack);
            return true;
        case ID_NEW_RECORD_RESPONSE_HTML:  // new record response HTML
            OutcomePage(p, ID_ACTION_RESULTS_HTML);
            return true;
        case ID_DELETE_RESPONSE:  // delete response HTML
            Page(p, 2, 0, 13, 14);
            DrawText(p, 6, 5, "X", kRed);
            return true;
        case ID_UPDATE_RESPONSE:  // update response HTML
            Page(p, 2, 0, 13, 14);
            DrawText(p, 6, 5, "U", kBlue);
            return true;
        case ID_FIELD_PROPERTIES:  // field properties: a field with its text caret
            Box(p, 1, 1, 14, 7, kWhite, kBlack);
            Line(p, 3, 3, 3, 5, kBlack);
            DrawText(p, 6, 9, "F", kNavy);
            return true;
        default:
            break;
    }
    if (const corvane::editors::ActionKindRow* row =
            corvane::editors::FindActionKindRowByCommand(id)) {
        Badge(p, FamilyColour(row->family), row->badge);
        if (row->mark == corvane::editors::PaletteMark::kEnvelope)
            Envelope(p, 3, 4, 12, 10);
        return true;
    }
    Page(p, 2, 0, 13, 14);
    DrawText(p, 6, 5, "?", kRed);
    return false;
}

}  // namespace

QImage PaintButtonStrip(std::span<const UINT> commands) {
    int cells = 0;
    for (UINT id : commands) {
        if (id != 0)
            ++cells;
    }
    QImage strip(std::max(cells, 1) * kCellWidth, kCellHeight, QImage::Format_RGB32);
    strip.fill(kTransparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    int slot = 0;
    for (UINT id : commands) {
        if (id == 0)
            continue;
        p.save();
        p.translate(slot * kCellWidth, 0);
        p.setClipRect(QRect(0, 0, kCellWidth, kCellHeight));
        PaintCommand(p, id);
        p.restore();
        ++slot;
    }
    return strip;
}

QImage PaintProgramIcon() {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient shade(0, 0, 0, 32);
    shade.setColorAt(0, QColor(64, 112, 224));
    shade.setColorAt(1, QColor(0, 32, 128));
    p.setPen(QColor(0, 16, 64));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A page in the corner behind the letters: the studio edits files.
    p.fillRect(QRect(19, 4, 8, 10), kWhite);
    p.fillRect(QRect(24, 4, 3, 3), QColor(0, 32, 128));
    DrawText(p, 5, 11, "CS", kYellow, 3);
    return icon;
}

}  // namespace corvane::shell
