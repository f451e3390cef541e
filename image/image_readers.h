#pragma once

// Pieces shared by the in-process image decoders behind readImage.

#include <cstdint>
#include <cstdio>
#include <optional>

#include "image/image_io.h"

// Largest picture any decoder accepts: 2^28 pixels (16384 x 16384, 768 MiB as RGB bytes). A file
// header may claim any size; refusing beyond this keeps a tiny or hostile file from making us
// allocate tens of gigabytes.
inline constexpr std::uint64_t MaxImagePixels = std::uint64_t{1} << 28;

// True when width and height are positive and their product is at most MaxImagePixels.
bool withinPixelCap(std::int64_t width, std::int64_t height);

// An image of that size with room for its RGB bytes, or nothing when the size is refused by
// withinPixelCap or the memory cannot be had.
std::optional<Image> allocateImage(std::int64_t width, std::int64_t height);

// Decoders for the uncompressed formats. `file` is open for reading at its start and holds
// `fileSize` bytes; the result is in the program layout (RGB, rows bottom first).
std::optional<Image> readBmp(std::FILE* file, std::uint64_t fileSize);
std::optional<Image> readPnm(std::FILE* file, std::uint64_t fileSize);
