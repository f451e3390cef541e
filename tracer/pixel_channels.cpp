// A pixel's channels: its camera ray's nearest hit, without shading.
#include "tracer/pixel_channels.h"

#include <limits>

#include "math/ray.h"
#include "scene/intersection.h"
#include "tracer/ray_tracer.h"
#include "scene/scene.h"

ObjectIndex objectIndexOf(const Scene& scene) {
    ObjectIndex index;
    index.reserve(scene.objects.size());
    for (std::size_t k = 0; k < scene.objects.size(); ++k) {
        index.emplace(scene.objects[k].get(), static_cast<std::int32_t>(k));
    }
    return index;
}

void PixelChannels::prepare(std::size_t pixels) {
    // Left unwritten here, each page is first touched by the worker that traces its pixels.
    depths.reset(wantDepth ? new double[pixels] : nullptr);
    normals.reset(wantNormal ? new double[pixels * 3] : nullptr);
    objects.reset(wantObject ? new std::int32_t[pixels] : nullptr);
}

void RayTracer::traceChannels(int i, int j, const TraceContext& context) {
    // The ray trace() follows for the pixel's lower-left corner in a render without
    // antialiasing.
    const Ray ray = cameraRay(static_cast<double>(i) / bufferWidth,
                              static_cast<double>(j) / bufferHeight);
    Intersection isect;
    const bool hit = scene->intersect(ray, isect, context.query);
    const size_t pixel = static_cast<size_t>(firstRow + bufferRows - 1 - j) * bufferWidth + i;
    if (channels->wantDepth) {
        channels->depths[pixel] = hit ? isect.t : std::numeric_limits<double>::infinity();
    }
    if (channels->wantNormal) {
        // Shading turns the normal to face the ray (a ray along the surface counts as behind).
        Vec3 normal(0, 0, 0);
        if (hit) {
            normal = dot(isect.normal, ray.direction) >= 0 ? -isect.normal : isect.normal;
        }
        double* entry = &channels->normals[pixel * 3];
        entry[0] = normal.x;
        entry[1] = normal.y;
        entry[2] = normal.z;
    }
    if (channels->wantObject) {
        std::int32_t index = -1;
        if (hit) {
            const auto found = channels->index->find(isect.object);
            index = found != channels->index->end() ? found->second : -1;
        }
        channels->objects[pixel] = index;
    }
}
