// Hostile input through the real program: every case ends in a clear message or a good image,
// with exit code 0 or 1 and never a signal, and nothing is written on failure.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

// Runs the renderer on a table of damaged, extreme or contradictory inputs and checks how each run
// ends. Small builders produce the scene texts and a PNG header that is well formed but has
// nothing behind it. Each row then gets a fresh folder stocked with the same bad textures and an
// unwritable subfolder, the program runs there, and its signal, exit code, error text and output
// file are compared with the row.
const std::string Head = "QOV-raytracer 1.1\n";
const std::string Camera =
    "camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }\n";

std::string repeat(const std::string& text, int count) {
    std::string result;
    result.reserve(text.size() * count);
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// Computes the CRC-32 that PNG chunks carry, one bit at a time and without a table. The register
// starts as all ones and is inverted at the end, as the PNG format requires.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores integers with the most significant byte first: 100000 is 0x000186A0 and becomes the
// bytes 00 01 86 A0. Shifting keeps this independent of the machine's byte order.
std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG whose header claims 100000 x 100000 pixels, followed by no image data.
std::string hugePngHeader() {
    // The length 5 is passed explicitly because the literal holds NUL bytes; without it the string
    // would end after two bytes and the header would be malformed.
    const std::string ihdr = std::string("IHDR") + bigEndian(100000) + bigEndian(100000) +
                             std::string("\x08\x02\x00\x00\x00", 5);
    // The length field counts only the chunk's data, 4 + 4 + 5 = 13 bytes, while the checksum also
    // covers the type "IHDR". The result is 8 + 4 + 17 + 4 = 33 bytes long.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
}

// The fixed seed makes the garbage the same in every run, so a failure can be repeated. The cast
// keeps the low eight bits of each number.
std::string randomBytes(std::size_t n) {
    std::mt19937 rng(1234);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    return bytes;
}

std::string texturedScene(const std::string& file) {
    return Head + Camera + "square { material = { diffuse = map(\"" + file + "\"); } }\n";
}

// Two facing mirrors filling the view of a camera between them.
const std::string Mirrors =
    Head + Camera +
    "material = { reflective = (0.9, 0.9, 0.9); emissive = (0.01, 0, 0); }\n"
    "translate(0, 0, -1, scale(100, square { }))\n"
    "translate(0, 0, 6, scale(100, square { }))\n";

// One row of the table, filled by position, so the order of the members matters. Only the output
// name may be left out of a row.
struct Case {
    const char* name;
    std::string scene;              // written to in.ray
    std::vector<std::string> args;  // before the two file names
    int exitCode;                   // expected
    std::string errContains;  // expected part of standard error; with exit 0 its start (empty:
                              // no output)
    std::string output = "out.png";  // the output name
};

using std::filesystem::perms;
// Mode 0555: everyone may list and enter, nobody may write.
constexpr perms ReadAndEnter = perms::owner_read | perms::owner_exec | perms::group_read |
                               perms::group_exec | perms::others_read | perms::others_exec;

// Runs the program in `dir`; as root, as the user nobody instead, so that permissions apply.
ProgramResult runUnprivileged(const TempDir& dir, const std::vector<std::string>& args) {
    if (getuid() != 0) {
        return runProgram(RAY_BINARY, args, dir.path());
    }
    // The build folder may be out of nobody's reach: run a copy from the test folder.
    const std::filesystem::path copy = dir.path() / "ray";
    std::filesystem::copy_file(RAY_BINARY, copy);
    // The other user must be able to enter this folder to reach the program and in.ray.
    std::filesystem::permissions(dir.path(), ReadAndEnter);
    std::filesystem::permissions(copy, ReadAndEnter);
    // Clearing the supplementary groups matters as well: a group kept from root could still grant
    // access that the new user and group ids do not.
    std::vector<std::string> setprivArgs = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                            copy.string()};
    // setpriv takes its own options first, then the program; what follows the program's path is
    // handed to the renderer.
    setprivArgs.insert(setprivArgs.end(), args.begin(), args.end());
    return runProgram("/usr/bin/setpriv", setprivArgs, dir.path());
}

}  // namespace

TEST(HostileInput, Table) {
    const Case cases[] = {
        {"binary garbage", randomBytes(4096), {}, 1, "syntax error"},
        {"empty file", "", {}, 1, "QOV-raytracer expected, EOF found instead!"},
        {"10 MB comment line",
         Head + "// " + std::string(10 << 20, 'x') + "\n" + Camera,
         {},
         0,
         ""},
        {"nesting 100,000 deep",
         Head + repeat("{ ", 100000) + repeat("} ", 100000),
         {},
         1,
         "nested too deeply"},
        {"transforms 100,000 deep",
         Head + repeat("translate(1, 0, 0, ", 100000) + "sphere { }" + repeat(")", 100000),
         {},
         1,
         "nested too deeply"},
        // Objects that cannot be seen: a warning, and the picture without them.
        {"1e999 and -1e999",
         Head + Camera + "translate(1e999, -1e999, 0, sphere { })\n",
         {},
         0,
         "Warning: line 3: this transform has numbers that are not finite, so the objects "
         "inside it cannot be seen.\n"},
        {"1e-400",
         Head + Camera + "scale(1e-400, sphere { })\n",
         {},
         0,
         "Warning: line 3: this transform is singular (a scale of 0), so the objects inside it "
         "cannot be seen.\n"},
        {"infinite minus infinite",
         Head + Camera +
             "transform((1e999, 0, 0, 0), (0, -1e999, 0, 0), "
             "(0, 0, 1, 0), (0, 0, 0, 1), box { })\n",
         {},
         0,
         "Warning: line 3: this transform has numbers that are not finite"},
        // Cameras that cannot see are refused where the file says so.
        {"camera looking along updir",
         Head + "camera { position = (0, 5, 0); look_at = (0, 0, 0);\n  updir = (0, -1, 0); }\n",
         {},
         1,
         "Line 3: syntax error: the view direction is parallel to updir; give another "
         "updir\n"},
        {"fov 0", Head + "camera { fov = 0 }\n", {}, 1, "syntax error: fov is 0 degrees"},
        {"aspectratio -2",
         Head + "camera { aspectratio = -2 }\n",
         {},
         1,
         "syntax error: aspectratio is -2"},
        {"face index 1e30",
         Head + "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); "
                "faces = ((1e30, 1, 2)); }\n",
         {},
         1,
         "Parser: fatal exception Bad face in trimesh: (1e+30, 1, 2)"},
        {"face index -0.5 truncates to 0",
         Head + Camera +
             "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); "
             "faces = ((-0.5, 1, 2)); }\n",
         {},
         0,
         ""},
        {"face index of infinity",
         Head + "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); "
                "faces = ((0, 1e999, 2)); }\n",
         {},
         1,
         "Bad face in trimesh: (0, inf, 2)"},
        {"truncated texture",
         texturedScene("truncated.png"),
         {},
         1,
         "Texture mapping exception: Unable to load texture map"},
        {"zero-length texture", texturedScene("empty.png"), {}, 1, "Unable to load texture map"},
        {"texture that is a directory",
         texturedScene("folder.png"),
         {},
         1,
         "Unable to load texture map"},
        {"PNG claiming 100000 x 100000",
         texturedScene("huge.png"),
         {},
         1,
         "Unable to load texture map"},
        {"output in a missing folder",
         Head + Camera,
         {},
         1,
         "Unable to write image file",
         "missing/out.png"},
        {"output in a folder without write permission",
         Head + Camera,
         {},
         1,
         "Unable to write image file",
         "locked/out.png"},
        {"output under a regular file",
         Head + Camera,
         {},
         1,
         "Unable to write image file",
         "in.ray/out.png"},
        {"width 0", Head + Camera, {"-w", "0"}, 1, "width must be at least 1"},
        {"width -5", Head + Camera, {"-w-5"}, 1, "width must be at least 1"},
        {"width 1,000,000", Head + Camera, {"-w", "1000000"}, 1, "too large"},
        {"width beyond int", Head + Camera, {"-w", "99999999999999999999"}, 1, "too large"},
        {"height rounding to 0",
         Head + "camera { aspectratio = 1000; }\n",
         {"-w", "10"},
         1,
         "it has no rows"},
        {"0 threads", Head + Camera, {"-t", "0", "-w", "4"}, 1, "at least 1"},
        {"-1 threads", Head + Camera, {"-t-1", "-w", "4"}, 1, "at least 1"},
        {"10,000 threads", Mirrors, {"-t", "10000", "-w", "4"}, 0, ""},
        {"depth 1,000 between mirrors", Mirrors, {"-r", "1000", "-w", "4", "-t", "2"}, 0, ""},
        {"depth 100,000 between mirrors", Mirrors, {"-r", "100000", "-w", "4"}, 1, "too deep"},
    };

    for (const Case& c : cases) {
        // Names the row in each failure message. The checks below are EXPECTs, so a failing row
        // does not stop the later ones.
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer cannot map this many threads: a limit of the tool, not the program.
        if (std::string(c.name) == "10,000 threads") {
            // The row is found by its name, so renaming it in the table means changing the
            // comparison too.
            continue;
        }
#endif
        // A new folder for each row: an out.png left by an earlier row would otherwise upset the
        // check for a written file.
        TempDir dir;
        dir.write("in.ray", c.scene);
        const std::string png = hugePngHeader();
        // 8 signature bytes, 4 of length, 4 of type and 4 of width make 20, so the file breaks off
        // just before the height.
        dir.write("truncated.png", png.substr(0, 20));
        dir.write("empty.png", "");
        dir.write("huge.png", png);
        // A folder with an image's name: the path exists but cannot be read as a file.
        std::filesystem::create_directory(dir.path() / "folder.png");
        std::filesystem::create_directory(dir.path() / "locked");
        std::filesystem::permissions(dir.path() / "locked", ReadAndEnter);

        std::vector<std::string> args = c.args;
        args.push_back("in.ray");
        args.push_back(c.output);
        // Only the rows that write to locked/ depend on permission bits, which do not hold root
        // back.
        const ProgramResult r = c.output.starts_with("locked/")
                                    ? runUnprivileged(dir, args)
                                    : runProgram(RAY_BINARY, args, dir.path());
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.substr(0, 300);
        // For in.ray/out.png, whose parent is a regular file, exists() returns false and does not
        // throw.
        const bool written = std::filesystem::exists(dir.path() / c.output);
        if (c.exitCode == 0) {
            // Compares only the beginning of the error text. For an empty expectation this
            // compares two empty strings and passes, so the next check is the one that demands
            // silence.
            EXPECT_EQ(r.err.substr(0, c.errContains.size()), c.errContains);
            EXPECT_EQ(r.err.empty(), c.errContains.empty()) << r.err.substr(0, 300);
            EXPECT_TRUE(written);
        } else {
            // The text may stand anywhere in the output. An empty expectation would match
            // everything, so a failing row needs a text of its own.
            EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err.substr(0, 300);
            EXPECT_FALSE(written);
        }
    }
}
