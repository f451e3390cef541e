/*
 * Keeps a loaded scene and renders or probes it on request, with failures thrown as exceptions.
 * load and loadText both end in read, which makes the session. A request first passes through
 * plan, which picks the camera and throws on a refusal, before a structure is prepared or rays are
 * traced. render leaves its tracer in `latest`, guarded by latestGuard, and probe works in that
 * tracer's buffer when size and view agree. Callers count rows from the top and the tracer from
 * the bottom, so both paths flip them.
 */
#include "tracer/scene_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "accel/nearest_hit_factory.h"
#include "tracer/session_render.h"
#include "tracer/cost_map.h"
#include "tracer/pixel_probe.h"
#include "tracer/ray_cutoff.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "tracer/render_statistics.h"
#include "tracer/scene_from_text.h"
#include "tracer/statistics_report.h"
#include "scene/scene.h"

namespace {

// Collects the probe's diagnostic lines for the caller.
class ProbeLines final : public ProbeSink {
public:
    // Copies the text, so the sender may reuse its buffer.
    void probeLine(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// `rows` rows of `rowLength` values of type T each, from `bottomFirst` (the tracer's order)
// into `topFirst`, which it sizes.
template <class T>
void copyRowsTopFirst(const void* bottomFirst, std::size_t rowLength, int rows,
                      std::vector<T>& topFirst) {
    topFirst.resize(rowLength * static_cast<std::size_t>(rows));
    const std::size_t rowBytes = rowLength * sizeof(T);
    const auto* source = static_cast<const unsigned char*>(bottomFirst);
    for (int r = 0; r < rows; ++r) {
        // With 3 rows, r = 0 copies source row 2 and r = 2 copies source row 0. The bytes are
        // copied as they lie, so the source must hold plain values of T without gaps between rows.
        std::memcpy(topFirst.data() + rowLength * r, source + rowBytes * (rows - 1 - r), rowBytes);
    }
}

// The tracer's buffer (and the render's statistics, when counted) top row first.
RenderedImage imageOf(const RayTracer& tracer, const RenderStatistics* counted) {
    const unsigned char* pixels;
    int width, rows;
    tracer.getBuffer(pixels, width, rows);
    RenderedImage image;
    image.width = width;
    image.height = rows;
    const std::size_t rowValues = static_cast<std::size_t>(width) * 3;
    copyRowsTopFirst(pixels, rowValues, rows, image.pixels);
    // `colours` in the image stays empty when the tracer has no colour buffer.
    if (const Vec3* colours = tracer.colourBuffer()) {
        static_assert(sizeof(Vec3) == 3 * sizeof(double));  // a colour is its three channels
        copyRowsTopFirst(colours, rowValues, rows, image.colours);
    }
    if (counted) {
        const RenderStatistics& statistics = *counted;
        image.counts = statistics.totals;
        const CostMap map = costMapOf(statistics);
        image.costTop = map.top;
        copyRowsTopFirst(statistics.pixelWork.data(), static_cast<std::size_t>(width), rows,
                         image.work);
        copyRowsTopFirst(map.pixels.data(), rowValues, rows, image.costColours);
    }
    return image;
}

// Whether the two cameras send the same rays.
bool sameView(const Camera& a, const Camera& b) {
    // Compared exactly. A tiny difference costs no more than a new buffer, while a false match
    // would let antialiasing reuse corners seen from another view.
    return a.eye == b.eye && a.look == b.look && a.u == b.u && a.v == b.v &&
           a.aspectRatio == b.aspectRatio;
}

}  // namespace

SceneSession::SceneSession(std::unique_ptr<Scene> loaded, std::vector<std::string> warnings)
    : scene(std::move(loaded)), loadWarnings(std::move(warnings)) {}

// Defined here, where the types held by unique_ptr are complete, as deleting them requires.
SceneSession::~SceneSession() = default;

std::unique_ptr<SceneSession> SceneSession::load(const std::string& path) {
    std::ifstream file;
    if (!openSceneFile(path, file)) {
        throw SceneLoadError(unreadableSceneMessage(path), 0, 0);
    }
    // Kept whole, so that the scene can be read again elsewhere.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return read(std::move(bytes), sceneFolderOf(path));
}

std::unique_ptr<SceneSession> SceneSession::loadText(const std::string& text,
                                                   const std::string& folder) {
    return read(text, folder);
}

std::unique_ptr<SceneSession> SceneSession::read(std::string text, const std::string& folder) {
    std::istringstream stream(std::move(text));
    // Builds the default structure at once. A later request that names another gets it through
    // prepareNearestHit.
    SceneReading reading = readScene(stream, folder);
    if (!reading.scene) {
        throw SceneLoadError(reading.error, reading.errorLine, reading.errorColumn);
    }
    std::unique_ptr<SceneSession> loaded(
        new SceneSession(std::move(reading.scene), std::move(reading.warnings)));
    // The stream took over the text above; str() on the moved stream hands all of it back, however
    // far the parser has read.
    loaded->text = std::move(stream).str();
    // Absolute, so that a copy read in another process (or after a chdir) finds the same
    // textures; as given when that cannot be made.
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, failed);
    loaded->folder = failed ? folder : absolute.string();
    return loaded;
}

// Runs the full plan with defaults for the rest, so a width that render refuses is refused here in
// the same words. Width 150 with an aspect of 1.5 gives 100.5, truncated to 100.
std::pair<int, int> SceneSession::size(int width, const std::optional<CameraBlock>& camera) {
    RenderRequest request;
    request.width = width;
    request.camera = camera;
    return {width, plan(request).height};
}

Camera SceneSession::cameraOf(const RenderRequest& request) const {
    CameraChoice choice = cameraFor(*scene, request.camera);
    if (choice.problem) {
        throw RenderRefused(*choice.problem);
    }
    return choice.camera;
}

RenderPlan SceneSession::plan(const RenderRequest& request) const {
    RenderPlan planned = planRender(cameraOf(request), request);
    if (planned.problem) {
        throw RenderRefused(*planned.problem);
    }
    return planned;
}

std::optional<RenderedImage> SceneSession::render(const RenderRequest& request,
                                                 const std::function<bool(double)>& keepGoing) {
    const RenderPlan planned = plan(request);
    prepareNearestHit(*scene, request.accel);
    RenderJob job = planned.job;
    RenderStatistics statistics;
    // Null makes the workers count nothing, and imageOf then leaves the counts, work and cost
    // parts at their defaults.
    job.statistics = request.statistics ? &statistics : nullptr;
    // On the heap, so that it can pass to `latest` with its buffer in place.
    auto tracer = std::make_unique<RayTracer>(*scene);
    tracer->useCamera(planned.camera);
    const RenderOutcome outcome = runRender(*tracer, job, keepGoing);
    if (outcome == RenderOutcome::OutOfMemory) {
        throw NotEnoughMemory(notEnoughMemoryMessage(request.width, planned.height));
    }
    std::optional<RenderedImage> image;
    if (outcome == RenderOutcome::Finished) {
        // Copied out before the tracer is handed over, since from then on a probe in another
        // thread may write to its buffer.
        image = imageOf(*tracer, job.statistics);
    }
    // Kept for the probe, stopped or not, as the window keeps its last render; but not with
    // unclamped colours, whose corners the probe's clamped antialiasing must not read.
    if (request.clamp) {
        // Held for the handover alone and not while tracing, so a probe need not wait for a
        // running render.
        std::lock_guard<std::mutex> guard(latestGuard);
        latest = std::move(tracer);
    }
    return image;
}

std::optional<std::string> SceneSession::depthWarning(const RenderRequest& request) const {
    return runawayDepthWarning(*scene, request.depth, request.cutoff,
                               "cutoff=" + formatCutoff(SuggestedCutoff));
}

ProbeResult SceneSession::probe(int x, int y, const RenderRequest& request) {
    const RenderPlan planned = plan(request);
    const int height = planned.height;
    if (x < 0 || x >= request.width || y < 0 || y >= height) {
        throw RenderRefused("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the image: it is " + std::to_string(request.width) +
                            " x " + std::to_string(height) + " pixels.");
    }
    prepareNearestHit(*scene, request.accel);
    // The window's probe traces into the last render's buffer while it has the image's size,
    // so antialiasing reuses that render's corners; else (or when that render looked from
    // elsewhere) into a new black one.
    std::lock_guard<std::mutex> guard(latestGuard);
    // The lock taken above lasts until the return, because the probe writes into the shared tracer
    // and then reads the scene's ray log.
    if (!latest) {
        latest = std::make_unique<RayTracer>(*scene);
    }
    RayTracer* tracer = latest.get();
    const unsigned char* pixels;
    int width, rows;
    tracer->getBuffer(pixels, width, rows);
    const Camera& camera = planned.camera;
    // A buffer that holds only a band is not reused: the row and the byte offset below count from
    // the bottom of the whole picture.
    if (!pixels || width != request.width || tracer->bandFirstRow() != 0 ||
        tracer->bandEndRow() != height || !sameView(tracer->camera(), camera)) {
        tracer->useCamera(camera);
        tracer->resizeBuffer(request.width, height);
    }
    // With a height of 100, y = 0 becomes row 99 and y = 99 becomes row 0.
    const int row = height - 1 - y;
    ProbeResult result{};
    ProbeLines lines;
    lines.lines.push_back(probeHeading(x, row));
    retracePixel(*tracer, x, row, request.settings(), lines);
    result.lines = std::move(lines.lines);

    // Asked for again, since resizeBuffer may have replaced the buffer that `pixels` pointed to.
    tracer->getBuffer(pixels, width, rows);
    // Three bytes per pixel: in a picture 100 wide, row 2 and x = 5 start at byte 615.
    std::memcpy(result.pixel, pixels + (static_cast<std::size_t>(row) * width + x) * 3, 3);
    result.rays.reserve(scene->rayLog.size());
    for (const auto& [ray, isect] : scene->rayLog) {
        // The end point lies isect.t along the ray. For a miss that distance is NoHitDistance or
        // more, and the flag after it is false.
        result.rays.push_back({ray.kind, ray.origin, ray.origin + ray.direction * isect.t,
                               isect.t < NoHitDistance, std::nullopt});
    }
    // `entry` is a position in the ray log, and result.rays was filled in the same order, so it
    // indexes directly. Rays without a logged colour keep an empty one.
    for (const auto& [entry, colour] : tracer->loggedRayColours()) {
        if (entry < result.rays.size()) {
            result.rays[entry].colour = colour;
        }
    }
    return result;
}
