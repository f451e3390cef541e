#pragma once

#include <cstdint>

#include "accel/bsp_tree.h"
#include "math/ray.h"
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

// Walks `count` rays through the tree from its root, as BspTree::traverse does for each alone;
// adds to `counts`, when given, what each ray's own walk would add (the packet's shared steps
// in `stepsTaken`). Up to PacketWidth eligible rays that point the same way on every axis (or
// along it) walk together; otherwise each walks alone.
void traversePacket(const BspTree& tree, PacketRay* rays, int count, WalkCounts* counts = nullptr);
