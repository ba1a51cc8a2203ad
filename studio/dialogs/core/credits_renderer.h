#pragma once
// The credits scene's software renderer: one ray per screen column walks the sectors through
// their portal walls and draws textured ceilings, floors and walls into an 8-bit frame buffer,
// which the window shows as a device-independent bitmap with the scene palette. Also the camera,
// which moves through the same portals and is stopped by walls, high steps and low openings.
//
// GUI thread only: the ray number is process-wide and never reset, so walls stamped by an earlier
// frame or an earlier map are never mistaken for hits of the current ray.

#include <cstdint>
#include <vector>

#include "studio/dialogs/core/credits_map.h"

namespace corvane::dialogs {

constexpr double kTexelsPerUnit = 12.8;
constexpr double kMaxStepUp = 3.0;
constexpr double kMoveStep = 1.3;
constexpr double kTurnAngle = 3.14159265358979323846 / 30;

struct BCamera {
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 1;
    double eyeHeight = 5;
    BSector* sector = nullptr;

    void MoveForward(double distance);
    void MoveBack(double distance);
    // Turns by the angle in radians; positive turns to the right.
    void Turn(double angle);
    // Moves by (moveX, moveY) from sector `from`, stepping through portals that are high enough
    // and at most kMaxStepUp above the floor. 1 when the whole move was made; 0 when a wall
    // stopped it, the camera then standing on that wall.
    int TryMove(double moveX, double moveY, BSector* from, double minT = 0,
                const BWall* excluded = nullptr);
};

// A snapshot of the camera for one frame.
struct BView {
    explicit BView(const BCamera& camera);
    double x, y;
    double eyeZ;  // the camera's eye height above its sector's floor
    BSector* sector;
    double dx, dy;
    double unitX, unitY;
};

// 8-bit palette indices; row 0 is the bottom line of the picture.
class BFrameBuffer {
public:
    BFrameBuffer(int32_t width, int32_t height);
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
    uint8_t* Row(int32_t r) { return pixels.data() + static_cast<size_t>(r) * width; }
    uint8_t At(int32_t column, int32_t row) const {
        return pixels[static_cast<size_t>(row) * width + column];
    }
};

// The frame buffer's bitmap description: a 40-byte 8-bit bitmap header (bottom-up rows) and the
// 256-entry colour table (blue, green, red, 0) of the scene palette.
class BDisplay {
public:
    BDisplay(const BFrameBuffer& frame, const ScenePalette& palette);
    static constexpr size_t kHeaderBytes = 40;
    static constexpr size_t kColourBytes = 256 * 4;

    // The header followed by the colour table, byte-exact.
    const std::vector<uint8_t>& Info() const { return info_; }
    // A whole .bmp file of the frame buffer as it is now: the 14-byte file header, the header,
    // the colour table and the rows (bottom-up, each padded to four bytes).
    std::vector<uint8_t> BmpFile() const;

private:
    const BFrameBuffer& frame_;
    std::vector<uint8_t> info_;
};

class BRenderer {
public:
    BRenderer(int32_t width, int32_t height, double focalLength, double factor);
    void RenderFrame(BFrameBuffer& frame, const BView& view);

    int32_t width;
    int32_t height;
    double focalLength;
    double k0;
    struct Column {
        double forward;
        double side;
    };
    std::vector<Column> columns;

private:
    void DrawColumn(BSector* sector, double lo, double hi, double px, double py, double t0);
    void DrawSpan(const BTexture* texture, double offsetX, double offsetY, double planeHeight,
                  int32_t from, int32_t to);
    void DrawWallStrip(const BTexture* texture, const BWall& wall, const BWallSide& side, double u,
                       double k, double top, double bottom);

    BFrameBuffer* frame_ = nullptr;
    const BView* view_ = nullptr;
    int32_t column_ = 0;
    double rx_ = 0, ry_ = 0;
    double cameraU_ = 0, cameraV_ = 0;
    double floorU_ = 0, floorV_ = 0;
};

// The nearest wall of a sector that a ray from (px, py) along (rx, ry) meets from inside: a wall
// counts only when it faces the ray from the sector's side, at 0 <= u <= 1 along it and t >= 0
// along the ray. `side` is the sector's side of the wall.
struct WallHit {
    BWall* wall = nullptr;
    int32_t side = 0;
    double t = 0;
    double u = 0;
};
// For a drawn column: walls already stamped by the ray are skipped, and an exact tie at a shared
// corner goes to the wall less aligned with the ray (the later wall on equal terms).
WallHit NearestWallOfRay(const BSector& sector, double px, double py, double rx, double ry,
                         uint32_t rayNumber);
// For a move: the excluded wall is skipped, t must be at least minT and the first of equal walls
// stays.
WallHit NearestWallOfMove(const BSector& sector, double px, double py, double rx, double ry,
                          double minT, const BWall* excluded);

// The opening of a wall seen from sector `near`: where the neighbour's ceiling and floor leave
// room (the near sector's own heights for a solid wall).
struct Opening {
    double ceiling;
    double floor;
    BSector* beyond;
};
Opening WallOpening(const BSector& near, const BWall& wall, int32_t side);

}  // namespace corvane::dialogs
