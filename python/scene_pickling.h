#pragma once

#include <pybind11/pybind11.h>

class SceneSession;

// pickle and copy.deepcopy of a Scene: it travels as its text and folder and is read again.
void addScenePickling(pybind11::class_<SceneSession>& scene);
