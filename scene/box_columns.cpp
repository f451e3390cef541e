/*
 * Keeps boxes as six float columns, a low and a high bound per axis, and tests one ray against a
 * run of neighbouring boxes, answering with a bit mask. RaySlabs prepares the ray's reciprocals
 * once and notes whether plain slab arithmetic will do. Regular rays take the fast path, two boxes
 * at a time where SSE2 exists; others go box by box through entryDistance.
 */
#include "scene/box_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

RaySlabs::RaySlabs(const Ray& ray)
    : origin{ray.origin.x, ray.origin.y, ray.origin.z},
      direction{ray.direction.x, ray.direction.y, ray.direction.z},
      inverse{1.0 / ray.direction.x, 1.0 / ray.direction.y, 1.0 / ray.direction.z},
      regular(true) {
    for (int k = 0; k < 3; ++k) {
        // A zero direction, or one so small that its reciprocal overflows (1e-310 does), gives an
        // infinite inverse. A box face level with the origin would then compute 0 times infinity,
        // which is NaN, so such rays take the general test.
        if (!std::isfinite(origin[k]) || !std::isfinite(inverse[k]) || direction[k] == 0.0) {
            regular = false;
        }
    }
}

void BoxColumns::push_back(const FloatBox& box) {
    // The six columns grow together, so one index finds the same box in each of them.
    for (int k = 0; k < 3; ++k) {
        lo[k].push_back(box.lo[k]);
        hi[k].push_back(box.hi[k]);
    }
}

void BoxColumns::clear() {
    for (int k = 0; k < 3; ++k) {
        lo[k].clear();
        hi[k].clear();
    }
}

void BoxColumns::shrink_to_fit() {
    for (int k = 0; k < 3; ++k) {
        lo[k].shrink_to_fit();
        hi[k].shrink_to_fit();
    }
}

FloatBox BoxColumns::operator[](std::size_t i) const {
    return {{lo[0][i], lo[1][i], lo[2][i]}, {hi[0][i], hi[1][i], hi[2][i]}};
}

namespace {

// The general test: axes the ray runs parallel to are decided by the origin alone, and a NaN
// anywhere never rejects.
bool mayHitOne(const RaySlabs& ray, const FloatBox& box) {
    return entryDistance(ray, box) != std::numeric_limits<double>::infinity();
}

}  // namespace

// Bit j of the result stands for box first + j. The count must not exceed 64, the width of the
// mask, and the whole run must lie within the columns.
std::uint64_t BoxColumns::mayHit(const RaySlabs& ray, std::size_t first, std::size_t count) const {
    std::uint64_t mask = 0;
    if (!ray.regular) {
        for (std::size_t j = 0; j < count; ++j) {
            if (mayHitOne(ray, (*this)[first + j])) {
                mask |= std::uint64_t{1} << j;
            }
        }
        return mask;
    }
    // Regular rays: every product is finite or infinite, never NaN, so min and max decide.
    const float* loX = lo[0].data() + first;
    const float* loY = lo[1].data() + first;
    const float* loZ = lo[2].data() + first;
    const float* hiX = hi[0].data() + first;
    const float* hiY = hi[1].data() + first;
    const float* hiZ = hi[2].data() + first;
    std::size_t j = 0;
#if defined(__SSE2__)
    // Two boxes per step.
    const __m128d ox = _mm_set1_pd(ray.origin[0]), oy = _mm_set1_pd(ray.origin[1]),
                  oz = _mm_set1_pd(ray.origin[2]);
    const __m128d ix = _mm_set1_pd(ray.inverse[0]), iy = _mm_set1_pd(ray.inverse[1]),
                  iz = _mm_set1_pd(ray.inverse[2]);
    const __m128d zero = _mm_setzero_pd();
    // Two floats widened to two doubles.
    auto load = [](const float* p) {
        // Reads exactly eight bytes, with no alignment needed, so the last pair does not reach
        // past the end of a column.
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    };
    for (; j + 2 <= count; j += 2) {
        // Distances at which the ray crosses the two x faces. With origin 0, direction 2 and faces
        // at 4 and 10 they are 2 and 5; a negative direction swaps their order, which the min and
        // max below undo.
        const __m128d x1 = _mm_mul_pd(_mm_sub_pd(load(loX + j), ox), ix);
        const __m128d x2 = _mm_mul_pd(_mm_sub_pd(load(hiX + j), ox), ix);
        const __m128d y1 = _mm_mul_pd(_mm_sub_pd(load(loY + j), oy), iy);
        const __m128d y2 = _mm_mul_pd(_mm_sub_pd(load(hiY + j), oy), iy);
        const __m128d z1 = _mm_mul_pd(_mm_sub_pd(load(loZ + j), oz), iz);
        const __m128d z2 = _mm_mul_pd(_mm_sub_pd(load(hiZ + j), oz), iz);
        // The latest entry over the three axes, raised to 0 so that a box wholly behind the
        // origin, whose far is negative, fails the comparison.
        const __m128d near = _mm_max_pd(_mm_max_pd(_mm_min_pd(x1, x2), _mm_min_pd(y1, y2)),
                                        _mm_max_pd(_mm_min_pd(z1, z2), zero));
        const __m128d far =
            _mm_min_pd(_mm_min_pd(_mm_max_pd(x1, x2), _mm_max_pd(y1, y2)), _mm_max_pd(z1, z2));
        // One bit per box of the pair, moved to its place: at j 4, a hit on the second box alone
        // sets bit 5.
        const auto bits = static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmple_pd(near, far)));
        mask |= bits << j;
    }
#endif
    // Takes the odd box left over, or all of them without SSE2.
    for (; j < count; ++j) {
        const double x1 = (double{loX[j]} - ray.origin[0]) * ray.inverse[0];
        const double x2 = (double{hiX[j]} - ray.origin[0]) * ray.inverse[0];
        const double y1 = (double{loY[j]} - ray.origin[1]) * ray.inverse[1];
        const double y2 = (double{hiY[j]} - ray.origin[1]) * ray.inverse[1];
        const double z1 = (double{loZ[j]} - ray.origin[2]) * ray.inverse[2];
        const double z2 = (double{hiZ[j]} - ray.origin[2]) * ray.inverse[2];
        const double near = std::max({std::min(x1, x2), std::min(y1, y2), std::min(z1, z2), 0.0});
        const double far = std::min({std::max(x1, x2), std::max(y1, y2), std::max(z1, z2)});
        // Entries 2, 1, 3 and exits 5, 4, 6 give near 3 and far 4, a hit. Equality counts, so a
        // ray that just touches an edge is kept.
        if (near <= far) {
            mask |= std::uint64_t{1} << j;
        }
    }
    return mask;
}
