/*
 * Converts between the camera dict of scripts and the tracer's camera types. On the way in,
 * cameraKeysArgument turns a dict into a CameraBlock holding just the attributes given, and
 * checkCamera then tries that block on the loaded scene, since a block of well-formed values may
 * still make no camera. On the way out, cameraDict reads the attributes back from a finished
 * Camera. Bad input becomes a ValueError that starts with the calling function's name.
 */
#include "python/camera_argument.h"

#include <cmath>
#include <string>

#include "python/python_values.h"
#include "tracer/scene_session.h"
#include "python/whole_number.h"
#include "scene/scene.h"

namespace py = pybind11;

namespace {

constexpr const char* KeyList = "position, look_at, viewdir, updir, fov or aspectratio";

std::string keyName(const char* function, const std::string& key) {
    return std::string(function) + "(): camera['" + key + "']";
}

// A number that is no bool and no text: an int, a float, or anything with __float__ or
// __index__ (NumPy's numbers); nothing otherwise.
std::optional<double> numberOf(py::handle value) {
    // Python's bool is a subclass of int, so without this test True would pass as 1.0.
    if (PyBool_Check(value.ptr()) || isNumpyBoolean(value) || PyUnicode_Check(value.ptr()) ||
        PyBytes_Check(value.ptr())) {
        return std::nullopt;
    }
    const double number = PyFloat_AsDouble(value.ptr());
    // PyFloat_AsDouble returns -1.0 both for failure and for a real -1, so the error flag decides.
    // It is cleared because the callers raise their own error, and a pending one would disturb the
    // Python calls that build its message.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return std::nullopt;
    }
    return number;
}

double finiteNumber(const char* function, const std::string& key, py::handle value) {
    const std::optional<double> number = numberOf(value);
    // NaN and the infinities are valid Python floats, so they get through numberOf and have to be
    // stopped here.
    if (!number || !std::isfinite(*number)) {
        throw py::value_error(keyName(function, key) + " must be a finite number, not " +
                              py::repr(value).cast<std::string>());
    }
    return *number;
}

Vec3 finiteTriple(const char* function, const std::string& key, py::handle value) {
    // Builds the exception without throwing it, so the value's repr is made only when a refusal is
    // due.
    const auto refuse = [&]() {
        return py::value_error(keyName(function, key) + " must be 3 finite numbers, not " +
                               py::repr(value).cast<std::string>());
    };
    // Text is a sequence too: "abc" has size 3 and would otherwise reach the loop. PySequence_Size
    // gives -1 with an error set when it fails, which also differs from 3 and so ends in the same
    // refusal.
    if (!PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr()) ||
        PyBytes_Check(value.ptr()) || PySequence_Size(value.ptr()) != 3) {
        PyErr_Clear();  // a sequence whose size cannot be had
        throw refuse();
    }
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
        const std::optional<double> number = numberOf(items[static_cast<std::size_t>(k)]);
        if (!number || !std::isfinite(*number)) {
            throw refuse();
        }
        xyz[k] = *number;
    }
    return {xyz[0], xyz[1], xyz[2]};
}

// The dict's attributes as a camera block.
CameraBlock cameraKeys(const char* function, const py::handle& given) {
    if (!py::isinstance<py::dict>(given)) {
        throw py::value_error(std::string(function) +
                              "(): camera must be a dict of camera attributes, not " +
                              std::string(py::str(given.get_type().attr("__name__"))));
    }
    CameraBlock keys;
    bool viewDir = false, lookAt = false;
    for (const auto& [name, value] : py::reinterpret_borrow<py::dict>(given)) {
        // A key that is not a string matches none of the names below, so it ends in the last
        // branch, which reports it by its own repr.
        const std::string key =
            py::isinstance<py::str>(name) ? name.cast<std::string>() : std::string();
        if (key == "position") {
            keys.position = finiteTriple(function, key, value);
        } else if (key == "viewdir") {
            keys.addViewDir(finiteTriple(function, key, value));
            viewDir = true;
        } else if (key == "look_at") {
            keys.addLookAt(finiteTriple(function, key, value));
            lookAt = true;
        } else if (key == "updir") {
            keys.up = finiteTriple(function, key, value);
        } else if (key == "fov") {
            keys.fieldOfView = finiteNumber(function, key, value);
        } else if (key == "aspectratio") {
            keys.aspectRatio = finiteNumber(function, key, value);
        } else {
            throw py::value_error(std::string(function) + "(): camera has no attribute " +
                                  py::repr(name).cast<std::string>() + ": give " + KeyList);
        }
    }
    // Tested after the loop, so the refusal does not depend on which of the two keys came first.
    if (viewDir && lookAt) {
        // In one block of a file the two would share a vector; a dict has no order to say how.
        throw py::value_error(std::string(function) +
                              "(): camera gives both 'viewdir' and 'look_at': give one of them");
    }
    return keys;
}

}  // namespace

std::optional<CameraBlock> cameraKeysArgument(const char* function, const py::handle& camera) {
    if (camera.is_none()) {
        return std::nullopt;
    }
    return cameraKeys(function, camera);
}

void checkCamera(const SceneSession& scene, const char* function,
                 const std::optional<CameraBlock>& camera) {
    // The camera made here is dropped; only the problem text matters. An absent block is passed on
    // as well, so cameraFor decides that case too.
    if (const auto error = cameraFor(scene.loaded(), camera).problem) {
        throw py::value_error(std::string(function) + "(): camera: " + *error);
    }
}

py::dict cameraDict(const Camera& camera) {
    // The orientation's columns are right, up and backward: setViewDirection makes them from
    // a view direction and an up vector exactly so.
    const Mat3& m = camera.orientation;
    py::dict dict;
    dict["position"] = triple(camera.eye);
    // The third column points backward, hence the minus signs. With an identity orientation it is
    // (0, 0, 1), so viewdir is (0, 0, -1) and updir, the second column, is (0, 1, 0).
    dict["viewdir"] = triple({-m(0, 2), -m(1, 2), -m(2, 2)});
    dict["updir"] = triple({m(0, 1), m(1, 1), m(2, 1)});
    dict["fov"] = camera.fieldOfViewDegrees();
    dict["aspectratio"] = camera.aspectRatio;
    return dict;
}
