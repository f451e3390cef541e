/*
 * Finds the nearest hits of a run of rays, walking the BSP tree with several rays at once where it
 * can. Each group of up to PacketWidth rays gets its unbounded hits first and is then clipped to
 * the tree; eligible rays walk in packets, the others alone. Packet hits land in separate
 * candidates, merged into the unbounded hits at the end.
 */
#include <cstdint>
#include <utility>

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
        // The rays that meet the tree's cell, in packets of one octant each; the others keep
        // their unbounded hits.
        Intersection candidates[PacketWidth];
        PacketRay lanes[PacketWidth];
        unsigned octants[PacketWidth];
        int laneCount = 0;
        for (int k = start; k < end; ++k) {
            found[k] = nearestUnbounded(rays[k], isects[k]);
            const ClipResult clip = bspTree->clipRay(rays[k]);
            if (!clip.hit) {
                continue;
            }
            // Indexed by the ray's place in the group, not by lane, so the pointer a lane holds
            // stays right when lanes are swapped.
            Intersection& candidate = candidates[k - start];
            if (!packetEligible(rays[k])) {
                if (bspTree->traverse(rays[k], candidate, clip.tMin, clip.tMax) &&
                    isNearer(found[k], candidate.t, isects[k].t)) {
                    isects[k] = candidate;
                    found[k] = true;
                }
                continue;
            }
            octants[laneCount] = octantOf(rays[k]);
            lanes[laneCount++] = {&rays[k], &candidate, clip.tMin, clip.tMax, false};
        }
        // Usually one octant; otherwise each octant in turn, its rays moved to the front.
        for (int first = 0; first < laneCount;) {
            // Octants 0, 1, 0 become 0, 0, 1: the first packet takes two lanes and the next starts
            // at index 2.
            int last = first + 1;
            for (int k = first + 1; k < laneCount; ++k) {
                if (octants[k] == octants[first]) {
                    std::swap(lanes[k], lanes[last]);
                    std::swap(octants[k], octants[last]);
                    ++last;
                }
            }
            traversePacket(*bspTree, lanes + first, last - first);
            first = last;
        }
        for (int g = 0; g < laneCount; ++g) {
            const PacketRay& lane = lanes[g];
            // The swaps may have reordered the lanes, so the ray's index is recovered from its
            // address in `rays`.
            const auto k = static_cast<int>(lane.ray - rays);
            if (lane.hit && isNearer(found[k], lane.isect->t, isects[k].t)) {
                isects[k] = *lane.isect;
                found[k] = true;
            }
        }
        for (int k = start; k < end; ++k) {
            if (!found[k]) {
                isects[k].t = NoHitDistance;
            }
        }
    }
}
