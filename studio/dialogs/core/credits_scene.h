#pragma once
// What the hidden credits window shows, without the window: the scene (map, camera, renderer,
// frame buffer and its bitmap description) stepped by the arrow keys and painted once per frame,
// and the credit text that scrolls below it.
//
// GUI thread only. One scene at a time: the lift and the animated-object list are process-wide.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "studio/dialogs/core/credits_renderer.h"

namespace corvane::dialogs {

// The motions of the arrow keys, numbered as the window keeps them pending.
enum class CreditsMotion { kNone = 0, kForward = 1, kBack = 2, kTurnLeft = 3, kTurnRight = 4 };

class CreditsScene {
public:
    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 300;
    static constexpr double kFocalLength = 120.0;
    static constexpr double kFactor = 0.012;

    // The scene on the media files in the folder (ts00.crd to ts08.crd); null, with the reason,
    // when a file is missing or not of its expected size.
    static std::unique_ptr<CreditsScene> Open(const std::string& mediaFolder, std::string* reason);
    // The scene on the studio's own media, read from no file.
    static std::unique_ptr<CreditsScene> BuiltIn();

    CreditsScene(std::unique_ptr<BMap> map, const ScenePalette& palette);

    // Moves or turns the camera once (a step of 1.3 units, a turn of 6 degrees).
    void Apply(CreditsMotion motion);
    // Paints the next frame: counts it, updates the animated objects (the lift) and renders the
    // camera's view into the frame buffer.
    void PaintFrame();

    BMap& Map() { return *map_; }
    BCamera& Camera() { return camera_; }
    BRenderer& Renderer() { return renderer_; }
    BFrameBuffer& Frame() { return frame_; }
    const BDisplay& Display() const { return display_; }

private:
    std::unique_ptr<BMap> map_;
    BRenderer renderer_;
    BCamera camera_;
    BFrameBuffer frame_;
    BDisplay display_;
};

// The frames painted so far in this process.
uint32_t CreditsFrameCount();

// How the credits control shows a line, from its last character.
enum class CreditLineStyle { kPlain, kTitle, kGroupHeading, kSubHeading };
CreditLineStyle StyleOfCreditLine(const std::string& line);

// The credit lines, each with its style character, in order.
const std::vector<std::string>& CreditLines();
// The lines joined by the separator, as the credits control takes them.
std::string CreditText(char separator = '|');

}  // namespace corvane::dialogs
