/*
 * Generates the credits scene's palette and textures in code, registers them as resources, and
 * reads the same formats back from files. The media table joins both directions: its slot picks
 * the generator, and its sizes are what the reader demands. A texture is two size exponents
 * followed by one palette index per texel, row by row. File contents and generated bytes alike go
 * through ParseTexture to become a BTexture. Generated bytes are made on first use and cached for
 * the process.
 */
#include "studio/dialogs/core/credits_media.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/resources.h"

namespace corvane::dialogs {

BFile::BFile() : buffer_(new uint8_t[kCapacity]) {}

BFile::~BFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool BFile::OpenRead(const std::string& path) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Equal fill and position mark the buffer as empty, so bytes left from an earlier file are
    // never handed out.
    fill_ = 0;
    position_ = 0;
    return fd_ >= 0;
}

// Refills the buffer whenever it runs dry. The result is short at the end of the file, on a read
// error and when no file is open, so callers must compare it with the count they asked for.
size_t BFile::Read(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t copied = 0;
    while (copied < count) {
        if (position_ == fill_) {
            if (fd_ < 0) {
                break;
            }
            ssize_t got;
            do {
                got = ::read(fd_, buffer_.get(), kCapacity);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                break;
            }
            fill_ = static_cast<size_t>(got);
            position_ = 0;
        }
        const size_t take = std::min(count - copied, fill_ - position_);
        std::memcpy(out + copied, buffer_.get() + position_, take);
        position_ += take;
        copied += take;
    }
    return copied;
}

namespace {

// No texture of the scene is larger than 512 texels a side; the bound keeps a foreign file's
// exponents from overflowing the size computed from them.
constexpr int kMaxTextureExponent = 15;

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " by " + std::to_string(height);
}

// Checks the two exponent bytes; on success sets the texel count the file must hold.
bool CheckTextureHeader(std::span<const uint8_t> header, int32_t expectedWidth,
                        int32_t expectedHeight, size_t* texels, std::string* reason) {
    if (header.size() < 2) {
        *reason = "shorter than its two size bytes";
        return false;
    }
    // This has to come before the shifts below: a byte can be as large as 255, and shifting a
    // 64-bit value by 64 or more is undefined.
    if (header[0] > kMaxTextureExponent || header[1] > kMaxTextureExponent) {
        *reason = "declares size exponents " + std::to_string(header[0]) + " and " +
                  std::to_string(header[1]) + ", beyond " + std::to_string(kMaxTextureExponent);
        return false;
    }
    // Exponents 7 and 7 stand for 128 by 128, 8 and 9 for 256 by 512. Each side is compared alone,
    // so a 512 by 256 file is refused although its texel count matches.
    if ((int64_t{1} << header[0]) != expectedWidth || (int64_t{1} << header[1]) != expectedHeight) {
        *reason = "is a " + SizeText(int64_t{1} << header[0], int64_t{1} << header[1]) +
                  " texture, " + SizeText(expectedWidth, expectedHeight) + " expected";
        return false;
    }
    *texels = (size_t{1} << header[0]) << header[1];
    return true;
}

}  // namespace

std::unique_ptr<BTexture> ParseTexture(std::span<const uint8_t> bytes, int32_t expectedWidth,
                                       int32_t expectedHeight, std::string* reason) {
    size_t texels = 0;
    if (!CheckTextureHeader(bytes, expectedWidth, expectedHeight, &texels, reason)) {
        return nullptr;
    }
    if (bytes.size() != 2 + texels) {
        *reason = "holds " + std::to_string(bytes.size()) + " bytes, " +
                  std::to_string(2 + texels) + " expected";
        return nullptr;
    }
    auto texture = std::make_unique<BTexture>();
    texture->width = int32_t{1} << bytes[0];
    texture->height = int32_t{1} << bytes[1];
    // The sides are powers of two, so masking wraps a coordinate: with width 128 the mask is 127,
    // and column 130 becomes 2.
    texture->widthMask = texture->width - 1;
    texture->heightMask = texture->height - 1;
    texture->texels.assign(bytes.begin() + 2, bytes.end());
    texture->rows.resize(texture->height);
    for (int32_t r = 0; r < texture->height; ++r) {
        // The row pointers point into the texture's own texel vector, which must not be
        // reallocated once they are set.
        texture->rows[r] = texture->texels.data() + static_cast<size_t>(r) * texture->width;
    }
    return texture;
}

std::unique_ptr<BTexture> ReadTextureFile(const std::string& path, int32_t expectedWidth,
                                          int32_t expectedHeight, std::string* reason) {
    BFile file;
    if (!file.OpenRead(path)) {
        *reason = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return nullptr;
    }
    std::vector<uint8_t> bytes(2);
    // Shrinks to what was really read, so an empty or one-byte file fails the header check as too
    // short.
    bytes.resize(file.Read(bytes.data(), 2));
    size_t texels = 0;
    std::string why;
    if (!CheckTextureHeader(bytes, expectedWidth, expectedHeight, &texels, &why)) {
        *reason = path + ": " + why;
        return nullptr;
    }
    // One byte beyond the texels shows a file that is too long.
    bytes.resize(2 + texels + 1);
    // The size becomes the count really read, which ParseTexture then compares: 128 by 128 needs 2
    // + 16384 = 16386 bytes, and a longer file shows up as 16387.
    bytes.resize(2 + file.Read(bytes.data() + 2, texels + 1));
    auto texture = ParseTexture(bytes, expectedWidth, expectedHeight, &why);
    if (!texture) {
        *reason = path + ": " + why;
    }
    return texture;
}

bool ReadPaletteFile(const std::string& path, ScenePalette* palette, std::string* reason) {
    BFile file;
    if (!file.OpenRead(path)) {
        *reason = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    uint8_t bytes[kPaletteBytes + 1];
    const size_t got = file.Read(bytes, sizeof bytes);
    if (got != kPaletteBytes) {
        *reason = path + ": holds " + (got > kPaletteBytes ? "more than " : "") +
                  std::to_string(std::min(got, kPaletteBytes)) + " bytes, " +
                  std::to_string(kPaletteBytes) + " expected";
        return false;
    }
    // Written only after the length check, so a refusal leaves the caller's palette as it was.
    std::copy(bytes, bytes + kPaletteBytes, palette->begin());
    return true;
}

namespace {

// Slot -1 marks the palette, which has to stay first because CreditsMediaForSlot falls back to it.
// The entries follow neither slot nor id order, so find them by slot, not by position.
constexpr CreditsMediaFile kMediaFiles[] = {
    {785, "ts00.crd", -1, 0, 0},    {782, "ts01.crd", 0, 128, 128}, {778, "ts02.crd", 1, 64, 64},
    {780, "ts03.crd", 2, 128, 128}, {777, "ts05.crd", 4, 128, 128}, {781, "ts04.crd", 3, 128, 128},
    {783, "ts06.crd", 5, 128, 128}, {779, "ts07.crd", 6, 128, 128}, {776, "ts08.crd", 7, 256, 512},
};

// The palette is eight ramps of 32 shades, dark to light; a texture picks its colours as
// ramp * 32 + shade.
enum Ramp { kGrey, kBrick, kStone, kWood, kMoss, kSand, kSky, kViolet };

constexpr uint8_t kRampColours[8][3] = {
    {255, 255, 255}, {196, 82, 60},   {150, 160, 178}, {164, 112, 64},
    {92, 150, 84},   {226, 196, 120}, {90, 140, 230},  {160, 110, 200},
};

// The clamp keeps a shade from spilling into the neighbouring ramp. Brick at shade 12 is 1 * 32 +
// 12 = 44, and the largest index, 7 * 32 + 31 = 255, still fits a byte.
uint8_t Shade(int ramp, int shade) {
    return static_cast<uint8_t>(ramp * 32 + std::clamp(shade, 0, 31));
}

// A repeatable value from 0 to 255 for a texel, so the textures are the same on every run.
int Noise(int x, int y, int seed) {
    // Unsigned products wrap by definition, so overflow is part of the hash. Each use below passes
    // its own seed, which keeps the patterns from lining up.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

std::vector<uint8_t> MakePalette() {
    std::vector<uint8_t> bytes;
    bytes.reserve(kPaletteBytes);
    for (int ramp = 0; ramp < 8; ++ramp) {
        for (int shade = 0; shade < 32; ++shade) {
            for (int c = 0; c < 3; ++c) {
                // Shades 0 to 23 darken the ramp's colour; the last eight fade it to white.
                double value = shade < 24 ? kRampColours[ramp][c] * (shade + 2) / 25.0
                                          : kRampColours[ramp][c] +
                                                (255 - kRampColours[ramp][c]) * (shade - 23) / 10.0;
                // For a component of 196, shade 0 gives 196 * 2 / 25 = 15, shade 23 the full 196,
                // and shade 31 gives 196 + 59 * 0.8 = 243, short of pure white.
                bytes.push_back(static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return bytes;
}

using TexelFunction = uint8_t (*)(int x, int y);

// Slot 0: bricks in running bond, 32 by 16 with grey mortar.
uint8_t Brick(int x, int y) {
    const int row = y / 16;
    const int bx = (x + (row % 2) * 16) % 32;
    if (y % 16 < 2 || bx < 2) {
        return Shade(kGrey, 10 + Noise(x, y, 1) % 4);
    }
    // One noise value per whole brick sets its base shade; the per-texel noise only roughens it.
    const int brick = Noise((x + (row % 2) * 16) / 32, row, 2);
    return Shade(kBrick, 12 + brick % 8 + Noise(x, y, 3) % 3 - (y % 16 == 15 ? 4 : 0));
}

// Slot 1: a metal plate of raised diamonds.
uint8_t Plate(int x, int y) {
    // Offsets from the centre of a 16-texel cell, whose absolute sum shapes the diamond. Its left
    // half is two shades lighter: (6, 8) gets 22 - 2 + 2 = 22, while (10, 8) gets 20.
    const int cx = x % 16 - 8, cy = y % 16 - 8;
    const int d = std::abs(cx) + std::abs(cy);
    if (d < 5) {
        return Shade(kStone, 22 - d + (cx < 0 ? 2 : 0));
    }
    return Shade(kStone, 11 + Noise(x, y, 4) % 3);
}

// Slot 2: large stone blocks.
uint8_t Stone(int x, int y) {
    const int row = y / 32;
    const int bx = (x + (row % 2) * 32) % 64;
    if (y % 32 < 2 || bx < 2) {
        return Shade(kGrey, 6 + Noise(x, y, 5) % 3);
    }
    const int block = Noise((x + (row % 2) * 32) / 64, row, 6);
    return Shade(kStone, 10 + block % 6 + Noise(x, y, 7) % 4);
}

// Slot 3: wooden planks along x with a grain.
uint8_t Wood(int x, int y) {
    if (y % 16 == 0) {
        return Shade(kWood, 4);
    }
    const int plank = y / 16;
    // The noise shifts the sine's phase for each plank, so the grain breaks at the joints. The
    // later cast leaves -2 to 2, which puts the shade between 11 and 20.
    const double grain = std::sin((x + Noise(plank, 0, 8)) * 0.2 + (y % 16) * 0.7) * 2.5;
    return Shade(kWood,
                 13 + Noise(plank, 1, 9) % 5 + static_cast<int>(grain) + Noise(x, y, 10) % 2);
}

// Slot 4: floor tiles in two colours.
uint8_t Tiles(int x, int y) {
    if (x % 32 == 0 || y % 32 == 0) {
        return Shade(kGrey, 5);
    }
    // An even sum of tile column and row is light: texel (40, 10) lies in column 1, row 0, and so
    // is dark.
    const bool light = ((x / 32) + (y / 32)) % 2 == 0;
    return light ? Shade(kSand, 20 + Noise(x, y, 11) % 3) : Shade(kViolet, 9 + Noise(x, y, 12) % 3);
}

// Slot 5: green marble, its veins running upwards.
uint8_t Marble(int x, int y) {
    const double vein =
        std::sin(x * 0.15 + std::sin(y * 0.05) * 3 + Noise(x / 8, y / 8, 13) / 80.0);
    return Shade(kMoss, 14 + static_cast<int>(vein * 6) + Noise(x, y, 14) % 2);
}

// Slot 6: ceiling panels with a frame.
uint8_t Panels(int x, int y) {
    const int px = x % 64, py = y % 64;
    if (px < 3 || py < 3) {
        return Shade(kGrey, 8);
    }
    if (px < 6 || py < 6) {
        return Shade(kGrey, 20);
    }
    return Shade(kGrey, 15 + Noise(x, y, 15) % 2);
}

// Slot 7: a sky with stars for the platform's high ceiling.
uint8_t Sky(int x, int y) {
    // Two separate draws make stars rare: 1 in 256 times 96 in 256 is about one texel in 680.
    if (Noise(x, y, 16) == 0 && Noise(x, y, 17) < 96) {
        return Shade(kGrey, 28 + Noise(x, y, 18) % 4);
    }
    return Shade(kSky, 4 + y / 40 + Noise(x / 4, y / 4, 19) % 2);
}

// Indexed by texture slot, so the order must match the slot numbers.
constexpr TexelFunction kTexelFunctions[kSceneTextureCount] = {Brick, Plate,  Stone,  Wood,
                                                               Tiles, Marble, Panels, Sky};

// Rounds up to the next power of two: 128 gives 7 and 512 gives 9. The header is exact only while
// the table's sizes are powers of two.
int Exponent(int32_t side) {
    int e = 0;
    while ((int32_t{1} << e) < side) {
        ++e;
    }
    return e;
}

std::vector<uint8_t> MakeTexture(const CreditsMediaFile& file) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + static_cast<size_t>(file.width) * file.height);
    bytes.push_back(static_cast<uint8_t>(Exponent(file.width)));
    bytes.push_back(static_cast<uint8_t>(Exponent(file.height)));
    for (int y = 0; y < file.height; ++y) {
        for (int x = 0; x < file.width; ++x) {
            bytes.push_back(kTexelFunctions[file.textureSlot](x, y));
        }
    }
    return bytes;
}

}  // namespace

std::span<const CreditsMediaFile> CreditsMediaFiles() {
    return kMediaFiles;
}

// An unknown slot yields the palette entry instead of failing, so callers should pass only slots
// the table holds.
const CreditsMediaFile& CreditsMediaForSlot(int textureSlot) {
    for (const CreditsMediaFile& file : kMediaFiles) {
        if (file.textureSlot == textureSlot) {
            return file;
        }
    }
    return kMediaFiles[0];
}

std::span<const uint8_t> CreditsMediaBytes(const CreditsMediaFile& file) {
    // Kept for the process: a resource registration refers to the bytes, it does not copy them.
    static std::vector<uint8_t> made[kSceneTextureCount + 1];
    // Shifted by one, so the palette's slot -1 takes element 0 and slot 7 takes element 8.
    std::vector<uint8_t>& bytes = made[file.textureSlot + 1];
    // Empty means not made yet. A filled vector is not changed again, so spans handed out earlier
    // stay valid.
    if (bytes.empty()) {
        bytes = file.textureSlot < 0 ? MakePalette() : MakeTexture(file);
    }
    return bytes;
}

void RegisterCreditsMedia() {
    for (const CreditsMediaFile& file : kMediaFiles) {
        res::RegisterData(kMediaResourceType, file.resourceId, CreditsMediaBytes(file));
    }
}

std::vector<std::unique_ptr<BTexture>> ReadSceneTextures(const std::string& folder,
                                                         std::string* reason) {
    std::vector<std::unique_ptr<BTexture>> textures;
    for (int slot = 0; slot < kSceneTextureCount; ++slot) {
        const CreditsMediaFile& file = CreditsMediaForSlot(slot);
        auto texture =
            ReadTextureFile(folder + "/" + file.fileName, file.width, file.height, reason);
        if (!texture) {
            // One refused file drops the textures already read. BMap::Load takes the empty result
            // as failure, and the reason names the file.
            return {};
        }
        textures.push_back(std::move(texture));
    }
    return textures;
}

std::vector<std::unique_ptr<BTexture>> BuiltInSceneTextures() {
    std::vector<std::unique_ptr<BTexture>> textures;
    std::string reason;
    for (int slot = 0; slot < kSceneTextureCount; ++slot) {
        const CreditsMediaFile& file = CreditsMediaForSlot(slot);
        // Sizes and bytes come from the same table entry, so the header and length checks agree
        // and the reason goes unused.
        textures.push_back(ParseTexture(CreditsMediaBytes(file), file.width, file.height, &reason));
    }
    return textures;
}

ScenePalette BuiltInScenePalette() {
    ScenePalette palette{};
    auto bytes = CreditsMediaBytes(CreditsMediaForSlot(-1));
    std::copy(bytes.begin(), bytes.end(), palette.begin());
    return palette;
}

}  // namespace corvane::dialogs
