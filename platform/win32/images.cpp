// LoadImage and CopyImage.

#include "platform/win32/images.h"

#include <QImage>
#include <memory>

#include "platform/win32/gdi.h"
#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/resources.h"

namespace {

// Each side is settled on its own, so the aspect ratio may change: a 32 by 16 picture asked for as
// 64 by 0 becomes 64 by 16. A negative side counts like 0.
QSize TargetSize(const QImage& image, int cx, int cy) {
    return QSize(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height());
}

QImage Resized(const QImage& image, int cx, int cy) {
    const QSize size = TargetSize(image, cx, cy);
    if (size == image.size())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

HANDLE LoadBitmapImage(HINSTANCE hInst, LPCSTR name, int cx, int cy) {
    const UINT id = corvane::res::IdFromName(name);
    corvane::res::ImageData data;
    // An id of 0 ends the load before any lookup. The bytes found are still encoded, and Qt tells
    // their format from the content.
    if (id == 0 || !corvane::res::FindImage(corvane::res::ImageKind::kBitmap, id, &data, hInst))
        return nullptr;
    QImage image;
    if (!image.loadFromData(data.encoded.data(), static_cast<int>(data.encoded.size())))
        return nullptr;
    return corvane::gdi::BitmapFromImage(Resized(image, cx, cy));
}

HANDLE CopyBitmap(HANDLE original, int cx, int cy, UINT flags) {
    using corvane::gdi::GdiObject;
    using corvane::gdi::ObjType;
    const GdiObject* source = corvane::gdi::FindOf(original, ObjType::kBitmap);
    if (source == nullptr)
        return nullptr;
    // The size is compared after zeros are filled in, so 0 by 0 always counts as unchanged. This
    // return comes before the delete below: with both flags set and the size kept, the original
    // stays alive.
    if ((flags & LR_COPYRETURNORG) != 0 &&
        TargetSize(source->image, cx, cy) == source->image.size())
        return original;
    auto copy = std::make_unique<GdiObject>();
    copy->type = ObjType::kBitmap;
    copy->monochrome = source->monochrome;
    copy->image = Resized(source->image, cx, cy);
    // Scaling shares nothing with the source, an unscaled QImage does until written.
    copy->image.detach();
    HANDLE result = corvane::gdi::Add(std::move(copy));
    if ((flags & LR_COPYDELETEORG) != 0)
        DeleteObject(original);
    return result;
}

}  // namespace

HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    // Of the flags only LR_LOADFROMFILE is looked at; the others never reach the loaders.
    if (name == nullptr || (flags & LR_LOADFROMFILE) != 0)
        return nullptr;
    switch (type) {
        case IMAGE_BITMAP:
            return LoadBitmapImage(hInst, name, cx, cy);
        case IMAGE_ICON:
            return LoadIcon(hInst, name);
        case IMAGE_CURSOR:
            return LoadCursor(hInst, name);
        default:
            return nullptr;
    }
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    if (image == nullptr)
        return nullptr;
    switch (type) {
        case IMAGE_BITMAP:
            return CopyBitmap(image, cx, cy, flags);
        // The same handle comes back and the flags are not consulted, so LR_COPYDELETEORG deletes
        // nothing here.
        case IMAGE_ICON:
        case IMAGE_CURSOR:
            return image;
        default:
            return nullptr;
    }
}
