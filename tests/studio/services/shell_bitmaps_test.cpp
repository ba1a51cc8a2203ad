// The bitmaps made from icons, overlays and image lists, checked by pixel.

#include "studio/services/shell_bitmaps.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <vector>

#include "platform/afx/image_list.h"
#include "platform/core/local_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

namespace {

QRgb PixelAt(HBITMAP bitmap, int x, int y) {
    // Alpha is forced to opaque so that only the colours are compared with the constants below. A
    // handle without an image gives 0, which equals none of them, so the expectation fails without
    // a crash.
    const QImage* image = corvane::gdi::ImageOf(bitmap);
    return image == nullptr ? 0 : (image->pixel(x, y) | 0xFF000000u);
}

QSize SizeOf(HBITMAP bitmap) {
    BITMAP info{};
    // On failure the empty QSize is (-1, -1), which matches no size expected here.
    if (GetObjectA(bitmap, sizeof(info), &info) == 0)
        return {};
    return {static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight)};
}

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kCyan = 0xFF00FFFF;

// A 16 x 16 picture: red on the left half, transparent on the right.
QImage HalfRed() {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the right half must be cleared explicitly.
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, kRed);
    return image;
}

class ShellBitmapsTest : public corvane::test::GuiTest {};

TEST_F(ShellBitmapsTest, IconDrawnTopLeftOnWhite) {
    const HICON icon = corvane::win::IconFromImage(HalfRed());
    ASSERT_NE(icon, nullptr);
    // Both values of the flag have to give the same pixels.
    for (BOOL compatible : {TRUE, FALSE}) {
        // A 16 x 16 icon in a 24 x 20 bitmap leaves 8 columns on the right and 4 rows below for
        // the background.
        const HBITMAP bitmap = CreateBitmapFromIcon(icon, 24, 20, 16, 16, compatible);
        ASSERT_NE(bitmap, nullptr) << compatible;
        EXPECT_EQ(SizeOf(bitmap), QSize(24, 20));
        EXPECT_EQ(PixelAt(bitmap, 0, 0), kRed) << compatible;
        // The last red column and the last row of the icon, which shows that it was drawn unscaled
        // from the corner.
        EXPECT_EQ(PixelAt(bitmap, 7, 15), kRed) << compatible;
        EXPECT_EQ(PixelAt(bitmap, 12, 4), kWhite) << compatible;  // the icon's transparent part
        EXPECT_EQ(PixelAt(bitmap, 4, 18), kWhite) << compatible;  // below the icon
        EXPECT_EQ(PixelAt(bitmap, 20, 2), kWhite) << compatible;  // right of the icon
        // The caller owns the returned bitmap, so each pass deletes its own.
        DeleteObject(bitmap);
    }
    // Drawn at the size asked for: 8 x 8 puts the red half in the first four columns.
    const HBITMAP small = CreateBitmapFromIcon(icon, 16, 16, 8, 8, TRUE);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(PixelAt(small, 2, 2), kRed);
    // Column 6 lies in the transparent half of the reduced icon, while row 10 in the next check
    // lies below it.
    EXPECT_EQ(PixelAt(small, 6, 2), kWhite);
    EXPECT_EQ(PixelAt(small, 2, 10), kWhite);
    DeleteObject(small);

    // A null icon gives no bitmap, not a plain white one.
    EXPECT_EQ(CreateBitmapFromIcon(nullptr, 16, 16, 16, 16, TRUE), nullptr);
    DestroyIcon(icon);
}

TEST_F(ShellBitmapsTest, OverlayMergedOntoACopyOfTheBase) {
    constexpr UINT kOverlayId = 31001;
    // Overlay: white leaves the base alone, black makes white, red makes cyan on black.
    QImage overlayImage(4, 4, QImage::Format_RGB32);
    overlayImage.fill(kWhite);
    // Over the black base each overlay pixel comes out as its complement: black 000000 becomes
    // FFFFFF and red FF0000 becomes 00FFFF.
    overlayImage.setPixel(1, 1, kBlack);
    overlayImage.setPixel(2, 2, kRed);
    static std::vector<unsigned char> png;  // resources are referenced for the program's life
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The resource is registered as encoded bytes, so the picture is saved as PNG in memory
        // first.
        ASSERT_TRUE(overlayImage.save(&buffer, "PNG"));
        png.assign(bytes.begin(), bytes.end());
    }
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kOverlayId, png);

    QImage baseImage(4, 4, QImage::Format_RGB32);
    baseImage.fill(kBlack);
    // The overlay is white here, so the blue must come through unchanged; the other base pixels
    // are black and would not show a lost colour.
    baseImage.setPixel(3, 3, kBlue);
    const HBITMAP base = corvane::gdi::BitmapFromImage(baseImage);
    ASSERT_NE(base, nullptr);

    const HBITMAP combined = CombineBitmapWithOverlay(base, kOverlayId);
    ASSERT_NE(combined, nullptr);
    // A new handle has to come back, since the test goes on to read the base and deletes both.
    EXPECT_NE(combined, base);
    EXPECT_EQ(SizeOf(combined), QSize(4, 4));
    EXPECT_EQ(PixelAt(combined, 0, 0), kBlack);
    EXPECT_EQ(PixelAt(combined, 1, 1), kWhite);
    EXPECT_EQ(PixelAt(combined, 2, 2), kCyan);
    EXPECT_EQ(PixelAt(combined, 3, 3), kBlue);
    // The base is left as it was.
    EXPECT_EQ(PixelAt(base, 1, 1), kBlack);

    // Without the overlay resource: the base copied.
    const HBITMAP copy = CombineBitmapWithOverlay(base, 31999);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(PixelAt(copy, 1, 1), kBlack);
    EXPECT_EQ(PixelAt(copy, 3, 3), kBlue);

    // A null base gives null even though the overlay exists.
    EXPECT_EQ(CombineBitmapWithOverlay(nullptr, kOverlayId), nullptr);
    DeleteObject(copy);
    DeleteObject(combined);
    DeleteObject(base);
}

TEST_F(ShellBitmapsTest, ImageListImageDrawnOnWhite) {
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(kBlue);
    const HICON first = corvane::win::IconFromImage(blue);
    const HICON second = corvane::win::IconFromImage(HalfRed());
    // The indexes matter below: image 0 is the solid blue one, image 1 the half red one.
    ASSERT_EQ(list.Add(first), 0);
    ASSERT_EQ(list.Add(second), 1);

    const HBITMAP bitmap = CreateBitmapFromImageList(list.GetSafeHandle(), 1, ILD_NORMAL);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SizeOf(bitmap), QSize(16, 16));
    EXPECT_EQ(PixelAt(bitmap, 3, 3), kRed);
    // The transparent half of image 1 shows the white background, as with the icons above.
    EXPECT_EQ(PixelAt(bitmap, 12, 3), kWhite);
    DeleteObject(bitmap);

    const HBITMAP solid = CreateBitmapFromImageList(list.GetSafeHandle(), 0, ILD_NORMAL);
    ASSERT_NE(solid, nullptr);
    // The far corner, so the opaque image covers the whole bitmap.
    EXPECT_EQ(PixelAt(solid, 15, 15), kBlue);
    DeleteObject(solid);

    // The list holds two images, so index 5 is out of range and yields null, as a null list does
    // for a valid index.
    EXPECT_EQ(CreateBitmapFromImageList(list.GetSafeHandle(), 5, ILD_NORMAL), nullptr);
    EXPECT_EQ(CreateBitmapFromImageList(nullptr, 0, ILD_NORMAL), nullptr);
    // Adding an icon copies its picture into the list, so the icons still belong to the test.
    DestroyIcon(first);
    DestroyIcon(second);
}

}  // namespace
