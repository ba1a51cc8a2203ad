// The build output pane's form, and its pictures painted at start-up: the row pictures of
// information, warnings and errors (on the list's white), the filter strip (the same three on
// the toolbar's transparent grey) and the Start, Stop and Print icons.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <vector>

#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/core/compile_info.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Dialog units; the pane lays the controls out again whenever it is sized.
const corvane::res::DialogItemTemplate kBuildOutputItems[] = {
    {"BUTTON", IDC_BUILD_LOCATION_GROUP, "Location", 5, 5, 220, 58, kChild | BS_GROUPBOX, 0},
    {"STATIC", IDC_BUILD_SOURCE_LABEL, "Source Directory:", 12, 18, 78, 8, kChild | SS_LEFT, 0},
    {"EDIT", IDC_BUILD_SOURCE, "", 92, 16, 126, 12,
     kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 0},
    {"STATIC", IDC_BUILD_DESTINATION_LABEL, "Destination Directory:", 12, 32, 78, 8,
     kChild | SS_LEFT, 0},
    {"EDIT", IDC_BUILD_DESTINATION, "", 92, 30, 126, 12,
     kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 0},
    {"STATIC", IDC_BUILD_CUSTOM_TAGS_LABEL, "Custom Tags Directory:", 12, 46, 78, 8,
     kChild | SS_LEFT, 0},
    {"EDIT", IDC_BUILD_CUSTOM_TAGS, "", 92, 44, 126, 12,
     kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 0},
    {"STATIC", IDC_BUILD_PRODUCT, "Corvane Compiler for Java 1.0:", 5, 71, 150, 8, kChild | SS_LEFT,
     0},
    {"STATIC", IDC_BUILD_FILTER_BAR, "", 160, 67, 36, 14, kChild | SS_LEFT, 0},
    {"LISTBOX", IDC_BUILD_OUTPUT_LIST, "", 5, 84, 216, 92,
     kChild | WS_BORDER | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | LBS_MULTIPLESEL |
         LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     0},
    {"BUTTON", IDC_BUILD_START_STOP, "Stop", 40, 184, 50, 14, kChild | WS_TABSTOP | BS_OWNERDRAW,
     0},
    {"BUTTON", IDC_BUILD_PRINT, "Print", 140, 184, 50, 14, kChild | WS_TABSTOP | BS_OWNERDRAW, 0},
};

// A form view creates its dialog as a child window inside the frame, so the style is WS_CHILD and
// there is no caption.
const corvane::res::DialogTemplate kBuildOutputForm = {0, 0,  230,     205, WS_CHILD,
                                                       0, "", nullptr, 0,   kBuildOutputItems};

// The row pictures and the filter strip share these marks, so a filter button shows the same sign
// as the rows it controls.
enum class Mark { kInformation, kWarning, kError };

// One 16 x 16 mark on a background (left untouched outside the mark).
void PaintMark(QPainter& p, int left, Mark mark) {
    // Smoothing would blend the edges with the background. On the filter strip those mixed pixels
    // would no longer equal the mask grey and would stay visible as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    switch (mark) {
        case Mark::kInformation:
            p.setBrush(QColor(0, 0, 192));
            // The circle covers pixels 1 to 14, which leaves a free pixel on each side of the
            // 16-pixel cell. The two white rectangles form the dot and the stem of an "i" in the
            // middle columns 7 and 8.
            p.drawEllipse(left + 1, 1, 14, 14);
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(left + 7, 4, 2, 2);
            p.drawRect(left + 7, 7, 2, 6);
            break;
        case Mark::kWarning: {
            p.setBrush(QColor(255, 208, 0));
            p.setPen(QColor(128, 96, 0));
            p.drawPolygon(
                QPolygon({QPoint(left + 8, 1), QPoint(left + 15, 14), QPoint(left + 1, 14)}));
            // The outline pen is for the triangle alone. Left on, it would frame the two bars of
            // the exclamation mark and make each a pixel wider and higher.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0));
            p.drawRect(left + 7, 5, 2, 5);
            p.drawRect(left + 7, 11, 2, 2);
            break;
        }
        case Mark::kError:
            p.setBrush(QColor(192, 0, 0));
            p.drawEllipse(left + 1, 1, 14, 14);
            p.setPen(QPen(QColor(255, 255, 255), 2));
            p.drawLine(left + 5, 5, left + 10, 10);
            p.drawLine(left + 10, 5, left + 5, 10);
            break;
    }
}

// The format has no alpha channel, so the background colour is part of the picture and has to
// match the surface it is drawn on. The painter is declared after the image and therefore ends
// before it, as a painter must not outlive its device.
QImage Mark16(Mark mark, QColor background) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    PaintMark(p, 0, mark);
    return image;
}

// Three cells of 16 pixels make the width of 48. Their order has to match kFilters in the pane,
// since button i shows cell i, and the fill has to equal kFilterMask there.
QImage FilterStrip() {
    QImage image(48, 16, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    PaintMark(p, 0, Mark::kInformation);
    PaintMark(p, 16, Mark::kWarning);
    PaintMark(p, 32, Mark::kError);
    return image;
}

enum class Glyph { kStart, kStop, kPrint };

// Unlike the marks, the icons carry real transparency through the alpha channel, so they need no
// agreed background colour.
QImage Icon16(Glyph glyph) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (glyph) {
        case Glyph::kStart:
            p.setPen(QColor(0, 96, 0));
            p.setBrush(QColor(0, 168, 0));
            p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
            break;
        case Glyph::kStop:
            p.setPen(QColor(128, 0, 0));
            p.setBrush(QColor(208, 0, 0));
            p.drawRect(3, 3, 10, 10);
            break;
        // Painted from back to front: the sheet going in, then the grey body over its lower edge,
        // then the sheet coming out over the body. Another order would hide parts of the wrong
        // shape.
        case Glyph::kPrint:
            p.setPen(QColor(64, 64, 64));
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(4, 1, 8, 6);
            p.setBrush(QColor(160, 160, 160));
            p.drawRect(1, 6, 14, 6);
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(4, 10, 8, 5);
            break;
    }
    return image;
}

// Holds the encoded PNG data itself; RegisterCompileViewResources hands on only a view of these
// bytes.
struct Picture {
    corvane::res::ImageKind kind;
    UINT id;
    QByteArray bytes;
};

// Painted once and kept for the rest of the run: the resource table refers to the bytes.
const std::vector<Picture>& Pictures() {
    using corvane::res::ImageKind;
    // Built on the first call and never deleted or changed afterwards, so the byte buffers keep
    // their addresses even while static objects are being destroyed at exit.
    static const auto* pictures = new std::vector<Picture>{
        {ImageKind::kBitmap, kCompileImageInformation,
         corvane::res::EncodePng(Mark16(Mark::kInformation, QColor(255, 255, 255)))},
        {ImageKind::kBitmap, kCompileImageWarning,
         corvane::res::EncodePng(Mark16(Mark::kWarning, QColor(255, 255, 255)))},
        {ImageKind::kBitmap, kCompileImageError,
         corvane::res::EncodePng(Mark16(Mark::kError, QColor(255, 255, 255)))},
        {ImageKind::kBitmap, IDB_BUILD_FILTERS, corvane::res::EncodePng(FilterStrip())},
        {ImageKind::kIcon, IDI_BUILD_START, corvane::res::EncodePng(Icon16(Glyph::kStart))},
        {ImageKind::kIcon, IDI_BUILD_STOP, corvane::res::EncodePng(Icon16(Glyph::kStop))},
        {ImageKind::kIcon, IDI_BUILD_PRINT, corvane::res::EncodePng(Icon16(Glyph::kPrint))},
    };
    return *pictures;
}

}  // namespace

namespace corvane::shell {

// Has to run before the first pane is created, because the view's constructor asks for its form by
// id. The dialog is registered by address, which works because the template is a constant that
// lives as long as the program.
void RegisterCompileViewResources() {
    corvane::res::RegisterDialog(IDD_BUILD_OUTPUT, &kBuildOutputForm);
    for (const Picture& picture : Pictures()) {
        corvane::res::RegisterImage(picture.kind, picture.id, corvane::res::BytesOf(picture.bytes));
    }
}

}  // namespace corvane::shell
