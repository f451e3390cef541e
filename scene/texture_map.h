#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "math/vec3.h"

// A texture image failed to load: "Unable to load texture map '<name>'. <reason>", the reason
// being readImage's (where a missing file was looked for, what the file holds instead, ...).
class TextureMapException {
public:
    explicit TextureMapException(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// An RGB image read from a file: rows bottom first, 3 bytes per pixel.
class TextureMap {
public:
    std::string fileName;
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> pixels;

    // Loads the image; throws TextureMapException when it cannot.
    explicit TextureMap(std::string name);

    // A map whose file was only checked to open as an image (not decoded): it holds no pixels.
    // For a scene read for its camera alone, never rendered. Throws TextureMapException, as a
    // load would, when the file does not open.
    static std::unique_ptr<TextureMap> unread(std::string name);

    // Pixel (x, y) from the bottom-left, clamped above to the last column/row; white when empty.
    Vec3 texel(int x, int y) const;
    // Bilinear lookup; (0, 0) is the bottom-left pixel exactly, samples are not pixel-centred.
    Vec3 sample(double u, double v) const;

private:
    struct Unread {};
    TextureMap(std::string name, Unread) : fileName(std::move(name)) {}
};
