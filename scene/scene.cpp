#include "scene/scene.h"

#include "ui/trace_ui.h"

Scene::Scene() = default;

Scene::~Scene() {
    // Objects first (each frees its material), then lights, then texture maps; the transform
    // tree goes last with the members.
    for (auto& object : objects) {
        object.reset();
    }
    for (auto& light : lights) {
        light.reset();
    }
    textureCache.clear();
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
}

namespace {

// Tests each object in order, keeping the strictly nearest hit in isect.
bool nearestInList(const std::vector<SceneObject*>& list, const Ray& ray, Intersection& isect,
                   bool found) {
    for (const SceneObject* object : list) {
        Intersection candidate;
        if (object->intersect(ray, candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found;
}

}  // namespace

bool Scene::intersect(const Ray& ray, Intersection& isect) const {
    bool found = nearestInList(unboundedObjects, ray, isect, false);
    found = nearestInList(boundedObjects, ray, isect, found);
    if (!found) {
        isect.t = NoHitDistance;
    }
    if (!traceUI || !traceUI->rendering.load(std::memory_order_relaxed)) {
        rayLog.emplace_back(ray, isect);
    }
    return found;
}
