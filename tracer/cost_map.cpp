#include "tracer/cost_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "tracer/render_statistics.h"

namespace {

// Stops of the viridis scale at every eighth of the way: perceptually even steps that stay
// readable in grey and for colour-blind eyes.
constexpr unsigned char Stops[9][3] = {
    {68, 1, 84},    {72, 40, 120},  {62, 74, 137},  {49, 104, 142}, {38, 130, 142},
    {31, 158, 137}, {53, 183, 121}, {109, 205, 89}, {253, 231, 37},
};

}  // namespace

std::array<unsigned char, 3> costColour(double fraction) {
    const double at = std::fmin(std::fmax(fraction, 0.0), 1.0) * 8.0;
    const int low = std::min(static_cast<int>(at), 7);
    const double blend = at - low;
    std::array<unsigned char, 3> colour{};
    for (int c = 0; c < 3; ++c) {
        const double value = Stops[low][c] + (Stops[low + 1][c] - Stops[low][c]) * blend;
        colour[c] = static_cast<unsigned char>(std::lround(value));
    }
    return colour;
}

CostMap costMapOf(const RenderStatistics& statistics) {
    CostMap map;
    map.width = statistics.width;
    map.rows = statistics.rows;
    // One copy, reordered to find the scale's top; the colours read the work in place, which
    // is what was copied once the workers have ended (a map drawn mid-render may see a pixel
    // grow past the top: it is then yellow).
    std::vector<std::uint64_t> ordered = statistics.snapshotWork();
    const std::size_t count = ordered.size();
    if (count == 0) {
        return map;
    }
    double sum = 0.0;
    for (std::uint64_t w : ordered) {
        map.most = std::max(map.most, w);
        sum += static_cast<double>(w);
    }
    map.mean = sum / static_cast<double>(count);
    // The top of the scale: the work of the pixel at the 99th percentile, so that a few very
    // costly pixels do not leave the rest of the map in the darkest colours.
    const std::size_t at = (count - 1) * 99 / 100;
    std::nth_element(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(at),
                     ordered.end());
    map.top = std::max<std::uint64_t>(ordered[at], 1);
    ordered = {};  // freed before the picture is made
    map.pixels.resize(count * 3);
    for (std::size_t p = 0; p < count; ++p) {
        const double fraction =
            static_cast<double>(statistics.workAt(p)) / static_cast<double>(map.top);
        const std::array<unsigned char, 3> colour = costColour(fraction);
        map.pixels[p * 3] = colour[0];
        map.pixels[p * 3 + 1] = colour[1];
        map.pixels[p * 3 + 2] = colour[2];
    }
    return map;
}

std::string costMapScale(const CostMap& map) {
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    line << "Cost map: work per pixel (node visits and object tests), 0 (violet) to "
         << map.top << " or more (yellow); mean " << map.mean << ", most " << map.most << ".";
    return line.str();
}
