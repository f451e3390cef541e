/*
 * Sets up OpenGL lights, materials and polygon modes from the view settings and draws the scene's
 * objects with them. Lighting must be set up before the objects are drawn and after the camera's
 * view is loaded, because light positions are transformed on loading. Each placed object is drawn
 * under its own world matrix, which is popped again so that it does not affect the next one.
 * Materials are reduced to one constant set of colours per call.
 */
#include "debugview/scene_drawing.h"

#include <iostream>

#include "debugview/gl_painter.h"
#include "debugview/view_settings.h"
#include "scene/transform.h"
#include "scene/scene.h"

namespace {

void setColor(GLenum face, GLenum parameter, const Vec3& colour) {
    const GLfloat rgba[4] = {static_cast<GLfloat>(colour.x), static_cast<GLfloat>(colour.y),
                             static_cast<GLfloat>(colour.z), 1.0f};
    glMaterialfv(face, parameter, rgba);
}

// Ambient and diffuse bluish grey, no highlight. Emission is cleared too, so that what the
// last scene material emitted does not linger on objects drawn without materials.
void loadDefaultMaterial() {
    const GLfloat bluish[4] = {0.4f, 0.4f, 0.8f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, bluish);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, bluish);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
}

// Object-to-world matrix of a placed object, in OpenGL's column-major order: the transpose of
// the row-major world matrix.
void multiplyByWorld(const Transform& transform) {
    // A row-major matrix keeps its translation in elements 3, 7 and 11, while OpenGL expects it in
    // 12, 13 and 14.
    const Mat4 columns = transpose(transform.world);
    glMultMatrixd(columns.m);
}

}  // namespace

void setupLighting(const DebugViewSettings& view, const Scene& scene) {
    // Highlights are computed from the actual eye position instead of one fixed viewing direction.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // No light is disabled here, so one enabled for an earlier scene with more lights is silenced
    // by black colours instead.
    for (GLenum id : LightIds) {
        glLightfv(id, GL_DIFFUSE, black);
        glLightfv(id, GL_SPECULAR, black);
        glLightfv(id, GL_AMBIENT, black);
    }

    // Default lighting: two white directional lights; the light-model ambient stays as it is.
    if (view.defaultLighting) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // The last component 0 makes these directions toward the lights, turned by the modelview
        // matrix current at this point.
        const GLfloat position0[4] = {4.0f, 2.0f, -4.0f, 0.0f};
        const GLfloat position1[4] = {-2.0f, 1.0f, 5.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position0);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT1, GL_POSITION, position1);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
        return;
    }

    // Scene lighting: one OpenGL light per scene light, as far as they go.
    size_t next = 0;
    for (const auto& light : scene.lights) {
        // The first light without a free id prints the message and ends the loop; the lights
        // already loaded stay, and the ambient below is still set.
        if (next == LightIds.size()) {
            std::cerr << "Not displaying all lights in debugging mode; GL can only handle 8."
                      << std::endl;
            break;
        }
        light->applyToGL(LightIds[next]);
        glEnable(LightIds[next]);
        ++next;
    }
    const GLfloat ambient[4] = {static_cast<GLfloat>(scene.ambient.x),
                                static_cast<GLfloat>(scene.ambient.y),
                                static_cast<GLfloat>(scene.ambient.z), 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void drawObjects(const DebugViewSettings& view, const Scene& scene) {
    // Polygon and shade modes are context state and are not restored here, so they stay in force
    // for whatever is drawn next.
    switch (view.shading) {
        case ShadingMode::Normal:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_SMOOTH);
            break;
        case ShadingMode::Wireframe:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glShadeModel(GL_FLAT);
            break;
        case ShadingMode::FlatShading:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_FLAT);
            break;
    }
    const int detail = tessellationCount(view.quality);
    // Loaded once before the loop: without scene materials nothing in drawObject replaces it, so
    // the objects share it.
    loadDefaultMaterial();
    for (const auto& object : scene.objects) {
        object->draw(detail, view.useSceneMaterials);
    }
}

// One OpenGL material stands for a whole object or vertex, so each parameter is evaluated at u = v
// = 0, and one that varies over the surface shows a single value. compileMesh calls this between
// glBegin and glEnd, so it may issue nothing but glMaterial calls.
void setGLMaterial(const Material& material, const SceneObject* object) {
    Intersection at;
    at.object = object;
    at.u = 0.0;
    at.v = 0.0;
    setColor(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient.evaluate(at));
    setColor(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse.evaluate(at));
    setColor(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular.evaluate(at));
    setColor(GL_FRONT_AND_BACK, GL_EMISSION, material.emissive.evaluate(at));
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                static_cast<GLfloat>(material.specularExponent(at)));
}

// Placed objects draw in object space under their world matrix.
void GLPainter::drawGeometry(const Geometry& geometry, int detail, bool useMaterial) {
    // No material is set here, even when useMaterial is true; the one in force stays, and the flag
    // is just handed on.
    glPushMatrix();
    multiplyByWorld(*geometry.transform);
    geometry.drawLocal(detail, useMaterial);
    glPopMatrix();
}

void GLPainter::drawObject(const SceneObject& object, int detail, bool useMaterial) {
    glPushMatrix();
    multiplyByWorld(*object.transform);
    // Set outside the shared display lists, which hold geometry alone, so two spheres can use one
    // list in different colours. It comes before drawLocal so that a mesh's per-vertex materials
    // can override it. The object must have a material when useMaterial is true.
    if (useMaterial) {
        setGLMaterial(*object.getMaterial(), &object);
    }
    object.drawLocal(detail, useMaterial);
    glPopMatrix();
}
