// Micro-benchmarks: each primitive's object-space test and world-space test, and the BSP walk
// and build on the sphere grids.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "accel/bsp_tree.h"
#include "accel/nearest_hit_factory.h"
#include "bench/bench_scenes.h"
#include "bench/packet_walk.h"
#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/scene.h"

namespace {

// 1024 unit rays from a shell of radius 4 toward points near the origin: about half hit a
// unit-sized object there.
const std::vector<Ray>& objectRays() {
    static const std::vector<Ray> rays = [] {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> u(-1, 1);
        std::vector<Ray> result;
        for (int i = 0; i < 1024; ++i) {
            const Vec3 from = normalize(Vec3(u(random), u(random), u(random))) * 4.0;
            const Vec3 to(u(random) * 1.2, u(random) * 1.2, u(random) * 1.2);
            result.emplace_back(from, normalize(to - from), RayKind::Visibility);
        }
        return result;
    }();
    return rays;
}

// One object of each kind in its own scene, placed under a rotated, scaled transform.
struct Primitives {
    Scene scene;
    std::vector<SceneObject*> objects;  // sphere, box, square, cylinder, cone, mesh face

    Primitives() {
        const Mat4 place = rotation(0.7, 1, 2, 3) * scaling(1.2, 0.9, 1.1);
        auto adopt = [&](std::unique_ptr<SceneObject> object) {
            object->transform = scene.rootTransform.createChild(place);
            object->computeBounds();
            objects.push_back(object.get());
            scene.add(std::move(object));
        };
        adopt(std::make_unique<Sphere>(&scene, std::make_unique<Material>()));
        adopt(std::make_unique<Box>(&scene, std::make_unique<Material>()));
        adopt(std::make_unique<Square>(&scene, std::make_unique<Material>()));
        adopt(std::make_unique<Cylinder>(&scene, std::make_unique<Material>()));
        adopt(std::make_unique<Cone>(&scene, std::make_unique<Material>(), 1.0, 1.0, 0.0, true));
        auto mesh = std::make_unique<Trimesh>(&scene, std::make_unique<Material>(),
                                              scene.rootTransform.createChild(place));
        Trimesh& m = *mesh;
        scene.add(std::unique_ptr<SceneObject>(std::move(mesh)));
        m.addPoint(Vec3(-1, -1, 0));
        m.addPoint(Vec3(1, -1, 0.2));
        m.addPoint(Vec3(0, 1, -0.2));
        m.addFace(0, 1, 2);
        objects.push_back(m.faces().front());
    }
};

Primitives& primitives() {
    static Primitives p;
    return p;
}

const char* const kindNames[] = {"sphere", "box", "square", "cylinder", "cone", "face"};

void objectSpaceTest(benchmark::State& state) {
    const SceneObject* object = primitives().objects[state.range(0)];
    const auto& rays = objectRays();
    size_t i = 0;
    long hits = 0;
    for (auto _ : state) {
        Intersection isect;
        hits += object->intersectLocal(rays[i], isect);
        benchmark::DoNotOptimize(isect.t);
        i = (i + 1) & 1023;
    }
    state.SetLabel(kindNames[state.range(0)]);
    state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}
BENCHMARK(objectSpaceTest)->DenseRange(0, 5);

void worldSpaceTest(benchmark::State& state) {
    const SceneObject* object = primitives().objects[state.range(0)];
    const auto& rays = objectRays();
    size_t i = 0;
    for (auto _ : state) {
        Intersection isect;
        benchmark::DoNotOptimize(object->intersect(rays[i], isect));
        i = (i + 1) & 1023;
    }
    state.SetLabel(kindNames[state.range(0)]);
}
BENCHMARK(worldSpaceTest)->DenseRange(0, 5);

// A sphere grid with its primary rays (64 x 64 image positions), built once per size.
struct Grid {
    BenchScene bench;
    std::vector<Ray> rays;
    std::vector<Ray> runs;     // 512 runs of 8 neighbouring pixels of a 1536-pixel image
    std::vector<Ray> shadows;  // from the hits of those runs toward the point light (3, 4, 5)
};

Grid& grid(int count) {
    static std::map<int, std::unique_ptr<Grid>> grids;
    auto& slot = grids[count];
    if (!slot) {
        // Count 0: the 200,000-triangle mesh.
        slot = std::make_unique<Grid>(
            Grid{count == 0 ? makeMesh(200000) : makeSphereGrid(count), {}, {}, {}});
        slot->bench.scene->initialize();
        prepareNearestHit(*slot->bench.scene, Accel::Bsp);
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                Ray ray;
                slot->bench.scene->camera.primaryRay((i + 0.5) / 64, (j + 0.5) / 64, ray);
                slot->rays.push_back(ray);
            }
        }
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                Ray ray;
                const int column = i / 8 * 192 + i % 8;
                slot->bench.scene->camera.primaryRay(column / 1536.0, (j * 24) / 1536.0, ray);
                slot->runs.push_back(ray);
                Intersection isect;
                const bool hit = slot->bench.scene->intersect(ray, isect, {});
                const Vec3 from = hit ? ray.at(isect.t) : ray.at(1.0);
                slot->shadows.emplace_back(from, normalize(Vec3(3, 4, 5) - from), RayKind::Shadow);
            }
        }
    }
    return *slot;
}

void bspWalk(benchmark::State& state) {
    Grid& g = grid(static_cast<int>(state.range(0)));
    const BspTree& tree = *bspTreeOf(*g.bench.scene);
    size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = g.rays[i];
        const ClipResult clip = tree.clipRay(ray);
        Intersection isect;
        benchmark::DoNotOptimize(clip.hit && tree.traverse(ray, isect, clip.tMin, clip.tMax));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(bspWalk)->Arg(1000)->Arg(100000);

void sceneQuery(benchmark::State& state) {
    const QueryContext context{.accel = state.range(1) != 0 ? Accel::Bsp : Accel::None};
    Grid& g = grid(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        Intersection isect;
        benchmark::DoNotOptimize(g.bench.scene->intersect(g.rays[i], isect, context));
        i = (i + 1) & 4095;
    }
    state.SetLabel(context.accel == Accel::Bsp ? "bsp on" : "bsp off");
}
BENCHMARK(sceneQuery)->Args({1000, 1})->Args({1000, 0})->Args({100000, 1});
// Queries write nothing shared, so two threads should each keep one thread's rate; a drop
// shows what the machine itself (shared caches, clock) costs.
BENCHMARK(sceneQuery)->Args({1000, 1})->Args({100000, 1})->Threads(1)->Threads(2)->UseRealTime();

// Runs of 8 neighbouring camera rays of a row, or the shadow rays from their hits, walked
// through the tree one by one or as a packet: rays per second, and the inner-node steps made
// (once for a whole packet) and leaves visited per ray.
void walkRuns(benchmark::State& state) {
    Grid& g = grid(static_cast<int>(state.range(0)));
    const BspTree& tree = *bspTreeOf(*g.bench.scene);
    const bool shadows = state.range(1) != 0;
    const bool packet = state.range(2) != 0;
    const std::vector<Ray>& rays = shadows ? g.shadows : g.runs;
    WalkCounts counts;
    size_t i = 0;
    for (auto _ : state) {
        Intersection isects[PacketWidth];
        PacketRay lanes[PacketWidth];
        int count = 0;
        for (int k = 0; k < PacketWidth; ++k) {
            const ClipResult clip = tree.clipRay(rays[i + k]);
            if (clip.hit) {
                lanes[count] = {&rays[i + k], &isects[count], clip.tMin, clip.tMax};
                ++count;
            }
        }
        if (packet) {
            traversePacket(tree, lanes, count, &counts);
        } else {
            for (int k = 0; k < count; ++k) {
                lanes[k].hit = tree.traverse(*lanes[k].ray, *lanes[k].isect, lanes[k].tmin,
                                             lanes[k].tmax, 0, &counts);
            }
        }
        benchmark::DoNotOptimize(lanes);
        i = (i + PacketWidth) & 4095;
    }
    const double rayCount = static_cast<double>(state.iterations()) * PacketWidth;
    state.SetItemsProcessed(static_cast<std::int64_t>(rayCount));
    state.counters["inner steps/ray"] = static_cast<double>(counts.stepsTaken) / rayCount;
    state.counters["leaves/ray"] = static_cast<double>(counts.leafVisits) / rayCount;
    state.SetLabel(std::string(shadows ? "shadow rays, " : "camera rays, ") +
                   (packet ? "packet" : "single"));
}
BENCHMARK(walkRuns)->ArgsProduct({{1000, 100000, 0}, {0, 1}, {0, 1}});

void bspBuild(benchmark::State& state) {
    Grid& g = grid(static_cast<int>(state.range(0)));
    const Scene& scene = *g.bench.scene;
    for (auto _ : state) {
        BspTree tree;
        tree.build(scene.boundedObjects, 13, 5, scene.sceneBounds);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
}
BENCHMARK(bspBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
