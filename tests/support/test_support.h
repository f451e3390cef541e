#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/matrix.h"
#include "math/vec3.h"
#include "tracer/trace_ui.h"

// A front end for tests: remembers alerts and warnings instead of showing them.
class TestUI : public TraceUI {
public:
    std::vector<std::string> alerts;
    std::vector<std::string> warnings;

    TestUI() : TraceUI(1) {}
    int run() override { return 0; }
    void alert(const std::string& message) override { alerts.push_back(message); }
    void warn(const std::string& message) override { warnings.push_back(message); }
};

// Installs a fresh TestUI as traceUI for the lifetime of the guard.
class ScopedTestUI {
public:
    ScopedTestUI() : previous(traceUI) { traceUI = &ui; }
    ~ScopedTestUI() { traceUI = previous; }
    TestUI ui;

private:
    TraceUI* previous;
};

inline void expectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

template <int N>
void expectNear(const Matrix<N>& actual, const Matrix<N>& expected, double tolerance = 1e-12) {
    for (int i = 0; i < N * N; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// Prints a vector in failure messages.
std::ostream& operator<<(std::ostream& out, const Vec3& v);
