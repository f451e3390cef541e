/*
 * Walks the scene's ray log and draws each entry whose kind is switched on. A style lookup
 * supplies both the switch and the colour, so a hidden kind is skipped before any drawing.
 * Lighting is turned off around the loop so that the plain colours show, and is left on
 * afterwards.
 */
#include "debugview/ray_drawing.h"

#include <GL/gl.h>

#include "debugview/view_settings.h"
#include "scene/scene.h"

namespace {

struct KindStyle {
    bool shown;
    GLfloat r, g, b;
};

KindStyle styleOf(const DebugViewSettings& view, RayKind kind) {
    switch (kind) {
        case RayKind::Visibility:
            return {view.showVisibility, 1.0f, 1.0f, 0.0f};
        case RayKind::Reflection:
            return {view.showReflection, 1.0f, 1.0f, 0.0f};
        case RayKind::Refraction:
            return {view.showRefraction, 1.0f, 1.0f, 0.0f};
        case RayKind::Shadow:
            return {view.showShadow, 0.2f, 0.45f, 0.72f};
    }
    // Reached for a value outside the listed kinds, which is then not drawn.
    return {false, 0.0f, 0.0f, 0.0f};
}

void vertex(const Vec3& p) {
    glVertex3f(static_cast<GLfloat>(p.x), static_cast<GLfloat>(p.y), static_cast<GLfloat>(p.z));
}

}  // namespace

void drawRays(const DebugViewSettings& view, const Scene& scene) {
    glDisable(GL_LIGHTING);
    for (const auto& [ray, hit] : scene.rayLog) {
        const KindStyle style = styleOf(view, ray.kind);
        if (!style.shown) {
            continue;
        }
        glColor4f(style.r, style.g, style.b, 1.0f);
        // With origin (0, 0, 0), direction (0, 0, -1) and t = 4, the segment ends at (0, 0, -4).
        const Vec3 end = ray.origin + ray.direction * hit.t;

        // Two pixels on, two off.
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x3333);
        glBegin(GL_LINES);
        vertex(ray.origin);
        vertex(end);
        glEnd();
        // Turned off here so that the normal below comes out solid.
        glDisable(GL_LINE_STIPPLE);

        if (view.showNormals) {
            // With the origin moved to the hit, the normal serves directly as the line's end
            // point, and its length is the line's length.
            glPushMatrix();
            glTranslatef(static_cast<GLfloat>(end.x), static_cast<GLfloat>(end.y),
                         static_cast<GLfloat>(end.z));
            glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
            glBegin(GL_LINES);
            glVertex3f(0.0f, 0.0f, 0.0f);
            vertex(hit.normal);
            glEnd();
            glPopMatrix();
        }
    }
    glEnable(GL_LIGHTING);
}
