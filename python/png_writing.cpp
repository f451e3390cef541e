// rayscene.write_png and to_png: a picture as render returns it, written by the program's own
// PNG writer with the command line's arguments, so that the file (or the bytes) are byte for
// byte the ones `ray` writes.
#include "python/png_writing.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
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

// Sets the pending Python error first, because error_already_set takes over whatever error is
// pending when it is constructed. The caller must hold the GIL.
[[noreturn]] void raiseOSError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// Must be entered with the GIL held: it is given up for the check and taken back on return.
std::string outputProblemOf(const std::filesystem::path& path) {
    py::gil_scoped_release release;
    return outputProblem(path.string());
}

// A picture's pixels in the writer's layout: rows bottom first.
struct WriterPixels {
    // Three bytes a pixel with no padding between rows, so the size is width * height * 3.
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
};

// Checks a picture argument of `function` and copies its pixels bottom first.
WriterPixels writerPixels(const char* function, const py::object& picture) {
    const std::string name = std::string(function) + "(): ";
    // ensure gives a null array and clears the Python error instead of throwing, so the test below
    // can raise a message that names the function.
    const py::array given = py::array::ensure(picture);
    if (!given) {
        throw py::type_error(name + "the picture must be an array");
    }
    // Kind 'u' with one byte is uint8 alone: bool ('b') and int8 ('i') are as wide but are
    // refused.
    if (given.dtype().kind() != 'u' || given.dtype().itemsize() != 1) {
        throw py::value_error(name + "the picture must be of dtype uint8, not " +
                              std::string(py::str(given.dtype())));
    }
    // The number of dimensions is tested first, since shape(2) exists only from three on.
    if (given.ndim() != 3 || given.shape(2) != 3) {
        throw py::value_error(name + "the picture must have the shape (height, width, 3), not " +
                              std::string(py::str(given.attr("shape"))));
    }
    const py::ssize_t height = given.shape(0);
    const py::ssize_t width = given.shape(1);
    if (height == 0 || width == 0) {
        throw py::value_error(name + "the picture is empty");
    }
    // The writer takes int sizes; the tighter bound on the width keeps a row's width * 3 bytes
    // within an int too.
    if (height > INT_MAX || width > INT_MAX / 3) {
        throw py::value_error(name + "the picture is too large");
    }
    // Sliced, transposed or otherwise strided input becomes a contiguous copy here, so that each
    // row is one run for memcpy.
    const auto rows = py::array_t<std::uint8_t, py::array::c_style>::ensure(given);
    WriterPixels pixels{{}, static_cast<int>(width), static_cast<int>(height)};
    // Declared after `rows`, so it is destroyed first and the GIL is held again when the array's
    // reference is dropped. Below it only raw memory is touched.
    py::gil_scoped_release release;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    pixels.bytes.resize(rowBytes * static_cast<std::size_t>(height));
    for (py::ssize_t r = 0; r < height; ++r) {
        // With height 3, row 0 lands at 2 * rowBytes and row 2 at 0.
        std::memcpy(pixels.bytes.data() + rowBytes * static_cast<std::size_t>(height - 1 - r),
                    rows.data(r, 0, 0), rowBytes);
    }
    return pixels;
}

void writePng(const std::filesystem::path& path, const py::object& picture) {
    const WriterPixels pixels = writerPixels("write_png", picture);
    const std::string name = path.string();
    // Declared outside the block so that the result outlives the release: raising the error below
    // needs the GIL again.
    bool written;
    {
        py::gil_scoped_release release;
        written = writeImage(name, pixels.bytes.data(), pixels.width, pixels.height, ".png",
                             PngQuality);
    }
    if (!written) {
        // The reason is looked for only after a failed write; when none is found, the general
        // message stands alone.
        const std::string problem = outputProblemOf(path);
        raiseOSError(unableToWriteImage(name) + (problem.empty() ? "" : " " + problem));
    }
}

py::bytes toPng(const py::object& picture) {
    const WriterPixels pixels = writerPixels("to_png", picture);
    std::optional<std::vector<unsigned char>> png;
    {
        py::gil_scoped_release release;
        png = pngBytes(pixels.bytes.data(), pixels.width, pixels.height);
    }
    // pybind11 turns bad_alloc into Python's MemoryError.
    if (!png) {
        throw std::bad_alloc();  // the encoder fails only for want of memory
    }
    // Copies the encoded bytes into a Python object, which is why the GIL is back by now.
    return py::bytes(reinterpret_cast<const char*>(png->data()), png->size());
}

}  // namespace

void addPngWriting(py::module_& module) {
    module.def("write_png", &writePng, py::arg("path"), py::arg("picture"),
               "write_png(path, picture)\n--\n\n"
               "Writes a uint8 array of shape (height, width, 3), top row first (as render "
               "returns it), to a PNG file exactly as ray writes its pictures.");
    module.def("to_png", &toPng, py::arg("picture"),
               "to_png(picture)\n--\n\n"
               "The bytes of the PNG file that write_png writes for a uint8 array of shape "
               "(height, width, 3), top row first.");
    // Returns the problem as text instead of raising, leaving the caller to choose the error.
    module.def(
        "_output_problem", [](const std::filesystem::path& path) { return outputProblemOf(path); },
        py::arg("path"),
        "_output_problem(path)\n--\n\n"
        "Why a picture could not be written to path, found without writing; empty if it can.");
}
