#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RenderStatistics;

// A picture of each pixel's work (node visits and object tests of every ray the pixel caused)
// on a perceptual colour scale: dark violet for none, through blue and green, to yellow for
// the work of the 99th percentile pixel and more. It counts work, so it is the same on every
// run.
struct CostMap {
    std::vector<unsigned char> pixels;  // RGB, rows bottom first like the tracer's buffer
    int width = 0;
    int rows = 0;
    std::uint64_t top = 0;   // the work that yellow stands for (at least 1)
    std::uint64_t most = 0;  // of any pixel
    double mean = 0.0;
};

CostMap costMapOf(const RenderStatistics& statistics);

// The colour of `fraction` (0 to 1) of the scale, in 8-bit RGB.
std::array<unsigned char, 3> costColour(double fraction);

// One line naming the scale: "Cost map: work per pixel (node visits and object tests), 0
// (violet) to T or more (yellow); mean M, most N."
std::string costMapScale(const CostMap& map);
