#pragma once

// Pieces shared by the in-process codecs behind readImage and writeImage, one file per format:
// png_codec.cpp, jpeg_codec.cpp, bmp_reader.cpp and pnm_reader.cpp.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "image/image_io.h"

// Largest picture any decoder accepts: 2^28 pixels (16384 x 16384, 768 MiB as RGB bytes). A file
// header may claim any size; refusing beyond this keeps a tiny or hostile file from making us
// allocate tens of gigabytes.
inline constexpr std::uint64_t MaxReadImagePixels = std::uint64_t{1} << 28;

// True when width and height are positive and their product is at most MaxReadImagePixels.
bool withinPixelCap(std::int64_t width, std::int64_t height);

// An image of that size with room for its RGB bytes, or nothing when the size is refused by
// withinPixelCap or the memory cannot be had.
std::optional<Image> allocateImage(std::int64_t width, std::int64_t height);

// The reason given for a file whose data ends before its rows do. The declared size is named
// when it is known (both positive).
std::string cutShortReason(std::int64_t width, std::int64_t height);

// The reason given for a file declaring a picture larger than MaxReadImagePixels; empty when
// a side is not positive (such a file is damaged, not too large).
std::string tooLargeReason(std::int64_t width, std::int64_t height);

// Decoders. `file` is open for reading at its start and holds `fileSize` bytes; the result is in
// the program layout (RGB, rows bottom first), or nothing for a corrupt, truncated or too large
// file. A decoder that refuses a file cut short says so in `reason`: cutShortReason when rows
// are missing (a PNG cut short after its last row says that instead); one that refuses a size
// gives tooLargeReason. Other refusals leave `reason` empty.
std::optional<Image> readPng(std::FILE* file, std::uint64_t fileSize, std::string& reason);
std::optional<Image> readJpeg(std::FILE* file, std::uint64_t fileSize, std::string& reason);
std::optional<Image> readBmp(std::FILE* file, std::uint64_t fileSize, std::string& reason);
std::optional<Image> readPnm(std::FILE* file, std::uint64_t fileSize, std::string& reason);

// Encoders of pixels in the program layout into `file`, open for writing, top row first. False
// when the library reports an error. `quality` is 0 to 100.
bool writePng(std::FILE* file, const unsigned char* pixels, int width, int height,
              const std::vector<ImageNote>& notes);
bool writeJpeg(std::FILE* file, const unsigned char* pixels, int width, int height, int quality);
