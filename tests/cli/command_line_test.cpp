// The command line read into one render request, in process: what each option sets, and the
// exits (help, version, refusals) with their exact words.
#include "cli/command_line.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/option_table.h"

namespace {

// Parses `args` (after the program name "ray"); the arguments live as long as the object, since
// the result points into them.
class Parsed {
public:
    // The program name goes in before any pointer is taken: inserting can move the strings and
    // would leave earlier pointers dangling. For {"-i", "in.ray"} the parser gets a count of 3,
    // with "ray" at index 0.
    explicit Parsed(std::vector<std::string> args) : args_(std::move(args)) {
        args_.insert(args_.begin(), "ray");
        for (std::string& arg : args_) {
            argv_.push_back(arg.data());
        }
        result = parseCommandLine(static_cast<int>(argv_.size()), argv_.data());
    }
    ParsedCommandLine result;

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// Quotes each argument so that a failure trace shows where one ends, even if it is empty or
// contains spaces.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += "'" + arg + "' ";
    }
    return text;
}

// The expected usage text for a request with these two settings. The default arguments equal the
// parser's own defaults, so usage() fits a command line that changed neither before it exited.
std::string usage(int depth = 0, int width = 150) {
    RenderRequest shown;
    shown.depth = depth;
    shown.width = width;
    return usageText("ray", shown);
}

}  // namespace

TEST(ParseCommandLine, OptionsFillTheRequest) {
    const Parsed plain({"in.ray", "out.png"});
    ASSERT_FALSE(plain.result.exit);
    const CommandLine& line = plain.result.line;
    EXPECT_STREQ(line.inputPath, "in.ray");
    EXPECT_STREQ(line.outputPath, "out.png");
    EXPECT_EQ(line.request.width, 150);
    EXPECT_EQ(line.request.depth, 0);
    EXPECT_EQ(line.request.threads, 10);
    EXPECT_EQ(line.request.accel, Accel::Bsp);
    EXPECT_FALSE(line.request.antialias);
    EXPECT_FALSE(line.request.rows);
    EXPECT_FALSE(line.request.camera);
    EXPECT_FALSE(line.request.statistics);

    // Mixes the ways to give a value: attached (-r3), separate (-w 64), after a slash (/t2) and
    // after an equals sign (--cutoff=0.01). The "--" lets "-in.ray" stand as the input name
    // instead of being read as options.
    const Parsed every({"-r3", "-w", "64", "/t2", "-a", "-B", "-y", "2-5", "--stats",
                        "--cutoff=0.01", "--cost-map", "c.png", "--", "-in.ray", "out.png"});
    ASSERT_FALSE(every.result.exit) << every.result.exit->message;
    const RenderRequest& request = every.result.line.request;
    EXPECT_EQ(request.depth, 3);
    EXPECT_EQ(request.width, 64);
    EXPECT_EQ(request.threads, 2);
    EXPECT_TRUE(request.antialias);
    EXPECT_EQ(request.accel, Accel::None);
    ASSERT_TRUE(request.rows);
    EXPECT_EQ(request.rows->first, 2);
    EXPECT_EQ(request.rows->last, 5);
    EXPECT_TRUE(request.statistics);
    EXPECT_EQ(request.cutoff, 0.01);
    EXPECT_STREQ(every.result.line.costMapPath, "c.png");
    EXPECT_STREQ(every.result.line.inputPath, "-in.ray");

    // The later of -b, -B and --accel wins.
    EXPECT_EQ(Parsed({"-B", "-b", "in.ray", "o.png"}).result.line.request.accel, Accel::Bsp);
    // Bsp is also the default, so only a result of None shows that the long option took effect
    // after -b.
    EXPECT_EQ(Parsed({"-b", "--accel", "none", "in.ray", "o.png"}).result.line.request.accel,
              Accel::None);

    // With -i one name is enough; the same lone name without it is refused for want of an output
    // name.
    const Parsed size({"-w", "64", "-i", "in.ray"});
    ASSERT_FALSE(size.result.exit);
    EXPECT_TRUE(size.result.line.sizeOnly);
    EXPECT_STREQ(size.result.line.inputPath, "in.ray");

    const Parsed merge({"-m", "all.png", "a.png", "b.png"});
    ASSERT_FALSE(merge.result.exit);
    EXPECT_STREQ(merge.result.line.mergeOutput, "all.png");
    EXPECT_EQ(merge.result.line.bandImages, (std::vector<std::string>{"a.png", "b.png"}));
}

// The attributes are a camera block's, in either spelling of the option; the last of each
// attribute counts, as in a block, and a look_at replaces a viewdir.
TEST(ParseCommandLine, CameraAttributesAreReadAsACameraBlock) {
    // Three texts that must give the same block. The second has to be split at its first equals
    // sign only, since the attributes contain more, and its position (9, 9, 9) is replaced by (1,
    // 2, 5). The third takes fov from the first option, position and look_at from the second.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--camera", "position = (1, 2, 5); fov = 30; look_at = (0, 0, 0)", "a", "b"},
             {"--camera=position=(9,9,9) position = (1, 2, 5); fov = 30; look_at = (0, 0, 0);", "a",
              "b"},
             // A later --camera adds to the earlier ones.
             {"--camera", "position = (9, 9, 9); viewdir = (0, 0, -1); fov = 30",
              "--camera=look_at = (0, 0, 0); position = (1, 2, 5)", "a", "b"},
         }) {
        SCOPED_TRACE(joined(args));
        const Parsed parsed(args);
        ASSERT_FALSE(parsed.result.exit) << parsed.result.exit->message;
        const std::optional<CameraBlock>& camera = parsed.result.line.request.camera;
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->position);
        EXPECT_EQ(camera->position->x, 1);
        EXPECT_EQ(camera->position->y, 2);
        EXPECT_EQ(camera->position->z, 5);
        EXPECT_EQ(camera->fieldOfView, 30.0);
        EXPECT_EQ(camera->aim, CameraBlock::Aim::LookAt);
        // Attributes the text did not name stay unset, so they can be told from given ones.
        EXPECT_FALSE(camera->up);
        EXPECT_FALSE(camera->aspectRatio);
    }
}

TEST(ParseCommandLine, ExitsSayWhyWithTheirCode) {
    // An empty usage means that the exit carries no usage text. That holds for bad values and
    // missing names, while unknown options and missing values bring the text along.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
        std::string usage;
    };
    // The usage text reflects what was read before the exit: -r 3 -w 99 ahead of /h gives usage(3,
    // 99). Asking with -h exits with 1, with --help 0. -r does not take -b as its value, but -t
    // does take -2 and then refuses it as below 1. The unknown letter x is reported by its
    // character code, 120.
    const Case cases[] = {
        {{"--help"}, 0, "", usage()},
        {{"-h"}, 1, "", usage()},
        {{"-r", "3", "-w", "99", "/h"}, 1, "", usage(3, 99)},
        {{"--render-options"},
         0,
         "-r VALUE\n-w VALUE\n-b\n-B\n-a\n-A\n-t VALUE\n--cutoff VALUE\n--accel VALUE\n"
         "--camera VALUE\n",
         ""},
        {{"-x", "in.ray", "out.png"}, 1, "Invalid argument: '120'.\n", usage()},
        {{"-r", "-b", "in.ray", "out.png"}, 1, "Missing value for option '-r'.\n", usage()},
        {{"-w", "1e2", "in.ray", "out.png"},
         1,
         "Invalid value '1e2' for option '-w': give a whole number.\n",
         ""},
        {{"-t", "-2", "in.ray", "out.png"},
         1,
         "Invalid value '-2' for option '-t': the thread count must be at least 1.\n",
         ""},
        {{"-y", "5-3", "in.ray", "out.png"},
         1,
         "Row band '5-3' is empty: LAST must not be smaller than FIRST.\n",
         ""},
        {{"--cutoff", "-1", "in.ray", "out.png"},
         1,
         "Invalid cutoff '-1': give a number of 0 or more (0 traces every ray).\n",
         ""},
        {{"--accel", "kd", "in.ray", "out.png"},
         1,
         "Invalid acceleration structure 'kd': give bsp, embree or none.\n",
         ""},
        {{"--stats=1", "in.ray", "out.png"}, 1, "Unknown option '--stats=1'.\n", usage()},
        {{"--camera"}, 1, "Missing value for option '--camera'.\n", usage()},
        {{"--camera=", "in.ray", "out.png"}, 1, "Missing value for option '--camera'.\n", usage()},
        {{"--stats", "-i", "in.ray"},
         1,
         "--stats and --cost-map describe a render: they cannot be used with -i.\n",
         ""},
        {{"in.ray"}, 1, "no input and/or output name.\n", ""},
        {{"-i"}, 1, "no input name.\n", ""},
        {{"in.ray", "out.png", "-a"},
         1,
         "Option '-a' after the file names: options come before the names (a name that "
         "begins with '-' goes after '--').\n",
         ""},
        // The camera's text is read by the scene parser: its reports, placed in the text.
        {{"--camera", "position = (1, 2;", "in.ray", "out.png"},
         1,
         "In --camera:\n# position = (1, 2;\n\n                  ^\n"
         "Line 1: syntax error: Comma expected, Semicolon found instead!\n",
         ""},
        {{"--camera", "fov = 30;\npositon = (1, 2, 5);", "in.ray", "out.png"},
         1,
         "In --camera:\n# positon = (1, 2, 5);\n\n  ^\n"
         "Line 2: syntax error: Expected: camera attribute\nDid you mean 'position'?\n",
         ""},
        {{"--camera", "camera { fov = 30; }", "in.ray", "out.png"},
         1,
         "In --camera:\n# camera { fov = 30; }\n\n  ^\n"
         "Line 1: syntax error: Expected: camera attribute\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Parsed parsed(c.args);
        // Fatal because the lines below dereference exit. It leaves the whole test, so cases after
        // a failing one are not run.
        ASSERT_TRUE(parsed.result.exit);
        EXPECT_EQ(parsed.result.exit->code, c.code);
        EXPECT_EQ(parsed.result.exit->message, c.message);
        EXPECT_EQ(parsed.result.exit->usage, c.usage);
    }
    const Parsed version({"--version"});
    ASSERT_TRUE(version.result.exit);
    EXPECT_EQ(version.result.exit->code, 0);
    // Searching backwards from position 0 can match only at the start, so this pins the prefix and
    // leaves the version itself open.
    EXPECT_EQ(version.result.exit->message.rfind("ray ", 0), 0u);
}

// Every option the table calls a render option is one the command line takes before the
// names, so that a runner can pass each to every band; and every one is in the usage.
TEST(ParseCommandLine, EveryRenderOptionOfTheTableIsTaken) {
    // Keyed by the spelling in the option table. A new render option that takes a value needs an
    // entry here, or the assertion in the loop ends the test.
    const std::map<std::string, std::string> sampleValues = {
        {"-r", "2"},          {"-w", "8"},        {"-t", "1"},
        {"--cutoff", "0.01"}, {"--accel", "bsp"}, {"--camera", "fov = 30;"},
    };
    const std::string shown = usage();
    for (const OptionEntry& entry : commandLineOptions()) {
        // Skipped before the null spelling can reach the trace and the string concatenation.
        if (!entry.spelling) {
            continue;
        }
        SCOPED_TRACE(entry.spelling);
        // The two leading spaces keep a short option from being found inside a longer one, as -a
        // would be in --accel.
        EXPECT_NE(shown.find(std::string("  ") + entry.spelling), std::string::npos);
        if (!entry.render) {
            continue;
        }
        std::vector<std::string> args = {entry.spelling};
        if (entry.takesValue) {
            ASSERT_TRUE(sampleValues.count(entry.spelling)) << "give the test a sample value";
            args.push_back(sampleValues.at(entry.spelling));
        }
        args.insert(args.end(), {"in.ray", "out.png"});
        const Parsed parsed(args);
        EXPECT_FALSE(parsed.result.exit) << parsed.result.exit->message;
        // Shows that the value went to its option: had the 2 of "-r 2" been taken for a name,
        // out.png would no longer be the second name.
        EXPECT_STREQ(parsed.result.line.outputPath, "out.png");
    }
}
