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

#include "cli/progress_line.h"
#include "cli/render_progress.h"
#include "cli/work_profile.h"
#include "farm/band_merge.h"
#include "farm/row_band.h"
#include "image/image_io.h"
#include "image/output_check.h"
#include "image/output_file.h"
#include "image/same_file.h"
#include "scene/scene.h"
#include "tracer/cost_map.h"
#include "tracer/ray_cutoff.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "tracer/render_request.h"
#include "tracer/scene_from_text.h"

namespace {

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

}  // namespace

CommandLineUI::CommandLineUI(const CommandLine& line) : TraceUI(10), asked(line) {
    const RenderRequest& request = line.request;
    size = request.width;
    depth = request.depth;
    cutoff = request.cutoff;
    threadCount = request.threads;
    antialias = request.antialias;
    useBsp = request.accel != Accel::None;
    useEmbree = request.accel == Accel::Embree;
}

void CommandLineUI::alert(const std::string& message) { std::cerr << message << std::endl; }

std::optional<RenderPlan> CommandLineUI::planWith(const Scene& scene,
                                                  const RenderRequest& request) {
    CameraChoice choice = cameraFor(scene, request.camera);
    if (choice.problem) {
        alert("In --camera: " + *choice.problem);
        return std::nullopt;
    }
    RenderPlan plan = planRender(choice.camera, request);
    if (plan.problem) {
        alert(*plan.problem);
        return std::nullopt;
    }
    return plan;
}

int CommandLineUI::unableToLoad() const {
    std::cerr << "Unable to load ray file '" << asked.inputPath << "'" << std::endl;
    return 1;
}

int CommandLineUI::printSize() {
    // The height needs only the camera: no structure is built and no texture decoded, though
    // the files must open, so that a runner learns of a missing one before any band.
    const std::unique_ptr<Scene> scene = sceneFileCameraOnly(asked.inputPath, *this);
    if (!scene) {
        return unableToLoad();
    }
    // Only the size is asked: the threads and the band play no part in it.
    RenderRequest sizing = asked.request;
    sizing.threads = 1;
    sizing.rows.reset();
    const std::optional<RenderPlan> plan = planWith(*scene, sizing);
    if (!plan) {
        return 1;
    }
    std::cout << sizing.width << " " << plan->height << std::endl;
    return 0;
}

bool CommandLineUI::reportStatistics(const RenderStatistics& counted, StageTimes times) {
    // The render's peak, before the map's own memory.
    times.peakKilobytes = peakKilobytes();
    if (const char* costMapPath = asked.costMapPath) {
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
    if (asked.request.statistics) {
        std::cerr << statisticsTable(counted.totals, times, traceSettings().accel) << std::flush;
    }
    return true;
}

bool CommandLineUI::checkFileNames() {
    // Refused before the files are looked at, as ever; the rest of the request is checked with
    // the scene (planRender).
    if (const auto problem = threadCountProblem(threadCount)) {
        alert(*problem);
        return false;
    }
    if (namesSameFile(writtenName(asked.outputPath), asked.inputPath)) {
        alert(std::string("The output '") + asked.outputPath + "' is the scene file '" +
              asked.inputPath + "': choose another output name.");
        return false;
    }
    if (!outputIsWritable(asked.outputPath)) {
        return false;
    }
    timeToStandardError = streamsToStandardOutput(asked.outputPath);
    const char* costMapPath = asked.costMapPath;
    if (!costMapPath) {
        return true;
    }
    for (const char* other : {asked.inputPath, asked.outputPath}) {
        const bool bothStreamed = other == asked.outputPath && timeToStandardError &&
                                  streamsToStandardOutput(costMapPath);
        if (bothStreamed || namesOneTarget(writtenName(costMapPath), writtenName(other))) {
            alert(std::string("The cost map '") + costMapPath + "' is the " +
                  (other == asked.inputPath ? "scene file '" : "output '") + other +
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
    const char* mergeOutput = asked.mergeOutput;
    for (const std::string& image : asked.bandImages) {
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
    const std::string failure = mergeBands(writtenName(mergeOutput), asked.bandImages);
    if (!failure.empty()) {
        alert(failure);
        return 1;
    }
    return 0;
}

int CommandLineUI::run() {
    // A reader that leaves early makes the write fail with a message, instead of ending the
    // process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (asked.mergeOutput) {
        return merge();
    }
    const bool sizeOnly = asked.sizeOnly;
    if (!sizeOnly && !checkFileNames()) {
        return 1;
    }
    if (!sizeOnly) {
        warnIfNamedJpeg("output", asked.outputPath);
        if (asked.costMapPath) {
            warnIfNamedJpeg("cost map", asked.costMapPath);
        }
    }
    // Before the scene is read, as ever; the width waits for the camera.
    if (const auto problem = depthProblem(depth)) {
        alert(*problem);
        return 1;
    }
    if (sizeOnly) {
        return printSize();
    }
    const RenderRequest& request = asked.request;
    std::string sceneText;  // with -y, for the band's fingerprint
    std::error_code error;
    if (request.rows && std::filesystem::is_regular_file(asked.inputPath, error)) {
        // Read before the scene is loaded: the fingerprint is of the text that was rendered.
        // Only regular files: a pipe read here would be gone for the loader.
        std::ifstream file(asked.inputPath, std::ios::binary);
        sceneText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    StageTimes times;
    const auto loadStart = std::chrono::steady_clock::now();
    rayTracer->loadScene(asked.inputPath, *this, request.accel);
    if (!rayTracer->hasScene()) {
        return unableToLoad();
    }
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    const Scene& scene = *rayTracer->getScene();
    times.treeBuild = scene.treeBuildSeconds;
    times.textureLoading = scene.textureCache.loadSeconds;
    times.sceneReading = loadSeconds - times.treeBuild - times.textureLoading;
    times.loadPeakKilobytes = peakKilobytes();

    // The camera, the image size and the band: nothing is written for an empty or
    // unreasonably large image, or a band outside it.
    const std::optional<RenderPlan> plan = planWith(scene, request);
    if (!plan) {
        return 1;
    }
    if (request.camera) {
        rayTracer->useCamera(plan->camera);
    }
    if (const auto warning = runawayDepthWarning(scene, depth, cutoff,
                                                 "--cutoff " + formatCutoff(SuggestedCutoff))) {
        warn(*warning);
    }
    RenderStatistics counted;
    RenderJob job = plan->job;
    job.statistics = countsWanted() ? &counted : nullptr;

    // Render; the time covers the workers, from once the buffer is ready. A terminal sees a
    // progress line meanwhile.
    auto start = std::chrono::steady_clock::now();
    RenderSteps steps;
    steps.beforeStart = [&start] {
        start = std::chrono::steady_clock::now();
        return true;
    };
    const bool showProgress = ::isatty(STDERR_FILENO);
    ProgressOnTerminal progress(*rayTracer, job, std::cerr);
    if (showProgress) {
        steps.tickMilliseconds = ProgressOnTerminal::RedrawMilliseconds;
        steps.whileRunning = [&progress, &start](Render& run) { progress.show(run, start); };
    }
    const RenderOutcome outcome = renderImage(*rayTracer, job, steps).outcome;
    const auto end = std::chrono::steady_clock::now();
    if (showProgress && outcome != RenderOutcome::OutOfMemory) {
        progress.erase();
    }
    if (outcome == RenderOutcome::OutOfMemory) {
        alert(notEnoughMemoryMessage(request.width, plan->height));
        return 1;
    }

    const unsigned char* pixels;
    int width, height;
    rayTracer->getBuffer(pixels, width, height);
    std::vector<ImageNote> notes;
    if (request.rows) {
        notes.push_back(
            {BandNoteKeyword, bandNoteText({*request.rows, request.width, plan->height})});
        notes.push_back({RenderNoteKeyword, renderFingerprint(sceneText, request)});
    }
    const auto writeStart = std::chrono::steady_clock::now();
    if (pixels &&
        !writeImage(writtenName(asked.outputPath), pixels, width, height, ".png", 95, notes)) {
        alert(unableToWriteImage(asked.outputPath));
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
