/*
 * Loads scenes for scripts and answers their size, render and probe calls through one shared front
 * end. Loading parses the text and gives the scene to a new tracer, which the ScriptScene then
 * owns. Size, render and probe hold the turn while they use the front end, with this scene's
 * tracer named to it; render and probe also check the request and copy it into the front end's
 * settings before tracing. Pictures leave with the top row first, although the tracer's buffer
 * starts at the bottom. Refused requests are thrown as exceptions, while a stopped render returns
 * nullopt.
 */
#include "python/script_scene.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "python/script_ui.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "tracer/ray_cutoff.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/cost_map.h"
#include "tracer/render_limits.h"
#include "tracer/render_statistics.h"
#include "tracer/render_workers.h"
#include "tracer/scene_reading.h"
#include "tracer/statistics_report.h"

namespace {

// Makes the tracer the front end's for as long as the turn is held.
class Turn {
public:
    // The lock is taken in the initialiser list, before the body runs, so the tracer pointer
    // changes only while the turn is held. The mutex is not recursive: code holding a Turn must
    // not start another load, size, render or probe on the same front end.
    Turn(ScriptUI& ui, RayTracer& tracer) : lock(ui.turn) { ui.rayTracer = &tracer; }

private:
    std::lock_guard<std::mutex> lock;
};

}  // namespace

ScriptScene::ScriptScene(ScriptUI& frontEnd, std::unique_ptr<RayTracer> sceneTracer,
                         std::vector<std::string> warnings)
    : ui(frontEnd), tracer(std::move(sceneTracer)), loadWarnings(std::move(warnings)) {}

// Each turn names its own tracer to the front end, so the front end may keep naming this one.
ScriptScene::~ScriptScene() = default;

std::unique_ptr<ScriptScene> ScriptScene::load(ScriptUI& ui, const std::string& path) {
    std::ifstream file;
    if (!openSceneFile(path, file)) {
        // Line and column are 0 because no place in a text is at fault.
        throw SceneLoadError(unreadableSceneMessage(path), 0, 0);
    }
    return read(ui, file, sceneFolderOf(path));
}

std::unique_ptr<ScriptScene> ScriptScene::loadText(ScriptUI& ui, const std::string& text,
                                                   const std::string& folder) {
    std::istringstream stream(text);
    return read(ui, stream, folder);
}

std::unique_ptr<ScriptScene> ScriptScene::read(ScriptUI& ui, std::istream& text,
                                               const std::string& folder) {
    // A plain lock rather than a Turn, since there is no tracer to name until the scene has been
    // read.
    std::lock_guard<std::mutex> lock(ui.turn);
    SceneReading reading = readScene(text, folder);
    if (!reading.scene) {
        throw SceneLoadError(reading.error, reading.errorLine, reading.errorColumn);
    }
    auto tracer = std::make_unique<RayTracer>();
    tracer->setScene(std::move(reading.scene));
    return std::unique_ptr<ScriptScene>(
        new ScriptScene(ui, std::move(tracer), std::move(reading.warnings)));
}

std::pair<int, int> ScriptScene::size(int width) {
    if (const auto problem = widthProblem(width)) {
        throw RenderRefused(*problem);
    }
    Turn turn(ui, *tracer);
    const int height = ui.imageHeightFor(width);
    // The height follows from the width and the scene, so an allowed width can still give an image
    // that is refused here.
    if (const auto problem = imageSizeProblem(width, height, tracer->aspectRatio())) {
        throw RenderRefused(*problem);
    }
    return {width, height};
}

// Checks the request, copies it into the front end's settings and returns the full image height.
// The caller must hold the turn, because the settings are shared by all scenes.
int ScriptScene::prepare(const RenderRequest& request) {
    for (const auto& problem : {threadCountProblem(request.threads), depthProblem(request.depth),
                                widthProblem(request.width)}) {
        if (problem) {
            throw RenderRefused(*problem);
        }
    }
    if (const auto problem = cutoffProblem(request.cutoff)) {
        throw RenderRefused(*problem);
    }
    if (request.depth < 0) {
        throw RenderRefused("Recursion level " + std::to_string(request.depth) +
                            " is below 0: give 0 for camera rays alone.");
    }
    const int height = ui.imageHeightFor(request.width);
    if (const auto problem = imageSizeProblem(request.width, height, tracer->aspectRatio())) {
        throw RenderRefused(*problem);
    }
    if (request.rows) {
        // Both ends are inclusive and count from the top row.
        const auto [first, last] = *request.rows;
        if (first < 0 || last < 0) {
            // The command line's words, "Row band -1-2", would read as a range of text here.
            throw RenderRefused("Row band (" + std::to_string(first) + ", " + std::to_string(last) +
                                ") is outside the image: rows count from the top row 0, and "
                                "its rows are 0 to " +
                                std::to_string(height - 1) + ".");
        }
        if (const auto problem = rowBandProblem(first, last, height)) {
            throw RenderRefused(*problem);
        }
    }
    // Settings are written only after every check has passed, so a refused request leaves the
    // previous ones untouched.
    ui.size = request.width;
    ui.depth = request.depth;
    ui.cutoff = request.cutoff;
    ui.antialias = request.antialias;
    ui.useBsp = request.useBsp;
    ui.threadCount = request.threads;
    ui.renderWidth = request.width;
    ui.renderHeight = height;
    return height;
}

std::optional<RenderedImage> ScriptScene::render(const RenderRequest& request,
                                                 const std::function<bool()>& keepGoing) {
    Turn turn(ui, *tracer);
    const int height = prepare(request);
    try {
        if (request.rows) {
            // Buffer rows count from the bottom.
            const auto [first, last] = *request.rows;
            // The band's last row from the top is its lowest, so it becomes the first buffer row.
            // With height 100 and rows (10, 19), the band starts at buffer row 80 and has 10 rows.
            tracer->resizeBand(request.width, height, height - 1 - last, last - first + 1);
        } else {
            tracer->resizeBuffer(request.width, height);
        }
        if (request.antialias) {
            // Kept inside the try so that running out of memory here is reported as
            // NotEnoughMemory too.
            tracer->prepareCorners();  // here rather than in a render thread
        }
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(notEnoughMemoryMessage(request.width, height));
    }
    RenderStatistics statistics;
    if (request.counted) {
        // Sized from the tracer's band, so this must follow the resize above.
        statistics.prepare(request.width, tracer->bandEndRow() - tracer->bandFirstRow());
    }
    {
        constexpr int PollMilliseconds = 100;
        Render run(ui, stoppableWorker, request.threads,
                   request.counted ? &statistics : nullptr);
        // keepGoing is asked on the calling thread, about every 100 ms. Once it declines, it is
        // not asked again, but the loop still waits for the workers to finish, so none is writing
        // when the buffer is read below.
        while (!run.wait(PollMilliseconds)) {
            if (!ui.stopRequested && !keepGoing()) {
                ui.stopRequested = true;
            }
        }
    }
    if (ui.stopRequested) {
        // The flag belongs to the shared front end; left set, it would stop the next render as
        // well. The partly drawn picture is dropped.
        ui.stopRequested = false;
        return std::nullopt;
    }
    const unsigned char* pixels;
    int width, rows;
    tracer->getBuffer(pixels, width, rows);
    RenderedImage image;
    image.width = width;
    image.height = rows;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    image.pixels.resize(rowBytes * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {  // the buffer's rows are bottom first
        // With 3 rows, output row 0 comes from buffer row 2, row 1 from row 1 and row 2 from row
        // 0.
        std::memcpy(image.pixels.data() + rowBytes * r, pixels + rowBytes * (rows - 1 - r),
                    rowBytes);
    }
    if (request.counted) {
        image.counts = statistics.totals;
        const CostMap map = costMapOf(statistics);
        image.costTop = map.top;
        // One 64-bit work value per pixel, while the cost colours take three bytes like the
        // picture. Both are flipped in the same way, so an index finds the same pixel in all
        // three.
        image.work.resize(static_cast<std::size_t>(width) * rows);
        image.costColours.resize(image.pixels.size());
        for (int r = 0; r < rows; ++r) {
            const int bufferRow = rows - 1 - r;
            std::memcpy(image.work.data() + static_cast<std::size_t>(width) * r,
                        statistics.pixelWork.data() + static_cast<std::size_t>(width) * bufferRow,
                        sizeof(std::uint64_t) * width);
            std::memcpy(image.costColours.data() + rowBytes * r,
                        map.pixels.data() + rowBytes * bufferRow, rowBytes);
        }
    }
    return image;
}

std::optional<std::string> ScriptScene::depthWarning(const RenderRequest& request) const {
    // Works from the request's own depth and cutoff, not the front end's settings, so it can be
    // asked before prepare has run. The suggestion is worded as a keyword argument.
    return runawayDepthWarning(*tracer->getScene(), request.depth, request.cutoff,
                               "cutoff=" + formatCutoff(SuggestedCutoff));
}

ProbeResult ScriptScene::probe(int x, int y, const RenderRequest& request) {
    Turn turn(ui, *tracer);
    const int height = prepare(request);
    // Comes after prepare because the image height is known only then.
    if (x < 0 || x >= request.width || y < 0 || y >= height) {
        throw RenderRefused("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the image: it is " + std::to_string(request.width) +
                            " x " + std::to_string(height) + " pixels.");
    }
    // The window's probe traces into the last render's buffer while it has the image's size,
    // so antialiasing reuses that render's corners; else into a new black one.
    const unsigned char* pixels;
    int width, rows;
    tracer->getBuffer(pixels, width, rows);
    // A buffer left by a band render does not cover the whole image, so it is replaced even when
    // its width matches.
    if (!pixels || width != request.width || tracer->bandFirstRow() != 0 ||
        tracer->bandEndRow() != height) {
        tracer->resizeBuffer(request.width, height);
    }
    // y counts from the top and the buffer from the bottom: with height 100, y 0 is row 99. The
    // probe's first line reports this buffer row.
    const int row = height - 1 - y;
    ProbeResult result{};
    ui.probeLines.clear();
    ui.probeLines.push_back("Tracing ray at " + std::to_string(x) + ", " + std::to_string(row));
    TraceCounts counts;
    probeTracing = true;
    {
        // The inner block ends the counting before the totals are put into words.
        CountingOnThisThread counting(&counts);
        tracer->tracePixel(x, row);
    }
    probeTracing = false;
    ui.probeLines.push_back(probeCountsLine(counts));
    result.lines = std::move(ui.probeLines);
    // A moved-from vector has no promised contents, so it is emptied explicitly for the next
    // probe.
    ui.probeLines.clear();

    // Fetched again because the resize above may have replaced the buffer the earlier pointer
    // referred to.
    tracer->getBuffer(pixels, width, rows);
    std::memcpy(result.pixel, pixels + (static_cast<std::size_t>(row) * width + x) * 3, 3);
    const Scene& scene = *tracer->getScene();
    result.rays.reserve(scene.rayLog.size());
    for (const auto& [ray, isect] : scene.rayLog) {
        // The end point is origin plus direction times t: from (0, 0, 0) along (0, 0, -1) with t 5
        // it is (0, 0, -5). For a ray that hit nothing, t is at least NoHitDistance, so the flag
        // is false and the end is merely far along the ray.
        result.rays.push_back({ray.kind, ray.origin, ray.origin + ray.direction * isect.t,
                               isect.t < NoHitDistance, std::nullopt});
    }
    for (const auto& [entry, colour] : tracer->loggedRayColours()) {
        // Colours name their ray by its index in the log. An index past the end is ignored, and a
        // ray without a colour keeps nullopt.
        if (entry < result.rays.size()) {
            result.rays[entry].colour = colour;
        }
    }
    return result;
}
