/*
 * Sorts the scene's objects for nearest-hit queries, builds the acceleration structures on request
 * and answers the queries. initialize() must run once, before prepare(): it fills the bounded list
 * and the bounds that prepare() passes to the structure maker, and a second run would append every
 * object again. intersect() tests the hittable unbounded objects one by one, asks the chosen
 * structure about the bounded ones and keeps the nearer hit. The lists hold plain pointers;
 * ownership stays with `objects`.
 */
#include "scene/scene.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "scene/trace_counts.h"
#include "scene/transform.h"

bool nearestInList(const std::vector<SceneObject*>& list, const Ray& ray, Intersection& isect,
                   bool found) {
    const Transform* cachedTransform = nullptr;
    ObjectRay local;
    for (const SceneObject* object : list) {
        // Compared by address with the previous object's transform only: a list with transforms A,
        // A, B, A converts the ray three times.
        if (object->transform != cachedTransform) {
            local = SceneObject::toObjectSpace(*object->transform, ray);
            cachedTransform = object->transform;
        }
        // A fresh record for each object, so that a refused candidate leaves the best hit so far
        // untouched.
        Intersection candidate;
        if (object->intersectObjectRay(local, candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found;
}

Scene::Scene() = default;

Scene::~Scene() {
    // Objects first (each frees its material), then lights, texture maps and the structures; the
    // transform tree goes last with the members.
    for (auto& object : objects) {
        object.reset();
    }
    for (auto& light : lights) {
        light.reset();
    }
    textureCache.clear();
    for (auto& structure : structures) {
        structure.reset();
    }
}

void Scene::initialize() {
    boundedObjects.reserve(objects.size());
    bool first = true;
    for (const auto& object : objects) {
        if (object->hasBoundingBox()) {
            boundedObjects.push_back(object.get());
            // The first bounded object replaces the box instead of merging with it, so the initial
            // value of sceneBounds cannot stretch the result.
            sceneBounds = first ? object->bounds : merge(sceneBounds, object->bounds);
            first = false;
        } else {
            unboundedObjects.push_back(object.get());
            if (!object->neverHit()) {
                hittableUnbounded.push_back(object.get());
            }
        }
    }
}

void Scene::prepare(Accel accel, StructureMaker make) {
    // Two threads asking for the same structure build it once: the second waits here, then finds
    // the slot filled. treeBuildSeconds keeps the time of the latest build only.
    const std::lock_guard<std::mutex> lock(preparing);
    std::unique_ptr<NearestHitStructure>& slot = structures[static_cast<std::size_t>(accel)];
    if (slot) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    slot = make(accel, boundedObjects, sceneBounds);
    treeBuildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    if (const NearestHitStructure* bounded = structure(context.accel)) {
        // The structure may leave a refused candidate behind on a miss, so it gets its own record
        // rather than the one that may hold an unbounded hit.
        Intersection candidate;
        if (bounded->nearest(ray, candidate, Counting ? &counts->walk : nullptr) &&
            isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    } else {
        // A structure not prepared: every bounded object, in order.
        found = nearestInList(boundedObjects, ray, isect, found);
        if (Counting) {
            counts->walk.objectTests += boundedObjects.size();
        }
    }
    if (!found) {
        // Set before the logging below, so that a recorded miss carries NoHitDistance too.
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
