#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "math/matrix.h"
#include "math/ray.h"
#include "math/vec3.h"
#include "scene/scene.h"

// Seeded draws for the randomized tests of the nearest-hit query.
class RandomDraws {
public:
    explicit RandomDraws(std::uint64_t seed) : random(seed), fourthRows(4) {}

    double unit() { return uniform(random); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    Vec3 vector(double lo, double hi) {
        const double x = between(lo, hi);
        const double y = between(lo, hi);
        return {x, y, between(lo, hi)};
    }
    // Translation, rotation and scaling; a fifth of them with a fourth row other than
    // (0, 0, 0, 1), as a scene file's matrix may have.
    Mat4 transform();

private:
    std::mt19937_64 random;
    std::mt19937_64 fourthRows;  // a stream of its own, so the other draws stay as they were
    std::uniform_real_distribution<double> uniform{0.0, 1.0};
};

// 5 to 124 objects of every primitive kind and small meshes, under random transforms,
// initialized and attached to the current front end's switches. With `vertexAttributes` the
// meshes also get a normal and a material per point (further draws, so scenes differ).
std::unique_ptr<Scene> randomScene(RandomDraws& draw, bool vertexAttributes = false);

// A ray at the scene: from outside or inside its box, some starting exactly on the plane of
// one of its tree's inner nodes, some parallel to one axis' planes.
Ray randomRay(RandomDraws& draw, const Scene& scene);
