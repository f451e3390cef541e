#pragma once

#include <cmath>
#include <utility>

#include "math/vec3.h"
#include "math/vec4.h"

// Row-major N x N matrix of doubles, applied to column vectors as M * v.
// Element (r, c) is m[N * r + c]. Mat3 and Mat4 are the two sizes in use.
template <int N>
struct Matrix {
    double m[N * N] = {};

    constexpr double& operator()(int r, int c) { return m[N * r + c]; }
    constexpr double operator()(int r, int c) const { return m[N * r + c]; }

    static constexpr Matrix identity() {
        Matrix result;
        for (int i = 0; i < N; ++i) {
            result(i, i) = 1.0;
        }
        return result;
    }

    constexpr bool operator==(const Matrix&) const = default;
};

using Mat3 = Matrix<3>;
using Mat4 = Matrix<4>;

template <int N>
constexpr Matrix<N> operator*(const Matrix<N>& a, const Matrix<N>& b) {
    Matrix<N> result;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            double sum = 0.0;
            for (int k = 0; k < N; ++k) {
                sum += a(i, k) * b(k, j);
            }
            result(i, j) = sum;
        }
    }
    return result;
}

template <int N>
constexpr Matrix<N> transpose(const Matrix<N>& a) {
    Matrix<N> result;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            result(c, r) = a(r, c);
        }
    }
    return result;
}

// Gauss-Jordan elimination with partial pivoting. The pivot is the row with the strictly
// largest magnitude in the column (the first such row on ties). No singularity test is made:
// a singular matrix yields infinite or NaN elements.
template <int N>
Matrix<N> inverse(const Matrix<N>& matrix) {
    Matrix<N> a = matrix;
    Matrix<N> b = Matrix<N>::identity();
    for (int p = 0; p < N; ++p) {
        // Choose the pivot row.
        int q = p;
        for (int r = p + 1; r < N; ++r) {
            if (std::fabs(a(r, p)) > std::fabs(a(q, p))) {
                q = r;
            }
        }
        // Swap rows p and q in both matrices.
        if (q != p) {
            for (int c = 0; c < N; ++c) {
                std::swap(a(p, c), a(q, c));
                std::swap(b(p, c), b(q, c));
            }
        }
        // Scale the pivot row so the pivot becomes 1.
        const double pivot = a(p, p);
        for (int c = 0; c < N; ++c) {
            b(p, c) /= pivot;
            a(p, c) /= pivot;
        }
        // Eliminate the column from every other row.
        for (int r = 0; r < N; ++r) {
            if (r == p) {
                continue;
            }
            const double f = a(r, p);
            for (int c = 0; c < N; ++c) {
                b(r, c) -= f * b(p, c);
                a(r, c) -= f * a(p, c);
            }
        }
    }
    return b;
}

constexpr Vec3 operator*(const Mat3& a, const Vec3& v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

constexpr Vec4 operator*(const Mat4& a, const Vec4& v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// Affine transform of a point: rows 0-2 only, implicit w = 1, no division; row 3 is ignored.
constexpr Vec3 transformPoint(const Mat4& a, const Vec3& p) {
    return {(a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z) + a(0, 3),
            (a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z) + a(1, 3),
            (a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z) + a(2, 3)};
}

constexpr Mat3 upperLeft(const Mat4& a) {
    Mat3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result(r, c) = a(r, c);
        }
    }
    return result;
}

constexpr Mat4 fromRows(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3) {
    const Vec4 rows[4] = {r0, r1, r2, r3};
    Mat4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result(r, c) = rows[r][c];
        }
    }
    return result;
}

constexpr Mat4 translation(double tx, double ty, double tz) {
    Mat4 result = Mat4::identity();
    result(0, 3) = tx;
    result(1, 3) = ty;
    result(2, 3) = tz;
    return result;
}

constexpr Mat4 scaling(double sx, double sy, double sz) {
    Mat4 result;
    result(0, 0) = sx;
    result(1, 1) = sy;
    result(2, 2) = sz;
    result(3, 3) = 1.0;
    return result;
}

// Right-handed rotation by `angle` radians about an axis through the origin. The axis arrives
// in single precision (as scene files give it), is widened and normalised without a zero test.
// Example: rotation(pi/2, 0, 0, 1) maps the point (1, 0, 0) to (0, 1, 0).
inline Mat4 rotation(double angle, float axisX, float axisY, float axisZ) {
    Vec3 axis(axisX, axisY, axisZ);
    axis.normalize();
    const double x = axis.x, y = axis.y, z = axis.z;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    Mat4 r;
    r(0, 0) = c + t * (x * x);
    r(0, 1) = t * x * y - s * z;
    r(0, 2) = t * x * z + s * y;
    r(1, 0) = t * x * y + s * z;
    r(1, 1) = c + t * (y * y);
    r(1, 2) = t * y * z - s * x;
    r(2, 0) = t * x * z - s * y;
    r(2, 1) = t * y * z + s * x;
    r(2, 2) = c + t * (z * z);
    r(3, 3) = 1.0;
    return r;
}
