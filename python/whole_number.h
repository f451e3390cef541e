#pragma once

// Integer arguments of the module's functions, read as the command line reads its numbers.

#include <climits>
#include <string>

#include <pybind11/pybind11.h>

// An integer argument: a Python int, or any object that is one (it has __index__, as NumPy's
// integers do). Values beyond int's range saturate, as the command line's numbers do, so that
// the same checks refuse them with the same words. Booleans are ints to Python, but a width of
// True is a mistake: they are noted, and `integerArgument` refuses them by name.
struct WholeNumber {
    int value = 0;
    bool isBoolean = false;
};

// The type of NumPy's booleans, which also have __index__; null until NumPy is imported.
void noteNumpyBooleanType(pybind11::handle type);
bool isNumpyBoolean(pybind11::handle value);

// The value of the argument `name` of `function`; a TypeError for a boolean.
inline int integerArgument(const WholeNumber& number, const char* function, const char* name) {
    if (number.isBoolean) {
        throw pybind11::type_error(std::string(function) + "(): " + name +
                                   " must be an integer, not a bool.");
    }
    return number.value;
}

namespace pybind11::detail {

template <>
struct type_caster<WholeNumber> {
    PYBIND11_TYPE_CASTER(WholeNumber, const_name("int"));

    bool load(handle source, bool /*convert*/) {
        // Floats and text are refused as before: 1.5 is no width.
        if (!source || PyFloat_Check(source.ptr()) || !PyIndex_Check(source.ptr())) {
            return false;
        }
        value.isBoolean = PyBool_Check(source.ptr()) || isNumpyBoolean(source);
        if (value.isBoolean) {
            return true;  // refused by name, without NumPy's warning about its __index__
        }
        const object index = reinterpret_steal<object>(PyNumber_Index(source.ptr()));
        if (!index) {
            PyErr_Clear();
            return false;
        }
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (number == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        if (overflow > 0 || number > INT_MAX) {
            value.value = INT_MAX;
        } else if (overflow < 0 || number < INT_MIN) {
            value.value = INT_MIN;
        } else {
            value.value = static_cast<int>(number);
        }
        return true;
    }

    static handle cast(const WholeNumber& number, return_value_policy, handle) {
        return PyLong_FromLong(number.value);
    }
};

}  // namespace pybind11::detail
