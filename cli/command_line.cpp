#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "accel/embree_index.h"
#include "cli/integer_text.h"
#include "cli/option_scanner.h"
#include "cli/option_table.h"
#include "farm/row_band.h"
#include "tracer/ray_cutoff.h"
#include "tracer/scene_from_text.h"

namespace {

// Thrown to end the reading; parseCommandLine hands it back.
struct Stop {
    CommandLineExit exit;
};

class Reader {
public:
    Reader(int argc, char** argv)
        : argc(argc), argv(argv), scanner(argc, argv, letterOptionString().c_str()) {
        asked.programName = argv[0];
    }

    // Reads the whole command line; throws Stop when the process is to end.
    void read();
    const CommandLine& line() const { return asked; }

private:
    // The process ends with exit code 1 after `message` (a line end is added), and the usage
    // when asked.
    [[noreturn]] void refuse(const std::string& message, bool withUsage = false) const {
        throw Stop{{1, message + "\n", withUsage ? usage() : std::string()}};
    }
    std::string usage() const { return usageText(asked.programName, asked.request); }

    // The value of -r, -w or -t: a whole decimal number. Read before anything else happens, so
    // that "-w 1e2" renders nothing rather than a picture 1 wide.
    int numberValue(char letter, const char* text) const;
    // The option `letter` takes a value but was given none; `next` is the argument after it,
    // which was not taken (or null).
    [[noreturn]] void refuseMissingValue(char letter, const char* next) const;
    void applyLetter(const ScannedOption& option);
    void applyLong(const ScannedOption& option);
    // The value of a long option that takes one: after '=' or the next argument, whole.
    const char* longValue(const ScannedOption& option);
    // After the options: the names.
    void readNames();

    int argc;
    char** argv;
    OptionScanner scanner;
    CommandLine asked;
};

int Reader::numberValue(char letter, const char* text) const {
    if (const std::optional<int> value = readWholeNumber(text)) {
        return *value;
    }
    refuse("Invalid value '" + std::string(text) + "' for option '-" + letter +
           "': give a whole number.");
}

void Reader::refuseMissingValue(char letter, const char* next) const {
    // A negative number after the letter is not taken (it begins with "-"), yet it is plainly
    // the value meant: say why it is refused rather than that there is none.
    const bool negativeNumber = next && next[0] == '-' && readWholeNumber(next);
    if (negativeNumber && (letter == 'w' || letter == 't' || letter == 'r')) {
        std::string why =
            "Invalid value '" + std::string(next) + "' for option '-" + letter + "': ";
        if (letter == 'w') {
            why += "the width must be at least 1.";
        } else if (letter == 't') {
            why += "the thread count must be at least 1.";
        } else {
            why +=
                "a separate value cannot begin with '-'; attach it: '-r" + std::string(next) + "'.";
        }
        refuse(why);
    }
    // Never read an absent value: an option that needs one and has none is an error.
    refuse("Missing value for option '-" + std::string(1, letter) + "'.", true);
}

void Reader::applyLetter(const ScannedOption& option) {
    if (option.takesValue && !option.value) {
        refuseMissingValue(option.letter, scanner.peek());
    }
    RenderRequest& request = asked.request;
    switch (option.letter) {
        case 'r':
            request.depth = numberValue(option.letter, option.value);
            break;
        case 'w':
            request.width = numberValue(option.letter, option.value);
            break;
        case 't':
            request.threads = numberValue(option.letter, option.value);
            break;
        case 'b':
            request.accel = Accel::Bsp;
            break;
        case 'B':
            request.accel = Accel::None;
            break;
        case 'a':
            request.antialias = true;
            break;
        case 'A':
            request.antialias = false;
            break;
        case 'y': {
            const std::string text = option.value;
            request.rows = parseRowBand(text);
            if (!request.rows) {
                refuse("Invalid row band '" + text +
                       "': give FIRST-LAST, two row numbers counted from the top row 0.");
            }
            if (request.rows->last < request.rows->first) {
                refuse("Row band '" + text + "' is empty: LAST must not be smaller than FIRST.");
            }
            break;
        }
        case 'i':
            asked.sizeOnly = true;
            break;
        case 'm':
            asked.mergeOutput = option.value;
            break;
        case 'h':
            throw Stop{{1, "", usage()}};
        default:
            refuse("Invalid argument: '" +
                       std::to_string(static_cast<int>(static_cast<unsigned char>(option.letter))) +
                       "'.",
                   true);
    }
}

const char* Reader::longValue(const ScannedOption& option) {
    const char* text = option.value ? option.value : scanner.takeValue();
    if (!text || *text == '\0') {
        refuse("Missing value for option '--" + std::string(option.name) + "'.", true);
    }
    return text;
}

void Reader::applyLong(const ScannedOption& option) {
    const std::string_view name = option.name;
    const OptionEntry* entry = longOption(name);
    if (!entry || (option.value && !entry->takesValue)) {
        refuse("Unknown option '--" + std::string(name) +
                   (option.value ? "=" + std::string(option.value) : std::string()) + "'.",
               true);
    }
    RenderRequest& request = asked.request;
    if (name == "cost-map") {
        const char* path = option.value;
        if (!path) {
            // A separate value; one that looks like an option is the user's next option.
            const char* next = scanner.takeValue();
            path = next && !scanner.isOptionWord(next) ? next : nullptr;
        }
        if (!path || *path == '\0') {
            refuse("Missing value for option '--cost-map'.", true);
        }
        if (scanner.isOptionWord(path)) {  // "--cost-map=-a"
            refuse("The cost map name '" + std::string(path) +
                   "' is an option: options come before the names, and the cost map's name "
                   "follows --cost-map.");
        }
        asked.costMapPath = path;
    } else if (name == "cutoff") {
        const char* text = longValue(option);
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (*end != '\0' || cutoffProblem(value)) {
            refuse("Invalid cutoff '" + std::string(text) +
                   "': give a number of 0 or more (0 traces every ray).");
        }
        request.cutoff = value;
    } else if (name == "accel") {
        const char* text = longValue(option);
        const std::optional<Accel> accel = accelNamed(text);
        if (!accel) {
            refuse("Invalid acceleration structure '" + std::string(text) +
                   "': give bsp, embree or none.");
        }
        if (*accel == Accel::Embree && !EmbreeIndex::builtIn()) {
            refuse("Cannot use --accel embree: this program was built without Embree.");
        }
        request.accel = *accel;
    } else if (name == "camera") {
        const CameraTextReading reading = readCameraText(longValue(option));
        if (!reading.block) {
            // The parser's report ends with its line end.
            throw Stop{{1, "In --camera:\n" + reading.error, ""}};
        }
        // A later --camera adds its attributes, replacing those it gives again.
        if (request.camera) {
            request.camera->replaceWith(*reading.block);
        } else {
            request.camera = reading.block;
        }
    } else if (name == "stats") {
        request.statistics = true;
    } else if (name == "help") {
        throw Stop{{0, "", usage()}};
    } else if (name == "version") {
        throw Stop{{0, std::string("ray ") + RAY_VERSION + "\n", ""}};
    } else if (name == "render-options") {
        throw Stop{{0, renderOptionsText(), ""}};
    }
}

void Reader::readNames() {
    const int k = scanner.firstName();
    const bool counts = asked.request.statistics || asked.costMapPath;
    if ((asked.mergeOutput || asked.sizeOnly) && counts) {
        refuse(std::string("--stats and --cost-map describe a render: they cannot be used with -") +
               (asked.mergeOutput ? 'm' : 'i') + ".");
    }
    // The names: every argument from k on with -m, else one (-i) or two. Options placed after
    // them would otherwise be lost or taken for names.
    const int names = asked.mergeOutput ? argc - k : std::min(argc - k, asked.sizeOnly ? 1 : 2);
    for (int i = k; i < argc; ++i) {
        if (!scanner.endedAtDoubleDash() && scanner.isOptionWord(argv[i])) {
            refuse("Option '" + std::string(argv[i]) +
                   "' after the file names: options come before the names (a name that begins "
                   "with '-' goes after '--').");
        }
        if (i >= k + names) {
            refuse("Unexpected argument '" + std::string(argv[i]) + "' after the " +
                   (asked.sizeOnly ? "scene" : "output") + " name: options come before the names.");
        }
    }
    if (asked.mergeOutput) {
        asked.bandImages.assign(argv + k, argv + argc);
        return;
    }
    if (asked.sizeOnly) {
        if (k >= argc) {
            refuse("no input name.");
        }
        asked.inputPath = argv[k];
        return;
    }
    if (k >= argc - 1) {
        refuse("no input and/or output name.");
    }
    asked.inputPath = argv[k];
    asked.outputPath = argv[k + 1];
}

void Reader::read() {
    for (;;) {
        const ScannedOption option = scanner.next();
        if (option.kind == ScannedOption::Kind::End) {
            break;
        }
        if (option.kind == ScannedOption::Kind::Long) {
            applyLong(option);
        } else {
            applyLetter(option);
        }
    }
    readNames();
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
    Reader reader(argc, argv);
    ParsedCommandLine parsed;
    try {
        reader.read();
    } catch (const Stop& stop) {
        parsed.exit = stop.exit;
    }
    parsed.line = reader.line();
    return parsed;
}
