#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "math/vec3.h"

class Scene;
class SceneObject;

// Each object of a scene by its place in the scene's object list.
using ObjectIndex = std::unordered_map<const SceneObject*, std::int32_t>;
ObjectIndex objectIndexOf(const Scene& scene);

// What each pixel's own camera ray meets first (the ray a render without antialiasing traces
// for it, through the pixel's lower-left corner): filled by RayTracer::tracePixel while the
// tracer's channels are set, instead of a colour. Entries are per pixel, in the tracer
// buffer's order (rows bottom first); only the channels asked for are filled.
struct PixelChannels {
    bool wantDepth = false;
    bool wantNormal = false;
    bool wantObject = false;
    // Where `objects` finds the index of the object hit; must be set when objects are wanted.
    const ObjectIndex* index = nullptr;

    std::vector<double> depths;         // distance along the ray to the hit; +inf for none
    std::vector<Vec3> normals;          // the unit normal facing the ray, as shading turns it
                                        // for its lights; (0, 0, 0) for none
    std::vector<std::int32_t> objects;  // the hit object's index; -1 for none

    // Sizes the wanted channels for `pixels` pixels, each as for a ray that hits nothing.
    // Throws bad_alloc.
    void prepare(std::size_t pixels);
};
