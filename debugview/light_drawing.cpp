// Light markers of the debugging view and the loading of scene lights into OpenGL lights.
#include "debugview/light_drawing.h"

#include <cmath>

#include <GL/gl.h>

#include "debugview/gl_painter.h"
#include "scene/light.h"
#include "scene/scene.h"

namespace {

// Zero means not compiled; glGenLists returns it only on failure, so drawMarker can test for it.
GLuint sunList = 0;  // the point-light marker, compiled once per context

// A circle of radius 1 and eight rays from radius 1.3 to 2 (a sun), in the z = 0 plane.
void compileSun() {
    constexpr double TwoPi = 2 * 3.14159265358979323846;
    sunList = glGenLists(1);
    glNewList(sunList, GL_COMPILE);
    glBegin(GL_LINE_STRIP);
    // A line strip does not close itself, so the 25th point (i = 24, angle 2 pi) returns to the
    // first. The points are 15 degrees apart.
    for (int i = 0; i <= 24; ++i) {
        const double a = i / 24.0 * TwoPi;
        glVertex3f(static_cast<GLfloat>(std::cos(a)), static_cast<GLfloat>(std::sin(a)), 0.0f);
    }
    glEnd();
    glBegin(GL_LINES);
    // Each ray is its own pair of vertices, 45 degrees from the next. The loop stops before i = 8,
    // which would repeat the ray at angle 0.
    for (int i = 0; i < 8; ++i) {
        const double a = i / 8.0 * TwoPi;
        const GLfloat c = static_cast<GLfloat>(std::cos(a));
        const GLfloat s = static_cast<GLfloat>(std::sin(a));
        glVertex3f(1.3f * c, 1.3f * s, 0.0f);
        glVertex3f(2.0f * c, 2.0f * s, 0.0f);
    }
    glEnd();
    glEndList();
}

// A shaft with an open head along +x, its tip at the origin.
void drawArrow() {
    // Moves the tip from x = 1.5 to the origin. The matrix is not restored here, so the caller
    // must push before and pop after.
    glTranslatef(-1.5f, 0.0f, 0.0f);
    // One strip draws shaft and head: along the shaft to x = 1, out to one barb, to the tip, to
    // the other barb and back to the shaft's end.
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.2f, 0.0f);
    glVertex3f(1.5f, 0.0f, 0.0f);
    glVertex3f(1.0f, -0.2f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glEnd();
}

void setLightColour(GLenum id, GLenum parameter, const Vec3& colour) {
    const GLfloat rgba[4] = {static_cast<GLfloat>(colour.x), static_cast<GLfloat>(colour.y),
                             static_cast<GLfloat>(colour.z), 1.0f};
    glLightfv(id, parameter, rgba);
}

// glColor shows directly only while lighting is off, so both markers disable lighting before
// calling this.
void setMarkerColour(const Vec3& colour) {
    glColor3f(static_cast<GLfloat>(colour.x), static_cast<GLfloat>(colour.y),
              static_cast<GLfloat>(colour.z));
}

}  // namespace

// With bounds up to (3, 2, 5), the eye at (0, 1, -10) and look (0, 0, 1), the componentwise
// maximum is (3, 2, 5) and the result is 5.
double sceneExtent(const Scene& scene) {
    const Camera& camera = scene.camera;
    const Vec3 m = maximum(maximum(scene.sceneBounds.max, scene.sceneBounds.min),
                           maximum(camera.eye, camera.eye + camera.look));
    return std::max(m.x, std::max(m.y, m.z));
}

// The cross product with an axis parallel to t is zero and cannot be normalised, so the longest of
// the three is taken; for a unit t its squared length is at least 2/3. For direction (0, 0, -2), t
// is (0, 0, -1), the products are (0, -1, 0), (1, 0, 0) and zero, the tie keeps u = (0, -1, 0),
// and w is (-1, 0, 0). The direction itself must not be zero.
MarkerFrame directionalMarkerFrame(const Vec3& direction) {
    const Vec3 t = normalize(direction);
    const Vec3 candidates[3] = {cross(t, Vec3(1, 0, 0)), cross(t, Vec3(0, 1, 0)),
                                cross(t, Vec3(0, 0, 1))};
    Vec3 u = candidates[0];
    for (int i = 1; i < 3; ++i) {
        if (candidates[i].lengthSquared() > u.lengthSquared()) {
            u = candidates[i];
        }
    }
    u = normalize(u);
    return {t, u, normalize(cross(t, u))};
}

void releaseLightMarkerList(bool deleteList) {
    if (sunList != 0 && deleteList) {
        glDeleteLists(sunList, 1);
    }
    // Cleared even when nothing was deleted, so that the next point-light marker compiles a list
    // in the context then current.
    sunList = 0;
}

// A sun of radius 0.1 eye-space units that always faces the viewer.
void GLPainter::drawMarker(const PointLight& light) {
    const Vec3& position = light.position;
    glDisable(GL_LIGHTING);
    setMarkerColour(light.color);
    glPushMatrix();
    glTranslatef(static_cast<GLfloat>(position.x), static_cast<GLfloat>(position.y),
                 static_cast<GLfloat>(position.z));
    // Keep the translation, drop the view's rotation and scale.
    GLfloat m[16];
    // Read after the translation, so elements 12 to 14 already hold the light's eye-space
    // position; the loops reset just the upper 3 x 3 part. The modelview stack must be the current
    // one, because the edited matrix is loaded back into whichever stack is.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            m[column * 4 + row] = column == row ? 1.0f : 0.0f;
        }
    }
    glLoadMatrixf(m);
    glScalef(0.1f, 0.1f, 0.1f);
    // GL_COMPILE records without drawing, so the marker still needs the call below, also on the
    // first use.
    if (sunList == 0) {
        compileSun();
    }
    glCallList(sunList);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

// Four arrows around the line through the origin along the light's direction, upstream of the
// origin, pointing the way the light travels.
void GLPainter::drawMarker(const DirectionalLight& light) {
    const Vec3& direction = light.direction;
    glDisable(GL_LIGHTING);
    setMarkerColour(light.color);
    glPushMatrix();
    // The marker grows with the scene, and the light must already be attached to one because its
    // scene pointer is dereferenced.
    const GLfloat s = static_cast<GLfloat>(sceneExtent(*light.scene));
    const MarkerFrame frame = directionalMarkerFrame(direction);
    // Columns t, u, w: the marker's x axis runs along the light.
    const GLfloat basis[16] = {static_cast<GLfloat>(frame.t.x),
                               static_cast<GLfloat>(frame.t.y),
                               static_cast<GLfloat>(frame.t.z),
                               0.0f,
                               static_cast<GLfloat>(frame.u.x),
                               static_cast<GLfloat>(frame.u.y),
                               static_cast<GLfloat>(frame.u.z),
                               0.0f,
                               static_cast<GLfloat>(frame.w.x),
                               static_cast<GLfloat>(frame.w.y),
                               static_cast<GLfloat>(frame.w.z),
                               0.0f,
                               0.0f,
                               0.0f,
                               0.0f,
                               1.0f};
    // OpenGL applies the last transform to the vertices first: shrink by 0.2, shift 1.3 upstream,
    // scale by the extent, then turn onto the light. For an extent of 10 the tips lie 13 units
    // upstream of the origin, the tails 16, and each arrow is 1 unit off the axis.
    glMultMatrixf(basis);
    glScalef(s, s, s);
    glTranslatef(-1.3f, 0.0f, 0.0f);
    glScalef(0.2f, 0.2f, 0.2f);
    for (GLfloat angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
        glPushMatrix();
        // Turning before the offset spreads the arrows around the x axis; in the other order they
        // would spin about their own shafts.
        glRotatef(angle, 1.0f, 0.0f, 0.0f);
        glTranslatef(0.0f, 0.0f, 0.5f);
        drawArrow();
        glPopMatrix();
    }
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

// OpenGL transforms GL_POSITION by the modelview matrix current at this call, so the camera's view
// must already be loaded for a world-space position to end up in the right place. The last
// component 1 makes the light positional.
void GLPainter::applyToGL(const PointLight& light, unsigned int glLightId) {
    const Vec3& position = light.position;
    const Vec3& color = light.color;
    const GLenum id = glLightId;
    const GLfloat where[4] = {static_cast<GLfloat>(position.x), static_cast<GLfloat>(position.y),
                              static_cast<GLfloat>(position.z), 1.0f};
    glLightfv(id, GL_POSITION, where);
    setLightColour(id, GL_DIFFUSE, color);
    setLightColour(id, GL_SPECULAR, color);
    glLightf(id, GL_CONSTANT_ATTENUATION, light.constantCoeff);
    glLightf(id, GL_LINEAR_ATTENUATION, light.linearCoeff);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.quadraticCoeff);
}

// As with point lights, the view must be on the modelview matrix first, since it also turns this
// direction into eye space.
void GLPainter::applyToGL(const DirectionalLight& light, unsigned int glLightId) {
    const Vec3& direction = light.direction;
    const Vec3& color = light.color;
    const GLenum id = glLightId;
    setLightColour(id, GL_DIFFUSE, color);
    setLightColour(id, GL_SPECULAR, color);
    // w = 0: a direction, pointing toward the light.
    const GLfloat toward[4] = {static_cast<GLfloat>(-direction.x),
                               static_cast<GLfloat>(-direction.y),
                               static_cast<GLfloat>(-direction.z), 0.0f};
    glLightfv(id, GL_POSITION, toward);
    // OpenGL does not attenuate a light with w = 0; these default values replace the coefficients
    // a point light may have left under the same id.
    glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
}
