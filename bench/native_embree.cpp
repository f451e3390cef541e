/*
 * Rebuilds a scene's spheres and meshes as single-precision world-space geometry inside Embree and
 * casts single rays at it. The constructor sorts the bounded objects, fills one geometry for all
 * spheres and one per mesh, then commits the scene, which must happen before a ray is cast.
 * Callers narrow their double rays to FloatRay first; both queries expand that into Embree's own
 * ray struct on each call. The device and scene handles live as long as the object, and the
 * queries only read them.
 */
#include "bench/native_embree.h"

#include <chrono>
#include <limits>
#include <map>
#include <string>

#include "geometry/sphere.h"
#include "geometry/trimesh.h"
#include "scene/scene.h"

// Rounding to float can move a grazing ray across an edge, so hit counts may differ slightly from
// the double queries. An infinite reach stays infinite.
FloatRay FloatRay::from(const Ray& ray, double tnear, double reach) {
    return {{static_cast<float>(ray.origin.x), static_cast<float>(ray.origin.y),
             static_cast<float>(ray.origin.z)},
            {static_cast<float>(ray.direction.x), static_cast<float>(ray.direction.y),
             static_cast<float>(ray.direction.z)},
            static_cast<float>(tnear),
            static_cast<float>(reach)};
}

namespace {

RTCRay toRtc(const FloatRay& r) {
    RTCRay ray;
    ray.org_x = r.org[0];
    ray.org_y = r.org[1];
    ray.org_z = r.org[2];
    ray.tnear = r.tnear;
    ray.dir_x = r.dir[0];
    ray.dir_y = r.dir[1];
    ray.dir_z = r.dir[2];
    ray.time = 0.0f;
    ray.tfar = r.tfar;
    // All mask bits are set so that no geometry is filtered out by its mask.
    ray.mask = std::numeric_limits<unsigned>::max();
    ray.id = 0;
    ray.flags = 0;
    return ray;
}

// `faces` must not be empty and must all belong to `mesh`, since the first face's transform places
// every point.
void addTriangles(RTCDevice device, RTCScene scene, const Trimesh& mesh,
                  const std::vector<const TrimeshFace*>& faces) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* points = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                               RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                               mesh.points.size()));
    const Mat4& world = faces.front()->transform->world;
    // All points are copied, even ones no face uses, so the faces' indices stay valid unchanged.
    for (std::size_t p = 0; p < mesh.points.size(); ++p) {
        const Vec3 w = transformPoint(world, mesh.points[p]);
        points[3 * p] = static_cast<float>(w.x);
        points[3 * p + 1] = static_cast<float>(w.y);
        points[3 * p + 2] = static_cast<float>(w.z);
    }
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), faces.size()));
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            // Face 2 fills entries 6, 7 and 8.
            indices[3 * f + k] = static_cast<unsigned>(faces[f]->indices[k]);
        }
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference once the geometry is attached, so this gives up only ours.
    rtcReleaseGeometry(geometry);
}

void addSpheres(RTCDevice device, RTCScene scene, const std::vector<const Sphere*>& spheres) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* points = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), spheres.size()));
    for (std::size_t s = 0; s < spheres.size(); ++s) {
        // A unit sphere under a uniform scale and a move: centre and radius in world space.
        const Mat4& world = spheres[s]->transform->world;
        const Vec3 centre = transformPoint(world, Vec3(0, 0, 0));
        // With scale 0.1 and a move to (2, 0, 0), the point (1, 0, 0) lands on (2.1, 0, 0), giving
        // radius 0.1.
        const double radius = (transformPoint(world, Vec3(1, 0, 0)) - centre).length();
        points[4 * s] = static_cast<float>(centre.x);
        points[4 * s + 1] = static_cast<float>(centre.y);
        points[4 * s + 2] = static_cast<float>(centre.z);
        points[4 * s + 3] = static_cast<float>(radius);
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
}

}  // namespace

NativeEmbree::NativeEmbree(const Scene& source) {
    std::vector<const Sphere*> sphereList;
    std::map<const Trimesh*, std::vector<const TrimeshFace*>> meshes;
    // Sorting comes before the device is created, so a refused object leaves no Embree handle
    // behind.
    for (const SceneObject* object : source.boundedObjects) {
        if (const auto* sphere = dynamic_cast<const Sphere*>(object)) {
            sphereList.push_back(sphere);
        } else if (const auto* face = dynamic_cast<const TrimeshFace*>(object)) {
            // A mesh enters the map only with a face, which keeps each list non-empty for
            // addTriangles.
            meshes[face->mesh].push_back(face);
        } else {
            throw std::runtime_error("only spheres and meshes have native Embree geometry here");
        }
    }
    device = rtcNewDevice(nullptr);
    if (!device) {
        throw std::runtime_error("Embree could not start");
    }
    scene = rtcNewScene(device);
    // The timing covers filling the buffers as well as the commit.
    const auto start = std::chrono::steady_clock::now();
    if (!sphereList.empty()) {
        addSpheres(device, scene, sphereList);
    }
    for (const auto& [mesh, faces] : meshes) {
        addTriangles(device, scene, *mesh, faces);
        triangles += static_cast<long>(faces.size());
    }
    rtcCommitScene(scene);
    buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    spheres = static_cast<long>(sphereList.size());
    // Embree records errors on the device rather than throwing, so they have to be asked for.
    if (rtcGetDeviceError(device) != RTC_ERROR_NONE) {
        throw std::runtime_error("Embree could not build the native scene");
    }
}

NativeEmbree::~NativeEmbree() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

float NativeEmbree::nearest(const FloatRay& ray) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rayhit;
    rayhit.ray = toRtc(ray);
    // Embree writes the hit only when it finds one, so this preset value is what marks a miss.
    rayhit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayhit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rayhit);
    // On a hit Embree shortens tfar to the hit distance, measured in lengths of the direction
    // vector.
    return rayhit.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1.0f : rayhit.ray.tfar;
}

// Any blocker ends the search, so this tells whether one exists, not which is nearest.
bool NativeEmbree::occluded(const FloatRay& ray) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRay r = toRtc(ray);
    rtcOccluded1(scene, &context, &r);
    return r.tfar < 0;  // Embree sets tfar to -inf when it finds a blocker
}
