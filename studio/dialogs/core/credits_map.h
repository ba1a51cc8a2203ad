#pragma once
// The credits scene's map: one room (100 by 80 units) with six pillars, an eight-step staircase
// up to a raised platform, and a lift, as sectors joined by portal walls. Coordinates are world
// units, x to the right, y forward, heights up; walls run so that a wall's side-0 sector lies to
// the right of its direction (seen from above).
//
// GUI thread only: the animated-object list and the lift's cycle are process-wide and outlive a
// map, so a reopened scene continues the lift where it stopped.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "studio/dialogs/core/credits_media.h"

namespace corvane::dialogs {

struct BVertex {
    double x = 0;
    double y = 0;
};

class BSector;

// What a wall shows towards one of its sectors.
struct BWallSide {
    BSector* sector = nullptr;  // none for a solid wall's back
    BTexture* upper = nullptr;
    BTexture* middle = nullptr;
    BTexture* lower = nullptr;
    double uOffset = 0;
    double vOffset = 0;
};

struct BWall {
    uint32_t stamp = 0;  // the last ray that hit the wall (see BRenderer)
    int32_t index = 0;
    BVertex* start = nullptr;
    BVertex* end = nullptr;
    double dx = 0;
    double dy = 0;
    BWallSide sides[2];
};

class BSector {
public:
    virtual ~BSector() = default;

    int32_t number = 0;
    double ceilingHeight = 0;
    double floorHeight = 0;
    BTexture* ceilingTexture = nullptr;
    BTexture* floorTexture = nullptr;
    double ceilingOffsetX = 0;
    double ceilingOffsetY = 0;
    double floorOffsetX = 0;
    double floorOffsetY = 0;
    std::vector<BWall*> walls;
    std::vector<int32_t> sides;  // per wall: 0 when this sector is its side-0 sector, else 1

    int32_t WallCount() const { return static_cast<int32_t>(walls.size()); }
};

// An object updated once per painted frame while it is registered in the process-wide list.
class BVariable {
public:
    BVariable() = default;
    BVariable(const BVariable&) = delete;
    BVariable& operator=(const BVariable&) = delete;
    virtual ~BVariable();
    virtual void Update(uint32_t frame) = 0;

    // Inserts the object at the front of the list.
    void Register();
    bool registered() const { return registered_; }

private:
    bool registered_ = false;
};

// Updates every registered object, first to last.
void UpdateAnimatedObjects(uint32_t frame);
// The registered objects, first to last.
std::vector<BVariable*> AnimatedObjects();

// The lift's cycle, shared by all lifts: the step counter and the direction.
struct LiftCycle {
    int32_t counter = 0;
    bool rising = true;
};
LiftCycle& TheLiftCycle();
// Called after every lift step (the credits window advances the credits' scrolling); an empty
// function removes it.
void SetLiftStepListener(std::function<void()> listener);

// A sector whose floor travels between two heights, one step per update.
class BLift : public BSector, public BVariable {
public:
    int32_t steps = 20;
    double lowHeight = 0;
    double highHeight = 20;

    // Moves the floor to the cycle's position, carries the neighbours' faces of the lift with it,
    // then advances the cycle; the frame number is not used.
    void Update(uint32_t frame) override;
};

// The scene. Owns its vertices, walls, sectors and textures.
class BMap {
public:
    static constexpr int kVertexCount = 49;
    static constexpr int kWallCount = 59;
    static constexpr int kSectorCount = 11;
    static constexpr int kLiftSector = 1;
    static constexpr int kPlatformSector = 10;

    // Builds the scene on the eight textures (slot order; each must be there).
    explicit BMap(std::vector<std::unique_ptr<BTexture>> textures);
    virtual ~BMap();
    BMap(const BMap&) = delete;
    BMap& operator=(const BMap&) = delete;

    // Reads the textures from the media files in the folder; null, with the reason, when one of
    // them is refused.
    static std::unique_ptr<BMap> Load(const std::string& folder, std::string* reason);

    std::vector<std::unique_ptr<BVertex>> vertices;
    std::vector<std::unique_ptr<BWall>> walls;
    std::vector<std::unique_ptr<BSector>> sectors;
    std::vector<std::unique_ptr<BTexture>> textures;

    BLift* Lift() const { return static_cast<BLift*>(sectors[kLiftSector].get()); }
};

}  // namespace corvane::dialogs
