/*
 * Divides once per axis so that slab tests can multiply, and clears regular when, say, a direction
 * of 1e-310 has an infinite inverse.
 */
#include "accel/ray_slabs.h"

#include <cmath>

RaySlabs::RaySlabs(const Ray& ray)
    : origin{ray.origin.x, ray.origin.y, ray.origin.z},
      direction{ray.direction.x, ray.direction.y, ray.direction.z},
      inverse{1.0 / ray.direction.x, 1.0 / ray.direction.y, 1.0 / ray.direction.z},
      regular(true) {
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(origin[k]) || !std::isfinite(inverse[k]) || direction[k] == 0.0) {
            regular = false;
        }
    }
}
