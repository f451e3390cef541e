/*
 * Builds the messages about a render's cutoff and finds scenes whose rays can branch. The depth
 * warning rests on a scan of the object list that stops at the first object able to both reflect
 * and transmit. Problems come back as text and an acceptable setting as an empty optional, so
 * showing them is left to the caller.
 */
#include "tracer/ray_cutoff.h"

#include <cmath>
#include <sstream>

#include "geometry/trimesh.h"
#include "scene/scene.h"

namespace {

// A map counts without being sampled, so a texture that is black throughout still passes. The
// squared length makes a negative component count too.
bool mayBeNonZero(const MaterialValue& channel) {
    return channel.map != nullptr || dot(channel.value, channel.value) > 0;
}

}  // namespace

bool hasBranchingSurfaces(const Scene& scene) {
    for (const auto& object : scene.objects) {
        // Both flags start afresh for each object: a mirror beside a purely transmissive object
        // does not count as branching.
        bool reflects = false;
        bool transmits = false;
        auto note = [&](const Material* m) {
            if (m) {
                reflects = reflects || mayBeNonZero(m->reflective);
                transmits = transmits || mayBeNonZero(m->transmissive);
            }
        };
        note(object->getMaterial());
        // Faces with per-vertex materials blend them: one vertex may bring reflection, another
        // transmission. The mesh (in the list after its faces) holds them.
        if (const auto* mesh = dynamic_cast<const Trimesh*>(object.get())) {
            for (const auto& m : mesh->materials) {
                note(m.get());
            }
        }
        if (reflects && transmits) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> runawayDepthWarning(const Scene& scene, int depth, double cutoff,
                                               const std::string& cutoffOption) {
    // The scene scan comes last, so it is skipped for shallow renders and for those with a cutoff.
    if (depth <= BranchingDepthWarningLevel || cutoff > 0 || !hasBranchingSurfaces(scene)) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << "Warning: recursion level " << depth
         << " with surfaces that both reflect and refract: the rays traced can double with each "
            "level, so this render may take very long. A cutoff ("
         << cutoffOption << ") stops rays that add less than that to a pixel.";
    return text.str();
}

std::string formatCutoff(double cutoff) {
    std::ostringstream text;
    text << cutoff;
    return text.str();
}

std::optional<std::string> cutoffProblem(double cutoff) {
    // NaN fails the comparison; infinity passes it and is caught by isfinite.
    if (cutoff >= 0 && std::isfinite(cutoff)) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << "Invalid cutoff " << cutoff << ": give a number of 0 or more (0 traces every ray).";
    return text.str();
}
