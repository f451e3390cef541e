// Per-pixel channels of the camera rays, and the scene's objects they refer to.
#include "python/pixel_channels.h"

#include <map>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "python/keep_going.h"
#include "python/owned_array.h"
#include "python/camera_argument.h"
#include "python/python_values.h"

namespace py = pybind11;

namespace {

// These names are both what callers ask for and the keys of the dict they get back.
constexpr const char* DepthName = "depth";
constexpr const char* NormalName = "normal";
constexpr const char* ObjectName = "object";

// The channel names asked for, in the order given (a name asked for twice counts once); one
// name may be given alone, as a string.
std::vector<std::string> channelNamesOf(const py::handle& names, ChannelNames& wanted) {
    std::vector<std::string> ordered;
    // A Python string is itself iterable, so "depth" given alone would be read as the names 'd',
    // 'e' and so on. Wrapping it in a tuple makes it one item.
    const py::iterable items = py::isinstance<py::str>(names)
                                   ? py::iterable(py::make_tuple(names))
                                   : py::reinterpret_borrow<py::iterable>(names);
    for (const py::handle item : items) {
        if (!py::isinstance<py::str>(item)) {
            throw py::type_error("channels(): names must be strings, not " +
                                 py::str(py::type::of(item).attr("__name__")).cast<std::string>());
        }
        const std::string name = item.cast<std::string>();
        // The flag does two jobs: it tells the tracer to make the channel and marks the name as
        // seen. For normal, depth, normal the third name finds its flag set, so the order stays
        // normal, depth. The flags must be false on entry, or a name would be missing from the
        // result.
        bool* flag = name == DepthName    ? &wanted.depth
                     : name == NormalName ? &wanted.normal
                     : name == ObjectName ? &wanted.object
                                          : nullptr;
        if (!flag) {
            throw py::value_error("channels() got an unknown channel name " +
                                  py::repr(item).cast<std::string>() +
                                  ": the names are 'depth', 'normal' and 'object'");
        }
        if (!*flag) {
            *flag = true;
            ordered.push_back(name);
        }
    }
    return ordered;
}

}  // namespace

py::dict pixelChannels(SceneSession& scene, CallArguments& arguments) {
    const py::object& names = arguments.names;
    if (!py::isinstance<py::iterable>(names)) {
        throw py::type_error("channels(): names must be an iterable of strings, not " +
                             py::str(py::type::of(names).attr("__name__")).cast<std::string>());
    }
    // A reference, so the flags channelNamesOf sets reach the request that is traced below.
    RenderRequest& request = arguments.request;
    const std::vector<std::string> ordered = channelNamesOf(names, request.channels);
    // Comes before the test for an empty list, so a bad camera is refused even when no channel is
    // asked for.
    checkCamera(scene, "channels", request.camera);
    if (ordered.empty()) {
        return py::dict();  // nothing to trace for
    }
    std::optional<ChannelImage> image;
    {
        // Other Python threads can run while the rays are traced; the keepGoing function takes the
        // GIL back for its own calls. The scope ends before the result is used, because the code
        // below touches Python objects again.
        py::gil_scoped_release release;
        image = scene.channels(request, keepGoingWith(arguments.progress));
    }
    // An empty image means that keepGoing stopped the trace and left a Python error set. The
    // closing report of 1.0 can fail the same way, and error_already_set picks up the pending
    // error in both cases.
    if (!image || (arguments.progress && !tellProgress(*arguments.progress, 1.0))) {
        throw py::error_already_set();
    }
    const py::ssize_t h = image->height, w = image->width;
    PixelChannels& made = image->channels;
    py::dict found;
    for (const std::string& name : ordered) {
        if (name == DepthName) {
            // Moving the buffer out is possible because ordered holds no name twice; a second use
            // would find it empty.
            found[DepthName] = arrayOwning(std::move(made.depths), {h, w});
        } else if (name == NormalName) {
            found[NormalName] = arrayOwning(std::move(made.normals), {h, w, 3});
        } else {
            found[ObjectName] = arrayOwning(std::move(made.objects), {h, w});
        }
    }
    return found;
}

namespace {

// scene.objects: a tuple of SceneObject entries, made once per scene (kept beside it in a
// weak dictionary, so it goes with the scene). Each kind, name and mesh index is one Python
// object shared by its entries, so a mesh of 200,000 faces costs a tuple each.
py::object objects(const py::object& self, const py::handle& cache, const py::handle& entryType) {
    // None can only mean that nothing is kept yet, since what is stored is a tuple, even for a
    // scene without objects.
    if (py::object kept = cache.attr("get")(self); !kept.is_none()) {
        return kept;
    }
    SceneSession& scene = self.cast<SceneSession&>();
    const ObjectCatalogue* catalogue;
    {
        py::gil_scoped_release release;  // the first call of a large scene takes a while
        catalogue = &scene.objectCatalogue();
    }
    std::map<ObjectKind, py::str> kinds;
    // Keyed by the address of the name, not its text, so a lookup compares no strings. The null
    // key here and the -1 below are filled in advance, which gives objects without a material or
    // mesh the shared None.
    std::map<const std::string*, py::object> materials{{nullptr, py::none()}};
    std::map<std::int32_t, py::object> meshes{{-1, py::none()}};
    // Calling tuple's own __new__ passes over the slower Python-level constructor of the named
    // tuple. It takes the values as one tuple and does not check their number, so they must match
    // the fields "kind material mesh" in count and order.
    const py::object make = py::reinterpret_borrow<py::object>(
                                reinterpret_cast<PyObject*>(&PyTuple_Type))
                                .attr("__new__");
    py::tuple entries(catalogue->objects.size());
    for (std::size_t k = 0; k < catalogue->objects.size(); ++k) {
        const CataloguedObject& object = catalogue->objects[k];
        // try_emplace makes the Python string only for a kind not met before.
        auto kind = kinds.try_emplace(object.kind, kindName(object.kind)).first;
        auto material = materials.find(object.material);
        if (material == materials.end()) {
            material = materials.emplace(object.material, pythonText(*object.material)).first;
        }
        auto mesh = meshes.find(object.mesh);
        // The first face of mesh 4 makes the integer 4, and the later faces of that mesh reuse it.
        if (mesh == meshes.end()) {
            mesh = meshes.emplace(object.mesh, py::int_(object.mesh)).first;
        }
        entries[k] = make(entryType, py::make_tuple(kind->second, material->second, mesh->second));
    }
    // The entries hold strings, integers and None but no reference to the scene, so keeping them
    // does not keep the scene alive.
    cache[self] = entries;
    return entries;
}

}  // namespace

void addSceneObjects(py::module_& module, py::class_<SceneSession>& scene) {
    py::object entryType = py::module_::import("collections")
                               .attr("namedtuple")("SceneObject", "kind material mesh");
    // Pickle finds a class by its module and name, so this has to agree with the module that
    // receives SceneObject below.
    entryType.attr("__module__") = module.attr("__name__");
    entryType.attr("__doc__") =
        "An object of a scene's list: its kind ('sphere', 'box', 'square', 'cylinder', 'cone', "
        "'trimesh' or 'trimesh face'), its material's name in the scene file (None when it has "
        "none) and, for a mesh's face, the index of its mesh (None for other objects).";
    module.attr("SceneObject") = entryType;
    // One cache serves all scenes. The getter's lambda holds its own references to it and to the
    // entry type, so both live as long as the property.
    const py::object cache = py::module_::import("weakref").attr("WeakKeyDictionary")();
    scene.def_property_readonly(
        "objects",
        [cache, entryType](const py::object& self) { return objects(self, cache, entryType); },
        "The scene's objects in their order (the indices of channels' 'object'), as a tuple of "
        "SceneObject(kind, material, mesh).");
}
