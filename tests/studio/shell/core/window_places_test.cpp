// The first place of the properties window: against the workspace's tree on its docked side,
// below the menu bar and tool bars, and inside the screen.

#include "studio/shell/core/window_places.h"

#include <gtest/gtest.h>

namespace {

using corvane::shell::DockedSide;
using corvane::shell::PropertyWindowPlace;

TEST(WindowPlaces, ThePropertiesWindowLiesBesideTheTreeInsideTheScreen) {
    const CRect screen(0, 0, 1600, 1200);
    // The documents' area of a main window whose tree is docked at its right or left edge.
    const CRect documentsLeftOfTree(160, 190, 1250, 1050);
    const CRect treeOnTheRight(1250, 190, 1440, 1050);
    const CRect documentsRightOfTree(350, 190, 1440, 1050);
    const CRect treeOnTheLeft(160, 190, 350, 1050);
    const CSize size(420, 270);
    struct Case {
        const char* what;
        CRect documents;
        CRect tree;
        DockedSide side;
        CSize size;
        CRect screen;
        CPoint expected;
    };
    const Case cases[] = {
        {"tree on the right", documentsLeftOfTree, treeOnTheRight, DockedSide::kRight, size,
         screen, CPoint(830, 190)},
        {"tree on the left", documentsRightOfTree, treeOnTheLeft, DockedSide::kLeft, size, screen,
         CPoint(350, 190)},
        {"tree floating", documentsLeftOfTree, treeOnTheRight, DockedSide::kNone, size, screen,
         CPoint(830, 190)},
        {"tree along the bottom", documentsLeftOfTree, CRect(160, 900, 1440, 1050),
         DockedSide::kBottom, size, screen, CPoint(830, 190)},
        {"main window past the screen's left and top", CRect(-300, -40, 300, 500),
         CRect(-500, -40, -300, 500), DockedSide::kLeft, size, screen, CPoint(0, 0)},
        {"tree at the screen's right edge", CRect(1000, 900, 1500, 1190),
         CRect(1500, 900, 1600, 1190), DockedSide::kLeft, size, screen, CPoint(1180, 900)},
        {"window wider and taller than the screen", documentsLeftOfTree, treeOnTheRight,
         DockedSide::kRight, CSize(1700, 1300), screen, CPoint(0, 0)},
        {"work area below a panel", CRect(160, 10, 1250, 1050), treeOnTheRight,
         DockedSide::kRight, size, CRect(0, 30, 1600, 1200), CPoint(830, 30)},
    };
    for (const Case& c : cases) {
        const CPoint at = PropertyWindowPlace(c.documents, c.tree, c.side, c.size, c.screen);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
    }
}

}  // namespace
