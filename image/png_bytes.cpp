// A PNG made in memory by the same encoder as the files: a stdio stream over a growing buffer.
#include <stdio.h>

#include <cstdlib>
#include <memory>

#include "image/image_codecs.h"
#include "image/image_io.h"

std::optional<std::vector<unsigned char>> pngBytes(const unsigned char* pixels, int width,
                                                   int height,
                                                   const std::vector<ImageNote>& notes) {
    if (!pixels || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    if (!stream) {
        return std::nullopt;
    }
    const bool written = writePng(stream, pixels, width, height, notes);
    // Closing flushes the stream and leaves data and size final; the buffer is ours to free.
    const bool closed = std::fclose(stream) == 0;
    const std::unique_ptr<char, decltype(&std::free)> owned(data, &std::free);
    if (!written || !closed) {
        return std::nullopt;
    }
    return std::vector<unsigned char>(data, data + size);
}
