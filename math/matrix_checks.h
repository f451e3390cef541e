#pragma once

// Tests that tell whether a matrix can place an object: made when a scene is read, never while
// rendering.

#include <cmath>

#include "math/matrix.h"

template <int N>
bool allFinite(const Matrix<N>& a) {
    for (double element : a.m) {
        if (!std::isfinite(element)) {
            return false;
        }
    }
    return true;
}

// Whether a finite matrix has no inverse: its determinant, by cofactors over 2 x 2 minors, is
// exactly 0. Each row is first scaled by a power of two (exact) into [0.5, 1) so that tiny or
// huge factors of an invertible matrix do not underflow to 0. Matrices of whole numbers, such
// as a scale with a 0 or rows that repeat, give exactly 0 when singular.
inline bool isSingular(const Matrix<4>& matrix) {
    Matrix<4> a = matrix;
    for (int r = 0; r < 4; ++r) {
        double largest = 0.0;
        for (int c = 0; c < 4; ++c) {
            largest = std::fmax(largest, std::fabs(a(r, c)));
        }
        int exponent = 0;
        std::frexp(largest, &exponent);
        for (int c = 0; c < 4; ++c) {
            a(r, c) = std::ldexp(a(r, c), -exponent);
        }
    }
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0 == 0.0;
}
