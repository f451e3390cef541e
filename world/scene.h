#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accel/bsp_tree.h"
#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/camera.h"
#include "scene/intersection.h"
#include "scene/object_arena.h"
#include "scene/query_context.h"
#include "scene/scene_object.h"
#include "scene/texture_cache.h"
#include "scene/texture_map.h"
#include "scene/transform.h"
#include "world/light.h"

struct TraceCounts;

// Everything a scene file describes. After parsing, initialize() prepares the nearest-hit
// query, which many render threads then call at once on the read-only scene.
class Scene {
public:
    Transform rootTransform{nullptr, Mat4::identity()};
    ObjectArena objectArena;  // before `objects`, so that it outlives them
    std::vector<std::unique_ptr<SceneObject>> objects;  // in the order the parser added them
    std::vector<SceneObject*> unboundedObjects;         // filled by initialize
    std::vector<SceneObject*> boundedObjects;           // filled by initialize
    std::vector<std::unique_ptr<Light>> lights;
    Camera camera;
    Vec3 ambient;
    TextureCache textureCache;
    BoundingBox sceneBounds;
    double treeBuildSeconds = 0.0;     // how long initialize took to build the BSP tree
    std::unique_ptr<BspTree> bspTree;  // built by initialize
    // The queries of the last probe, for the debugging view; appended by const queries whose
    // context records rays. Renders never record, so they may share the scene meanwhile.
    mutable std::vector<std::pair<Ray, Intersection>> rayLog;

    Scene();
    virtual ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Takes ownership; the object's transform and bounds must already be set.
    void add(std::unique_ptr<SceneObject> object) { objects.push_back(std::move(object)); }
    void add(std::unique_ptr<Light> light) { lights.push_back(std::move(light)); }

    // The cached map for this exact name, loading it on first use. Throws
    // TextureMapException (and caches nothing) when the image cannot be loaded.
    TextureMap* getTexture(const std::string& fileName) { return textureCache.get(fileName); }

    // Splits objects into bounded and unbounded ones, computes sceneBounds and builds the BSP
    // tree over the bounded ones (whatever the BSP switch says). Called once.
    void initialize();

    // Nearest hit, written into isect. A later candidate replaces the current one only when
    // strictly nearer; unbounded objects are tested first, then the bounded ones through the
    // BSP tree or, with the context's switch off, in list order. On a miss isect.t becomes
    // NoHitDistance. A context that records rays appends every query to rayLog.
    bool intersect(const Ray& ray, Intersection& isect, const QueryContext& context) const;

private:
    // The query, adding its rays, hits and work to `counts` when Counting.
    template <bool Counting>
    bool nearest(const Ray& ray, Intersection& isect, const QueryContext& context,
                 TraceCounts* counts) const;
};
