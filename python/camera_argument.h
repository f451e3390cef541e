#pragma once

// The camera as scripts see it: the `camera` argument of render, probe and size, and the
// scene's camera read back as the same kind of dict.

#include <optional>

#include <pybind11/pybind11.h>

#include "scene/camera.h"

class ScriptScene;

// The camera of `scene` with the dict's attributes (position, look_at, viewdir, updir, fov,
// aspectratio) in its last camera block, replacing those of the same name, viewdir and
// look_at each other; nothing for None. A ValueError naming the key for a bad key or value,
// and with the parser's words for a camera the block cannot make.
std::optional<Camera> cameraArgument(const ScriptScene& scene, const char* function,
                                     const pybind11::handle& camera);

// position, viewdir, updir, fov (degrees) and aspectratio of the camera: given as the argument
// above, they make the very same camera, unless a quaternion set its orientation.
pybind11::dict cameraDict(const Camera& camera);
