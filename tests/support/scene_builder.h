#pragma once

#include <memory>

#include "accel/nearest_hit_factory.h"
#include "math/matrix.h"
#include "scene/material.h"
#include "scene/scene.h"

// Builds small scenes in code: places objects like the parser does (transform, bounds, add).
class SceneBuilder {
public:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();

    // Adds an object of type T under a child of the root placed by `local`.
    template <class T, class... Args>
    T* add(const Mat4& local, const Material& material, Args&&... args) {
        Transform* node = scene->rootTransform.createChild(local);
        auto object = std::make_unique<T>(scene.get(), std::make_unique<Material>(material),
                                          std::forward<Args>(args)...);
        T* raw = object.get();
        object->transform = node;
        object->computeBounds();
        scene->add(std::move(object));
        return raw;
    }

    template <class T, class... Args>
    T* addLight(Args&&... args) {
        auto light = std::make_unique<T>(scene.get(), std::forward<Args>(args)...);
        T* raw = light.get();
        scene->add(std::move(light));
        return raw;
    }

    // Initializes and hands over the scene.
    std::unique_ptr<Scene> finish() {
        scene->initialize();
        prepareNearestHit(*scene, Accel::Bsp);
        return std::move(scene);
    }
};

inline Material diffuse(const Vec3& colour) {
    Material m;
    m.diffuse.value = colour;
    return m;
}

inline Material transmissive(const Vec3& colour) {
    Material m;
    m.transmissive.value = colour;
    return m;
}
