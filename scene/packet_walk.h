#pragma once

#include <cstdint>

#include "math/ray.h"
#include "scene/bsp_tree.h"
#include "scene/intersection.h"

// Rays walked through the tree together: each keeps its own stretch, leaf tests and nearest
// hit, and leaves the packet when a cell accepts its hit; what the packet shares is the path
// through the inner nodes. Every ray's answer is the one its own walk gives.
struct PacketRay {
    const Ray* ray = nullptr;
    Intersection* isect = nullptr;  // a fresh record; the hit when `hit` comes back true
    double tmin = 0.0, tmax = 0.0;  // the ray's stretch inside the tree's cell (clipRay)
    bool hit = false;
};

inline constexpr int PacketWidth = 8;

// True when the ray can join a packet: every component of its origin and direction finite.
bool packetEligible(const Ray& ray);

// Which way the ray points on each axis, bit k set for a negative direction on axis k. Rays of
// one packet must agree where both directions are non-zero, so that the cells each ray crosses
// come nearest first in one common order; a zero direction never crosses a plane.
inline unsigned octantOf(const Ray& ray) {
    return (ray.direction.x < 0.0 ? 1u : 0u) | (ray.direction.y < 0.0 ? 2u : 0u) |
           (ray.direction.z < 0.0 ? 4u : 0u);
}

// Walks `count` (at most PacketWidth) eligible rays of one octant through the tree from its
// root, as BspTree::traverse does for each alone; adds the cells stepped through to `counts`
// when given. Rays pointing opposite ways on one axis walk alone.
void traversePacket(const BspTree& tree, PacketRay* rays, int count,
                    WalkCounts* counts = nullptr);
