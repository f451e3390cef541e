// rayscene.write_png: a picture as render returns it, written by the program's own PNG writer
// with the command line's arguments, so that the file is byte for byte the one `ray` writes.
#include "python/png_writing.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl/filesystem.h>

#include "image/image_io.h"
#include "image/output_check.h"

namespace py = pybind11;

namespace {

// The command line's PNG quality argument, for every image it writes.
constexpr int PngQuality = 95;

[[noreturn]] void raiseOSError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

std::string outputProblemOf(const std::filesystem::path& path) {
    py::gil_scoped_release release;
    return outputProblem(path.string());
}

void writePng(const std::filesystem::path& path, const py::object& picture) {
    const py::array given = py::array::ensure(picture);
    if (!given) {
        throw py::type_error("write_png(): the picture must be an array");
    }
    if (given.dtype().kind() != 'u' || given.dtype().itemsize() != 1) {
        throw py::value_error("write_png(): the picture must be of dtype uint8, not " +
                              std::string(py::str(given.dtype())));
    }
    if (given.ndim() != 3 || given.shape(2) != 3) {
        throw py::value_error(
            "write_png(): the picture must have the shape (height, width, 3), not " +
            std::string(py::str(given.attr("shape"))));
    }
    const py::ssize_t height = given.shape(0);
    const py::ssize_t width = given.shape(1);
    if (height == 0 || width == 0) {
        throw py::value_error("write_png(): the picture is empty");
    }
    if (height > INT_MAX || width > INT_MAX / 3) {
        throw py::value_error("write_png(): the picture is too large");
    }
    const auto rows = py::array_t<std::uint8_t, py::array::c_style>::ensure(given);
    const std::string name = path.string();
    bool written;
    {
        py::gil_scoped_release release;
        // The writer takes the program's layout: rows bottom first.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        std::vector<unsigned char> pixels(rowBytes * static_cast<std::size_t>(height));
        for (py::ssize_t r = 0; r < height; ++r) {
            std::memcpy(pixels.data() + rowBytes * static_cast<std::size_t>(height - 1 - r),
                        rows.data(r, 0, 0), rowBytes);
        }
        written = writeImage(name, pixels.data(), static_cast<int>(width), static_cast<int>(height),
                             ".png", PngQuality);
    }
    if (!written) {
        const std::string problem = outputProblemOf(path);
        raiseOSError(unableToWriteImage(name) + (problem.empty() ? "" : " " + problem));
    }
}

}  // namespace

void addPngWriting(py::module_& module) {
    module.def("write_png", &writePng, py::arg("path"), py::arg("picture"),
               "write_png(path, picture)\n--\n\n"
               "Writes a uint8 array of shape (height, width, 3), top row first (as render "
               "returns it), to a PNG file exactly as ray writes its pictures.");
    module.def(
        "_output_problem", [](const std::filesystem::path& path) { return outputProblemOf(path); },
        py::arg("path"),
        "_output_problem(path)\n--\n\n"
        "Why a picture could not be written to path, found without writing; empty if it can.");
}
