/*
 * Checks that two paths compare equal when they reach one file on disk, whatever their spelling,
 * and differ otherwise, even with equal contents.
 */
#include "image/same_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace fs = std::filesystem;

TEST(SameFile, ComparesFilesNotNames) {
    TempDir dir;
    const fs::path scene = dir.path() / "t.ray";
    dir.write("t.ray", "scene");
    fs::create_hard_link(scene, dir.path() / "hard.ray");
    fs::create_symlink(scene, dir.path() / "soft.ray");
    // sub must exist for the path sub/../t.ray below to resolve.
    fs::create_directory(dir.path() / "sub");
    dir.write("other.ray", "scene");

    for (const fs::path& same :
         {scene, dir.path() / "." / "t.ray", dir.path() / "sub" / ".." / "t.ray",
          dir.path() / "hard.ray", dir.path() / "soft.ray"}) {
        EXPECT_TRUE(namesSameFile(same, scene)) << same;
    }
    // new.png is never created: a missing path gives false, not an error.
    for (const fs::path& other :
         {dir.path() / "other.ray", dir.path() / "new.png", dir.path() / "sub"}) {
        EXPECT_FALSE(namesSameFile(other, scene)) << other;
    }
}
