#pragma once

class DirectionalLight;
class Geometry;
class PointLight;
class SceneObject;

// How scene elements are drawn in the debugging view. The scene itself draws nothing: the
// debugging view installs a painter, and without one every draw call does nothing. Called on
// the user-interface thread only.
class ScenePainter {
public:
    virtual ~ScenePainter() = default;

    // A placed element: its world matrix around its object-space drawing (drawLocal).
    virtual void drawGeometry(const Geometry& geometry, int detail, bool useMaterial) = 0;
    // The same for an object, with its material when useMaterial is set.
    virtual void drawObject(const SceneObject& object, int detail, bool useMaterial) = 0;
    virtual void drawMarker(const PointLight& light) = 0;
    virtual void drawMarker(const DirectionalLight& light) = 0;
    // Loads the light into one OpenGL light.
    virtual void applyToGL(const PointLight& light, unsigned int glLightId) = 0;
    virtual void applyToGL(const DirectionalLight& light, unsigned int glLightId) = 0;
};

// The installed painter (not owned), or null.
ScenePainter* scenePainter();
void installScenePainter(ScenePainter* painter);

// Hands the installed painter to `paint`; nothing happens without one.
template <class Paint>
void withScenePainter(Paint paint) {
    if (ScenePainter* painter = scenePainter()) {
        paint(*painter);
    }
}
