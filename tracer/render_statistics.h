#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/trace_counts.h"

// The counts of one render, gathered by its workers when a front end asks for them: in total,
// and per pixel the work (node visits and object tests) of every ray the pixel caused.
struct RenderStatistics {
    TraceCounts totals;
    int width = 0;  // the buffer's size: the image, or a band of its rows
    int rows = 0;
    // Per buffer pixel, rows bottom first as in the buffer. Workers store each pixel once (as
    // relaxed atomics: a window may show the map while they write it).
    std::vector<std::uint64_t> pixelWork;

    // Zeroes everything for a render of a width x rows buffer.
    void prepare(int bufferWidth, int bufferRows);
    // The work stored so far for the buffer's pixel at `index` (row * width + column).
    std::uint64_t workAt(std::size_t index) const;
    void storeWork(int column, int row, std::uint64_t work);
    // A copy of every pixel's work, which may be taken while workers store it.
    std::vector<std::uint64_t> snapshotWork() const;
};
