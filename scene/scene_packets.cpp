#include <cstdint>

#include "scene/packet_walk.h"
#include "scene/scene.h"

void Scene::intersectEach(const Ray* rays, Intersection* isects, bool* found, int count) const {
    const bool rendering = settings && settings->rendering.load(std::memory_order_relaxed);
    if (!rendering || !usesTree() || !bspTree || count < 2) {
        for (int k = 0; k < count; ++k) {
            found[k] = intersect(rays[k], isects[k]);
        }
        return;
    }
    for (int start = 0; start < count; start += PacketWidth) {
        const int end = start + PacketWidth < count ? start + PacketWidth : count;
        // The rays that meet the tree's cell, grouped by the way they point; the others are
        // left to their unbounded hits.
        Intersection candidates[PacketWidth];
        PacketRay groups[8][PacketWidth];
        int sizes[8] = {};
        for (int k = start; k < end; ++k) {
            found[k] = nearestUnbounded(rays[k], isects[k]);
            const ClipResult clip = bspTree->clipRay(rays[k]);
            if (!clip.hit) {
                continue;
            }
            Intersection& candidate = candidates[k - start];
            if (!packetEligible(rays[k])) {
                if (bspTree->traverse(rays[k], candidate, clip.tMin, clip.tMax) &&
                    isNearer(found[k], candidate.t, isects[k].t)) {
                    isects[k] = candidate;
                    found[k] = true;
                }
                continue;
            }
            const unsigned octant = octantOf(rays[k]);
            groups[octant][sizes[octant]++] = {&rays[k], &candidate, clip.tMin, clip.tMax, false};
        }
        for (unsigned octant = 0; octant < 8; ++octant) {
            if (sizes[octant] == 0) {
                continue;
            }
            traversePacket(*bspTree, groups[octant], sizes[octant]);
            for (int g = 0; g < sizes[octant]; ++g) {
                const PacketRay& lane = groups[octant][g];
                const auto k = static_cast<int>(lane.ray - rays);
                if (lane.hit && isNearer(found[k], lane.isect->t, isects[k].t)) {
                    isects[k] = *lane.isect;
                    found[k] = true;
                }
            }
        }
        for (int k = start; k < end; ++k) {
            if (!found[k]) {
                isects[k].t = NoHitDistance;
            }
        }
    }
}
