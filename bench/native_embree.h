#pragma once

#include <stdexcept>
#include <vector>

#include <embree3/rtcore.h>

#include "math/ray.h"

class Scene;

// A ray handed to Embree in floats: where it starts, where it goes, and how far it may reach.
struct FloatRay {
    float org[3];
    float dir[3];
    float tnear;
    float tfar;

    // `reach` may be infinite; `tnear` keeps a shadow ray off the surface it starts on.
    static FloatRay from(const Ray& ray, double tnear, double reach);
};

// The scene's bounded objects as Embree's own geometry, in floats: each mesh as one triangle
// geometry over its shared points, all spheres as one RTC_GEOMETRY_TYPE_SPHERE_POINT geometry
// (Embree's float ray-sphere test). Other kinds of object are refused (std::runtime_error).
// This is what Embree does without our exact double tests, to measure our path against.
class NativeEmbree {
public:
    explicit NativeEmbree(const Scene& scene);
    ~NativeEmbree();

    NativeEmbree(const NativeEmbree&) = delete;
    NativeEmbree& operator=(const NativeEmbree&) = delete;

    // The nearest hit's distance, or a negative number on a miss.
    float nearest(const FloatRay& ray) const;
    // True when something lies between tnear and tfar.
    bool occluded(const FloatRay& ray) const;

    double buildSeconds = 0;  // rtcCommitScene, wall clock
    long spheres = 0, triangles = 0;

private:
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
};
