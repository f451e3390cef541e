#include "scene/scene.h"

#include <algorithm>
#include <cstdint>

#include "scene/transform.h"
#include "ui/trace_ui.h"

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

void* ObjectArena::allocate(std::size_t size, std::size_t alignment) {
    std::size_t padding =
        (alignment - reinterpret_cast<std::uintptr_t>(cursor) % alignment) % alignment;
    if (!cursor || freeBytes < padding + size) {
        addBlock(size);
        padding = 0;  // a new block is aligned for any object
    }
    std::byte* result = cursor + padding;
    cursor = result + size;
    freeBytes -= padding + size;
    return result;
}

void ObjectArena::reserve(std::size_t bytes) {
    if (freeBytes < bytes) {
        addBlock(bytes);
    }
}

void ObjectArena::addBlock(std::size_t atLeast) {
    // Blocks grow with the arena, from 16 KiB up to 1 MiB, so that neither many small meshes
    // nor one large one waste much; a larger request gets a block of just its size. Left
    // uninitialised: the pages are only touched as objects are placed in them.
    constexpr std::size_t smallest = std::size_t{1} << 14;
    constexpr std::size_t largest = std::size_t{1} << 20;
    const std::size_t bytes = std::max(atLeast, std::clamp(totalBytes, smallest, largest));
    blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
    cursor = blocks.back().get();
    freeBytes = bytes;
    totalBytes += bytes;
}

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

TextureMap* Scene::getTexture(const std::string& fileName) {
    auto found = textureCache.find(fileName);
    if (found != textureCache.end()) {
        return found->second.get();
    }
    auto map = std::make_unique<TextureMap>(fileName);  // throws before anything is cached
    TextureMap* result = map.get();
    textureCache.emplace(fileName, std::move(map));
    return result;
}

void Scene::initialize() {
    bspTree = std::make_unique<BspTree>();
    boundedObjects.reserve(objects.size());
    bool first = true;
    for (const auto& object : objects) {
        if (object->hasBoundingBox()) {
            boundedObjects.push_back(object.get());
            sceneBounds = first ? object->bounds : merge(sceneBounds, object->bounds);
            first = false;
        } else {
            unboundedObjects.push_back(object.get());
        }
    }
    bspTree->build(boundedObjects, BspMaxDepth, BspLeafSize, sceneBounds);
}

bool Scene::intersect(const Ray& ray, Intersection& isect) const {
    bool found = nearestInList(unboundedObjects, ray, isect, false);
    // Without a front end (some tests) the switch counts as on.
    if (!traceUI || traceUI->useBsp.load(std::memory_order_relaxed)) {
        if (bspTree) {
            const ClipResult clip = bspTree->clipRay(ray);
            if (clip.hit) {
                Intersection candidate;
                if (bspTree->traverse(ray, candidate, clip.tMin, clip.tMax) &&
                    isNearer(found, candidate.t, isect.t)) {
                    isect = candidate;
                    found = true;
                }
            }
        }
    } else {
        found = nearestInList(boundedObjects, ray, isect, found);
    }
    if (!found) {
        isect.t = NoHitDistance;
    }
    if (!traceUI || !traceUI->rendering.load(std::memory_order_relaxed)) {
        rayLog.emplace_back(ray, isect);
    }
    return found;
}
