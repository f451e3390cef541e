#include "cli/command_line_ui.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include "farm/band_merge.h"
#include "cli/option_scanner.h"
#include "cli/progress_line.h"
#include "cli/render_progress.h"
#include "cli/work_profile.h"
#include "cli/integer_text.h"
#include "image/same_file.h"
#include "image/image_io.h"
#include "image/output_check.h"
#include "image/output_file.h"
#include "accel/embree_index.h"
#include "tracer/cost_map.h"
#include "tracer/ray_cutoff.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "tracer/scene_from_text.h"
#include "scene/scene.h"

namespace {

constexpr const char* OptionString = "r:w:t:bBaAhy:im:";

// The file written for an output name given on the command line: "-" is standard output.
const char* writtenName(const char* name) {
    return std::strcmp(name, "-") == 0 ? StandardOutputName : name;
}

bool streamsToStandardOutput(const char* name) {
    const char* written = writtenName(name);
    return written == std::string_view(StandardOutputName) || namesStandardOutput(written);
}

// Every image the command line writes is a PNG, whatever the name says: a name that promises
// a JPEG gets a warning.
void warnIfNamedJpeg(const char* what, const char* name) {
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        std::cerr << "Warning: the " << what << " '" << name
                  << "' is written as PNG, not JPEG: the command line writes PNG images only."
                  << std::endl;
    }
}

// The most memory the process has held so far.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The value of -r, -w or -t: a whole decimal number, else the process ends. Read before
// anything else happens, so that "-w 1e2" renders nothing rather than a picture 1 wide.
int numberValue(char letter, const char* text) {
    if (const std::optional<int> value = readWholeNumber(text)) {
        return *value;
    }
    std::cerr << "Invalid value '" << text << "' for option '-" << letter
              << "': give a whole number." << std::endl;
    std::exit(1);
}

}  // namespace

void CommandLineUI::refuseMissingValue(char letter, const char* next) const {
    // A negative number after the letter is not taken (it begins with "-"), yet it is plainly
    // the value meant: say why it is refused rather than that there is none.
    const bool negativeNumber = next && next[0] == '-' && readWholeNumber(next);
    if (negativeNumber && (letter == 'w' || letter == 't' || letter == 'r')) {
        std::cerr << "Invalid value '" << next << "' for option '-" << letter << "': ";
        if (letter == 'w') {
            std::cerr << "the width must be at least 1.";
        } else if (letter == 't') {
            std::cerr << "the thread count must be at least 1.";
        } else {
            std::cerr << "a separate value cannot begin with '-'; attach it: '-r" << next
                      << "'.";
        }
        std::cerr << std::endl;
        std::exit(1);
    }
    // Never read an absent value: an option that needs one and has none is an error.
    std::cerr << "Missing value for option '-" << letter << "'." << std::endl;
    printUsage(std::cerr);
    std::exit(1);
}

CommandLineUI::CommandLineUI(int argc, char** argv) : TraceUI(10), programName(argv[0]) {
    OptionScanner scanner(argc, argv, OptionString);
    for (;;) {
        const ScannedOption option = scanner.next();
        if (option.kind == ScannedOption::Kind::End) {
            break;
        }
        if (option.kind == ScannedOption::Kind::Long) {
            applyLongOption(option, scanner);
            continue;
        }
        if (option.takesValue && !option.value) {
            refuseMissingValue(option.letter, scanner.peek());
        }
        switch (option.letter) {
            case 'r':
                depth = numberValue(option.letter, option.value);
                break;
            case 'w':
                size = numberValue(option.letter, option.value);
                break;
            case 't':
                threadCount = numberValue(option.letter, option.value);
                break;
            case 'b':
                useBsp = true;
                useEmbree = false;
                break;
            case 'B':
                useBsp = false;
                useEmbree = false;
                break;
            case 'a':
                antialias = true;
                break;
            case 'A':
                antialias = false;
                break;
            case 'y':
                band = parseRowBand(option.value);
                if (!band) {
                    std::cerr << "Invalid row band '" << option.value
                              << "': give FIRST-LAST, two row numbers counted from the top row 0."
                              << std::endl;
                    std::exit(1);
                }
                if (band->last < band->first) {
                    std::cerr << "Row band '" << option.value
                              << "' is empty: LAST must not be smaller than FIRST." << std::endl;
                    std::exit(1);
                }
                break;
            case 'i':
                sizeOnly = true;
                break;
            case 'm':
                mergeOutput = option.value;
                break;
            case 'h':
                printUsage(std::cerr);
                std::exit(1);
            default:
                std::cerr << "Invalid argument: '"
                          << static_cast<int>(static_cast<unsigned char>(option.letter)) << "'."
                          << std::endl;
                printUsage(std::cerr);
                std::exit(1);
        }
    }
    const int k = scanner.firstName();
    if ((mergeOutput || sizeOnly) && countsWanted()) {
        std::cerr << "--stats and --cost-map describe a render: they cannot be used with -"
                  << (mergeOutput ? 'm' : 'i') << "." << std::endl;
        std::exit(1);
    }
    // The names: every argument from k on with -m, else one (-i) or two. Options placed after
    // them would otherwise be lost or taken for names.
    const int names = mergeOutput ? argc - k : std::min(argc - k, sizeOnly ? 1 : 2);
    for (int i = k; i < argc; ++i) {
        if (!scanner.endedAtDoubleDash() && scanner.isOptionWord(argv[i])) {
            std::cerr << "Option '" << argv[i]
                      << "' after the file names: options come before the names (a name that "
                         "begins with '-' goes after '--')."
                      << std::endl;
            std::exit(1);
        }
        if (i >= k + names) {
            std::cerr << "Unexpected argument '" << argv[i] << "' after the "
                      << (sizeOnly ? "scene" : "output") << " name: options come before the "
                      << "names." << std::endl;
            std::exit(1);
        }
    }
    if (mergeOutput) {
        bandImages.assign(argv + k, argv + argc);
        return;
    }
    if (sizeOnly) {
        if (k >= argc) {
            std::cerr << "no input name." << std::endl;
            std::exit(1);
        }
        inputPath = argv[k];
        return;
    }
    if (k >= argc - 1) {
        std::cerr << "no input and/or output name." << std::endl;
        std::exit(1);
    }
    inputPath = argv[k];
    outputPath = argv[k + 1];
}

void CommandLineUI::applyLongOption(const ScannedOption& option, OptionScanner& scanner) {
    const std::string_view name = option.name;
    if (name == "cost-map") {
        costMapPath = option.value;
        if (!costMapPath) {
            // A separate value; one that looks like an option is the user's next option.
            const char* next = scanner.takeValue();
            costMapPath = next && !scanner.isOptionWord(next) ? next : nullptr;
        }
        if (!costMapPath || *costMapPath == '\0') {
            std::cerr << "Missing value for option '--cost-map'." << std::endl;
            printUsage(std::cerr);
            std::exit(1);
        }
        if (scanner.isOptionWord(costMapPath)) {  // "--cost-map=-a"
            std::cerr << "The cost map name '" << costMapPath
                      << "' is an option: options come before the names, and the cost map's "
                         "name follows --cost-map."
                      << std::endl;
            std::exit(1);
        }
        return;
    }
    if (name == "cutoff") {
        const char* text = option.value ? option.value : scanner.takeValue();
        if (!text || *text == '\0') {
            std::cerr << "Missing value for option '--cutoff'." << std::endl;
            printUsage(std::cerr);
            std::exit(1);
        }
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (*end != '\0' || cutoffProblem(value)) {
            std::cerr << "Invalid cutoff '" << text
                      << "': give a number of 0 or more (0 traces every ray)." << std::endl;
            std::exit(1);
        }
        cutoff = value;
        return;
    }
    if (name == "accel") {
        const char* text = option.value ? option.value : scanner.takeValue();
        if (!text || *text == '\0') {
            std::cerr << "Missing value for option '--accel'." << std::endl;
            printUsage(std::cerr);
            std::exit(1);
        }
        const std::optional<Accel> accel = accelNamed(text);
        if (!accel) {
            std::cerr << "Invalid acceleration structure '" << text
                      << "': give bsp, embree or none." << std::endl;
            std::exit(1);
        }
        if (*accel == Accel::Embree && !EmbreeIndex::builtIn()) {
            std::cerr << "Cannot use --accel embree: this program was built without Embree."
                      << std::endl;
            std::exit(1);
        }
        useBsp = *accel != Accel::None;
        useEmbree = *accel == Accel::Embree;
        return;
    }
    if (option.value) {
        // Only --cost-map, --cutoff and --accel take a value.
        std::cerr << "Unknown option '--" << name << "=" << option.value << "'." << std::endl;
        printUsage(std::cerr);
        std::exit(1);
    }
    if (name == "stats") {
        statsWanted = true;
        return;
    }
    if (name == "help") {
        printUsage(std::cout);
        std::exit(0);
    }
    if (name == "render-options") {
        // The options the band runners pass to every band, as "SPELLING[ VALUE]" lines.
        for (const char* line : {"-r VALUE", "-w VALUE", "-t VALUE", "-b", "-B", "-a", "-A",
                                 "--cutoff VALUE", "--accel VALUE", "--camera VALUE"}) {
            std::cout << line << '\n';
        }
        std::exit(0);
    }
    if (name == "version") {
        std::cout << "ray " << RAY_VERSION << std::endl;
        std::exit(0);
    }
    std::cerr << "Unknown option '--" << name << "'." << std::endl;
    printUsage(std::cerr);
    std::exit(1);
}

void CommandLineUI::printUsage(std::ostream& out) const {
    out << "usage: " << programName << " [options] [input.ray output.bmp]\n"
        << "  -r <#>      set recursion level (default " << depth << ")\n"
        << "  -w <#>      set output image width (default " << size << ")\n"
        << "  -b          enable BSP tree acceleration (default)\n"
        << "  -B          disable BSP tree acceleration\n"
        << "  -a          enable antialiasing\n"
        << "  -A          disable antialiasing (default)\n"
        << "  -t\t\t\tnumber of threads (default 10)\n"
        << "  -h          display this help message\n"
        << "  -y <#>-<#>  render only rows # to # (top row 0) as a band image\n"
        << "  -i          print the image size (width height) and exit\n"
        << "  -m <out>    stack the band images that follow into one image <out>\n"
        << "  --          end the options: the next two arguments are the file names\n"
        << "  -           as the output (or -m, --cost-map) name: write the PNG to standard\n"
        << "              output; the time then goes to standard error\n"
        << "  --help      print this help on standard output and exit\n"
        << "  --stats     print the render's counts and times on standard error\n"
        << "  --cost-map <file>  also write each pixel's work as a PNG picture\n"
        << "  --cutoff <w>  trace no reflected or refracted ray whose weight is below w (e.g. "
        << formatCutoff(SuggestedCutoff) << ")\n"
        << "  --accel <s>  nearest-hit structure: bsp (the default, as -b), embree, or none (as"
        << " -B)\n"
        << "  --version   print the version and exit" << std::endl;
}

void CommandLineUI::alert(const std::string& message) { std::cerr << message << std::endl; }

std::optional<std::string> CommandLineUI::sizeProblem(double aspect) const {
    if (auto problem = widthProblem(size)) {
        return problem;
    }
    return imageSizeProblem(size, ::imageHeightFor(size, aspect), aspect);
}

int CommandLineUI::printSize() {
    // The height needs only the camera: no structure is built and no texture decoded, though
    // the files must open, so that a runner learns of a missing one before any band.
    const std::optional<double> aspect = sceneFileAspectRatio(inputPath, *this);
    if (!aspect) {
        std::cerr << "Unable to load ray file '" << inputPath << "'" << std::endl;
        return 1;
    }
    if (const auto problem = sizeProblem(*aspect)) {
        alert(*problem);
        return 1;
    }
    std::cout << size << " " << ::imageHeightFor(size, *aspect) << std::endl;
    return 0;
}

bool CommandLineUI::reportStatistics(const RenderStatistics& counted, StageTimes times) {
    // The render's peak, before the map's own memory.
    times.peakKilobytes = peakKilobytes();
    if (costMapPath) {
        CostMap map;
        try {
            map = costMapOf(counted);
        } catch (const std::bad_alloc&) {
            alert("Not enough memory for the cost map of " + std::to_string(counted.width) + " x " +
                  std::to_string(counted.rows) + " pixels.");
            return false;
        }
        if (!writeImage(writtenName(costMapPath), map.pixels.data(), map.width, map.rows, ".png",
                        95)) {
            alert(unableToWriteImage(costMapPath));
            return false;
        }
        std::cerr << costMapScale(map) << std::endl;
    }
    if (statsWanted) {
        std::cerr << statisticsTable(counted.totals, times, traceSettings().accel) << std::flush;
    }
    return true;
}

bool CommandLineUI::checkFileNames() {
    if (const auto problem = threadCountProblem(threadCount)) {
        alert(*problem);
        return false;
    }
    if (namesSameFile(writtenName(outputPath), inputPath)) {
        alert(std::string("The output '") + outputPath + "' is the scene file '" + inputPath +
              "': choose another output name.");
        return false;
    }
    if (!outputIsWritable(outputPath)) {
        return false;
    }
    timeToStandardError = streamsToStandardOutput(outputPath);
    if (!costMapPath) {
        return true;
    }
    for (const char* other : {inputPath, outputPath}) {
        const bool bothStreamed =
            other == outputPath && timeToStandardError && streamsToStandardOutput(costMapPath);
        if (bothStreamed || namesOneTarget(writtenName(costMapPath), writtenName(other))) {
            alert(std::string("The cost map '") + costMapPath + "' is the " +
                  (other == inputPath ? "scene file '" : "output '") + other +
                  "': choose another name.");
            return false;
        }
    }
    if (!outputIsWritable(costMapPath)) {
        return false;
    }
    timeToStandardError = timeToStandardError || streamsToStandardOutput(costMapPath);
    return true;
}

bool CommandLineUI::outputIsWritable(const char* path) {
    const std::string problem = outputProblem(writtenName(path));
    if (problem.empty()) {
        return true;
    }
    alert(unableToWriteImage(path) + "\n" + problem);
    return false;
}

int CommandLineUI::merge() {
    for (const std::string& image : bandImages) {
        if (namesSameFile(writtenName(mergeOutput), image)) {
            alert(std::string("The output '") + mergeOutput + "' is the band image '" + image +
                  "': choose another output name.");
            return 1;
        }
    }
    if (!outputIsWritable(mergeOutput)) {
        return 1;
    }
    warnIfNamedJpeg("output", mergeOutput);
    const std::string failure = mergeBands(writtenName(mergeOutput), bandImages);
    if (!failure.empty()) {
        alert(failure);
        return 1;
    }
    return 0;
}

std::optional<RenderJob> CommandLineUI::describeRender(int width, int height,
                                                       RenderStatistics* counted) {
    RenderJob job = RenderJob::wholeImage(traceSettings(), width, height, threadCount);
    job.statistics = counted;
    if (band) {
        if (const auto problem = rowBandProblem(band->first, band->last, height)) {
            alert(*problem);
            return std::nullopt;
        }
        // Buffer rows count from the bottom.
        job.firstRow = height - 1 - band->last;
        job.rows = band->rows();
    }
    return job;
}

int CommandLineUI::run() {
    // A reader that leaves early makes the write fail with a message, instead of ending the
    // process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (mergeOutput) {
        return merge();
    }
    if (!sizeOnly && !checkFileNames()) {
        return 1;
    }
    if (!sizeOnly) {
        warnIfNamedJpeg("output", outputPath);
        if (costMapPath) {
            warnIfNamedJpeg("cost map", costMapPath);
        }
    }
    if (const auto problem = depthProblem(depth)) {
        alert(*problem);
        return 1;
    }
    if (sizeOnly) {
        return printSize();
    }
    std::string sceneText;  // with -y, for the band's fingerprint
    std::error_code error;
    if (band && std::filesystem::is_regular_file(inputPath, error)) {
        // Read before the scene is loaded: the fingerprint is of the text that was rendered.
        // Only regular files: a pipe read here would be gone for the loader.
        std::ifstream file(inputPath, std::ios::binary);
        sceneText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    StageTimes times;
    const auto loadStart = std::chrono::steady_clock::now();
    rayTracer->loadScene(inputPath, *this, traceSettings().accel);
    if (!rayTracer->hasScene()) {
        std::cerr << "Unable to load ray file '" << inputPath << "'" << std::endl;
        return 1;
    }
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    times.treeBuild = rayTracer->getScene()->treeBuildSeconds;
    times.textureLoading = rayTracer->getScene()->textureCache.loadSeconds;
    times.sceneReading = loadSeconds - times.treeBuild - times.textureLoading;
    times.loadPeakKilobytes = peakKilobytes();

    // The image size: nothing is written for an empty or unreasonably large image.
    const int renderWidth = size;
    if (const auto problem = sizeProblem(rayTracer->aspectRatio())) {
        alert(*problem);
        return 1;
    }
    const int renderHeight = imageHeightFor(size);
    if (const auto warning = runawayDepthWarning(*rayTracer->getScene(), depth, cutoff,
                                                 "--cutoff " + formatCutoff(SuggestedCutoff))) {
        warn(*warning);
    }
    RenderStatistics counted;
    const std::optional<RenderJob> job =
        describeRender(renderWidth, renderHeight, countsWanted() ? &counted : nullptr);
    if (!job) {
        return 1;
    }

    // Render; the time covers the workers, from once the buffer is ready. A terminal sees a
    // progress line meanwhile.
    auto start = std::chrono::steady_clock::now();
    RenderSteps steps;
    steps.beforeStart = [&start] {
        start = std::chrono::steady_clock::now();
        return true;
    };
    const bool showProgress = ::isatty(STDERR_FILENO);
    ProgressOnTerminal progress(*rayTracer, *job, std::cerr);
    if (showProgress) {
        steps.tickMilliseconds = ProgressOnTerminal::RedrawMilliseconds;
        steps.whileRunning = [&progress, &start](Render& run) { progress.show(run, start); };
    }
    const RenderOutcome outcome = renderImage(*rayTracer, *job, steps).outcome;
    const auto end = std::chrono::steady_clock::now();
    if (showProgress && outcome != RenderOutcome::OutOfMemory) {
        progress.erase();
    }
    if (outcome == RenderOutcome::OutOfMemory) {
        alert(notEnoughMemoryMessage(renderWidth, renderHeight));
        return 1;
    }

    const unsigned char* pixels;
    int width, height;
    rayTracer->getBuffer(pixels, width, height);
    std::vector<ImageNote> notes;
    if (band) {
        RenderRequest request;
        request.depth = depth;
        request.antialias = antialias;
        request.accel = traceSettings().accel;
        request.cutoff = cutoff;
        notes.push_back({BandNoteKeyword, bandNoteText({*band, renderWidth, renderHeight})});
        notes.push_back(
            {RenderNoteKeyword,
             renderFingerprint(sceneText, request)});
    }
    const auto writeStart = std::chrono::steady_clock::now();
    if (pixels && !writeImage(writtenName(outputPath), pixels, width, height, ".png", 95, notes)) {
        alert(unableToWriteImage(outputPath));
        return 1;
    }
    times.imageWrite =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
    times.render = std::chrono::duration<double>(end - start).count();
    if (countsWanted()) {
        if (!reportStatistics(counted, times)) {
            return 1;
        }
    }
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    // Not mixed into a picture streamed on standard output.
    (timeToStandardError ? std::cerr : std::cout)
        << "total time = " << milliseconds / 1000.0 << " seconds" << std::endl;
    return 0;
}
