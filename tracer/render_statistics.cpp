/*
 * Holds one render's counts and lets a reader follow the per-pixel work while workers store it.
 * prepare must finish first: it resizes the vector with no atomics.
 */
#include "tracer/render_statistics.h"

#include <atomic>
#include <cstddef>

void RenderStatistics::prepare(int bufferWidth, int bufferRows) {
    totals = {};
    width = bufferWidth;
    rows = bufferRows;
    pixelWork.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
}

std::uint64_t RenderStatistics::workAt(std::size_t index) const {
    return std::atomic_ref<const std::uint64_t>(pixelWork[index]).load(std::memory_order_relaxed);
}

// Pixels are loaded one by one, so a copy taken during a render mixes finished pixels with zeros.
std::vector<std::uint64_t> RenderStatistics::snapshotWork() const {
    std::vector<std::uint64_t> copy(pixelWork.size());
    for (std::size_t at = 0; at < copy.size(); ++at) {
        copy[at] = workAt(at);
    }
    return copy;
}

void RenderStatistics::storeWork(int column, int row, std::uint64_t work) {
    const std::size_t at = static_cast<std::size_t>(row) * width + column;
    std::atomic_ref<std::uint64_t>(pixelWork[at]).store(work, std::memory_order_relaxed);
}
