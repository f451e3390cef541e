/*
 * Composes one frame of the debugging view, from viewport and projection through the viewing
 * transforms to the layers. The transforms multiply in call order, so every layer inherits the
 * orbit view followed by the scene camera's alignment. The translucent camera picture comes last
 * so that it blends over what is already drawn.
 */
#include "debugview/debug_frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "debugview/axes.h"
#include "debugview/camera_picture.h"
#include "debugview/orbit_camera.h"
#include "debugview/ray_drawing.h"
#include "debugview/scene_drawing.h"
#include "debugview/view_settings.h"
#include "tracer/ray_tracer.h"
#include "scene/scene.h"

Mat4 alignmentMatrix(const Camera& camera) {
    const Vec3 backward = cross(camera.u, camera.v);
    const Vec3 c = normalize(backward);
    // For u = (1,0,0) and v = (0,1,0), backward is (0,0,1) and r is (-1,0,0). Parallel or zero u
    // and v would leave no direction to normalize.
    const Vec3 r = normalize(cross(backward, camera.v));
    const Vec3 up = normalize(camera.v);
    return fromRows(Vec4(r.x, r.y, r.z, 0), Vec4(up.x, up.y, up.z, 0), Vec4(c.x, c.y, c.z, 0),
                    Vec4(0, 0, 0, 1));
}

void drawDebugFrame(DebugViewSettings& view, OrbitCamera& orbit, const RayTracer* tracer,
                    int pixelWidth, int pixelHeight, bool freshContext) {
    // State every frame relies on.
    if (freshContext) {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glEnable(GL_NORMALIZE);
    }

    // A 30 degree perspective mirrored left to right; the background stays black.
    glViewport(0, 0, pixelWidth, pixelHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The negative aspect ratio does the mirroring: 400 x 300 pixels give -1.33, which flips the
    // sign of x only.
    gluPerspective(30.0, -(static_cast<double>(pixelWidth) / pixelHeight), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The orbit view, then the scene camera's frame.
    orbit.applyView();
    const Scene* scene = tracer ? tracer->getScene() : nullptr;
    if (scene) {
        // glMultMatrixd reads its 16 numbers column by column, hence the transpose.
        const Mat4 columns = transpose(alignmentMatrix(scene->camera));
        glMultMatrixd(columns.m);
    }

    // The layers.
    if (view.showAxes) {
        drawAxes();
    }
    if (!scene) {
        return;
    }
    if (view.showLights) {
        for (const auto& light : scene->lights) {
            light->drawMarker();
        }
    }
    if (view.showGeometry) {
        setupLighting(view, *scene);
        drawObjects(view, *scene);
    }
    drawRays(view, *scene);
    if (view.showCamera) {
        drawCameraPicture(view, *tracer);
    }
}
