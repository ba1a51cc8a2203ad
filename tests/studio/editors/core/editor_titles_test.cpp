// Editor frame titles: the mark of an unsaved edit sits once right after the file title, never
// in a title that names no file; titles name the file, the class file's method and the action.

#include "studio/editors/core/editor_titles.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/editors/core/frame_sizes.h"

namespace {

TEST(EditorTitles, ModifiedMarkGoesOnceAfterTheFileTitle) {
    struct Case {
        const char* title;
        const char* marked;
    };
    const Case cases[] = {
        {"orders.zaf : Search1", "orders.zaf * : Search1"},
        {"orders.zaf * : Search1", "orders.zaf * : Search1"},
        {"shop.zcf : Login : Assign1", "shop.zcf * : Login : Assign1"},
        {"shop.zcf * : Login : Assign1", "shop.zcf * : Login : Assign1"},
        // An action whose name ends like the mark still gets the file's mark.
        {"orders.zaf : Total *", "orders.zaf * : Total *"},
        // No file title: nothing to mark.
        {"Search1", "Search1"},
        {"Total *", "Total *"},
        {"", ""},
        // The root entry of a class file starts with the separator.
        {" : Method Definition", " * : Method Definition"},
    };
    for (const Case& c : cases) {
        CString title(c.title);
        MarkEditorTitleModified(title);
        EXPECT_EQ(std::string(title), c.marked) << c.title;
        // Further edits leave exactly the one mark.
        MarkEditorTitleModified(title);
        EXPECT_EQ(std::string(title), c.marked) << c.title;
    }
}

TEST(EditorTitles, TitleNamesFileMethodAndAction) {
    struct Case {
        const char* document;
        const char* method;
        const char* action;
        const char* title;
    };
    const Case cases[] = {
        {"", "", "Search1", "Search1"},
        {"", "Login", "Search1", "Search1"},
        {"orders.zaf", "", "Search1", "orders.zaf : Search1"},
        {"shop.zcf", "Login", "Assign1", "shop.zcf : Login : Assign1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ComposeEditorTitle(c.document, c.method, c.action)), c.title)
            << c.action;
    }
    EXPECT_EQ(std::string(RootEntryEditorName(FALSE)), "Application File Properties");
    EXPECT_EQ(std::string(RootEntryEditorName(TRUE)), " : Method Definition");
}

TEST(FrameSizes, LargeFontsGrowTrackingSizesByAQuarter) {
    struct Case {
        CPoint stored;
        CPoint given;
        BOOL largeFont;
        CPoint expected;
    };
    const Case cases[] = {
        {{10, 20}, {200, 100}, TRUE, {250, 125}},
        {{10, 20}, {200, 100}, FALSE, {200, 100}},
        // -1 keeps the frame's own value, with either font.
        {{10, 20}, {-1, 100}, TRUE, {10, 125}},
        {{10, 20}, {201, -1}, FALSE, {201, 20}},
        {{10, 20}, {-1, -1}, TRUE, {10, 20}},
        // Truncated toward zero.
        {{0, 0}, {7, 3}, TRUE, {8, 3}},
        {{0, 0}, {0, 1}, TRUE, {0, 1}},
    };
    for (const Case& c : cases) {
        CPoint stored = c.stored;
        ApplyTrackingSize(stored, c.given, c.largeFont);
        EXPECT_EQ(stored.x, c.expected.x) << c.given.x << "," << c.given.y;
        EXPECT_EQ(stored.y, c.expected.y) << c.given.x << "," << c.given.y;
    }
}

}  // namespace
