#include "scene/camera_block.h"

#include <cmath>
#include <sstream>

namespace {

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string triple(const Vec3& v) {
    return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isZero(const Vec3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// v times the power of two that brings its largest component into [0.5, 1): exact, so the
// direction is kept, and products of such vectors neither overflow nor underflow.
Vec3 scaledToUnitRange(const Vec3& v) {
    int exponent = 0;
    std::frexp(std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))), &exponent);
    return {std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent), std::ldexp(v.z, -exponent)};
}

// Whether two non-zero finite vectors point along one line: the sine of the angle between
// them is below 1e-9. Decimals meant to be parallel, such as (0.1, 0.2, 0.3) and
// (0.3, 0.6, 0.9), differ by rounding (a sine near 1e-17) and so are caught, while a slant
// written on purpose is many orders of magnitude larger.
bool parallel(const Vec3& a, const Vec3& b) {
    const Vec3 p = scaledToUnitRange(a), q = scaledToUnitRange(b);
    constexpr double MaxSine = 1e-9;
    return cross(p, q).lengthSquared() <= MaxSine * MaxSine * p.lengthSquared() * q.lengthSquared();
}

// What is wrong with an up vector for the view direction `view`, if anything.
std::optional<std::string> upProblem(const Vec3& view, const Vec3& up) {
    if (isZero(up)) {
        return "updir is (0, 0, 0), which points nowhere; give another updir";
    }
    if (parallel(view, up)) {
        return "the view direction is parallel to updir; give another updir";
    }
    return std::nullopt;
}

}  // namespace

void CameraBlock::addViewDir(const Vec3& direction) {
    view = direction;
    if (aim == Aim::None) {
        aim = Aim::ViewDir;
    }
}

void CameraBlock::addLookAt(const Vec3& target) {
    view = target;
    aim = Aim::LookAt;
}

void CameraBlock::replaceWith(const CameraBlock& other) {
    if (other.position) {
        position = other.position;
    }
    if (other.aspectRatio) {
        aspectRatio = other.aspectRatio;
    }
    if (other.fieldOfView) {
        fieldOfView = other.fieldOfView;
    }
    if (other.quaternion) {
        quaternion = other.quaternion;
    }
    if (other.aim != Aim::None) {
        aim = other.aim;
        view = other.view;
    }
    if (other.up) {
        up = other.up;
    }
}

std::optional<std::string> CameraBlock::valueProblem() const {
    const auto notFinite = [](const std::string& name, const std::string& value) {
        return "the " + name + " " + value + " is not finite; give finite numbers";
    };
    if (position && !isFinite(*position)) {
        return notFinite("position", triple(*position));
    }
    if (aim != Aim::None && !isFinite(view)) {
        return notFinite(aim == Aim::LookAt ? "look_at" : "viewdir", triple(view));
    }
    if (up && !isFinite(*up)) {
        return notFinite("updir", triple(*up));
    }
    if (quaternion && !(std::isfinite(quaternion->x) && std::isfinite(quaternion->y) &&
                        std::isfinite(quaternion->z) && std::isfinite(quaternion->w))) {
        return notFinite("quaternian", "(" + number(quaternion->x) + ", " + number(quaternion->y) +
                                           ", " + number(quaternion->z) + ", " +
                                           number(quaternion->w) + ")");
    }
    // 0 degrees sees one point; from 180 on the tangent turns the picture upside down.
    if (fieldOfView && !(*fieldOfView > 0.0 && *fieldOfView < 180.0)) {
        const std::string fov = number(*fieldOfView);
        return "fov is " + fov + " degrees, but it must be above 0 and below 180; give another fov";
    }
    // The image height is the width over this: 0 or less leaves no rows.
    if (aspectRatio && !(*aspectRatio > 0.0 && std::isfinite(*aspectRatio))) {
        const std::string ratio = number(*aspectRatio);
        return "aspectratio is " + ratio +
               ", but it must be a finite number above 0; give another aspectratio";
    }
    return std::nullopt;
}

std::optional<std::string> CameraBlock::applyTo(Camera& camera) const {
    if (auto problem = valueProblem()) {
        return problem;
    }
    if (position) {
        camera.setEye(*position);
    }
    if (aspectRatio) {
        camera.setAspectRatio(*aspectRatio);
    }
    if (fieldOfView) {
        camera.setFieldOfView(*fieldOfView);
    }
    if (quaternion) {
        camera.setQuaternion(quaternion->x, quaternion->y, quaternion->z, quaternion->w);
    }
    // look_at aims from the eye: this block's position, or the one an earlier block left.
    // A view along the up vector, or a zero one, leaves the picture no width: refused.
    switch (aim) {
        case Aim::LookAt:
            if (!camera.aimAt(view, camera.eye)) {
                return "Expected: cannot look at position of the camera";
            }
            if (up) {
                if (auto problem = upProblem(camera.look, *up)) {
                    return problem;
                }
                camera.setViewDirection(camera.look, *up);
            }
            break;
        case Aim::ViewDir:
            if (!up) {
                return "Expected: 'updir'";
            }
            if (isZero(view)) {
                return "viewdir is (0, 0, 0), which points nowhere; give another viewdir";
            }
            if (auto problem = upProblem(view, *up)) {
                return problem;
            }
            camera.setViewDirection(view, *up);
            break;
        case Aim::None:
            if (up) {
                return "Expected: 'viewdir'";
            }
            break;
    }
    return std::nullopt;
}
