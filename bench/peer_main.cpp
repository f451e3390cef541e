// Side by side with POV-Ray 3.7: the suite's generated scenes are written in both scene
// languages to a temporary folder, then our batch program (with the BSP tree and with Embree's
// index, --accel bsp|embree) and povray render each of them in turn, several rounds at 1 and
// at 2 threads, the three runs of a round in a rotating order.
//
// Measured:
// - render: ours is the "total time" our batch program prints (the render alone); POV-Ray's is
//   the "Trace Time" of its statistics. On a busy machine the CPU seconds of the render say more
//   at 1 thread: POV-Ray's are in its statistics; ours are those of the batch process less
//   those of a load of the same file and of a run on an empty scene (start-up, writing the
//   picture). Beside the ratios of the medians, the median of each round's own ratio (paired).
// - load: ours is RayTracer::loadScene on the same file in a child of this program (parse and
//   BSP or Embree build, as the batch program does before its render); POV-Ray's is its
//   "Parse Time" plus its "Bounding Time" (the build of its bounding hierarchy).
// - peak memory of each render process (getrusage of the child), and for the mesh the bytes
//   per triangle above a render of an empty scene.
// - whether the Embree render's picture is byte for byte the BSP render's.
// - coverage: which pixels hit something, compared between the two pictures: once on a flat
//   white mask of each scene (the strict check of geometry and camera) and once on the timed
//   pictures (pixels that are not black), with the mean difference of their channels.
//
// Usage: ray_bench_peer --ray PROGRAM [--povray PROGRAM] [--repeat N] [--width W]
//                       [--only NAMES] [--keep DIR]
// NAMES: comma-separated; each picks the scene of that exact name, or else those it begins.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"
#include "bench/in_child.h"
#include "bench/measures.h"
#include "bench/scene_files.h"
#include "geometry/trimesh.h"
#include "image/image_io.h"
#include "tracer/ray_tracer.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string ray;
    std::string povray = "povray";
    int repeat = 3;
    int width = 1536;  // at 512 pixels a render lasts a tenth of a second: noise swamps it
    std::string only;
    std::string keep;  // folder to keep the files in; empty: a temporary one, removed after
};

double seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// One run of a program: what it printed, its exit and its peak memory.
struct ChildRun {
    bool ok = false;
    std::string output;
    long peakKilobytes = 0;
    double cpuSeconds = 0;  // user plus system, all threads
};

// Runs `args` in `dir` with standard output and error going to `logName` there.
ChildRun runProgram(const std::vector<std::string>& args, const fs::path& dir,
                    const std::string& logName) {
    ChildRun run;
    const fs::path log = dir / logName;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            _exit(126);
        }
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKilobytes = usage.ru_maxrss;
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// The number in "(N seconds)" after `key`, or in "key N" when no parenthesis follows on the line.
double secondsAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return -1;
    }
    const size_t lineEnd = text.find('\n', at);
    const size_t open = text.find('(', at);
    const size_t from = open != std::string::npos && open < lineEnd ? open + 1 : at + key.size();
    return std::strtod(text.c_str() + from, nullptr);
}

// Wall-clock and CPU seconds of a load.
struct LoadTimes {
    double wall = -1;
    double cpu = 0;
};

// Loads a scene file the way the batch program does (parse, then BSP build), in a child
// process so that nothing stays cached here. A negative wall time means it failed.
LoadTimes timeOurLoad(const fs::path& file, Accel accel) {
    return inChild<LoadTimes>([&] {
        BenchReporter reporter;
        RayTracer tracer;
        const double cpuStart = processCpuSeconds();
        const auto start = Clock::now();
        LoadTimes times;
        if (tracer.loadScene(file.string(), reporter, accel)) {
            times.wall = std::chrono::duration<double>(Clock::now() - start).count();
            times.cpu = processCpuSeconds() - cpuStart;
        }
        return times;
    });
}

struct Coverage {
    bool ok = false;
    double disagree = 0;  // share of pixels hit in one picture and not in the other
    double meanDiff = 0;  // mean absolute channel difference, 0 to 255
};

// A pixel hits something when one of its channels is above `threshold`.
Coverage compareCoverage(const fs::path& a, const fs::path& b, int threshold) {
    Coverage result;
    const auto first = readImage(a.string());
    const auto second = readImage(b.string());
    if (!first || !second || first->width != second->width || first->height != second->height) {
        return result;
    }
    const long pixels = static_cast<long>(first->width) * first->height;
    long differ = 0;
    double sum = 0;
    for (long i = 0; i < pixels; ++i) {
        const unsigned char* p = &first->pixels[3 * i];
        const unsigned char* q = &second->pixels[3 * i];
        const bool hitP = std::max({p[0], p[1], p[2]}) > threshold;
        const bool hitQ = std::max({q[0], q[1], q[2]}) > threshold;
        differ += hitP != hitQ;
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(p[c] - q[c]);
        }
    }
    result.ok = true;
    result.disagree = static_cast<double>(differ) / pixels;
    result.meanDiff = sum / (3.0 * pixels);
    return result;
}

// Bytes that differ between two pictures of one size; -1 when they cannot be compared.
long bytesDiffering(const fs::path& a, const fs::path& b) {
    const auto first = readImage(a.string());
    const auto second = readImage(b.string());
    if (!first || !second || first->width != second->width || first->height != second->height) {
        return -1;
    }
    long differ = 0;
    const long bytes = 3L * first->width * first->height;
    for (long i = 0; i < bytes; ++i) {
        differ += first->pixels[i] != second->pixels[i];
    }
    return differ;
}

struct PeerScene {
    std::string name;
    std::string file;  // base name of its files
    std::function<BenchScene()> make;
};

// Our two structures, in the order of the figures' arrays.
constexpr Accel OurAccels[] = {Accel::Bsp, Accel::Embree};
constexpr const char* AccelNames[] = {"bsp", "embree"};

struct ThreadFigures {
    std::vector<double> povTrace, povParse, povBounding;
    std::vector<double> ourRender[2], ourLoad[2];  // by OurAccels
    // CPU seconds of the render, all threads. Ours: the batch process less a load of the same
    // file and an empty scene's run; POV-Ray's: from its statistics.
    std::vector<double> ourRenderCpu[2], povTraceCpu;
};

struct SceneFigures {
    std::string name;
    int height = 0;
    long triangles = 0;
    long ourPeakKb[2] = {0, 0}, povPeakKb = 0;
    Coverage mask, picture;
    long embreePixelsDiffer = -1;  // bytes of the Embree picture unlike the BSP one's
    ThreadFigures byThreads[3];    // [1] and [2]
};

std::vector<std::string> ourCommand(const Options& o, int depth, int threads, const std::string& in,
                                    const std::string& out, int accel = 0) {
    return {o.ray,
            "--accel",
            AccelNames[accel],
            "-r",
            std::to_string(depth),
            "-w",
            std::to_string(o.width),
            "-t",
            std::to_string(threads),
            in,
            out};
}

std::vector<std::string> povCommand(const Options& o, int height, int threads,
                                    const std::string& in, const std::string& out) {
    // No antialiasing, no display, PNG written without gamma encoding (as ours: linear values).
    return {o.povray,
            "+I" + in,
            "+O" + out,
            "+W" + std::to_string(o.width),
            "+H" + std::to_string(height),
            "-A",
            "-D",
            "+FN",
            "File_Gamma=1.0",
            "+WT" + std::to_string(threads)};
}

bool writeFiles(const Scene& scene, const SceneFileOptions& options, const fs::path& rayFile,
                const fs::path& povFile) {
    try {
        std::ofstream ray(rayFile), pov(povFile);
        writeRayFile(ray, scene, options);
        writePovFile(pov, scene, options);
        return static_cast<bool>(ray) && static_cast<bool>(pov);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot write %s: %s\n", rayFile.c_str(), e.what());
        return false;
    }
}

bool failed(const ChildRun& run, const std::string& what) {
    if (run.ok) {
        return false;
    }
    std::fprintf(stderr, "%s failed:\n%s\n", what.c_str(), run.output.c_str());
    return true;
}

// Generates, writes and runs one scene. False when a program failed.
bool runScene(const PeerScene& entry, const Options& o, const fs::path& dir, double ourBaseCpu,
              SceneFigures& f) {
    f.name = entry.name;
    std::printf("%s: writing the scene files ...\n", entry.name.c_str());
    const fs::path rayFile = dir / (entry.file + ".ray"), povFile = dir / (entry.file + ".pov");
    const fs::path rayMask = dir / (entry.file + "-mask.ray");
    const fs::path povMask = dir / (entry.file + "-mask.pov");
    // Written by a child process: the peak memory of a program started later by this one
    // counts this process's size at the fork, which must stay small.
    struct Written {
        bool ok = false;
        int depth = 0, height = 0;
        long triangles = 0;
    };
    const Written written = inChild<Written>([&] {
        Written w;
        BenchScene bench = entry.make();
        w.depth = bench.depth;
        w.height = static_cast<int>(o.width / bench.scene->camera.aspectRatio + 0.5);
        for (const auto& object : bench.scene->objects) {
            w.triangles += dynamic_cast<const TrimeshFace*>(object.get()) != nullptr;
        }
        SceneFileOptions options;
        options.width = o.width;
        options.height = w.height;
        options.depth = w.depth;
        w.ok = writeFiles(*bench.scene, options, rayFile, povFile);
        options.flat = true;
        options.depth = 0;
        w.ok = w.ok && writeFiles(*bench.scene, options, rayMask, povMask);
        return w;
    });
    if (!written.ok) {
        return false;
    }
    const int depth = written.depth;
    f.height = written.height;
    f.triangles = written.triangles;

    // The coverage masks: flat white, depth 0, two threads.
    std::printf("%s: coverage masks ...\n", entry.name.c_str());
    const std::string maskOurs = entry.file + "-mask-ours.png";
    const std::string maskPov = entry.file + "-mask-pov.png";
    if (failed(runProgram(ourCommand(o, 0, 2, rayMask.filename(), maskOurs), dir, "ours.log"),
               "ray on " + rayMask.string()) ||
        failed(runProgram(povCommand(o, f.height, 2, povMask.filename(), maskPov), dir, "pov.log"),
               "povray on " + povMask.string())) {
        return false;
    }
    f.mask = compareCoverage(dir / maskOurs, dir / maskPov, 127);
    if (!f.mask.ok) {
        std::fprintf(stderr, "%s: the masks cannot be compared\n", entry.name.c_str());
        return false;
    }

    // The timed rounds: one and two threads take turns, and so do the three runs (ours with
    // each structure, POV-Ray's), so that changing load on the machine hits all of them.
    for (int round = 0; round < o.repeat; ++round) {
        for (int threads : {1, 2}) {
            std::printf("%s: round %d of %d, %d thread%s ...\n", entry.name.c_str(), round + 1,
                        o.repeat, threads, threads > 1 ? "s" : "");
            ThreadFigures& t = f.byThreads[threads];
            const std::string suffix = "-t" + std::to_string(threads) + ".png";
            auto ours = [&](int accel) {
                const std::string picture = entry.file + "-ours-" + AccelNames[accel] + suffix;
                const ChildRun run =
                    runProgram(ourCommand(o, depth, threads, rayFile.filename(), picture, accel),
                               dir, "ours.log");
                if (failed(run, "ray on " + rayFile.string())) {
                    return false;
                }
                t.ourRender[accel].push_back(secondsAfter(run.output, "total time = "));
                f.ourPeakKb[accel] = std::max(f.ourPeakKb[accel], run.peakKilobytes);
                const LoadTimes load = timeOurLoad(rayFile, OurAccels[accel]);
                if (load.wall < 0) {
                    std::fprintf(stderr, "loading %s failed\n", rayFile.c_str());
                    return false;
                }
                t.ourLoad[accel].push_back(load.wall);
                t.ourRenderCpu[accel].push_back(run.cpuSeconds - load.cpu - ourBaseCpu);
                return true;
            };
            auto theirs = [&] {
                const ChildRun run = runProgram(povCommand(o, f.height, threads, povFile.filename(),
                                                           entry.file + "-pov" + suffix),
                                                dir, "pov.log");
                if (failed(run, "povray on " + povFile.string())) {
                    return false;
                }
                t.povParse.push_back(secondsAfter(run.output, "Parse Time:"));
                t.povBounding.push_back(secondsAfter(run.output, "Bounding Time:"));
                t.povTrace.push_back(secondsAfter(run.output, "Trace Time:"));
                const size_t trace = run.output.find("Trace Time:");
                const size_t with = run.output.find(" with ", trace);
                t.povTraceCpu.push_back(trace == std::string::npos || with == std::string::npos
                                            ? -1
                                            : std::strtod(run.output.c_str() + with + 6, nullptr));
                f.povPeakKb = std::max(f.povPeakKb, run.peakKilobytes);
                return true;
            };
            const std::function<bool()> runs[] = {[&] { return ours(0); }, [&] { return ours(1); },
                                                  theirs};
            for (int k = 0; k < 3; ++k) {
                if (!runs[(k + round + threads) % 3]()) {
                    return false;
                }
            }
        }
    }
    f.embreePixelsDiffer = bytesDiffering(dir / (entry.file + "-ours-bsp-t1.png"),
                                          dir / (entry.file + "-ours-embree-t1.png"));
    f.picture = compareCoverage(dir / (entry.file + "-ours-bsp-t1.png"),
                                dir / (entry.file + "-pov-t1.png"), 0);
    if (!f.picture.ok) {
        std::fprintf(stderr, "%s: the pictures cannot be compared\n", entry.name.c_str());
        return false;
    }
    return true;
}

// Both programs on a scene with nothing in it: the peak memory that the mesh's bytes per
// triangle are counted above, and the CPU time our batch process spends besides loading and
// rendering (start-up, writing the picture): the median of three runs.
struct Baseline {
    long ourKb = 0, povKb = 0;
    double ourCpu = 0;
};

bool emptySceneRuns(const Options& o, const fs::path& dir, Baseline& base) {
    BenchScene grid = makeSphereGrid(1);
    Scene empty;
    empty.camera = grid.scene->camera;
    SceneFileOptions options;
    options.width = o.width;
    const int height = static_cast<int>(o.width / empty.camera.aspectRatio + 0.5);
    options.height = height;
    if (!writeFiles(empty, options, dir / "empty.ray", dir / "empty.pov")) {
        return false;
    }
    std::vector<double> cpu;
    for (int k = 0; k < 3; ++k) {
        const ChildRun run =
            runProgram(ourCommand(o, 0, 1, "empty.ray", "empty-ours.png"), dir, "ours.log");
        if (failed(run, "ray on empty.ray")) {
            return false;
        }
        cpu.push_back(run.cpuSeconds);
        base.ourKb = std::max(base.ourKb, run.peakKilobytes);
    }
    base.ourCpu = median(cpu);
    const ChildRun pov =
        runProgram(povCommand(o, height, 1, "empty.pov", "empty-pov.png"), dir, "pov.log");
    if (failed(pov, "povray on empty.pov")) {
        return false;
    }
    base.povKb = pov.peakKilobytes;
    return true;
}

std::string povVersion(const Options& o, const fs::path& dir) {
    const ChildRun run = runProgram({o.povray, "--version"}, dir, "version.log");
    const size_t at = run.output.find("POV-Ray 3");
    if (at == std::string::npos) {
        return "";
    }
    return run.output.substr(at, run.output.find('\n', at) - at);
}

double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

// The median of the rounds' own ratios: each round's runs ran next to one another.
double pairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t k = 0; k < ours.size() && k < theirs.size(); ++k) {
        ratios.push_back(ratio(ours[k], theirs[k]));
    }
    return median(ratios);
}

double bytesPerTriangle(long peakKb, long baseKb, long triangles) {
    return (peakKb - baseKb) * 1024.0 / triangles;
}

void printRenders(const std::vector<SceneFigures>& all) {
    std::printf("%-15s %3s %8s %8s %8s %7s %7s %7s %8s %8s %8s %7s\n", "scene", "thr", "bsp s",
                "embree s", "POV s", "bsp/POV", "emb/POV", "paired", "bsp cpu", "emb cpu",
                "POV cpu", "emb/POV");
    for (const SceneFigures& f : all) {
        for (int threads : {1, 2}) {
            const ThreadFigures& t = f.byThreads[threads];
            const double bsp = median(t.ourRender[0]), embree = median(t.ourRender[1]);
            const double pov = median(t.povTrace);
            const double embreeCpu = median(t.ourRenderCpu[1]), povCpu = median(t.povTraceCpu);
            std::printf("%-15s %3d %8.3f %8.3f %8.3f %7.2f %7.2f %7.2f %8.3f %8.3f %8.3f %7.2f\n",
                        f.name.c_str(), threads, bsp, embree, pov, ratio(bsp, pov),
                        ratio(embree, pov), pairedRatio(t.ourRender[1], t.povTrace),
                        median(t.ourRenderCpu[0]), embreeCpu, povCpu, ratio(embreeCpu, povCpu));
        }
    }
    std::printf("\nTwo threads' gain over one (1-thread render / 2-thread render):\n");
    for (const SceneFigures& f : all) {
        const ThreadFigures &one = f.byThreads[1], &two = f.byThreads[2];
        std::printf("%-15s bsp %.2fx, embree %.2fx, POV-Ray %.2fx\n", f.name.c_str(),
                    ratio(median(one.ourRender[0]), median(two.ourRender[0])),
                    ratio(median(one.ourRender[1]), median(two.ourRender[1])),
                    ratio(median(one.povTrace), median(two.povTrace)));
    }
}

void printLoads(const std::vector<SceneFigures>& all) {
    std::printf("\n%-15s %3s %9s %9s %9s %9s %8s %8s\n", "scene", "thr", "bsp load", "emb load",
                "POV parse", "+bounding", "emb/bsp", "emb/POV");
    for (const SceneFigures& f : all) {
        for (int threads : {1, 2}) {
            const ThreadFigures& t = f.byThreads[threads];
            const double bsp = median(t.ourLoad[0]), embree = median(t.ourLoad[1]);
            const double parse = median(t.povParse), bounding = median(t.povBounding);
            std::printf("%-15s %3d %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f\n", f.name.c_str(), threads,
                        bsp, embree, parse, bounding, ratio(embree, bsp),
                        ratio(embree, parse + bounding));
        }
    }
}

void printMemory(const std::vector<SceneFigures>& all, const Baseline& base) {
    std::printf("\n%-15s %7s %7s %7s %16s %12s %11s %14s\n", "scene", "bsp MB", "emb MB", "POV MB",
                "B/tri bsp/emb/POV", "mask differs", "pic differs", "emb vs bsp");
    for (const SceneFigures& f : all) {
        char perTriangle[48] = "";
        if (f.triangles > 0) {
            std::snprintf(perTriangle, sizeof perTriangle, "%.0f/%.0f/%.0f",
                          bytesPerTriangle(f.ourPeakKb[0], base.ourKb, f.triangles),
                          bytesPerTriangle(f.ourPeakKb[1], base.ourKb, f.triangles),
                          bytesPerTriangle(f.povPeakKb, base.povKb, f.triangles));
        }
        std::printf(
            "%-15s %7.1f %7.1f %7.1f %16s %11.3f%% %10.3f%% %8ld bytes  (mean channel diff "
            "%.1f)\n",
            f.name.c_str(), f.ourPeakKb[0] / 1024.0, f.ourPeakKb[1] / 1024.0, f.povPeakKb / 1024.0,
            perTriangle, 100 * f.mask.disagree, 100 * f.picture.disagree, f.embreePixelsDiffer,
            f.picture.meanDiff);
    }
}

// The same, as a Markdown table for the README.
void printMarkdown(const std::vector<SceneFigures>& all, const Baseline& base) {
    std::printf(
        "\n| scene | render 1 thr: bsp, embree / POV | embree / POV, 2 thr | embree / POV, CPU "
        "1 thr | 2 thr gain: embree, POV | load 1 thr: bsp, embree / POV | peak MB: bsp, "
        "embree / POV | pixels differ (mask / picture) |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const SceneFigures& f : all) {
        const ThreadFigures &one = f.byThreads[1], &two = f.byThreads[2];
        const double bsp = median(one.ourRender[0]), embree = median(one.ourRender[1]);
        const double pov = median(one.povTrace);
        std::printf("| %s | %.2f, %.2f / %.2f s = **%.2f, %.2f** ", f.name.c_str(), bsp, embree,
                    pov, ratio(bsp, pov), ratio(embree, pov));
        std::printf("| %.2f / %.2f s = **%.2f** ", median(two.ourRender[1]), median(two.povTrace),
                    ratio(median(two.ourRender[1]), median(two.povTrace)));
        std::printf("| %.2f / %.2f s = **%.2f** ", median(one.ourRenderCpu[1]),
                    median(one.povTraceCpu),
                    ratio(median(one.ourRenderCpu[1]), median(one.povTraceCpu)));
        std::printf("| %.2fx, %.2fx ", ratio(embree, median(two.ourRender[1])),
                    ratio(pov, median(two.povTrace)));
        std::printf("| %.2f, %.2f / %.2f s ", median(one.ourLoad[0]), median(one.ourLoad[1]),
                    median(one.povParse) + median(one.povBounding));
        std::printf("| %.0f, %.0f / %.0f", f.ourPeakKb[0] / 1024.0, f.ourPeakKb[1] / 1024.0,
                    f.povPeakKb / 1024.0);
        if (f.triangles > 0) {
            std::printf(" (%.0f, %.0f / %.0f B per triangle)",
                        bytesPerTriangle(f.ourPeakKb[0], base.ourKb, f.triangles),
                        bytesPerTriangle(f.ourPeakKb[1], base.ourKb, f.triangles),
                        bytesPerTriangle(f.povPeakKb, base.povKb, f.triangles));
        }
        std::printf(" | %.2f%% / %.2f%% |\n", 100 * f.mask.disagree, 100 * f.picture.disagree);
    }
}

void printResults(const std::vector<SceneFigures>& all, const Options& o, const Baseline& base) {
    std::printf(
        "\nMedians of %d rounds, seconds. Ratio = ours / POV-Ray (below 1: ours is faster); "
        "paired: the median of the rounds' own embree / POV ratios.\n",
        o.repeat);
    printRenders(all);
    printLoads(all);
    printMemory(all, base);
    printMarkdown(all, base);
}

// Whether --only's comma-separated names pick `name`: an exact name picks that scene alone,
// any other the scenes whose names begin with it.
bool chosen(const std::string& name, const std::string& only,
            const std::vector<PeerScene>& scenes) {
    std::stringstream list(only);
    std::string entry;
    while (std::getline(list, entry, ',')) {
        const bool exact = std::any_of(scenes.begin(), scenes.end(),
                                       [&](const PeerScene& s) { return s.name == entry; });
        if (exact ? name == entry : name.rfind(entry, 0) == 0) {
            return true;
        }
    }
    return only.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--ray" && hasValue) {
            o.ray = fs::absolute(argv[++i]).string();
        } else if (arg == "--povray" && hasValue) {
            o.povray = argv[++i];
        } else if (arg == "--repeat" && hasValue) {
            o.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--width" && hasValue) {
            o.width = std::max(8, std::atoi(argv[++i]));
        } else if (arg == "--only" && hasValue) {
            o.only = argv[++i];
        } else if (arg == "--keep" && hasValue) {
            o.keep = argv[++i];
        } else {
            o.ray.clear();
            break;
        }
    }
    if (o.ray.empty()) {
        std::fprintf(stderr,
                     "usage: %s --ray PROGRAM [--povray PROGRAM] [--repeat N] [--width W] "
                     "[--only NAME[,NAME...]] [--keep DIR]\n",
                     argv[0]);
        return 1;
    }

    fs::path dir;
    if (o.keep.empty()) {
        std::string pattern = (fs::temp_directory_path() / "ray-peer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
    } else {
        dir = fs::absolute(o.keep);
        fs::create_directories(dir);
    }

    const std::vector<PeerScene> scenes = {
        {"spheres 1000", "spheres_1000", [] { return makeSphereGrid(1000); }},
        {"spheres 10000", "spheres_10000", [] { return makeSphereGrid(10000); }},
        {"spheres 100000", "spheres_100000", [] { return makeSphereGrid(100000); }},
        {"mesh 200k", "mesh_200k", [] { return makeMesh(200000); }},
        {"glass+mirror", "glass_mirror", [] { return makeGlassAndMirror(); }},
    };

    double loadBefore[1] = {-1};
    getloadavg(loadBefore, 1);
    const std::string version = povVersion(o, dir);
    std::printf("Ours against %s, %d px wide, %d rounds, files in %s\n",
                version.empty() ? "povray" : version.c_str(), o.width, o.repeat, dir.c_str());
    int status = 0;
    std::vector<SceneFigures> results;
    Baseline base;
    if (!emptySceneRuns(o, dir, base)) {
        status = 1;
    }
    for (const PeerScene& entry : scenes) {
        if (status != 0 || !chosen(entry.name, o.only, scenes)) {
            continue;
        }
        SceneFigures f;
        if (!runScene(entry, o, dir, base.ourCpu, f)) {
            status = 1;
            break;
        }
        results.push_back(f);
        // The generated files are large: drop each scene's once it has run.
        if (o.keep.empty()) {
            for (const auto& file : fs::directory_iterator(dir)) {
                if (file.path().filename().string().rfind(entry.file, 0) == 0) {
                    fs::remove(file.path());
                }
            }
        }
    }
    if (!results.empty()) {
        printResults(results, o, base);
        double loadAfter[1] = {-1};
        getloadavg(loadAfter, 1);
        std::printf(
            "\nLoad average before %.2f, after %.2f (2 cores: above ~0.5, other work "
            "skews the figures, the 2-thread ones most).\n",
            loadBefore[0], loadAfter[0]);
    }
    if (o.keep.empty()) {
        fs::remove_all(dir);
    }
    return status;
}
