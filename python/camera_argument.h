#pragma once

// The camera as scripts see it: the `camera` argument of render, probe and size, and the
// scene's camera read back as the same kind of dict.

#include <optional>

#include <pybind11/pybind11.h>

#include "scene/camera.h"
#include "scene/camera_block.h"

class SceneSession;

// The dict's attributes (position, look_at, viewdir, updir, fov, aspectratio) as a camera
// block, which replaces those of the same name in the scene's last block (viewdir and look_at
// each other); nothing for None. A ValueError naming the key for a bad key or value.
std::optional<CameraBlock> cameraKeysArgument(const char* function, const pybind11::handle& camera);

// A ValueError with the parser's words when the block makes no camera of `scene`.
void checkCamera(const SceneSession& scene, const char* function,
                 const std::optional<CameraBlock>& camera);

// position, viewdir, updir, fov (degrees) and aspectratio of the camera: given as the argument
// above, they make the very same camera, unless a quaternion set its orientation.
pybind11::dict cameraDict(const Camera& camera);
