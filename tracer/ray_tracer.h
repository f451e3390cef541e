#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "math/vec3.h"

class Scene;

// The one tracer of the process: owns the scene, the 8-bit RGB pixel buffer (rows bottom
// first) and the antialiasing cache of colours at pixel corners.
class RayTracer {
public:
    RayTracer();
    ~RayTracer();

    RayTracer(const RayTracer&) = delete;
    RayTracer& operator=(const RayTracer&) = delete;

    // Sizes the buffer (reallocating buffer and corner cache only when the size changes),
    // clears every pixel to black and marks the buffer ready.
    void resizeBuffer(int width, int height);
    // The buffer and its size; null, 0, 0 before the first resizeBuffer.
    void getBuffer(const unsigned char*& pixels, int& width, int& height) const;

    // The aspect ratio of the loaded scene's camera, 1.0 without a scene.
    double aspectRatio() const;

    Scene* getScene() const { return scene.get(); }
    bool hasScene() const { return scene != nullptr; }

    // The colour cached at pixel corner (i, j), 0 <= i <= width, 0 <= j <= height.
    Vec3& cornerColour(int i, int j) {
        return cornerColours[static_cast<size_t>(j) * (bufferWidth + 1) + i];
    }

    bool bufferReady = false;  // sized for the image window since its size last changed

private:
    std::unique_ptr<unsigned char[]> buffer;
    int bufferWidth = 0;
    int bufferHeight = 0;
    size_t byteCount = 0;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Vec3[]> cornerColours;
};
