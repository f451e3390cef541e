// Embree's bare cast against our whole --accel embree render, on the 1,000-sphere grid and the
// 200k mesh. The rays are those a render without antialiasing casts: one camera ray per pixel
// through its lower-left corner (our Camera aims them), and from each camera hit a shadow ray
// toward each light that faces the surface (as the Phong shading asks). Measured, one thread,
// rounds taking turns so that changing load on the machine hits every figure alike:
// - bare: the same rays in floats through Embree's own geometry (triangles, and spheres as
//   RTC_GEOMETRY_TYPE_SPHERE_POINT): rtcIntersect1 for camera rays, rtcOccluded1 for shadow
//   rays, no shading;
// - queries: the same rays through our nearest-hit query, with Embree's index and with the BSP
//   tree (each shadow ray one query, as for an opaque blocker);
// - render: the whole render of the scene through Embree's index (renderImage, one thread).
//
// Usage: ray_bench_embree_cast [--width W] [--repeat N] [--only NAME-PREFIX]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "accel/nearest_hit_factory.h"
#include "bench/bench_scenes.h"
#include "bench/measures.h"
#include "bench/native_embree.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "scene/light.h"
#include "scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int width = 1536;
    int repeat = 5;
    std::string only;
};

// The rays of a render without antialiasing, and where our double query says they end.
struct RaySets {
    std::vector<Ray> camera;
    std::vector<Ray> shadow;
    std::vector<double> reach;  // distance to the light; infinite for a directional light
    long cameraHits = 0;
    long shadowBlocked = 0;  // shadow rays with a hit nearer than their light
};

RaySets raysOf(const Scene& scene, int width, int height) {
    RaySets sets;
    const QueryContext context{.accel = Accel::Embree};
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            Ray ray;
            ray.kind = RayKind::Visibility;
            scene.camera.primaryRay(static_cast<double>(i) / width, static_cast<double>(j) / height,
                                    ray);
            sets.camera.push_back(ray);
            Intersection isect;
            if (!scene.intersect(ray, isect, context)) {
                continue;
            }
            ++sets.cameraHits;
            // As the shading: the hit point, the normal facing the ray, lights in front of it.
            const Vec3 P = ray.origin + ray.direction * isect.t;
            Vec3 N = isect.normal;
            if (dot(N, ray.direction) >= 0) {
                N = -N;
            }
            for (const auto& light : scene.lights) {
                if (!(dot(N, light->directionTo(P)) > 0)) {
                    continue;
                }
                const auto* point = dynamic_cast<const PointLight*>(light.get());
                const Vec3 L = point ? light->directionTo(P) : normalize(light->directionTo(P));
                const Ray shadow(P, L, RayKind::Shadow);
                const double reach = point ? (point->position - P).length()
                                           : std::numeric_limits<double>::infinity();
                Intersection blocker;
                sets.shadowBlocked +=
                    scene.intersect(shadow, blocker, context) && blocker.t < reach;
                sets.shadow.push_back(shadow);
                sets.reach.push_back(reach);
            }
        }
    }
    return sets;
}

// Wall-clock and CPU seconds of one timed piece of work.
struct Timing {
    std::vector<double> wall, cpu;
    void time(const std::function<void()>& work) {
        const double cpuStart = processCpuSeconds();
        const auto start = Clock::now();
        work();
        wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        cpu.push_back(processCpuSeconds() - cpuStart);
    }
};

struct CastScene {
    std::string name;
    std::function<BenchScene()> make;
};

bool runScene(const CastScene& entry, const Options& o) {
    BenchScene bench = entry.make();
    bench.scene->initialize();
    prepareNearestHit(*bench.scene, Accel::Embree);
    prepareNearestHit(*bench.scene, Accel::Bsp);
    RayTracer tracer;
    tracer.setScene(std::move(bench.scene));
    const Scene& scene = *tracer.getScene();
    const int height = imageHeightFor(o.width, tracer.aspectRatio());

    std::printf("%s: %d x %d, making the rays ...\n", entry.name.c_str(), o.width, height);
    const RaySets sets = raysOf(scene, o.width, height);
    std::vector<FloatRay> camera, shadow;
    for (const Ray& ray : sets.camera) {
        camera.push_back(FloatRay::from(ray, 0.0, std::numeric_limits<double>::infinity()));
    }
    for (size_t k = 0; k < sets.shadow.size(); ++k) {
        shadow.push_back(FloatRay::from(sets.shadow[k], HitEpsilon, sets.reach[k]));
    }
    const NativeEmbree native(scene);

    // Embree's answers against ours: camera rays hitting, shadow rays blocked.
    long nativeHits = 0, nativeBlocked = 0;
    Timing bare, bareCamera, bareShadow, queriesEmbree, queriesBsp, render;
    auto castBare = [&] {
        bareCamera.time([&] {
            nativeHits = 0;
            for (const FloatRay& ray : camera) {
                nativeHits += native.nearest(ray) >= 0;
            }
        });
        bareShadow.time([&] {
            nativeBlocked = 0;
            for (const FloatRay& ray : shadow) {
                nativeBlocked += native.occluded(ray);
            }
        });
        bare.wall.push_back(bareCamera.wall.back() + bareShadow.wall.back());
        bare.cpu.push_back(bareCamera.cpu.back() + bareShadow.cpu.back());
    };
    auto queries = [&](Accel accel) {
        const QueryContext context{.accel = accel};
        long found = 0;
        for (const Ray& ray : sets.camera) {
            Intersection isect;
            found += scene.intersect(ray, isect, context);
        }
        for (const Ray& ray : sets.shadow) {
            Intersection isect;
            found += scene.intersect(ray, isect, context);
        }
        return found;
    };
    long foundEmbree = 0, foundBsp = 0;
    const RenderJob job =
        RenderJob::wholeImage({.depth = bench.depth, .accel = Accel::Embree}, o.width, height, 1);
    const std::vector<std::function<void()>> steps = {
        castBare,
        [&] { queriesEmbree.time([&] { foundEmbree = queries(Accel::Embree); }); },
        [&] { queriesBsp.time([&] { foundBsp = queries(Accel::Bsp); }); },
        [&] { render.time([&] { renderImage(tracer, job); }); },
    };
    for (int round = 0; round < o.repeat; ++round) {
        std::printf("%s: round %d of %d ...\n", entry.name.c_str(), round + 1, o.repeat);
        std::fflush(stdout);
        for (size_t k = 0; k < steps.size(); ++k) {
            steps[(k + round) % steps.size()]();
        }
    }

    const double rays = static_cast<double>(camera.size() + shadow.size());
    std::printf(
        "\n%s, %d x %d, one thread, medians of %d rounds: %zu camera rays (%ld hit; Embree's "
        "float cast: %ld), %zu shadow rays (%ld blocked; Embree: %ld); %ld spheres, %ld "
        "triangles, native build %.3f s\n",
        entry.name.c_str(), o.width, height, o.repeat, camera.size(), sets.cameraHits, nativeHits,
        shadow.size(), sets.shadowBlocked, nativeBlocked, native.spheres, native.triangles,
        native.buildSeconds);
    std::printf("  (our queries found %ld hits through Embree's index, %ld through the BSP)\n",
                foundEmbree, foundBsp);
    std::printf("  %-34s %9s %9s %12s\n", "", "wall s", "cpu s", "Mrays/s");
    auto line = [&](const char* what, const Timing& t, double count) {
        std::printf("  %-34s %9.3f %9.3f %12.2f\n", what, median(t.wall), median(t.cpu),
                    count / median(t.wall) / 1e6);
    };
    line("Embree bare, camera (intersect)", bareCamera, static_cast<double>(camera.size()));
    line("Embree bare, shadow (occluded)", bareShadow, static_cast<double>(shadow.size()));
    line("Embree bare, all", bare, rays);
    line("our queries, Embree index", queriesEmbree, rays);
    line("our queries, BSP", queriesBsp, rays);
    line("our whole render, --accel embree", render, rays);
    std::vector<double> paired;
    for (size_t k = 0; k < render.wall.size(); ++k) {
        paired.push_back(render.wall[k] / bare.wall[k]);
    }
    std::printf(
        "  our render / Embree bare: %.2f (medians %.3f / %.3f s; median of paired rounds "
        "%.2f; CPU %.2f)\n",
        median(render.wall) / median(bare.wall), median(render.wall), median(bare.wall),
        median(paired), median(render.cpu) / median(bare.cpu));
    std::printf("  our queries (Embree index) / Embree bare: %.2f; render / queries: %.2f\n\n",
                median(queriesEmbree.wall) / median(bare.wall),
                median(render.wall) / median(queriesEmbree.wall));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--width" && i + 1 < argc) {
            o.width = std::max(8, std::atoi(argv[++i]));
        } else if (arg == "--repeat" && i + 1 < argc) {
            o.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            o.only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--width W] [--repeat N] [--only NAME-PREFIX]\n",
                         argv[0]);
            return 1;
        }
    }
    const std::vector<CastScene> scenes = {
        {"spheres 1000", [] { return makeSphereGrid(1000); }},
        {"mesh 200k", [] { return makeMesh(200000); }},
    };
    for (const CastScene& entry : scenes) {
        if (entry.name.rfind(o.only, 0) == 0) {
            try {
                runScene(entry, o);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", entry.name.c_str(), e.what());
                return 1;
            }
        }
    }
    return 0;
}
