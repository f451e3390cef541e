#include "world/scene.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "scene/trace_counts.h"
#include "scene/transform.h"

namespace {

// Tree shape of every scene: at most 8192 leaves; cells of up to 5 objects are not split.
constexpr std::uint16_t BspMaxDepth = 13;
constexpr std::uint32_t BspLeafSize = 5;

// Tests each object in order, keeping the strictly nearest hit in isect. Consecutive objects
// under one transform (a mesh's faces) share the ray carried into its space.
bool nearestInList(const std::vector<SceneObject*>& list, const Ray& ray, Intersection& isect,
                   bool found) {
    const Transform* cachedTransform = nullptr;
    ObjectRay local;
    for (const SceneObject* object : list) {
        if (object->transform != cachedTransform) {
            local = SceneObject::toObjectSpace(*object->transform, ray);
            cachedTransform = object->transform;
        }
        Intersection candidate;
        if (object->intersectObjectRay(local, candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found;
}

}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
    // Objects first (each frees its material), then lights, texture maps and the BSP tree; the
    // transform tree goes last with the members.
    for (auto& object : objects) {
        object.reset();
    }
    for (auto& light : lights) {
        light.reset();
    }
    textureCache.clear();
    bspTree.reset();
}

void Scene::initialize(Accel accel) {
    boundedObjects.reserve(objects.size());
    bool first = true;
    for (const auto& object : objects) {
        if (object->hasBoundingBox()) {
            boundedObjects.push_back(object.get());
            sceneBounds = first ? object->bounds : merge(sceneBounds, object->bounds);
            first = false;
        } else {
            unboundedObjects.push_back(object.get());
            if (!object->neverHit()) {
                hittableUnbounded.push_back(object.get());
            }
        }
    }
    buildStructure(accel);
}

void Scene::buildStructure(Accel accel) {
    const auto start = std::chrono::steady_clock::now();
    if (accel == Accel::Embree) {
        embreeIndex = std::make_unique<EmbreeIndex>(boundedObjects, sceneBounds);
    } else {
        auto tree = std::make_unique<BspTree>();
        tree->build(boundedObjects, BspMaxDepth, BspLeafSize, sceneBounds);
        bspTree = std::move(tree);
    }
    treeBuildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Scene::prepare(Accel accel) {
    const std::lock_guard<std::mutex> lock(preparing);
    if (accel == Accel::Embree ? embreeIndex == nullptr : bspTree == nullptr) {
        buildStructure(accel);
    }
}

bool Scene::intersect(const Ray& ray, Intersection& isect, const QueryContext& context) const {
    // Counting is the rare case: it takes its own copy of the query, so the usual one pays a
    // single test for it.
    if (context.counts) {
        return nearest<true>(ray, isect, context, context.counts);
    }
    return nearest<false>(ray, isect, context, nullptr);
}

template <bool Counting>
bool Scene::nearest(const Ray& ray, Intersection& isect, const QueryContext& context,
                    TraceCounts* counts) const {
    bool found = nearestInList(hittableUnbounded, ray, isect, false);
    if (Counting) {
        counts->walk.objectTests += unboundedObjects.size();
    }
    if (context.accel == Accel::Embree && embreeIndex) {
        Intersection candidate;
        if (embreeIndex->nearest(ray, candidate, Counting ? &counts->walk : nullptr) &&
            isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    } else if (context.accel == Accel::Bsp && bspTree) {
        const ClipResult clip = bspTree->clipRay(ray);
        if (clip.hit) {
            Intersection candidate;
            if (bspTree->traverse(ray, candidate, clip.tMin, clip.tMax, 0,
                                  Counting ? &counts->walk : nullptr) &&
                isNearer(found, candidate.t, isect.t)) {
                isect = candidate;
                found = true;
            }
        }
    } else {
        // No structure, or one not prepared: every bounded object, in order.
        found = nearestInList(boundedObjects, ray, isect, found);
        if (Counting) {
            counts->walk.objectTests += boundedObjects.size();
        }
    }
    if (!found) {
        isect.t = NoHitDistance;
    }
    if (Counting) {
        counts->noteQuery(ray.kind, found);
    }
    if (context.recordRays) {
        rayLog.emplace_back(ray, isect);
    }
    return found;
}
