#include "scene/camera_block.h"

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

std::optional<std::string> CameraBlock::applyTo(Camera& camera) const {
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
    switch (aim) {
        case Aim::LookAt:
            if (!camera.aimAt(view, camera.eye)) {
                return "Expected: cannot look at position of the camera";
            }
            if (up) {
                camera.setViewDirection(camera.look, *up);
            }
            break;
        case Aim::ViewDir:
            if (!up) {
                return "Expected: 'updir'";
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
