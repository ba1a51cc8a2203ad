/*
 * Ties the map, camera, renderer and bitmap into one scene, and supplies the credit text with its
 * line styles. A scene is made from a media folder or from the built-in bytes; after that, Apply
 * changes only the camera and PaintFrame draws the result into the frame buffer, so a motion shows
 * at the next paint. The frame counter is shared by all scenes in the process.
 */
#include "studio/dialogs/core/credits_scene.h"

namespace corvane::dialogs {

namespace {

uint32_t& FrameCounter() {
    static uint32_t counter = 0;
    return counter;
}

}  // namespace

uint32_t CreditsFrameCount() {
    return FrameCounter();
}

std::unique_ptr<CreditsScene> CreditsScene::Open(const std::string& mediaFolder,
                                                 std::string* reason) {
    ScenePalette palette{};
    // The readers fill in the reason themselves, so a failure here or in the map only has to
    // return null.
    if (!ReadPaletteFile(mediaFolder + "/" + CreditsMediaForSlot(-1).fileName, &palette, reason)) {
        return nullptr;
    }
    auto map = BMap::Load(mediaFolder, reason);
    if (!map) {
        return nullptr;
    }
    return std::make_unique<CreditsScene>(std::move(map), palette);
}

std::unique_ptr<CreditsScene> CreditsScene::BuiltIn() {
    return std::make_unique<CreditsScene>(std::make_unique<BMap>(BuiltInSceneTextures()),
                                          BuiltInScenePalette());
}

// Needs a map with at least one sector, and (40, 10) must lie inside the first, because the wall
// search counts only walls seen from the camera's sector. The camera reads map_, as the parameter
// has been moved from, so map_ must be declared before camera_, and frame_ before display_, which
// reads its size.
CreditsScene::CreditsScene(std::unique_ptr<BMap> map, const ScenePalette& palette)
    : map_(std::move(map)),
      renderer_(kWidth, kHeight, kFocalLength, kFactor),
      camera_{40.0, 10.0, 0.0, 1.0, 5.0, map_->sectors[0].get()},
      frame_(kWidth, kHeight),
      display_(frame_, palette) {}

void CreditsScene::Apply(CreditsMotion motion) {
    switch (motion) {
        case CreditsMotion::kForward:
            camera_.MoveForward(kMoveStep);
            break;
        case CreditsMotion::kBack:
            camera_.MoveBack(kMoveStep);
            break;
        case CreditsMotion::kTurnLeft:
            camera_.Turn(-kTurnAngle);
            break;
        case CreditsMotion::kTurnRight:
            camera_.Turn(kTurnAngle);
            break;
        case CreditsMotion::kNone:
            break;
    }
}

void CreditsScene::PaintFrame() {
    // The first frame gets number 0, and CreditsFrameCount then returns 1.
    const uint32_t frame = FrameCounter()++;
    UpdateAnimatedObjects(frame);
    // Taken after the update, so the eye height uses the sector's floor as it stands for this
    // frame.
    const BView view(camera_);
    renderer_.RenderFrame(frame_, view);
}

CreditLineStyle StyleOfCreditLine(const std::string& line) {
    // back() must not be called on an empty string, and empty lines serve as spacing in the
    // credits.
    if (line.empty()) {
        return CreditLineStyle::kPlain;
    }
    switch (line.back()) {
        case '\t':
            return CreditLineStyle::kTitle;
        case '\n':
            return CreditLineStyle::kGroupHeading;
        case '\r':
            return CreditLineStyle::kSubHeading;
        default:
            return CreditLineStyle::kPlain;
    }
}

const std::vector<std::string>& CreditLines() {
    // A title ends in a tab, a group heading in a line feed, a sub-heading in a carriage return.
    static const std::vector<std::string> lines = {
        "Corvane Studio 5.5\t",
        "An environment for writing and deploying web applications",
        "",
        "",
        "The Studio\n",
        "",
        "Shell\r",
        "Main frame, documents and build output",
        "",
        "Editors\r",
        "Action trees, text views and snippets",
        "",
        "",
        "Data\n",
        "",
        "Databases\r",
        "Catalogue browsing",
        "Search, Insert, Update and Delete actions",
        "Direct DBMS and the SQL query window",
        "Builders for searches and new records",
        "",
        "",
        "Server Engine\n",
        "",
        "Meta Tags\r",
        "Scanner, evaluator and variable store",
        "",
        "",
        "Objects\n",
        "",
        "Handlers\r",
        "Class files",
        "beanlink",
        "comlink",
        "",
        "",
        "Deployment\n",
        "",
        "Sites and Source Control\r",
        "Transfers to deployment sites",
        "",
        "",
        "Dialogs\n",
        "",
        "Options and Tips\r",
        "Option pages and the tip of the day",
        "",
        "",
        "Thanks for using Corvane Studio 5.5",
        "",
        "",
        "Walk the room with the arrow keys; Escape closes it.",
        "",
        "",
        "",
    };
    return lines;
}

// Separators go only between lines, but the list ends in three empty lines, so the text ends in
// three separators. The style markers stay in: "Shell\r" is followed by its carriage return and
// then the separator.
std::string CreditText(char separator) {
    std::string text;
    const std::vector<std::string>& lines = CreditLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += lines[i];
    }
    return text;
}

}  // namespace corvane::dialogs
