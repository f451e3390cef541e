#pragma once

#include <memory>
#include <vector>

#include "math/bounding_box.h"
#include "scene/accel_choice.h"
#include "scene/nearest_hit_structure.h"

class BspTree;
class Scene;
class SceneObject;

// The structure `accel` names over `objects` (kept by reference: the scene's list outlives the
// structure), all of which lie in `sceneBounds`. Throws EmbreeUnavailable for Embree's when it
// cannot be built.
std::unique_ptr<NearestHitStructure> makeNearestHitStructure(Accel accel,
                                                             const std::vector<SceneObject*>& objects,
                                                             const BoundingBox& sceneBounds);

// Gives the initialized scene the structure `accel` queries, unless it has it (Scene::prepare).
void prepareNearestHit(Scene& scene, Accel accel);

// The scene's BSP tree, when it has been built (for tests and benchmarks that look inside it).
const BspTree* bspTreeOf(const Scene& scene);
