#include "bench/packet_walk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "accel/bsp_walk.h"

bool packetEligible(const Ray& ray) {
    return std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) &&
           std::isfinite(ray.origin.z) && std::isfinite(ray.direction.x) &&
           std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z);
}

namespace {

// The walks of the packet's rays, made in place: a walk holds references and is neither
// copied nor default-made.
class LaneWalks {
public:
    LaneWalks(const BspTree& tree, PacketRay* rays, int count, WalkCounts* counts) : count(count) {
        for (int k = 0; k < count; ++k) {
            new (&storage[k]) Walk(tree, *rays[k].ray, *rays[k].isect, counts);
        }
    }
    ~LaneWalks() {
        for (int k = 0; k < count; ++k) {
            (*this)[k].~Walk();
        }
    }
    LaneWalks(const LaneWalks&) = delete;
    LaneWalks& operator=(const LaneWalks&) = delete;

    Walk& operator[](int k) { return *std::launder(reinterpret_cast<Walk*>(&storage[k])); }

private:
    struct alignas(Walk) Slot {
        unsigned char bytes[sizeof(Walk)];
    };
    Slot storage[PacketWidth];
    int count;
};

// Cells still to visit, with the rays that need each and their stretches.
struct PendingCell {
    std::uint32_t node;
    std::uint32_t lanes;  // bit k: ray k
    alignas(64) double tmin[PacketWidth];
    alignas(64) double tmax[PacketWidth];
};

// Where each ray of a packet goes at an inner node, decided for every lane (unused lanes
// included, their answers ignored) exactly as each ray's own walk decides (Walk::visit).
struct NodeStep {
    std::uint32_t left = 0, right = 0;           // bit k: ray k needs that child
    alignas(64) double firstTmax[PacketWidth];   // the end of its stretch in the first child
    alignas(64) double secondTmin[PacketWidth];  // the start of its stretch in the second
};
using NodeStepper = void (*)(const double* origin, const double* direction, double split,
                             const PendingCell& cell, NodeStep& step);

// One lane at a time: the near child is on the origin's side of the plane; an origin on the
// plane goes where the ray points. Crossing the plane within its stretch, the ray needs both,
// the near one (the packet's first, as its rays all point one way) up to the plane.
void stepLanes(const double* origin, const double* direction, double split, const PendingCell& cell,
               NodeStep& step) {
    step.left = step.right = 0;
    for (int k = 0; k < PacketWidth; ++k) {
        const std::uint32_t bit = 1u << k;
        const double o = origin[k];
        const double d = direction[k];
        step.firstTmax[k] = cell.tmax[k];
        step.secondTmin[k] = cell.tmin[k];
        bool left, right;
        if (split > o || split < o) {
            const bool nearIsLeft = split > o;
            const double tS = distanceToPlane(split, o, d);
            if (cell.tmax[k] < tS || tS < 0) {
                left = nearIsLeft;
            } else if (cell.tmin[k] > tS) {
                left = !nearIsLeft;
            } else {
                step.left |= bit;
                step.right |= bit;
                step.firstTmax[k] = tS;
                step.secondTmin[k] = tS;
                continue;
            }
            right = !left;
        } else {
            right = d > 0;
            left = !right;
        }
        step.left |= left ? bit : 0;
        step.right |= right ? bit : 0;
    }
}

#if defined(__x86_64__)
// The same decisions four lanes at a time, without a branch: the same divisions and
// comparisons in the same IEEE double arithmetic, so the same answers.
__attribute__((target("avx2"))) void stepLanesAvx2(const double* origin, const double* direction,
                                                   double split, const PendingCell& cell,
                                                   NodeStep& step) {
    const __m256d s = _mm256_set1_pd(split);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d minusOne = _mm256_set1_pd(-1.0);
    unsigned left = 0, right = 0;
    for (int h = 0; h < PacketWidth; h += 4) {
        const __m256d o = _mm256_loadu_pd(origin + h);
        const __m256d d = _mm256_loadu_pd(direction + h);
        const __m256d tmin = _mm256_load_pd(cell.tmin + h);
        const __m256d tmax = _mm256_load_pd(cell.tmax + h);
        const __m256d nearIsLeft = _mm256_cmp_pd(s, o, _CMP_GT_OQ);
        const __m256d nearIsRight = _mm256_cmp_pd(s, o, _CMP_LT_OQ);
        const __m256d offPlane = _mm256_or_pd(nearIsLeft, nearIsRight);
        const __m256d tS = _mm256_blendv_pd(_mm256_div_pd(_mm256_sub_pd(s, o), d), minusOne,
                                            _mm256_cmp_pd(d, zero, _CMP_EQ_OQ));
        const __m256d onlyNear =
            _mm256_or_pd(_mm256_cmp_pd(tmax, tS, _CMP_LT_OQ), _mm256_cmp_pd(tS, zero, _CMP_LT_OQ));
        const __m256d onlyFar = _mm256_andnot_pd(onlyNear, _mm256_cmp_pd(tmin, tS, _CMP_GT_OQ));
        const __m256d both = _mm256_andnot_pd(_mm256_or_pd(onlyNear, onlyFar), offPlane);
        const __m256d pointsUp = _mm256_cmp_pd(d, zero, _CMP_GT_OQ);
        // Off the plane: near alone, far alone, or both. On it: where the ray points.
        const __m256d goesLeft = _mm256_or_pd(
            _mm256_and_pd(offPlane,
                          _mm256_or_pd(both, _mm256_or_pd(_mm256_and_pd(onlyNear, nearIsLeft),
                                                          _mm256_and_pd(onlyFar, nearIsRight)))),
            _mm256_andnot_pd(_mm256_or_pd(offPlane, pointsUp),
                             _mm256_castsi256_pd(_mm256_set1_epi64x(-1))));
        const __m256d goesRight = _mm256_or_pd(
            _mm256_and_pd(offPlane,
                          _mm256_or_pd(both, _mm256_or_pd(_mm256_and_pd(onlyNear, nearIsRight),
                                                          _mm256_and_pd(onlyFar, nearIsLeft)))),
            _mm256_andnot_pd(offPlane, pointsUp));
        left |= static_cast<unsigned>(_mm256_movemask_pd(goesLeft)) << h;
        right |= static_cast<unsigned>(_mm256_movemask_pd(goesRight)) << h;
        _mm256_store_pd(step.firstTmax + h, _mm256_blendv_pd(tmax, tS, both));
        _mm256_store_pd(step.secondTmin + h, _mm256_blendv_pd(tmin, tS, both));
    }
    step.left = left;
    step.right = right;
}

// All eight lanes at once, the comparisons giving bit masks directly.
__attribute__((target("avx512f"))) void stepLanesAvx512(const double* origin,
                                                        const double* direction, double split,
                                                        const PendingCell& cell, NodeStep& step) {
    const __m512d s = _mm512_set1_pd(split);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d o = _mm512_loadu_pd(origin);
    const __m512d d = _mm512_loadu_pd(direction);
    const __m512d tmin = _mm512_load_pd(cell.tmin);
    const __m512d tmax = _mm512_load_pd(cell.tmax);
    const __mmask8 nearIsLeft = _mm512_cmp_pd_mask(s, o, _CMP_GT_OQ);
    const __mmask8 nearIsRight = _mm512_cmp_pd_mask(s, o, _CMP_LT_OQ);
    const __mmask8 offPlane = nearIsLeft | nearIsRight;
    const __mmask8 parallel = _mm512_cmp_pd_mask(d, zero, _CMP_EQ_OQ);
    const __m512d tS =
        _mm512_mask_blend_pd(parallel, _mm512_div_pd(_mm512_sub_pd(s, o), d), _mm512_set1_pd(-1.0));
    const __mmask8 onlyNear =
        _mm512_cmp_pd_mask(tmax, tS, _CMP_LT_OQ) | _mm512_cmp_pd_mask(tS, zero, _CMP_LT_OQ);
    const __mmask8 onlyFar = ~onlyNear & _mm512_cmp_pd_mask(tmin, tS, _CMP_GT_OQ);
    const __mmask8 both = ~(onlyNear | onlyFar) & offPlane;
    const __mmask8 pointsUp = _mm512_cmp_pd_mask(d, zero, _CMP_GT_OQ);
    step.left = static_cast<std::uint8_t>(
        (offPlane & (both | (onlyNear & nearIsLeft) | (onlyFar & nearIsRight))) |
        (~offPlane & ~pointsUp));
    step.right = static_cast<std::uint8_t>(
        (offPlane & (both | (onlyNear & nearIsRight) | (onlyFar & nearIsLeft))) |
        (~offPlane & pointsUp));
    _mm512_store_pd(step.firstTmax, _mm512_mask_blend_pd(both, tmax, tS));
    _mm512_store_pd(step.secondTmin, _mm512_mask_blend_pd(both, tmin, tS));
}
#endif

NodeStepper chooseStepper() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) {
        return stepLanesAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return stepLanesAvx2;
    }
#endif
    return stepLanes;
}

const NodeStepper stepper = chooseStepper();

}  // namespace

void traversePacket(const BspTree& tree, PacketRay* rays, int count, WalkCounts* counts) {
    if (count <= 0 || tree.walkNodes.empty()) {
        return;
    }
    // Rays pointing opposite ways on one axis would want the two cells in opposite orders,
    // and a ray with a non-finite component has no place in the lanes' arithmetic: then each
    // walks alone.
    unsigned up = 0, down = 0;
    bool eligible = count <= PacketWidth;
    for (int k = 0; k < count; ++k) {
        const Vec3& d = rays[k].ray->direction;
        up |= (d.x > 0.0 ? 1u : 0u) | (d.y > 0.0 ? 2u : 0u) | (d.z > 0.0 ? 4u : 0u);
        down |= (d.x < 0.0 ? 1u : 0u) | (d.y < 0.0 ? 2u : 0u) | (d.z < 0.0 ? 4u : 0u);
        eligible = eligible && packetEligible(*rays[k].ray);
    }
    if ((up & down) != 0 || !eligible) {
        for (int k = 0; k < count; ++k) {
            rays[k].hit =
                tree.traverse(*rays[k].ray, *rays[k].isect, rays[k].tmin, rays[k].tmax, 0, counts);
        }
        return;
    }
    const WalkNode* nodes = tree.walkNodes.data();
    // Unused lanes point nowhere (direction 0), so that their answers are harmless numbers.
    double origin[3][PacketWidth] = {};
    double direction[3][PacketWidth] = {};
    // On each axis the packet visits the lower cell first when its rays point up that axis.
    bool lowerFirst[3] = {true, true, true};
    for (int k = 0; k < count; ++k) {
        rays[k].hit = false;
        const Vec3& o = rays[k].ray->origin;
        const Vec3& d = rays[k].ray->direction;
        origin[0][k] = o.x, origin[1][k] = o.y, origin[2][k] = o.z;
        direction[0][k] = d.x, direction[1][k] = d.y, direction[2][k] = d.z;
        for (int a = 0; a < 3; ++a) {
            if (direction[a][k] < 0.0) {
                lowerFirst[a] = false;
            }
        }
    }
    LaneWalks walks(tree, rays, count, counts);

    PendingCell stack[BspTree::WalkStackSize];
    int depth = 0;
    std::uint32_t active = (1u << count) - 1;
    PendingCell& root = stack[depth++];
    root.node = 0;
    root.lanes = active;
    for (int k = 0; k < PacketWidth; ++k) {
        root.tmin[k] = k < count ? rays[k].tmin : 0.0;
        root.tmax[k] = k < count ? rays[k].tmax : 0.0;
    }
    NodeStep step;
    while (depth > 0 && active != 0) {
        PendingCell cell = stack[--depth];
        cell.lanes &= active;
        while (cell.lanes != 0) {
            const WalkNode& node = nodes[cell.node];
            if (node.left == 0) {
                break;
            }
            if (counts) {
                counts->innerSteps += static_cast<std::uint64_t>(std::popcount(cell.lanes));
                ++counts->stepsTaken;
            }
            const int a = node.axis;
            stepper(origin[a], direction[a], node.split, cell, step);
            const bool leftFirst = lowerFirst[a];
            const std::uint32_t firstLanes = (leftFirst ? step.left : step.right) & cell.lanes;
            const std::uint32_t secondLanes = (leftFirst ? step.right : step.left) & cell.lanes;
            const std::uint32_t firstChild = leftFirst ? node.left : node.right;
            const std::uint32_t secondChild = leftFirst ? node.right : node.left;
            if (secondLanes != 0) {
                PendingCell& second = firstLanes != 0 ? stack[depth++] : cell;
                second.node = secondChild;
                second.lanes = secondLanes;
                if (&second != &cell) {
                    std::copy(std::begin(cell.tmax), std::end(cell.tmax), second.tmax);
                }
                std::copy(std::begin(step.secondTmin), std::end(step.secondTmin), second.tmin);
                if (firstLanes == 0) {
                    continue;
                }
            }
            cell.node = firstChild;
            cell.lanes = firstLanes;
            std::copy(std::begin(step.firstTmax), std::end(step.firstTmax), cell.tmax);
        }
        if (cell.lanes == 0) {
            continue;
        }
        const WalkNode& leaf = nodes[cell.node];
        for (std::uint32_t lanes = cell.lanes; lanes != 0; lanes &= lanes - 1) {
            const int k = __builtin_ctz(lanes);
            if (walks[k].visitCell(leaf, cell.tmax[k])) {
                rays[k].hit = true;
                active &= ~(1u << k);
            }
        }
    }
}
