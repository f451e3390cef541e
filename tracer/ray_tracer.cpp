/*
 * Manages the memory a tracer renders into and the scene and camera it uses. Resizing settles the
 * dimensions from which the colour buffer, corner cache and snapshots are sized, so it comes
 * first. The corner cache is built on demand under a mutex, and an atomic flag tells render
 * threads when its arrays can be used. A new size or a new camera clears that flag and frees the
 * arrays, so neither may happen while threads trace.
 */
#include "tracer/ray_tracer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "scene/scene.h"

RayTracer::RayTracer() = default;
RayTracer::RayTracer(Scene& borrowed) : scene(&borrowed) {}
RayTracer::~RayTracer() = default;

void RayTracer::resizeBuffer(int width, int height) { resizeBand(width, height, 0, height); }

void RayTracer::resizeBand(int width, int height, int bandFirst, int rows) {
    if (width != bufferWidth || height != bufferHeight || bandFirst != firstRow ||
        rows != bufferRows) {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
        // Allocate before replacing anything, so a failed allocation leaves the old state.
        buffer = std::make_unique<unsigned char[]>(pixels * 3);
        // Sized for the old dimensions, so keepColours has to be called again after the size
        // changes.
        colours.reset();
        // The corner cache of the new size starts as zeros: made afresh on first use.
        cornersReady.store(false, std::memory_order_relaxed);
        cornerColours.reset();
        cornerStamps.reset();
        bufferWidth = width;
        bufferHeight = height;
        firstRow = bandFirst;
        bufferRows = rows;
        byteCount = pixels * 3;
    }
    std::memset(buffer.get(), 0, byteCount);
    bufferReady = true;
}

void RayTracer::keepColours(bool keep) {
    if (!keep) {
        colours.reset();
        return;
    }
    const size_t pixels = static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferRows);
    if (!colours) {
        colours = std::make_unique<Vec3[]>(pixels);  // value-initialised: all (0, 0, 0)
    } else {
        std::fill_n(colours.get(), pixels, Vec3());
    }
}

void RayTracer::allocateCorners() {
    std::lock_guard<std::mutex> lock(cornerAllocation);
    // Relaxed is enough here: the mutex already orders this read after the store of the thread
    // that built the cache.
    if (cornersReady.load(std::memory_order_relaxed)) {
        return;  // another thread made it while this one waited
    }
    // Neighbouring pixels share corners, so each direction has one more corner than pixels: 4 x 3
    // pixels need 5 x 4 = 20.
    const size_t corners =
        static_cast<size_t>(bufferWidth + 1) * static_cast<size_t>(bufferRows + 1);
    // All-zero bytes are the colour (0, 0, 0) and the stamp 0.
    std::unique_ptr<Vec3[], FreeMemory> colours(
        static_cast<Vec3*>(std::calloc(corners, sizeof(Vec3))));
    std::unique_ptr<std::uint32_t[], FreeMemory> stamps(
        static_cast<std::uint32_t*>(std::calloc(corners, sizeof(std::uint32_t))));
    // Both arrays are still locals: if one allocation failed, the other is freed by the throw and
    // a later call can try again.
    if (!colours || !stamps) {
        throw std::bad_alloc();
    }
    cornerColours = std::move(colours);
    cornerStamps = std::move(stamps);
    // Pairs with the acquire load in prepareCorners: a thread that sees true also sees both
    // pointers set above.
    cornersReady.store(true, std::memory_order_release);
}

void RayTracer::getBuffer(const unsigned char*& pixels, int& width, int& height) const {
    pixels = buffer.get();
    width = bufferWidth;
    height = bufferRows;
}

void RayTracer::snapshotBuffer(std::vector<unsigned char>& pixels, int& width, int& height) const {
    width = bufferWidth;
    height = bufferRows;
    const std::size_t size = buffer ? static_cast<std::size_t>(width) * height * 3 : 0;
    pixels.resize(size);
    for (std::size_t k = 0; k < size; ++k) {
        pixels[k] = std::atomic_ref<unsigned char>(buffer[k]).load(std::memory_order_relaxed);
    }
}

double RayTracer::aspectRatio() const { return scene ? camera().aspectRatio : 1.0; }

void RayTracer::useCamera(const Camera& own) {
    ownCamera = std::make_unique<Camera>(own);
    // Corners traced from another camera mean nothing from this one: dropped, as for a new
    // buffer size.
    cornersReady.store(false, std::memory_order_relaxed);
    cornerColours.reset();
    cornerStamps.reset();
}

// Without a camera of its own the tracer needs a scene here; aspectRatio checks for one first.
const Camera& RayTracer::camera() const { return ownCamera ? *ownCamera : scene->camera; }

void RayTracer::setScene(std::unique_ptr<Scene> newScene) {
    ownedScene = std::move(newScene);
    scene = ownedScene.get();
    ownCamera.reset();
}
