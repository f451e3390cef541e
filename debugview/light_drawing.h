#pragma once

#include "math/vec3.h"

class Scene;

// A size for the directional-light marker: the largest component of the componentwise
// maximum of the scene bounds' corners, the camera's eye and eye + look.
double sceneExtent(const Scene& scene);

// The frame of a directional light's marker: t along the light's direction of travel, u the
// unit vector of the longest of t x X, t x Y, t x Z (the first on ties), w = normalize(t x u).
struct MarkerFrame {
    Vec3 t, u, w;
};
MarkerFrame directionalMarkerFrame(const Vec3& direction);

// Forgets the point-light marker's display list (deleting it first when deleteList is true,
// which needs its context to be current).
void releaseLightMarkerList(bool deleteList);
