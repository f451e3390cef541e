// Every example scene in scenes/ loads and renders. The scenes say to render them from the
// repository root (scalar-channel texture maps are looked up from the working directory),
// so that is where the program runs.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Lists the stems of the regular .ray files directly inside RAY_SCENES_DIR and makes one
// parameterized test of each, which runs the renderer as a separate process and checks its exit
// code, error output and picture. The listing happens at run time, when the tests are registered,
// so a scene added to the folder gets its test without a change here.
std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(RAY_SCENES_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ray") {
            names.push_back(entry.path().stem().string());
        }
    }
    // A directory iterator promises no order; sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

class ExampleScene : public testing::TestWithParam<std::string> {};

}  // namespace

TEST(ExampleScenes, ShowcaseIsAmongThem) {
    const std::vector<std::string> names = sceneNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "showcase"), names.end());
}

TEST_P(ExampleScene, RendersWithoutComplaint) {
    // Gives the root only while RAY_SCENES_DIR has no trailing slash.
    const fs::path root = fs::path(RAY_SCENES_DIR).parent_path();
    TempDir out;
    const std::string image = (out.path() / "out.png").string();
    const ProgramResult r = runProgram(
        RAY_BINARY, {"-w", "32", "-r", "3", "scenes/" + GetParam() + ".ray", image}, root);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");

    const std::optional<Image> picture = readImage(image);
    ASSERT_TRUE(picture) << "no image written";
    EXPECT_EQ(picture->width, 32);
    const unsigned char* begin = picture->pixels.get();
    const unsigned char* end = begin + picture->width * picture->height * 3;
    EXPECT_TRUE(std::any_of(begin, end, [](unsigned char c) { return c != 0; }))
        << "the picture is entirely black";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ExampleScene, testing::ValuesIn(sceneNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The stem becomes part of the test name, where googletest accepts
                             // only letters, digits and underscores.
                             return info.param;
                         });
