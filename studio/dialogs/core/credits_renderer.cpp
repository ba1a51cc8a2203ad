/*
 * Draws a sector map into an 8-bit frame buffer, moves a camera through the same map and packs the
 * picture as a bitmap. Drawing and moving share one wall search and WallOpening, which tells how
 * much of the neighbouring sector is open through a wall. A frame works from a BView snapshot;
 * each column's ray draws the sector it is in, then recurses through the opening with a narrower
 * range of rows. The ray number is raised before each column and stamped on the walls met, so a
 * ray cannot meet the same wall twice.
 */
#include "studio/dialogs/core/credits_renderer.h"

#include <algorithm>
#include <cmath>

namespace corvane::dialogs {

namespace {

// A camera stopped by a wall stands on it, so t can be 0 there; this lower limit keeps k0 /
// distance finite.
constexpr double kMinDistance = 0.001;
constexpr double kNoWall = 99999.9;
constexpr double kCornerTolerance = 0.001;

uint32_t& RayNumber() {
    static uint32_t number = 0;
    return number;
}

// How far a wall, leaving the corner the ray passes through, runs along the ray.
double AlignmentAwayFromCorner(const BWall& wall, double u, double rx, double ry) {
    double dx = wall.dx, dy = wall.dy;
    // Near u = 0 the wall's own direction already leads away from the corner; at the other end it
    // has to be reversed. The result is the cosine of the angle times the ray's length, which is
    // enough to compare two walls under one ray.
    if (std::fabs(u) > kCornerTolerance) {
        dx = -dx;
        dy = -dy;
    }
    return (dx * rx + dy * ry) / std::hypot(dx, dy);
}

// The search shared by columns and moves; `ray` is set for a column.
WallHit FindNearestWall(const BSector& sector, double px, double py, double rx, double ry, bool ray,
                        uint32_t rayNumber, double minT, const BWall* excluded) {
    WallHit best;
    best.t = kNoWall;
    for (size_t i = 0; i < sector.walls.size(); ++i) {
        BWall* wall = sector.walls[i];
        // A column skips walls by stamp and ignores `excluded`; a move skips the one excluded wall
        // and leaves the stamps alone.
        if (ray ? wall->stamp >= rayNumber : wall == excluded) {
            continue;
        }
        const int32_t side = sector.sides[i];
        // The sign tells which side of the wall the ray comes from, and a parallel ray gives 0, so
        // this test also keeps the divisions below from dividing by zero. For a wall from (0, 5)
        // to (10, 5) and a ray from (4, 0) along (0, 1), cross is 10, which side 0 accepts; then u
        // = 4 / 10 = 0.4 and t = 50 / 10 = 5.
        const double cross = ry * wall->dx - rx * wall->dy;
        if (side == 0 ? !(cross > 0) : !(cross < 0)) {
            continue;
        }
        const double ax = wall->start->x - px, ay = wall->start->y - py;
        const double u = (ay * rx - ax * ry) / cross;
        const double t = (ay * wall->dx - ax * wall->dy) / cross;
        if (t < minT || u < 0 || u > 1 || t > best.t) {
            continue;
        }
        if (t < best.t) {
            best = {wall, side, t, u};
            continue;
        }
        // t equals the best: the first stays for a move; a ray through a shared corner takes the
        // wall less aligned with it, so the nearer face of the corner is drawn.
        if (ray && best.wall != nullptr &&
            AlignmentAwayFromCorner(*best.wall, best.u, rx, ry) >=
                AlignmentAwayFromCorner(*wall, u, rx, ry)) {
            best = {wall, side, t, u};
        }
    }
    return best;
}

}  // namespace

WallHit NearestWallOfRay(const BSector& sector, double px, double py, double rx, double ry,
                         uint32_t rayNumber) {
    return FindNearestWall(sector, px, py, rx, ry, true, rayNumber, 0, nullptr);
}

WallHit NearestWallOfMove(const BSector& sector, double px, double py, double rx, double ry,
                          double minT, const BWall* excluded) {
    return FindNearestWall(sector, px, py, rx, ry, false, 0, minT, excluded);
}

// The neighbour's heights are clamped into the near sector's range, so the floor never ends above
// the ceiling as long as that holds in the near sector. With near 0 to 10, a neighbour of 2 to 8
// gives 2 to 8, and one of 12 to 20 gives 10 to 10, an empty opening.
Opening WallOpening(const BSector& near, const BWall& wall, int32_t side) {
    Opening opening{near.ceilingHeight, near.floorHeight, wall.sides[1 - side].sector};
    const BSector* beyond = opening.beyond;
    if (beyond == nullptr) {
        return opening;
    }
    const double c = near.ceilingHeight, f = near.floorHeight;
    if (beyond->ceilingHeight < c) {
        opening.ceiling = beyond->ceilingHeight > f ? beyond->ceilingHeight : f;
    }
    if (beyond->floorHeight > f) {
        opening.floor = beyond->floorHeight < c ? beyond->floorHeight : c;
    }
    return opening;
}

// The direction must not be (0, 0), since it is divided by its length. The result of TryMove is
// dropped: a blocked move simply leaves the camera at the wall.
void BCamera::MoveForward(double distance) {
    const double m = distance / std::hypot(dx, dy);
    TryMove((x + m * dx) - x, (y + m * dy) - y, sector);
}

void BCamera::MoveBack(double distance) {
    const double m = distance / std::hypot(dx, dy);
    TryMove((x - m * dx) - x, (y - m * dy) - y, sector);
}

void BCamera::Turn(double angle) {
    // Both new components are computed before either is stored, because each needs the old pair. A
    // quarter turn takes (0, 1) to (1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const double ndx = dx * c + dy * s;
    const double ndy = dy * c - dx * s;
    dx = ndx;
    dy = ndy;
}

// The displacement serves as the ray, so t is the fraction of the move done when a wall is met: a
// wall 0.65 ahead of a 1.3 move gives t = 0.5, and t above 1 is out of reach. A zero move meets no
// wall and returns 1.
int BCamera::TryMove(double moveX, double moveY, BSector* from, double minT,
                     const BWall* excluded) {
    BSector* s = from;
    for (;;) {
        const WallHit hit = NearestWallOfMove(*s, x, y, moveX, moveY, minT, excluded);
        if (hit.wall == nullptr || hit.t > 1) {
            sector = s;
            x += moveX;
            y += moveY;
            return 1;
        }
        const Opening opening = WallOpening(*s, *hit.wall, hit.side);
        // The step limit applies only upwards: from floor 0 an opening at 3 passes and one at 3.5
        // stops the camera, while a lower floor beyond is accepted whatever the drop.
        if (opening.beyond != nullptr && opening.ceiling - opening.floor >= eyeHeight &&
            opening.floor <= s->floorHeight + kMaxStepUp) {
            // x and y stay at the start of the move, so t keeps its scale from sector to sector.
            // Raising minT drops walls behind the crossing, while another wall at exactly the same
            // t still counts.
            s = opening.beyond;
            excluded = hit.wall;
            minT = hit.t;
            continue;
        }
        sector = s;
        x = hit.wall->start->x + hit.u * hit.wall->dx;
        y = hit.wall->start->y + hit.u * hit.wall->dy;
        return 0;
    }
}

BView::BView(const BCamera& camera)
    : x(camera.x),
      y(camera.y),
      eyeZ(camera.eyeHeight + camera.sector->floorHeight),
      sector(camera.sector),
      dx(camera.dx),
      dy(camera.dy) {
    const double length = std::hypot(dx, dy);
    unitX = dx / length;
    unitY = dy / length;
}

BFrameBuffer::BFrameBuffer(int32_t w, int32_t h)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}

namespace {

// Lowest byte first whatever the machine's byte order: 40 in 4 bytes becomes 28 00 00 00 in
// hexadecimal. The size may be at most 4, the width of the value.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t RowStride(int32_t width) {
    return (static_cast<uint32_t>(width) + 3u) & ~3u;
}

}  // namespace

// Only a reference to the frame is kept, so the frame must outlive the display. The fields must
// stay in this order and add up to the 40 bytes that the first one announces.
BDisplay::BDisplay(const BFrameBuffer& frame, const ScenePalette& palette) : frame_(frame) {
    info_.reserve(kHeaderBytes + kColourBytes);
    PutLittleEndian(info_, kHeaderBytes, 4);
    PutLittleEndian(info_, static_cast<uint32_t>(frame.width), 4);
    PutLittleEndian(info_, static_cast<uint32_t>(frame.height), 4);  // positive: bottom-up
    PutLittleEndian(info_, 1, 2);                                    // planes
    PutLittleEndian(info_, 8, 2);                                    // bits per pixel
    PutLittleEndian(info_, 0, 4);                                    // no compression
    PutLittleEndian(info_, static_cast<uint32_t>(frame.width * frame.height), 4);
    PutLittleEndian(info_, 0, 4);
    PutLittleEndian(info_, 0, 4);
    PutLittleEndian(info_, 256, 4);  // colours used
    PutLittleEndian(info_, 256, 4);  // colours important
    for (size_t i = 0; i < 256; ++i) {
        // The palette holds red, green, blue, while a bitmap colour entry is blue, green, red and
        // a zero byte.
        info_.push_back(palette[3 * i + 2]);
        info_.push_back(palette[3 * i + 1]);
        info_.push_back(palette[3 * i]);
        info_.push_back(0);
    }
}

std::vector<uint8_t> BDisplay::BmpFile() const {
    constexpr uint32_t kFileHeaderBytes = 14;
    const uint32_t stride = RowStride(frame_.width);
    // With 40 header bytes and 1024 colour bytes, the pixels start at 14 + 1064 = 1078.
    const uint32_t offset = kFileHeaderBytes + static_cast<uint32_t>(info_.size());
    const uint32_t imageBytes = stride * static_cast<uint32_t>(frame_.height);
    std::vector<uint8_t> bytes;
    bytes.reserve(offset + imageBytes);
    bytes.push_back('B');
    bytes.push_back('M');
    PutLittleEndian(bytes, offset + imageBytes, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, offset, 4);
    bytes.insert(bytes.end(), info_.begin(), info_.end());
    for (int32_t row = 0; row < frame_.height; ++row) {
        const uint8_t* line = frame_.pixels.data() + static_cast<size_t>(row) * frame_.width;
        bytes.insert(bytes.end(), line, line + frame_.width);
        // Rows are padded to a multiple of four bytes: a width of 5 gets 3 zero bytes, a width of
        // 8 none.
        bytes.insert(bytes.end(), stride - static_cast<uint32_t>(frame_.width), 0);
    }
    return bytes;
}

BRenderer::BRenderer(int32_t w, int32_t h, double focal, double factor)
    : width(w), height(h), focalLength(focal), k0(focal * factor) {
    columns.reserve(w);
    for (int32_t i = 0; i < w; ++i) {
        // Each ray has the same forward part, so t grows with depth along the view direction and
        // not with the length of the ray. A flat wall straight ahead therefore gets one t, and one
        // height, in all columns.
        columns.push_back({focal, static_cast<double>(w / 2 - i)});
    }
}

// The frame must have the renderer's width and height, since rows and columns are not checked
// against it. With height 200, the rows run from -100 to 99 around the eye level, and adding half
// gives 0 to 199.
void BRenderer::RenderFrame(BFrameBuffer& frame, const BView& view) {
    frame_ = &frame;
    view_ = &view;
    cameraU_ = view.x * kTexelsPerUnit;
    cameraV_ = view.y * kTexelsPerUnit;
    const double c = view.unitX, s = view.unitY;
    for (int32_t i = 0; i < width; ++i) {
        ++RayNumber();
        column_ = i;
        // Column 0 looks farthest to the left (its side component is the largest).
        rx_ = columns[i].forward * c - columns[i].side * s;
        ry_ = columns[i].forward * s + columns[i].side * c;
        // The part of the floor and ceiling mapping that depends only on the ray; DrawSpan
        // multiplies it by the plane's height and divides by the row.
        floorU_ = rx_ * k0 * kTexelsPerUnit;
        floorV_ = ry_ * k0 * kTexelsPerUnit;
        DrawColumn(view.sector, -height / 2, height / 2 - 1, view.x, view.y, 0);
    }
}

// lo and hi are the rows still open after the portals crossed so far, and t0 is the ray parameter
// already used up to (px, py). Each level stamps the wall it meets, so the recursion ends at the
// latest when no unstamped wall is left.
void BRenderer::DrawColumn(BSector* sector, double lo, double hi, double px, double py, double t0) {
    const WallHit hit = NearestWallOfRay(*sector, px, py, rx_, ry_, RayNumber());
    if (hit.wall == nullptr) {
        // Only rounding at a corner lets a ray slip past every wall: leave the column as it is.
        return;
    }
    BWall& wall = *hit.wall;
    wall.stamp = RayNumber();
    const int32_t side = hit.side;
    const BWallSide& near = wall.sides[side];
    const Opening opening = WallOpening(*sector, wall, side);

    const double distance = std::max(hit.t + t0, kMinDistance);
    const double k = k0 / distance;
    const double z = view_->eyeZ;
    // With k = 10, the eye at 5, a sector of 0 to 10 and an opening of 2 to 8, the rows are yc =
    // 50, yf = -50, yco = 30 and yfo = -30. The upper strip covers 50 to 30, the lower one -30 to
    // -50, and the ray goes on between -30 and 30.
    auto project = [&](double height) { return std::clamp(k * (height - z), lo, hi); };
    const double yc = project(sector->ceilingHeight);
    const double yf = project(sector->floorHeight);
    const double yco = project(opening.ceiling);
    const double yfo = project(opening.floor);

    if (yc < hi) {
        DrawSpan(sector->ceilingTexture, sector->ceilingOffsetX, sector->ceilingOffsetY,
                 sector->ceilingHeight - z, static_cast<int32_t>(yc), static_cast<int32_t>(hi));
    }
    if (yf > lo) {
        DrawSpan(sector->floorTexture, sector->floorOffsetX, sector->floorOffsetY,
                 sector->floorHeight - z, static_cast<int32_t>(lo), static_cast<int32_t>(yf));
    }
    if (yc != yco) {
        DrawWallStrip(near.upper, wall, near, hit.u, k, yc, yco);
    }
    if (yf != yfo) {
        DrawWallStrip(near.lower, wall, near, hit.u, k, yfo, yf);
    }
    if (yfo == yco) {
        return;
    }
    // A middle texture fills the whole opening and ends the ray, even when there is a sector
    // behind it.
    if (near.middle != nullptr) {
        DrawWallStrip(near.middle, wall, near, hit.u, k, yco, yfo);
        return;
    }
    if (opening.beyond == nullptr) {
        // A wall with neither a picture nor a sector behind it is taken as solid.
        return;
    }
    DrawColumn(opening.beyond, yfo, yco, wall.start->x + hit.u * wall.dx,
               wall.start->y + hit.u * wall.dy, hit.t + t0);
}

void BRenderer::DrawSpan(const BTexture* texture, double offsetX, double offsetY,
                         double planeHeight, int32_t from, int32_t to) {
    if (texture == nullptr) {
        return;
    }
    const double baseU = offsetX * kTexelsPerUnit + cameraU_;
    const double baseV = offsetY * kTexelsPerUnit + cameraV_;
    const double stepU = floorU_ * planeHeight;
    const double stepV = floorV_ * planeHeight;
    const int32_t half = height / 2;
    for (int32_t y = from; y <= to; ++y) {
        uint8_t texel;
        // Row 0 is the horizon, where the plane is infinitely far away and 1 / y has no value, so
        // a fixed texel stands in.
        if (y == 0) {
            texel = texture->rows[0][0];
        } else {
            const double q = 1.0 / y;
            texel = texture->Texel(static_cast<int32_t>(baseU + q * stepU),
                                   static_cast<int32_t>(baseV + q * stepV));
        }
        frame_->Row(half + y)[column_] = texel;
    }
}

void BRenderer::DrawWallStrip(const BTexture* texture, const BWall& wall, const BWallSide& side,
                              double u, double k, double top, double bottom) {
    if (texture == nullptr) {
        return;
    }
    const int32_t first = static_cast<int32_t>(top);
    const int32_t last = static_cast<int32_t>(bottom);
    const int32_t n = first - last;
    if (n < 0) {
        return;
    }
    const double length = std::hypot(wall.dx, wall.dy);
    const int32_t column =
        static_cast<int32_t>((u * length + side.uOffset) * kTexelsPerUnit) & texture->widthMask;
    const double step = kTexelsPerUnit / k;
    // Undoes the projection to find the world height at the bottom row, then climbs n rows to the
    // top one. Starting from the clamped row keeps the texture in place when the strip is cut off.
    // With k = 10, the eye at 5, no offset and rows 50 to 30, the bottom is 8 * 12.8 = 102.4, and
    // 20 steps of 1.28 give 128, the texel at height 10.
    double v = (bottom / k + view_->eyeZ + side.vOffset) * kTexelsPerUnit + n * step;
    const int32_t half = height / 2;
    for (int32_t y = first; y >= last; --y) {
        frame_->Row(half + y)[column_] =
            texture->rows[static_cast<int32_t>(v) & texture->heightMask][column];
        v -= step;
    }
}

}  // namespace corvane::dialogs
