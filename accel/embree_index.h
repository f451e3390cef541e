#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/walk_counts.h"

class SceneObject;

// Refusal to build the Embree structure: the program was built without Embree, or the scene
// cannot be held in its single-precision boxes. The message says which.
class EmbreeUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An Embree BVH over the scene's bounded objects that answers the same nearest-hit query as
// the BSP tree. Embree only finds candidates: each object is a user primitive whose box is
// padded well beyond the rounding of Embree's float ray, and whose hit is the object's own
// double test. The answer is the strictly nearest hit, the lower list position keeping a tie.
// Read-only once built, so render threads query it at once.
class EmbreeIndex {
public:
    // Builds over `objects` (kept by reference: the scene's list outlives the index), all of
    // which lie in `sceneBounds`. Throws EmbreeUnavailable.
    EmbreeIndex(const std::vector<SceneObject*>& objects, const BoundingBox& sceneBounds);
    ~EmbreeIndex();

    EmbreeIndex(const EmbreeIndex&) = delete;
    EmbreeIndex& operator=(const EmbreeIndex&) = delete;

    // The nearest hit of the objects along the ray, written into isect (untouched on a miss).
    // Rays that miss the scene box hit nothing, as with the BSP tree. Adds its object tests to
    // `counts` when set.
    bool nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const;

    // True when the program was built with Embree.
    static bool builtIn();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
