// The snippet view's strings and its two picture strips: the tree's five images (a folder at 3,
// a snippet at 4) and the find bar's two buttons, on red, the strips' transparent colour.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/texteditor/snippet_view.h"

namespace te = corvane::texteditor;

namespace {

// The letters marked by & in 2049 to 2056 are all different, so a new entry beside them needs a
// free one. An entry with %s is a pattern for one string; rewording must keep the %s.
const corvane::res::StringEntry kStrings[] = {
    {2049, "&Delete"},
    {2050, "P&roperties"},
    {2051, "New &Snippet..."},
    {2052, "New &Folder..."},
    {2053, "&Copy"},
    {2054, "&Edit"},
    {2055, "Rena&me"},
    {2056, "&Insert"},
    {te::IDS_SNIPPET_COLUMN_FOLDER, "Column Snippets"},
    {te::IDS_SNIPPET_USER_FOLDER, "My Snippets"},
    {te::IDS_SNIPPET_BUILDER_FOLDER, "Builder Snippets"},
    {te::IDS_SNIPPET_NAME_IN_USE, "That name is already in use. Please choose a unique name."},
    {te::IDS_SNIPPET_DELETE_QUESTION, "Are you sure you want to delete the selected snippet(s)?"},
    {te::IDS_SNIPPET_UNTITLED, "Untitled"},
    {4097, "<@COLUMN '%s'>"},
    {te::IDS_SNIPPET_FIND_FINISHED, "Finished searching for \"%s\"."},
    {te::IDS_SNIPPET_SAVE_FAILED,
     "The snippet library could not be saved to %s. Your change is kept in the Snippets tab "
     "only."},
    {ID_SNIPPET_FIND_NEXT, "Find next"},
    {ID_SNIPPET_FIND_FROM_TOP, "Find from top"},
};

// x is the left edge of a 16-pixel cell. A one-pixel outline reaches one past the given size, so
// the body covers x + 1 to x + 14 and stays clear of the next cell.
void PaintFolder(QPainter& p, int x) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(255, 216, 96));
    p.drawRect(x + 1, 4, 13, 10);
    p.drawRect(x + 1, 2, 5, 2);
}

// A page with lines of text.
void PaintSnippet(QPainter& p, int x) {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(x + 3, 1, 10, 14);
    p.setPen(QColor(64, 96, 192));
    // Draws three lines, at 4, 7 and 10; the next would be at 13, past the limit.
    for (int y = 4; y <= 12; y += 3)
        p.drawLine(x + 5, y, x + 11, y);
}

// A magnifying glass; with a bar above it for "from top".
void PaintFind(QPainter& p, int x, bool fromTop) {
    p.setPen(QPen(QColor(0, 0, 0), 2));
    // Without a brush the lens keeps the strip's red, so it shows as transparent and not as a
    // filled disc.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(x + 3, 4, 7, 7);
    p.drawLine(x + 9, 10, x + 14, 15);
    if (fromTop)
        p.drawLine(x + 2, 1, x + 14, 1);
}

QImage PaintTreeStrip() {
    QImage strip(5 * 16, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 0));
    // Antialiasing stays at its default, off: blended edge pixels would no longer equal the red
    // background and would show as a reddish fringe.
    QPainter p(&strip);
    PaintFolder(p, 0);
    PaintSnippet(p, 16);
    PaintFolder(p, 32);
    // The last two cells take their place from the image constants: 3 starts at x = 48 and 4 at x
    // = 64, the end of the 80-pixel strip.
    PaintFolder(p, te::kSnippetFolderImage * 16);
    PaintSnippet(p, te::kSnippetImage * 16);
    return strip;
}

QImage PaintFindStrip() {
    QImage strip(2 * 16, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 0));
    QPainter p(&strip);
    PaintFind(p, 0, false);
    PaintFind(p, 16, true);
    return strip;
}

}  // namespace

void te::RegisterSnippetResources() {
    // Being static, the encoded bytes stay valid for the rest of the run, and the lambda can use
    // them without a capture. They must be declared before registered, whose initializer reads
    // them; it runs once, so later calls register nothing again.
    static const QByteArray tree = corvane::res::EncodePng(PaintTreeStrip());
    static const QByteArray find = corvane::res::EncodePng(PaintFindStrip());
    static const bool registered = [] {
        corvane::res::RegisterStrings(kStrings);
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDB_SNIPPET_IMAGES,
                                    corvane::res::BytesOf(tree));
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDB_SNIPPET_FIND_BUTTONS,
                                    corvane::res::BytesOf(find));
        return true;
    }();
    (void)registered;
}
