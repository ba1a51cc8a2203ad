#include "studio/dialogs/core/credits_map.h"

#include <algorithm>
#include <list>

namespace corvane::dialogs {

namespace {

std::list<BVariable*>& AnimatedList() {
    static std::list<BVariable*> list;
    return list;
}

std::function<void()>& LiftStepListener() {
    static std::function<void()> listener;
    return listener;
}

}  // namespace

BVariable::~BVariable() {
    if (registered_) {
        AnimatedList().remove(this);
    }
}

void BVariable::Register() {
    if (!registered_) {
        AnimatedList().push_front(this);
        registered_ = true;
    }
}

void UpdateAnimatedObjects(uint32_t frame) {
    for (BVariable* object : AnimatedList()) {
        object->Update(frame);
    }
}

std::vector<BVariable*> AnimatedObjects() {
    return {AnimatedList().begin(), AnimatedList().end()};
}

LiftCycle& TheLiftCycle() {
    static LiftCycle cycle;
    return cycle;
}

void SetLiftStepListener(std::function<void()> listener) {
    LiftStepListener() = std::move(listener);
}

void BLift::Update(uint32_t /*frame*/) {
    LiftCycle& cycle = TheLiftCycle();
    const double from = cycle.rising ? lowHeight : highHeight;
    const double to = cycle.rising ? highHeight : lowHeight;
    floorHeight = from + (to - from) * cycle.counter / steps;
    for (size_t i = 0; i < walls.size(); ++i) {
        BWallSide& other = walls[i]->sides[1 - sides[i]];
        if (other.sector) {
            // The texture rows follow absolute height; this keeps the face's pattern on the lift.
            other.vOffset = (highHeight - lowHeight) - floorHeight;
        }
    }
    if (++cycle.counter > steps) {
        cycle.counter = 0;
        cycle.rising = !cycle.rising;
    }
    if (LiftStepListener()) {
        LiftStepListener()();
    }
}

namespace {

// Vertex numbers of the points on the long wall (x = 0) and on the stairs' edge (x = 10), by y.
constexpr int32_t LongWallVertex(int y) {
    return 5 + (60 - y) / 5;
}
constexpr int32_t StairsEdgeVertex(int y) {
    return y == 20 ? 22 : 14 + (60 - y) / 5;
}

// clang-format off
constexpr double kVertices[BMap::kVertexCount][2] = {
    // 0 to 4: the room's corners and the lift's back corner.
    {0, 0}, {100, 0}, {100, 80}, {10, 80}, {0, 80},
    // 5 to 13: the long wall from y = 60 down to y = 20.
    {0, 60}, {0, 55}, {0, 50}, {0, 45}, {0, 40}, {0, 35}, {0, 30}, {0, 25}, {0, 20},
    // 14 to 22: the stairs' edge at x = 10 from y = 60 down to y = 20.
    {10, 60}, {10, 55}, {10, 50}, {10, 45}, {10, 40}, {10, 35}, {10, 30}, {10, 25}, {10, 20},
    // 23, 24: the platform's far corners.
    {30, 20}, {30, 60},
    // 25 to 48: the pillars, four corners each (x0 y1, x0 y0, x1 y0, x1 y1).
    {50, 30}, {50, 20}, {60, 20}, {60, 30},
    {50, 50}, {50, 40}, {60, 40}, {60, 50},
    {50, 70}, {50, 60}, {60, 60}, {60, 70},
    {70, 30}, {70, 20}, {80, 20}, {80, 30},
    {70, 50}, {70, 40}, {80, 40}, {80, 50},
    {70, 70}, {70, 60}, {80, 60}, {80, 70},
};
// clang-format on

// Start vertex, end vertex, side 0's upper, middle and lower texture slots (-1 for none).
struct WallRecord {
    int32_t start, end, upper, middle, lower;
};

constexpr int kNone = -1;

constexpr WallRecord Pillar(int pillar, int face) {
    const int32_t base = 25 + 4 * pillar;
    return {base + face, base + (face + 1) % 4, kNone, 5, kNone};
}

constexpr WallRecord kWalls[BMap::kWallCount] = {
    // 0 to 2: the room's outer walls at y = 0, x = 100 and y = 80.
    {1, 0, kNone, 0, kNone},
    {2, 1, kNone, 0, kNone},
    {3, 2, kNone, 0, kNone},
    // 3 to 12: the long wall at x = 0: along the room, the lift, then steps 9 down to 2.
    {0, 13, kNone, 2, kNone},
    {5, 4, kNone, 2, kNone},
    {LongWallVertex(55), LongWallVertex(60), kNone, 2, kNone},
    {LongWallVertex(50), LongWallVertex(55), kNone, 2, kNone},
    {LongWallVertex(45), LongWallVertex(50), kNone, 2, kNone},
    {LongWallVertex(40), LongWallVertex(45), kNone, 2, kNone},
    {LongWallVertex(35), LongWallVertex(40), kNone, 2, kNone},
    {LongWallVertex(30), LongWallVertex(35), kNone, 2, kNone},
    {LongWallVertex(25), LongWallVertex(30), kNone, 2, kNone},
    {LongWallVertex(20), LongWallVertex(25), kNone, 2, kNone},
    // 13 to 20: steps 2 to 9 to the platform (the platform's edge seen from a step).
    {StairsEdgeVertex(25), StairsEdgeVertex(20), kNone, kNone, 1},
    {StairsEdgeVertex(30), StairsEdgeVertex(25), kNone, kNone, 1},
    {StairsEdgeVertex(35), StairsEdgeVertex(30), kNone, kNone, 1},
    {StairsEdgeVertex(40), StairsEdgeVertex(35), kNone, kNone, 1},
    {StairsEdgeVertex(45), StairsEdgeVertex(40), kNone, kNone, 1},
    {StairsEdgeVertex(50), StairsEdgeVertex(45), kNone, kNone, 1},
    {StairsEdgeVertex(55), StairsEdgeVertex(50), kNone, kNone, 1},
    {StairsEdgeVertex(60), StairsEdgeVertex(55), kNone, kNone, 1},
    // 21 to 23: the room to the platform at y = 20, x = 30 and y = 60.
    {22, 23, kNone, kNone, 1},
    {23, 24, kNone, kNone, 1},
    {24, 14, kNone, kNone, 1},
    // 24 to 26: the first pillar's first three faces (its fourth is wall 38).
    Pillar(0, 0),
    Pillar(0, 1),
    Pillar(0, 2),
    // 27: the room to the first step; 28 to 34: each step to the next (the risers).
    {13, 22, kNone, kNone, 3},
    {LongWallVertex(25), StairsEdgeVertex(25), kNone, kNone, 3},
    {LongWallVertex(30), StairsEdgeVertex(30), kNone, kNone, 3},
    {LongWallVertex(35), StairsEdgeVertex(35), kNone, kNone, 3},
    {LongWallVertex(40), StairsEdgeVertex(40), kNone, kNone, 3},
    {LongWallVertex(45), StairsEdgeVertex(45), kNone, kNone, 3},
    {LongWallVertex(50), StairsEdgeVertex(50), kNone, kNone, 3},
    {LongWallVertex(55), StairsEdgeVertex(55), kNone, kNone, 3},
    // 35: the top step to the lift; 36: the room to the lift; 37: the lift's back wall.
    {5, 14, kNone, kNone, 1},
    {14, 3, kNone, kNone, 1},
    {4, 3, kNone, 0, kNone},
    // 38 to 58: the first pillar's fourth face, then the other five pillars.
    Pillar(0, 3),
    Pillar(1, 0),
    Pillar(1, 1),
    Pillar(1, 2),
    Pillar(1, 3),
    Pillar(2, 0),
    Pillar(2, 1),
    Pillar(2, 2),
    Pillar(2, 3),
    Pillar(3, 0),
    Pillar(3, 1),
    Pillar(3, 2),
    Pillar(3, 3),
    Pillar(4, 0),
    Pillar(4, 1),
    Pillar(4, 2),
    Pillar(4, 3),
    Pillar(5, 0),
    Pillar(5, 1),
    Pillar(5, 2),
    Pillar(5, 3),
};

// A sector's wall list: wall numbers with the side the sector is on.
struct SectorWall {
    int32_t wall;
    int32_t side;
};

struct SectorRecord {
    double floor, ceiling;
    int32_t floorTexture, ceilingTexture;
    double ceilingOffsetX, ceilingOffsetY;
    std::vector<SectorWall> walls;
};

std::vector<SectorRecord> SectorRecords() {
    std::vector<SectorRecord> records;
    // 0: the room, outline first (clockwise seen from above), then the pillars.
    SectorRecord room{
        0,
        30,
        4,
        6,
        0,
        0,
        {{0, 0}, {3, 0}, {27, 0}, {21, 0}, {22, 0}, {23, 0}, {36, 0}, {2, 0}, {1, 0}}};
    for (int32_t wall : {24, 25, 26, 38}) {
        room.walls.push_back({wall, 0});
    }
    for (int32_t wall = 39; wall < BMap::kWallCount; ++wall) {
        room.walls.push_back({wall, 0});
    }
    records.push_back(room);
    // 1: the lift.
    records.push_back({0, 30, 1, 6, 0, 0, {{4, 0}, {37, 0}, {36, 1}, {35, 1}}});
    // 2 to 9: the steps, each 2 higher than the one before.
    for (int32_t k = 2; k <= 9; ++k) {
        const int32_t front = k == 2 ? 27 : 25 + k;
        const int32_t back = k == 9 ? 35 : 26 + k;
        records.push_back(
            {2.0 * (k - 1), 30, 3, 6, 0, 0, {{14 - k, 0}, {back, 0}, {11 + k, 0}, {front, 1}}});
    }
    // 10: the platform, under a higher ceiling.
    SectorRecord platform{16, 35, 1, 7, -10, -20, {}};
    for (int32_t wall = 13; wall <= 20; ++wall) {
        platform.walls.push_back({wall, 1});
    }
    for (int32_t wall : {21, 22, 23}) {
        platform.walls.push_back({wall, 1});
    }
    records.push_back(platform);
    return records;
}

}  // namespace

BMap::BMap(std::vector<std::unique_ptr<BTexture>> textureSlots)
    : textures(std::move(textureSlots)) {
    auto texture = [this](int32_t slot) { return slot < 0 ? nullptr : textures[slot].get(); };
    for (const auto& v : kVertices) {
        vertices.push_back(std::make_unique<BVertex>(BVertex{v[0], v[1]}));
    }
    for (int32_t i = 0; i < kWallCount; ++i) {
        auto wall = std::make_unique<BWall>();
        wall->index = i;
        wall->start = vertices[kWalls[i].start].get();
        wall->end = vertices[kWalls[i].end].get();
        wall->dx = wall->end->x - wall->start->x;
        wall->dy = wall->end->y - wall->start->y;
        wall->sides[0].upper = texture(kWalls[i].upper);
        wall->sides[0].middle = texture(kWalls[i].middle);
        wall->sides[0].lower = texture(kWalls[i].lower);
        walls.push_back(std::move(wall));
    }
    // Seen from the platform, the strip between its ceiling and the lower one beyond.
    for (int32_t i = 13; i <= 23; ++i) {
        walls[i]->sides[1].upper = texture(3);
    }
    // The top step's face seen from the raised lift.
    walls[35]->sides[1].lower = texture(2);
    // The long wall's texture runs on across its segments.
    for (int32_t i = 4; i <= 12; ++i) {
        walls[i]->sides[0].uOffset = 60 - 5 * (i - 4);
    }
    walls[37]->sides[0].uOffset = 0;

    const std::vector<SectorRecord> records = SectorRecords();
    for (int32_t n = 0; n < kSectorCount; ++n) {
        const SectorRecord& record = records[n];
        std::unique_ptr<BSector> sector;
        if (n == kLiftSector) {
            sector = std::make_unique<BLift>();
        } else {
            sector = std::make_unique<BSector>();
        }
        sector->number = n;
        sector->floorHeight = record.floor;
        sector->ceilingHeight = record.ceiling;
        sector->floorTexture = texture(record.floorTexture);
        sector->ceilingTexture = texture(record.ceilingTexture);
        sector->ceilingOffsetX = record.ceilingOffsetX;
        sector->ceilingOffsetY = record.ceilingOffsetY;
        for (const SectorWall& entry : record.walls) {
            BWall* wall = walls[entry.wall].get();
            wall->sides[entry.side].sector = sector.get();
            sector->walls.push_back(wall);
        }
        sectors.push_back(std::move(sector));
    }
    Lift()->Register();
    for (auto& sector : sectors) {
        for (BWall* wall : sector->walls) {
            sector->sides.push_back(wall->sides[0].sector == sector.get() ? 0 : 1);
        }
    }
}

BMap::~BMap() = default;

std::unique_ptr<BMap> BMap::Load(const std::string& folder, std::string* reason) {
    auto textureSlots = ReadSceneTextures(folder, reason);
    if (textureSlots.empty()) {
        return nullptr;
    }
    return std::make_unique<BMap>(std::move(textureSlots));
}

}  // namespace corvane::dialogs
