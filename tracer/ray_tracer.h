#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "math/vec3.h"
#include "tracer/trace_context.h"

class Camera;
class Reporter;
class Scene;
struct PixelChannels;
struct Ray;

// A tracer: a scene (its own, or one it borrows), the 8-bit RGB pixel buffer (rows bottom
// first) and the antialiasing cache of colours at pixel corners. The buffer holds the whole
// image, or one band of its rows: rays are aimed as for the whole image either way, so a band's
// pixels equal the same pixels of a whole render.
class RayTracer {
public:
    RayTracer();
    // A tracer of a scene owned elsewhere, which must outlive it. Scenes are read-only while
    // renders trace them, so tracers of one scene may render it at once into their buffers.
    explicit RayTracer(Scene& borrowed);
    ~RayTracer();

    RayTracer(const RayTracer&) = delete;
    RayTracer& operator=(const RayTracer&) = delete;

    // Sizes the buffer for a whole width x height image (reallocating buffer and corner cache
    // only when the size changes), clears every pixel to black and marks the buffer ready.
    void resizeBuffer(int width, int height);
    // The same for rows firstRow to firstRow + rows - 1 (bottom first) of a width x height
    // image: 0 <= firstRow, 1 <= rows, firstRow + rows <= height.
    void resizeBand(int width, int height, int firstRow, int rows);
    // The buffer and its size (the band's rows); null, 0, 0 before the first resizeBuffer.
    void getBuffer(const unsigned char*& pixels, int& width, int& height) const;
    // The image rows the buffer holds: bandFirstRow() to bandEndRow() - 1, bottom first.
    int bandFirstRow() const { return firstRow; }
    int bandEndRow() const { return firstRow + bufferRows; }
    // A copy of the buffer (empty before the first resizeBuffer) that may be taken while
    // workers are writing it: each byte is read as workers store it, as a relaxed atomic.
    void snapshotBuffer(std::vector<unsigned char>& pixels, int& width, int& height) const;
    // With `keep`, tracePixel also stores each pixel's colour (the one its bytes are made of)
    // in a buffer of the buffer's size and row order, all (0, 0, 0) after this call; without,
    // the colour buffer goes. Call it after resizing; a new size drops it. Throws bad_alloc.
    void keepColours(bool keep);
    // That buffer, width x rows colours bottom row first; null when colours are not kept.
    const Vec3* colourBuffer() const { return colours.get(); }
    // While set, tracePixel writes no colour: it fills the pixel's entries of `target` (the
    // buffer's size and row order) from its camera ray alone. Null returns to colours.
    void setChannels(PixelChannels* target) { channels = target; }

    // Loads a scene file, reporting every failure through the reporter's alert and the
    // parser's warnings through its warn. A file that cannot be opened keeps the current
    // scene; any other failure leaves no scene. The scene is prepared for queries through
    // `accel` (Scene::initialize).
    bool loadScene(const std::string& path, Reporter& reporter, Accel accel = Accel::Bsp);
    // The aspect ratio of the tracer's camera, 1.0 without a scene.
    double aspectRatio() const;
    // The camera the tracer's rays start from: the scene's, unless the tracer was given one of
    // its own, so that tracers of one scene may look from different places at once. Giving
    // one drops the corner cache (not while rendering); a new scene drops the tracer's camera.
    void useCamera(const Camera& own);
    const Camera& camera() const;

    // The camera ray through image position (x, y) in [0, 1]^2, (0, 0) bottom-left.
    Ray cameraRay(double x, double y) const;
    // Colour seen through image position (x, y) in [0, 1]^2, (0, 0) bottom-left; clamped
    // unless the settings say otherwise.
    Vec3 trace(double x, double y, const TraceContext& context);
    // Follows one ray: shading, then the reflection subtree, then the refraction subtree, up
    // to the settings' depth. Not clamped.
    Vec3 traceRay(const Ray& ray, int depth, const TraceContext& context) {
        return traceRay(ray, depth, Vec3(1, 1, 1), context);
    }
    // The same for a ray whose colour reaches the pixel scaled by `weight` (the product of the
    // reflective or transmissive factors along its path): with the settings' cutoff set,
    // secondary rays whose weight falls below it are not traced.
    Vec3 traceRay(const Ray& ray, int depth, const Vec3& weight, const TraceContext& context);
    // Outside renders, the colour each ray followed by traceRay returned, by the number of its
    // entry in the scene's ray log (shadow rays have none). Emptied with the log by trace.
    const std::vector<std::pair<std::size_t, Vec3>>& loggedRayColours() const {
        return loggedColours;
    }
    // Computes pixel (i, j) of the image (row 0 at the bottom; j within the band) into the
    // buffer, with one sample at its lower-left corner or, with antialiasing, adaptively from
    // its corners.
    void tracePixel(int i, int j, const TraceContext& context);

    // Starts a new render for the corner cache: corners written by neighbouring pixels count
    // only once written in this render. Called by the front end before its workers start.
    void beginRender() { ++renderGeneration; }

    Scene* getScene() const { return scene; }
    // Installs an initialized scene (scenes built in code rather than loaded).
    void setScene(std::unique_ptr<Scene> newScene);
    bool hasScene() const { return scene != nullptr; }

    // The colour cached at pixel corner (i, j), 0 <= i <= width, band first row <= j <= band
    // end row.
    Vec3& cornerColour(int i, int j) {
        prepareCorners();
        return cornerColours[cornerIndex(i, j)];
    }
    // Makes sure the corner cache exists (zero-filled when new). Antialiasing calls it at its
    // first pixel; a front end may call it first to learn of a failed allocation early
    // (std::bad_alloc) instead of in a render thread.
    void prepareCorners() {
        if (!cornersReady.load(std::memory_order_acquire)) {
            allocateCorners();
        }
    }
    // The corner cache has been made for the current buffer size.
    bool hasCornerCache() const { return cornersReady.load(std::memory_order_acquire); }

    bool bufferReady = false;  // sized for the image window since its size last changed

    // Adaptive refinement of the square (x, y, dx, dy) from its corner colours, bottom-left
    // first, counter-clockwise.
    Vec3 subdivide(double x, double y, double dx, double dy, int level, const Vec3& cBL,
                   const Vec3& cBR, const Vec3& cTR, const Vec3& cTL, const TraceContext& context);

private:
    Vec3 followRay(const Ray& ray, int depth, const Vec3& weight, const TraceContext& context);
    // tracePixel while channels are set (pixel_channels.cpp).
    void traceChannels(int i, int j, const TraceContext& context);
    void cornerPosition(int i, int j, double& px, double& py) const;
    // Writes corner (i, j), traced at its image position, and publishes it for this render.
    Vec3 fillCorner(int i, int j, const TraceContext& context);
    // Corner (i, j) as its responsible neighbour wrote it in this render, or traced here when
    // the neighbour (still running on another thread) has not written it yet.
    Vec3 neighbourCorner(int i, int j, const TraceContext& context);
    void allocateCorners();
    size_t cornerIndex(int i, int j) const {
        return static_cast<size_t>(j - firstRow) * (bufferWidth + 1) + i;
    }

    std::unique_ptr<unsigned char[]> buffer;
    std::unique_ptr<Vec3[]> colours;       // see keepColours
    PixelChannels* channels = nullptr;     // see setChannels
    int bufferWidth = 0;  // the whole image's size, which aims the rays
    int bufferHeight = 0;
    int firstRow = 0;  // the band of image rows the buffer holds
    int bufferRows = 0;
    size_t byteCount = 0;
    std::unique_ptr<Scene> ownedScene;  // null for a borrowed scene
    Scene* scene = nullptr;
    std::unique_ptr<Camera> ownCamera;  // null: the scene's
    std::vector<std::pair<std::size_t, Vec3>> loggedColours;
    // The corner cache is made only when first needed: renders without antialiasing never
    // pay for it. It comes from calloc, so the pages of corners never written are never
    // touched. A new buffer size drops it, which reads as all zeros, as a new cache would.
    struct FreeMemory {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<Vec3[], FreeMemory> cornerColours;
    // Per corner, the render generation that last wrote it (released after the colour;
    // accessed through std::atomic_ref).
    std::unique_ptr<std::uint32_t[], FreeMemory> cornerStamps;
    std::atomic<bool> cornersReady{false};
    std::mutex cornerAllocation;  // render threads may reach the first pixel together
    std::uint32_t renderGeneration = 0;
};

// True when every channel of a and b differs by at most 0.078125 * 4^level.
bool similarColours(const Vec3& a, const Vec3& b, int level);
