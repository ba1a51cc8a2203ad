// The credits scene as the window shows it: what the renderer draws where (on flat marker
// textures), the camera's walk through walls, steps, low openings and the lift, the frame dumped
// as a .bmp that python's imaging library reads back, and the credit lines.

#include "studio/dialogs/core/credits_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace dlg = corvane::dialogs;
using M = dlg::CreditsMotion;

namespace {

// Runs the credits renderer, camera, scene and lines without a window. Renderer tests paint a
// FlatScene, whose textures are single colours, so a pixel's value tells which surface was drawn
// there. Render first fills the frame with kUntouched, a value that no slot or marker colour uses,
// which makes skipped pixels visible. Camera tests place the camera by hand, apply motions and
// compare where it ends. The lift's cycle and the frame count are shared between scenes, so tests
// that depend on them reset the one and take a difference of the other.
constexpr uint8_t kUntouched = 0xEE;

// The two leading bytes are exponents, 1 << 2 = 4 each way, followed by 16 equal texels. Wherever
// the renderer samples such a texture it gets the same colour.
std::unique_ptr<dlg::BTexture> Flat(uint8_t colour) {
    const std::vector<uint8_t> bytes = {2,      2,      colour, colour, colour, colour,
                                        colour, colour, colour, colour, colour, colour,
                                        colour, colour, colour, colour, colour, colour};
    std::string reason;
    return dlg::ParseTexture(bytes, 4, 4, &reason);
}

// Slot s is one flat colour, 10 + s; marked walls get colours of their own.
uint8_t SlotColour(int slot) {
    // The slots take 10 to 17, well away from the marker colours of 100 and up.
    return static_cast<uint8_t>(10 + slot);
}

// A real scene on the built-in layout, with flat textures in place of the pictures. It owns the
// marker textures, because the walls hold plain pointers to them.
class FlatScene {
public:
    FlatScene() {
        std::vector<std::unique_ptr<dlg::BTexture>> slots;
        for (int slot = 0; slot < dlg::kSceneTextureCount; ++slot) {
            slots.push_back(Flat(SlotColour(slot)));
        }
        scene = std::make_unique<dlg::CreditsScene>(std::make_unique<dlg::BMap>(std::move(slots)),
                                                    dlg::BuiltInScenePalette());
    }
    // Gives the wall's front a colour of its own.
    void Mark(int wall, uint8_t colour) {
        markers.push_back(Flat(colour));
        // The pointer stays valid when markers grows: the vector then moves the unique_ptrs, not
        // the textures they own.
        scene->Map().walls[wall]->sides[0].middle = markers.back().get();
    }
    // The view is built from the camera at the time of the call, so changes to camera or map must
    // come before it. The fill removes what an earlier render left.
    void Render() {
        std::fill(scene->Frame().pixels.begin(), scene->Frame().pixels.end(), kUntouched);
        const dlg::BView view(scene->Camera());
        scene->Renderer().RenderFrame(scene->Frame(), view);
    }
    // The colours of one column as runs, bottom row first: "138x14 74x10 88x16".
    std::string Column(int column) const {
        std::string runs;
        int count = 0;
        for (int row = 0; row < scene->Frame().height; ++row) {
            const uint8_t colour = scene->Frame().At(column, row);
            ++count;
            // The end-of-frame test comes first so that the look at row + 1 stays inside the
            // frame. It also closes the last run, so the counts add up to the frame's height.
            if (row + 1 == scene->Frame().height || scene->Frame().At(column, row + 1) != colour) {
                runs += (runs.empty() ? "" : " ") + std::to_string(count) + "x" +
                        std::to_string(colour);
                count = 0;
            }
        }
        return runs;
    }

    std::unique_ptr<dlg::CreditsScene> scene;
    std::vector<std::unique_ptr<dlg::BTexture>> markers;
};

// Builds the same text as FlatScene::Column from expected pairs, so a mismatch prints both columns
// in readable form.
std::string Runs(std::initializer_list<std::pair<int, uint8_t>> runs) {
    std::string text;
    for (const auto& [rows, colour] : runs) {
        text += (text.empty() ? "" : " ") + std::to_string(rows) + "x" + std::to_string(colour);
    }
    return text;
}

TEST(CreditsRendererTest, CentreColumnFromTheStartSeesTheBackWallBetweenFloorAndCeiling) {
    // The back wall (y = 80) is 70 units ahead; at 1.44 / (70 / 120) rows per unit its 30 units
    // stand from row -12 to row 61 about the centre line (eye height 5).
    FlatScene flat;
    flat.Render();
    // With the centre line at row 150, the wall fills rows 138 to 211: 138 rows of floor below it,
    // 74 of wall and 88 of ceiling.
    EXPECT_EQ(flat.Column(240),
              Runs({{138, SlotColour(4)}, {74, SlotColour(0)}, {88, SlotColour(6)}}));
}

TEST(CreditsRendererTest, ColumnsSeeTheWallsOnTheirSide) {
    struct {
        const char* name;
        M turn;
        int turns;
        int column;
        int wall;  // the wall seen at eye height
    } const cases[] = {
        {"ahead from the start: the back wall", M::kNone, 0, 240, 2},
        {"15 turns left, ahead: the long wall at x = 0", M::kTurnLeft, 15, 240, 3},
        {"15 turns left, column 0 looks left: the front wall", M::kTurnLeft, 15, 0, 0},
        {"15 turns right, ahead: the wall at x = 100", M::kTurnRight, 15, 240, 1},
        {"15 turns right, column 100: the first pillar's west face", M::kTurnRight, 15, 100, 24},
        {"column 479 looks right: the first pillar's south face", M::kNone, 0, 479, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new scene because turns accumulate in the camera and would carry over.
        FlatScene flat;
        for (int wall : {0, 1, 2, 3, 24, 25}) {
            flat.Mark(wall, static_cast<uint8_t>(100 + wall));
        }
        // Fifteen turns of six degrees make a right angle, so the view lines up with an axis
        // again.
        for (int i = 0; i < c.turns; ++i) {
            flat.scene->Apply(c.turn);
        }
        flat.Render();
        // Row 150 is the centre line at eye height. A marker is 100 plus the wall's index, so a
        // failure shows which wall was seen instead.
        EXPECT_EQ(flat.scene->Frame().At(c.column, 150), 100 + c.wall);
    }
}

TEST(CreditsRendererTest, ThePlatformSeenFromTheRoomShowsItsEdgeAndItsHigherCeiling) {
    // Looking along +y from (20, 0.5): the platform's edge, 19.5 units ahead, is a portal whose
    // floor (16) is above the eye, so its face (slot 1) rises from the room's floor; above it the
    // platform's own ceiling (slot 7) shows through the opening. At 8.86 rows per unit the room's
    // floor ends at row -44.3 and the face at 97.5.
    FlatScene flat;
    // Only the position changes. The camera keeps its starting direction along +y and its starting
    // sector, the room, in which the new point also lies.
    flat.scene->Camera().x = 20;
    flat.scene->Camera().y = 0.5;
    flat.Render();
    // Counted from the centre line at row 150, the floor ends at 150 - 44 = 106 and the face at
    // 150 + 97 = 247. That leaves 141 rows of face and 53 of ceiling.
    EXPECT_EQ(flat.Column(240),
              Runs({{106, SlotColour(4)}, {141, SlotColour(1)}, {53, SlotColour(7)}}));
}

TEST(CreditsRendererTest, DamagedMapsLeaveTheRestOfTheColumnAlone) {
    struct {
        const char* name;
        void (*damage)(dlg::BMap&);
        std::string centre;
    } const cases[] = {
        {"a sector without walls: no ray meets anything",
         [](dlg::BMap& map) {
             // Walls and sides are parallel lists, with entry i of one belonging to entry i of the
             // other, so they are emptied together.
             map.sectors[0]->walls.clear();
             map.sectors[0]->sides.clear();
         },
         Runs({{300, kUntouched}})},
        // The floor and ceiling keep the rows at the wall's ends that its picture would cover.
        {"a wall with neither picture nor sector beyond is solid",
         [](dlg::BMap& map) { map.walls[2]->sides[0].middle = nullptr; },
         Runs({{139, SlotColour(4)}, {72, kUntouched}, {89, SlotColour(6)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlatScene flat;
        c.damage(flat.scene->Map());
        flat.Render();
        // The intact column has 138, 74 and 88 rows. Without its picture the wall leaves 72 rows
        // untouched, as floor and ceiling each take one row at its ends.
        EXPECT_EQ(flat.Column(240), c.centre);
    }
}

TEST(CreditsRendererTest, ARayThroughACornerTakesTheWallLessAlignedWithIt) {
    // The first pillar's corner (50, 20) joins its west face (wall 24, listed first) and its
    // south face (wall 25); both rays reach the corner at t = 1 exactly.
    struct {
        const char* name;
        double px, py, rx, ry;
        int wall;
    } const cases[] = {
        {"steep ray: the south face", 45, 10, 5, 10, 25},
        {"flat ray: the west face", 40, 15, 10, 5, 24},
    };
    // The rays are aimed so that start plus direction is the corner itself: 45 + 5 = 50 and 10 +
    // 10 = 20, or 40 + 10 and 15 + 5. These sums are exact, so t can be compared with 1.0
    // directly.
    dlg::BMap map(dlg::BuiltInSceneTextures());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dlg::WallHit hit = dlg::NearestWallOfRay(*map.sectors[0], c.px, c.py, c.rx, c.ry, 1);
        ASSERT_NE(hit.wall, nullptr);
        EXPECT_EQ(hit.t, 1.0);
        // The west face runs along y. The ray (5, 10) leans towards y, so it takes the south face,
        // and the ray (10, 5) takes the west face.
        EXPECT_EQ(hit.wall->index, c.wall);
        // A move along the same line keeps the first wall of the list.
        const dlg::WallHit move =
            dlg::NearestWallOfMove(*map.sectors[0], c.px, c.py, c.rx, c.ry, 0, nullptr);
        EXPECT_EQ(move.wall->index, 24);
    }
    // A wall already stamped by the ray is passed over.
    map.walls[2]->stamp = 7;
    // From (40, 10) along +y the back wall is the one wall in the way. Under stamp 7 it is skipped
    // and nothing remains, while under stamp 8 the mark left by another ray no longer hides it.
    EXPECT_EQ(dlg::NearestWallOfRay(*map.sectors[0], 40, 10, 0, 1, 7).wall, nullptr);
    EXPECT_EQ(dlg::NearestWallOfRay(*map.sectors[0], 40, 10, 0, 1, 8).wall, map.walls[2].get());
}

// A starting pose, a change to the map, the keys pressed and the pose expected at the end. Each
// motion comes with its number of repeats.
struct WalkCase {
    const char* name;
    double x, y, dx, dy;
    int sector;
    // A plain function pointer, so a setup cannot capture and gets all it changes through the map.
    void (*setup)(dlg::BMap&);
    std::vector<std::pair<M, int>> motions;
    double endX, endY;
    int endSector;
};

TEST(CreditsCameraTest, WalksThroughPortalsAndStopsAtWallsHighStepsAndLowOpenings) {
    // Cases that leave the map alone still pass a callable, so the loop can call setup without a
    // test for null.
    auto none = [](dlg::BMap&) {};
    // A key moves 1.3 units: four from y = 15 give 20.2, and 31 give 55.3. The rows pin both sides
    // of two limits. A rise of 3 is climbed and 3.5 refused; an opening of 5 (ceiling 7 over floor
    // 2) is passed and 4 refused. A refused move still advances to the wall, as the end positions
    // on y = 20 and x = 10 show.
    const WalkCase cases[] = {
        {"from the start along +y to the back wall",
         40,
         10,
         0,
         1,
         0,
         none,
         {{M::kForward, 60}},
         40,
         80,
         0},
        {"back to the front wall", 40, 10, 0, 1, 0, none, {{M::kBack, 10}}, 40, 0, 0},
        {"into a pillar: stops on its face", 55, 10, 0, 1, 0, none, {{M::kForward, 10}}, 55, 20, 0},
        {"from the room onto the first step (2 up)",
         5,
         15,
         0,
         1,
         0,
         none,
         {{M::kForward, 4}},
         5,
         20.2,
         2},
        {"from the room straight onto the platform (16 up): refused",
         20,
         15,
         0,
         1,
         0,
         none,
         {{M::kForward, 10}},
         20,
         20,
         0},
        {"up the stairs, then right onto the platform",
         5,
         15,
         0,
         1,
         0,
         none,
         {{M::kForward, 31}, {M::kTurnRight, 15}, {M::kForward, 5}},
         11.5,
         55.3,
         10},
        {"down from the platform into the room: no limit",
         20,
         40,
         1,
         0,
         10,
         none,
         {{M::kForward, 10}},
         33,
         40,
         0},
        {"into the lift at floor 3",
         15,
         70,
         -1,
         0,
         0,
         [](dlg::BMap& map) { map.Lift()->floorHeight = 3; },
         {{M::kForward, 5}},
         8.5,
         70,
         1},
        {"into the lift at floor 3.5: refused",
         15,
         70,
         -1,
         0,
         0,
         [](dlg::BMap& map) { map.Lift()->floorHeight = 3.5; },
         {{M::kForward, 5}},
         10,
         70,
         0},
        {"under a ceiling 4 above the step: refused",
         5,
         15,
         0,
         1,
         0,
         [](dlg::BMap& map) { map.sectors[2]->ceilingHeight = 6; },
         {{M::kForward, 4}},
         5,
         20,
         0},
        {"under a ceiling 5 above the step: just passes",
         5,
         15,
         0,
         1,
         0,
         [](dlg::BMap& map) { map.sectors[2]->ceilingHeight = 7; },
         {{M::kForward, 4}},
         5,
         20.2,
         2},
        {"a portal with no sector beyond stops like a wall",
         5,
         15,
         0,
         1,
         0,
         [](dlg::BMap& map) { map.walls[27]->sides[1].sector = nullptr; },
         {{M::kForward, 4}},
         5,
         20,
         0},
        {"away from a wall it stopped at",
         40,
         70,
         0,
         1,
         0,
         none,
         {{M::kForward, 10}, {M::kBack, 2}},
         40,
         77.4,
         0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = dlg::CreditsScene::BuiltIn();
        dlg::BCamera& camera = scene->Camera();
        camera.x = c.x;
        camera.y = c.y;
        camera.dx = c.dx;
        camera.dy = c.dy;
        // The sector is set along with the position, since the camera carries it as separate state
        // that moves update on crossing a portal.
        camera.sector = scene->Map().sectors[c.sector].get();
        // The setup changes this case's own map, after the scene is built. No frame is painted
        // afterwards, and painting is what moves the lift, so a height set here holds for the
        // walk.
        c.setup(scene->Map());
        for (const auto& [motion, times] : c.motions) {
            for (int i = 0; i < times; ++i) {
                scene->Apply(motion);
            }
        }
        // Steps of 1.3 and repeated rotations gather rounding errors, hence a tolerance and not
        // equality.
        EXPECT_NEAR(camera.x, c.endX, 1e-9);
        EXPECT_NEAR(camera.y, c.endY, 1e-9);
        EXPECT_EQ(camera.sector->number, c.endSector);
    }
}

TEST(CreditsCameraTest, TurnsSixDegreesAKeyAndReportsWhetherAMoveWasWhole) {
    auto scene = dlg::CreditsScene::BuiltIn();
    dlg::BCamera& camera = scene->Camera();
    for (int i = 0; i < 15; ++i) {
        scene->Apply(M::kTurnLeft);
    }
    EXPECT_NEAR(camera.dx, -1, 1e-12);
    EXPECT_NEAR(camera.dy, 0, 1e-12);
    scene->Apply(M::kTurnRight);
    // One turn back from pointing along -x gives 180 - 6 = 174 degrees, and M_PI / 30 is those six
    // degrees.
    EXPECT_NEAR(std::atan2(camera.dy, camera.dx), M_PI - M_PI / 30, 1e-12);

    // The values are position, direction, eye height and sector. Writing them afresh clears the
    // rounding left by the turns, so the exact comparisons below hold.
    camera = {40, 10, 0, 1, 5, scene->Map().sectors[0].get()};
    // The result tells a whole move from a shortened one. The first goes from 10 to 70 and gives
    // 1; the second would reach 130, stops at the back wall at 80 and gives 0.
    EXPECT_EQ(camera.TryMove(0, 60, camera.sector), 1);
    EXPECT_EQ(camera.y, 70);
    EXPECT_EQ(camera.TryMove(0, 60, camera.sector), 0);
    EXPECT_EQ(camera.y, 80);
}

TEST(CreditsSceneTest, TheViewRidesTheLiftUpAndDownTwentyOneFramesEachWay) {
    auto scene = dlg::CreditsScene::BuiltIn();
    scene->Camera() = {5, 70, 0, 1, 5, scene->Map().Lift()};
    // The cycle outlives any one map, so without this reset the ride would start wherever an
    // earlier test left the lift.
    dlg::TheLiftCycle() = {0, true};
    // The count is shared by all scenes and is not reset, so the test compares the difference.
    const uint32_t before = dlg::CreditsFrameCount();
    std::vector<double> eyes;
    for (int frame = 0; frame < 42; ++frame) {
        scene->PaintFrame();
        // The view is taken after painting, and the first one must show floor 0: a frame uses the
        // cycle's height before the cycle moves on.
        eyes.push_back(dlg::BView(scene->Camera()).eyeZ);
    }
    EXPECT_EQ(dlg::CreditsFrameCount(), before + 42);
    std::vector<double> expected;
    // The eye is 5 above the floor, giving 5 to 25 and back. The top floor appears in both loops,
    // so the lift rests there for two frames and the ride takes 42.
    for (int floor = 0; floor <= 20; ++floor) {
        expected.push_back(5 + floor);
    }
    for (int floor = 20; floor >= 0; --floor) {
        expected.push_back(5 + floor);
    }
    EXPECT_EQ(eyes, expected);
}

TEST(CreditsSceneTest, OpensFromMediaFilesOrRefusesWithTheReason) {
    const std::string folder = corvane::test::MakeTempDir("scene-media");
    for (const dlg::CreditsMediaFile& file : dlg::CreditsMediaFiles()) {
        const auto bytes = dlg::CreditsMediaBytes(file);
        ASSERT_TRUE(corvane::test::WriteFile(folder + "/" + file.fileName,
                                             std::string(bytes.begin(), bytes.end())));
    }
    std::string reason;
    auto fromFiles = dlg::CreditsScene::Open(folder, &reason);
    ASSERT_NE(fromFiles, nullptr) << reason;
    auto builtIn = dlg::CreditsScene::BuiltIn();
    dlg::TheLiftCycle() = {0, true};
    fromFiles->PaintFrame();
    // Painting the first scene moved the shared cycle on. Resetting it again lets both scenes
    // paint with the lift at the same height, as the pixel comparison needs.
    dlg::TheLiftCycle() = {0, true};
    builtIn->PaintFrame();
    EXPECT_EQ(fromFiles->Frame().pixels, builtIn->Frame().pixels);
    EXPECT_EQ(fromFiles->Display().Info(), builtIn->Display().Info());

    struct {
        // Four kinds of damage: a palette removed, a palette of 700 bytes, a 256 by 512 header
        // with 1000 texels, and a complete 128 by 128 texture in the slot that takes 64 by 64.
        const char* file;
        std::string bytes;  // empty: removed
    } const damaged[] = {
        {"ts00.crd", ""},
        {"ts00.crd", std::string(700, 1)},
        {"ts08.crd", std::string("\x08\x09") + std::string(1000, 1)},
        {"ts02.crd", std::string("\x07\x07") + std::string(128 * 128, 1)},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.file);
        const std::string path = folder + "/" + d.file;
        // The good contents are kept and written back at the end of the pass, so each case has
        // exactly one bad file and the name in the reason must be that file's.
        const std::string good = corvane::test::ReadFile(path);
        if (d.bytes.empty()) {
            std::remove(path.c_str());
        } else {
            ASSERT_TRUE(corvane::test::WriteFile(path, d.bytes));
        }
        EXPECT_EQ(dlg::CreditsScene::Open(folder, &reason), nullptr);
        EXPECT_NE(reason.find(d.file), std::string::npos) << reason;
        ASSERT_TRUE(corvane::test::WriteFile(path, good));
    }
}

TEST(CreditsSceneTest, AFrameDumpedAsBitmapReadsBackWithItsSizeColoursAndPixels) {
    auto scene = dlg::CreditsScene::BuiltIn();
    scene->PaintFrame();
    const dlg::BFrameBuffer& frame = scene->Frame();
    // These are palette indices, so the count measures how many different entries the frame uses.
    const std::set<uint8_t> colours(frame.pixels.begin(), frame.pixels.end());
    EXPECT_GT(colours.size(), 20u) << "the scene shows its textures' shades";

    const std::vector<uint8_t> bmp = scene->Display().BmpFile();
    const std::string folder = corvane::test::MakeTempDir("bmp");
    ASSERT_TRUE(
        corvane::test::WriteFile(folder + "/frame.bmp", std::string(bmp.begin(), bmp.end())));
    // The script prints one line each for the header, the palette and the pixels, in the order in
    // which they are read back below. Hex keeps the binary data on a single line.
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/read.py", R"(import sys
from PIL import Image
image = Image.open(sys.argv[1])
print(image.format, image.mode, image.size[0], image.size[1])
print(bytes(image.getpalette()[:768]).hex())
print(image.tobytes().hex())
)"));
    ASSERT_TRUE(corvane::test::HavePython());
    const auto outcome = corvane::test::RunChild(
        {corvane::test::kPython, folder + "/read.py", folder + "/frame.bmp"},
        corvane::test::Environment::Inherited());
    // A failing script would leave lines missing, so the test stops here and prints the child's
    // outcome instead of comparing empty strings.
    ASSERT_EQ(outcome.exitCode, 0) << outcome;
    std::istringstream lines(outcome.out);
    std::string header, palette, pixels;
    std::getline(lines, header);
    std::getline(lines, palette);
    std::getline(lines, pixels);
    // Mode P is the library's name for an image of 8-bit palette indices, so the pixel line holds
    // indices and not colours.
    EXPECT_EQ(header, "BMP P 480 300");

    auto hex = [](const uint8_t* bytes, size_t size) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            // High digit first and in lower case, to match what Python's bytes.hex() prints: 0x1f
            // becomes "1f".
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 15];
        }
        return text;
    };
    const dlg::ScenePalette ours = dlg::BuiltInScenePalette();
    EXPECT_EQ(palette, hex(ours.data(), ours.size()));
    // The imaging library lists rows top first; the frame buffer keeps the bottom row first.
    std::vector<uint8_t> topDown;
    // Starting at height - 1 and counting down turns the bottom-first buffer into the reader's
    // order. A bitmap written upside down would fail the comparison.
    for (int row = frame.height - 1; row >= 0; --row) {
        for (int column = 0; column < frame.width; ++column) {
            topDown.push_back(frame.At(column, row));
        }
    }
    EXPECT_EQ(pixels, hex(topDown.data(), topDown.size()));
}

// Checks the style of each line by position, then that the joined text splits back into the same
// lines.
TEST(CreditLinesTest, FiftyFiveLinesInTheirStyles) {
    using S = dlg::CreditLineStyle;
    const auto& lines = dlg::CreditLines();
    ASSERT_EQ(lines.size(), 55u);
    EXPECT_EQ(lines[0], "Corvane Studio 5.5\t");
    std::vector<int> titles, groups, subs;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The bar separates lines in CreditText, so one inside a line would break that line in two
        // when split.
        EXPECT_EQ(lines[i].find('|'), std::string::npos);
        switch (dlg::StyleOfCreditLine(lines[i])) {
            case S::kTitle:
                titles.push_back(static_cast<int>(i) + 1);
                break;
            case S::kGroupHeading:
                groups.push_back(static_cast<int>(i) + 1);
                break;
            case S::kSubHeading:
                subs.push_back(static_cast<int>(i) + 1);
                break;
            case S::kPlain:
                break;
        }
    }
    EXPECT_EQ(titles, std::vector<int>{1});
    EXPECT_EQ(groups, (std::vector<int>{5, 14, 23, 29, 37, 43}));
    EXPECT_EQ(subs, (std::vector<int>{7, 10, 16, 25, 31, 39, 45}));
    // The loop also counts from 1, so it reads indexes 52 to 54. These empty lines make the text
    // end in bars, and the split below has to keep them.
    for (int last = 53; last <= 55; ++last) {
        EXPECT_EQ(lines[last - 1], "");
    }

    const std::string text = dlg::CreditText();
    std::vector<std::string> split;
    std::string::size_type from = 0;
    for (;;) {
        const auto bar = text.find('|', from);
        // For the last piece bar is npos; the length is then larger than what is left, and substr
        // cuts it at the end of the text. The piece is stored before the loop ends, so 54 bars
        // yield 55 lines.
        split.push_back(text.substr(from, bar - from));
        if (bar == std::string::npos) {
            break;
        }
        from = bar + 1;
    }
    EXPECT_EQ(split, lines);
}

}  // namespace
