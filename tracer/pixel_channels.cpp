// A pixel's channels: its camera ray's nearest hit, without shading.
#include "tracer/pixel_channels.h"

#include <limits>

#include "math/ray.h"
#include "scene/intersection.h"
#include "tracer/ray_tracer.h"
#include "world/scene.h"

ObjectIndex objectIndexOf(const Scene& scene) {
    ObjectIndex index;
    index.reserve(scene.objects.size());
    for (std::size_t k = 0; k < scene.objects.size(); ++k) {
        index.emplace(scene.objects[k].get(), static_cast<std::int32_t>(k));
    }
    return index;
}

void PixelChannels::prepare(std::size_t pixels) {
    depths.assign(wantDepth ? pixels : 0, std::numeric_limits<double>::infinity());
    normals.assign(wantNormal ? pixels : 0, Vec3(0, 0, 0));
    objects.assign(wantObject ? pixels : 0, -1);
}

void RayTracer::traceChannels(int i, int j, const TraceContext& context) {
    // The ray trace() follows for the pixel's lower-left corner in a render without
    // antialiasing.
    Ray ray;
    ray.kind = RayKind::Visibility;
    scene->camera.primaryRay(static_cast<double>(i) / bufferWidth,
                             static_cast<double>(j) / bufferHeight, ray);
    Intersection isect;
    if (!scene->intersect(ray, isect, context.query)) {
        return;  // the entries stay as prepare left them: nothing hit
    }
    const size_t pixel = static_cast<size_t>(j - firstRow) * bufferWidth + i;
    if (channels->wantDepth) {
        channels->depths[pixel] = isect.t;
    }
    if (channels->wantNormal) {
        // Shading turns the normal to face the ray (a ray along the surface counts as behind).
        channels->normals[pixel] = dot(isect.normal, ray.direction) >= 0 ? -isect.normal
                                                                           : isect.normal;
    }
    if (channels->wantObject) {
        const auto found = channels->index->find(isect.object);
        channels->objects[pixel] = found != channels->index->end() ? found->second : -1;
    }
}
