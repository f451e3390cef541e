/*
 * Turns pointer drags into an orbiting look-at view. A drag starts by recording its mode and
 * pointer position; each later move converts the step since the previous one into a change of
 * target, angles or distance and marks the view dirty. The eye and up vector are derived from
 * those values, and applying the view recomputes them first when they are dirty.
 */
#include "debugview/orbit_camera.h"

#include <cmath>

#include <GL/glu.h>

namespace {

constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
constexpr float PanPerPixel = 0.03f;
constexpr float RotatePerPixel = 0.011111111f;
constexpr float DollyPerPixel = 0.08f;

Vec3f operator-(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f operator+(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f operator*(const Vec3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Needs a nonzero vector, since the length is divided by without a test.
Vec3f normalize(const Vec3f& a) {
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / length, a.y / length, a.z / length};
}

// Row-major 4 x 4 single-precision matrix, applied to column vectors.
struct Mat4f {
    float m[4][4] = {};

    static Mat4f identity() {
        Mat4f r;
        for (int i = 0; i < 4; ++i) {
            r.m[i][i] = 1.0f;
        }
        return r;
    }
};

// With column vectors, a * b applies b first, so the chain in updateView reads from right to left.
Mat4f operator*(const Mat4f& a, const Mat4f& b) {
    Mat4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = sum;
        }
    }
    return r;
}

Mat4f translate(float x, float y, float z) {
    Mat4f r = Mat4f::identity();
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}

Mat4f rotateX(float a) {
    Mat4f r = Mat4f::identity();
    r.m[1][1] = std::cos(a);
    r.m[1][2] = -std::sin(a);
    r.m[2][1] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

Mat4f rotateY(float a) {
    Mat4f r = Mat4f::identity();
    r.m[0][0] = std::cos(a);
    r.m[0][2] = std::sin(a);
    r.m[2][0] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

}  // namespace

// The eye starts at (0, 0, -20), elevation lifts it to about (0, 3.97, -19.6), and the half turn
// of azimuth brings it to (0, 3.97, 19.6), looking at the origin from +z and slightly above.
void OrbitCamera::reset() {
    elevation = 0.2f;
    azimuth = Pi;
    dolly = -20.0f;
    target = {0, 0, 0};
    lastPointer = {0, 0, 0};
    dragMode = DragMode::None;
    updateView();
}

void OrbitCamera::beginDrag(DragMode mode, int x, int y) {
    dragMode = mode;
    lastPointer = {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

void OrbitCamera::dragTo(int x, int y) {
    const float dx = static_cast<float>(x) - lastPointer.x;
    const float dy = static_cast<float>(y) - lastPointer.y;
    // Stored on every move, so each call applies just the step since the last one and not the
    // whole drag.
    lastPointer = {static_cast<float>(x), static_cast<float>(y), 0.0f};

    switch (dragMode) {
        case DragMode::Pan: {
            // Move the target in the plane facing the viewer.
            updateView();
            // The eye may be stale after an earlier move, hence the update just above. From the
            // reset view, 10 pixels to the right move the target 0.3 along +x, and 10 pixels down
            // move it 0.3 along the view's up.
            const Vec3f back = viewPoint - target;
            const Vec3f right = normalize(cross(upVector, back));
            const Vec3f up = normalize(cross(back, right));
            target = target + (right * (PanPerPixel * dx) + up * (PanPerPixel * dy));
            break;
        }
        case DragMode::Rotate:
            azimuth += RotatePerPixel * dx;
            elevation += RotatePerPixel * dy;
            // fmod keeps the sign of its input, so a negative elevation would miss the
            // over-the-top test in updateView. A value of -0.1 becomes about 6.18.
            if (elevation < 0.0f) {
                elevation += TwoPi;
            }
            break;
        case DragMode::Dolly:
            // Moving down 10 pixels takes dolly from -20 to -20.8, so the eye backs away.
            dolly -= DollyPerPixel * dy;
            break;
        case DragMode::None:
            return;
    }
    dirty = true;
}

void OrbitCamera::updateView() {
    const Mat4f m = translate(target.x, target.y, target.z) * rotateY(azimuth) *
                    rotateX(elevation) * translate(0.0f, 0.0f, dolly);
    // The image of the origin is the last column.
    viewPoint = {m.m[0][3], m.m[1][3], m.m[2][3]};

    // Past a quarter turn the eye has crossed over the pole, and keeping +y as up would roll the
    // picture by half a turn. An elevation of 2 gives -y; 5 gives +y again.
    const float turn = std::fmod(elevation, TwoPi);
    const bool overTheTop = turn > 1.5707964f && turn < 4.712389f;
    upVector = overTheTop ? Vec3f{0, -1, 0} : Vec3f{0, 1, 0};
    dirty = false;
}

void OrbitCamera::applyView() {
    if (dirty) {
        updateView();
    }
    gluLookAt(viewPoint.x, viewPoint.y, viewPoint.z, target.x, target.y, target.z, upVector.x,
              upVector.y, upVector.z);
}
