#include "tracer/ray_tracer.h"

#include <cstring>

#include "scene/scene.h"

RayTracer::RayTracer() = default;
RayTracer::~RayTracer() = default;

void RayTracer::resizeBuffer(int width, int height) {
    if (width != bufferWidth || height != bufferHeight) {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        const size_t corners = static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1);
        // Allocate both before replacing anything, so a failed allocation leaves the old state.
        auto newBuffer = std::make_unique<unsigned char[]>(pixels * 3);
        auto newCorners = std::make_unique<Vec3[]>(corners);
        auto newStamps = std::make_unique<std::atomic<std::uint32_t>[]>(corners);
        buffer = std::move(newBuffer);
        cornerColours = std::move(newCorners);
        cornerStamps = std::move(newStamps);
        bufferWidth = width;
        bufferHeight = height;
        byteCount = pixels * 3;
    }
    std::memset(buffer.get(), 0, byteCount);
    bufferReady = true;
}

void RayTracer::getBuffer(const unsigned char*& pixels, int& width, int& height) const {
    pixels = buffer.get();
    width = bufferWidth;
    height = bufferHeight;
}

double RayTracer::aspectRatio() const { return scene ? scene->camera.aspectRatio : 1.0; }

void RayTracer::setScene(std::unique_ptr<Scene> newScene) { scene = std::move(newScene); }
