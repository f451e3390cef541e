#pragma once

#include <pybind11/pybind11.h>

class SceneSession;

// The scene read back: Scene.camera, Scene.lights, Scene.ambient and Scene.bounds.
void addSceneProperties(pybind11::class_<SceneSession>& scene);
