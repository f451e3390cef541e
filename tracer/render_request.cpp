/*
 * Turns what a front end asks for into a job the workers can run, or into the first message that
 * refuses it. cameraFor gives the camera; planRender takes it, runs the checks of requestProblem
 * that need no scene, then derives the height from the camera's aspect ratio and checks the band
 * against it. A refusal comes back in `problem`, so a caller must look there before using the job.
 */
#include "tracer/render_request.h"

#include "scene/scene.h"
#include "tracer/ray_cutoff.h"
#include "tracer/render_limits.h"

std::optional<std::string> requestProblem(const RenderRequest& request) {
    for (auto problem : {threadCountProblem(request.threads), depthProblem(request.depth),
                         widthProblem(request.width), cutoffProblem(request.cutoff)}) {
        if (problem) {
            return problem;
        }
    }
    // Rows 5 to 4 are refused here; 4 to 4 is one row and passes. Whether a band fits the image
    // has to wait for planRender, which knows the height.
    if (request.rows && request.rows->last < request.rows->first) {
        return rowBandProblem(request.rows->first, request.rows->last, 0);
    }
    return std::nullopt;
}

CameraChoice cameraFor(const Scene& scene, const std::optional<CameraBlock>& change) {
    if (!change) {
        return {scene.camera, std::nullopt};
    }
    // The block is applied to the camera as it was before that block, since the merged block takes
    // the place of the file's.
    CameraBlock block = scene.lastCameraBlock;
    block.replaceWith(*change);
    CameraChoice choice{scene.cameraBeforeLastBlock, std::nullopt};
    choice.problem = block.applyTo(choice.camera);
    return choice;
}

RenderPlan planRender(const Camera& camera, const RenderRequest& request) {
    RenderPlan plan;
    plan.camera = camera;
    if ((plan.problem = requestProblem(request))) {
        return plan;
    }
    const double aspect = camera.aspectRatio;
    plan.height = imageHeightFor(request.width, aspect);
    if ((plan.problem = imageSizeProblem(request.width, plan.height, aspect))) {
        return plan;
    }
    plan.job =
        RenderJob::wholeImage(request.settings(), request.width, plan.height, request.threads);
    plan.job.keepColours = request.colours;
    if (request.rows) {
        const auto [first, last] = *request.rows;
        if (first < 0 || last < 0) {
            // "Row band -1-2" would read as a range of text: name the two numbers apart.
            plan.problem = "Row band (" + std::to_string(first) + ", " + std::to_string(last) +
                           ") is outside the image: rows count from the top row 0, and its rows "
                           "are 0 to " +
                           std::to_string(plan.height - 1) + ".";
            return plan;
        }
        if ((plan.problem = rowBandProblem(first, last, plan.height))) {
            return plan;
        }
        // Buffer rows count from the bottom.
        plan.job.firstRow = plan.height - 1 - last;
        // With a height of 100, rows 10 to 19 from the top give firstRow 80 and 10 rows.
        plan.job.rows = request.rows->rows();
    }
    return plan;
}
