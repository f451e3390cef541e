#include <cstring>

#include <gtest/gtest.h>

#include "geometry/square.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"

namespace {

const TraceContext OneSample = TraceContext::forRender({});
const TraceContext Antialiased = TraceContext::forRender({.antialias = true});

Material glow(double level) {
    Material m;
    m.emissive.value = {level, level, level};
    return m;
}

// With the default camera, image position (X, Y) looks at world (X - 0.5, Y - 0.5, -1).
// This scene is white where X < 0.2 or 0.45 <= X <= 0.55, black elsewhere.
std::unique_ptr<Scene> stripes() {
    SceneBuilder b;
    b.add<Square>(translation(-0.9, 0, -1) * scaling(1.2, 10, 1), glow(1));
    b.add<Square>(translation(0, 0, -1) * scaling(0.1, 10, 1), glow(1));
    return b.finish();
}

unsigned char pixelByte(const RayTracer& tracer, int i, int j, int channel) {
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    return pixels[(j * w + i) * 3 + channel];
}

}  // namespace

TEST(SimilarColours, ThresholdGrowsFourfoldPerLevel) {
    EXPECT_TRUE(similarColours({0, 0, 0}, {0.3125, 0, 0}, 1));  // exactly at the threshold
    EXPECT_FALSE(similarColours({0, 0, 0}, {0, 0.3126, 0}, 1));
    EXPECT_TRUE(similarColours({0, 0, 0}, {1, 1, 1}, 2));
}

TEST(TracePixel, WithoutAntialiasingSamplesTheLowerLeftCorner) {
    RayTracer tracer;
    tracer.setScene(stripes());
    tracer.resizeBuffer(10, 1);
    // Pixel 1 starts at X = 0.1 (white), pixel 3 at X = 0.3 (black), pixel 5 at X = 0.5.
    for (int i : {1, 3, 5}) {
        tracer.tracePixel(i, 0, OneSample);
    }
    EXPECT_EQ(pixelByte(tracer, 1, 0, 0), 255);
    EXPECT_EQ(pixelByte(tracer, 3, 0, 0), 0);
    EXPECT_EQ(pixelByte(tracer, 5, 0, 0), 255);
}

TEST(TracePixel, BottomLeftQuadrantIsTestedOnTheBottomCorners) {
    RayTracer tracer;
    tracer.setScene(stripes());
    tracer.resizeBuffer(1, 1);
    tracer.tracePixel(0, 0, Antialiased);
    // Quadrants: bottom-left refined to 0.5 (its centre (0.25, 0.25) is black although the
    // pixel centre equals its corner), bottom-right and top-right refined to 0.25 each,
    // top-left averaged to 1: (0.5 + 0.25 + 0.25 + 1) / 4 = 0.5, stored as 127.
    EXPECT_EQ(pixelByte(tracer, 0, 0, 0), 127);
    // Pixel (0, 0) fills all four of its corners.
    EXPECT_EQ(tracer.cornerColour(0, 0), Vec3(1, 1, 1));
    EXPECT_EQ(tracer.cornerColour(1, 0), Vec3(0, 0, 0));
    EXPECT_EQ(tracer.cornerColour(1, 1), Vec3(0, 0, 0));
    EXPECT_EQ(tracer.cornerColour(0, 1), Vec3(1, 1, 1));
}

TEST(TracePixel, OnlyAntialiasingMakesTheCornerCacheAndItStartsAtZero) {
    RayTracer tracer;
    tracer.setScene(stripes());
    tracer.resizeBuffer(10, 1);
    for (int i = 0; i < 10; ++i) {
        tracer.tracePixel(i, 0, OneSample);
    }
    EXPECT_FALSE(tracer.hasCornerCache());

    // Pixel 1 (a probe, outside renders) fills corners (2, 0) and (2, 1) and reads the others
    // as a new cache holds them, black, although the scene is white there.
    const TraceContext probe = probeContext({.antialias = true});
    tracer.tracePixel(1, 0, probe);
    EXPECT_TRUE(tracer.hasCornerCache());
    EXPECT_EQ(tracer.cornerColour(1, 0), Vec3(0, 0, 0));
    EXPECT_EQ(tracer.cornerColour(1, 1), Vec3(0, 0, 0));
    EXPECT_EQ(tracer.cornerColour(2, 1), tracer.trace(0.2, 1.0, probe));
    // Read as white, the two corners give another pixel.
    RayTracer white;
    white.setScene(stripes());
    white.resizeBuffer(10, 1);
    white.cornerColour(1, 0) = Vec3(1, 1, 1);
    white.cornerColour(1, 1) = Vec3(1, 1, 1);
    white.tracePixel(1, 0, probe);
    EXPECT_NE(pixelByte(white, 1, 0, 0), pixelByte(tracer, 1, 0, 0));

    tracer.resizeBuffer(10, 1);  // the same size keeps the cache
    EXPECT_TRUE(tracer.hasCornerCache());
    tracer.resizeBuffer(5, 1);
    EXPECT_FALSE(tracer.hasCornerCache());
}

TEST(TracePixel, FlatRegionAveragesCentreAndCorners) {
    SceneBuilder b;
    b.add<Square>(translation(0, 0, -1) * scaling(10, 10, 1), glow(0.5));
    RayTracer tracer;
    tracer.setScene(b.finish());
    tracer.resizeBuffer(3, 3);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            tracer.tracePixel(i, j, Antialiased);
        }
    }
    EXPECT_EQ(pixelByte(tracer, 1, 1, 0), 127);
}

TEST(TracePixel, ByteTruncation) {
    struct Case {
        double level;
        unsigned char expected;
    };
    for (const Case& c : {Case{1.0, 255}, Case{0.999, 254}, Case{2.0, 255}, Case{-1, 0}}) {
        SCOPED_TRACE(c.level);
        SceneBuilder b;
        b.add<Square>(translation(0, 0, -1) * scaling(10, 10, 1), glow(c.level));
        RayTracer tracer;
        tracer.setScene(b.finish());
        tracer.resizeBuffer(1, 1);
        tracer.tracePixel(0, 0, OneSample);
        EXPECT_EQ(pixelByte(tracer, 0, 0, 1), c.expected);
    }
}

TEST(TracePixel, NoSceneLeavesThePixel) {
    RayTracer tracer;
    tracer.resizeBuffer(1, 1);
    tracer.tracePixel(0, 0, OneSample);
    EXPECT_EQ(pixelByte(tracer, 0, 0, 0), 0);
}
