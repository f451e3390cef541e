#pragma once

#include <cstdint>

#include "math/ray.h"
#include "scene/walk_counts.h"

// What tracing did, counted exactly: the rays by kind (each a nearest-hit query), the hits,
// the tree's work and the object tests, and the antialiasing subdivisions.
struct TraceCounts {
    std::uint64_t cameraRays = 0;  // every sample antialiasing takes is one
    std::uint64_t reflectedRays = 0;
    std::uint64_t refractedRays = 0;
    std::uint64_t shadowRays = 0;  // each step of a shadow ray through what it crosses
    std::uint64_t hits = 0;
    WalkCounts walk;  // inner nodes, leaves and object tests, with or without the tree
    std::uint64_t subdivisions = 0;

    std::uint64_t queries() const {
        return cameraRays + reflectedRays + refractedRays + shadowRays;
    }
    std::uint64_t nodeVisits() const { return walk.innerSteps + walk.leafVisits; }
    // The work a pixel's cost map shows: node visits and object tests.
    std::uint64_t work() const { return nodeVisits() + walk.objectTests; }

    void noteQuery(RayKind kind, bool hit) {
        switch (kind) {
            case RayKind::Visibility:
                ++cameraRays;
                break;
            case RayKind::Reflection:
                ++reflectedRays;
                break;
            case RayKind::Refraction:
                ++refractedRays;
                break;
            case RayKind::Shadow:
                ++shadowRays;
                break;
        }
        hits += hit ? 1 : 0;
    }
    TraceCounts& operator+=(const TraceCounts& other);
    bool operator==(const TraceCounts& other) const;
};
