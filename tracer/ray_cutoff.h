#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "math/vec3.h"

class Scene;

// Glass reflects and refracts at every hit, so without a cutoff the rays of one pixel can
// double with each level of recursion. A cutoff stops following a secondary ray once the
// factors along its path leave too little of its colour to matter.

// The cutoff POV-Ray users know as the bailout: one step of an 8-bit channel.
inline constexpr double SuggestedCutoff = 0.004;

// Whether a secondary ray of this weight is left untraced: its largest channel is below the
// cutoff. A cutoff of 0 (none) leaves every ray traced.
// Inline: asked for every secondary ray.
inline bool belowCutoff(const Vec3& weight, double cutoff) {
    return std::max({weight.x, weight.y, weight.z}) < cutoff;
}

// Whether some surface of the scene may both reflect and transmit (a constant above zero or a
// texture map in both channels), so that each hit can spawn two secondary rays.
bool hasBranchingSurfaces(const Scene& scene);

// Recursion deeper than this with branching surfaces and no cutoff earns a warning.
inline constexpr int BranchingDepthWarningLevel = 20;

// The warning for a render whose ray tree may grow as 2^depth, or nothing. `cutoffOption`
// says how the front end sets a cutoff ("--cutoff 0.004").
std::optional<std::string> runawayDepthWarning(const Scene& scene, int depth, double cutoff,
                                               const std::string& cutoffOption);

// A cutoff as messages show it (at most 6 significant digits: 0.004).
std::string formatCutoff(double cutoff);

// The message for a cutoff no render can take (negative or not a number), or nothing.
std::optional<std::string> cutoffProblem(double cutoff);
