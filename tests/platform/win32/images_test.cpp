// LoadImage and CopyImage over the registered resource pictures.

#include "platform/win32/images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <deque>
#include <set>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "support/kept_png.h"

namespace images_test {
namespace {

// Loads pictures registered under numeric ids through LoadImage and copies them with CopyImage,
// checking size, exact colours and which handle is still alive afterwards. The pictures are
// registered once for the suite, so a test can load by id with no preparation of its own. Results
// are read back by two routes: GetObject for the size, and the QImage behind the handle for the
// pixels. The bitmap tests delete the handles they obtain, except one that CopyImage itself
// destroys.
constexpr UINT kStrip = 31001;
constexpr UINT kIcon = 31002;
constexpr UINT kCursor = 31003;
constexpr UINT kMissing = 31099;
const QRgb kMask = qRgb(255, 0, 255);
const QRgb kInk = qRgb(0, 0, 0);

// Two pixels: the mask colour, then ink.
QImage Strip() {
    // RGB32 pixels read back as opaque, and qRgb also builds opaque values, so the tests can
    // compare whole QRgb values with no alpha to strip.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, kMask);
    image.setPixel(1, 0, kInk);
    return image;
}

class ImagesTest : public corvane::test::GuiTest {
protected:
    // A static suite hook runs before any fixture object is built, base part included, so GuiApp
    // is called here first.
    static void SetUpTestSuite() {
        corvane::test::GuiApp();
        QImage picture(16, 16, QImage::Format_ARGB32);
        // One flat colour, so a pixel sampled after loading must be blue wherever it is taken.
        picture.fill(Qt::blue);
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kStrip,
                                    corvane::test::KeptPng(Strip()));
        corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, kIcon,
                                    corvane::test::KeptPng(picture));
        corvane::res::RegisterImage(corvane::res::ImageKind::kCursor, kCursor,
                                    corvane::test::KeptPng(picture), nullptr, 3, 4);
    }
};

// GetObject returns the number of bytes it stored. Any other count gives -1 by -1, a size no
// bitmap has, so a bad handle fails the comparison.
SIZE SizeOf(HANDLE bitmap) {
    BITMAP bm{};
    if (GetObject(bitmap, sizeof bm, &bm) != sizeof bm)
        return {-1, -1};
    return {bm.bmWidth, bm.bmHeight};
}

std::set<QRgb> ColoursOf(HANDLE bitmap) {
    std::set<QRgb> colours;
    const QImage* image = corvane::gdi::ImageOf(static_cast<HBITMAP>(bitmap));
    // The null test stands in the loop condition, ahead of height(). A handle without an image
    // thus gives an empty set, which cannot equal the two expected colours.
    for (int y = 0; image != nullptr && y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x)
            colours.insert(image->pixel(x, y));
    }
    return colours;
}

TEST_F(ImagesTest, BitmapsLoadAtTheirSizeOrStretchedWithoutMixingColours) {
    struct Case {
        const char* name;
        int cx;
        int cy;
        SIZE size;
    };
    // A zero extent keeps the picture's own on that axis: 6 by 0 on the 2 by 1 strip gives 6 by 1.
    const Case cases[] = {
        {"own size", 0, 0, {2, 1}},
        {"stretched", 8, 3, {8, 3}},
        {"width only", 6, 0, {6, 1}},
    };
    for (const Case& c : cases) {
        const HANDLE bitmap = LoadImage(nullptr, MAKEINTRESOURCE(kStrip), IMAGE_BITMAP, c.cx, c.cy,
                                        LR_CREATEDIBSECTION);
        // Must stop the test here, because the pixel checks below dereference the image of this
        // handle.
        ASSERT_NE(bitmap, nullptr) << c.name;
        const SIZE size = SizeOf(bitmap);
        EXPECT_EQ(size.cx, c.size.cx) << c.name;
        EXPECT_EQ(size.cy, c.size.cy) << c.name;
        // Image lists cut the mask colour out by its exact value: no blend may appear.
        EXPECT_EQ(ColoursOf(bitmap), (std::set<QRgb>{kMask, kInk})) << c.name;
        // The colour set would also accept a mirrored picture. The opposite corners settle the
        // direction: at 8 by 3, (0, 0) is mask and (7, 2) is ink.
        const QImage* image = corvane::gdi::ImageOf(static_cast<HBITMAP>(bitmap));
        EXPECT_EQ(image->pixel(0, 0), kMask) << c.name;
        EXPECT_EQ(image->pixel(size.cx - 1, size.cy - 1), kInk) << c.name;
        EXPECT_TRUE(DeleteObject(bitmap)) << c.name;
    }
}

TEST_F(ImagesTest, EachKindIsFoundOnlyAmongItsOwnResources) {
    struct Case {
        const char* name;
        UINT id;
        UINT type;
        UINT flags;
        bool found;
    };
    // The failing rows with a registered id differ from a loadable request in type or flag, so the
    // null answer comes from that and not from the id.
    const Case cases[] = {
        {"icon", kIcon, IMAGE_ICON, LR_DEFAULTCOLOR, true},
        {"icon at a size", kIcon, IMAGE_ICON, LR_DEFAULTSIZE, true},
        {"cursor", kCursor, IMAGE_CURSOR, 0, true},
        {"bitmap id asked as an icon", kStrip, IMAGE_ICON, 0, false},
        {"icon id asked as a bitmap", kIcon, IMAGE_BITMAP, 0, false},
        {"missing bitmap", kMissing, IMAGE_BITMAP, 0, false},
        {"missing icon", kMissing, IMAGE_ICON, 0, false},
        {"from a file", kStrip, IMAGE_BITMAP, LR_LOADFROMFILE, false},
        {"unknown type", kStrip, 7, 0, false},
    };
    for (const Case& c : cases) {
        const HANDLE image = LoadImage(nullptr, MAKEINTRESOURCE(c.id), c.type, 16, 16, c.flags);
        EXPECT_EQ(image != nullptr, c.found) << c.name;
    }
    const HANDLE icon = LoadImage(nullptr, MAKEINTRESOURCE(kIcon), IMAGE_ICON, 16, 16, 0);
    const QImage drawn = corvane::win::IconOf(static_cast<HICON>(icon)).pixmap(16, 16).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(8, 8), QColor(Qt::blue));
}

TEST_F(ImagesTest, CopiesAreIndependentAndMayReplaceTheOriginal) {
    const auto load = [] {
        return LoadImage(nullptr, MAKEINTRESOURCE(kStrip), IMAGE_BITMAP, 0, 0, 0);
    };
    const HANDLE original = load();
    const HANDLE copy = CopyImage(original, IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);
    // ImageOf points at the bitmap's own pixels, so this write changes the original. The copy
    // still showing the mask colour proves that the two share nothing.
    corvane::gdi::ImageOf(static_cast<HBITMAP>(original))->setPixel(0, 0, kInk);
    EXPECT_EQ(corvane::gdi::ImageOf(static_cast<HBITMAP>(copy))->pixel(0, 0), kMask);

    // Zero extents ask for no change of size, so the flag can hand back the same handle. The 4 by
    // 2 request below differs from 2 by 1 and needs a new bitmap despite the flag.
    EXPECT_EQ(CopyImage(original, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG), original);
    const HANDLE larger = CopyImage(original, IMAGE_BITMAP, 4, 2, LR_COPYRETURNORG);
    ASSERT_NE(larger, original);
    EXPECT_EQ(SizeOf(larger).cx, 4);

    const HANDLE replaced = load();
    const HANDLE replacement = CopyImage(replaced, IMAGE_BITMAP, 0, 0, LR_COPYDELETEORG);
    EXPECT_NE(replacement, nullptr);
    // GetObjectType answers 0 for a handle that is no longer valid. The copy destroyed this
    // bitmap, which is why it is not in the list deleted at the end.
    EXPECT_EQ(GetObjectType(replaced), 0u);
    EXPECT_EQ(SizeOf(replacement).cx, 2);

    // A live GDI object of another kind: the handle is valid, yet it has no bitmap to copy.
    const HANDLE pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(CopyImage(pen, IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(CopyImage(nullptr, IMAGE_BITMAP, 0, 0, 0), nullptr);
    for (HANDLE h : {original, copy, larger, replacement, pen})
        DeleteObject(h);
}

}  // namespace
}  // namespace images_test
