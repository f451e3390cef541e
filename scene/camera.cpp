/*
 * Keeps the view frame (look, u and v) in step with orientation, normalizedHeight and aspectRatio,
 * and turns image positions into rays from it. Each setter here stores its input and ends in
 * rebuildFrame, which aimAt reaches through setViewDirection. primaryRay reads just the eye and
 * the frame, so code that writes orientation, normalizedHeight or aspectRatio directly must call
 * rebuildFrame before the next ray.
 */
#include "scene/camera.h"

#include <cmath>

void Camera::primaryRay(double x, double y, Ray& ray) const {
    ray.origin = eye;
    ray.direction = normalize(look + u * (x - 0.5) + v * (y - 0.5));
}

void Camera::setViewDirection(const Vec3& viewDir, const Vec3& upDir) {
    // With view (0, 0, -1) and up (0, 1, 0) the first column is (1, 0, 0), giving the identity.
    // Lengths carry through to look, u and v, so a longer viewDir narrows the view.
    const Vec3 columns[3] = {cross(upDir, -viewDir), upDir, -viewDir};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            orientation(r, c) = columns[c][r];
        }
    }
    rebuildFrame();
}

void Camera::setQuaternion(double x, double y, double z, double w) {
    Mat3& m = orientation;
    m(0, 0) = 1.0 - 2.0 * (y * y + z * z);
    m(0, 1) = 2.0 * (x * y - z * w);
    m(0, 2) = 2.0 * (x * z + y * w);
    m(1, 0) = 2.0 * (x * y + z * w);
    m(1, 1) = 1.0 - 2.0 * (x * x + z * z);
    m(1, 2) = 2.0 * (y * z - x * w);
    m(2, 0) = 2.0 * (x * z - y * w);
    m(2, 1) = 2.0 * (y * z + x * w);
    m(2, 2) = 1.0 - 2.0 * (x * x + y * y);
    rebuildFrame();
}

namespace {

double heightForDegrees(double degrees) {
    return 2.0 * std::tan(degrees / 57.29577951307855 / 2.0);
}

}  // namespace

void Camera::setFieldOfView(double degrees) {
    normalizedHeight = heightForDegrees(degrees);
    givenFieldOfView = degrees;
    rebuildFrame();
}

double Camera::fieldOfViewDegrees() const {
    if (givenFieldOfView) {
        return *givenFieldOfView;
    }
    // The inverse is off by a few units in the last place: try the doubles around it, nearest
    // first, for one that gives the height back exactly.
    const double estimate = 2.0 * std::atan(normalizedHeight / 2.0) * 57.29577951307855;
    // Both walks start at the estimate and move one double per step, so 15 neighbours on each side
    // are tried before settling for the estimate itself.
    double below = estimate, above = estimate;
    for (int step = 0; step < 16; ++step) {
        if (heightForDegrees(above) == normalizedHeight) {
            return above;
        }
        if (heightForDegrees(below) == normalizedHeight) {
            return below;
        }
        above = std::nextafter(above, HUGE_VAL);
        below = std::nextafter(below, -HUGE_VAL);
    }
    return estimate;
}

void Camera::setAspectRatio(double aspect) {
    aspectRatio = aspect;
    rebuildFrame();
}

bool Camera::aimAt(const Vec3& target, const Vec3& from) {
    Vec3 dir = target - from;
    // Returns before anything is changed, since a zero vector has no direction to normalise.
    if (dir.lengthSquared() == 0.0) {
        return false;
    }
    dir.normalize();
    Vec3 up;
    if (dir.x != 0.0 || dir.z != 0.0) {
        const Vec3 side = normalize(cross(dir, Vec3(0, 1, 0)));
        up = normalize(cross(side, dir));
    } else {
        // The cross product with (0, 1, 0) would be zero here and leave no side vector to
        // normalise.
        up = Vec3(1, 0, 0);  // looking straight up or down
    }
    setViewDirection(dir, up);
    return true;
}

void Camera::rebuildFrame() {
    u = (orientation * Vec3(1, 0, 0)) * normalizedHeight * aspectRatio;
    v = (orientation * Vec3(0, 1, 0)) * normalizedHeight;
    look = orientation * Vec3(0, 0, -1);
}
