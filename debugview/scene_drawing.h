#pragma once

#include <array>

#include <GL/gl.h>

struct DebugViewSettings;
class Material;
class Scene;
class SceneObject;

// The light and geometry layers of the debugging view. Everything runs on the user-interface
// thread with the view's context current and the modelview holding the viewing and alignment
// transforms, so world-space coordinates are issued directly.

// The eight OpenGL lights, in the order scene lights are given to them.
inline constexpr std::array<GLenum, 8> LightIds = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                                   GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};

// Silences every OpenGL light, then loads either the fixed two directional lights or the
// scene's first eight lights (with a message on stderr when there are more) and the scene's
// ambient colour as the light-model ambient.
void setupLighting(const DebugViewSettings& view, const Scene& scene);

// Polygon mode and shade model from the view's shading, the default material, then every
// scene object in list order at the view's tessellation.
void drawObjects(const DebugViewSettings& view, const Scene& scene);

// The material's channels at (u, v) = (0, 0) of the object as OpenGL front and back material:
// ambient, diffuse, specular, emission and the specular exponent.
void setGLMaterial(const Material& material, const SceneObject* object);
