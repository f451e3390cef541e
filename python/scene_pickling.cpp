// A scene travels (to another process, or as a deep copy) as what it was read from: the bytes
// of its text and the absolute folder its texture names resolve against. The other side reads
// them again, so the copy renders as the original does and has the same warnings; the
// textures must be found there as they were here.
#include "python/scene_pickling.h"

#include <memory>
#include <string>

#include "tracer/scene_session.h"

namespace py = pybind11;

namespace {

py::tuple sceneState(const SceneSession& scene) {
    return py::make_tuple(py::bytes(scene.sourceText()), py::bytes(scene.sourceFolder()));
}

std::unique_ptr<SceneSession> sceneFromState(const py::tuple& state) {
    if (state.size() != 2 || !py::isinstance<py::bytes>(state[0]) ||
        !py::isinstance<py::bytes>(state[1])) {
        throw py::value_error("Scene: the pickled state must be (text bytes, folder bytes)");
    }
    const std::string text = state[0].cast<std::string>();
    const std::string folder = state[1].cast<std::string>();
    py::gil_scoped_release release;
    return SceneSession::loadText(text, folder);
}

}  // namespace

void addScenePickling(py::class_<SceneSession>& scene) {
    scene.def(py::pickle(&sceneState, &sceneFromState));
}
