// What a script can read of a loaded scene, as plain Python values: the camera, the lights and
// the box around the bounded objects.
#include "python/scene_properties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "python/camera_argument.h"
#include "python/python_values.h"
#include "tracer/scene_session.h"
#include "scene/light.h"
#include "scene/scene.h"

namespace py = pybind11;

namespace {

// A coefficient the file gave, kept in single precision: the shortest decimal that narrows to
// it, so that 0.55 reads back as 0.55 (and, written in a scene, gives the same light).
double fileNumber(float value) {
    if (!std::isfinite(value)) {
        return value;
    }
    char text[32];
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double decimal = std::strtod(text, nullptr);
        if (static_cast<float>(decimal) == value) {
            return decimal;
        }
    }
    return value;  // nine digits always find it: the float itself
}

py::dict lightDict(const Light& light) {
    py::dict dict;
    if (const auto* point = dynamic_cast<const PointLight*>(&light)) {
        dict["kind"] = "point";
        dict["position"] = triple(point->position);
        dict["colour"] = triple(point->color);
        dict["constant_attenuation_coeff"] = fileNumber(point->constantCoeff);
        dict["linear_attenuation_coeff"] = fileNumber(point->linearCoeff);
        dict["quadratic_attenuation_coeff"] = fileNumber(point->quadraticCoeff);
    } else if (const auto* directional = dynamic_cast<const DirectionalLight*>(&light)) {
        dict["kind"] = "directional";
        dict["direction"] = triple(directional->direction);
        dict["colour"] = triple(directional->color);
    }
    return dict;
}

}  // namespace

void addSceneProperties(py::class_<SceneSession>& scene) {
    scene.def_property_readonly(
        "camera", [](const SceneSession& s) { return cameraDict(s.loaded().camera); },
        "The camera as loaded: position, viewdir, updir, fov (degrees) and aspectratio. "
        "render(camera=scene.camera) renders what render() does.");
    scene.def_property_readonly(
        "lights",
        [](const SceneSession& s) {
            py::list lights;
            for (const auto& light : s.loaded().lights) {
                lights.append(lightDict(*light));
            }
            return lights;
        },
        "The point and directional lights in file order, each a dict: 'kind' ('point' or "
        "'directional'), 'position' or 'direction' (unit length, the way the light travels), "
        "'colour', and a point light's attenuation coefficients.");
    scene.def_property_readonly(
        "ambient", [](const SceneSession& s) { return triple(s.loaded().ambient); },
        "The ambient light: the sum of the ambient_light colours, (0, 0, 0) without one.");
    scene.def_property_readonly(
        "bounds",
        [](const SceneSession& s) -> py::object {
            const Scene& loaded = s.loaded();
            if (loaded.boundedObjects.empty()) {
                return py::none();
            }
            return py::make_tuple(triple(loaded.sceneBounds.min),
                                  triple(loaded.sceneBounds.max));
        },
        "The world box ((xmin, ymin, zmin), (xmax, ymax, zmax)) around the scene's objects "
        "(a mesh counts by its faces); None when there is none.");
}
