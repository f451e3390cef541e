#pragma once

#include <optional>
#include <string>

#include "scene/accel_choice.h"
#include "scene/camera.h"
#include "scene/camera_block.h"
#include "tracer/render.h"

class Scene;

// A band of image rows, numbered as the picture shows them: the top row is 0.
struct RowBand {
    int first = 0;
    int last = 0;

    int rows() const { return last - first + 1; }
};

// Which per-pixel channels of the camera rays to compute in place of colours.
struct ChannelNames {
    bool depth = false;
    bool normal = false;
    bool object = false;
};

// Everything that describes one render, whichever front end or runner asks for it: the command
// line parses its options into one, the window fills one from its controls, Python builds one
// from keywords, and the band runners pass the command line's options through to it. Checked
// in one place (checkRequest, planRender) with one set of words.
struct RenderRequest {
    int width = 150;              // of the whole picture, in pixels
    std::optional<RowBand> rows;  // only these rows (a band); all when empty
    int depth = 0;                // reflection and refraction levels; below 0 traces as 0
    double cutoff = 0;            // rays weighing less are not traced; 0 traces every ray
    bool antialias = false;
    Accel accel = Accel::Bsp;
    int threads = 1;
    // Attributes that replace those of the scene's last camera block (as if the file said so).
    std::optional<CameraBlock> camera;
    bool colours = false;     // also keep each pixel's colour as doubles
    bool clamp = true;        // colours clamped to [0, 1]
    ChannelNames channels;    // compute these channels instead of colours (when any)
    bool statistics = false;  // gather the render's counts and each pixel's work

    // How the workers trace.
    TraceSettings settings() const { return {depth, cutoff, antialias, accel, clamp}; }
};

// The first refusal of what the request asks that does not depend on the scene (thread count,
// depth, width, cutoff, an empty band), in the command line's words; nothing when it is fine.
std::optional<std::string> requestProblem(const RenderRequest& request);

// The camera of `scene` with the request's attributes put into its last camera block, or the
// parser's words for a camera they cannot make (a zero viewdir, ...).
struct CameraChoice {
    Camera camera;
    std::optional<std::string> problem;
};
CameraChoice cameraFor(const Scene& scene, const std::optional<CameraBlock>& change);

// A request checked with the camera its scene gives it (cameraFor): the camera, the picture's
// height and the job, or the first refusal.
struct RenderPlan {
    Camera camera;
    int height = 0;
    RenderJob job;  // settings, size, band (bottom-first rows) and threads
    std::optional<std::string> problem;
};
RenderPlan planRender(const Camera& camera, const RenderRequest& request);
