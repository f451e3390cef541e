#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>

#include "tracer/scene_session.h"
#include "python/whole_number.h"

// Makes the request of a channels() call from its arguments, checked as render's are (and
// refusing the call when NumPy is missing).
using ChannelRequestFor = std::function<RenderRequest(
    const ScriptScene& scene, WholeNumber width, bool bsp, const std::optional<std::string>& accel,
    std::optional<WholeNumber> threads, std::optional<std::pair<WholeNumber, WholeNumber>> rows,
    const pybind11::object& camera)>;

// Scene.channels, Scene.objects and the type of the objects' entries, rayscene.SceneObject.
void addPixelChannels(pybind11::module_& module, pybind11::class_<ScriptScene>& scene,
                      ChannelRequestFor requestFor);
