#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

class Scene;
class SceneObject;

// Each object of a scene by its place in the scene's object list.
using ObjectIndex = std::unordered_map<const SceneObject*, std::int32_t>;
ObjectIndex objectIndexOf(const Scene& scene);

// What each pixel's own camera ray meets first (the ray a render without antialiasing traces
// for it, through the pixel's lower-left corner): written by RayTracer::tracePixel while the
// tracer's channels are set, instead of a colour. Only the channels asked for are made.
// Entries are per pixel of the tracer's rows, top row first (as pictures are shown, so that
// they are handed on without a copy), left to right.
struct PixelChannels {
    bool wantDepth = false;
    bool wantNormal = false;
    bool wantObject = false;
    // Where `objects` finds the index of the object hit; must be set when objects are wanted.
    const ObjectIndex* index = nullptr;

    std::unique_ptr<double[]> depths;  // the distance along the ray to the hit; +inf for none
    // Three per pixel (x, y, z): the unit normal at the hit turned to face the ray, as shading
    // turns it for its lights; (0, 0, 0) for none.
    std::unique_ptr<double[]> normals;
    std::unique_ptr<std::int32_t[]> objects;  // the hit object's index; -1 for none

    // Makes the wanted channels for `pixels` pixels, uninitialised: a pixel's entries are
    // written when it is traced, whatever its ray meets. Throws bad_alloc.
    void prepare(std::size_t pixels);
};
