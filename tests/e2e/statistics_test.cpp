// --stats and --cost-map: the counts and the map come beside the same picture, the map counts
// work (so it is the same on any thread count), and names that would lose a file are refused.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

const std::string Scene = std::string(RAY_SCENES_DIR) + "/glass_and_mirrors.ray";

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramResult ray(const TempDir& dir, std::vector<std::string> arguments) {
    return runProgram(RAY_BINARY, arguments, dir.path());
}

}  // namespace

TEST(Statistics, CountsAndMapBesideTheSamePicture) {
    TempDir dir;
    const ProgramResult plain = ray(dir, {"-w", "96", "-r", "3", Scene, "plain.png"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const ProgramResult counted = ray(dir, {"-w", "96", "-r", "3", "--stats", "--cost-map",
                                            "cost.png", Scene, "counted.png"});
    ASSERT_EQ(counted.exitCode, 0) << counted.err;
    EXPECT_EQ(bytesOf(dir.path() / "counted.png"), bytesOf(dir.path() / "plain.png"));

    // Standard output keeps its one line; the rest goes to standard error.
    EXPECT_TRUE(counted.out.starts_with("total time = ")) << counted.out;
    EXPECT_EQ(counted.out.find('\n'), counted.out.size() - 1);
    for (const char* line : {"Cost map: work per pixel (node visits and object tests), 0 (violet) to ",
                             "Render statistics\n", "  camera rays ", "  reflected rays ",
                             "  refracted rays ", "  shadow rays ", "  nearest-hit queries ",
                             "  hits ", "  BSP node visits ", "  BSP leaves visited ",
                             "  object tests ", "  subdivisions ", "  scene reading ",
                             "  texture loading ", "  tree build ", "  render ",
                             "  image write ", "  peak memory after load ", "  peak memory "}) {
        EXPECT_NE(counted.err.find(line), std::string::npos) << line << "\n" << counted.err;
    }

    // The map has the picture's size and counts work, not time: the same on any thread count.
    const ProgramResult again = ray(dir, {"-w", "96", "-r", "3", "-t", "3", "--cost-map=other.png",
                                          Scene, "again.png"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string map = bytesOf(dir.path() / "cost.png");
    EXPECT_EQ(bytesOf(dir.path() / "other.png"), map);
    // A PNG's width and height are the big-endian words at bytes 16 and 20.
    const auto word = [](const std::string& png, int at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    const std::string picture = bytesOf(dir.path() / "plain.png");
    ASSERT_GT(map.size(), 24u);
    EXPECT_EQ(word(map, 16), word(picture, 16));
    EXPECT_EQ(word(map, 20), word(picture, 20));
}

// Names that would lose a file, and options that cannot be honoured.
TEST(Statistics, RefusalsWriteNothing) {
    TempDir dir;
    const std::filesystem::path scene = dir.write("scene.ray", bytesOf(Scene));
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--cost-map"}, "Missing value for option '--cost-map'.\n"},
        {{"--cost-map", "out.png", "scene.ray", "out.png"},
         "The cost map 'out.png' is the output 'out.png': choose another name.\n"},
        {{"--cost-map=./scene.ray", "scene.ray", "out.png"},
         "The cost map './scene.ray' is the scene file 'scene.ray': choose another name.\n"},
        {{"--cost-map", "-a", "scene.ray", "out.png"}, "Missing value for option '--cost-map'.\n"},
        {{"--stats=no", "scene.ray", "out.png"}, "Unknown option '--stats=no'.\n"},
        {{"--help=x"}, "Unknown option '--help=x'.\n"},
        {{"-i", "--stats", "scene.ray"},
         "--stats and --cost-map describe a render: they cannot be used with -i.\n"},
        {{"-m", "out.png", "--cost-map", "map.png", "band.png"},
         "--stats and --cost-map describe a render: they cannot be used with -m.\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = ray(dir, c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "map.png"));
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(bytesOf(scene), bytesOf(Scene));
}
