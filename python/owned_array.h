#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>

// An array that owns `values`, without a copy.
template <class T>
pybind11::array_t<T> arrayOwning(std::vector<T>&& values, std::vector<pybind11::ssize_t> shape) {
    auto* owned = new std::vector<T>(std::move(values));
    pybind11::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return pybind11::array_t<T>(std::move(shape), owned->data(), owner);
}

// The same for an array of the shape's size.
template <class T>
pybind11::array_t<T> arrayOwning(std::unique_ptr<T[]>&& values,
                                 std::vector<pybind11::ssize_t> shape) {
    T* owned = values.release();
    pybind11::capsule owner(owned, [](void* p) { delete[] static_cast<T*>(p); });
    return pybind11::array_t<T>(std::move(shape), owned, owner);
}
