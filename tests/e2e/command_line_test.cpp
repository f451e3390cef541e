// The batch renderer's command line: options, messages on standard error and exit codes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/output_targets.h"
#include "support/run_program.h"

namespace {

const char* const Scene = R"(QOV-raytracer 1.1
camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }
scale(20, square { material = { emissive = (0.25, 0.5, 0.75); } })
)";

std::string usage(int depth = 0, int width = 150) {
    return std::string("usage: ") + RAY_BINARY + " [options] [input.ray output.bmp]\n" +
           "  -r <#>      set recursion level (default " + std::to_string(depth) + ")\n" +
           "  -w <#>      set output image width (default " + std::to_string(width) + ")\n" +
           "  -b          enable BSP tree acceleration (default)\n"
           "  -B          disable BSP tree acceleration\n"
           "  -a          enable antialiasing\n"
           "  -A          disable antialiasing (default)\n"
           "  -t\t\t\tnumber of threads (default 10)\n"
           "  -h          display this help message\n"
           "  -y <#>-<#>  render only rows # to # (top row 0) as a band image\n"
           "  -i          print the image size (width height) and exit\n"
           "  -m <out>    stack the band images that follow into one image <out>\n";
}

ProgramResult ray(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram(RAY_BINARY, args, dir.path());
}

}  // namespace

TEST(CommandLine, OptionErrorsAndUsage) {
    TempDir dir;
    dir.write("in.ray", Scene);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-h"}, usage()},
        {{"-r", "3", "-w", "99", "-h"}, usage(3, 99)},
        {{"/h"}, usage()},
        {{"-x", "in.ray", "out.png"}, "Invalid argument: '120'.\n" + usage()},
        {{"-", "in.ray", "out.png"}, "Invalid argument: '0'.\n" + usage()},
        {{"-:", "in.ray", "out.png"}, "Invalid argument: '58'.\n" + usage()},
        {{"in.ray"}, "no input and/or output name.\n"},
        {{"-a"}, "no input and/or output name.\n"},
        {{"-w", "64"}, "no input and/or output name.\n"},
        {{"-r", "-b", "in.ray", "out.png"}, "Missing value for option '-r'.\n" + usage()},
        {{"in.ray", "out.png", "-w"}, ""},  // options after the names are not scanned
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        const ProgramResult r = ray(dir, c.args);
        if (c.err.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "-w"));
}

TEST(CommandLine, RenderReportsTimeAndWritesPngWhateverTheName) {
    TempDir dir;
    dir.write("in.ray", Scene);
    const ProgramResult r = ray(dir, {"-w", "8", "/a", "in.ray", "out.jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("total time = ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 9), " seconds\n");
    std::ifstream file(dir.path() / "out.jpg", std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(CommandLine, FailuresWriteNothing) {
    TempDir dir;
    dir.write("in.ray", Scene);
    dir.write("bad.ray", "QOV-raytracer 1.1\nsphere { colour = (1, 1, 1); }\n");
    std::filesystem::create_directory(dir.path() / "locked");
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"missing.ray", "out.png"},
         "Error: couldn't read scene file missing.ray\nUnable to load ray file 'missing.ray'\n"},
        {{".", "out.png"}, "Error: couldn't read scene file .\nUnable to load ray file '.'\n"},
        {{"bad.ray", "out.png"},
         "# sphere { colour = (1, 1, 1); }\n\n           ^\n"
         "Line 2: syntax error: Expected: sphere attributes\n\n"
         "Unable to load ray file 'bad.ray'\n"},
        {{"in.ray", "no/such/dir/out.png"}, "Unable to write image file 'no/such/dir/out.png'.\n"},
        {{"-w", "0", "in.ray", "out.png"},
         "Cannot render an image of width 0: the width must be at least 1.\n"},
        {{"-w-5", "in.ray", "out.png"},
         "Cannot render an image of width -5: the width must be at least 1.\n"},
        {{"-w", "99999999999", "in.ray", "out.png"},
         "Cannot render an image of 2147483647 x 2147483647 pixels: it is too large.\n"},
        {{"-r", "100000", "in.ray", "out.png"},
         "Recursion level 100000 is too deep: at most 1000 is supported.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const ProgramResult r = ray(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
    }
    if (getuid() != 0) {  // root may write anywhere
        const ProgramResult r = ray(dir, {"in.ray", "locked/out.png"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
    }
}

// Every kind of output target through the program: links are followed, devices and pipes are
// written in place, a replaced file keeps its permissions, and a failure is the usual message.
TEST(CommandLine, OutputTargetsAreWrittenWithoutHarm) {
    for (const OutputTarget& row : outputTargets()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("in.ray", Scene);
        PreparedOutputTarget target(row, dir.path());
        const ProgramResult r = ray(dir, {"-w", "8", "in.ray", row.output});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, row.succeeds ? 0 : 1);
        EXPECT_EQ(r.err, row.succeeds ? "" : "Unable to write image file '" + row.output + "'.\n");
        target.check(r.exitCode == 0);
    }
}
