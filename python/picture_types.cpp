/*
 * Settles the element type of a picture, then builds its array. pictureTypeArgument reduces the
 * caller's dtype to one of three types, and pictureOf hands the image's own buffer to NumPy,
 * except for float32, which needs a converted copy.
 */
#include "python/picture_types.h"

#include <string>
#include <vector>

#include "python/owned_array.h"

namespace py = pybind11;

PictureType pictureTypeArgument(const char* function, const py::handle& dtype, bool clamp) {
    std::string name;
    // numpy.dtype(None) is float64: refused here, as None names no type.
    if (!dtype.is_none()) {
        try {
            // Going through numpy.dtype brings different spellings to one name: Python's float and
            // 'f8' both become 'float64'.
            name = py::dtype::from_args(py::reinterpret_borrow<py::object>(dtype))
                       .attr("name")
                       .cast<std::string>();
        } catch (py::error_already_set&) {
            name.clear();  // not a type NumPy knows
        }
    }
    PictureType type;
    if (name == "uint8") {
        type = PictureType::Bytes;
    } else if (name == "float64") {
        type = PictureType::Float64;
    } else if (name == "float32") {
        type = PictureType::Float32;
    } else {
        throw py::value_error(std::string(function) +
                              "() dtype must be 'uint8', 'float32' or 'float64', not " +
                              py::repr(dtype).cast<std::string>());
    }
    if (!clamp && type == PictureType::Bytes) {
        throw py::value_error(
            std::string(function) +
            "() got clamp=False with dtype uint8: bytes hold clamped colours; give "
            "dtype='float64' or 'float32' for the colours before clamping");
    }
    return type;
}

py::array pictureOf(RenderedImage& image, PictureType type) {
    const std::vector<py::ssize_t> shape{image.height, image.width, 3};
    switch (type) {
        case PictureType::Bytes:
            // The image gives up its pixels here, so a picture of this type can be taken from it
            // once.
            return arrayOwning(std::move(image.pixels), shape);
        case PictureType::Float64:
            return arrayOwning(std::move(image.colours), shape);
        case PictureType::Float32:
            break;
    }
    // The colours are doubles, so float32 cannot share their storage; this copy rounds them one by
    // one and leaves image.colours intact.
    std::vector<float> narrowed(image.colours.begin(), image.colours.end());
    return arrayOwning(std::move(narrowed), shape);
}
