// Image lists written to and read from an archive: the pictures and masks come back, the
// stored images are a PNG that Qt reads by itself, and damaged streams give no list.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <cstring>
#include <vector>

#include "platform/afx/image_list.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_file.h"
#include "platform/gui_test_env.h"
#include "platform/win32/resources.h"

namespace {

// A picture whose every pixel differs, with a transparent corner and a half-transparent one.
QImage Picture(int side, int seed) {
    // Colours are not premultiplied by alpha in this format, so the half-transparent corner keeps
    // its exact values.
    QImage image(side, side, QImage::Format_ARGB32);
    // Red follows x and green follows y. For side 16 and the larger seed, 90, they reach 195 and
    // 255, so the mask with 0xFF cuts nothing off and no two places share a colour.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba((x * 7 + seed) & 0xFF, (y * 11 + seed) & 0xFF, seed, 255));
    }
    image.setPixel(0, 0, 0u);
    image.setPixel(side - 1, side - 1, qRgba(10, 20, 30, 128));
    return image;
}

std::vector<BYTE> Written(CImageList& list) {
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        EXPECT_TRUE(list.Write(&archive));
        // Closing flushes the archive's buffer; bytes still held there would be lacking from what
        // Detach returns.
        archive.Close();
    }
    return file.Detach();
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The casts come before the
// shifts because a byte of 0x80 or more, widened to int, would overflow when shifted by 24.
uint32_t LE32(const std::vector<BYTE>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

class ImageListPersist : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before pixmaps and icons are used.
        corvane::test::GuiApp();
        ASSERT_TRUE(list_.Create(16, 16, ILC_COLOR4 | ILC_MASK, 1, 1));
        for (int seed : {40, 90}) {
            HICON icon = corvane::win::IconFromImage(Picture(16, seed));
            // Add returns the new image's index. The two seeds give different pictures, so a
            // swapped order would show up.
            ASSERT_EQ(list_.Add(icon), seed == 40 ? 0 : 1);
            // The list must hold its own copy, since the tests read the images after the icon is
            // gone.
            DestroyIcon(icon);
        }
    }
    CImageList list_;
};

TEST_F(ImageListPersist, ReadGivesBackEveryImageWithItsMask) {
    const std::vector<BYTE> bytes = Written(list_);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive archive(&file, CArchive::load);
    CImageList read;
    ASSERT_TRUE(read.Read(&archive));
    ASSERT_EQ(read.GetImageCount(), 2);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(read.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(read.ImageAt(i), list_.ImageAt(i)) << "image " << i;
    EXPECT_EQ(qAlpha(read.ImageAt(0).pixel(0, 0)), 0);
    // Nothing past the stream was consumed.
    EXPECT_EQ(file.GetPosition(), bytes.size());
}

TEST_F(ImageListPersist, StoredImagesAreAPngThatQtDecodes) {
    const std::vector<BYTE> bytes = Written(list_);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(std::memcmp(bytes.data(), "CVIL", 4), 0);
    // The header is 28 bytes long and ends with the length of the picture data that follows it.
    const uint32_t length = LE32(bytes, 24);
    ASSERT_EQ(bytes.size(), 28u + length);
    QImage strip;
    // No format is named, so Qt has to recognise the picture from its bytes.
    ASSERT_TRUE(strip.loadFromData(reinterpret_cast<const uchar*>(bytes.data()) + 28, int(length),
                                   nullptr));
    // The images lie side by side in one strip: two of 16 give a width of 32, and image 1 starts
    // at x = 16.
    ASSERT_EQ(strip.size(), QSize(32, 16));
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(strip.copy(16, 0, 16, 16), list_.ImageAt(1));
}

TEST_F(ImageListPersist, EmptyListRoundTripsWithoutPicture) {
    CImageList empty;
    ASSERT_TRUE(empty.Create(32, 32, ILC_COLOR4 | ILC_MASK, 1, 1));
    const std::vector<BYTE> bytes = Written(empty);
    // The header alone, with no picture behind it.
    EXPECT_EQ(bytes.size(), 28u);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive archive(&file, CArchive::load);
    CImageList read;
    ASSERT_TRUE(read.Read(&archive));
    EXPECT_EQ(read.GetImageCount(), 0);
}

TEST_F(ImageListPersist, WriteRefusesAListNotCreated) {
    CImageList none;
    CMemFile file;
    CArchive archive(&file, CArchive::store);
    EXPECT_FALSE(none.Write(&archive));
}

// Every cut of the stream, and a few damaged headers, must give FALSE and no list.
TEST_F(ImageListPersist, DamagedStreamsGiveNoList) {
    const std::vector<BYTE> good = Written(list_);
    std::vector<std::vector<BYTE>> bad;
    // Stops one short of the full length, because the whole stream is valid.
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + long(cut));
    // Copies the good stream and overwrites four bytes, lowest first: 17 becomes 11 00 00 00 in
    // hex.
    const auto patched = [&](size_t at, uint32_t value) {
        std::vector<BYTE> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = BYTE(value >> (8 * i));
        return bytes;
    };
    // The number is "CVIL" read lowest byte first; flipping its lowest bit turns the C into a B.
    bad.push_back(patched(0, 0x4C495643u ^ 1));  // magic
    bad.push_back(patched(8, 17));               // width that does not match the picture
    bad.push_back(patched(8, 0));                // no width
    // Adding the 28 header bytes in 32 bits would wrap round to 12, so a size check done that way
    // would let this length pass.
    bad.push_back(patched(24, 0xFFFFFFF0u));     // length far beyond the stream
    for (size_t i = 0; i < bad.size(); ++i) {
        CMemFile file(bad[i].data(), UINT(bad[i].size()));
        CArchive archive(&file, CArchive::load);
        CImageList read;
        // In a failure message, a case number below the good stream's size is the length of the
        // cut; the last four are the patched headers.
        EXPECT_FALSE(read.Read(&archive)) << "case " << i;
        EXPECT_EQ(read.GetSafeHandle(), nullptr) << "case " << i;
    }
}

}  // namespace
