// The benchmark suite: for each generated scene, load time, BSP and Embree build times, render
// times at 512 pixels through the BSP tree, Embree's index and no structure, with 1 and 2
// threads, nearest-hit queries per second, peak memory and the time to free the scene. Each
// scene runs in a child process so its memory peak stands alone; Embree's index is built after
// the BSP renders, so the first peak holds the BSP tree alone. Scenes given as scene-file text
// are written to a file first and loaded by the parser, so their load time is the parse.
//
// Usage: ray_bench_suite [--repeat N] [--only NAME-PREFIX] [--images DIR] [--width W]
//                        [--tree-only] [--builds N]
// --builds N: then N rounds building each structure on a fresh copy of the scene, the two in
// turn; the builds table shows their medians (default 5; 0 shows the first builds).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "accel/bsp_tree.h"
#include "accel/nearest_hit_factory.h"
#include "bench/bench_scenes.h"
#include "bench/in_child.h"
#include "bench/measures.h"
#include "image/image_io.h"
#include "parser/parser.h"
#include "parser/tokenizer.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User plus system CPU time of the whole process (all threads), in milliseconds.
double processCpuMilliseconds() { return processCpuSeconds() * 1000; }

// The one-minute load average: other work on the machine skews thread scaling.
double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A /proc/self/status field in kilobytes (VmRSS, VmHWM).
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

struct Options {
    int repeat = 3;
    int width = 512;
    std::string only;
    std::string imageDir;
    bool treeOnly = false;  // skip the renders without a structure
    int builds = 5;         // paired rounds of builds on fresh scenes
};

struct SceneSpec {
    std::string name;
    std::function<BenchScene()> make;   // built in code, or
    std::function<std::string()> text;  // the text of a scene file, parsed
    bool withoutBsp;  // also render without a structure (only where that ends in time)
};

// What a child sends back: fixed-size, written through a pipe in one piece.
struct RenderTiming {
    Accel accel = Accel::Bsp;
    int threads = 1;
    double ms = 0;
    double cpuMs = 0;  // CPU time of the fastest render, all threads
    unsigned long long checksum = 0;
};

struct SceneResult {
    char name[32] = {};
    int objects = 0;
    int width = 0, height = 0;
    double loadMs = 0, buildMs = 0, freeMs = 0;
    double embreeBuildMs = 0;                     // Embree's index, built after the BSP tree
    double buildCpuMs = 0, embreeBuildCpuMs = 0;  // Embree builds on every core
    int buildRounds = 0;  // the four figures above are medians of so many rounds, when any
    double peakMegabytes = 0, peakBaselineMegabytes = 0;  // peak: the BSP tree's renders
    double peakWithEmbreeMegabytes = 0;                   // then Embree's index added
    double queries[3] = {};  // nearest-hit queries per second, one thread, by Accel
    int renderCount = 0;
    RenderTiming renders[6];
    // Tree shape: nodes, leaves, leaf entries and the fullest leaf.
    int nodes = 0, leaves = 0, entries = 0, fullestLeaf = 0;
};

unsigned long long checksumOf(const RayTracer& tracer) {
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    unsigned long long hash = 1469598103934665603ull;  // FNV-1a
    for (long i = 0; i < 3L * w * h; ++i) {
        hash = (hash ^ pixels[i]) * 1099511628211ull;
    }
    return hash;
}

// Rounds of the BSP and the Embree build, each on a fresh copy of the scene, the two in turn:
// medians of the wall-clock (Scene::treeBuildSeconds) and CPU milliseconds into `result`.
void timeBuilds(const SceneSpec& sceneEntry, int rounds, SceneResult& result) {
    std::vector<double> wall[2], cpu[2];
    for (int k = 0; k < rounds; ++k) {
        for (int i = 0; i < 2; ++i) {
            const int which = (i + k) % 2;
            BenchScene fresh = sceneEntry.make();
            const double cpuStart = processCpuMilliseconds();
            fresh.scene->initialize();
            prepareNearestHit(*fresh.scene, which == 0 ? Accel::Bsp : Accel::Embree);
            cpu[which].push_back(processCpuMilliseconds() - cpuStart);
            wall[which].push_back(fresh.scene->treeBuildSeconds * 1000);
        }
    }
    result.buildMs = median(wall[0]);
    result.buildCpuMs = median(cpu[0]);
    result.embreeBuildMs = median(wall[1]);
    result.embreeBuildCpuMs = median(cpu[1]);
    result.buildRounds = rounds;
}

// One render of the whole image with `threads` workers, as the batch front end does it.
// Returns wall-clock milliseconds; cpuMs receives the CPU time it took.
double renderOnce(RayTracer& tracer, RenderJob job, int threads, double& cpuMs) {
    job.threads = threads;
    const double cpuStart = processCpuMilliseconds();
    const auto start = Clock::now();
    renderImage(tracer, job);
    const double ms = millisecondsSince(start);
    cpuMs = processCpuMilliseconds() - cpuStart;
    return ms;
}

// Primary-ray nearest-hit queries per second on this thread, over a 128 x 128 grid of
// image positions, repeated for at least half a second.
double queriesPerSecond(const Scene& scene, Accel accel) {
    const QueryContext context{.accel = accel};
    std::vector<Ray> rays;
    for (int j = 0; j < 128; ++j) {
        for (int i = 0; i < 128; ++i) {
            Ray ray;
            scene.camera.primaryRay((i + 0.5) / 128, (j + 0.5) / 128, ray);
            rays.push_back(ray);
        }
    }
    long queries = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (const Ray& ray : rays) {
            Intersection isect;
            scene.intersect(ray, isect, context);
        }
        queries += static_cast<long>(rays.size());
        elapsed = millisecondsSince(start);
    } while (elapsed < 500);
    return queries / (elapsed / 1000);
}

// `file`: where the scene's text was written, for scenes given as text.
SceneResult runScene(const SceneSpec& sceneEntry, const std::string& file, const Options& options) {
    SceneResult result;
    const long baseline = statusKilobytes("VmRSS");

    // Load (build every object, or parse the file) and initialize (split the lists, build the
    // tree).
    auto start = Clock::now();
    BenchScene bench;
    if (sceneEntry.text) {
        std::ifstream in(file);
        Tokenizer tokenizer(in, false);
        Parser parser(tokenizer, ".");
        bench = {sceneEntry.name, parser.ParseScene(), 2};
    } else {
        bench = sceneEntry.make();
    }
    result.loadMs = millisecondsSince(start);
    const double cpuStart = processCpuMilliseconds();
    start = Clock::now();
    bench.scene->initialize();
    prepareNearestHit(*bench.scene, Accel::Bsp);
    result.buildMs = millisecondsSince(start);
    result.buildCpuMs = processCpuMilliseconds() - cpuStart;
    std::snprintf(result.name, sizeof result.name, "%s", bench.name.c_str());
    result.objects = static_cast<int>(bench.scene->boundedObjects.size());
    const BspTree& tree = *bspTreeOf(*bench.scene);
    result.nodes = static_cast<int>(tree.nodes.size());
    result.entries = static_cast<int>(tree.leafObjects.size());
    for (const BspNode& node : tree.nodes) {
        if (node.isLeaf()) {
            ++result.leaves;
            result.fullestLeaf = std::max(result.fullestLeaf, static_cast<int>(node.objectCount));
        }
    }

    RayTracer tracer;
    tracer.setScene(std::move(bench.scene));
    result.width = options.width;
    result.height = imageHeightFor(options.width, tracer.aspectRatio());

    for (const Accel accel : {Accel::Bsp, Accel::Embree, Accel::None}) {
        if (accel == Accel::None && (!sceneEntry.withoutBsp || options.treeOnly)) {
            continue;
        }
        if (accel == Accel::Embree) {
            result.peakMegabytes = (statusKilobytes("VmHWM") - baseline) / 1024.0;
            const double embreeCpuStart = processCpuMilliseconds();
            start = Clock::now();
            prepareNearestHit(*tracer.getScene(), Accel::Embree);
            result.embreeBuildMs = millisecondsSince(start);
            result.embreeBuildCpuMs = processCpuMilliseconds() - embreeCpuStart;
        }
        const RenderJob job = RenderJob::wholeImage({.depth = bench.depth, .accel = accel},
                                                    result.width, result.height, 1);
        RenderTiming* byThreads[3] = {};
        for (int threads : {1, 2}) {
            RenderTiming& r = result.renders[result.renderCount++];
            r.accel = accel;
            r.threads = threads;
            r.ms = 1e300;
            byThreads[threads] = &r;
        }
        // One and two threads take turns, so that changing load on the machine hits both.
        bool stable = true;
        // Short renders get more rounds (up to 15, about two seconds in all) to steady them.
        double spent = 0;
        for (int k = 0; k < 15 && (k < options.repeat || spent < 2000); ++k) {
            for (int threads : {1, 2}) {
                RenderTiming& r = *byThreads[threads];
                double cpuMs = 0;
                const double ms = renderOnce(tracer, job, threads, cpuMs);
                spent += ms;
                if (ms < r.ms) {
                    r.ms = ms;
                    r.cpuMs = cpuMs;
                }
                const unsigned long long checksum = checksumOf(tracer);
                stable = stable && (k == 0 || checksum == r.checksum);
                r.checksum = checksum;
                if (!options.imageDir.empty() && accel == Accel::Bsp && threads == 1 && k == 0) {
                    const unsigned char* pixels;
                    int w, h;
                    tracer.getBuffer(pixels, w, h);
                    std::string file = options.imageDir + "/" + bench.name + ".png";
                    std::replace(file.begin(), file.end(), ' ', '_');
                    writeImage(file, pixels, w, h, ".png", 0);
                }
            }
            if (byThreads[1]->ms > 5000) {
                break;  // long renders vary little; one round is enough
            }
        }
        if (!stable) {
            byThreads[2]->checksum = ~byThreads[2]->checksum;  // shows as DIFFERS
        }
        result.queries[static_cast<int>(accel)] = queriesPerSecond(*tracer.getScene(), accel);
    }
    result.peakWithEmbreeMegabytes = (statusKilobytes("VmHWM") - baseline) / 1024.0;
    result.peakBaselineMegabytes = baseline / 1024.0;
    start = Clock::now();
    tracer.setScene(nullptr);
    result.freeMs = millisecondsSince(start);
    if (options.builds > 0 && sceneEntry.make) {
        timeBuilds(sceneEntry, options.builds, result);
    }
    return result;
}

// Runs one scene in a child process and reads its result back.
bool runInChild(const SceneSpec& sceneEntry, const std::string& file, const Options& options,
                SceneResult& result) {
    SceneResult failed{};
    failed.objects = -1;  // marks a failed child
    result = inChild<SceneResult>([&] { return runScene(sceneEntry, file, options); }, failed);
    return result.objects != -1;
}

const RenderTiming* findRender(const SceneResult& s, Accel accel, int threads) {
    for (int i = 0; i < s.renderCount; ++i) {
        if (s.renders[i].accel == accel && s.renders[i].threads == threads) {
            return &s.renders[i];
        }
    }
    return nullptr;
}

const SceneResult* findScene(const std::vector<SceneResult>& all, const std::string& name) {
    for (const SceneResult& s : all) {
        if (name == s.name) {
            return &s;
        }
    }
    return nullptr;
}

void printTable(const std::vector<SceneResult>& all) {
    std::printf("\n%-14s %8s %9s %9s %9s %8s  %-6s %3s %10s %10s %12s %7s\n", "scene", "objects",
                "load ms", "build ms", "peak MB", "free ms", "accel", "thr", "render ms", "cpu ms",
                "queries/s", "image");
    for (const SceneResult& s : all) {
        for (int i = 0; i < s.renderCount; ++i) {
            const RenderTiming& r = s.renders[i];
            const bool same = r.checksum == s.renders[0].checksum;
            if (i == 0) {
                std::printf("%-14s %8d %9.1f %9.1f %9.1f %8.1f  ", s.name, s.objects, s.loadMs,
                            s.buildMs, s.peakMegabytes, s.freeMs);
            } else {
                std::printf("%-14s %8s %9s %9s %9s %8s  ", "", "", "", "", "", "");
            }
            // Queries per second are measured once per structure, on one thread.
            char queries[32] = "";
            if (r.threads == 1) {
                std::snprintf(queries, sizeof queries, "%.0f",
                              s.queries[static_cast<int>(r.accel)]);
            }
            std::printf("%-6s %3d %10.1f %10.1f %12s %7s\n",
                        std::string(accelName(r.accel)).c_str(), r.threads, r.ms, r.cpuMs, queries,
                        same ? "same" : "DIFFERS");
        }
    }
}

void printBuilds(const std::vector<SceneResult>& all) {
    std::printf("\n%-14s %12s %12s %12s %12s %9s %7s\n", "builds", "BSP ms", "BSP cpu ms",
                "Embree ms", "Embree cpu", "Emb/BSP", "rounds");
    for (const SceneResult& s : all) {
        std::printf("%-14s %12.1f %12.1f %12.1f %12.1f %9.2f %7d\n", s.name, s.buildMs,
                    s.buildCpuMs, s.embreeBuildMs, s.embreeBuildCpuMs,
                    s.buildMs > 0 ? s.embreeBuildMs / s.buildMs : 0.0, std::max(1, s.buildRounds));
    }
}

void printTrees(const std::vector<SceneResult>& all) {
    std::printf("\n%-14s %8s %8s %10s %12s %12s\n", "BSP tree", "nodes", "leaves", "entries",
                "per leaf", "fullest leaf");
    for (const SceneResult& s : all) {
        std::printf("%-14s %8d %8d %10d %12.1f %12d\n", s.name, s.nodes, s.leaves, s.entries,
                    s.leaves ? static_cast<double>(s.entries) / s.leaves : 0.0, s.fullestLeaf);
    }
}

void printTargets(const std::vector<SceneResult>& all) {
    std::printf("\nTargets\n");
    const SceneResult* grid1k = findScene(all, "spheres 1000");
    const SceneResult* grid100k = findScene(all, "spheres 100000");
    if (grid1k) {
        const RenderTiming* on = findRender(*grid1k, Accel::Bsp, 1);
        const RenderTiming* off = findRender(*grid1k, Accel::None, 1);
        if (on && off) {
            const double speedup = off->ms / on->ms;
            std::printf("  BSP speed-up, 1,000 spheres, 1 thread: %.1fx (target >= 25x) %s\n",
                        speedup, speedup >= 25 ? "met" : "MISSED");
        }
    }
    if (grid1k && grid100k) {
        const double growth =
            findRender(*grid100k, Accel::Bsp, 1)->ms / findRender(*grid1k, Accel::Bsp, 1)->ms;
        std::printf("  Render time 1,000 -> 100,000 spheres: %.2fx (target <= 4x) %s\n", growth,
                    growth <= 4 ? "met" : "MISSED");
    }
    for (const SceneResult& s : all) {
        for (const Accel accel : {Accel::Bsp, Accel::Embree}) {
            const RenderTiming* one = findRender(s, accel, 1);
            const RenderTiming* two = findRender(s, accel, 2);
            if (one && two) {
                const double speedup = one->ms / two->ms;
                std::printf(
                    "  2 threads vs 1, %-14s %-6s: %.2fx (target >= 1.8x) %s; CPU time 2 vs 1: "
                    "%.2fx\n",
                    s.name, std::string(accelName(accel)).c_str(), speedup,
                    speedup >= 1.8 ? "met" : "MISSED", two->cpuMs / one->cpuMs);
            }
        }
    }
    for (const SceneResult& s : all) {
        if (std::strncmp(s.name, "mesh", 4) != 0 || s.objects == 0) {
            continue;
        }
        const double bytesPerTriangle = s.peakMegabytes * 1024 * 1024 / s.objects;
        std::printf("  Peak memory, %-14s: %.0f bytes per triangle (target <= 250) %s\n", s.name,
                    bytesPerTriangle, bytesPerTriangle <= 250 ? "met" : "MISSED");
        std::printf("  Embree's index adds %.0f bytes per triangle to that peak\n",
                    (s.peakWithEmbreeMegabytes - s.peakMegabytes) * 1024 * 1024 / s.objects);
        std::printf("  Load + BSP build, %-14s: %.1f ms; free: %.1f ms\n", s.name,
                    s.loadMs + s.buildMs, s.freeMs);
        std::printf("  Embree build / BSP build, %-14s: %.1f / %.1f ms = %.2f (target <= 1) %s\n",
                    s.name, s.embreeBuildMs, s.buildMs, s.embreeBuildMs / s.buildMs,
                    s.embreeBuildMs <= s.buildMs ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            options.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
        } else if (arg == "--images" && i + 1 < argc) {
            options.imageDir = argv[++i];
        } else if (arg == "--builds" && i + 1 < argc) {
            options.builds = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--tree-only") {
            options.treeOnly = true;
        } else if (arg == "--width" && i + 1 < argc) {
            options.width = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--repeat N] [--only NAME-PREFIX] [--images DIR] "
                         "[--width W] [--tree-only] [--builds N]\n",
                         argv[0]);
            return 1;
        }
    }

    const std::vector<SceneSpec> specs = {
        {"spheres 10", [] { return makeSphereGrid(10); }, {}, true},
        {"spheres 100", [] { return makeSphereGrid(100); }, {}, true},
        {"spheres 1000", [] { return makeSphereGrid(1000); }, {}, true},
        {"spheres 10000", [] { return makeSphereGrid(10000); }, {}, false},
        {"spheres 100000", [] { return makeSphereGrid(100000); }, {}, false},
        {"mesh 200k", [] { return makeMesh(200000); }, {}, false},
        // The same mesh read from a scene file: its load time is the parser's.
        {"mesh file 200k", {}, [] { return meshSceneText(200000); }, false},
        {"glass+mirror", [] { return makeGlassAndMirror(); }, {}, true},
    };

    std::printf(
        "Render %d px wide, best of %d or more rounds; queries: primary rays, one "
        "thread.\n",
        options.width, options.repeat);
    const double loadBefore = loadAverage();
    std::vector<SceneResult> results;
    for (const SceneSpec& sceneEntry : specs) {
        if (sceneEntry.name.rfind(options.only, 0) != 0) {
            continue;
        }
        std::printf("running %s ...\n", sceneEntry.name.c_str());
        std::string file;
        if (sceneEntry.text) {
            // Written here, so that the child's memory figure holds only the parse.
            file = (std::filesystem::temp_directory_path() /
                    ("ray_bench_" + std::to_string(getpid()) + ".ray"))
                       .string();
            std::ofstream(file) << sceneEntry.text();
        }
        SceneResult r;
        const bool ran = runInChild(sceneEntry, file, options, r);
        if (!file.empty()) {
            std::filesystem::remove(file);
        }
        if (!ran) {
            std::fprintf(stderr, "%s: the benchmark process failed\n", sceneEntry.name.c_str());
            return 1;
        }
        results.push_back(r);
    }
    printTable(results);
    printBuilds(results);
    printTrees(results);
    printTargets(results);
    std::printf(
        "\nLoad average before %.2f, after %.2f (2 cores: above ~0.5 other work skews the "
        "thread figures).\n",
        loadBefore, loadAverage());
    return 0;
}
