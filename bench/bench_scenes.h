#pragma once

#include <memory>
#include <string>

#include "tracer/reporter.h"
#include "scene/scene.h"

// Scenes generated deterministically in code for the benchmarks. Each comes back filled but
// not initialized, so that callers can time initialize (the BSP build) on its own.
struct BenchScene {
    std::string name;
    std::unique_ptr<Scene> scene;
    int depth = 0;  // recursion depth to render with
};

// `count` unit spheres in a nearly cubic grid filling [-1, 1]^3, front layers first, so every
// size covers the same part of the image. Lit by a point and a directional light.
BenchScene makeSphereGrid(int count);

// One closed mesh (a bumpy torus) of about `triangles` triangles with generated vertex
// normals, filling most of the image.
BenchScene makeMesh(int triangles);
// The same scene as makeMesh as the text of a scene file, for timing the parser.
std::string meshSceneText(int triangles);

// Glass and mirror spheres, boxes and cylinders over a checkered floor, meant for depth 5.
BenchScene makeGlassAndMirror();

// Where the core reports to in benchmarks: alerts are kept, not shown.
class BenchReporter final : public Reporter {
public:
    void alert(const std::string& message) override { lastAlert = message; }
    std::string lastAlert;
};
