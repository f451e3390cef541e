#pragma once

#include <memory>
#include <optional>
#include <string>

// Pixels in the program's layout: width x height RGB byte triples, rows bottom first.
struct Image {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
};

// Decodes a PNG, JPEG (.jpg/.jpeg), BMP or PNM-family (.ppm/.pgm/.pnm) file, chosen by the
// name's extension, entirely in this process. Grey images are spread over red, green and blue.
// Returns nothing when the file is missing, unreadable, of another kind or corrupt.
std::optional<Image> readImage(const std::string& path);

// Writes pixels as a JPEG when extension is exactly ".jpg" (quality clamped to 100, negative
// values becoming 100), as a PNG when it is exactly ".png"; any other extension writes nothing.
// Returns false when the file could not be written.
bool writeImage(const std::string& path, const unsigned char* pixels, int width, int height,
                const std::string& extension, int quality);
