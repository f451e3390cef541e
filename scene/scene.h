#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/accel_choice.h"
#include "scene/camera.h"
#include "scene/camera_block.h"
#include "scene/intersection.h"
#include "scene/nearest_hit_structure.h"
#include "scene/object_arena.h"
#include "scene/query_context.h"
#include "scene/scene_object.h"
#include "scene/texture_cache.h"
#include "scene/texture_map.h"
#include "scene/transform.h"
#include "scene/light.h"
#include "scene/material_names.h"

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
    // Filled by the parser: which objects' materials the file names (a mesh's faces go by
    // their mesh).
    MaterialNames materialNames;
    Camera camera;
    // How the file set `camera`: the camera as it was before the file's last camera block, and
    // that block (empty when there is none). The block, changed, applied to a copy of the
    // former gives the camera of the file with its last block changed so.
    Camera cameraBeforeLastBlock;
    CameraBlock lastCameraBlock;
    Vec3 ambient;
    TextureCache textureCache;
    BoundingBox sceneBounds;
    double treeBuildSeconds = 0.0;  // how long the last structure built took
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

    // Splits objects into bounded and unbounded ones and computes sceneBounds. Called once,
    // before any structure is prepared.
    void initialize();

    // Makes a structure over the bounded objects (accel/nearest_hit_factory.h has the maker).
    using StructureMaker = std::unique_ptr<NearestHitStructure> (*)(
        Accel, const std::vector<SceneObject*>&, const BoundingBox&);
    // Makes the structure `accel` queries with `make` when the scene does not have it yet
    // (once, whatever the threads that ask), timing it in treeBuildSeconds. Call it before
    // queries with that choice start; they read it without a lock. What `make` throws
    // (EmbreeUnavailable) leaves the scene without it.
    void prepare(Accel accel, StructureMaker make);
    // The structure `accel` queries, or null before it is prepared.
    const NearestHitStructure* structure(Accel accel) const {
        return structures[static_cast<std::size_t>(accel)].get();
    }

    // Nearest hit, written into isect. A later candidate replaces the current one only when
    // strictly nearer; unbounded objects are tested first, then the bounded ones through the
    // context's structure or, before it is prepared, in list order. On a miss isect.t becomes
    // NoHitDistance. A context that records rays appends every query to rayLog.
    bool intersect(const Ray& ray, Intersection& isect, const QueryContext& context) const;

private:
    // One per choice of structure, each made when first prepared.
    std::unique_ptr<NearestHitStructure> structures[AccelCount];

    // The unbounded objects a ray can hit, in order: the queries test these. The meshes, which
    // are never hit, still count as tested.
    std::vector<SceneObject*> hittableUnbounded;

    std::mutex preparing;  // guards building a structure after initialize
    // The query, adding its rays, hits and work to `counts` when Counting.
    template <bool Counting>
    bool nearest(const Ray& ray, Intersection& isect, const QueryContext& context,
                 TraceCounts* counts) const;
};
