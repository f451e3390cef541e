// One pixel into the buffer: a single sample, or adaptive antialiasing over its corners.
#include <atomic>
#include <cmath>

#include "scene/trace_counts.h"
#include "tracer/ray_tracer.h"

namespace {

constexpr double SimilarityThreshold = 0.078125;
constexpr int QuarterPixelLevel = 2;  // subdivide's level for squares of a quarter pixel

unsigned char toByte(double channel) { return static_cast<unsigned char>(channel * 255); }

}  // namespace

bool similarColours(const Vec3& a, const Vec3& b, int level) {
    const double s = std::pow(4.0, level);
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(a[c] - b[c]) / s > SimilarityThreshold) {
            return false;
        }
    }
    return true;
}

// Where corner (i, j) is sampled: at the position its responsible pixel computes for it, as
// (x + dx, y + dy) of pixel (i - 1, j - 1), (x + dx, y) of pixel (i - 1, 0) on the bottom row,
// and (x, y + dy) of pixel (0, j - 1) in the left column. These can differ in the last bit
// from i / w, so a corner traced elsewhere must use the same expression.
void RayTracer::cornerPosition(int i, int j, double& px, double& py) const {
    const double dx = 1.0 / bufferWidth;
    const double dy = 1.0 / bufferHeight;
    px = i == 0 ? 0.0 : static_cast<double>(i - 1) / bufferWidth + dx;
    py = j == 0 ? 0.0 : static_cast<double>(j - 1) / bufferHeight + dy;
}

Vec3 RayTracer::fillCorner(int i, int j, const TraceContext& context) {
    double px, py;
    cornerPosition(i, j, px, py);
    const size_t index = cornerIndex(i, j);
    cornerColours[index] = trace(px, py, context);
    std::atomic_ref<std::uint32_t>(cornerStamps[index])
        .store(renderGeneration, std::memory_order_release);
    return cornerColours[index];
}

// Corners are filled by exactly one pixel each; neighbours handed out earlier may still be
// running on another thread. Waiting for them could hang when a stopped render never traces
// them, so a missing corner is traced here instead: trace is a pure function of the image
// position during a render, so the image equals a one-thread render whatever the thread count.
// Outside renders (the ray probe) the cache is read as the last render left it.
Vec3 RayTracer::neighbourCorner(int i, int j, const TraceContext& context) {
    const size_t index = cornerIndex(i, j);
    if (!context.rendering() ||
        std::atomic_ref<std::uint32_t>(cornerStamps[index]).load(std::memory_order_acquire) ==
            renderGeneration) {
        return cornerColours[index];
    }
    double px, py;
    cornerPosition(i, j, px, py);
    return trace(px, py, context);
}

void RayTracer::tracePixel(int i, int j, const TraceContext& context) {
    if (!scene) {
        return;
    }
    if (channels) {
        traceChannels(i, j, context);
        return;
    }
    const double x = static_cast<double>(i) / bufferWidth;
    const double y = static_cast<double>(j) / bufferHeight;
    const double dx = 1.0 / bufferWidth;
    const double dy = 1.0 / bufferHeight;
    const bool antialias = context.settings.antialias;

    Vec3 colour;
    if (!antialias) {
        colour = trace(x, y, context);  // the pixel's lower-left corner, not its centre
    } else {
        prepareCorners();
        // The corners this pixel is responsible for, in this order. The others belong
        // to pixels (i - 1, j - 1), (i, j - 1) and (i - 1, j).
        Vec3 bottomLeft, bottomRight, topLeft;
        if (i == 0 && j == 0) {
            bottomLeft = fillCorner(0, 0, context);
        }
        if (j == 0) {
            bottomRight = fillCorner(i + 1, 0, context);
        }
        const Vec3 topRight = fillCorner(i + 1, j + 1, context);
        if (i == 0) {
            topLeft = fillCorner(0, j + 1, context);
        }
        if (!(i == 0 && j == 0)) {
            bottomLeft = neighbourCorner(i, j, context);
        }
        if (j != 0) {
            bottomRight = neighbourCorner(i + 1, j, context);
        }
        if (i != 0) {
            topLeft = neighbourCorner(i, j + 1, context);
        }
        // Refine the pixel square.
        colour = subdivide(x, y, dx, dy, 1, bottomLeft, bottomRight, topRight, topLeft, context);
    }

    // Relaxed atomic stores (plain stores on common machines): the windows copy the buffer
    // while workers fill it.
    const size_t index = static_cast<size_t>(j - firstRow) * bufferWidth + i;
    if (colours) {
        colours[index] = colour;
    }
    unsigned char* pixel = &buffer[index * 3];
    std::atomic_ref<unsigned char>(pixel[0]).store(toByte(colour.x), std::memory_order_relaxed);
    std::atomic_ref<unsigned char>(pixel[1]).store(toByte(colour.y), std::memory_order_relaxed);
    std::atomic_ref<unsigned char>(pixel[2]).store(toByte(colour.z), std::memory_order_relaxed);
}

Vec3 RayTracer::subdivide(double x, double y, double dx, double dy, int level, const Vec3& cBL,
                          const Vec3& cBR, const Vec3& cTR, const Vec3& cTL,
                          const TraceContext& context) {
    if (TraceCounts* counts = context.query.counts) {
        ++counts->subdivisions;
    }
    const double hx = dx / 2;
    const double hy = dy / 2;
    const Vec3 centre = trace(x + hx, y + hy, context);
    // Clamped colours never differ by the 1.25 of level 2, so pixels split into quarters at
    // most. Unclamped ones may, without bound (an infinite channel is never similar): they
    // stop at quarters too.
    const bool finest = !context.settings.clamp && level >= QuarterPixelLevel;
    auto similar = [finest, level](const Vec3& a, const Vec3& b) {
        return finest || similarColours(a, b, level);
    };

    // Edge midpoints are traced only when a quadrant touching them is split, at most once.
    Vec3 bottom, right, top, left;
    bool haveBottom = false, haveRight = false, haveTop = false, haveLeft = false;
    auto need = [this, &context](bool& have, Vec3& colour, double px, double py) {
        if (!have) {
            colour = trace(px, py, context);
            have = true;
        }
    };

    // Bottom-left quadrant: tested on the two bottom corners, not against the centre.
    Vec3 q1;
    if (similar(cBL, cBR)) {
        q1 = (centre + cBL) / 2;
    } else {
        need(haveBottom, bottom, x + hx, y);
        need(haveLeft, left, x, y + hy);
        q1 = subdivide(x, y, hx, hy, level + 1, cBL, bottom, centre, left, context);
    }
    // Bottom-right quadrant.
    Vec3 q2;
    if (similar(cBR, centre)) {
        q2 = (centre + cBR) / 2;
    } else {
        need(haveBottom, bottom, x + hx, y);
        need(haveRight, right, x + dx, y + hy);
        q2 = subdivide(x + hx, y, hx, hy, level + 1, bottom, cBR, right, centre, context);
    }
    // Top-right quadrant.
    Vec3 q3;
    if (similar(cTR, centre)) {
        q3 = (centre + cTR) / 2;
    } else {
        need(haveRight, right, x + dx, y + hy);
        need(haveTop, top, x + hx, y + dy);
        q3 = subdivide(x + hx, y + hy, hx, hy, level + 1, centre, right, cTR, top, context);
    }
    // Top-left quadrant.
    Vec3 q4;
    if (similar(cTL, centre)) {
        q4 = (cTL + centre) / 2;
    } else {
        need(haveLeft, left, x, y + hy);
        need(haveTop, top, x + hx, y + dy);
        q4 = subdivide(x, y + hy, hx, hy, level + 1, left, centre, top, cTL, context);
    }
    return (q1 + q2 + q3 + q4) / 4;
}
