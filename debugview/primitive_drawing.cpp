// Object-space drawing of the primitives for the debugging view.
#include "debugview/primitive_drawing.h"

#include <map>
#include <utility>

#include <GL/gl.h>
#include <GL/glu.h>

#include "debugview/gl_painter.h"
#include "debugview/scene_drawing.h"
#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/scene.h"

namespace {

// One display list per tessellation (and, for cylinders, per capped flag), shared by every
// object of the class: these primitives have a fixed object-space shape.
std::map<int, GLuint> sphereLists;
std::map<int, GLuint> squareLists;
std::map<int, GLuint> boxLists;
// The caps are part of the recorded geometry, so capped and open cylinders need separate lists.
std::map<std::pair<int, bool>, GLuint> cylinderLists;

// Calls the list stored under key, compiling it with draw() first when there is none.
template <typename Key, typename Draw>
void callCached(std::map<Key, GLuint>& lists, const Key& key, Draw draw) {
    // draw() runs once per key until the lists are released. It must not start a display list
    // itself, because OpenGL does not allow glNewList to nest. The key must hold everything the
    // drawing depends on, or one object would be shown with another's shape.
    auto found = lists.find(key);
    if (found == lists.end()) {
        const GLuint id = glGenLists(1);
        glNewList(id, GL_COMPILE);
        draw();
        glEndList();
        found = lists.emplace(key, id).first;
    }
    glCallList(found->second);
}

// A quadric drawing filled surfaces with texture coordinates, deleted after use.
class Quadric {
public:
    // Filled style emits ordinary polygons, so the polygon mode chosen in drawObjects still
    // decides whether they appear solid or as wireframe.
    Quadric() : q(gluNewQuadric()) {
        gluQuadricDrawStyle(q, GLU_FILL);
        gluQuadricTexture(q, GL_TRUE);
    }
    ~Quadric() { gluDeleteQuadric(q); }
    // A copy would delete the same GLU object twice.
    Quadric(const Quadric&) = delete;
    Quadric& operator=(const Quadric&) = delete;

    GLUquadric* get() const { return q; }

private:
    GLUquadric* q;
};

// The six faces of the unit cube, each a grid turned out of the z = 0 plane.
void drawBoxFaces(int n) {
    struct Face {
        GLfloat tx, ty, tz;         // translation
        GLfloat angle, ax, ay, az;  // then rotation, degrees
    };
    // The translation is issued first and therefore acts last: the grid turns about its centre and
    // then moves out to its face. For the third entry, -90 degrees about x turns the +z normal to
    // +y, and the shift puts the face at y = 0.5.
    constexpr Face Faces[6] = {
        {0, 0, 0.5f, 0, 1, 0, 0},   {0, 0, -0.5f, 180, 1, 0, 0}, {0, 0.5f, 0, -90, 1, 0, 0},
        {0, -0.5f, 0, 90, 1, 0, 0}, {0.5f, 0, 0, 90, 0, 1, 0},   {-0.5f, 0, 0, -90, 0, 1, 0},
    };
    for (const Face& face : Faces) {
        glPushMatrix();
        glTranslatef(face.tx, face.ty, face.tz);
        if (face.angle != 0) {
            glRotatef(face.angle, face.ax, face.ay, face.az);
        }
        drawGrid(n);
        glPopMatrix();
    }
}

// The side runs from z = 0 to z = 1. A disk faces +z by default, so the bottom cap is flipped to
// face -z, and the orientation is set back before the top cap. The side is drawn before either
// change and keeps the outward default.
void drawCylinder(int n, bool capped) {
    Quadric quadric;
    gluCylinder(quadric.get(), 1.0, 1.0, 1.0, n, n);
    if (capped) {
        gluQuadricOrientation(quadric.get(), GLU_INSIDE);
        gluDisk(quadric.get(), 0.0, 1.0, n, n);
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, 1.0f);
        gluQuadricOrientation(quadric.get(), GLU_OUTSIDE);
        gluDisk(quadric.get(), 0.0, 1.0, n, n);
        glPopMatrix();
    }
}

// The mesh's triangles; per-vertex materials only when useMaterial is true.
void compileMesh(const Trimesh& mesh, bool useMaterial) {
    // Normals and materials are looked up with the same indices as the points, so a non-empty
    // array must have an entry for every index the faces use.
    const bool vertexNormals = !mesh.normals.empty();
    const bool vertexMaterials = useMaterial && !mesh.materials.empty();
    glBegin(GL_TRIANGLES);
    for (const TrimeshFace* face : mesh.faces()) {
        if (!vertexNormals) {
            // Unnormalised face normal (the context normalises); a degenerate face keeps the
            // previous one.
            const Vec3& v0 = mesh.points[face->indices[0]];
            // The edge order makes the normal follow the winding: (0, 0, 0), (2, 0, 0), (0, 2, 0)
            // give (0, 0, 4).
            const Vec3 n =
                cross(mesh.points[face->indices[1]] - v0, mesh.points[face->indices[2]] - v0);
            if (!(n == Vec3(0, 0, 0))) {
                glNormal3f(static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y),
                           static_cast<GLfloat>(n.z));
            }
        }
        for (int k : face->indices) {
            if (vertexNormals) {
                const Vec3& n = mesh.normals[k];
                glNormal3f(static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y),
                           static_cast<GLfloat>(n.z));
            }
            if (vertexMaterials) {
                // Material changes are among the few calls allowed between glBegin and glEnd.
                // Their values are recorded in the list, so a later edit of a material does not
                // show until the list is released and compiled again.
                setGLMaterial(*mesh.materials[k], face);
            }
            const Vec3& p = mesh.points[k];
            glVertex3f(static_cast<GLfloat>(p.x), static_cast<GLfloat>(p.y),
                       static_cast<GLfloat>(p.z));
        }
    }
    glEnd();
}

// The map is emptied in either case: an id kept from a lost context would be called as if it were
// still valid.
template <typename Key>
void releaseAll(std::map<Key, GLuint>& lists, bool deleteLists) {
    if (deleteLists) {
        for (const auto& entry : lists) {
            glDeleteLists(entry.second, 1);
        }
    }
    lists.clear();
}

}  // namespace

void drawGrid(int n) {
    glPushMatrix();
    glTranslatef(-0.5f, -0.5f, 0.0f);
    // A float divisor keeps the divisions below from being integer ones, which would collapse the
    // grid.
    const GLfloat size = static_cast<GLfloat>(n);
    // One strip per row, with n + 1 vertex pairs for n quads. For n = 2 the first row runs through
    // x = 0, 0.5 and 1 between y = 0 and 0.5, and the translation above centres it.
    for (int i = 0; i < n; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= n; ++j) {
            glNormal3f(0.0f, 0.0f, 1.0f);
            glVertex3f(j / size, i / size, 0.0f);
            glNormal3f(0.0f, 0.0f, 1.0f);
            glVertex3f(j / size, (i + 1) / size, 0.0f);
        }
        glEnd();
    }
    glPopMatrix();
}

// The object is not looked at: its size and place come from the world matrix that drawObject or
// drawGeometry has pushed, so one unit sphere serves them all.
void GLPainter::drawLocal(const Sphere&, int detail, bool) {
    callCached(sphereLists, detail, [detail] {
        Quadric quadric;
        gluSphere(quadric.get(), 1.0, detail, detail);
    });
}

void GLPainter::drawLocal(const Square&, int detail, bool) {
    callCached(squareLists, detail, [detail] { drawGrid(detail); });
}

void GLPainter::drawLocal(const Box&, int detail, bool) {
    callCached(boxLists, detail, [detail] { drawBoxFaces(detail); });
}

void GLPainter::drawLocal(const Cylinder& cylinder, int detail, bool) {
    // Copied to a local so that the key and the recorded geometry use the same value.
    const bool isCapped = cylinder.capped;
    callCached(cylinderLists, std::make_pair(detail, isCapped),
               [detail, isCapped] { drawCylinder(detail, isCapped); });
}

// Cones differ in shape, so they are issued directly every frame.
void GLPainter::drawLocal(const Cone& cone, int detail, bool) {
    const double bottomRadius = cone.bottomRadius;
    const double topRadius = cone.topRadius;
    Quadric quadric;
    // Radii and height are the cone's own dimensions, still in object space; the world matrix
    // comes on top.
    gluCylinder(quadric.get(), bottomRadius, topRadius, cone.height, detail, detail);
    if (!cone.capped) {
        return;
    }
    // A zero radius is a pointed end and has no disk to draw.
    if (bottomRadius > 0) {
        gluQuadricOrientation(quadric.get(), GLU_INSIDE);
        gluDisk(quadric.get(), 0.0, bottomRadius, detail, detail);
    }
    if (topRadius > 0) {
        GLint savedMode;
        // The push and translation must act on the modelview stack, whatever mode the caller left
        // current; that mode is put back afterwards.
        glGetIntegerv(GL_MATRIX_MODE, &savedMode);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(0.0, 0.0, cone.height);
        gluQuadricOrientation(quadric.get(), GLU_OUTSIDE);
        gluDisk(quadric.get(), 0.0, topRadius, detail, detail);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(savedMode));
    }
}

// Two lists per mesh, with and without scene materials, each compiled on first use.
void GLPainter::drawLocal(const Trimesh& mesh, int, bool useMaterial) {
    // Slot 0 holds the list with materials, slot 1 the one without. The reference writes the new
    // id into the mesh itself, where releasePrimitiveLists finds it. The detail argument is unused
    // because the mesh brings its own triangles.
    GLuint& list = mesh.displayLists[useMaterial ? 0 : 1];
    if (list == 0) {
        list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        compileMesh(mesh, useMaterial);
        glEndList();
    }
    glCallList(list);
}

// Mesh ids live in the meshes, so a scene's lists must be released while it still exists. With a
// null scene just the shared lists are released.
void releasePrimitiveLists(const Scene* scene, bool deleteLists) {
    releaseAll(sphereLists, deleteLists);
    releaseAll(squareLists, deleteLists);
    releaseAll(boxLists, deleteLists);
    releaseAll(cylinderLists, deleteLists);
    if (!scene) {
        return;
    }
    for (const auto& object : scene->objects) {
        if (auto* mesh = dynamic_cast<Trimesh*>(object.get())) {
            for (GLuint& list : mesh->displayLists) {
                if (list != 0 && deleteLists) {
                    glDeleteLists(list, 1);
                }
                // Zero makes drawLocal compile the mesh again on its next use.
                list = 0;
            }
        }
    }
}
