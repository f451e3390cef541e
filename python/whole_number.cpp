#include "python/whole_number.h"

namespace {

// Set once, while the module is imported; kept for the life of the process.
PyTypeObject* numpyBooleanType = nullptr;

}  // namespace

void noteNumpyBooleanType(pybind11::handle type) {
    if (PyType_Check(type.ptr())) {
        numpyBooleanType = reinterpret_cast<PyTypeObject*>(type.inc_ref().ptr());
    }
}

bool isNumpyBoolean(pybind11::handle value) {
    return numpyBooleanType && PyObject_TypeCheck(value.ptr(), numpyBooleanType);
}
