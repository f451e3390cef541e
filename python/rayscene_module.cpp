// The Python module: loads scenes and renders them into NumPy arrays through the script front
// end, with the command line's pixels and messages.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "python/camera_argument.h"
#include "python/keep_going.h"
#include "python/owned_array.h"
#include "python/picture_types.h"
#include "python/pixel_channels.h"
#include "python/png_writing.h"
#include "python/python_values.h"
#include "python/render_bands_source.h"
#include "python/scene_pickling.h"
#include "python/scene_properties.h"
#include "tracer/scene_session.h"
#include "python/whole_number.h"
#include "accel/embree_index.h"
#include "tracer/scene_from_text.h"

namespace py = pybind11;

namespace {

// The thread count of a render that names none: one per core.
int defaultThreadCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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

// Why NumPy could not be imported with the module; empty when it was.
std::string numpyProblem;

py::list pythonTexts(const std::vector<std::string>& texts) {
    py::list list;
    for (const std::string& text : texts) {
        list.append(pythonText(text));
    }
    return list;
}

// The bytes of a scene's text. Text read with errors="surrogateescape" (how Python keeps bytes
// that are not UTF-8) gives back the file's own bytes, so it loads as the file does.
std::string sceneBytes(const py::str& text) {
    const auto encoded = py::reinterpret_steal<py::bytes>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!encoded) {
        throw py::error_already_set();
    }
    return encoded;
}

using OptionalNumber = std::optional<WholeNumber>;
using OptionalRows = std::optional<std::pair<WholeNumber, WholeNumber>>;

using OptionalText = std::optional<std::string>;

// The structure a render asks for: `accel` by name, or else the BSP switch.
Accel accelArgument(const char* function, bool bsp, const OptionalText& accel) {
    if (!accel) {
        return bsp ? Accel::Bsp : Accel::None;
    }
    const std::optional<Accel> named = accelNamed(*accel);
    if (!named) {
        throw py::value_error(std::string(function) +
                              "() accel must be 'bsp', 'embree' or 'none', not " +
                              py::repr(py::str(*accel)).cast<std::string>());
    }
    if (!bsp && *named != Accel::None) {
        throw py::value_error(std::string(function) + "() got bsp=False and accel=" +
                              py::repr(py::str(*accel)).cast<std::string>() +
                              ": give one of them");
    }
    return *named;
}

RenderRequest request(const char* function, WholeNumber width, WholeNumber depth, bool antialias,
                      bool bsp, const OptionalText& accel, double cutoff,
                      OptionalNumber threads = std::nullopt, OptionalRows rows = std::nullopt,
                      bool counted = false) {
    RenderRequest wanted{
        integerArgument(width, function, "width"),
        integerArgument(depth, function, "depth"),
        antialias,
        accelArgument(function, bsp, accel),
        threads ? integerArgument(*threads, function, "threads") : defaultThreadCount(),
        std::nullopt,
        counted,
        cutoff,
        std::nullopt};
    if (rows) {
        wanted.rows = std::pair{integerArgument(rows->first, function, "rows"),
                                integerArgument(rows->second, function, "rows")};
    }
    return wanted;
}

py::dict statisticsOf(RenderedImage& image) {
    const TraceCounts& c = *image.counts;
    py::dict stats;
    stats["camera_rays"] = c.cameraRays;
    stats["reflected_rays"] = c.reflectedRays;
    stats["refracted_rays"] = c.refractedRays;
    stats["shadow_rays"] = c.shadowRays;
    stats["queries"] = c.queries();
    stats["hits"] = c.hits;
    stats["node_visits"] = c.nodeVisits();
    stats["leaves_visited"] = c.walk.leafVisits;
    stats["object_tests"] = c.walk.objectTests;
    stats["subdivisions"] = c.subdivisions;
    stats["work"] = arrayOwning(std::move(image.work), {image.height, image.width});
    stats["cost_map"] = arrayOwning(std::move(image.costColours), {image.height, image.width, 3});
    stats["cost_map_top"] = image.costTop;
    return stats;
}

// A Python RuntimeWarning (shown once per place by default) for a render whose rays may double
// at each level.
void warnOfDeepBranching(const ScriptScene& scene, const RenderRequest& wanted) {
    if (const auto warning = scene.depthWarning(wanted)) {
        constexpr std::string_view Prefix = "Warning: ";
        const std::string text = warning->substr(warning->starts_with(Prefix) ? Prefix.size() : 0);
        if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) {
            throw py::error_already_set();  // warnings turned into errors
        }
    }
}

void needNumpy(const char* function) {
    if (!numpyProblem.empty()) {
        throw py::import_error(std::string(function) +
                               "() returns NumPy arrays, and NumPy could not be imported: " +
                               numpyProblem);
    }
}

py::object render(ScriptScene& scene, WholeNumber width, WholeNumber depth, bool antialias,
                  bool bsp, OptionalNumber threads, OptionalRows rows, bool stats, double cutoff,
                  const std::optional<py::function>& progress, const OptionalText& accel,
                  const py::object& camera, const py::object& dtype, bool clamp) {
    RenderRequest wanted =
        request("render", width, depth, antialias, bsp, accel, cutoff, threads, rows, stats);
    wanted.camera = cameraArgument(scene, "render", camera);
    needNumpy("render");
    const PictureType type = pictureTypeArgument(dtype, clamp);
    wanted.colours = type != PictureType::Bytes;
    wanted.clamp = clamp;
    warnOfDeepBranching(scene, wanted);
    std::optional<RenderedImage> image;
    {
        py::gil_scoped_release release;  // other Python threads run meanwhile
        image = scene.render(wanted, keepGoingWith(progress));
    }
    if (!image || (progress && !tellProgress(*progress, 1.0))) {
        throw py::error_already_set();
    }
    py::array picture = pictureOf(*image, type);
    if (!stats) {
        return picture;
    }
    return py::make_tuple(picture, statisticsOf(*image));
}

py::dict probe(ScriptScene& scene, WholeNumber x, WholeNumber y, WholeNumber width,
               WholeNumber depth, bool antialias, bool bsp, double cutoff,
               const OptionalText& accel, const py::object& camera) {
    RenderRequest wanted = request("probe", width, depth, antialias, bsp, accel, cutoff);
    wanted.camera = cameraArgument(scene, "probe", camera);
    const int column = integerArgument(x, "probe", "x");
    const int row = integerArgument(y, "probe", "y");
    ProbeResult result;
    {
        py::gil_scoped_release release;
        result = scene.probe(column, row, wanted);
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
    probed["lines"] = pythonTexts(result.lines);
    return probed;
}

// NumPy's C API is found by a function-local static of pybind11 that imports NumPy when the
// first array is made. Left to the first render, two threads could reach it at once: the one
// initialising it runs the import's Python code, which hands the GIL to the other, which then
// waits for the static while holding the GIL, and neither goes on. Found here instead, while
// importing this module keeps every other thread out of it, no array is ever the first.
void findNumpy() {
    try {
        noteNumpyBooleanType(py::module_::import("numpy").attr("bool_"));
        py::dtype::of<std::uint8_t>();
    } catch (py::error_already_set& failure) {
        if (!failure.matches(PyExc_ImportError)) {
            throw;
        }
        // Scenes still load and probe without NumPy; render says why it cannot.
        numpyProblem = failure.what();
    }
}

// Runs the module's Python part (render_bands.py, compiled in) in the module's own namespace,
// so that its functions belong to rayscene. Its lines go to linecache under the name it is
// compiled with, for tracebacks to quote them.
void runPythonPart(py::module_& module) {
    constexpr const char* FileName = "<rayscene>/render_bands.py";
    const py::str source(RenderBandsSource);
    py::module_::import("linecache").attr("cache")[py::str(FileName)] =
        py::make_tuple(py::len(source), py::none(), source.attr("splitlines")(true), FileName);
    const py::module_ builtins = py::module_::import("builtins");
    builtins.attr("exec")(builtins.attr("compile")(source, FileName, "exec"),
                          module.attr("__dict__"));
}

}  // namespace

PYBIND11_MODULE(rayscene, m) {
    m.doc() = "Load .ray scenes and render them into NumPy arrays.";
    m.attr("__version__") = RAY_VERSION;
    findNumpy();
    // Each docstring starts with the function's signature in the form inspect.signature reads;
    // pybind11's own (with types) would hide it. The types are in rayscene.pyi.
    py::options options;
    options.disable_function_signatures();

    static py::exception<SceneLoadError> sceneError(m, "SceneError");
    sceneError.attr("line") = py::none();
    sceneError.attr("column") = py::none();
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const SceneLoadError& e) {
            py::object error = py::handle(sceneError.ptr())(pythonText(e.message));
            if (e.line > 0) {
                error.attr("line") = e.line;
                error.attr("column") = e.column;
            }
            PyErr_SetObject(sceneError.ptr(), error.ptr());
        } catch (const RenderRefused& e) {
            PyErr_SetObject(PyExc_ValueError, pythonText(e.what()).ptr());
        } catch (const NotEnoughMemory& e) {
            PyErr_SetObject(PyExc_MemoryError, pythonText(e.what()).ptr());
        } catch (const EmbreeUnavailable& e) {
            PyErr_SetObject(PyExc_RuntimeError, pythonText(embreeRefusal(e)).ptr());
        }
    });

    py::class_<ScriptScene> sceneClass(m, "Scene", "A loaded scene.");
    sceneClass
        .def_property_readonly(
            "warnings", [](const ScriptScene& scene) { return pythonTexts(scene.warnings()); },
            "The warnings of the load, in order.")
        .def(
            "size",
            [](ScriptScene& scene, WholeNumber width, const py::object& camera) {
                const int columns = integerArgument(width, "size", "width");
                const std::optional<Camera> looking = cameraArgument(scene, "size", camera);
                py::gil_scoped_release release;
                return scene.size(columns, looking);
            },
            py::arg("width"), py::arg("camera") = py::none(),
            "size(self, /, width, camera=None)\n--\n\n"
            "(width, height) of the image rendered at this width (with this camera).")
        .def("render", &render, py::arg("width") = 150, py::arg("depth") = 0,
             py::arg("antialias") = false, py::arg("bsp") = true, py::arg("threads") = py::none(),
             py::arg("rows") = py::none(), py::arg("stats") = false, py::arg("cutoff") = 0.0,
             py::arg("progress") = py::none(), py::arg("accel") = py::none(),
             py::arg("camera") = py::none(), py::arg("dtype") = "uint8", py::arg("clamp") = true,
             "render(self, /, width=150, depth=0, antialias=False, bsp=True, threads=None, "
             "rows=None, stats=False, cutoff=0.0, progress=None, accel=None, camera=None, "
             "dtype='uint8', clamp=True)\n--\n\n"
             "Renders into a uint8 array of shape (height, width, 3), top row first. With "
             "stats=True, returns (picture, statistics): the counts, and per pixel the work "
             "('work') and its cost map ('cost_map'). A cutoff above 0 leaves untraced the "
             "reflected and refracted rays whose weight is below it. A progress function is called "
             "on the calling thread, at most ten times a second, with the share of the image "
             "done (0 to 1), and with 1.0 once the render has finished. accel names the "
             "nearest-hit structure: 'bsp' (the default), 'embree' or 'none' (as bsp=False). "
             "camera is a dict of camera attributes (position, look_at, viewdir, updir, fov, "
             "aspectratio) that replace those of the scene's last camera block. "
             "dtype='float64' or 'float32' returns the colours the bytes are made from (a byte is "
             "int(colour * 255)); with clamp=False, those colours before clamping to [0, 1].")
        .def("probe", &probe, py::arg("x"), py::arg("y"), py::arg("width") = 150,
             py::arg("depth") = 0, py::arg("antialias") = false, py::arg("bsp") = true,
             py::arg("cutoff") = 0.0, py::arg("accel") = py::none(),
             py::arg("camera") = py::none(),
             "probe(self, /, x, y, width=150, depth=0, antialias=False, bsp=True, cutoff=0.0, "
             "accel=None, camera=None)"
             "\n--\n\n"
             "Traces pixel (x, y), top row 0, once more and returns its rays.");
    addSceneProperties(sceneClass);
    addScenePickling(sceneClass);
    addPixelChannels(m, sceneClass,
                     [](const ScriptScene& scene, WholeNumber width, bool bsp,
                        const OptionalText& accel, OptionalNumber threads, OptionalRows rows,
                        const py::object& camera) {
                         RenderRequest wanted = request("channels", width, WholeNumber{}, false,
                                                        bsp, accel, 0.0, threads, rows);
                         wanted.camera = cameraArgument(scene, "channels", camera);
                         needNumpy("channels");
                         return wanted;
                     });

    m.def(
        "load",
        [](const std::filesystem::path& path) {
            py::gil_scoped_release release;
            return ScriptScene::load(path.string());
        },
        py::arg("path"), "load(path)\n--\n\nLoads a scene file.");
    m.def(
        "load_text",
        [](const py::str& text, const std::filesystem::path& folder) {
            const std::string bytes = sceneBytes(text);
            py::gil_scoped_release release;
            return ScriptScene::loadText(bytes, folder.string());
        },
        py::arg("text"), py::arg("folder") = ".",
        "load_text(text, folder='.')\n--\n\n"
        "Loads a scene from its text; texture names resolve against the folder.");
    addPngWriting(m);
    runPythonPart(m);
}
