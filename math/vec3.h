/*
 * Gives the vector arithmetic as small value functions: operators return new vectors, while += and
 * the member normalize change their object in place.
 */
#pragma once

#include <algorithm>
#include <cmath>

// Double-precision 3-vector: points, directions, normals and RGB colours (x = red).
struct Vec3 {
    double x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    // Index 0 is x and 1 is y; every other index, even a negative one, gives z, with no range
    // check.
    constexpr double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vec3& operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    // The squares overflow to infinity once a component passes about 1e154, and length() then
    // returns infinity too.
    double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }

    // Divides by the length; the zero vector is not special-cased and gives non-finite values.
    void normalize() {
        // Taken once before the divisions, because x changes first: (3, 0, 4) has length 5 and
        // becomes (0.6, 0, 0.8).
        double len = length();
        x /= len;
        y /= len;
        z /= len;
    }

    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator/(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

// Componentwise product, used to filter one colour by another.
constexpr Vec3 prod(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Swapping the arguments flips the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3 normalize(Vec3 a) {
    a.normalize();
    return a;
}

// Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 4) give (1, 3,
// 0).
inline Vec3 minimum(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

inline Vec3 maximum(const Vec3& a, const Vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
