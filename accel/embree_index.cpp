#include "accel/embree_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <embree3/rtcore.h>

#include "accel/float_box.h"
#include "scene/scene_object.h"
#include "scene/transform.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Embree builds on TBB's threads and joins them in code ThreadSanitizer cannot see: the bounds
// callbacks announce that their reads are done, and the build takes that in once it returns.
void buildCallbackDone([[maybe_unused]] const void* index) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(index));
#endif
}
void buildCallbacksJoined([[maybe_unused]] const void* index) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(index));
#endif
}

// Embree aborts on a ray with an origin or direction component beyond about 1.8e18 (or not a
// number). Rays start inside the scene box, so scenes reaching beyond 1e18 are refused.
constexpr double RayLimit = 1.8e18;
constexpr double LargestCoordinate = 1e18;
// Embree casts the ray in floats from a point on the scene box: it strays from the double ray
// by a few units in the 24th bit of the scene's largest coordinate. Boxes are padded by 64
// times that, so the float ray enters the box of every object the double ray hits.
constexpr double FloatRayPad = 0x1p-18;
// Cull distances are raised by this share, far above the rounding of Embree's box distances.
constexpr double CullSlack = 1e-6;

}  // namespace

struct EmbreeIndex::Impl {
    const std::vector<SceneObject*>& objects;
    BoundingBox sceneBounds;
    double rayPad = 0.0;
    // Objects whose hits may leave their box (or whose box is not a number): tested always.
    std::vector<std::uint32_t> loose;
    // The list position of each Embree primitive; empty when every object is boxed, in order.
    std::vector<std::uint32_t> boxedPositions;
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    std::string error;

    Impl(const std::vector<SceneObject*>& list, const BoundingBox& box)
        : objects(list), sceneBounds(box) {}
    ~Impl() {
        if (scene) {
            rtcReleaseScene(scene);
        }
        if (device) {
            rtcReleaseDevice(device);
        }
    }

    std::uint32_t positionOf(unsigned primitive) const {
        return boxedPositions.empty() ? primitive : boxedPositions[primitive];
    }
    void build();
};

namespace {

// Objects whose box bounds every hit; the others are tested on every query.
bool boxed(const SceneObject& object) {
    if (!object.hitsStayInBounds()) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(object.bounds.min[k]) || !std::isfinite(object.bounds.max[k])) {
            return false;
        }
    }
    return true;
}

// The box Embree keeps for a boxed object: its bounds with the BSP's margin for the rounding
// of hit points and the float ray's pad, and a part in 2^22 of the face's distance from the
// origin more, so that the conversion to float (which rounds by at most a part in 2^24)
// cannot move a face inward.
RTCBounds paddedBox(const SceneObject& object, double rayPad) {
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double low = object.bounds.min[k];
        const double high = object.bounds.max[k];
        const double largest = std::max(std::abs(low), std::abs(high));
        const double pad = HitEpsilon + 1e-9 * largest + rayPad;
        const double margin = pad + (largest + pad) * 0x1p-22;
        lo[k] = static_cast<float>(low - margin);
        hi[k] = static_cast<float>(high + margin);
    }
    return {lo[0], lo[1], lo[2], 0.0f, hi[0], hi[1], hi[2], 0.0f};
}

// One query's state, handed to the intersect callback through Embree's context (first).
struct Query {
    RTCIntersectContext context;
    const EmbreeIndex::Impl* index;
    const Ray* ray;
    Intersection* best;
    WalkCounts* counts;
    double start;       // where Embree's float ray starts along the double ray
    double acceptance;  // hits beyond the scene box (and HitEpsilon) are refused, as by the BSP
    std::uint32_t bestPosition = 0;
    bool found = false;
    const Transform* cachedTransform = nullptr;
    ObjectRay cachedRay;

    // Tests the object at this list position; true when its hit became the best.
    bool consider(std::uint32_t position) {
        const SceneObject& object = *index->objects[position];
        if (counts) {
            ++counts->objectTests;
        }
        if (object.transform != cachedTransform) {
            cachedRay = SceneObject::toObjectSpace(*object.transform, *ray);
            cachedTransform = object.transform;
        }
        // SceneObject::intersectObjectRay, its normal brought to world space only for a hit
        // that wins.
        Intersection candidate;
        if (!object.intersectLocal(cachedRay.ray, candidate)) {
            return false;
        }
        const double t = candidate.t / cachedRay.length;
        if (!(t <= acceptance)) {  // also refuses a distance that is not a number
            return false;
        }
        if (found && !(t < best->t || (t == best->t && position < bestPosition))) {
            return false;
        }
        candidate.normal = normalize(object.transform->normalMatrix * candidate.normal);
        candidate.t = t;
        *best = candidate;
        bestPosition = position;
        found = true;
        return true;
    }

    // The float distance past which Embree may skip boxes: beyond every hit that can still
    // win (ties included).
    float cullDistance() const {
        const double limit = found ? best->t : acceptance;
        // Rounding to float moves it by a part in 2^24 at most, far less than the slack.
        return std::max(0.0f, static_cast<float>((limit - start) * (1.0 + 2 * CullSlack)));
    }
};

// clipRay against the scene box, with the same results where the walk reads them. A ray from
// inside the box starts at its origin, so only the exit is worked out: the same divisions
// clipRay makes for it, half of its work.
ClipResult clipToScene(const BoundingBox& box, const Ray& ray) {
    const Vec3& o = ray.origin;
    for (int k = 0; k < 3; ++k) {
        if (!(o[k] >= box.min[k] && o[k] <= box.max[k])) {
            return clipRay(box, ray);
        }
    }
    double exit = 1e308;
    for (int k = 0; k < 3; ++k) {
        const double d = ray.direction[k];
        if (d == 0.0) {
            continue;
        }
        const double t = (d > 0 ? box.max[k] - o[k] : box.min[k] - o[k]) / d;
        if (t < exit) {
            exit = t;
        }
    }
    if (exit < HitEpsilon) {
        return {};
    }
    return {true, 0.0, exit};
}

void boundsOf(const RTCBoundsFunctionArguments* args) {
    const auto* index = static_cast<const EmbreeIndex::Impl*>(args->geometryUserPtr);
    *args->bounds_o = paddedBox(*index->objects[index->positionOf(args->primID)], index->rayPad);
    buildCallbackDone(index);
}

void intersectOne(const RTCIntersectFunctionNArguments* args) {
    // The queries cast single rays, so N is 1.
    if (!args->valid[0]) {
        return;
    }
    auto* query = reinterpret_cast<Query*>(args->context);
    const std::uint32_t position = query->index->positionOf(args->primID);
    if (query->consider(position)) {
        auto* rayhit = reinterpret_cast<RTCRayHit*>(args->rayhit);
        rayhit->ray.tfar = query->cullDistance();
        rayhit->hit.geomID = args->geomID;
        rayhit->hit.primID = args->primID;
    }
}

bool withinRayLimit(const Vec3& origin, const Vec3& direction) {
    for (int k = 0; k < 3; ++k) {
        if (!(std::abs(origin[k]) <= RayLimit && std::abs(direction[k]) <= RayLimit)) {
            return false;
        }
    }
    return true;
}

void noteError(void* userPtr, RTCError, const char* message) {
    auto* error = static_cast<std::string*>(userPtr);
    if (error->empty()) {
        *error = message ? message : "unknown error";
    }
    buildCallbackDone(error);
}

}  // namespace

void EmbreeIndex::Impl::build() {
    double largest = 0.0;
    for (int k = 0; k < 3; ++k) {
        largest = std::max({largest, std::abs(sceneBounds.min[k]), std::abs(sceneBounds.max[k])});
    }
    if (!(largest <= LargestCoordinate)) {
        throw EmbreeUnavailable(
            "the scene reaches beyond 1e18, farther than its single-precision rays may start");
    }
    rayPad = largest * FloatRayPad;

    for (std::uint32_t p = 0; p < objects.size(); ++p) {
        if (!boxed(*objects[p])) {
            loose.push_back(p);
        }
    }
    const std::size_t boxedCount = objects.size() - loose.size();
    if (!loose.empty()) {
        boxedPositions.reserve(boxedCount);
        for (std::uint32_t p = 0; p < objects.size(); ++p) {
            if (boxed(*objects[p])) {
                boxedPositions.push_back(p);
            }
        }
    }

    device = rtcNewDevice(nullptr);
    if (!device) {
        throw EmbreeUnavailable("Embree could not start: " +
                                std::to_string(static_cast<int>(rtcGetDeviceError(nullptr))));
    }
    rtcSetDeviceErrorFunction(device, noteError, &error);
    scene = rtcNewScene(device);
    if (boxedCount > 0) {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(boxedCount));
        rtcSetGeometryUserData(geometry, this);
        rtcSetGeometryBoundsFunction(geometry, boundsOf, this);
        rtcSetGeometryIntersectFunction(geometry, intersectOne);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(scene);
    buildCallbacksJoined(this);
    buildCallbacksJoined(&error);
    if (!error.empty()) {
        throw EmbreeUnavailable("Embree could not build the scene's structure: " + error);
    }
}

EmbreeIndex::EmbreeIndex(const std::vector<SceneObject*>& objects, const BoundingBox& sceneBounds)
    : impl(std::make_unique<Impl>(objects, sceneBounds)) {
    impl->build();
}

EmbreeIndex::~EmbreeIndex() = default;

bool EmbreeIndex::builtIn() { return true; }

bool EmbreeIndex::nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const {
    // A ray that misses the scene box hits no bounded object, as the BSP tree decides.
    const ClipResult clip = clipToScene(impl->sceneBounds, ray);
    if (!clip.hit) {
        return false;
    }
    Query query;
    rtcInitIntersectContext(&query.context);
    query.index = impl.get();
    query.ray = &ray;
    query.best = &isect;
    query.counts = counts;
    query.start = std::max(0.0, clip.tMin);
    query.acceptance = clip.tMax + HitEpsilon;
    for (const std::uint32_t position : impl->loose) {
        query.consider(position);
    }
    const std::size_t boxed = impl->objects.size() - impl->loose.size();
    const Vec3 from = ray.at(query.start);
    if (boxed > 0 && !withinRayLimit(from, ray.direction)) {
        // A ray Embree refuses, as from a camera placed at 1e308: the boxed objects in turn.
        for (std::uint32_t primitive = 0; primitive < boxed; ++primitive) {
            query.consider(impl->positionOf(primitive));
        }
    } else if (boxed > 0) {
        RTCRayHit rayhit;
        rayhit.ray.org_x = static_cast<float>(from.x);
        rayhit.ray.org_y = static_cast<float>(from.y);
        rayhit.ray.org_z = static_cast<float>(from.z);
        rayhit.ray.tnear = 0.0f;
        rayhit.ray.dir_x = static_cast<float>(ray.direction.x);
        rayhit.ray.dir_y = static_cast<float>(ray.direction.y);
        rayhit.ray.dir_z = static_cast<float>(ray.direction.z);
        rayhit.ray.time = 0.0f;
        rayhit.ray.tfar = query.cullDistance();
        rayhit.ray.mask = std::numeric_limits<unsigned>::max();
        rayhit.ray.id = 0;
        rayhit.ray.flags = 0;
        rayhit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rayhit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(impl->scene, &query.context, &rayhit);
    }
    return query.found;
}
