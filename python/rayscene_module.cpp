// The Python module: loads scenes and renders them into NumPy arrays through the script front
// end, with the command line's pixels and messages.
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

#include "python/camera_argument.h"
#include "python/keep_going.h"
#include "python/owned_array.h"
#include "python/picture_types.h"
#include "python/pixel_channels.h"
#include "python/png_writing.h"
#include "python/python_values.h"
#include "python/render_bands_source.h"
#include "python/render_keywords.h"
#include "python/scene_pickling.h"
#include "python/scene_properties.h"
#include "python/whole_number.h"
#include "accel/embree_index.h"
#include "tracer/scene_from_text.h"
#include "tracer/scene_session.h"

namespace py = pybind11;

namespace {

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
void warnOfDeepBranching(const SceneSession& scene, const RenderRequest& wanted) {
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

py::object render(SceneSession& scene, CallArguments arguments) {
    RenderRequest& wanted = arguments.request;
    checkCamera(scene, "render", wanted.camera);
    needNumpy("render");
    const PictureType type = pictureTypeArgument("render", arguments.dtype, wanted.clamp);
    wanted.colours = type != PictureType::Bytes;
    warnOfDeepBranching(scene, wanted);
    const std::optional<py::function>& progress = arguments.progress;
    std::optional<RenderedImage> image;
    {
        py::gil_scoped_release release;  // other Python threads run meanwhile
        image = scene.render(wanted, keepGoingWith(progress));
    }
    if (!image || (progress && !tellProgress(*progress, 1.0))) {
        throw py::error_already_set();
    }
    py::array picture = pictureOf(*image, type);
    if (!wanted.statistics) {
        return picture;
    }
    return py::make_tuple(picture, statisticsOf(*image));
}

py::dict probe(SceneSession& scene, const CallArguments& arguments) {
    const RenderRequest& wanted = arguments.request;
    checkCamera(scene, "probe", wanted.camera);
    ProbeResult result;
    {
        py::gil_scoped_release release;
        result = scene.probe(arguments.x, arguments.y, wanted);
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

// What render_bands checks before it sends anything: the keywords as render reads them, and
// the refusals that need no scene. The picture's dtype name ('uint8', 'float64', ...).
std::string checkBandOptions(const py::args& args, const py::kwargs& keywords) {
    CallArguments arguments = readArguments(KeywordCall::Bands, args, keywords);
    if (const auto problem = requestProblem(arguments.request)) {
        throw RenderRefused(*problem);
    }
    needNumpy("render_bands");
    switch (pictureTypeArgument("render_bands", arguments.dtype, arguments.request.clamp)) {
        case PictureType::Bytes:
            return "uint8";
        case PictureType::Float64:
            return "float64";
        case PictureType::Float32:
            break;
    }
    return "float32";
}

// A method of Scene whose arguments the keyword table reads.
template <class Call>
void defineCall(py::class_<SceneSession>& scene, const char* name, KeywordCall call,
                const char* summary, Call body) {
    const std::string doc = keywordDocstring(call, summary);  // pybind11 copies it
    scene.def(
        name,
        [call, body](SceneSession& self, const py::args& args, const py::kwargs& keywords) {
            return body(self, readArguments(call, args, keywords));
        },
        doc.c_str());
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

    py::class_<SceneSession> sceneClass(m, "Scene", "A loaded scene.");
    sceneClass.def_property_readonly(
        "warnings", [](const SceneSession& scene) { return pythonTexts(scene.warnings()); },
        "The warnings of the load, in order.");
    defineCall(sceneClass, "size", KeywordCall::Size,
               "(width, height) of the image rendered at this width (with this camera).",
               [](SceneSession& scene, CallArguments arguments) {
                   const RenderRequest& wanted = arguments.request;
                   checkCamera(scene, "size", wanted.camera);
                   py::gil_scoped_release release;
                   return scene.size(wanted.width, wanted.camera);
               });
    defineCall(sceneClass, "render", KeywordCall::Render,
               "Renders into a uint8 array of shape (height, width, 3), top row first: the "
               "pixels ray writes with the same options.",
               &render);
    defineCall(sceneClass, "probe", KeywordCall::Probe,
               "Traces pixel (x, y), top row 0, once more and returns its rays.", &probe);
    defineCall(sceneClass, "channels", KeywordCall::Channels,
               "What each pixel's camera ray (the one a render without antialiasing traces) "
               "meets first, as a dict of arrays, top row first, for the names asked for: "
               "'depth' (float64, (height, width)): the distance to the hit, inf for none; "
               "'normal' (float64, (height, width, 3)): the unit normal there, turned to face "
               "the ray, zeros for none; 'object' (int32, (height, width)): the hit object's "
               "index in scene.objects, -1 for none.",
               [](SceneSession& scene, CallArguments arguments) {
                   needNumpy("channels");
                   return pixelChannels(scene, arguments);
               });
    addSceneProperties(sceneClass);
    addScenePickling(sceneClass);
    addSceneObjects(m, sceneClass);
    m.attr("_render_keywords") = keywordTable(m);
    m.def("_check_band_options", &checkBandOptions,
          "The dtype name of render_bands's picture, once its keywords are checked.");

    m.def(
        "load",
        [](const std::filesystem::path& path) {
            py::gil_scoped_release release;
            return SceneSession::load(path.string());
        },
        py::arg("path"), "load(path)\n--\n\nLoads a scene file.");
    m.def(
        "load_text",
        [](const py::str& text, const std::filesystem::path& folder) {
            const std::string bytes = sceneBytes(text);
            py::gil_scoped_release release;
            return SceneSession::loadText(bytes, folder.string());
        },
        py::arg("text"), py::arg("folder") = ".",
        "load_text(text, folder='.')\n--\n\n"
        "Loads a scene from its text; texture names resolve against the folder.");
    addPngWriting(m);
    runPythonPart(m);
}
