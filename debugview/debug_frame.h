#pragma once

#include "math/matrix.h"

struct DebugViewSettings;
class Camera;
class OrbitCamera;
class RayTracer;

// The rotation that shows the scene in its camera's frame: rows r = normalize((u x v) x v)
// (along -u), normalize(v) and c = normalize(u x v), so the camera's up runs along +y, its
// backward direction along +z and its right along -x (the view's mirrored projection puts it
// back on the right). Fourth row and column from the identity.
Mat4 alignmentMatrix(const Camera& camera);

// One frame of the debugging view into the current OpenGL context: first-draw state when
// freshContext, viewport and mirrored perspective, the orbit view, then the alignment, axes,
// light markers, lighting and objects, rays and the camera picture, each behind its switch.
// Without a tracer or scene only the (unaligned) axes are drawn.
void drawDebugFrame(DebugViewSettings& view, OrbitCamera& orbit, const RayTracer* tracer,
                    int pixelWidth, int pixelHeight, bool freshContext);
