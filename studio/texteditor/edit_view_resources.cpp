// The editor view's picture: the 8 x 8 one-bit checkerboard its left strip is painted with, so
// that the strip takes the colours of the DC it is painted on.

#include <QByteArray>
#include <QImage>

#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "studio/texteditor/syntax_color_edit_view.h"

namespace {

QImage MarginPattern() {
    QImage pattern(8, 8, QImage::Format_Mono);
    pattern.setColor(0, qRgb(0, 0, 0));
    pattern.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 8; ++y) {
        const int bits = y % 2 == 0 ? 0xAA : 0x55;
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, (bits >> (7 - x)) & 1);
    }
    return pattern;
}

}  // namespace

void RegisterEditViewResources() {
    static const QByteArray margin = corvane::res::EncodePng(MarginPattern());
    static const bool registered = [] {
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap,
                                    CSyntaxColorEditView::IDB_MARGIN_PATTERN,
                                    corvane::res::BytesOf(margin));
        return true;
    }();
    (void)registered;
}
