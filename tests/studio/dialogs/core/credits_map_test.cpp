// The credits scene's map, checked by geometry of the test's own: walls and sectors agree, every
// outline closes around the area the layout gives, and rays from all over every sector meet a
// wall. Also the layout's fixed rows and the lift's travel.

#include "studio/dialogs/core/credits_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "studio/dialogs/core/credits_renderer.h"

namespace dlg = corvane::dialogs;

namespace {

struct Edge {
    double x0, y0, x1, y1;
};

// A sector's outline as walked from inside: side-0 walls along their direction, side-1 walls
// against it.
std::vector<Edge> Outline(const dlg::BSector& sector) {
    std::vector<Edge> edges;
    for (size_t i = 0; i < sector.walls.size(); ++i) {
        const dlg::BWall& w = *sector.walls[i];
        if (sector.sides[i] == 0) {
            edges.push_back({w.start->x, w.start->y, w.end->x, w.end->y});
        } else {
            edges.push_back({w.end->x, w.end->y, w.start->x, w.start->y});
        }
    }
    return edges;
}

// Even-odd rule, so the pillars are holes of the room.
bool Inside(const std::vector<Edge>& outline, double x, double y) {
    bool inside = false;
    for (const Edge& e : outline) {
        if ((e.y0 > y) != (e.y1 > y) && x < e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0)) {
            inside = !inside;
        }
    }
    return inside;
}

// The nearest crossing of the ray with any edge, facing or not; -1 when none.
double NearestCrossing(const std::vector<Edge>& outline, double px, double py, double rx,
                       double ry) {
    double best = -1;
    for (const Edge& e : outline) {
        const double ex = e.x1 - e.x0, ey = e.y1 - e.y0;
        const double denominator = rx * ey - ry * ex;
        if (denominator == 0) {
            continue;
        }
        const double t = ((e.x0 - px) * ey - (e.y0 - py) * ex) / denominator;
        const double s = ((e.x0 - px) * ry - (e.y0 - py) * rx) / denominator;
        if (t >= 0 && s >= 0 && s <= 1 && (best < 0 || t < best)) {
            best = t;
        }
    }
    return best;
}

class CreditsMapTest : public ::testing::Test {
protected:
    dlg::BMap map{dlg::BuiltInSceneTextures()};
    dlg::BTexture* Slot(int slot) const { return slot < 0 ? nullptr : map.textures[slot].get(); }
};

TEST_F(CreditsMapTest, WallsAndSectorsAgree) {
    ASSERT_EQ(map.vertices.size(), 49u);
    ASSERT_EQ(map.walls.size(), 59u);
    ASSERT_EQ(map.sectors.size(), 11u);
    std::map<std::pair<const dlg::BWall*, int>, const dlg::BSector*> listed;
    for (const auto& sector : map.sectors) {
        ASSERT_EQ(sector->walls.size(), sector->sides.size());
        for (size_t i = 0; i < sector->walls.size(); ++i) {
            const dlg::BWall* wall = sector->walls[i];
            SCOPED_TRACE("sector " + std::to_string(sector->number) + " wall " +
                         std::to_string(wall->index));
            EXPECT_EQ(wall->sides[sector->sides[i]].sector, sector.get());
            EXPECT_TRUE(listed.emplace(std::make_pair(wall, sector->sides[i]), sector.get()).second)
                << "listed twice";
        }
    }
    for (const auto& wall : map.walls) {
        SCOPED_TRACE("wall " + std::to_string(wall->index));
        EXPECT_EQ(wall->index, &wall - &map.walls.front());
        EXPECT_EQ(wall->dx, wall->end->x - wall->start->x);
        EXPECT_EQ(wall->dy, wall->end->y - wall->start->y);
        EXPECT_EQ(wall->stamp, 0u);
        ASSERT_NE(wall->sides[0].sector, nullptr) << "no sector in front";
        for (int side = 0; side < 2; ++side) {
            if (wall->sides[side].sector != nullptr) {
                EXPECT_EQ(listed[std::make_pair(wall.get(), side)], wall->sides[side].sector)
                    << "side " << side << "'s sector does not list the wall";
            }
        }
        // A solid wall shows a picture; a portal leaves the opening free.
        const bool portal = wall->sides[1].sector != nullptr;
        EXPECT_EQ(wall->sides[0].middle == nullptr, portal);
    }
}

TEST_F(CreditsMapTest, EveryOutlineClosesAroundItsArea) {
    // Areas by the layout: the room less the stairs, the lift, the platform and six pillars.
    const double areas[] = {8000 - 400 - 200 - 800 - 600, 200, 50, 50, 50, 50, 50, 50, 50, 50, 800};
    for (const auto& sector : map.sectors) {
        SCOPED_TRACE("sector " + std::to_string(sector->number));
        std::map<std::pair<double, double>, int> balance;  // edges out minus edges in
        double twiceArea = 0;
        for (const Edge& e : Outline(*sector)) {
            ++balance[{e.x0, e.y0}];
            --balance[{e.x1, e.y1}];
            twiceArea += e.x0 * e.y1 - e.x1 * e.y0;
        }
        for (const auto& [point, count] : balance) {
            EXPECT_EQ(count, 0) << "open at (" << point.first << ", " << point.second << ")";
        }
        // Clockwise seen from above: the sector lies to the right of each wall it walks along.
        EXPECT_DOUBLE_EQ(-twiceArea / 2, areas[sector->number]);
    }
}

TEST_F(CreditsMapTest, RaysFromEverywhereInEverySectorMeetAWall) {
    // Column rays as a 480-column view casts them, in eight view directions, from a grid of points
    // off the layout's 5-unit lines.
    const dlg::BRenderer renderer(480, 300, 120.0, 0.012);
    const double directions[] = {0.1, 0.9, 1.7, 2.5, 3.3, 4.1, 4.9, 5.7};
    for (const auto& sector : map.sectors) {
        const std::vector<Edge> outline = Outline(*sector);
        int points = 0;
        for (double x = 0.35; x < 100; x += 1.7) {
            for (double y = 0.35; y < 80; y += 1.7) {
                if (!Inside(outline, x, y)) {
                    continue;
                }
                ++points;
                for (double angle : directions) {
                    const double c = std::cos(angle), s = std::sin(angle);
                    for (const auto& column : renderer.columns) {
                        const double rx = column.forward * c - column.side * s;
                        const double ry = column.forward * s + column.side * c;
                        const double expected = NearestCrossing(outline, x, y, rx, ry);
                        const dlg::WallHit hit = dlg::NearestWallOfRay(*sector, x, y, rx, ry, 1);
                        if (hit.wall == nullptr || std::fabs(hit.t - expected) > 1e-9) {
                            FAIL() << "sector " << sector->number << " from (" << x << ", " << y
                                   << ") along (" << rx << ", " << ry << "): crossing at "
                                   << expected << ", wall "
                                   << (hit.wall ? std::to_string(hit.wall->index) : "none");
                        }
                    }
                }
            }
        }
        EXPECT_GT(points, 0) << "no grid point in sector " << sector->number;
    }
}

TEST_F(CreditsMapTest, LayoutRowsHoldTheirVerticesTexturesAndOffsets) {
    struct {
        int wall, start, end;
        double x0, y0, x1, y1;
        int upper, middle, lower;
    } const walls[] = {
        {0, 1, 0, 100, 0, 0, 0, -1, 0, -1},      {12, 13, 12, 0, 20, 0, 25, -1, 2, -1},
        {21, 22, 23, 10, 20, 30, 20, -1, -1, 1}, {27, 13, 22, 0, 20, 10, 20, -1, -1, 3},
        {39, 29, 30, 50, 50, 50, 40, -1, 5, -1},
    };
    for (const auto& w : walls) {
        SCOPED_TRACE("wall " + std::to_string(w.wall));
        const dlg::BWall& wall = *map.walls[w.wall];
        EXPECT_EQ(wall.start, map.vertices[w.start].get());
        EXPECT_EQ(wall.end, map.vertices[w.end].get());
        EXPECT_EQ(std::make_pair(wall.start->x, wall.start->y), std::make_pair(w.x0, w.y0));
        EXPECT_EQ(std::make_pair(wall.end->x, wall.end->y), std::make_pair(w.x1, w.y1));
        EXPECT_EQ(wall.sides[0].upper, Slot(w.upper));
        EXPECT_EQ(wall.sides[0].middle, Slot(w.middle));
        EXPECT_EQ(wall.sides[0].lower, Slot(w.lower));
    }
    for (int i = 13; i <= 23; ++i) {
        EXPECT_EQ(map.walls[i]->sides[1].upper, Slot(3)) << i;
        EXPECT_EQ(map.walls[i]->sides[1].sector, map.sectors[dlg::BMap::kPlatformSector].get());
    }
    EXPECT_EQ(map.walls[35]->sides[1].lower, Slot(2));
    EXPECT_EQ(map.walls[35]->sides[1].sector, map.Lift());
    const double uOffsets[] = {60, 55, 50, 45, 40, 35, 30, 25, 20};
    for (int i = 4; i <= 12; ++i) {
        EXPECT_EQ(map.walls[i]->sides[0].uOffset, uOffsets[i - 4]) << i;
        // The offset is where the segment starts on the long wall, so its texture runs on.
        EXPECT_EQ(map.walls[i]->start->x, 0);
        EXPECT_EQ(map.walls[i]->start->y, uOffsets[i - 4]);
    }

    struct {
        double floor, ceiling;
        int floorSlot, ceilingSlot;
        size_t walls;
    } const sectors[] = {
        {0, 30, 4, 6, 33}, {0, 30, 1, 6, 4},  {2, 30, 3, 6, 4},   {4, 30, 3, 6, 4},
        {6, 30, 3, 6, 4},  {8, 30, 3, 6, 4},  {10, 30, 3, 6, 4},  {12, 30, 3, 6, 4},
        {14, 30, 3, 6, 4}, {16, 30, 3, 6, 4}, {16, 35, 1, 7, 11},
    };
    for (int n = 0; n < dlg::BMap::kSectorCount; ++n) {
        SCOPED_TRACE("sector " + std::to_string(n));
        const dlg::BSector& sector = *map.sectors[n];
        EXPECT_EQ(sector.number, n);
        EXPECT_EQ(sector.floorHeight, sectors[n].floor);
        EXPECT_EQ(sector.ceilingHeight, sectors[n].ceiling);
        EXPECT_EQ(sector.floorTexture, Slot(sectors[n].floorSlot));
        EXPECT_EQ(sector.ceilingTexture, Slot(sectors[n].ceilingSlot));
        EXPECT_EQ(sector.walls.size(), sectors[n].walls);
    }
    const dlg::BSector& platform = *map.sectors[dlg::BMap::kPlatformSector];
    EXPECT_EQ(std::make_pair(platform.ceilingOffsetX, platform.ceilingOffsetY),
              std::make_pair(-10.0, -20.0));
    const dlg::BLift& lift = *map.Lift();
    EXPECT_EQ(lift.steps, 20);
    EXPECT_EQ(std::make_pair(lift.lowHeight, lift.highHeight), std::make_pair(0.0, 20.0));
}

TEST(CreditsLiftTest, TravelsTwentyOneFloorsEachWayAndCarriesItsFacesAlong) {
    int steps = 0;
    dlg::SetLiftStepListener([&steps] { ++steps; });
    dlg::TheLiftCycle() = {0, true};
    std::vector<double> floors;
    {
        dlg::BMap map(dlg::BuiltInSceneTextures());
        dlg::BLift& lift = *map.Lift();
        EXPECT_TRUE(lift.registered());
        EXPECT_EQ(dlg::AnimatedObjects(), std::vector<dlg::BVariable*>{&lift});
        for (int frame = 0; frame < 42; ++frame) {
            dlg::UpdateAnimatedObjects(frame);
            floors.push_back(lift.floorHeight);
            // The faces the room and the top step see move with the floor.
            for (int wall : {35, 36}) {
                const dlg::BWall& w = *map.walls[wall];
                EXPECT_EQ(w.sides[0].vOffset, 20 - lift.floorHeight) << wall;
            }
            EXPECT_EQ(map.walls[4]->sides[0].vOffset, 0);  // the long wall's segment: no neighbour
        }
        for (int frame = 0; frame < 5; ++frame) {
            dlg::UpdateAnimatedObjects(frame);
        }
    }
    // Destroying the map takes the lift out of the list.
    EXPECT_TRUE(dlg::AnimatedObjects().empty());
    std::vector<double> expected;
    for (int i = 0; i <= 20; ++i) {
        expected.push_back(i);
    }
    for (int i = 20; i >= 0; --i) {
        expected.push_back(i);
    }
    EXPECT_EQ(floors, expected);
    EXPECT_EQ(steps, 47);

    // A new map continues the cycle where the last one stopped.
    dlg::BMap reopened(dlg::BuiltInSceneTextures());
    dlg::UpdateAnimatedObjects(0);
    EXPECT_EQ(reopened.Lift()->floorHeight, 5);
    dlg::SetLiftStepListener({});
}

}  // namespace
