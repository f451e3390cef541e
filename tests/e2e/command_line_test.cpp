// The batch renderer's command line: options, messages on standard error and exit codes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/output_targets.h"
#include "support/run_program.h"

namespace {

const char* const Scene = R"(QOV-raytracer 1.1
camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }
scale(20, square { material = { emissive = (0.25, 0.5, 0.75); } })
)";

// The two parameters exist because the help shows the values in force when it is printed, not
// fixed defaults: "-r 3 -w 99 -h" must give "(default 3)" and "(default 99)", which is usage(3,
// 99). The text is compared whole, so an option added or reworded in the program has to be changed
// here too, down to the spaces and tabs.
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
           "  -m <out>    stack the band images that follow into one image <out>\n"
           "  --          end the options: the next two arguments are the file names\n"
           "  -           as the output (or -m, --cost-map) name: write the PNG to standard\n"
           "              output; the time then goes to standard error\n"
           "  --help      print this help on standard output and exit\n"
           "  --stats     print the render's counts and times on standard error\n"
           "  --cost-map <file>  also write each pixel's work as a PNG picture\n"
           "  --cutoff <w>  trace no reflected or refracted ray whose weight is below w (e.g. "
           "0.004)\n"
           "  --accel <s>  nearest-hit structure: bsp (the default, as -b), embree, or none (as "
           "-B)\n"
           "  --camera <a>  put camera attributes into the scene's last camera block (e.g. "
           "'fov = 30;')\n"
           "  --render-options  print the options that describe a render, one a line, and exit\n"
           "  --version   print the version and exit\n";
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, so comparing the result with non-empty text also fails when the file has vanished.
std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Takes the option exactly as it was typed, with its dashes or slash, because the message quotes
// it in that form: afterNames("/a") expects "Option '/a' after the file names".
std::string afterNames(const std::string& option) {
    return "Option '" + option +
           "' after the file names: options come before the names (a name that begins with '-' "
           "goes after '--').\n";
}

// This is the message for text that is no whole number, such as "1e2" or " 8". Whole numbers that
// are out of range get other messages, which the tables spell out. The letter comes without its
// dash, which is added here.
std::string invalidValue(const std::string& value, char letter) {
    return "Invalid value '" + value + "' for option '-" + letter + "': give a whole number.\n";
}

// The temporary folder is handed over as the place to run in, so the tables can use bare names
// such as "out.png" and the tests can look for them under dir.path().
ProgramResult ray(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram(RAY_BINARY, args, dir.path());
}

}  // namespace

// All rows run in one folder that holds only in.ray. That lets the single count after the loop
// cover every row: if any of them had left a file behind, there would be more than one entry.
TEST(CommandLine, OptionErrorsAndUsage) {
    TempDir dir;
    dir.write("in.ray", Scene);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The number in "Invalid argument" is the character code of the letter that was not
    // understood: 120 for 'x' and 58 for ':'. A lone "-" has no letter after it, so the code there
    // is 0, the end of the string. Rows that name missing.ray show that the option is refused
    // before the scene is opened, since otherwise the error would be about the file.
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
        // Values are whole decimal numbers, refused before the scene is read (it is missing).
        {{"-w", "1e2", "missing.ray", "out.png"}, invalidValue("1e2", 'w')},
        {{"-w12abc", "in.ray", "out.png"}, invalidValue("12abc", 'w')},
        {{"-r", "abc", "in.ray", "out.png"}, invalidValue("abc", 'r')},
        {{"-r2.9", "in.ray", "out.png"}, invalidValue("2.9", 'r')},
        {{"-t", "2x", "in.ray", "out.png"}, invalidValue("2x", 't')},
        {{"-w", "", "in.ray", "out.png"}, invalidValue("", 'w')},
        {{"-w", " 8", "in.ray", "out.png"}, invalidValue(" 8", 'w')},
        {{"-w", "1e2", "-i", "missing.ray"}, invalidValue("1e2", 'w')},
        // A negative number apart from its option is not taken as its value.
        {{"-w", "-5", "in.ray", "out.png"},
         "Invalid value '-5' for option '-w': the width must be at least 1.\n"},
        {{"-t", "-2", "in.ray", "out.png"},
         "Invalid value '-2' for option '-t': the thread count must be at least 1.\n"},
        {{"-r", "-1", "in.ray", "out.png"},
         "Invalid value '-1' for option '-r': a separate value cannot begin with '-'; attach "
         "it: '-r-1'.\n"},
        {{"-w", "-x", "in.ray", "out.png"}, "Missing value for option '-w'.\n" + usage()},
        // Options come before the names: one after them, or a name that is an option word,
        // would otherwise be lost or written to, and a name too many is refused.
        {{"-w", "50", "in.ray", "out.png", "-r", "5", "-a"}, afterNames("-r")},
        {{"in.ray", "out.png", "-w"}, afterNames("-w")},
        {{"in.ray", "--cost-map", "c.png"}, afterNames("--cost-map")},
        {{"in.ray", "-a", "out.png"}, afterNames("-a")},
        {{"in.ray", "/a"}, afterNames("/a")},
        {{"-m", "merged.png", "band.png", "--stats"}, afterNames("--stats")},
        {{"in.ray", "a.png", "b.png"},
         "Unexpected argument 'b.png' after the output name: options come before the names.\n"},
        {{"--", "in.ray", "a.png", "-a"},
         "Unexpected argument '-a' after the output name: options come before the names.\n"},
        {{"-i", "in.ray", "out.png"},
         "Unexpected argument 'out.png' after the scene name: options come before the names.\n"},
        {{"--cost-map=-a", "in.ray", "out.png"},
         "The cost map name '-a' is an option: options come before the names, and the cost "
         "map's name follows --cost-map.\n"},
        {{"--cost-map", "--stats", "in.ray", "out.png"},
         "Missing value for option '--cost-map'.\n" + usage()},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        // The rows have no names, so the joined arguments are what identifies the failing one in
        // the test's report.
        SCOPED_TRACE(joined);
        const ProgramResult r = ray(dir, c.args);
        if (c.err.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        // Even the help asked for with "-h" belongs on standard error with exit code 1. Only the
        // long "--help", tested in CasesTable, prints on standard output and exits with 0.
        EXPECT_EQ(r.out, "");
    }
    // Nothing was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A name that promises a JPEG still gets PNG data, with a warning.
TEST(CommandLine, RenderReportsTimeAndWritesPngWhateverTheName) {
    // Begins with the quote that closes the file name, so each row adds only the start: "Warning:
    // the output 'out.jpg" + png.
    const std::string png = "' is written as PNG, not JPEG: the command line writes PNG images "
                            "only.\n";
    // The rows fix three rules: the ending is matched whatever its case (".JPEG", ".Jpg"), ".bmp"
    // draws no warning, and the warning for the output comes before the one for the cost map.
    const struct {
        std::vector<std::string> names;  // output, then a cost map if any
        std::string err;
    } cases[] = {
        {{"out.png"}, ""},
        {{"out.bmp"}, ""},
        {{"out.jpg"}, "Warning: the output 'out.jpg" + png},
        {{"out.JPEG", "cost.Jpg"},
         "Warning: the output 'out.JPEG" + png + "Warning: the cost map 'cost.Jpg" + png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[0]);
        // A fresh folder for each row keeps an image from an earlier row from passing for this
        // row's output.
        TempDir dir;
        dir.write("in.ray", Scene);
        std::vector<std::string> args = {"-w", "8", "/a", "in.ray", c.names[0]};
        if (c.names.size() > 1) {
            // The option goes to the front because options after the file names are refused.
            // Appending it would test that error instead.
            args.insert(args.begin(), {"--cost-map", c.names[1]});
        }
        const ProgramResult r = ray(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The cost map's scale follows the warnings.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        // Searching from the end of the expected text finds any warning beyond those listed. For
        // the rows without warnings the search starts at 0 and covers the whole of standard error.
        EXPECT_EQ(r.err.find("Warning", c.err.size()), std::string::npos) << r.err;
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // time itself differs from run to run, which is why only the text on both sides of it is
        // compared.
        EXPECT_EQ(r.out.rfind("total time = ", 0), 0u) << r.out;
        // " seconds\n" is 9 characters long: the space, seven letters and the newline.
        EXPECT_EQ(r.out.substr(r.out.size() - 9), " seconds\n");
        for (const std::string& name : c.names) {
            std::ifstream file(dir.path() / name, std::ios::binary);
            // A PNG file starts with an 8-byte signature whose second to fourth bytes are the
            // letters "PNG", hence magic + 1 and a length of 3. The array starts as zeros, so a
            // missing or very short file fails the comparison instead of reading leftover memory.
            char magic[8] = {};
            file.read(magic, 8);
            EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
        }
    }
}

// Unlike the option errors above, most of these commands are well formed and fail later: on the
// scene, on the output folder, or on a size or depth that cannot be rendered.
TEST(CommandLine, FailuresWriteNothing) {
    TempDir dir;
    dir.write("in.ray", Scene);
    dir.write("bad.ray", "QOV-raytracer 1.1\nsphere { colour = (1, 1, 1); }\n");
    std::filesystem::create_directory(dir.path() / "locked");
    // The owner may list and enter this folder but not create files in it. Read permission has to
    // stay, because the test lists the folder at the end to see that it is empty.
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The width's form decides which check answers: "-w-5" is read as a value and refused as an
    // image size, while a separate "-5" is already refused as an option value in
    // OptionErrorsAndUsage. A width of 99999999999 does not fit an int and is held at 2147483647,
    // the largest one, so the message shows that number and not the one typed.
    const Case cases[] = {
        {{"missing.ray", "out.png"},
         "Error: couldn't read scene file missing.ray\nUnable to load ray file 'missing.ray'\n"},
        {{".", "out.png"}, "Error: couldn't read scene file .\nUnable to load ray file '.'\n"},
        {{"bad.ray", "out.png"},
         "# sphere { colour = (1, 1, 1); }\n\n           ^\n"
         "Line 2: syntax error: Expected: sphere attributes\n\n"
         "Unable to load ray file 'bad.ray'\n"},
        {{"in.ray", "no/such/dir/out.png"},
         "Unable to write image file 'no/such/dir/out.png'.\n"
         "The folder 'no/such/dir' does not exist.\n"},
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
        // Every row ends with the scene and the output, so the last argument but one is the
        // scene's name. A new row must keep those two at the end.
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const ProgramResult r = ray(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
    }
    if (getuid() != 0) {  // root may write anywhere
        // Only the exit code and the empty folder are checked here, not the wording of the
        // message. An empty folder also means that no partial or temporary file was left in it.
        const ProgramResult r = ray(dir, {"in.ray", "locked/out.png"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
    }
}

// Every kind of output target through the program: links are followed, devices and pipes are
// written in place, a replaced file keeps its permissions, and a failure is the usual message.
TEST(CommandLine, OutputTargetsAreWrittenWithoutHarm) {
    // The order inside the loop matters: the target is prepared before the program runs and
    // checked after it, and each row gets its own folder so that no target can affect the next.
    for (const OutputTarget& row : outputTargets()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("in.ray", Scene);
        PreparedOutputTarget target(row, dir.path());
        const ProgramResult r = ray(dir, {"-w", "8", "in.ray", row.output});
        // Checked apart from the exit code because writing to a pipe that nobody reads raises
        // SIGPIPE, which by default ends the process without any message.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, row.succeeds ? 0 : 1);
        if (row.succeeds) {
            EXPECT_EQ(r.err, "");
        } else {  // the line, and for what is found before the render, the reason
            // Compared as a prefix only, since a second line with the reason may follow the first.
            EXPECT_EQ(r.err.rfind("Unable to write image file '" + row.output + "'.\n", 0), 0u)
                << r.err;
        }
        // The check is given what the program reported, not what the row expects, so the state on
        // disk is held against the program's own claim.
        target.check(r.exitCode == 0);
    }
}

// Full paths, "--", the output naming the scene, thread counts, outputs that cannot be written,
// an undefined material and long options: exit code, messages and what is on disk.
TEST(CommandLine, CasesTable) {
    // Rows may leave out the trailing fields, and the defaults describe a successful render to
    // out.png. A row that is refused must therefore end with "" and {} explicitly, or the test
    // would look for a time report and an image.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "$DIR" stands for the folder's full path
        int exitCode;
        std::string err;                // exactly, after "$DIR" is replaced
        std::string out = "total time";  // "total time": a render's report; else exactly
        // Each image listed here must be 8 pixels wide, so a row that writes one has to set the
        // width to 8 in some form. The band row meets this too, because a band has fewer rows but
        // the full width.
        std::vector<std::string> written = {"out.png"};  // images that must be there after
    };
    const std::string badScene = "QOV-raytracer 1.1\nsphere { colour = (1, 1, 1); }\n";
    // Starts with the quote that closes the scene's or band's name, which the rows leave open.
    const std::string sceneIsOutput = "': choose another output name.\n";
    // The rows where the output is the scene cover a repeated name, "./", a full path, a hard link
    // and a symbolic link, so comparing the names as text would not be enough to pass them. "/h"
    // is also set against "--help": the same text, but on standard error with exit code 1.
    const Case cases[] = {
        // Full paths are file names: "/h...", "/t..." and "/w..." are no options.
        {"full scene path", {"-w", "8", "$DIR/in.ray", "out.png"}, 0, ""},
        {"full paths for both", {"-w", "8", "$DIR/in.ray", "$DIR/full.png"}, 0, "", "total time",
         {"full.png"}},
        {"path read as -t 0 before", {"-w", "8", "$DIR/in.ray", "out.png", "extra.png"}, 1,
         "Unexpected argument 'extra.png' after the output name: options come before the "
         "names.\n",
         "", {}},
        {"-m output as a full path", {"-m", "$DIR/merged.png", "$DIR/missing.png"}, 1,
         "Unable to read band image '$DIR/missing.png'.\n", "", {}},
        // The "/" option forms stay.
        {"slash options", {"/w", "8", "/a", "/B", "in.ray", "out.png"}, 0, ""},
        {"slash values", {"/w8", "/r3", "/t2", "/b", "/A", "in.ray", "out.png"}, 0, ""},
        {"slash band", {"/w8", "/y0-1", "in.ray", "out.png"}, 0, ""},
        {"slash help", {"/h", "in.ray", "out.png"}, 1, usage(), "", {}},
        // "--" ends the options.
        {"names after --", {"-w", "8", "--", "-odd.ray", "-out.png"}, 0, "", "total time",
         {"-out.png"}},
        {"-- and one name", {"--", "in.ray"}, 1, "no input and/or output name.\n", "", {}},
        // The output never overwrites the scene, however it is named.
        {"same name", {"in.ray", "in.ray"}, 1,
         "The output 'in.ray' is the scene file 'in.ray" + sceneIsOutput, "", {}},
        {"another spelling", {"in.ray", "./in.ray"}, 1,
         "The output './in.ray' is the scene file 'in.ray" + sceneIsOutput, "", {}},
        {"full path", {"in.ray", "$DIR/in.ray"}, 1,
         "The output '$DIR/in.ray' is the scene file 'in.ray" + sceneIsOutput, "", {}},
        {"hard link", {"in.ray", "hard.ray"}, 1,
         "The output 'hard.ray' is the scene file 'in.ray" + sceneIsOutput, "", {}},
        {"symbolic link", {"soft.ray", "in.ray"}, 1,
         "The output 'in.ray' is the scene file 'soft.ray" + sceneIsOutput, "", {}},
        {"-m over a band", {"-m", "band.png", "band.png"}, 1,
         "The output 'band.png' is the band image 'band.png" + sceneIsOutput, "", {}},
        // At least one thread.
        {"0 threads", {"-t", "0", "in.ray", "out.png"}, 1,
         "Cannot render with 0 threads: the thread count must be at least 1.\n", "", {}},
        {"negative threads", {"-t-2", "in.ray", "out.png"}, 1,
         "Cannot render with -2 threads: the thread count must be at least 1.\n", "", {}},
        // An output that cannot be written is found before the scene is read (bad.ray would
        // otherwise report its syntax error first).
        {"missing folder", {"bad.ray", "no/such/out.png"}, 1,
         "Unable to write image file 'no/such/out.png'.\n"
         "The folder 'no/such' does not exist.\n",
         "", {}},
        {"output is a folder", {"bad.ray", "sub"}, 1,
         "Unable to write image file 'sub'.\n'sub' is a folder.\n", "", {}},
        {"folder is a file", {"bad.ray", "in.ray/out.png"}, 1,
         "Unable to write image file 'in.ray/out.png'.\n'in.ray' is not a folder.\n", "", {}},
        // A material used before it is defined: a warning, the render as ever.
        {"undefined material", {"-w", "8", "typo.ray", "out.png"}, 0,
         "Warning: line 4: material 'shiny_bleu' is used before it is defined; the default "
         "material is used.\n"},
        // Long options.
        {"--help", {"--help"}, 0, "", usage(), {}},
        {"--version", {"--version"}, 0, "", std::string("ray ") + RAY_VERSION + "\n", {}},
        {"unknown long option", {"--frobnicate", "in.ray", "out.png"}, 1,
         "Unknown option '--frobnicate'.\n" + usage(), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder's contents are compared exactly at the end of each row, so every row needs a
        // new one.
        TempDir dir;
        const std::string folder = dir.path().string();
        dir.write("in.ray", Scene);
        dir.write("-odd.ray", Scene);
        dir.write("bad.ray", badScene);
        dir.write("typo.ray", std::string(Scene) + "sphere { material = shiny_bleu; }\n");
        // Deliberately no image: the row that names it as both band and output expects the
        // complaint about the name, not one about unreadable contents.
        dir.write("band.png", "not really a band");
        std::filesystem::create_hard_link(dir.path() / "in.ray", dir.path() / "hard.ray");
        // The link's target is relative and so is resolved from the folder the link is in, which
        // makes it point at in.ray beside it.
        std::filesystem::create_symlink("in.ray", dir.path() / "soft.ray");
        std::filesystem::create_directory(dir.path() / "sub");
        // Replaces each "$DIR", 4 characters, until none is left: "$DIR/in.ray" becomes the
        // folder's path followed by "/in.ray". The text is taken by value, so the row keeps its
        // placeholder. The search restarts at the beginning each time, so the loop ends only as
        // long as the folder's own path does not contain "$DIR".
        const auto expand = [&](std::string text) {
            for (std::size_t at; (at = text.find("$DIR")) != std::string::npos;) {
                text.replace(at, 4, folder);
            }
            return text;
        };
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(expand(arg));
        }

        const ProgramResult r = ray(dir, args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, expand(c.err));
        // "total time" is a marker here, not the expected text: it asks for the prefix test,
        // because the measured time cannot be known beforehand. Any other value, the empty one
        // included, is compared exactly.
        if (c.out == "total time") {
            EXPECT_EQ(r.out.rfind("total time = ", 0), 0u) << r.out;
        } else {
            EXPECT_EQ(r.out, c.out);
        }
        for (const std::string& image : c.written) {
            const std::optional<Image> written = readImage((dir.path() / image).string());
            // ASSERT and not EXPECT, because the next line dereferences the image. A failure here
            // ends the whole test, so later rows do not run.
            ASSERT_TRUE(written) << image;
            EXPECT_EQ(written->width, 8);
        }
        // Nothing else was written, and the scene and band are untouched.
        std::set<std::string> names;
        // Lists only the top level, so "sub" counts as a name but its contents are not looked at.
        // Temporary files left beside the output would show up as extra names.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename().string());
        }
        // These are the names set up above, and any file added to the setup must be added here as
        // well. Being a set, it also needs no particular order from the directory listing.
        std::set<std::string> expected = {"in.ray",   "-odd.ray", "bad.ray", "typo.ray",
                                          "band.png", "hard.ray", "soft.ray", "sub"};
        expected.insert(c.written.begin(), c.written.end());
        EXPECT_EQ(names, expected);
        // hard.ray shares its data with in.ray and soft.ray leads to it, so this one comparison
        // also shows that nothing was written through either link.
        EXPECT_EQ(readText(dir.path() / "in.ray"), Scene);
        EXPECT_EQ(readText(dir.path() / "band.png"), "not really a band");
    }
}

// A bare start needs a display; without one the message says how to render instead.
TEST(CommandLine, BareStartWithoutDisplayExplains) {
    TempDir dir;
    // env removes DISPLAY and then starts the program in its own place with no arguments, so the
    // exit code and the output are the program's. Without this step, the test would depend on
    // whether it is run from a desktop session, where a window could open.
    const ProgramResult r = runProgram("/usr/bin/env", {"-u", "DISPLAY", RAY_BINARY}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "Can't open display: \n"
              "The window needs a display (an X server, named by DISPLAY). Without one, render a "
              "scene with: ray [options] scene.ray image.png (ray --help lists the options).\n");
    EXPECT_EQ(r.out, "");
}
