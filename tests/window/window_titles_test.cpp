/*
 * Checks the window titles: the control window shows the scene's file name or that none is loaded,
 * and a running render puts its percentage in front of the title.
 */
#include "window/window_titles.h"

#include <gtest/gtest.h>

// The loaded flag decides first: without it the path is ignored, even when it names a file.
TEST(ControlWindowTitle, NamesTheFileAfterTheLastSlash) {
    struct Case {
        const char* path;
        bool loaded;
        const char* title;
    } cases[] = {
        {"/home/u/scenes/spheres.ray", true, "Ray <spheres.ray>"},
        {"spheres.ray", true, "Ray <spheres.ray>"},
        {"a\\b/c\\d.ray", true, "Ray <c\\d.ray>"},  // the chooser gives "/" separators only
        {"/home/u/scenes/spheres.ray", false, "Ray <Not Loaded>"},
        {"", false, "Ray <Not Loaded>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(controlWindowTitle(c.path, c.loaded), c.title);
    }
}

// The prefix stays at both ends of the range, 0 and 100.
TEST(RenderProgress, TitleShowsPercentBeforeTheTitle) {
    EXPECT_EQ(progressTitle(40, "Rendered Image"), "(40%) Rendered Image");
    EXPECT_EQ(progressTitle(100, "Rendered Image"), "(100%) Rendered Image");
    EXPECT_EQ(progressTitle(0, "50% off"), "(0%) 50% off");  // the title is not a format
}
