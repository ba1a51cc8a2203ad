// Image lists through their handles alone, as the list and tree views use them.

#include "platform/win32/image_lists.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"

namespace image_lists_test {
namespace {

const QRgb kRed = qRgb(200, 0, 0);
const QRgb kGreen = qRgb(0, 160, 0);

using ImageListsTest = corvane::test::GuiTest;

// A drag copies its picture: the list it started from may go while the drag goes on, and the
// copy goes with the drag.
TEST_F(ImageListsTest, HandlesLiveUntilDestroyedAndTheDragImageIsACopy) {
    EXPECT_EQ(ImageList_Create(0, 4, ILC_MASK, 1, 0), nullptr);
    const HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 1, 0);
    ASSERT_NE(list, nullptr);
    // Red then green, the key colour at (0, 0) of the red one.
    QImage strip(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            strip.setPixel(x, y, x < 4 ? kRed : kGreen);
    }
    strip.setPixel(0, 0, qRgb(255, 0, 255));
    const HBITMAP bitmap = corvane::gdi::BitmapFromImage(strip);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 0, 255)), 0);
    DeleteObject(bitmap);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(qAlpha(corvane::win::ImageListImage(list, 0).pixel(0, 0)), 0);
    EXPECT_EQ(corvane::win::ImageListImage(list, 0).pixel(1, 1), kRed);

    ASSERT_TRUE(ImageList_BeginDrag(list, 1, 1, 2));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(corvane::win::IsImageList(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_Destroy(list));

    POINT hotSpot{};
    const HIMAGELIST drag = ImageList_GetDragImage(nullptr, &hotSpot);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(corvane::win::ImageListImage(drag, 0).pixel(2, 2), kGreen);
    EXPECT_EQ(hotSpot.x, 1);
    EXPECT_EQ(hotSpot.y, 2);
    ImageList_EndDrag();
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_FALSE(corvane::win::IsImageList(drag));
}

}  // namespace
}  // namespace image_lists_test
