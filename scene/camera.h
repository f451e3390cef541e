#pragma once

#include <optional>

#include "math/matrix.h"
#include "math/ray.h"
#include "math/vec3.h"

// Pinhole camera. The image plane lies at `look` from the eye, spanned by u (full width) and
// v (full height). Image positions run from (0, 0) bottom-left to (1, 1) top-right.
class Camera {
public:
    Mat3 orientation = Mat3::identity();  // columns: right, up, backward in world space
    double normalizedHeight = 1.0;        // 2 tan(vertical field of view / 2)
    double aspectRatio = 1.0;             // image width over image height
    Vec3 eye{0, 0, 0};
    Vec3 look{0, 0, -1};
    Vec3 u{1, 0, 0};
    Vec3 v{0, 1, 0};
    // The degrees last given to setFieldOfView; none while normalizedHeight is the default.
    std::optional<double> givenFieldOfView;

    // Writes origin and a unit direction for image position (x, y); kind is left as it was.
    // Example: the default camera sends (0.5, 0.5) along (0, 0, -1) and (1, 1) along
    // normalize(0.5, 0.5, -1).
    void primaryRay(double x, double y, Ray& ray) const;

    void setEye(const Vec3& p) { eye = p; }
    // Columns become cross(up, -view), up, -view; neither vector is normalised.
    void setViewDirection(const Vec3& viewDir, const Vec3& upDir);
    // Orientation from a quaternion (x, y, z, w), not normalised.
    void setQuaternion(double x, double y, double z, double w);
    void setFieldOfView(double degrees);
    // The vertical field of view in degrees: the one given, else a value that setFieldOfView
    // turns into exactly this normalizedHeight when one lies near (2 atan(0.5) for the default).
    double fieldOfViewDegrees() const;
    void setAspectRatio(double aspect);
    // Looks from `from` toward `target` with a level up vector; false when they coincide.
    bool aimAt(const Vec3& target, const Vec3& from);
    // Recomputes look, u and v from orientation, normalizedHeight and aspectRatio.
    void rebuildFrame();
};
