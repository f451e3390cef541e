/*
 * Holds boxes as six parallel float arrays and computes one ray's entry distance into each box of
 * a run. Every mutator applies the same operation to all six arrays, so one index names the same
 * box in each. With SSE2 and a regular ray, distances are computed in pairs, and a scalar loop
 * finishes whatever is left.
 */
#include "accel/box_columns.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void BoxColumns::push_back(const FloatBox& box) {
    for (int k = 0; k < 3; ++k) {
        lo[k].push_back(box.lo[k]);
        hi[k].push_back(box.hi[k]);
    }
}

// Drops the boxes but keeps the capacity; shrink_to_fit gives that back.
void BoxColumns::clear() {
    for (int k = 0; k < 3; ++k) {
        lo[k].clear();
        hi[k].clear();
    }
}

void BoxColumns::reserve(std::size_t count) {
    for (int k = 0; k < 3; ++k) {
        lo[k].reserve(count);
        hi[k].reserve(count);
    }
}

void BoxColumns::shrink_to_fit() {
    for (int k = 0; k < 3; ++k) {
        lo[k].shrink_to_fit();
        hi[k].shrink_to_fit();
    }
}

// The caller keeps first + count within size() and gives distances room for count values, since
// nothing is checked here. A count of zero writes nothing.
void BoxColumns::entryDistances(const RaySlabs& ray, std::size_t first, std::size_t count,
                                double* distances) const {
    std::size_t j = 0;
#if defined(__SSE2__)
    if (ray.regular) {
        // Regular rays: every product is finite or infinite, never NaN (boxes hold no NaN), so
        // min and max decide; two boxes per step.
        const float* loX = lo[0].data() + first;
        const float* loY = lo[1].data() + first;
        const float* loZ = lo[2].data() + first;
        const float* hiX = hi[0].data() + first;
        const float* hiY = hi[1].data() + first;
        const float* hiZ = hi[2].data() + first;
        const __m128d ox = _mm_set1_pd(ray.origin[0]), oy = _mm_set1_pd(ray.origin[1]),
                      oz = _mm_set1_pd(ray.origin[2]);
        const __m128d ix = _mm_set1_pd(ray.inverse[0]), iy = _mm_set1_pd(ray.inverse[1]),
                      iz = _mm_set1_pd(ray.inverse[2]);
        const __m128d zero = _mm_setzero_pd();
        const __m128d missed = _mm_set1_pd(std::numeric_limits<double>::infinity());
        // Two floats widened to two doubles.
        auto load = [](const float* p) {
            return _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
        };
        // With count 5, the pairs start at 0 and 2, and j = 4 is left for the scalar loop. Each
        // load reads exactly two floats, so none passes the end of the run.
        for (; j + 2 <= count; j += 2) {
            const __m128d x1 = _mm_mul_pd(_mm_sub_pd(load(loX + j), ox), ix);
            const __m128d x2 = _mm_mul_pd(_mm_sub_pd(load(hiX + j), ox), ix);
            const __m128d y1 = _mm_mul_pd(_mm_sub_pd(load(loY + j), oy), iy);
            const __m128d y2 = _mm_mul_pd(_mm_sub_pd(load(hiY + j), oy), iy);
            const __m128d z1 = _mm_mul_pd(_mm_sub_pd(load(loZ + j), oz), iz);
            const __m128d z2 = _mm_mul_pd(_mm_sub_pd(load(hiZ + j), oz), iz);
            // The zero clamps the entry to the ray's start, so an origin inside a box gives 0. It
            // also rejects boxes behind: x faces 2 and 4, origin 5 and inverse 0.5 give -1.5 and
            // -0.5, so near is 0, far at most -0.5, and the result is infinity.
            const __m128d near = _mm_max_pd(_mm_max_pd(_mm_min_pd(x1, x2), _mm_min_pd(y1, y2)),
                                            _mm_max_pd(_mm_min_pd(z1, z2), zero));
            const __m128d far =
                _mm_min_pd(_mm_min_pd(_mm_max_pd(x1, x2), _mm_max_pd(y1, y2)), _mm_max_pd(z1, z2));
            // near where near <= far, infinity elsewhere.
            const __m128d entered = _mm_cmple_pd(near, far);
            // The comparison yields all-one or all-zero bits per lane, so the masks select without
            // a branch. The unaligned store lets distances start at any double.
            _mm_storeu_pd(distances + j,
                          _mm_or_pd(_mm_and_pd(entered, near), _mm_andnot_pd(entered, missed)));
        }
    }
#endif
    // Takes the odd last box, or the whole run when the ray is irregular or SSE2 is absent, as j
    // is then still 0.
    for (; j < count; ++j) {
        distances[j] = ray.regular ? entryDistanceRegular(ray, (*this)[first + j])
                                   : entryDistance(ray, (*this)[first + j]);
    }
}
