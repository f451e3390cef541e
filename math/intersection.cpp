/*
 * Copies hit records and finds their material: a hit's own copy, when set, overrides the one its
 * object gives.
 */
#include "math/intersection.h"

#include "scene/scene_object.h"

Intersection& Intersection::operator=(const Intersection& other) {
    object = other.object;
    t = other.t;
    normal = other.normal;
    u = other.u;
    v = other.v;
    if (!other.material) {
        material.reset();
    } else if (material) {
        // Reuses the existing allocation; equal pointers mean self-assignment, with nothing to
        // copy.
        if (material.get() != other.material.get()) {
            *material = *other.material;
        }
    } else {
        material = std::make_unique<Material>(*other.material);
    }
    return *this;
}

const Material* Intersection::getMaterial() const {
    if (material) {
        return material.get();
    }
    // Without its own material the hit must have a non-null object.
    return object->getMaterial();
}

void Intersection::setMaterial(const Material& m) {
    if (material) {
        *material = m;
    } else {
        material = std::make_unique<Material>(m);
    }
}
