#pragma once

#include <cstdint>

// Single-precision 3-vector of the debugging view's camera.
struct Vec3f {
    float x = 0, y = 0, z = 0;
};

enum class DragMode : std::int32_t { None = 0, Pan = 1, Rotate = 2, Dolly = 3 };

// The mouse-driven camera of the debugging view: it orbits `target` at distance -`dolly`,
// turned by `azimuth` about y and `elevation` about x. All arithmetic is single precision.
// Pointer positions are view pixels, x growing to the right and y downward.
class OrbitCamera {
public:
    float elevation;
    float azimuth;
    float dolly;
    Vec3f target;
    Vec3f viewPoint;    // eye handed to the look-at
    Vec3f upVector;     // up direction handed to the look-at
    Vec3f lastPointer;  // previous pointer position; z is always 0
    DragMode dragMode;
    bool dirty;  // viewPoint and upVector must be recomputed

    OrbitCamera() { reset(); }

    // Initial values (elevation 0.2, azimuth pi, dolly -20, target at the origin), no drag,
    // view computed.
    void reset();
    void beginDrag(DragMode mode, int x, int y);
    // Pan: 0.03 units per pixel in the view plane. Rotate: 0.011111111 rad per pixel
    // (elevation below 0 wraps up by 2 pi once). Dolly: -0.08 per pixel of downward motion.
    void dragTo(int x, int y);
    void endDrag() { dragMode = DragMode::None; }
    // viewPoint = T(target) Ry(azimuth) Rx(elevation) T(0, 0, dolly) applied to the origin;
    // upVector is -y while the model is turned over the top (elevation mod 2 pi strictly
    // between pi/2 and 3 pi/2), +y otherwise.
    void updateView();
    // Recomputes the view if needed and multiplies the current matrix by its look-at.
    void applyView();
};
