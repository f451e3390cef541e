// The cutoff for faint secondary rays, and the warning for deep renders that go without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// A glass ball over a mirror floor: every hit on the ball both reflects and refracts.
const char* const GlassScene = R"(QOV-raytracer 1.1
camera { position = (0, 1, 5); viewdir = (0, -0.2, -1); updir = (0, 1, 0); }
point_light { position = (2, 4, 3); colour = (1, 1, 1); }
translate(0, 1, 0, sphere { material = { specular = (0.8, 0.8, 0.8); shininess = 60;
    reflective = (0.1, 0.1, 0.1); transmissive = (0.9, 0.9, 0.9); index = 1.5; } })
rotate(1, 0, 0, -1.5708, scale(20, square { material = { diffuse = (0.3, 0.3, 0.6);
    reflective = (0.5, 0.5, 0.5); } }))
)";

ProgramResult ray(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram(RAY_BINARY, args, dir.path());
}

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string DeepWarning =
    "Warning: recursion level 21 with surfaces that both reflect and refract: the rays traced "
    "can double with each level, so this render may take very long. A cutoff (--cutoff 0.004) "
    "stops rays that add less than that to a pixel.\n";

}  // namespace

// Off by default: no option and a cutoff of 0 give the picture of before, byte for byte; a
// cutoff changes pixels by at most what the rays it drops could add.
TEST(Cutoff, ZeroIsNoCutoffAndASmallOneChangesLittle) {
    TempDir dir;
    dir.write("glass.ray", GlassScene);
    for (const auto& args : {std::vector<std::string>{"-w", "40", "-r", "6", "glass.ray", "a.png"},
                             {"-w", "40", "-r", "6", "--cutoff", "0", "glass.ray", "b.png"},
                             {"-w", "40", "-r", "6", "--cutoff=0.004", "glass.ray", "c.png"}}) {
        const ProgramResult run = ray(dir, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(readBytes(dir.path() / "a.png"), readBytes(dir.path() / "b.png"));
    const auto full = readImage((dir.path() / "a.png").string());
    const auto cut = readImage((dir.path() / "c.png").string());
    ASSERT_TRUE(full && cut);
    int largest = 0;
    for (int i = 0; i < full->width * full->height * 3; ++i) {
        largest = std::max(largest, std::abs(full->pixels[i] - cut->pixels[i]));
    }
    EXPECT_LE(largest, 2);
}

// Depth 1000 among glass and facing mirrors finishes with a cutoff: without one the rays of a
// pixel double at each glass hit (depth 80 takes seconds already, 1000 would never end).
TEST(Cutoff, MakesTheDeepestGlassRenderFinite) {
    TempDir dir;
    const std::string scene = std::string(RAY_SCENES_DIR) + "/glass_and_mirrors.ray";
    const ProgramResult run =
        ray(dir, {"-w", "32", "-r", "1000", "--cutoff", "0.004", scene, "deep.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir.path() / "deep.png"));
}

TEST(Cutoff, DeepBranchingRendersWithoutOneAreWarnedOfOnce) {
    TempDir dir;
    dir.write("glass.ray", GlassScene);
    dir.write("mirror.ray", R"(QOV-raytracer 1.1
camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }
sphere { material = { reflective = (0.9, 0.9, 0.9); diffuse = (0.2, 0.2, 0.2); } }
)");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-w", "4", "-r", "21", "glass.ray", "o.png"}, DeepWarning},
        {{"-w", "4", "-r", "20", "glass.ray", "o.png"}, ""},
        {{"-w", "4", "-r", "21", "--cutoff", "0.001", "glass.ray", "o.png"}, ""},
        {{"-w", "4", "-r", "40", "mirror.ray", "o.png"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramResult run = ray(dir, c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Cutoff, RefusesWhatIsNotANumberOfZeroOrMore) {
    TempDir dir;
    dir.write("glass.ray", GlassScene);
    for (const std::string value : {"-1", "abc", "0.1x", "nan", "inf"}) {
        SCOPED_TRACE(value);
        const ProgramResult run = ray(dir, {"--cutoff=" + value, "glass.ray", "o.png"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Invalid cutoff '" + value +
                               "': give a number of 0 or more (0 traces every ray).\n");
        EXPECT_FALSE(fs::exists(dir.path() / "o.png"));
    }
    const ProgramResult missing = ray(dir, {"--cutoff"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.starts_with("Missing value for option '--cutoff'.\n")) << missing.err;
}
