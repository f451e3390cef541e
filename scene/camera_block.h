#pragma once

#include <optional>
#include <string>

#include "math/vec3.h"
#include "math/vec4.h"
#include "scene/camera.h"

// One camera block of a scene file: the last value of each attribute it gave. Attributes set
// values that do not depend on each other, and the view is settled at the closing brace, so
// this is all that a block's effect depends on.
struct CameraBlock {
    // Where the block aims the camera. viewdir and look_at share one vector (the last of them
    // gives it), and a look_at anywhere in the block makes it a point to look at.
    enum class Aim { None, ViewDir, LookAt };

    std::optional<Vec3> position;
    std::optional<double> aspectRatio;
    std::optional<double> fieldOfView;  // degrees
    std::optional<Vec4> quaternion;     // x, y, z, w as written
    Aim aim = Aim::None;
    Vec3 view;
    std::optional<Vec3> up;

    // A viewdir or look_at of the file, in the order they appear.
    void addViewDir(const Vec3& direction);
    void addLookAt(const Vec3& target);

    // The attributes `other` gives replace these; its viewdir or look_at replaces either.
    void replaceWith(const CameraBlock& other);

    // Sets the camera as the block's attributes and its closing brace do. Returns the parser's
    // error text for a camera that cannot see (a value out of range, a view that cannot be
    // made; the camera is then partly set), else nothing.
    std::optional<std::string> applyTo(Camera& camera) const;

private:
    // A value that no camera can use (not finite, fov outside (0, 180), aspectratio not
    // above 0), whatever the camera it is applied to.
    std::optional<std::string> valueProblem() const;
};
