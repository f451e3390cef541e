#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/matrix.h"
#include "math/vec3.h"
#include "tracer/reporter.h"
#include "tracer/trace_context.h"

// Keeps what the core reports instead of showing it.
class TestReporter final : public Reporter {
public:
    std::vector<std::string> alerts;
    std::vector<std::string> warnings;
    std::vector<std::string> probeLines;

    void alert(const std::string& message) override { alerts.push_back(message); }
    void warn(const std::string& message) override { warnings.push_back(message); }
    void probeLine(const char* text) override { probeLines.emplace_back(text); }
};

// Traces as the probe does: every query recorded in the scene's rayLog, the corners read as
// the last render left them.
inline TraceContext probeContext(const TraceSettings& settings = {}) {
    return TraceContext::forProbe(settings, nullptr, nullptr);
}

// Records every query in the scene's rayLog, as the probe's queries do.
inline QueryContext recordingQueries(bool useBsp = true) {
    return {useBsp ? Accel::Bsp : Accel::None, true, nullptr, nullptr};
}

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
