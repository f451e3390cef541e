/*
 * Lets a hit carry its own heap copy of a material, which overrides the object's, and reuses that
 * allocation when another material is assigned.
 */
#include "scene/intersection.h"

#include "scene/material.h"
#include "scene/scene_object.h"

void Intersection::MaterialDeleter::operator()(Material* m) const { delete m; }

Intersection::OwnedMaterial Intersection::copyOf(const Material& m) {
    return OwnedMaterial(new Material(m));
}

void Intersection::assignMaterial(const Intersection& other) {
    if (!other.material) {
        material.reset();
    } else if (material) {
        // Both sides own a material: copy the value into the existing allocation, skipping
        // self-assignment.
        if (material.get() != other.material.get()) {
            *material = *other.material;
        }
    } else {
        material = copyOf(*other.material);
    }
}

const Material* Intersection::getMaterial() const {
    if (material) {
        return material.get();
    }
    // Without an own material, object must already be set.
    return object->getMaterial();
}

void Intersection::setMaterial(const Material& m) {
    if (material) {
        *material = m;
    } else {
        material = copyOf(m);
    }
}
