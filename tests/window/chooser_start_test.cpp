/*
 * Checks what a file chooser starts from: the absolute folder of the current scene file, and an
 * image name derived from the scene's name.
 */
#include "window/chooser_start.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ChooserStart, FolderOfAFileIsAbsolute) {
    // The expected folders are built from the working folder at run time, so the test does not
    // depend on where it is started.
    const fs::path here = fs::current_path();
    EXPECT_EQ(folderOf("/home/u/scenes/showcase.ray"), "/home/u/scenes");
    EXPECT_EQ(folderOf("showcase.ray"), here.string());
    EXPECT_EQ(folderOf("scenes/showcase.ray"), (here / "scenes").string());
    EXPECT_EQ(folderOf(""), here.string());  // no scene file yet: the working folder
}

TEST(ChooserStart, ImageNameIsTheSceneNameAsPng) {
    struct Case {
        const char* scene;
        const char* image;
    } cases[] = {
        {"/home/u/scenes/showcase.ray", "showcase.png"},
        {"showcase.ray", "showcase.png"},
        {"two.dots.ray", "two.dots.png"},  // only the last extension goes
        {"/home/u/noextension", "noextension.png"},
        {"", ""},  // no scene file: no name proposed
    };
    // An empty scene name must stay empty and not turn into a bare ".png".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(imageNameFor(c.scene), c.image);
    }
}
