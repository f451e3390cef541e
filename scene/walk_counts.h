#pragma once

#include <cstdint>

// What walks stepped through, counted per ray whether it walked alone or in a packet: inner
// nodes, leaves, and the objects tested in them (each object whose box the ray meets within
// reach, also when the answer of an earlier cell of the same walk is reused). `stepsTaken`
// counts the inner-node steps actually made: a packet makes one step for all its rays.
struct WalkCounts {
    std::uint64_t innerSteps = 0;
    std::uint64_t leafVisits = 0;
    std::uint64_t objectTests = 0;
    std::uint64_t stepsTaken = 0;
};
