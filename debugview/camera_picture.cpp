#include "debugview/camera_picture.h"

#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "debugview/view_settings.h"
#include "tracer/ray_tracer.h"
#include "scene/scene.h"

namespace {

GLuint imageTexture = 0;  // the rendered image; generated on the first picture

void vertex(const Vec3& p) {
    glVertex3f(static_cast<GLfloat>(p.x), static_cast<GLfloat>(p.y), static_cast<GLfloat>(p.z));
}

void translate(const Vec3& p) {
    glTranslatef(static_cast<GLfloat>(p.x), static_cast<GLfloat>(p.y), static_cast<GLfloat>(p.z));
}

// Rows are stored bottom first, so the image's bottom row becomes texture row t = 0.
void loadImage(const unsigned char* pixels, int width, int height) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, imageTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void drawCameraPicture(DebugViewSettings& view, const RayTracer& tracer) {
    const Camera& camera = tracer.getScene()->camera;

    // The image, and a texture name for it.
    glDisable(GL_LIGHTING);
    if (imageTexture == 0) {
        glGenTextures(1, &imageTexture);
    }

    // Take the image again when it changed and the buffer has its final size: a copy, as
    // workers may be writing the buffer. Workers may set the flag again at any moment: it is
    // read once here.
    bool stale = view.imageStale;
    if (stale && tracer.bufferReady) {
        std::vector<unsigned char> pixels;
        int width = 0, height = 0;
        tracer.snapshotBuffer(pixels, width, height);
        if (!pixels.empty() && width > 0 && height > 0) {
            view.imageStale = false;
            loadImage(pixels.data(), width, height);
            stale = false;
        }
    }

    // The pyramid from the eye to the rectangle's corners.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glPushMatrix();
    translate(camera.eye);
    const Vec3 halfU = camera.u / 2.0;
    const Vec3 halfV = camera.v / 2.0;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (const Vec3& corner : {camera.look + halfU + halfV, camera.look + halfU - halfV,
                               camera.look - halfU + halfV, camera.look - halfU - halfV}) {
        vertex(Vec3(0, 0, 0));
        vertex(corner);
    }
    glEnd();

    // The translucent picture, or translucent black when there is none yet.
    translate(camera.look);
    if (stale) {
        glColor4f(0.0f, 0.0f, 0.0f, 0.7f);
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, imageTexture);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    vertex(-halfU - halfV);
    glTexCoord2f(0.0f, 1.0f);
    vertex(-halfU + halfV);
    glTexCoord2f(1.0f, 1.0f);
    vertex(halfU + halfV);
    glTexCoord2f(1.0f, 0.0f);
    vertex(halfU - halfV);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);

    // A white frame 1 % outside the rectangle.
    const Vec3 a = camera.u * 0.51;
    const Vec3 b = camera.v * 0.51;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    vertex(-a - b);
    vertex(-a + b);
    vertex(a + b);
    vertex(a - b);
    vertex(-a - b);
    glEnd();

    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void releaseImageTexture(DebugViewSettings& view, bool deleteTexture) {
    if (imageTexture != 0 && deleteTexture) {
        glDeleteTextures(1, &imageTexture);
    }
    imageTexture = 0;
    view.imageStale = true;
}
