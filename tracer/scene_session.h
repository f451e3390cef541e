#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scene/accel_choice.h"
#include "math/ray.h"
#include "math/vec3.h"
#include "scene/camera.h"
#include "tracer/render_request.h"
#include "tracer/scene_channels.h"
#include "scene/trace_counts.h"

class RayTracer;
class Scene;

// A scene that could not be loaded: the message the command line shows, and for a syntax
// error or a mesh error its line and column (from 1; 0 otherwise). `message` keeps every
// byte, a NUL too.
class SceneLoadError : public std::runtime_error {
public:
    SceneLoadError(const std::string& message, int line, int column)
        : std::runtime_error(message), message(message), line(line), column(column) {}
    std::string message;
    int line;
    int column;
};

// A request no render can take (a width below 1, a band outside the image, ...), with the
// command line's words for it.
class RenderRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A render whose image and corner cache could not be allocated.
class NotEnoughMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pixels top row first, 3 bytes (RGB) each.
struct RenderedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<double> colours;  // when asked for: the colour each pixel's bytes come from
    // For a counted render: the totals, and per pixel (top row first) the work and its colour
    // on the cost map's scale.
    std::optional<TraceCounts> counts;
    std::vector<std::uint64_t> work;
    std::vector<std::uint8_t> costColours;
    std::uint64_t costTop = 0;
};

// One ray the probe traced: a camera ray, a reflected or refracted ray, or a shadow ray, from
// its start to where it hit (or to NoHitDistance along it), and the colour it returned (none
// for shadow rays, which only dim their light).
struct ProbedRay {
    RayKind kind;
    Vec3 start;
    Vec3 end;
    bool hit;
    std::optional<Vec3> colour;
};

struct ProbeResult {
    std::uint8_t pixel[3];
    std::vector<ProbedRay> rays;
    std::vector<std::string> lines;  // what the window's probe prints
};

// A loaded scene. Any thread may call any operation at any time: each render traces into a
// tracer (and buffer) of its own, so renders of one scene or of several run at once, each
// with its own workers, and its own camera when the request gives one. The probe retraces into
// the buffer of the scene's latest render when that render had the probe's size and camera.
class SceneSession {
public:
    static std::unique_ptr<SceneSession> load(const std::string& path);
    static std::unique_ptr<SceneSession> loadText(const std::string& text,
                                                 const std::string& folder);
    ~SceneSession();

    // The warnings of the scene's load, in order.
    const std::vector<std::string>& warnings() const { return loadWarnings; }
    // The image size for a width, as the command line's -i gives it (with the camera the
    // attributes make in place of the scene's).
    std::pair<int, int> size(int width, const std::optional<CameraBlock>& camera = std::nullopt);
    // The camera the request's attributes make; RenderRefused with the parser's words when
    // they make none.
    Camera cameraOf(const RenderRequest& request) const;
    // Renders as the command line does. `keepGoing` is told the share of rows handed out (0
    // to 1) about ten times a second, on the calling thread; when it says no, the workers stop
    // and nothing comes back.
    std::optional<RenderedImage> render(const RenderRequest& request,
                                        const std::function<bool(double)>& keepGoing);
    // Traces pixel (x, y) of the image (top row 0) once more as the window's probe does, with
    // the request's width, depth, antialiasing, BSP switch and camera.
    ProbeResult probe(int x, int y, const RenderRequest& request);
    // The warning for a request whose rays may double at each level (deep, among glass, with
    // no cutoff), or nothing.
    std::optional<std::string> depthWarning(const RenderRequest& request) const;
    // The request's channels of each pixel's camera ray, on its threads and rows (its depth
    // and antialiasing play no part); nothing when `keepGoing` stopped it, as render.
    std::optional<ChannelImage> channels(const RenderRequest& request,
                                         const std::function<bool(double)>& keepGoing);
    // What each object of the scene's list is, made on first use.
    const ObjectCatalogue& objectCatalogue();

    // The loaded scene, read-only.
    const Scene& loaded() const { return *scene; }
    // What it was read from, to read it again elsewhere: the bytes of its text, and the
    // folder its texture names resolve against, absolute.
    const std::string& sourceText() const { return text; }
    const std::string& sourceFolder() const { return folder; }

private:
    SceneSession(std::unique_ptr<Scene> scene, std::vector<std::string> warnings);
    // Reads a scene from `text` (texture names resolve against `folder`).
    static std::unique_ptr<SceneSession> read(std::string text, const std::string& folder);
    // The checked request's plan; RenderRefused with the first refusal.
    RenderPlan plan(const RenderRequest& request) const;

    std::unique_ptr<Scene> scene;
    std::vector<std::string> loadWarnings;
    std::string text;
    std::string folder;
    std::mutex latestGuard;  // guards `latest`
    // The tracer of the latest render or probe: the probe reuses its buffer and corners. After
    // `scene`, so that it goes first: it borrows the scene.
    std::unique_ptr<RayTracer> latest;
    std::once_flag catalogued;
    std::unique_ptr<ObjectCatalogue> catalogue;
};
