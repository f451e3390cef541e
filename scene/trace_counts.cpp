/*
 * Sums and compares tracing tallies field by field, the nested walk counts included.
 */
#include "scene/trace_counts.h"

// A counter added to the struct must be added here and in operator==, or sums and comparisons miss
// it.
TraceCounts& TraceCounts::operator+=(const TraceCounts& other) {
    cameraRays += other.cameraRays;
    reflectedRays += other.reflectedRays;
    refractedRays += other.refractedRays;
    shadowRays += other.shadowRays;
    hits += other.hits;
    walk.innerSteps += other.walk.innerSteps;
    walk.leafVisits += other.walk.leafVisits;
    walk.objectTests += other.walk.objectTests;
    walk.stepsTaken += other.walk.stepsTaken;
    subdivisions += other.subdivisions;
    return *this;
}

// stepsTaken is compared too, so packet and single-ray walks can differ here even when their
// per-ray counts agree.
bool TraceCounts::operator==(const TraceCounts& other) const {
    return cameraRays == other.cameraRays && reflectedRays == other.reflectedRays &&
           refractedRays == other.refractedRays && shadowRays == other.shadowRays &&
           hits == other.hits && walk.innerSteps == other.walk.innerSteps &&
           walk.leafVisits == other.walk.leafVisits &&
           walk.objectTests == other.walk.objectTests &&
           walk.stepsTaken == other.walk.stepsTaken && subdivisions == other.subdivisions;
}
