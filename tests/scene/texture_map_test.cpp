#include "scene/texture_map.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A 2 x 2 pixmap written by hand into a fresh temp directory. The file stores the top row first:
// top-left blue, top-right white, bottom-left red, bottom-right (0, 51, 102).
class TextureMapTest : public testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("ray_texture_map_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "quad.ppm").string();
        std::ofstream(path) << "P3\n2 2\n255\n0 0 255  255 255 255\n255 0 0  0 51 102\n";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    std::string path;

    const Vec3 red{1, 0, 0};
    const Vec3 teal{0, 0.2, 0.4};
    const Vec3 blue{0, 0, 1};
    const Vec3 white{1, 1, 1};
};

TEST_F(TextureMapTest, LoadsPixelsBottomRowFirst) {
    const TextureMap map(path);
    EXPECT_EQ(map.fileName, path);
    EXPECT_EQ(map.width, 2);
    EXPECT_EQ(map.height, 2);
    expectNear(map.texel(0, 0), red);
    expectNear(map.texel(1, 0), teal);
    expectNear(map.texel(0, 1), blue);
    expectNear(map.texel(1, 1), white);
}

TEST_F(TextureMapTest, TexelClampsToLastColumnAndRow) {
    const TextureMap map(path);
    expectNear(map.texel(2, 0), teal);
    expectNear(map.texel(0, 7), blue);
    expectNear(map.texel(5, 5), white);
}

TEST_F(TextureMapTest, SampleCornersAreUnblended) {
    const TextureMap map(path);
    expectNear(map.sample(0, 0), red);
    expectNear(map.sample(0.5, 0.5), white);  // exactly on pixel (1, 1)
    expectNear(map.sample(1, 1), white);      // clamped to the last column and row
    expectNear(map.sample(0.5, 0), teal);
    expectNear(map.sample(0, 0.5), blue);
}

TEST_F(TextureMapTest, SampleBlendsBilinearly) {
    const TextureMap map(path);
    // X = 0.5, Y = 0.25: weights 0.5 * 0.25 on the top pair and 0.5 * 0.75 on the bottom pair.
    const Vec3 expected = white * (0.5 * 0.25) + blue * ((1 - 0.5) * 0.25) +
                          teal * ((1 - 0.25) * 0.5) + red * ((1 - 0.25) * (1 - 0.5));
    expectNear(map.sample(0.25, 0.125), expected);
}

TEST_F(TextureMapTest, UnloadableFileThrowsWithItsNameAndWhy) {
    std::ofstream((dir / "broken.png").string()) << "not a png";
    const std::string missing = (dir / "missing.png").string();
    const std::string broken = (dir / "broken.png").string();
    const std::pair<std::string, std::string> cases[] = {
        {missing, "No file was found at '" + missing + "'."},
        {broken, "'broken.png' is not a PNG file: it holds text."},
        {"http://example.com/a.png",
         "No file was found at '" +
             (std::filesystem::current_path() / "http:/example.com/a.png").string() + "'."}};
    for (const auto& [name, reason] : cases) {
        try {
            TextureMap map(name);
            ADD_FAILURE() << "loaded " << name;
        } catch (const TextureMapException& e) {
            EXPECT_EQ(e.message(), "Unable to load texture map '" + name + "'. " + reason);
        }
    }
}

// A few hundred bytes declaring a picture of 4101 x 63949 pixels, whose data soon ends: refused,
// with the reason after the usual message, instead of becoming a grey texture of 750 MiB.
TEST_F(TextureMapTest, FileCutShortThrowsWithTheReason) {
    std::ifstream stored(RAY_FUZZ_DIR "/image_regressions/texture-bomb.jpg", std::ios::binary);
    ASSERT_TRUE(stored);
    stored.get();  // the fuzz input's first byte picks the extension; the file follows
    const std::string name = (dir / "bomb.jpg").string();
    std::ofstream(name, std::ios::binary) << stored.rdbuf();
    try {
        TextureMap map(name);
        ADD_FAILURE() << "loaded a " << map.width << " x " << map.height << " texture";
    } catch (const TextureMapException& e) {
        EXPECT_EQ(e.message(), "Unable to load texture map '" + name +
                                   "'. The file is cut short: its data ends before its last row "
                                   "of the 4101 x 63949 pixels it declares.");
    }
}

}  // namespace
