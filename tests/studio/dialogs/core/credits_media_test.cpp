// The credits scene's media files: the texture and palette readers on good, short, long, missing
// and foreign files, texel wrapping, and the studio's own media as registered resources.

#include "studio/dialogs/core/credits_media.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "support/corvane_home.h"

namespace dlg = corvane::dialogs;

namespace {

// Feeds the texture and palette readers with byte strings built in memory or written to temporary
// folders, and compares both the result and the refusal reason. A texture is two size exponents
// followed by its texels, while a palette is 768 bytes with no header. The last file test takes
// the studio's own media from the registered resources, writes them out and reads them back, so
// resource, file and built-in forms must agree. Registration has to precede that resource lookup.
std::string Bytes(std::span<const uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The texel count is independent of the exponents, so a caller can build a file whose header and
// length disagree. For example, exponents 7 and 7 with 128 * 128 - 1 texels give a file one byte
// short.
std::string TextureBytes(int widthExponent, int heightExponent, size_t texels, char fill = 7) {
    std::string bytes;
    bytes += static_cast<char>(widthExponent);
    bytes += static_cast<char>(heightExponent);
    bytes += std::string(texels, fill);
    return bytes;
}

// One file and the slot size it is read for. When write is false no file is created, and the read
// must fail on opening.
struct TextureFileCase {
    const char* name;
    bool write;
    std::string bytes;
    int32_t expectedWidth, expectedHeight;
    bool loads;
    const char* reasonPart;  // in the reason when refused
};

TEST(CreditsMediaTest, TextureReaderChecksEveryFileAgainstItsSlot) {
    // Expected lengths are 2 + width * height: 16386 for 128 by 128 and 4098 for 64 by 64. The
    // palette row is 768 bytes of value 3, so its first two bytes read as exponents 3 and 3, hence
    // 8 by 8.
    const TextureFileCase cases[] = {
        {"good 128 by 128", true, TextureBytes(7, 7, 128 * 128), 128, 128, true, ""},
        {"good 256 by 512", true, TextureBytes(8, 9, 131072), 256, 512, true, ""},
        {"missing", false, "", 128, 128, false, "cannot be opened"},
        {"empty", true, "", 128, 128, false, "shorter than its two size bytes"},
        {"one byte", true, std::string(1, 7), 128, 128, false, "shorter than its two size bytes"},
        {"short by one texel", true, TextureBytes(7, 7, 128 * 128 - 1), 128, 128, false,
         "16385 bytes, 16386 expected"},
        {"header only", true, TextureBytes(6, 6, 0), 64, 64, false, "2 bytes, 4098 expected"},
        {"one byte too long", true, TextureBytes(6, 6, 64 * 64 + 1), 64, 64, false,
         "4099 bytes, 4098 expected"},
        {"wrong size for the slot", true, TextureBytes(6, 6, 64 * 64), 128, 128, false,
         "is a 64 by 64 texture, 128 by 128 expected"},
        {"exponent beyond any texture", true, TextureBytes(200, 7, 16), 128, 128, false,
         "exponents 200 and 7"},
        {"a palette in a texture's place", true, std::string(768, 3), 128, 128, false,
         "is a 8 by 8 texture"},
    };
    const std::string folder = corvane::test::MakeTempDir("media");
    for (const TextureFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".crd";
        if (c.write) {
            ASSERT_TRUE(corvane::test::WriteFile(path, c.bytes));
        }
        std::string fromFile, fromBytes;
        auto read = dlg::ReadTextureFile(path, c.expectedWidth, c.expectedHeight, &fromFile);
        // The same bytes go through the in-memory parser, so both entry points are held to the
        // same verdict and the same wording.
        auto parsed = dlg::ParseTexture(
            std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.expectedWidth, c.expectedHeight, &fromBytes);
        EXPECT_EQ(read != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_NE(fromFile.find(c.reasonPart), std::string::npos) << fromFile;
            // The file reader must also name the path in its reason, which the parser cannot do
            // because it gets bytes alone.
            EXPECT_NE(fromFile.find(path), std::string::npos) << fromFile;
            // The missing case is left out here: its bytes are empty, so the parser has no file to
            // fail to open and could not give that reason.
            if (c.write) {
                EXPECT_EQ(parsed, nullptr);
                EXPECT_NE(fromBytes.find(c.reasonPart), std::string::npos) << fromBytes;
            }
            continue;
        }
        ASSERT_NE(parsed, nullptr);
        // The header byte is a power of two: 7 gives 1 << 7 = 128. The cast keeps the byte
        // unsigned where char is signed.
        EXPECT_EQ(read->width, 1 << static_cast<uint8_t>(c.bytes[0]));
        EXPECT_EQ(read->height, 1 << static_cast<uint8_t>(c.bytes[1]));
        // Sizes are powers of two, so size - 1 has all lower bits set and can wrap a coordinate
        // with a bitwise and: 128 gives the mask 127.
        EXPECT_EQ(read->widthMask, read->width - 1);
        EXPECT_EQ(read->heightMask, read->height - 1);
        EXPECT_EQ(read->texels, parsed->texels);
        EXPECT_EQ(Bytes(read->texels), c.bytes.substr(2));
    }
}

TEST(CreditsMediaTest, TexelsAreRowMajorAndWrapThroughTheMasks) {
    // A 4 by 2 texture whose texel at (u, v) is 10 v + u.
    const std::string bytes = {2, 1, 0, 1, 2, 3, 10, 11, 12, 13};
    std::string reason;
    auto texture = dlg::ParseTexture(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 4, 2, &reason);
    ASSERT_NE(texture, nullptr) << reason;
    struct {
        int32_t u, v;
        uint8_t texel;
    } const cases[] = {{0, 0, 0},  {3, 0, 3},   {0, 1, 10},   {3, 1, 13}, {4, 0, 0},
                       {-1, 0, 3}, {0, -1, 10}, {-1, -1, 13}, {-5, 2, 3}, {6, 3, 12}};
    // Negative coordinates wrap as well: -5 & 3 is 3 and 2 & 1 is 0, which gives texel 3. Likewise
    // (6, 3) becomes (2, 1), which holds 12.
    for (const auto& c : cases) {
        EXPECT_EQ(texture->Texel(c.u, c.v), c.texel) << c.u << "," << c.v;
    }
}

TEST(CreditsMediaTest, PaletteReaderTakesExactly768Bytes) {
    struct {
        const char* name;
        bool write;
        std::string bytes;
        // Null marks the case that must load, and the checks below take the expected outcome from
        // it.
        const char* reasonPart;
    } const cases[] = {
        {"good", true, std::string(768, 9), nullptr},
        {"missing", false, "", "cannot be opened"},
        {"empty", true, "", "holds 0 bytes, 768 expected"},
        {"short", true, std::string(767, 9), "holds 767 bytes, 768 expected"},
        {"long", true, std::string(769, 9), "holds more than 768 bytes"},
        {"a texture", true, TextureBytes(7, 7, 128 * 128), "holds more than 768 bytes"},
    };
    const std::string folder = corvane::test::MakeTempDir("palette");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".crd";
        if (c.write) {
            ASSERT_TRUE(corvane::test::WriteFile(path, c.bytes));
        }
        dlg::ScenePalette palette{};
        std::string reason;
        const bool read = dlg::ReadPaletteFile(path, &palette, &reason);
        EXPECT_EQ(read, c.reasonPart == nullptr);
        if (read) {
            // Comparing the contents as well as the result shows that all 768 bytes reached the
            // caller's palette.
            EXPECT_EQ(std::string(palette.begin(), palette.end()), c.bytes);
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        }
    }
}

TEST(CreditsMediaTest, OwnMediaAreRegisteredUnderTheirNumbersAndReadBackFromFiles) {
    // The rows follow the order of CreditsMediaFiles, which is not slot order: slot 4 comes before
    // slot 3. Slot -1 stands for the palette, which has no width or height. File number and slot
    // differ by one throughout, ts01 being slot 0.
    struct {
        unsigned id;
        const char* file;
        int slot;
        int32_t width, height;
    } const expected[] = {
        {785, "ts00.crd", -1, 0, 0},    {782, "ts01.crd", 0, 128, 128},
        {778, "ts02.crd", 1, 64, 64},   {780, "ts03.crd", 2, 128, 128},
        {777, "ts05.crd", 4, 128, 128}, {781, "ts04.crd", 3, 128, 128},
        {783, "ts06.crd", 5, 128, 128}, {779, "ts07.crd", 6, 128, 128},
        {776, "ts08.crd", 7, 256, 512},
    };
    const auto files = dlg::CreditsMediaFiles();
    ASSERT_EQ(files.size(), std::size(expected));
    // The resource lookups in the loop depend on this call having entered the media.
    dlg::RegisterCreditsMedia();
    const std::string folder = corvane::test::MakeTempDir("own-media");
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(files[i].resourceId, expected[i].id);
        EXPECT_STREQ(files[i].fileName, expected[i].file);
        EXPECT_EQ(files[i].textureSlot, expected[i].slot);
        // Addresses are compared, so the slot lookup must lead to the very entry of the list and
        // not to an equal copy.
        EXPECT_EQ(&dlg::CreditsMediaForSlot(expected[i].slot), &files[i]);

        // A name of "#" and decimal digits is the Windows string form of an integer resource id.
        const std::string name = "#" + std::to_string(expected[i].id);
        HRSRC found = FindResource(nullptr, name.c_str(), dlg::kMediaResourceType);
        ASSERT_NE(found, nullptr);
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
        const std::string resource(data, data + SizeofResource(nullptr, found));
        EXPECT_EQ(resource, Bytes(dlg::CreditsMediaBytes(files[i])));
        // For the 256 by 512 texture this is 2 + 131072 = 131074 bytes, the two being the size
        // exponents.
        const size_t size = expected[i].slot < 0
                                ? dlg::kPaletteBytes
                                : 2 + static_cast<size_t>(expected[i].width) * expected[i].height;
        EXPECT_EQ(resource.size(), size);
        // The files written here are the input of the folder reader below, so a wrong resource
        // would surface there too.
        ASSERT_TRUE(corvane::test::WriteFile(folder + "/" + expected[i].file, resource));
    }

    std::string reason;
    const auto textures = dlg::ReadSceneTextures(folder, &reason);
    ASSERT_EQ(textures.size(), static_cast<size_t>(dlg::kSceneTextureCount)) << reason;
    const auto builtIn = dlg::BuiltInSceneTextures();
    for (int slot = 0; slot < dlg::kSceneTextureCount; ++slot) {
        EXPECT_EQ(textures[slot]->width, dlg::CreditsMediaForSlot(slot).width);
        EXPECT_EQ(textures[slot]->height, dlg::CreditsMediaForSlot(slot).height);
        // Files are listed out of slot order, so this also proves that each texture landed in its
        // own slot.
        EXPECT_EQ(textures[slot]->texels, builtIn[slot]->texels) << slot;
    }
    dlg::ScenePalette palette{};
    ASSERT_TRUE(dlg::ReadPaletteFile(folder + "/ts00.crd", &palette, &reason)) << reason;
    EXPECT_EQ(palette, dlg::BuiltInScenePalette());

    // One damaged file refuses the whole set and names the file.
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/ts05.crd", TextureBytes(7, 7, 100)));
    EXPECT_TRUE(dlg::ReadSceneTextures(folder, &reason).empty());
    EXPECT_NE(reason.find("ts05.crd"), std::string::npos) << reason;
}

TEST(CreditsMediaTest, OwnTexturesAreNotFlat) {
    // Each texture shows a pattern, not one colour: the scene's surfaces must be told apart.
    for (const auto& texture : dlg::BuiltInSceneTextures()) {
        // A set keeps one entry for each distinct palette index, and the bound asks for at least
        // four of them.
        const std::set<uint8_t> colours(texture->texels.begin(), texture->texels.end());
        EXPECT_GT(colours.size(), 3u) << texture->width << " by " << texture->height;
    }
}

}  // namespace
