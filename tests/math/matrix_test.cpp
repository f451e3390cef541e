/*
 * Checks matrix inversion, rotation, point transforms and vector operations. Expected values are
 * compared exactly where the arithmetic is exact, and within a tolerance where rounding enters.
 * Degenerate input, a singular matrix or a zero vector, is expected to give non-finite numbers
 * rather than an error, so a caller has to test for them.
 */
#include "math/matrix.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(Matrix, InverseIsDefinedByProductOverRandomMatrices) {
    // The fixed seed repeats the same matrices on each run, so a failing trial number can be
    // traced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    for (int trial = 0; trial < 200; ++trial) {
        Mat4 m;
        for (double& e : m.m) {
            e = value(rng);
        }
        SCOPED_TRACE(trial);
        expectNear(m * inverse(m), Mat4::identity(), 1e-9);
        Mat3 m3 = upperLeft(m);
        expectNear(m3 * inverse(m3), Mat3::identity(), 1e-9);
    }
}

TEST(Matrix, InverseSwapsRowsWhenThePivotIsZero) {
    // A(0,0) = 0 forces a row swap; this permutation matrix is its own inverse.
    Mat3 m;
    m(0, 1) = 1;
    m(1, 0) = 1;
    m(2, 2) = 1;
    EXPECT_EQ(inverse(m), m);
}

TEST(Matrix, SingularInverseIsNonFiniteWithoutError) {
    Mat4 m = scaling(1, 0, 1);
    Mat4 inv = inverse(m);
    bool anyNonFinite = false;
    for (double e : inv.m) {
        anyNonFinite = anyNonFinite || !std::isfinite(e);
    }
    EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix, RotationIsRightHanded) {
    // cos(pi / 2) is not exactly 0 in double precision, hence the tolerance below.
    Mat4 r = rotation(std::numbers::pi / 2, 0, 0, 1);
    expectNear(transformPoint(r, Vec3(1, 0, 0)), Vec3(0, 1, 0), 1e-15);
    expectNear(transformPoint(r, Vec3(0, 1, 0)), Vec3(-1, 0, 0), 1e-15);
    EXPECT_EQ(r(3, 3), 1.0);
}

TEST(Matrix, RotationAxisIsRoundedToSinglePrecision) {
    const double angle = 1.0;
    Mat4 fromFloat = rotation(angle, 0.1f, 0.2f, 0.3f);

    // The same formula with the axis kept in double precision.
    Vec3 a = normalize(Vec3(0.1, 0.2, 0.3));
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    double expected01 = t * a.x * a.y - s * a.z;
    double difference = std::fabs(fromFloat(0, 1) - expected01);
    // A difference above zero shows that the axis did pass through float; the upper bound keeps
    // the error at the size of float rounding.
    EXPECT_GT(difference, 0.0);
    EXPECT_LT(difference, 1e-7);
}

TEST(Matrix, TransformPointIgnoresRowThree) {
    // Row three would give w = 5 + 6 + 7 + 8 = 26 here; it is neither used nor divided by.
    Mat4 m = fromRows(Vec4(1, 0, 0, 1), Vec4(0, 2, 0, 2), Vec4(0, 0, 3, 3), Vec4(5, 6, 7, 8));
    EXPECT_EQ(transformPoint(m, Vec3(1, 1, 1)), Vec3(2, 4, 6));
}

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
    // (1, 1, 1) is scaled to (2, 2, 2), then moved to (3, 4, 5); the other order would give (4, 6,
    // 8).
    Mat4 m = translation(1, 2, 3) * scaling(2, 2, 2);
    EXPECT_EQ(transformPoint(m, Vec3(1, 1, 1)), Vec3(3, 4, 5));
    EXPECT_EQ(transpose(m)(3, 0), 1.0);
}

TEST(Vec3, OperationsAndZeroNormalize) {
    EXPECT_EQ(cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
    EXPECT_EQ(dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0);
    EXPECT_EQ(prod(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(4, 10, 18));
    EXPECT_EQ(Vec3(3, 4, 0).length(), 5.0);
    Vec3 zero = normalize(Vec3(0, 0, 0));
    EXPECT_FALSE(std::isfinite(zero.x));
}
