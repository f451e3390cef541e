// --accel: Embree's structure gives the BSP tree's picture, bad values are refused, and the
// --stats table names the structure that answered (the last of --accel, -b and -B wins).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

// The program runs inside a temporary folder, where a bare scene name would not be found, so the
// path goes through RAY_SCENES_DIR.
const std::string Scene = std::string(RAY_SCENES_DIR) + "/glass_and_mirrors.ray";

// Read in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, which is why the tests assert both exit codes before they compare two files.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary folder is the working directory, so a relative output name such as tree.png lands
// where the tests look for it.
ProgramResult ray(const TempDir& dir, const std::vector<std::string>& arguments) {
    return runProgram(RAY_BINARY, arguments, dir.path());
}

// Whether this build has Embree: it says so when asked for it.
bool embreeBuiltIn() {
    // With -i the program only prints the picture's size, so the probe needs no output name.
    TempDir dir;
    const ProgramResult r = ray(dir, {"--accel", "embree", "-i", Scene});
    // Only this one message counts as a build without Embree. After any other failure the tests
    // still run and report it, instead of being skipped.
    return r.err.find("built without Embree") == std::string::npos;
}

// The --stats table's line naming the structure.
std::string accelerationLine(const std::string& err) {
    // An empty result means the table has no such line. If the line is the last one and has no
    // newline, find gives npos, and substr then simply stops at the end of the text.
    const std::size_t at = err.find("  acceleration ");
    return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

}  // namespace

TEST(AccelOption, EmbreeGivesTheTreesPictureByteForByte) {
    if (!embreeBuiltIn()) {
        GTEST_SKIP() << "built without Embree";
    }
    TempDir dir;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-w", "80", "-r", "4"},
          std::vector<std::string>{"-w", "64", "-r", "3", "-a", "-t", "3"}}) {
        // Both runs start from the same options, so the structure is the only difference between
        // the two pictures. The second set adds antialiasing and three threads.
        std::vector<std::string> tree = options, embree = options;
        tree.insert(tree.end(), {"-b", Scene, "tree.png"});
        embree.insert(embree.end(), {"--accel", "embree", Scene, "embree.png"});
        const ProgramResult a = ray(dir, tree);
        const ProgramResult b = ray(dir, embree);
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        EXPECT_EQ(bytesOf(dir.path() / "embree.png"), bytesOf(dir.path() / "tree.png"));
    }
}

// A camera so far away that its rays are not numbers: Embree would abort on them.
TEST(AccelOption, EmbreeRendersACameraAtTheEndOfTheNumbersAsTheTree) {
    if (!embreeBuiltIn()) {
        GTEST_SKIP() << "built without Embree";
    }
    TempDir dir;
    // Position and look_at lie 2e308 apart, more than the largest double of about 1.8e308, so
    // their difference overflows to infinity. The mirroring sphere and the box give both
    // structures something to be asked about.
    const std::string scene =
        dir.write("far_camera.ray",
                  "QOV-raytracer 1.1\n"
                  "camera { position = (1e308, 0, 0); look_at = (-1e308, 0, 0); }\n"
                  "directional_light { direction = (0, 0, -1); colour = (1, 1, 1); }\n"
                  "sphere { material = { diffuse = (1, 0, 0); reflective = (0.5, 0.5, 0.5); } }\n"
                  "translate(2, 0, 0, box { })\n")
            .string();
    const ProgramResult a = ray(dir, {"-w", "16", "-r", "2", "-b", scene, "tree.png"});
    const ProgramResult b =
        ray(dir, {"-w", "16", "-r", "2", "--accel", "embree", scene, "embree.png"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(bytesOf(dir.path() / "embree.png"), bytesOf(dir.path() / "tree.png"));
}

TEST(AccelOption, BadOrMissingValuesAreRefused) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The value may follow as its own argument or after an equals sign. An empty value counts as
    // missing, and names are case-sensitive: BSP is refused although bsp is valid.
    const Case cases[] = {
        {{"--accel", "kd", Scene, "out.png"},
         "Invalid acceleration structure 'kd': give bsp, embree or none.\n"},
        {{"--accel=", Scene, "out.png"}, "Missing value for option '--accel'.\n"},
        {{"--accel"}, "Missing value for option '--accel'.\n"},
        {{"--accel=BSP", Scene, "out.png"},
         "Invalid acceleration structure 'BSP': give bsp, embree or none.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramResult r = ray(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        // Only the start is compared, because more text may follow the message.
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
    }
}

TEST(AccelOption, StatisticsNameTheStructureTheLastOptionChose) {
    const bool embree = embreeBuiltIn();
    TempDir dir;
    struct Case {
        std::vector<std::string> options;
        const char* name;
        bool needsEmbree;
    };
    // The case without options pins the default, bsp. The pairs with -b, -B and --accel in
    // different orders show that position decides, not the kind of option.
    const Case cases[] = {
        {{}, "bsp", false},
        {{"--accel", "embree"}, "embree", true},
        {{"--accel=none"}, "none", false},
        {{"--accel", "embree", "-b"}, "bsp", true},
        {{"--accel", "embree", "-B"}, "none", true},
        {{"-B", "--accel", "embree"}, "embree", true},
        {{"-B", "--accel", "bsp"}, "bsp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        // Skips single cases rather than the whole test, so a build without Embree still checks
        // bsp and none.
        if (c.needsEmbree && !embree) {
            continue;
        }
        std::vector<std::string> args = {"-w", "16", "-r", "1", "--stats"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {Scene, "out.png"});
        const ProgramResult r = ray(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string line = accelerationLine(r.err);
        EXPECT_TRUE(line.ends_with(std::string(" ") + c.name)) << r.err;
        // The line is 38 characters long whichever name it ends with, so a short name such as bsp
        // needs three more spaces of padding than embree.
        EXPECT_EQ(line.size(), 2 + 22 + 14u) << line;
    }
}
