#pragma once

#include <memory>

#include "scene/material.h"
#include "scene/scene_element.h"

// A world ray carried into the space of one transform: the re-normalised local ray and the
// length its direction had before, which turns object-space distances back into world ones.
struct ObjectRay {
    Ray ray;
    double length = 0.0;
};

// The type scenes, the BSP tree and hit records refer to.
class SceneObject : public Geometry {
public:
    explicit SceneObject(Scene* s) : Geometry(s) {}

    void draw(int detail, bool useMaterial) const override;

    virtual const Material* getMaterial() const = 0;
    // Destroys the held material and adopts m.
    virtual void setMaterial(std::unique_ptr<Material> m) = 0;

    // World-space test: the ray is taken into object space (direction re-normalised), tested
    // there, and the hit is brought back (normal through the normal matrix, t divided by the
    // local direction's length, so t is in units of the world ray's direction).
    bool intersect(const Ray& ray, Intersection& isect) const;

    // The two halves of intersect, for callers that test many objects sharing one transform
    // with the same ray: the ray carried into `node`'s space, and the test of such a ray.
    static ObjectRay toObjectSpace(const Transform& node, const Ray& ray);
    bool intersectObjectRay(const ObjectRay& local, Intersection& isect) const;
};

// A scene object that owns its material.
class MaterialSceneObject : public SceneObject {
public:
    std::unique_ptr<Material> material;

    MaterialSceneObject(Scene* s, std::unique_ptr<Material> m)
        : SceneObject(s), material(std::move(m)) {}

    const Material* getMaterial() const override { return material.get(); }
    void setMaterial(std::unique_ptr<Material> m) override { material = std::move(m); }
};
