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

// How to render, as the command line's options say it.
struct RenderRequest {
    int width = 150;
    int depth = 0;
    bool antialias = false;
    Accel accel = Accel::Bsp;
    int threads = 1;
    std::optional<std::pair<int, int>> rows;  // first and last row, top row 0
    bool counted = false;                     // gather the render's statistics
    double cutoff = 0;  // secondary rays weighing less are not traced; 0 traces all
    std::optional<Camera> camera;  // in place of the scene's
    bool colours = false;  // also return each pixel's colour as doubles
    bool clamp = true;     // colours clamped to [0, 1] (see TraceSettings::clamp)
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
class ScriptScene {
public:
    static std::unique_ptr<ScriptScene> load(const std::string& path);
    static std::unique_ptr<ScriptScene> loadText(const std::string& text,
                                                 const std::string& folder);
    ~ScriptScene();

    // The warnings of the scene's load, in order.
    const std::vector<std::string>& warnings() const { return loadWarnings; }
    // The image size for a width, as the command line's -i gives it (with this camera's
    // aspect ratio in place of the scene's).
    std::pair<int, int> size(int width, const std::optional<Camera>& camera = std::nullopt);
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
    // The channels `names` of each pixel's camera ray, on the request's threads and rows (its
    // depth and antialiasing play no part); nothing when `keepGoing` stopped it, as render.
    std::optional<ChannelImage> channels(const RenderRequest& request, ChannelNames names,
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
    ScriptScene(std::unique_ptr<Scene> scene, std::vector<std::string> warnings);
    // Reads a scene from `text` (texture names resolve against `folder`).
    static std::unique_ptr<ScriptScene> read(std::string text, const std::string& folder);
    // Checks the request; the image height.
    int imageHeight(const RenderRequest& request) const;
    const Camera& cameraOf(const RenderRequest& request) const;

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
