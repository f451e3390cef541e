#pragma once

#include <pybind11/pybind11.h>

#include "python/render_keywords.h"
#include "tracer/scene_session.h"

// Scene.channels of the call's arguments: a dict of the arrays of the names asked for.
pybind11::dict pixelChannels(SceneSession& scene, CallArguments& arguments);

// Scene.objects and the type of its entries, rayscene.SceneObject.
void addSceneObjects(pybind11::module_& module, pybind11::class_<SceneSession>& scene);
