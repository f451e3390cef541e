#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "tracer/scene_session.h"

// The element type of the picture render returns: the bytes, or the colours they are made of.
enum class PictureType { Bytes, Float64, Float32 };

// The dtype argument of `function` ('uint8', 'float32', 'float64', or anything numpy.dtype reads
// as one of them) checked against its clamp argument; ValueError for anything else.
PictureType pictureTypeArgument(const char* function, const pybind11::handle& dtype, bool clamp);

// The image's picture of that type, shape (height, width, 3); takes the image's pixels or
// colours.
pybind11::array pictureOf(RenderedImage& image, PictureType type);
