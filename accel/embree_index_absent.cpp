#include "accel/embree_index.h"

// The program built without Embree: the structure is refused where it is asked for.

struct EmbreeIndex::Impl {};

EmbreeIndex::EmbreeIndex(const std::vector<SceneObject*>&, const BoundingBox&) {
    throw EmbreeUnavailable("this program was built without it");
}

EmbreeIndex::~EmbreeIndex() = default;

bool EmbreeIndex::nearest(const Ray&, Intersection&, WalkCounts*) const { return false; }

bool EmbreeIndex::builtIn() { return false; }
