#include "cli/option_scanner.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Scans `args` (after the program name) and describes what was read: "-c", "-c=value",
// "--name", then "| names from N".
std::string scan(std::vector<std::string> args) {
    args.insert(args.begin(), "ray");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    OptionScanner scanner(static_cast<int>(argv.size()), argv.data(), "r:w:t:bBaAhy:im:");
    std::string read;
    for (ScannedOption option; (option = scanner.next()).kind != ScannedOption::Kind::End;) {
        if (option.kind == ScannedOption::Kind::Long) {
            read += "--" + std::string(option.name) + " ";
            continue;
        }
        read += std::string("-") + (option.letter ? std::string(1, option.letter) : "\\0");
        read += option.value ? "=" + std::string(option.value) + " " : " ";
    }
    return read + "| names from " + std::to_string(scanner.firstName());
}

}  // namespace

TEST(OptionScanner, SlashStartsAnOptionOnlyInTheTableForms) {
    const struct {
        std::vector<std::string> args;
        std::string read;
    } cases[] = {
        // Dash options as ever.
        {{"-r3", "-w", "64", "-ab", "in", "out"}, "-r=3 -w=64 -a | names from 5"},
        {{"-r", "-b", "in"}, "-r -b | names from 3"},
        {{"-x", "-", "in"}, "-x -\\0 | names from 3"},
        {{"in", "-a"}, "| names from 1"},
        // Slash forms of the table.
        {{"/a", "/B", "/h", "in"}, "-a -B -h | names from 4"},
        {{"/w100", "/w", "100", "/r-3", "/y0-9", "/m", "o.png", "b"},
         "-w=100 -w=100 -r=-3 -y=0-9 -m=o.png | names from 8"},
        // Everything else beginning with "/" is a full path.
        {{"/home/me/scene.ray", "out"}, "| names from 1"},
        {{"-w", "40", "/tmp/x/a.ray", "b.ray"}, "-w=40 | names from 3"},
        {{"/w100x", "/ab", "/x", "/", "/mout.png", "/y5"}, "| names from 1"},
        {{"/y0-", "/y-1-2", "/r"}, "| names from 1"},
        // A number never begins with "/"; -m's file name may.
        {{"-w", "/tmp/a.ray", "out"}, "-w | names from 2"},
        {{"-m", "/tmp/out.png", "/tmp/b.png"}, "-m=/tmp/out.png | names from 3"},
        {{"-m", "/a", "b"}, "-m -a | names from 3"},
        // "-" alone is -m's output on standard output, and an invalid option elsewhere.
        {{"-m", "-", "b"}, "-m=- | names from 3"},
        {{"-w", "-", "in"}, "-w -\\0 | names from 3"},
        // "--" ends the options; "--name" is a long option.
        {{"-a", "--", "-odd.ray", "/out"}, "-a | names from 3"},
        {{"--help", "--frobnicate", "in"}, "--help --frobnicate | names from 3"},
        {{"--"}, "| names from 2"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + " ";
        }
        EXPECT_EQ(scan(c.args), c.read) << joined;
    }
}

// What counts as an option among the names (where scanning has ended), and whether "--" ended
// the scan.
TEST(OptionScanner, OptionWordsAndTheEndMarker) {
    for (const bool marked : {true, false}) {
        std::vector<std::string> args = {"ray", "-a", marked ? "--" : "in", "-b"};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        OptionScanner scanner(static_cast<int>(argv.size()), argv.data(), "r:w:t:bBaAhy:im:");
        while (scanner.next().kind != ScannedOption::Kind::End) {
        }
        EXPECT_EQ(scanner.endedAtDoubleDash(), marked);
        EXPECT_EQ(scanner.firstName(), marked ? 3 : 2);
    }

    std::string optionString = "r:w:t:bBaAhy:im:";
    OptionScanner scanner(0, nullptr, optionString.c_str());
    const struct {
        const char* word;
        bool option;
    } cases[] = {
        {"-a", true},  {"--cost-map", true},    {"-r5", true}, {"--", true},
        {"/a", true},  {"/w100", true},         {"-", false},  {"out.png", false},
        {"/x", false}, {"/tmp/out.png", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanner.isOptionWord(c.word), c.option) << c.word;
    }
}
