#pragma once

#include <ostream>

#include "scene/scene.h"

// Writers of a scene built in code as a scene file: in our own language, and in POV-Ray's, so
// that both renderers can be timed on the same scene. Both files hold the same geometry (the
// same numbers, printed to 9 significant digits), the same camera and image size, and the same
// lights and materials as far as the two shading models allow.
//
// What POV-Ray cannot say the way we do, and how it is approximated:
// - Pixels: POV-Ray casts its rays through pixel centres and we through pixel corners (the
//   lower-left one), so its camera is shifted by half a pixel left and down: both cast the same
//   primary rays.
// - Point-light attenuation 1 / (c + l d + q d^2) becomes POV-Ray's 2 / (1 + (d / D)^p), with D
//   and p chosen so that value and slope agree at the distance from the light to the middle of
//   the scene.
// - A directional light becomes a parallel light placed far back along its direction.
// - Ambient and emissive colours are multiples of the pigment (the diffuse colour) there.
// - Transparency is one number (the mean of the transmissive colour), and POV-Ray dims a
//   transparent surface's own ambient and diffuse light by it: those are raised to make up.
// - The recursion depth d becomes max_trace_level d + 1 (POV-Ray counts the primary ray), and
//   adc_bailout 0 makes it follow every secondary ray as we do, however faint.
//
// Constants only: texture maps, per-vertex mesh materials and uncapped cylinders (which our
// language cannot write) throw std::runtime_error.
struct SceneFileOptions {
    int width = 512;   // the image the file is meant for: the half-pixel shift depends on it
    int height = 512;  // (width over height should be the camera's aspect ratio)
    int depth = 0;     // recursion depth of the render
    // A coverage mask: every surface plain white and self-lit, no lights. Rendered at depth 0,
    // hits are white and misses black in both programs, which shows whether they see the same
    // geometry through the same camera.
    bool flat = false;
};

void writeRayFile(std::ostream& out, const Scene& scene, const SceneFileOptions& options);
void writePovFile(std::ostream& out, const Scene& scene, const SceneFileOptions& options);
