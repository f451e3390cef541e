// The Python module: loads scenes and renders them into NumPy arrays through the script front
// end, with the command line's pixels and messages.
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "python/script_scene.h"
#include "python/script_ui.h"

namespace py = pybind11;

namespace {

// The process's front end while the module is loaded; never destroyed, as the others.
ScriptUI& frontEnd() {
    static ScriptUI* ui = new ScriptUI();
    return *ui;
}

const char* kindName(RayKind kind) {
    switch (kind) {
        case RayKind::Visibility:
            return "camera";
        case RayKind::Reflection:
            return "reflection";
        case RayKind::Refraction:
            return "refraction";
        case RayKind::Shadow:
            return "shadow";
    }
    return "unknown";
}

py::tuple triple(const Vec3& v) { return py::make_tuple(v.x, v.y, v.z); }

RenderRequest request(int width, int depth, bool antialias, bool bsp, std::optional<int> threads,
                      std::optional<std::pair<int, int>> rows) {
    return {width, depth, antialias, bsp, threads.value_or(frontEnd().defaultThreadCount), rows};
}

// The rendered pixels as a (height, width, 3) array that owns them, without a copy.
py::array_t<std::uint8_t> asArray(RenderedImage&& image) {
    auto* pixels = new std::vector<std::uint8_t>(std::move(image.pixels));
    py::capsule owner(pixels, [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
    return py::array_t<std::uint8_t>({image.height, image.width, 3}, pixels->data(), owner);
}

py::array_t<std::uint8_t> render(ScriptScene& scene, int width, int depth, bool antialias,
                                 bool bsp, std::optional<int> threads,
                                 std::optional<std::pair<int, int>> rows) {
    const RenderRequest wanted = request(width, depth, antialias, bsp, threads, rows);
    std::optional<RenderedImage> image;
    {
        py::gil_scoped_release release;  // other Python threads run meanwhile
        image = scene.render(wanted, [] {
            // Ctrl-C: Python's handler has only noted the signal; it runs here, in the main
            // thread, and sets KeyboardInterrupt.
            py::gil_scoped_acquire acquire;
            return PyErr_CheckSignals() == 0;
        });
    }
    if (!image) {
        throw py::error_already_set();
    }
    return asArray(std::move(*image));
}

py::dict probe(ScriptScene& scene, int x, int y, int width, int depth, bool antialias, bool bsp) {
    const RenderRequest wanted = request(width, depth, antialias, bsp, std::nullopt, std::nullopt);
    ProbeResult result;
    {
        py::gil_scoped_release release;
        result = scene.probe(x, y, wanted);
    }
    py::list rays;
    for (const ProbedRay& ray : result.rays) {
        py::dict entry;
        entry["kind"] = kindName(ray.kind);
        entry["start"] = triple(ray.start);
        entry["end"] = triple(ray.end);
        entry["hit"] = ray.hit;
        entry["colour"] = ray.colour ? py::object(triple(*ray.colour)) : py::none();
        rays.append(entry);
    }
    py::dict probed;
    probed["pixel"] = py::make_tuple(result.pixel[0], result.pixel[1], result.pixel[2]);
    probed["rays"] = rays;
    probed["lines"] = result.lines;
    return probed;
}

}  // namespace

PYBIND11_MODULE(rayscene, m) {
    m.doc() = "Load .ray scenes and render them into NumPy arrays.";
    m.attr("__version__") = RAY_VERSION;
    traceUI = &frontEnd();

    static py::exception<SceneLoadError> sceneError(m, "SceneError");
    sceneError.attr("line") = py::none();
    sceneError.attr("column") = py::none();
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const SceneLoadError& e) {
            py::object error = py::handle(sceneError.ptr())(e.what());
            if (e.line > 0) {
                error.attr("line") = e.line;
                error.attr("column") = e.column;
            }
            PyErr_SetObject(sceneError.ptr(), error.ptr());
        } catch (const RenderRefused& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const NotEnoughMemory& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        }
    });

    py::class_<ScriptScene>(m, "Scene", "A loaded scene.")
        .def_property_readonly("warnings", &ScriptScene::warnings,
                               "The warnings of the load, in order.")
        .def(
            "size",
            [](ScriptScene& scene, int width) {
                py::gil_scoped_release release;
                return scene.size(width);
            },
            py::arg("width"), "(width, height) of the image rendered at this width.")
        .def("render", &render, py::arg("width") = 150, py::arg("depth") = 0,
             py::arg("antialias") = false, py::arg("bsp") = true,
             py::arg("threads") = py::none(), py::arg("rows") = py::none(),
             "Renders into a uint8 array of shape (height, width, 3), top row first.")
        .def("probe", &probe, py::arg("x"), py::arg("y"), py::arg("width") = 150,
             py::arg("depth") = 0, py::arg("antialias") = false, py::arg("bsp") = true,
             "Traces pixel (x, y), top row 0, once more and returns its rays.");

    m.def(
        "load",
        [](const std::filesystem::path& path) {
            py::gil_scoped_release release;
            return ScriptScene::load(frontEnd(), path.string());
        },
        py::arg("path"), "Loads a scene file.");
    m.def(
        "load_text",
        [](const std::string& text, const std::filesystem::path& folder) {
            py::gil_scoped_release release;
            return ScriptScene::loadText(frontEnd(), text, folder.string());
        },
        py::arg("text"), py::arg("folder") = ".",
        "Loads a scene from its text; texture names resolve against the folder.");
}
