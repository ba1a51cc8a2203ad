#pragma once
// The credits scene's media: the texture and palette files, the buffered reader they are read
// through, and the studio's own palette and textures, made by code here and registered as "MEDIA"
// resources for the credits window to write out and read back.
//
// Texture file: byte 0 the base-2 logarithm of the width, byte 1 that of the height, then height
// rows of width palette indices, first row first; nothing else. Palette file: 256 entries of red,
// green and blue bytes. Every file is checked against the size its slot expects, so a short,
// long, missing or foreign file is refused with a reason instead of read half.
//
// GUI thread only (the media bytes and the registration are process-wide).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane::dialogs {

// A buffered reader of one file, read byte by byte through a 2048-byte buffer.
class BFile {
public:
    BFile();
    virtual ~BFile();
    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;

    // Opens an existing file for reading; false when it cannot be opened.
    bool OpenRead(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Copies up to count bytes; fewer at the end of the file or when a read fails.
    size_t Read(void* destination, size_t count);

private:
    static constexpr size_t kCapacity = 2048;
    int fd_ = -1;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t fill_ = 0;
    size_t position_ = 0;
};

// A texture of palette indices; width and height are powers of two so that texel addresses wrap
// through the masks (rows[v & heightMask][u & widthMask], negative u and v included).
struct BTexture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthMask = 0;
    int32_t heightMask = 0;
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> texels;

    uint8_t Texel(int32_t u, int32_t v) const { return rows[v & heightMask][u & widthMask]; }
};

// Parses texture file bytes. Null, with the reason, when the bytes are not exactly one texture of
// the expected size.
std::unique_ptr<BTexture> ParseTexture(std::span<const uint8_t> bytes, int32_t expectedWidth,
                                       int32_t expectedHeight, std::string* reason);
// Reads a texture file through a BFile, with the same checks.
std::unique_ptr<BTexture> ReadTextureFile(const std::string& path, int32_t expectedWidth,
                                          int32_t expectedHeight, std::string* reason);

constexpr size_t kPaletteBytes = 768;
using ScenePalette = std::array<uint8_t, kPaletteBytes>;  // red, green, blue per entry

// Reads a palette file of exactly 768 bytes; false, with the reason, otherwise.
bool ReadPaletteFile(const std::string& path, ScenePalette* palette, std::string* reason);

// One media file of the scene: its resource number, the plain file name it is written under, and
// what it holds (texture slot 0 to 7, or -1 for the palette).
struct CreditsMediaFile {
    unsigned resourceId;
    const char* fileName;
    int textureSlot;
    int32_t width;
    int32_t height;
};
// The nine media files in the order they are written (ts00, ts01, ts02, ts03, ts05, ts04, ts06,
// ts07, ts08).
std::span<const CreditsMediaFile> CreditsMediaFiles();
constexpr int kSceneTextureCount = 8;
// The entry of a texture slot, or of the palette for -1.
const CreditsMediaFile& CreditsMediaForSlot(int textureSlot);
// The resource type of the media.
inline constexpr const char* kMediaResourceType = "MEDIA";

// The studio's own bytes of a media file (made on first use, kept for the life of the process,
// so they can back a resource registration).
std::span<const uint8_t> CreditsMediaBytes(const CreditsMediaFile& file);
// Registers the nine media files as "MEDIA" resources of the program's module.
void RegisterCreditsMedia();

// Reads the eight textures, slot order, from a folder holding the media files; empty, with the
// reason naming the file, when one is refused.
std::vector<std::unique_ptr<BTexture>> ReadSceneTextures(const std::string& folder,
                                                         std::string* reason);
// The eight textures parsed from the studio's own bytes.
std::vector<std::unique_ptr<BTexture>> BuiltInSceneTextures();
// The palette of the studio's own bytes.
ScenePalette BuiltInScenePalette();

}  // namespace corvane::dialogs
